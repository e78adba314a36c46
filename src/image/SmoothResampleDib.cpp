#include "image/SmoothResampleDib.h"

#include "image/ResampleDib.h"

#include <algorithm>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Weights are 14-bit fractions summing to exactly kOne for every output pixel,
// so that a constant picture comes back unchanged through both passes.
constexpr int kWeightBits = 14;
constexpr int32_t kOne = 1 << kWeightBits;
// The vertical pass keeps 8 fraction bits per channel between the passes:
// 255 << 8 fits 16 bits and the horizontal sum of those times kOne fits 32.
constexpr int kMidShift = kWeightBits - 8;
constexpr int kOutShift = kWeightBits + 8;

// For each output pixel along one axis: the source pixels it draws on and how
// much of each, indices relative to the source rectangle's start.
struct AxisWeights {
    std::vector<int32_t> first; // output i uses entries first[i] .. first[i + 1] - 1
    std::vector<int32_t> index;
    std::vector<int32_t> weight;
};

// Output pixels i0 .. i1 - 1 of `count` spread over `span` source pixels.
// Shrinking: output i covers [i * span, (i + 1) * span) and source j covers
// [j * count, (j + 1) * count), both in units of 1 / count source pixel, and
// each source pixel weighs as much as it overlaps. Growing: linear between the
// two source centres around the output centre, the edges held.
AxisWeights MakeAxisWeights(int64_t span, int64_t count, int64_t i0, int64_t i1) {
    AxisWeights a;
    a.first.reserve(size_t(i1 - i0 + 1));
    for (int64_t i = i0; i < i1; ++i) {
        a.first.push_back(int32_t(a.index.size()));
        if (span >= count) {
            // Rounded at the running total, so the weights sum to kOne exactly
            // and no single pixel takes the rounding of all the others.
            const int64_t lo = i * span, hi = lo + span;
            int32_t before = 0;
            for (int64_t j = lo / count; j * count < hi; ++j) {
                const int64_t covered = std::min(hi, (j + 1) * count) - lo;
                const int32_t upTo = int32_t((covered * kOne + span / 2) / span);
                a.index.push_back(int32_t(j));
                a.weight.push_back(upTo - before);
                before = upTo;
            }
        } else {
            const double centre = (double(i) + 0.5) * double(span) / double(count) - 0.5;
            const double base = std::floor(centre);
            const int32_t frac = std::clamp(int32_t(std::lround((centre - base) * kOne)), 0, kOne);
            const int64_t j = int64_t(base);
            const auto held = [span](int64_t k) {
                return int32_t(std::clamp<int64_t>(k, 0, span - 1));
            };
            a.index.push_back(held(j));
            a.weight.push_back(kOne - frac);
            a.index.push_back(held(j + 1));
            a.weight.push_back(frac);
        }
    }
    a.first.push_back(int32_t(a.index.size()));
    return a;
}

// acc[k] += w0 * row0[k] + w1 * row1[k]: the pass over every selected source
// pixel. Two rows per call halve the accumulator's traffic; on x86-64 the two
// rows' values are interleaved so that one multiply-add instruction does both
// rows for several values at once (SSE2, which every such processor has, or
// AVX2 where the processor has it). Pixels and weights (at most kOne) fit the
// instruction's signed 16 bits.
void AddWeightedRowsPlain(uint32_t* __restrict acc, const uint8_t* __restrict row0, uint32_t w0,
                          const uint8_t* __restrict row1, uint32_t w1, size_t k, size_t n) {
    for (; k < n; ++k)
        acc[k] += w0 * row0[k] + w1 * row1[k];
}

#if defined(__x86_64__) && defined(__GNUC__)
void AddWeightedRowsSse2(uint32_t* __restrict acc, const uint8_t* __restrict row0, uint32_t w0,
                         const uint8_t* __restrict row1, uint32_t w1, size_t n) {
    const __m128i weights = _mm_set1_epi32(int((w1 << 16) | w0));
    const __m128i zero = _mm_setzero_si128();
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + k));
        const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
        const __m128i pairs[4] = {_mm_unpacklo_epi8(lo, zero), _mm_unpackhi_epi8(lo, zero),
                                  _mm_unpacklo_epi8(hi, zero), _mm_unpackhi_epi8(hi, zero)};
        for (int q = 0; q < 4; ++q) {
            auto* out = reinterpret_cast<__m128i*>(acc + k + 4 * q);
            _mm_storeu_si128(
                out, _mm_add_epi32(_mm_loadu_si128(out), _mm_madd_epi16(pairs[q], weights)));
        }
    }
    AddWeightedRowsPlain(acc, row0, w0, row1, w1, k, n);
}

__attribute__((target("avx2"))) void
AddWeightedRowsAvx2(uint32_t* __restrict acc, const uint8_t* __restrict row0, uint32_t w0,
                    const uint8_t* __restrict row1, uint32_t w1, size_t n) {
    const __m256i weights = _mm256_set1_epi32(int((w1 << 16) | w0));
    size_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const __m256i a =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + k)));
        const __m256i b =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + k)));
        // Within each 128-bit half: values 0-3 and 8-11 from the low
        // interleave, 4-7 and 12-15 from the high one.
        const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights);
        const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights);
        auto* out0 = reinterpret_cast<__m256i*>(acc + k);
        auto* out1 = reinterpret_cast<__m256i*>(acc + k + 8);
        _mm256_storeu_si256(out0, _mm256_add_epi32(_mm256_loadu_si256(out0),
                                                   _mm256_permute2x128_si256(lo, hi, 0x20)));
        _mm256_storeu_si256(out1, _mm256_add_epi32(_mm256_loadu_si256(out1),
                                                   _mm256_permute2x128_si256(lo, hi, 0x31)));
    }
    AddWeightedRowsPlain(acc, row0, w0, row1, w1, k, n);
}

