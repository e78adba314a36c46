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

// Calls visit (pixel) for every bucketed pixel inside the box, going only
// through the coarse cells that overlap it.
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
                    if (p[2] < box.redMin || p[2] > rMax || p[1] < box.greenMin || p[1] > gMax ||
                        p[0] < box.blueMin || p[0] > bMax)
                        continue;
                    visit(p);
                }
            }
}

// Tightens the box around the pixels it holds.
void CMedianCutQuantizer::ShrinkBox(ColorBox& box) const {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    VisitBox(box, [&](const uint8_t* p) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], int(p[a]));
            hi[a] = std::max(hi[a], int(p[a]));
        }
    });
    for (int a = 0; a < 3; ++a) {
        box.Min(a) = lo[a];
        box.Extent(a) = hi[a] - lo[a] + 1;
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
    int histogram[256] = {};
    int total = 0;
    VisitBox(box, [&](const uint8_t* p) {
        ++histogram[p[axis]];
        ++total;
    });

    const int lo = box.Min(axis), hi = lo + box.Extent(axis) - 1;
    int m = lo + 1, c = histogram[lo];
    while (m < hi && 2 * c < total)
        c += histogram[m++];

    ColorBox lower = box, upper = box;
    lower.Extent(axis) = m - lo;
    lower.pixelCount = c;
    upper.Min(axis) = m;
    upper.Extent(axis) = hi - m + 1;
    upper.pixelCount = total - c;

    RemoveBox(chosen);
    const int li = AddBox(lower);
    const int ui = AddBox(upper);

    ColorTreeNode* node = box.leaf;
    node->axis = axis;
    node->threshold = m;
    node->lower.reset(m_boxes[li].leaf);
    node->upper.reset(m_boxes[ui].leaf);

    ShrinkBox(m_boxes[li]);
    ShrinkBox(m_boxes[ui]);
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
