#include "app/DibClipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>

#include "app/DrawDib.h"

#include <algorithm>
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
    const int width = image.width(), height = image.height();
    HDIB dib = CreateDib(24, width, height);
    if (!dib) return nullptr;
    // A band of rows at a time: a pasted photo would otherwise be held three
    // times over (the image, a full 32-bit copy and the picture) while it is
    // converted. Alpha is dropped onto white, as a picture pasted from a
    // drawing program is expected to look.
    constexpr int kBandRows = 64;
    QImage band(width, kBandRows, QImage::Format_RGB32);
    if (band.isNull()) {
        FreeDib(dib);
        return nullptr;
    }
    for (int top = 0; top < height; top += kBandRows) {
        band.fill(Qt::white);
        {
            QPainter painter(&band);
            painter.drawImage(QPoint(0, 0), image, QRect(0, top, width, kBandRows));
        }
        const int rows = std::min(kBandRows, height - top);
        for (int r = 0; r < rows; ++r) {
            const QRgb* from = reinterpret_cast<const QRgb*>(band.constScanLine(r));
            uint8_t* to = DibPixelPtrTopDown(dib, 0, top + r);
            for (int x = 0; x < width; ++x, to += 3) {
                to[0] = uint8_t(qBlue(from[x]));
                to[1] = uint8_t(qGreen(from[x]));
                to[2] = uint8_t(qRed(from[x]));
            }
        }
    }
    return dib;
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

QSize ClipboardPictureSize(const ClipboardPicture& held) {
    QByteArray file = held.bmp.isEmpty() ? held.encoded : held.bmp;
    if (file.isEmpty()) return held.image.size();
    QBuffer buffer(&file);
    return QImageReader(&buffer).size();
}

HDIB PasteDibFromClipboard(QWidget*) {
    return DibFromClipboardPicture(TakeClipboardPicture());
}
