#include "image/MedianCutQuantizer.h"

#include "image/Dib.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

ColorBucket::~ColorBucket() {
    std::free(storage);
}

bool ColorBucket::Add(const uint8_t* pixel) {
    if (count == capacity) {
        const int grown = 2 * capacity + 128;
        auto* p = static_cast<uint8_t*>(std::realloc(storage, size_t(grown) * 3));
        if (!p) return false;
        storage = p;
        capacity = grown;
    }
    std::memcpy(storage + size_t(count) * 3, pixel, 3);
    ++count;
    return true;
}

CMedianCutQuantizer::~CMedianCutQuantizer() = default;

void CMedianCutQuantizer::Clear() {
    m_pRoot.reset();
    m_nBoxes = 0;
    m_pBuckets.reset();
}

int CMedianCutQuantizer::AddBox(const ColorBox& box) {
    if (m_nBoxes >= kMaxColorBoxes) return -1;
    ColorBox& slot = m_boxes[m_nBoxes];
    slot = box;
    slot.leaf = new ColorTreeNode;
    if (!m_pRoot) m_pRoot.reset(slot.leaf);
    return m_nBoxes++;
}

void CMedianCutQuantizer::RemoveBox(int index) {
    if (index < 0 || index >= m_nBoxes) return;
    m_boxes[index] = m_boxes[m_nBoxes - 1];
    --m_nBoxes;
}

RGBQUAD CMedianCutQuantizer::PaletteColor(int k) const {
    const ColorBox& b = m_boxes[k];
    return RGBQUAD{uint8_t(b.blueMin + b.blueExtent / 2), uint8_t(b.greenMin + b.greenExtent / 2),
                   uint8_t(b.redMin + b.redExtent / 2), 0};
}

// Calls visit (pixel, inside) for every pixel of the coarse cells that
// overlap the box; `inside` is 1 when the pixel lies in the box, else 0. The
// test stays free of branches: in the small boxes of the late cuts most
// pixels of a cell fall outside, in no predictable order.
template <class Visit> void CMedianCutQuantizer::VisitBox(const ColorBox& box, Visit visit) const {
    const int rMax = box.redMin + box.redExtent - 1;
    const int gMax = box.greenMin + box.greenExtent - 1;
    const int bMax = box.blueMin + box.blueExtent - 1;
    for (int r = box.redMin >> 4; r <= rMax >> 4; ++r)
        for (int g = box.greenMin >> 4; g <= gMax >> 4; ++g)
            for (int b = box.blueMin >> 4; b <= bMax >> 4; ++b) {
                const ColorBucket& bucket = m_pBuckets[r * 256 + g * 16 + b];
                const uint8_t* p = bucket.storage;
                for (int i = 0; i < bucket.count; ++i, p += 3) {
                    const int inside = (unsigned(p[2] - box.redMin) < unsigned(box.redExtent)) &
                                       (unsigned(p[1] - box.greenMin) < unsigned(box.greenExtent)) &
                                       (unsigned(p[0] - box.blueMin) < unsigned(box.blueExtent));
                    visit(p, inside);
                }
            }
}

namespace {

int LongestExtent(const ColorBox& b) {
    return std::max({b.redExtent, b.greenExtent, b.blueExtent});
}

} // namespace

// The box with the greatest bit length of its pixel count times its longest
// extent; the first one wins a tie.
int CMedianCutQuantizer::ChooseBox() const {
    int best = 0, bestValue = -1;
    for (int i = 0; i < m_nBoxes; ++i) {
        const ColorBox& b = m_boxes[i];
        const int value = int(std::bit_width(unsigned(b.pixelCount))) * LongestExtent(b);
        if (value > bestValue) best = i, bestValue = value;
    }
    return best;
}

