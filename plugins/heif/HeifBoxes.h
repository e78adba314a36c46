// The item structure of a HEIF file, read from its meta box, and a writer
// of files from items: enough to take a grid's tiles out of a file as a
// smaller grid of their own, which libheif (1.15 opens nothing but top-level
// images) then decodes like any picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace spi {

constexpr uint32_t FourCc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

// A whole box (header included) within the file.
struct HeifSpan {
    uint64_t at = 0, size = 0;
};

struct HeifItem {
    uint32_t id = 0;
    uint32_t type = 0; // FourCc: "hvc1", "grid", "Exif", ...
    bool hidden = false;
    int construction = 0;             // iloc's construction method: 0 file, 1 idat, 2 item
    std::vector<HeifSpan> extents;    // offsets into the file, or into idat's payload
    std::vector<uint16_t> properties; // ipco indexes from 1; 0x8000 marks an essential one
};

struct HeifReference {
    uint32_t type = 0; // "dimg", "thmb", "auxl", ...
    uint32_t from = 0;
    std::vector<uint32_t> to;
};

struct HeifMeta {
    HeifSpan ftyp, hdlr;
    HeifSpan idat;                    // the payload only
    std::vector<HeifSpan> properties; // ipco's boxes; property n is properties[n - 1]
    uint32_t primary = 0;
    std::vector<HeifItem> items;
    std::vector<HeifReference> references;

    const HeifItem* Find(uint32_t id) const;
    // The items `from` refers to with a reference of `type`, in order.
    std::vector<uint32_t> References(uint32_t type, uint32_t from) const;
    // The type of property `index` (as an item lists it, essential bit and
    // all) and its payload after the box header; 0 when there is none.
    uint32_t Property(const uint8_t* file, uint16_t index, HeifSpan* payload) const;
};

// Reads the boxes of the file's first meta box. False when a box the items
// need (iinf, iloc, iprp) is missing or damaged.
bool ReadHeifMeta(const uint8_t* file, size_t size, HeifMeta* meta);

// The item's bytes (its extents joined); false when they lie outside the
// file or the item is built from other items.
bool ReadHeifItemData(const uint8_t* file, size_t size, const HeifMeta& meta, const HeifItem& item,
                      std::vector<uint8_t>* data);

// One item of a file to write.
struct HeifOutItem {
    uint32_t id = 0;
    uint32_t type = 0;
    bool hidden = false;
    std::vector<uint16_t> properties; // indexes into HeifOut::properties, from 1
    std::vector<uint8_t> data;
    bool inIdat = false; // stored in the meta box (as phones store a grid's layout)
};

struct HeifOut {
    std::vector<uint8_t> ftyp, hdlr;              // whole boxes
    std::vector<std::vector<uint8_t>> properties; // whole boxes, in ipco order
    uint32_t primary = 0;
    std::vector<HeifOutItem> items;
    std::vector<HeifReference> references;
};

// The file's bytes: ftyp, meta (hdlr, pitm, iinf, iref, iprp, iloc, idat),
// then mdat with the items' data.
std::vector<uint8_t> WriteHeif(const HeifOut& out);

// Whole property boxes.
std::vector<uint8_t> IspeBox(uint32_t width, uint32_t height);
std::vector<uint8_t> IrotBox(int quarterTurns); // anticlockwise

// A grid item's data: its rows and columns of tiles and the output size.
struct HeifGridLayout {
    int rows = 0, columns = 0;
    uint32_t width = 0, height = 0;
};
bool ReadHeifGridLayout(const std::vector<uint8_t>& data, HeifGridLayout* layout);
std::vector<uint8_t> HeifGridData(const HeifGridLayout& layout);

} // namespace spi
