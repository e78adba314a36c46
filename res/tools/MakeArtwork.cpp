// Draws the application's artwork and writes it into res/:
//   handset.bmp  193 x 532, 16 colours: a handset seen from the front whose
//                screen is exactly (29, 130)-(159, 270)
//   toolbar.bmp  thirteen 16 x 15 toolbar images side by side, 16 colours,
//                magenta where transparent
//   qmaru.png    the 32 x 32 application icon
//   icons/hicolor/<N>x<N>/apps/jp.kuru.qmaru.png
//                the same icon drawn at the desktop's usual sizes
// Run: QT_QPA_PLATFORM=offscreen make_artwork <res folder>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// The classic 16-colour palette.
const QRgb kPalette[16] = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                           0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                           0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
// The values are indices into kPalette and also the 4-bit pixel numbers stored in the BMP files,
// so the order here must stay that of the palette: Silver is 7, and kPalette[7] is 0xffc0c0c0.
enum Colour {
    Black,
    Maroon,
    Green,
    Olive,
    Navy,
    Purple,
    Teal,
    Silver,
    Grey,
    Red,
    Lime,
    Yellow,
    Blue,
    Magenta,
    Aqua,
    White
};

QColor C(Colour c) {
    return QColor::fromRgb(kPalette[c]);
}

