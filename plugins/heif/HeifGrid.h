// A grid picture read in part: only the tiles a rectangle touches are taken
// into a file of their own, so that decoding it costs those tiles alone.
#pragma once

#include "HeifBoxes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace spi {

struct HeifRect {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

// A primary image that is a grid of coded tiles turned by at most an irot.
struct HeifGridPicture {
    HeifMeta meta;
    HeifGridLayout layout;
    uint32_t tileWidth = 0, tileHeight = 0;
    std::vector<uint32_t> tiles; // row by row
    int quarterTurns = 0;        // anticlockwise, to make it upright
    std::vector<uint16_t> kept;  // the grid's properties a part keeps (colours, depth)
};

// False when the primary image is no grid, is mirrored or cropped, or its
// tiles are not coded items stored in the file (the caller then decodes the
// file whole).
bool ReadHeifGridPicture(const uint8_t* file, size_t size, HeifGridPicture* grid);

// A rectangle of the stored grid as it stands upright after `quarterTurns`
// anticlockwise, and back; `width` x `height` is the stored grid's size.
HeifRect UprightRect(const HeifRect& stored, int quarterTurns, int64_t width, int64_t height);
HeifRect StoredRect(const HeifRect& upright, int quarterTurns, int64_t width, int64_t height);

// A file whose primary image is the smaller grid of the tiles that `stored`
// (a rectangle of the stored grid) touches; `covered` gets the part of the
// stored grid that image shows. False when the rectangle misses the grid or
// a tile's data is out of the file.
bool SubGridFile(const uint8_t* file, size_t size, const HeifGridPicture& grid,
                 const HeifRect& stored, std::vector<uint8_t>* out, HeifRect* covered);

} // namespace spi
