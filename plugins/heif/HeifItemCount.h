// How many items and item references a HEIF file declares, counted from its
// boxes before libheif parses it: libheif's parse grows with the square of
// the item count (about 0.5 s for 4,000 items, 40 s for 20,000), while a
// camera or phone stores a few dozen (a 12-megapixel grid of 512-pixel
// tiles, its thumbnail, EXIF, depth and gain maps) and even a 16384-pixel
// square grid of 512-pixel tiles only 1,024.
#pragma once

#include <cstddef>
#include <cstdint>

namespace spi {

constexpr uint64_t kMaxHeifItems = 2048;
// Item references of every kind together (a grid names each of its tiles
// once; thumbnails, EXIF and auxiliary pictures one each).
constexpr uint64_t kMaxHeifReferences = 4 * kMaxHeifItems;

struct HeifItemCount {
    uint64_t items = 0;      // the largest of iinf's, iloc's and ipma's counts
    uint64_t references = 0; // every reference in iref
};

// Counts what the file's meta boxes declare; damaged boxes end the count
// (libheif refuses those itself).
HeifItemCount CountHeifItems(const uint8_t* data, size_t size);

inline bool HeifItemsWithinLimits(const uint8_t* data, size_t size) {
    const HeifItemCount c = CountHeifItems(data, size);
    return c.items <= kMaxHeifItems && c.references <= kMaxHeifReferences;
}

} // namespace spi