void AddWeightedRows(uint32_t* acc, const uint8_t* row0, uint32_t w0, const uint8_t* row1,
                     uint32_t w1, size_t n) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        AddWeightedRowsAvx2(acc, row0, w0, row1, w1, n);
    else
        AddWeightedRowsSse2(acc, row0, w0, row1, w1, n);
}
#else
void AddWeightedRows(uint32_t* acc, const uint8_t* row0, uint32_t w0, const uint8_t* row1,
                     uint32_t w1, size_t n) {
    AddWeightedRowsPlain(acc, row0, w0, row1, w1, 0, n);
}
#endif

} // namespace

int SmoothResampleDib(HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl, int st, int sr,
                      int sb) {
    if (!dst || !src) return 0;
    const int bits = DibBitCount(dst);
    if ((bits != 24 && bits != 32) || DibBitCount(src) != bits)
        return ResampleDib(dst, dl, dt, dr, db, src, sl, st, sr, sb);
    ResolveResampleRects(dst, dl, dt, dr, db, src, sr, sb);
    if (sr <= sl || sb <= st) return ResampleDib(dst, dl, dt, dr, db, src, sl, st, sr, sb);

    // Only what lies inside the pictures is read or written; the scale stays
    // the one the two rectangles give.
    const int srcW = DibWidth(src), srcH = DibHeight(src);
    const int dstW = DibWidth(dst), dstH = DibHeight(dst);
    const int cl = std::max(sl, 0), ct = std::max(st, 0);
    const int cr = std::min(sr, srcW), cb = std::min(sb, srcH);
    if (cr <= cl || cb <= ct) return 1;
    sl = cl, st = ct, sr = cr, sb = cb;
    const int64_t sw = int64_t(sr) - sl, sh = int64_t(sb) - st;
    const int64_t dw = int64_t(dr) - dl, dh = int64_t(db) - dt;
    const int64_t x0 = std::max<int64_t>(dl, 0) - dl, x1 = std::min<int64_t>(dr, dstW) - dl;
    const int64_t y0 = std::max<int64_t>(dt, 0) - dt, y1 = std::min<int64_t>(db, dstH) - dt;
    if (x1 <= x0 || y1 <= y0) return 1;

    const AxisWeights wx = MakeAxisWeights(sw, dw, x0, x1);
    const AxisWeights wy = MakeAxisWeights(sh, dh, y0, y1);
    // The columns the horizontal weights reach: the vertical pass sums those.
    const auto [cmin, cmax] = std::minmax_element(wx.index.begin(), wx.index.end());
    const int64_t firstCol = *cmin, cols = *cmax - *cmin + 1;

    const int n = bits / 8;
    const size_t rowValues = size_t(cols * n);
    std::vector<uint32_t> acc(rowValues);
    std::vector<uint16_t> mid(rowValues);
    const int64_t srcStride = DibStride(srcW, bits), dstStride = DibStride(dstW, bits);
    const uint8_t* const srcBits = DibBits(src);
    uint8_t* const dstBits = DibBits(dst);

    for (int64_t y = y0; y < y1; ++y) {
        std::fill(acc.begin(), acc.end(), 0u);
        const auto rowAt = [&](int32_t k) {
            const int64_t sy = st + wy.index[k];
            return srcBits + (srcH - 1 - sy) * srcStride + (sl + firstCol) * n;
        };
        const int32_t kb = wy.first[y - y0], ke = wy.first[y - y0 + 1];
        for (int32_t k = kb; k < ke; k += 2) {
            // An odd row out is paired with itself at no weight.
            const int32_t k1 = k + 1 < ke ? k + 1 : k;
            AddWeightedRows(acc.data(), rowAt(k), uint32_t(wy.weight[k]), rowAt(k1),
                            k1 == k ? 0u : uint32_t(wy.weight[k1]), rowValues);
        }
        for (size_t k = 0; k < rowValues; ++k)
            mid[k] = uint16_t((acc[k] + (1u << (kMidShift - 1))) >> kMidShift);

        uint8_t* out = dstBits + (dstH - 1 - (dt + y)) * dstStride + (dl + x0) * n;
        // All channels of a pixel in one walk over its contributors.
        for (int64_t x = x0; x < x1; ++x, out += n) {
            uint32_t sum[4] = {1u << (kOutShift - 1), 1u << (kOutShift - 1), 1u << (kOutShift - 1),
                               1u << (kOutShift - 1)};
            for (int32_t k = wx.first[x - x0]; k < wx.first[x - x0 + 1]; ++k) {
                const uint32_t w = uint32_t(wx.weight[k]);
                const uint16_t* m = mid.data() + size_t(wx.index[k] - firstCol) * n;
                sum[0] += w * m[0];
                sum[1] += w * m[1];
                sum[2] += w * m[2];
                if (n == 4) sum[3] += w * m[3];
            }
            for (int c = 0; c < n; ++c)
                out[c] = uint8_t(sum[c] >> kOutShift);
        }
    }
    return 1;
}

int ResampleDibWith(ResampleMode mode, HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl,
                    int st, int sr, int sb) {
    if (mode == ResampleMode::Smooth)
        return SmoothResampleDib(dst, dl, dt, dr, db, src, sl, st, sr, sb);
    return ResampleDib(dst, dl, dt, dr, db, src, sl, st, sr, sb);
}
