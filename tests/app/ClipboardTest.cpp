/*
 * Tests that pictures keep their size and colours between DIBs, BMP bytes, QImages and the
 * clipboard, and that DIBs are painted in the right place. Pixels get known values, go through the
 * functions under test and are read back one by one, so a shifted row or swapped colour shows as a
 * wrong number. The clipboard is shared by the whole process, so a test that pastes puts its own
 * content there first.
 */
#include "app/DibClipboard.h"
#include "app/DrawDib.h"
#include "image/TestDibs.h"
#include "platform/MemoryBlock.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Rows are padded to a multiple of 4 bytes, so 5 one-byte pixels take 8.
constexpr int kW = 5, kH = 3, kStride = 8;

// An 8-bit picture with a 37-entry colour table, as the colour reduction
// makes them; entry i is (red 3i, green 2i, blue i), pixel (x, y) = (x + 10y) % 37.
HDIB ThirtySevenColours() {
    // 40 header bytes and 148 of colour table; with 24 of pixels the block is 212 bytes.
    const size_t info = 40 + 37 * 4;
    auto* dib = static_cast<uint8_t*>(MemBlockAlloc(info + kStride * kH));
    if (!dib) return nullptr;
    BITMAPINFOHEADER* h = DibHeader(dib);
    h->biSize = 40;
    h->biWidth = kW;
    h->biHeight = kH;
    h->biPlanes = 1;
    h->biBitCount = 8;
    h->biClrUsed = 37;
    // RGBQUAD lists blue, green, red, so the red 3i comes third.
    RGBQUAD* table = DibColorTable(dib);
    for (int i = 0; i < 37; ++i)
        table[i] = RGBQUAD{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0};
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            *DibPixelPtrTopDown(dib, x, y) = uint8_t((x + 10 * y) % 37);
    return dib;
}

// The colour as 0xRRGGBB: pixel (4, 2) has index 24, hence red 72, green 48, blue 24, or 0x483018.
uint32_t Expected(int x, int y) {
    const uint32_t i = uint32_t((x + 10 * y) % 37);
    return (3 * i) << 16 | (2 * i) << 8 | i;
}

TEST(ClipboardTest, ThirtySevenColourPictureRoundTrips) {
    DibPtr dib(ThirtySevenColours());
    ASSERT_NE(dib, nullptr);
    ASSERT_EQ(CopyDibToClipboard(dib.get(), nullptr), 1);

    const QMimeData* mime = QApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    const QByteArray bytes = mime->data(QStringLiteral("image/bmp"));
    // 14 + 40 + 148 + 24 = 226: the table travels with its 37 entries, not filled up to 256.
    ASSERT_EQ(bytes.size(), 14 + 40 + 37 * 4 + kStride * kH);
    BITMAPFILEHEADER file;
    BITMAPINFOHEADER info;
    std::memcpy(&file, bytes.constData(), sizeof file);
    std::memcpy(&info, bytes.constData() + 14, sizeof info);
    EXPECT_EQ(+file.bfType, 0x4D42); // unary plus: packed fields are read by value
    EXPECT_EQ(+file.bfOffBits, 14u + 40 + 37 * 4);
    EXPECT_EQ(info.biBitCount, 8);
    EXPECT_EQ(info.biClrUsed, 37u);
    EXPECT_TRUE(mime->hasImage()); // for other programs

    DibPtr pasted(PasteDibFromClipboard(nullptr));
    ASSERT_NE(pasted, nullptr);
    // The paste comes back as 24-bit, so colours are compared rather than indices.
    EXPECT_EQ(DibBitCount(pasted.get()), 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(Px(pasted.get(), x, y), Expected(x, y));
}

TEST(ClipboardTest, PasteTakesFullTableWhenClrUsedIsZeroAndRejectsJunk) {
    // An 8-bit BMP with biClrUsed 0 carries 256 entries before its pixels.
    DibPtr full(CreateDib(8, 2, 1));
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(DibColorCount(full.get()), 256);
    // Entry 200 lies well inside the full table; its blue 1, green 2, red 3 make 0x030201.
    DibColorTable(full.get())[200] = RGBQUAD{1, 2, 3, 0};
    DibPixelPtrTopDown(full.get(), 1, 0)[0] = 200;
    DibPtr back(DibFromBmpBytes(DibToBmpBytes(full.get())));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Px(back.get(), 1, 0), 0x030201u);

    // Nothing, a bare signature, a wrong signature, and a real file cut 6 bytes into its colour
    // table, which starts at byte 54.
    const QByteArray junk[] = {QByteArray(), QByteArray("BM"), QByteArray(60, 'B'),
                               DibToBmpBytes(full.get()).left(60)};
    for (const QByteArray& bytes : junk)
        EXPECT_EQ(DibFromBmpBytes(bytes), nullptr);

    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("text only"));
    // The clipboard takes ownership of `mime`.
    QApplication::clipboard()->setMimeData(mime);
    EXPECT_EQ(PasteDibFromClipboard(nullptr), nullptr);
}

