/*
 * Scores the likeness of two pictures by blurring both and taking the mean squared difference of
 * the results. A picture is brought to 24 bits, copied into a packed float array and smoothed by a
 * horizontal and then a vertical pass. The blurred form is a value of its own, so a caller can
 * blur one picture once and compare it with several others.
 */
#include "image/BlurredPsnr.h"

#include "image/DibPtr.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRadius = 3; // 3 σ: the rest of the kernel is below 0.5 %

// One pass of the separable kernel along x or along y, with the edge
// pixels repeated outward. Each output adds its taps in kernel order into a
// whole row at a time, which the compiler can vectorize.
void BlurPass(const std::vector<float>& in, std::vector<float>& out, int w, int h, bool alongX,
              const float* kernel) {
    const size_t rowLength = size_t(w) * 3;
    // Only the horizontal pass needs padding: three pixels of three floats at either end, which
    // spare the inner loop a bounds test.
    std::vector<float> padded(alongX ? rowLength + 2 * kRadius * 3 : 0);
    for (int y = 0; y < h; ++y) {
        float* o = out.data() + size_t(y) * rowLength;
        std::fill(o, o + rowLength, 0.0f);
        if (alongX) {
            const float* row = in.data() + size_t(y) * rowLength;
            for (int k = 0; k < kRadius; ++k) {
                std::copy(row, row + 3, padded.begin() + k * 3);
                std::copy(row + rowLength - 3, row + rowLength,
                          padded.end() - ptrdiff_t(k + 1) * 3);
            }
            std::copy(row, row + rowLength, padded.begin() + kRadius * 3);
            for (int k = 0; k <= 2 * kRadius; ++k) {
                const float weight = kernel[k];
                // Tap k reads the row shifted by k pixels. At k = 3 source and output pixel
                // coincide, since the padding is three pixels wide.
                const float* src = padded.data() + size_t(k) * 3;
                for (size_t i = 0; i < rowLength; ++i)
                    o[i] += weight * src[i];
            }
        } else {
            for (int k = -kRadius; k <= kRadius; ++k) {
                const float weight = kernel[k + kRadius];
                // Clamping the row repeats the edge: for y = 0 the taps -3 to 0 all read row 0.
                const float* src = in.data() + size_t(std::clamp(y + k, 0, h - 1)) * rowLength;
                for (size_t i = 0; i < rowLength; ++i)
                    o[i] += weight * src[i];
            }
        }
    }
}

} // namespace

bool BlurPicture(HDIB dib, BlurredPicture* out) {
    if (!dib || !out) return false;
    // Must outlive the pixel reads below, as dib may point to the picture it owns.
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
        // Asking for each row's address deals with bottom-up storage and row padding; the float
        // rows have neither.
        const uint8_t* p = DibPixelPtrTopDown(dib, 0, y);
        std::copy(p, p + size_t(w) * 3, plain.begin() + ptrdiff_t(size_t(y) * size_t(w) * 3));
    }
    float kernel[2 * kRadius + 1];
    float total = 0;
    for (int k = -kRadius; k <= kRadius; ++k)
        total += kernel[k + kRadius] = std::exp(-0.5f * float(k * k));
    // With weights that sum to 1 a flat area keeps its value, so 255 remains the peak.
    for (float& v : kernel)
        v /= total;
    std::vector<float> across(plain.size());
    BlurPass(plain, across, w, h, true, kernel);
    // The second pass can reuse the first buffer, but no pass may write to its own input, because
    // each output row is zeroed before it is summed.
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
    // Avoids dividing by zero for equal pictures. A mean squared error of 1 gives about 48.1 dB.
    if (mse <= 1e-12) return 99;
    return std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse));
}

double BlurredPsnr(HDIB a, HDIB b) {
    BlurredPicture pa, pb;
    if (!BlurPicture(a, &pa) || !BlurPicture(b, &pb)) return 0;
    return BlurredPsnr(pa, pb);
}
