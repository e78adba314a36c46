#include "image/BlurredPsnr.h"

#include "image/DibPtr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRadius = 3; // 3 σ: the rest of the kernel is below 0.5 %

// One pass of the separable kernel along x or along y, with the
// edge pixels repeated outward.
void BlurPass(const std::vector<float>& in, std::vector<float>& out, int w, int h, bool alongX,
              const float* kernel) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                float sum = 0;
                for (int k = -kRadius; k <= kRadius; ++k) {
                    const int sx = alongX ? std::clamp(x + k, 0, w - 1) : x;
                    const int sy = alongX ? y : std::clamp(y + k, 0, h - 1);
                    sum += kernel[k + kRadius] * in[(size_t(sy) * size_t(w) + size_t(sx)) * 3 + c];
                }
                out[(size_t(y) * size_t(w) + size_t(x)) * 3 + c] = sum;
            }
}

} // namespace

bool BlurPicture(HDIB dib, BlurredPicture* out) {
    if (!dib || !out) return false;
    DibPtr widened;
    if (DibBitCount(dib) != 24) {
        widened.reset(ConvertDibTo24(dib));
        if (!widened) return false;
        dib = widened.get();
    }
    const int w = DibWidth(dib), h = DibHeight(dib);
    if (w <= 0 || h <= 0) return false;
    std::vector<float> plain(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = DibPixelPtrTopDown(dib, 0, y);
        std::copy(p, p + size_t(w) * 3, plain.begin() + ptrdiff_t(size_t(y) * size_t(w) * 3));
    }
    float kernel[2 * kRadius + 1];
    float total = 0;
    for (int k = -kRadius; k <= kRadius; ++k)
        total += kernel[k + kRadius] = std::exp(-0.5f * float(k * k));
    for (float& v : kernel)
        v /= total;
    std::vector<float> across(plain.size());
    BlurPass(plain, across, w, h, true, kernel);
    BlurPass(across, plain, w, h, false, kernel);
    out->width = w;
    out->height = h;
    out->values = std::move(plain);
    return true;
}

double BlurredPsnr(const BlurredPicture& a, const BlurredPicture& b) {
    if (a.width != b.width || a.height != b.height || a.values.empty() ||
        a.values.size() != b.values.size())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.values.size(); ++i) {
        const double d = double(a.values[i]) - double(b.values[i]);
        sum += d * d;
    }
    const double mse = sum / double(a.values.size());
    if (mse <= 1e-12) return 99;
    return std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse));
}

double BlurredPsnr(HDIB a, HDIB b) {
    BlurredPicture pa, pb;
    if (!BlurPicture(a, &pa) || !BlurPicture(b, &pb)) return 0;
    return BlurredPsnr(pa, pb);
}