// An image taller than the bands it is converted in, with a see-through
// column: every row lands in its place, alpha over white. The size a paste
// will make is told from what the paste reads first, headers alone.
TEST(ClipboardTest, ImageBecomesTheSamePictureBandByBand) {
    constexpr int kTall = 150;
    QImage image(2, kTall, QImage::Format_ARGB32);
    for (int y = 0; y < kTall; ++y) {
        // Red rises and green falls with the row, so a misplaced row cannot match.
        image.setPixel(0, y, qRgb(y, 255 - y, 7));
        image.setPixel(1, y, qRgba(0, 0, 0, 0));
    }
    DibPtr dib(DibFromImage(image));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DibBitCount(dib.get()), 24);
    for (int y = 0; y < kTall; ++y) {
        EXPECT_EQ(Px(dib.get(), 0, y), uint32_t(y << 16 | (255 - y) << 8 | 7)) << y;
        EXPECT_EQ(Px(dib.get(), 1, y), 0xFFFFFFu) << y;
    }

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.copy(0, 0, 1, 5).save(&buffer, "PNG");
    DibPtr small(CreateDib(24, 3, 4));
    ClipboardPicture held;
    // The three forms have different sizes and are added one at a time, showing that encoded bytes
    // outrank the image and BMP bytes outrank both.
    held.image = image;
    EXPECT_EQ(ClipboardPictureSize(held), QSize(2, kTall));
    held.encoded = png;
    EXPECT_EQ(ClipboardPictureSize(held), QSize(1, 5));
    held.bmp = DibToBmpBytes(small.get());
    EXPECT_EQ(ClipboardPictureSize(held), QSize(3, 4));
}

TEST(ClipboardTest, DrawDibPaintsWholePictureAtItsPlace) {
    DibPtr dib(CoordinateDib(4, 3));
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The inner scope ends the painter before the canvas is read.
        QPainter painter(&canvas);
        EXPECT_EQ(DrawDib(dib.get(), &painter, 5, 6, -1, -1, 0, 0), 1);
        EXPECT_EQ(DrawDib(nullptr, &painter, 0, 0, -1, -1, 0, 0), 0);
    }
    // Picture pixel (3, 2) lands on canvas (8, 8); the mask drops the top byte, which holds no
    // colour.
    EXPECT_EQ(canvas.pixel(5 + 3, 6 + 2) & 0xFFFFFF, 0x030200u);
    EXPECT_EQ(canvas.pixel(4, 6) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(DrawDib(dib.get(), nullptr, 0, 0, -1, -1, 0, 0), 0);

    // Stretched 2x: pixel (3, 2) of the picture covers (6..7, 4..5).
    QImage big(8, 6, QImage::Format_RGB32);
    {
        QPainter painter(&big);
        EXPECT_EQ(DrawDibStretched(dib.get(), &painter, 0, 0, -1, -1, 0, 0, 8, 6), 1);
    }
    EXPECT_EQ(big.pixel(7, 5) & 0xFFFFFF, 0x030200u);
    // Halved, canvas (2, 0) is picture pixel (1, 0).
    EXPECT_EQ(big.pixel(2, 0) & 0xFFFFFF, 0x010000u);
}
} // namespace