void CMedianCutQuantizer::Split(int chosen) {
    const ColorBox box = m_boxes[chosen];
    // Red wins ties over green and blue, green wins over blue.
    const int axis = box.redExtent >= box.greenExtent && box.redExtent >= box.blueExtent ? kAxisRed
                     : box.greenExtent >= box.blueExtent ? kAxisGreen
                                                         : kAxisBlue;
    const int other[2] = {axis == kAxisBlue ? kAxisGreen : kAxisBlue,
                          axis == kAxisRed ? kAxisGreen : kAxisRed};

    // One pass gives the histogram and, per value of the axis, the range of
    // the two other channels, from which both halves are tightened below
    // without visiting their pixels again.
    // Pixels outside the box are counted into slot 256, which is never read.
    int histogram[257] = {};
    uint8_t lo[2][257], hi[2][257];
    std::memset(lo, 255, sizeof lo);
    std::memset(hi, 0, sizeof hi);
    int total = 0;
    VisitBox(box, [&](const uint8_t* p, int inside) {
        const int v = inside ? p[axis] : 256;
        ++histogram[v];
        for (int j = 0; j < 2; ++j) {
            lo[j][v] = std::min(lo[j][v], p[other[j]]);
            hi[j][v] = std::max(hi[j][v], p[other[j]]);
        }
    });
    const int first = box.Min(axis), last = first + box.Extent(axis) - 1;
    for (int v = first; v <= last; ++v)
        total += histogram[v];

    int m = first + 1, c = histogram[first];
    while (m < last && 2 * c < total)
        c += histogram[m++];

    ColorBox lower = box, upper = box;
    lower.pixelCount = c;
    upper.pixelCount = total - c;
    // Shrink each half to the pixels it holds: values first .. m − 1 and
    // m .. last of the axis.
    auto tighten = [&](ColorBox& half, int from, int to) {
        int a = 256, b = -1, min[2] = {255, 255}, max[2] = {0, 0};
        for (int v = from; v <= to; ++v) {
            if (!histogram[v]) continue;
            a = std::min(a, v), b = v;
            for (int j = 0; j < 2; ++j) {
                min[j] = std::min(min[j], int(lo[j][v]));
                max[j] = std::max(max[j], int(hi[j][v]));
            }
        }
        half.Min(axis) = a;
        half.Extent(axis) = b - a + 1;
        for (int j = 0; j < 2; ++j) {
            half.Min(other[j]) = min[j];
            half.Extent(other[j]) = max[j] - min[j] + 1;
        }
    };
    tighten(lower, first, m - 1);
    tighten(upper, m, last);

    RemoveBox(chosen);
    const int li = AddBox(lower);
    const int ui = AddBox(upper);

    ColorTreeNode* node = box.leaf;
    node->axis = axis;
    node->threshold = m;
    node->lower.reset(m_boxes[li].leaf);
    node->upper.reset(m_boxes[ui].leaf);
}

bool CMedianCutQuantizer::Build(const uint8_t* pixels, int width, int height, int n) {
    Clear();
    if (!pixels || width <= 0 || height <= 0) return false;
    n = std::min(n, 256); // the box array has room for every split up to 256
    m_pBuckets.reset(new (std::nothrow) ColorBucket[kColorCells]);
    if (!m_pBuckets) return false;

    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    const int64_t stride = DibStride(width, 24);
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = pixels + y * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            if (!m_pBuckets[ColorCell(p[2], p[1], p[0])].Add(p)) {
                Clear();
                return false;
            }
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], int(p[a]));
                hi[a] = std::max(hi[a], int(p[a]));
            }
        }
    }

    ColorBox first{};
    for (int a = 0; a < 3; ++a) {
        first.Min(a) = lo[a];
        first.Extent(a) = hi[a] - lo[a] + 1;
    }
    first.pixelCount = width * height;
    AddBox(first);

    while (m_nBoxes < n) {
        const int chosen = ChooseBox();
        // Once the most deserving box is a single colour, nothing more is cut,
        // even if other boxes still hold several.
        if (LongestExtent(m_boxes[chosen]) <= 1) break;
        Split(chosen);
    }

    m_pBuckets.reset();
    for (int i = 0; i < m_nBoxes; ++i)
        m_boxes[i].leaf->index = i;
    return true;
}
