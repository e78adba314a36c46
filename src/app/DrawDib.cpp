/*
 * Turns DIBs into 32-bit QImages and paints them with a QPainter. Depths other than 24 pass
 * through a temporary 24-bit copy, which OwnedDib frees on return. Both drawing functions convert
 * the whole picture on each call, even for a small source rectangle, while MakeDisplayImage
 * resamples first, so only the display-sized result becomes a QImage.
 */
#include "app/DrawDib.h"

#include "image/SmoothResampleDib.h"

#include <QPainter>

#include <memory>

namespace {
struct DibDeleter {
    void operator()(uint8_t* p) const { FreeDib(p); }
};
using OwnedDib = std::unique_ptr<uint8_t, DibDeleter>;

// 24-bit pixel (x, y), top-down, as 0xffRRGGBB.
inline QRgb Pixel24(const uint8_t* bits, int64_t stride, int height, int x, int y) {
    // Rows are stored bottom-up: with a height of 3, y = 0 reads stored row 2. The 64-bit stride
    // keeps the offset from overflowing int.
    const uint8_t* p = bits + stride * (height - 1 - y) + 3 * x;
    return qRgb(p[2], p[1], p[0]);
}
} // namespace

QImage DibToImage(HDIB dib) {
    if (!dib || DibWidth(dib) <= 0 || DibHeight(dib) <= 0) return QImage();
    OwnedDib wide;
    HDIB src = dib;
    if (DibBitCount(dib) != 24) {
        wide.reset(ConvertDibTo24(dib));
        if (!wide) return QImage();
        src = wide.get();
    }
    const int w = DibWidth(src), h = DibHeight(src);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const uint8_t* bits = DibBits(src);
    // DIB rows are padded to a multiple of 4 bytes, so 5 pixels take 16 bytes, not 15.
    const int64_t stride = DibStride(w, 24);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = Pixel24(bits, stride, h, x, y);
    }
    return image;
}

QImage MakeDisplayImage(HDIB dib, int width, int height) {
    if (!dib || width <= 0 || height <= 0) return QImage();
    OwnedDib wide;
    HDIB src = dib;
    if (DibBitCount(dib) != 24) {
        wide.reset(ConvertDibTo24(dib));
        if (!wide) return QImage();
        src = wide.get();
    }
    OwnedDib shown(CreateDib(24, width, height));
    if (!shown) return QImage();
    SmoothResampleDib(shown.get(), 0, 0, -1, -1, src, 0, 0, -1, -1);
    // The pixels are copied, so the resampled picture can be freed on return.
    return DibToImage(shown.get());
}

int DrawDibStretched(HDIB dib, QPainter* painter, int sx, int sy, int sw, int sh, int dx, int dy,
                     int dw, int dh) {
    if (!dib || !painter) return 0;
    if (sw == -1) sw = DibWidth(dib);
    if (sh == -1) sh = DibHeight(dib);
    QImage image = DibToImage(dib);
    if (image.isNull()) return 0;
    // Save and restore keep the nearest-pixel hint from leaking into the caller's later painting.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRect(dx, dy, dw, dh), image, QRect(sx, sy, sw, sh));
    painter->restore();
    return 1;
}

int DrawDib(HDIB dib, QPainter* painter, int dx, int dy, int width, int height, int sx, int sy) {
    if (!dib || !painter) return 0;
    if (width == -1) width = DibWidth(dib);
    if (height == -1) height = DibHeight(dib);
    QImage image = DibToImage(dib);
    if (image.isNull()) return 0;
    painter->drawImage(QPoint(dx, dy), image, QRect(sx, sy, width, height));
    return 1;
}
