#include "app/DibClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>

#include "app/DrawDib.h"

#include <cstring>

namespace {
constexpr const char* kBmpMime = "image/bmp";

// Bytes of the header and colour table (or the three masks) of a packed DIB.
size_t InfoBytes(const BITMAPINFOHEADER& h) {
    if (h.biCompression == BI_BITFIELDS) return size_t(h.biSize) + 12;
    size_t colors = h.biClrUsed;
    if (colors == 0 && h.biBitCount <= 8) colors = size_t(1) << h.biBitCount;
    return size_t(h.biSize) + 4 * colors;
}
} // namespace

QByteArray DibToBmpBytes(HDIB dib) {
    if (!dib) return QByteArray();
    const BITMAPINFOHEADER* h = DibHeader(dib);
    const size_t info = size_t(DibBits(dib) - dib);
    size_t pixels = h->biSizeImage;
    if (pixels == 0) pixels = size_t(DibStride(h->biWidth, h->biBitCount)) * size_t(DibHeight(dib));
    if (info + pixels > DibBlockSize(dib)) return QByteArray();

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42; // "BM"
    file.bfSize = uint32_t(sizeof file + info + pixels);
    file.bfOffBits = uint32_t(sizeof file + info);
    QByteArray bytes;
    bytes.reserve(int(file.bfSize));
    bytes.append(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(dib), qsizetype(info));
    bytes.append(reinterpret_cast<const char*>(DibBits(dib)), qsizetype(pixels));
    return bytes;
}

HDIB DibFromBmpBytes(const QByteArray& bytes) {
    const size_t size = size_t(bytes.size());
    if (size < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return nullptr;
    const char* data = bytes.constData();
    if (data[0] != 'B' || data[1] != 'M') return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, data + sizeof(BITMAPFILEHEADER), sizeof h);
    const size_t rest = size - sizeof(BITMAPFILEHEADER);
    // The pixel array follows the colour table by the rules of the picture
    // record; the file header's offset is not trusted for that.
    const size_t info = InfoBytes(h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || info > rest) return nullptr;
    const char* infoPtr = data + sizeof(BITMAPFILEHEADER);
    return DibFromPackedDib(infoPtr, info, infoPtr + info, rest - info);
}

HDIB DibFromImage(const QImage& image) {
    if (image.isNull()) return nullptr;
    // Alpha is dropped onto white, as a picture pasted from a drawing program
    // is expected to look.
    QImage rgb(image.size(), QImage::Format_RGB32);
    rgb.fill(Qt::white);
    {
        QPainter painter(&rgb);
        painter.drawImage(0, 0, image);
    }
    BITMAP bm{};
    bm.bmWidth = rgb.width();
    bm.bmHeight = rgb.height();
    bm.bmWidthBytes = int32_t(rgb.bytesPerLine());
    bm.bmBitsPixel = 32;
    bm.bmBits = rgb.constBits();
    HDIB dib = DibFromBitmap(bm);
    return TakeAs24(dib);
}

int CopyDibToClipboard(HDIB dib, QWidget*) {
    QByteArray bytes = DibToBmpBytes(dib);
    if (bytes.isEmpty()) return 0;
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard) return 0;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kBmpMime), bytes);
    mime->setImageData(DibToImage(dib));
    clipboard->setMimeData(mime); // the clipboard owns it from here
    return 1;
}

ClipboardPicture TakeClipboardPicture() {
    ClipboardPicture held;
    QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return held;
    if (mime->hasFormat(QString::fromLatin1(kBmpMime)))
        held.bmp = mime->data(QString::fromLatin1(kBmpMime));
    // Another program's picture comes as a file; asking for the image instead
    // would have Qt decode it here, on the window's thread.
    for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/tiff"}) {
        if (!mime->hasFormat(QString::fromLatin1(type))) continue;
        held.encoded = mime->data(QString::fromLatin1(type));
        if (!held.encoded.isEmpty()) break;
    }
    if (held.encoded.isEmpty() && mime->hasImage())
        held.image = qvariant_cast<QImage>(mime->imageData());
    return held;
}

HDIB DibFromClipboardPicture(const ClipboardPicture& held) {
    if (HDIB dib = DibFromBmpBytes(held.bmp)) return dib;
    if (!held.encoded.isEmpty()) {
        if (HDIB dib = DibFromImage(QImage::fromData(held.encoded))) return dib;
    }
    return DibFromImage(held.image);
}

HDIB PasteDibFromClipboard(QWidget*) {
    return DibFromClipboardPicture(TakeClipboardPicture());
}
