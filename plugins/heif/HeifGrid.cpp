/*
 * Takes a grid picture apart and builds a smaller file from some of its tiles. ReadHeifGridPicture
 * must succeed first: it fills the HeifGridPicture that SubGridFile later relies on without
 * checking again, with one reference for each cell, tiles that can be found and a tile size that
 * is not zero. SubGridFile works in stored coordinates, before any turn, so a rectangle of the
 * upright picture goes through StoredRect first, and UprightRect goes the other way. The spans in
 * the metadata are offsets, so both steps need the same file bytes.
 */
#include "HeifGrid.h"

#include "HeifBoxReader.h"

#include <algorithm>

namespace spi {

namespace {

bool TileSize(const uint8_t* file, const HeifMeta& meta, const HeifItem& tile, uint32_t* w,
              uint32_t* h) {
    for (uint16_t index : tile.properties) {
        HeifSpan p;
        // The payload holds four bytes of version and flags, then width and height of four bytes
        // each, hence at least 12 bytes. The first such box decides, and a zero side in it fails
        // the tile.
        if (meta.Property(file, index, &p) != FourCc("ispe") || p.size < 12) continue;
        const BoxReader r{file, p.at + p.size};
        *w = uint32_t(r.U(p.at + 4, 4));
        *h = uint32_t(r.U(p.at + 8, 4));
        return *w > 0 && *h > 0;
    }
    return false;
}

} // namespace

// On false the output may be partly filled and must not be used.
bool ReadHeifGridPicture(const uint8_t* file, size_t size, HeifGridPicture* grid) {
    *grid = HeifGridPicture{};
    HeifMeta& meta = grid->meta;
    if (!ReadHeifMeta(file, size, &meta)) return false;
    const HeifItem* primary = meta.Find(meta.primary);
    if (!primary || primary->type != FourCc("grid")) return false;
    std::vector<uint8_t> data;
    if (!ReadHeifItemData(file, size, meta, *primary, &data) ||
        !ReadHeifGridLayout(data, &grid->layout))
        return false;
    for (uint16_t index : primary->properties) {
        HeifSpan p;
        const uint32_t type = meta.Property(file, index, &p);
        if (type == FourCc("irot") && p.size >= 1) {
            // The turn is recorded here and left out of the kept properties, so a part file comes
            // out unturned and the caller has to turn the decoded pixels.
            grid->quarterTurns = file[p.at] & 3;
        } else if (type == FourCc("imir") || type == FourCc("clap")) {
            return false; // libheif's own order of these is kept by decoding whole
        } else if (type != FourCc("ispe") && type != 0) {
            // The size property is left out because it describes the whole grid; SubGridFile adds
            // one for the part. Type 0 is an index without a property.
            grid->kept.push_back(index);
        }
    }
    grid->tiles = meta.References(FourCc("dimg"), meta.primary);
    const HeifGridLayout& l = grid->layout;
    // SubGridFile indexes this list by row * columns + column, so its length must match the layout
    // exactly.
    if (grid->tiles.size() != size_t(l.rows) * size_t(l.columns)) return false;
    for (uint32_t id : grid->tiles) {
        const HeifItem* tile = meta.Find(id);
        uint32_t w = 0, h = 0;
        if (!tile || tile->construction != 0 || tile->type == FourCc("grid") ||
            !TileSize(file, meta, *tile, &w, &h))
            return false;
        // Zero means not set yet, as TileSize never accepts a zero side. The first tile sets the
        // size that the others must match.
        if (grid->tileWidth == 0) grid->tileWidth = w, grid->tileHeight = h;
        if (w != grid->tileWidth || h != grid->tileHeight) return false;
    }
    // The tiles must reach the output's far edges, as libheif demands.
    return uint64_t(grid->tileWidth) * uint64_t(l.columns) >= l.width &&
           uint64_t(grid->tileHeight) * uint64_t(l.rows) >= l.height;
}

// Width and height stay those of the stored grid even when a quarter turn swaps the sides. In a
// 400 x 300 grid turned once, the stored corner {300, 0, 400, 100} becomes {0, 0, 100, 100}.
HeifRect UprightRect(const HeifRect& s, int quarterTurns, int64_t width, int64_t height) {
    switch (quarterTurns & 3) {
    case 1: // the stored top-right corner comes to the top left
        return HeifRect{s.top, width - s.right, s.bottom, width - s.left};
    case 2:
        return HeifRect{width - s.right, height - s.bottom, width - s.left, height - s.top};
    case 3: // the stored bottom-left corner comes to the top left
        return HeifRect{height - s.bottom, s.left, height - s.top, s.right};
    default:
        return s;
    }
}

// The inverse of UprightRect for the same turns and stored size: with 400 x 300 and one turn, {0,
// 0, 100, 100} gives {300, 0, 400, 100} again.
HeifRect StoredRect(const HeifRect& u, int quarterTurns, int64_t width, int64_t height) {
    switch (quarterTurns & 3) {
    case 1:
        return HeifRect{width - u.bottom, u.left, width - u.top, u.right};
    case 2:
        return HeifRect{width - u.right, height - u.bottom, width - u.left, height - u.top};
    case 3:
        return HeifRect{u.top, height - u.right, u.bottom, height - u.left};
    default:
        return u;
    }
}

// The covered rectangle is set before the tiles are read, so it may have changed even when this
// returns false; the output file is assigned last.
bool SubGridFile(const uint8_t* file, size_t size, const HeifGridPicture& grid,
                 const HeifRect& stored, std::vector<uint8_t>* out, HeifRect* covered) {
    const HeifGridLayout& l = grid.layout;
    const int64_t tw = grid.tileWidth, th = grid.tileHeight;
    const HeifRect r{std::max<int64_t>(stored.left, 0), std::max<int64_t>(stored.top, 0),
                     std::min<int64_t>(stored.right, l.width),
                     std::min<int64_t>(stored.bottom, l.height)};
    if (r.Empty()) return false;
    // Right and bottom are exclusive, hence the - 1: with 512-pixel tiles, 500 to 1024 takes
    // columns 0 and 1, not 2.
    const int64_t c0 = r.left / tw, c1 = (r.right - 1) / tw;
    const int64_t r0 = r.top / th, r1 = (r.bottom - 1) / th;
    HeifGridLayout part;
    part.columns = int(c1 - c0 + 1);
    part.rows = int(r1 - r0 + 1);
    // The last column may reach past the picture. For a width of 4000 and 512-pixel tiles, columns
    // 6 and 7 span 1024 pixels, but only 4000 - 3072 = 928 are shown.
    part.width = uint32_t(std::min<int64_t>(part.columns * tw, l.width - c0 * tw));
    part.height = uint32_t(std::min<int64_t>(part.rows * th, l.height - r0 * th));
    *covered = HeifRect{c0 * tw, r0 * th, c0 * tw + part.width, r0 * th + part.height};

    const HeifMeta& meta = grid.meta;
    HeifOut o;
    o.ftyp.assign(file + meta.ftyp.at, file + meta.ftyp.at + meta.ftyp.size);
    o.hdlr.assign(file + meta.hdlr.at, file + meta.hdlr.at + meta.hdlr.size);
    // Copied in full and in order, because the tiles and the kept list refer to properties by
    // position. The new size box goes at the end so that no index shifts.
    for (const HeifSpan& p : meta.properties)
        o.properties.emplace_back(file + p.at, file + p.at + p.size);
    o.properties.push_back(IspeBox(part.width, part.height));
    o.primary = meta.primary;
    HeifOutItem whole;
    whole.id = meta.primary;
    whole.type = FourCc("grid");
    whole.properties = grid.kept;
    // Indexes count from 1, so the size of the list is the index of the box just added.
    whole.properties.push_back(uint16_t(o.properties.size()));
    whole.data = HeifGridData(part);
    whole.inIdat = true;
    o.items.push_back(std::move(whole));
    HeifReference dimg;
    dimg.type = FourCc("dimg");
    dimg.from = meta.primary;
    for (int64_t row = r0; row <= r1; ++row) {
        for (int64_t col = c0; col <= c1; ++col) {
            const HeifItem& tile = *meta.Find(grid.tiles[size_t(row * l.columns + col)]);
            // Added before the duplicate test, since the grid needs one reference per cell even
            // where a tile repeats. A count above 1 therefore means its data is already stored.
            dimg.to.push_back(tile.id);
            // A tile may stand in several places; it is stored once.
            if (std::count(dimg.to.begin(), dimg.to.end(), tile.id) > 1) continue;
            HeifOutItem t;
            t.id = tile.id;
            t.type = tile.type;
            t.hidden = true;
            t.properties = tile.properties;
            if (!ReadHeifItemData(file, size, meta, tile, &t.data)) return false;
            o.items.push_back(std::move(t));
        }
    }
    o.references.push_back(std::move(dimg));
    *out = WriteHeif(o);
    return true;
}

} // namespace spi