// Finds the palette entry with the smallest squared distance in red, green and blue; alpha is
// ignored. The starting distance, 1 << 30, is far above the largest possible one, 3 * 255 * 255 =
// 195075, so some entry is always taken.
int NearestIndex(QRgb rgb) {
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 16; ++i) {
        const int dr = qRed(rgb) - qRed(kPalette[i]), dg = qGreen(rgb) - qGreen(kPalette[i]),
                  db = qBlue(rgb) - qBlue(kPalette[i]);
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lower index on a tie: 0x404040 is 12288 away from both
        // Black and Grey, and Black is returned.
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

// BMP fields are little-endian. Shifting the bytes out one at a time, low byte first, gives the
// same file whatever the byte order of the machine: 193 becomes C1 00.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low byte first as in Put16: 532, which is 0x214, becomes 14 02 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Writes a 4-bit, uncompressed, bottom-up BMP with the 16-colour palette.
bool Write4BitBmp(const QImage& image, const QString& path) {
    const int w = image.width(), h = image.height();
    // BMP rows are padded to a multiple of four bytes, so the bits are rounded up to whole 32-bit
    // words. A width of 193 needs 772 bits, which makes 25 words or 100 bytes; the 208 pixels of
    // the toolbar fill 26 words, 104 bytes, exactly.
    const int stride = ((w * 4 + 31) / 32) * 4;
    // The pixels start after the 14-byte file header, the 40-byte info header and 16 palette
    // entries of 4 bytes, at byte 118. The fields below must be written in this exact order and
    // width for that to hold.
    const uint32_t offBits = 14 + 40 + 16 * 4;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // The size of the whole file: for the handset 118 + 100 * 532 = 53318 bytes.
    Put32(out, offBits + uint32_t(stride * h));
    Put32(out, 0);
    Put32(out, offBits);
    // The info header starts here with its own length.
    Put32(out, 40);
    Put32(out, uint32_t(w));
    // A positive height tells readers that the bottom row comes first, which the pixel loop below
    // has to match.
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, 4);
    Put32(out, 0);
    Put32(out, uint32_t(stride * h));
    // The resolution across and down in pixels per metre, about 72 dots per inch.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 16);
    Put32(out, 16);
    // Palette entries are stored as blue, green, red and a zero byte, the reverse of the order in
    // a QRgb value.
    for (QRgb c : kPalette) {
        out.push_back(uint8_t(qBlue(c)));
        out.push_back(uint8_t(qGreen(c)));
        out.push_back(uint8_t(qRed(c)));
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        // The row must start zeroed: the pixels are ORed into it, and the padding bytes at its end
        // are never written otherwise.
        std::vector<uint8_t> row(size_t(stride), 0);
        for (int x = 0; x < w; ++x) {
            const int index = NearestIndex(image.pixel(x, y));
            // Two pixels share a byte, the left one in the high half: Silver (7) followed by Black
            // (0) gives 0x70. With an odd width the low half of the last pixel byte stays 0.
            row[size_t(x / 2)] |= uint8_t((x % 2 == 0) ? index << 4 : index);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A write that takes fewer bytes than were built counts as a failure.
    return file.write(reinterpret_cast<const char*>(out.data()), qint64(out.size())) ==
           qint64(out.size());
}

// Draws a filled shape with a one-pixel border, with square corners when the radius is 0. The pen
// and brush stay set on the painter afterwards, so code that draws next without this helper has to
// choose its own.
void Outlined(QPainter& p, const QRect& r, int radius, Colour fill, Colour line) {
    p.setPen(QPen(C(line), 1));
    p.setBrush(C(fill));
    if (radius > 0)
        p.drawRoundedRect(r, radius, radius);
    else
        p.drawRect(r);
}

// Paints from back to front, so later shapes cover earlier ones and the order of the blocks
// matters. Most parts are laid out symmetrically about x = 96, the middle of the body (8 + 176 /
// 2).
QImage Handset() {
    QImage image(193, 532, QImage::Format_RGB32);
    image.fill(C(White));
    QPainter p(&image);
    // Smoothed edges would bring in blended colours, which NearestIndex would then turn into stray
    // palette pixels.
    p.setRenderHint(QPainter::Antialiasing, false);

    // Antenna stub on the top right.
    Outlined(p, QRect(142, 6, 16, 40), 6, Grey, Black);
    p.fillRect(QRect(147, 10, 6, 4), C(Silver));

    // Body, with a darker band where the hinge-less front changes slope.
    Outlined(p, QRect(8, 30, 176, 496), 30, Silver, Black);
    // Inset by two pixels on each side (8 + 2 = 10, 176 - 4 = 172), so a thin silver ring remains
    // between the black and grey lines.
    Outlined(p, QRect(10, 32, 172, 492), 28, Silver, Grey);

    // Earpiece and the status lamp.
    Outlined(p, QRect(74, 62, 44, 10), 5, Grey, Black);
    for (int x = 80; x <= 110; x += 6)
        p.fillRect(QRect(x, 66, 3, 2), C(Black));
    Outlined(p, QRect(150, 64, 7, 7), 3, Lime, Green);

    // Maker's mark above the screen.
    QFont mark(QStringLiteral("DejaVu Sans"));
    mark.setPixelSize(11);
    mark.setBold(true);
    // Text smoothing is governed by the font, apart from the painter's hint, so it is turned off
    // here too to keep the letters to one palette colour.
    mark.setStyleStrategy(QFont::NoAntialias);
    p.setFont(mark);
    p.setPen(C(Navy));
    p.drawText(QRect(20, 88, 152, 16), Qt::AlignCenter, QStringLiteral("QMARU"));

    // Screen bezel and the screen itself: (29, 130)-(159, 270), exclusive.
    Outlined(p, QRect(19, 116, 154, 166), 10, Grey, Black);
    p.setPen(C(Black));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height: 28 + 131 =
    // 159 and 129 + 141 = 270. That leaves exactly 130 x 140 pixels inside, which the fill below
    // covers.
    p.drawRect(QRect(28, 129, 131, 141)); // lines at x 28, 159 and y 129, 270
    p.fillRect(QRect(29, 130, 130, 140), C(White));

    // Soft keys, call and end keys around the navigation key.
    Outlined(p, QRect(22, 294, 42, 18), 8, White, Black);
    Outlined(p, QRect(128, 294, 42, 18), 8, White, Black);
    Outlined(p, QRect(22, 320, 42, 20), 8, Green, Black);
    Outlined(p, QRect(128, 320, 42, 20), 8, Maroon, Black);
    p.fillRect(QRect(36, 328, 14, 4), C(White));
    p.fillRect(QRect(142, 328, 14, 4), C(White));
    p.setPen(C(Black));
    p.setBrush(C(White));
    // The radii make the key span x 70 to 122, six pixels clear of the side keys, whose outlines
    // end at 64 and start at 128.
    p.drawEllipse(QPoint(96, 318), 26, 24);
    p.setBrush(C(Silver));
    p.drawEllipse(QPoint(96, 318), 10, 9);
    p.setBrush(C(Navy));
    // Without a pen the triangles keep to their own corners; an outline would thicken them towards
    // the rim, which is only three pixels from each tip.
    p.setPen(Qt::NoPen);
    const QPoint up[3] = {{96, 297}, {91, 303}, {101, 303}};
    const QPoint down[3] = {{96, 339}, {91, 333}, {101, 333}};
    const QPoint left[3] = {{73, 318}, {79, 313}, {79, 323}};
    const QPoint right[3] = {{119, 318}, {113, 313}, {113, 323}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
    p.drawPolygon(left, 3);
    p.drawPolygon(right, 3);

    // Keypad.
    QFont digits(QStringLiteral("DejaVu Sans"));
    digits.setPixelSize(13);
    digits.setBold(true);
    digits.setStyleStrategy(QFont::NoAntialias);
    p.setFont(digits);
    // Read row by row, three to a row: row 3, column 1 takes index 10, the '0'.
    const char* labels = "123456789*0#";
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) {
            // Keys repeat every 50 pixels across and 36 down, leaving gaps of 6 and 10 between
            // their rectangles. The last row starts at 466 and ends at 492, above the microphone.
            const QRect key(24 + col * 50, 358 + row * 36, 44, 26);
            Outlined(p, key, 9, White, Black);
            p.setPen(C(Black));
            p.drawText(key, Qt::AlignCenter, QString(QLatin1Char(labels[row * 3 + col])));
        }

    // Microphone.
    for (int x = 88; x <= 104; x += 8) {
        p.setPen(C(Grey));
        p.setBrush(C(Black));
        p.drawEllipse(QPoint(x, 508), 2, 2);
    }
    return image;
}

// Toolbar images as pixel rows; '.' is transparent.
const char* const kIcons[13][15] = {
    {// size check: a page and a check mark
     "..kkkkkkkk......", "..kwwwwwwkk.....", "..kwwwwwwkwk....", "..kwkkkkwkkkk...",
     "..kwwwwwwwwwk...", "..kwkkkkkkwwk...", "..kwwwwwwwwwk...", "..kwkkkkkkwwk..G",
     "..kwwwwwwwwwk.GG", "..kwkkkwwwwwkGGG", "..kwwGwwwwwGGG..", "..kwwGGwwwGGGk..",
     "..kwwwGGwGGGwk..", "..kwwwwGGGGwwk..", "..kkkkkkGGkkkk.."},
    {// open: a folder
     "................", "................", ".kkkkk..........", "kyyyyyk.........",
     "kywwwwykkkkkkk..", "kywyyyyyyyyyyk..", "kywyykkkkkkkkkkk", "kywykyyyyyyyyyok",
     "kyykyyyyyyyyyok.", "kywkyyyyyyyyyok.", "kykyyyyyyyyyok..", "kykyyyyyyyyyok..",
     "kkoooooooooook..", "kkkkkkkkkkkkk...", "................"},
    {// save: a floppy disk
     "kkkkkkkkkkkkkkk.", "knnsssssssssnnk.", "knnsssssskssnnk.", "knnsssssskssnnk.",
     "knnsssssskssnnk.", "knnsssssssssnnk.", "knnnnnnnnnnnnnk.", "knnnnnnnnnnnnnk.",
     "knnwwwwwwwwwnnk.", "knnwkkkkkkkwnnk.", "knnwwwwwwwwwnnk.", "knnwkkkkkkkwnnk.",
     "knnwwwwwwwwwnnk.", "kknwwwwwwwwwnnk.", "kkkkkkkkkkkkkkk."},
    {// mail: an envelope
     "................", "................", "kkkkkkkkkkkkkkkk", "kwkwwwwwwwwwwkwk",
     "kwwkwwwwwwwwkwwk", "kwwwkwwwwwwkwwwk", "kwwwwkwwwwkwwwwk", "kwwwwkkwwkkwwwwk",
     "kwwwkwwkkwwkwwwk", "kwwkwwwwwwwwkwwk", "kwkwwwwwwwwwwkwk", "kkwwwwwwwwwwwwkk",
     "kkkkkkkkkkkkkkkk", "................", "................"},
    {// capture: a frame with a cross hair
     "kkkk.......kkkk.", "k.............k.", "k......r......k.", "k......r......k.",
     ".......r........", ".......r........", "....rrr.rrr.....", ".......r........",
     ".......r........", "k......r......k.", "k......r......k.", "k.............k.",
     "kkkk.......kkkk.", "................", "................"},
    {// ratio lock: a frame and a padlock
     "nnnnnnnnnnn.....", "n.........n.....", "n.........n.....", "n.........n.....",
     "n.....kkkk......", "n....k....k.....", "n....k....k.....", "n...kkkkkkkk....",
     "nnnnkyyyyyyk....", "....kyykkyyk....", "....kyykkyyk....", "....kyyyyyyk....",
     "....kooooook....", "....kkkkkkkk....", "................"},
    {// rotate left: an arrow turning counter-clockwise
     "................", "......bbbbb.....", "....bbbbbbbbb...", "...bbb.....bbb..",
     "..bbb.......bbb.", "..bb.........bb.", "bbbbbb.......bb.", ".bbbb........bb.",
     "..bb.........bb.", "............bbb.", "...........bbb..", ".....bbbbbbbb...",
     ".....bbbbbb.....", "................", "................"},
    {// rotate right: an arrow turning clockwise
     "................", ".....bbbbb......", "...bbbbbbbbb....", "..bbb.....bbb...",
     ".bbb.......bbb..", ".bb.........bb..", ".bb.......bbbbbb", ".bb........bbbb.",
     ".bb.........bb..", ".bbb............", "..bbb...........", "...bbbbbbbb.....",
     ".....bbbbbb.....", "................", "................"},
    {// mirror left-right: a vertical axis
     ".......k........", ".......k........", "......nkn.......", ".....nnkww......",
     "....nnnkwww.....", "...nnnnkwwww....", "..nnnnnkwwwww...", ".nnnnnnkwwwwww..",
     "..nnnnnkwwwww...", "...nnnnkwwww....", "....nnnkwww.....", ".....nnkww......",
     "......nkn.......", ".......k........", ".......k........"},
    {// flip top-bottom: a horizontal axis
     "................", ".......n........", "......nnn.......", ".....nnnnn......",
     "....nnnnnnn.....", "...nnnnnnnnn....", "..nnnnnnnnnnn...", "kkkkkkkkkkkkkkk.",
     "..nwwwwwwwwwn...", "...nwwwwwwwn....", "....nwwwwwn.....", ".....nwwwn......",
     "......nwn.......", ".......n........", "................"},
    {// brightness: a sun, half in shade
     "................", ".......o........", "..o....o....o...", "...o.......o....",
     ".....kkkkk......", "....kyyyggk.....", "....kyyyggk.....", "oo..kyyyggk..oo.",
     "....kyyyggk.....", "....kyyyggk.....", ".....kkkkk......", "...o.......o....",
     "..o....o....o...", ".......o........", "................"},
    {// undo: an arrow bending back to the left
     "................", "................", "....n...........", "...nn...........",
     "..nnnnnnnnn.....", ".nnnnnnnnnnnn...", "..nnnnnnnnn.nn..", "...nn.......nnn.",
     "....n........nn.", ".............nn.", "............nnn.", "...........nnn..",
     "........nnnnnn..", "........nnnn....", "................"},
    {// redo: the same arrow bending to the right
     "................", "................", "...........n....", "...........nn...",
     ".....nnnnnnnnn..", "...nnnnnnnnnnnn.", "..nn.nnnnnnnnn..", ".nnn.......nn...",
     ".nn........n....", ".nn.............", ".nnn............", "..nnn...........",
     "..nnnnnn........", "....nnnn........", "................"},
};

// Turns a letter of kIcons into a palette index. Case matters: 'g' is Grey but 'G' is Green.
Colour IconColour(char c) {
    switch (c) {
    case 'k':
        return Black;
    case 'w':
        return White;
    case 's':
        return Silver;
    case 'g':
        return Grey;
    case 'r':
        return Red;
    case 'm':
        return Maroon;
    case 'G':
        return Green;
    case 'L':
        return Lime;
    case 'y':
        return Yellow;
    case 'o':
        return Olive;
    case 'n':
        return Navy;
    case 'b':
        return Blue;
    case 't':
        return Teal;
    case 'a':
        return Aqua;
    case 'p':
        return Purple;
    default:
        // Both '.' and any letter not listed end here, so a mistyped letter shows up as a
        // transparent hole rather than an error.
        return Magenta;
    }
}

QImage Toolbar() {
    // The image width follows the number of icons: 13 * 16 = 208 pixels, with icon 3 in columns 48
    // to 63.
    constexpr int kCount = int(sizeof kIcons / sizeof kIcons[0]);
    QImage image(16 * kCount, 15, QImage::Format_RGB32);
    image.fill(C(Magenta));
    for (int i = 0; i < kCount; ++i)
        for (int y = 0; y < 15; ++y) {
            const char* row = kIcons[i][y];
            // Only a warning: a short row leaves the rest of its cells magenta, a long one is cut
            // at 16, and the exit code is unaffected. Each icon must supply all 15 rows, since a
            // row left out would be a null pointer here.
            if (std::strlen(row) != 16)
                std::fprintf(stderr, "icon %d row %d is not 16 wide\n", i, y);
            for (int x = 0; x < 16 && row[x]; ++x)
                image.setPixel(16 * i + x, y, kPalette[IconColour(row[x])]);
        }
    return image;
}

// The application icon: a small handset with a "Q" on its screen, drawn on a
// 32 x 32 grid and scaled to `size`.
QImage AppIcon(int size = 32) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before painting; what the shapes don't
    // cover stays transparent in the PNG.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Smoothing is wanted here, unlike in Handset, because the icon is saved in full colour and
    // not reduced to the palette.
    p.setRenderHint(QPainter::Antialiasing, true);
    // All coordinates below, the pen width and the font size are in 32-grid units: at size 256
    // they grow by 8, at 16 they halve. Dividing by 32.0 matters, as integer division would give 0
    // for sizes below 32.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(C(Black), 1));
    p.setBrush(C(Grey));
    // A pen one unit wide reaches half a unit to either side, so edges at .5 fill whole grid cells
    // and stay sharp at size 32. The body is drawn next and covers the lower part of this antenna.
    p.drawRoundedRect(QRectF(21.5, 0.5, 4, 8), 1.5, 1.5);
    p.setBrush(C(Silver));
    p.drawRoundedRect(QRectF(6.5, 4.5, 19, 27), 4, 4);
    p.setBrush(C(Navy));
    p.drawRect(QRectF(9.5, 8.5, 13, 12));
    QFont q(QStringLiteral("DejaVu Sans"));
    q.setPixelSize(11);
    q.setBold(true);
    p.setFont(q);
    p.setPen(C(Yellow));
    p.drawText(QRectF(9.5, 8.5, 13, 12), Qt::AlignCenter, QStringLiteral("Q"));
    p.setPen(Qt::NoPen);
    p.setBrush(C(Black));
    // Nine keys below the screen: columns start at 10, 14 and 18, rows at 23, 25.6 and 28.2, with
    // one unit between neighbours.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(10 + col * 4, 23 + row * 2.6, 3, 1.6));
    return image;
}
} // namespace

// Returns 0 when all the files were written, 1 when at least one failed and 2 when no folder was
// given.
int main(int argc, char** argv) {
    // Qt needs the application object before text can be drawn. It also removes the options it
    // knows from argc and argv, so the folder is looked for only afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_artwork <res folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = Write4BitBmp(Handset(), folder + QStringLiteral("handset.bmp"));
    // The call stands before "&& ok" so that it still runs after an earlier failure; the other way
    // round, one failed file would skip the rest.
    ok = Write4BitBmp(Toolbar(), folder + QStringLiteral("toolbar.bmp")) && ok;
    ok = AppIcon().save(folder + QStringLiteral("qmaru.png")) && ok;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg() call fills both %1 marks: 48 gives icons/hicolor/48x48/apps/.
        const QString dir = folder + QStringLiteral("icons/hicolor/%1x%1/apps/").arg(size);
        // The folders are created as needed, and one that already exists is no failure. The res
        // folder itself gets no such step before the first files are written, so it has to exist
        // already.
        ok = QDir().mkpath(dir) && AppIcon(size).save(dir + QStringLiteral("jp.kuru.qmaru.png")) &&
             ok;
    }
    return ok ? 0 : 1;
}
