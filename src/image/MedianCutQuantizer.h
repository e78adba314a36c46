// Median-cut palette for a 24-bit picture, with the split tree that maps any
// colour to its palette index. One quantizer serves one reduction: build it,
// read the palette and map the pixels, then let it go (it frees its tree).
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>

// Axes are byte offsets into a blue, green, red pixel.
constexpr int kAxisBlue = 0;
constexpr int kAxisGreen = 1;
constexpr int kAxisRed = 2;

struct ColorTreeNode;

// One box of the cut: per channel its smallest value and its extent
// (largest − smallest + 1), the number of picture pixels inside, and the leaf
// that stands for it. A pixel is inside when every channel lies between the
// box's smallest and largest value, both included.
struct ColorBox {
    int redMin;
    int greenMin;
    int blueMin;
    int redExtent;
    int greenExtent;
    int blueExtent;
    int pixelCount;
    ColorTreeNode* leaf; // owned by the tree

    int& Min(int axis) {
        return axis == kAxisRed ? redMin : axis == kAxisGreen ? greenMin : blueMin;
    }
    int& Extent(int axis) {
        return axis == kAxisRed ? redExtent : axis == kAxisGreen ? greenExtent : blueExtent;
    }
    int Min(int axis) const { return const_cast<ColorBox*>(this)->Min(axis); }
    int Extent(int axis) const { return const_cast<ColorBox*>(this)->Extent(axis); }
};

// A leaf (axis −1) carries a palette index; an inner node sends a colour whose
// byte [axis] is below the threshold to `lower`, any other to `upper`. A node
// owns its children.
struct ColorTreeNode {
    int axis = -1;
    int threshold = 0;
    std::unique_ptr<ColorTreeNode> lower;
    std::unique_ptr<ColorTreeNode> upper;
    int index = 0;
};

// A growable array of blue, green, red pixels: the pixels of one coarse
// colour cell. A full bucket grows to 2 × capacity + 128 elements.
struct ColorBucket {
    int capacity = 0;
    int count = 0;
    uint8_t* storage = nullptr; // 3 bytes per element, malloc'd

    ColorBucket() = default;
    ColorBucket(const ColorBucket&) = delete;
    ColorBucket& operator=(const ColorBucket&) = delete;
    ~ColorBucket();
    // False when the storage cannot grow; the bucket is unchanged then.
    bool Add(const uint8_t* pixel);
};

constexpr int kColorCells = 4096;
constexpr int kMaxColorBoxes = 260;

// Coarse cell of a colour: the top four bits of red, green and blue.
inline int ColorCell(int red, int green, int blue) {
    return (red >> 4) * 256 + (green >> 4) * 16 + (blue >> 4);
}

class CMedianCutQuantizer {
  public:
    CMedianCutQuantizer() = default;
    CMedianCutQuantizer(const CMedianCutQuantizer&) = delete;
    CMedianCutQuantizer& operator=(const CMedianCutQuantizer&) = delete;
    ~CMedianCutQuantizer();

    // Cuts the colours of a 24-bit pixel array (rows of DibStride (width, 24)
    // bytes) into at most n boxes (n is held to 256). False, with no tree, when
    // the picture is empty or the buckets cannot be had.
    bool Build(const uint8_t* pixels, int width, int height, int n);

    // Appends a box, gives it a new leaf and returns its position, or −1 when
    // the box array is full. The first leaf ever made becomes the root; every
    // later one must be hung into the tree by the caller, who owns it until then.
    int AddBox(const ColorBox& box);
    // Moves the last box into slot `index`; the count goes down by one.
    void RemoveBox(int index);

    int BoxCount() const { return m_nBoxes; }
    const ColorBox& Box(int index) const { return m_boxes[index]; }
    const ColorTreeNode* Root() const { return m_pRoot.get(); }
    // The centre of box k, not the mean of its pixels; reserved byte 0.
    RGBQUAD PaletteColor(int k) const;
    // Palette index of a blue, green, red colour, by walking the tree. Every
    // colour reaches a leaf, inside a box or not.
    int MapPixel(const uint8_t* pixel) const {
        const ColorTreeNode* node = m_pRoot.get();
        while (node->axis != -1)
            node = pixel[node->axis] < node->threshold ? node->lower.get() : node->upper.get();
        return node->index;
    }

  private:
    template <class Visit> void VisitBox(const ColorBox& box, Visit visit) const;
    int ChooseBox() const;
    void Split(int chosen);
    void Clear();

    std::unique_ptr<ColorTreeNode> m_pRoot;
    ColorBox m_boxes[kMaxColorBoxes]{};
    int m_nBoxes = 0;
    std::unique_ptr<ColorBucket[]> m_pBuckets; // only during Build
};
