#include "image/SmoothResampleDib.h"

#include "image/ResampleDib.h"

#include <algorithm>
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

// acc[k] += w * row[k] (and the same for a second row): the pass over every
// selected source pixel, in a form the compiler turns into vector code, with
// a wider variant chosen at run time where the processor has it. Two rows per
// call halve the accumulator's traffic.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QMARU_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QMARU_VECTOR_CLONES
#endif

QMARU_VECTOR_CLONES
void AddWeightedRows(uint32_t* __restrict acc, const uint8_t* __restrict row0, uint32_t w0,
                     const uint8_t* __restrict row1, uint32_t w1, size_t n) {
    for (size_t k = 0; k < n; ++k)
        acc[k] += w0 * row0[k] + w1 * row1[k];
}

} // namespace

int SmoothResampleDib(HDIB dst, int dl, int dt, int dr, int db, HDIB src, int sl, int st, int sr,
                      int sb) {
    if (!dst || !src) return 0;
    const int bits = DibBitCount(dst);
    if ((bits != 24 && bits != 32) || DibBitCount(src) != bits)
        return ResampleDib(dst, dl, dt, dr, db, src, sl, st, sr, sb);
    if (dr == -1) dr = DibWidth(dst);
    if (db == -1) db = DibHeight(dst);
    if (sr == -1) sr = DibWidth(src);
    if (sb == -1) sb = DibHeight(src);
    if (dl > dr) std::swap(dl, dr);
    if (dt > db) std::swap(dt, db);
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
        for (int64_t x = x0; x < x1; ++x, out += n) {
            const int32_t kb = wx.first[x - x0], ke = wx.first[x - x0 + 1];
            for (int c = 0; c < n; ++c) {
                uint32_t sum = 1u << (kOutShift - 1);
                for (int32_t k = kb; k < ke; ++k)
                    sum += uint32_t(wx.weight[k]) * mid[size_t(wx.index[k] - firstCol) * n + c];
                out[c] = uint8_t(sum >> kOutShift);
            }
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
