#include "app/DrawDib.h"

#include "image/DibPtr.h"

#include <QPainter>

namespace {

// 24-bit pixel (x, y), top-down, as 0xffRRGGBB.
inline QRgb Pixel24(const uint8_t* bits, int64_t stride, int height, int x, int y) {
    const uint8_t* p = bits + stride * (height - 1 - y) + 3 * x;
    return qRgb(p[2], p[1], p[0]);
}
} // namespace

QImage DibToImage(HDIB dib) {
    if (!dib || DibWidth(dib) <= 0 || DibHeight(dib) <= 0) return QImage();
    DibPtr wide;
    const HDIB src = As24(dib, wide);
    if (!src) return QImage();
    const int w = DibWidth(src), h = DibHeight(src);
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const uint8_t* bits = DibBits(src);
    const int64_t stride = DibStride(w, 24);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = Pixel24(bits, stride, h, x, y);
    }
    return image;
}

QImage MakeDisplayImage(HDIB dib, int width, int height) {
    if (!dib || width <= 0 || height <= 0 || DibBitCount(dib) != 24) {
        QImage whole = DibToImage(dib);
        if (whole.isNull() || width <= 0 || height <= 0) return QImage();
        return whole.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    const int sw = DibWidth(dib), sh = DibHeight(dib);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    const uint8_t* bits = DibBits(dib);
    const int64_t stride = DibStride(sw, 24);
    const bool average = sw >= 2 * width && sh >= 2 * height;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Sample points at a quarter and three quarters of each destination
        // pixel's source span; with `average` off only the centre is taken.
        const int64_t y0 = (int64_t(4 * y + 1) * sh) / (4 * height);
        const int64_t y1 = (int64_t(4 * y + 3) * sh) / (4 * height);
        const int64_t yc = (int64_t(2 * y + 1) * sh) / (2 * height);
        for (int x = 0; x < width; ++x) {
            if (!average) {
                const int64_t xc = (int64_t(2 * x + 1) * sw) / (2 * width);
                out[x] = Pixel24(bits, stride, sh, int(xc), int(yc));
                continue;
            }
            const int64_t x0 = (int64_t(4 * x + 1) * sw) / (4 * width);
            const int64_t x1 = (int64_t(4 * x + 3) * sw) / (4 * width);
            const QRgb a = Pixel24(bits, stride, sh, int(x0), int(y0));
            const QRgb b = Pixel24(bits, stride, sh, int(x1), int(y0));
            const QRgb c = Pixel24(bits, stride, sh, int(x0), int(y1));
            const QRgb d = Pixel24(bits, stride, sh, int(x1), int(y1));
            out[x] = qRgb((qRed(a) + qRed(b) + qRed(c) + qRed(d) + 2) / 4,
                          (qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d) + 2) / 4,
                          (qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d) + 2) / 4);
        }
    }
    return image;
}

int DrawDibStretched(HDIB dib, QPainter* painter, int sx, int sy, int sw, int sh, int dx, int dy,
                     int dw, int dh) {
    if (!dib || !painter) return 0;
    if (sw == -1) sw = DibWidth(dib);
    if (sh == -1) sh = DibHeight(dib);
    QImage image = DibToImage(dib);
    if (image.isNull()) return 0;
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
