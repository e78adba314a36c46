/*
 * Reads the item structure of a HEIF file held in memory, fetches the bytes of single items, and
 * writes a new file from a list of items. ReadHeifMeta walks the top-level boxes to the meta box
 * and fills a HeifMeta from its children. What it records are mostly positions in the file, so the
 * later lookups need the same bytes again. In the other direction WriteHeif lays out ftyp, meta
 * and mdat, and has to know the length of meta before it can write the offsets inside it. The
 * small box builders and the grid functions use the same big-endian helpers.
 */
#include "HeifBoxes.h"

#include "HeifBoxReader.h"

#include <algorithm>

namespace spi {

namespace {

// Reads numbers one after another within [at, end); any read past the end
// turns `ok` false and gives 0 from then on.
struct Cursor {
    const BoxReader& r;
    uint64_t at, end;
    bool ok = true;
    // A width of 0 gives 0 and stays ok, which suits iloc fields that are declared absent. Widths
    // above 8 fail: they come from 4-bit fields that can say up to 15, and the result holds 64
    // bits.
    uint64_t Take(int bytes) {
        // `at` never passes `end`, so the subtraction cannot wrap.
        if (!ok || bytes < 0 || bytes > 8 || end - at < uint64_t(bytes) || !r.Has(at, bytes)) {
            ok = false;
            return 0;
        }
        const uint64_t v = r.U(at, bytes);
        at += uint64_t(bytes);
        return v;
    }
};

// Finds the item or adds an empty one, so iinf, iloc and iprp can come in any order and each fill
// in their part. The reference holds only until the next call, which may grow the vector.
HeifItem& ItemFor(HeifMeta& meta, uint32_t id) {
    for (HeifItem& item : meta.items)
        if (item.id == id) return item;
    meta.items.push_back(HeifItem{});
    meta.items.back().id = id;
    return meta.items.back();
}

bool ReadItemInfos(const BoxReader& r, uint64_t payload, uint64_t end, HeifMeta& meta) {
    Cursor c{r, payload, end};
    const uint64_t version = c.Take(1);
    c.Take(3);
    c.Take(version == 0 ? 2 : 4); // the count; the boxes themselves tell
    if (!c.ok) return false;
    uint64_t inner = 0, next = 0;
    // The type sits 4 bytes into a box even when its size is the 64-bit form, so box + 4 is right
    // for both headers.
    for (uint64_t box = c.at; NextBox(r, box, end, &inner, &next); box = next) {
        if (!r.Type(box + 4, "infe")) continue;
        Cursor e{r, inner, next};
        const uint64_t v = e.Take(1);
        const uint64_t flags = e.Take(3);
        if (v < 2) continue; // no item type before version 2
        const uint32_t id = uint32_t(e.Take(v == 2 ? 2 : 4));
        e.Take(2); // protection index
        const uint32_t type = uint32_t(e.Take(4));
        // Checked before ItemFor, so a truncated entry adds no item.
        if (!e.ok) return false;
        HeifItem& item = ItemFor(meta, id);
        item.type = type;
        item.hidden = (flags & 1) != 0;
    }
    return true;
}

bool ReadLocations(const BoxReader& r, uint64_t payload, uint64_t end, HeifMeta& meta) {
    Cursor c{r, payload, end};
    const uint64_t version = c.Take(1);
    c.Take(3);
    const uint64_t sizes = c.Take(2);
    // Four widths in bytes, one per nibble: 0x4400 means 4-byte offsets and lengths, no base
    // offset and no index. Before version 1 the last nibble is not used as an index width.
    const int offsetSize = int(sizes >> 12 & 15), lengthSize = int(sizes >> 8 & 15);
    const int baseSize = int(sizes >> 4 & 15), indexSize = version >= 1 ? int(sizes & 15) : 0;
    const uint64_t count = c.Take(version < 2 ? 2 : 4);
    // The count comes from the file. Testing c.ok ends the loop once the data runs out, however
    // large the count is.
    for (uint64_t i = 0; i < count && c.ok; ++i) {
        const uint32_t id = uint32_t(c.Take(version < 2 ? 2 : 4));
        const int construction = version >= 1 ? int(c.Take(2) & 15) : 0;
        c.Take(2); // data reference index: this file
        const uint64_t base = c.Take(baseSize);
        const uint64_t extents = c.Take(2);
        std::vector<HeifSpan> spans;
        for (uint64_t k = 0; k < extents && c.ok; ++k) {
            // The extent index is read only to step over it.
            c.Take(indexSize);
            const uint64_t offset = c.Take(offsetSize), length = c.Take(lengthSize);
            // A sum that wraps around 64 bits comes out smaller than the base.
            if (base + offset < base) return false;
            spans.push_back(HeifSpan{base + offset, length});
        }
        if (!c.ok) return false;
        // The item is touched only after its whole entry was read. A second entry for the same id
        // replaces the first one's extents.
        HeifItem& item = ItemFor(meta, id);
        item.construction = construction;
        item.extents = std::move(spans);
    }
    return c.ok;
}

// Each child box is one reference: its box type is the kind, followed by the source id, a 2-byte
// count and the target ids. The version of the outer box sets the id width for all of them.
bool ReadReferences(const BoxReader& r, uint64_t payload, uint64_t end, HeifMeta& meta) {
    Cursor c{r, payload, end};
    const int idBytes = c.Take(1) == 0 ? 2 : 4;
    c.Take(3);
    if (!c.ok) return false;
    uint64_t inner = 0, next = 0;
    for (uint64_t box = c.at; NextBox(r, box, end, &inner, &next); box = next) {
        Cursor e{r, inner, next};
        HeifReference ref;
        ref.type = uint32_t(r.U(box + 4, 4));
        ref.from = uint32_t(e.Take(idBytes));
        const uint64_t n = e.Take(2);
        for (uint64_t k = 0; k < n && e.ok; ++k)
            ref.to.push_back(uint32_t(e.Take(idBytes)));
        if (!e.ok) return false;
        meta.references.push_back(std::move(ref));
    }
    return true;
}

bool ReadProperties(const BoxReader& r, uint64_t payload, uint64_t end, HeifMeta& meta) {
    uint64_t inner = 0, next = 0;
    bool seen = false;
    for (uint64_t box = payload; NextBox(r, box, end, &inner, &next); box = next) {
        if (r.Type(box + 4, "ipco")) {
            uint64_t p = 0, pEnd = 0;
            // Every box in ipco is kept, header included and whatever its type, because ipma
            // refers to properties by position. Leaving one out would shift all later numbers.
            for (uint64_t prop = inner; NextBox(r, prop, next, &p, &pEnd); prop = pEnd)
                meta.properties.push_back(HeifSpan{prop, pEnd - prop});
        } else if (r.Type(box + 4, "ipma")) {
            Cursor c{r, inner, next};
            const uint64_t version = c.Take(1);
            const uint64_t flags = c.Take(3);
            const uint64_t count = c.Take(4);
            for (uint64_t i = 0; i < count && c.ok; ++i) {
                const uint32_t id = uint32_t(c.Take(version < 1 ? 2 : 4));
                const uint64_t n = c.Take(1);
                std::vector<uint16_t> props;
                for (uint64_t k = 0; k < n && c.ok; ++k) {
                    // Both forms end up as 16 bits with the essential flag on top: the one-byte
                    // entry 0x83 becomes 0x8003, property 3 marked essential.
                    const uint64_t v = c.Take(flags & 1 ? 2 : 1);
                    // One-byte entries keep the essential bit at 0x80.
                    props.push_back(flags & 1 ? uint16_t(v)
                                              : uint16_t((v & 0x80) << 8 | (v & 0x7F)));
                }
                // A list cut short by the end of the box is not stored.
                if (c.ok) ItemFor(meta, id).properties = std::move(props);
            }
            if (!c.ok) return false;
            seen = true;
        }
    }
    return seen;
}

} // namespace

// Null when no item has this id. The pointer is into `items` and lasts only as long as that vector
// is unchanged.
const HeifItem* HeifMeta::Find(uint32_t id) const {
    for (const HeifItem& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

// Several reference boxes may share a type and a source; their targets are joined in file order.
std::vector<uint32_t> HeifMeta::References(uint32_t type, uint32_t from) const {
    std::vector<uint32_t> to;
    for (const HeifReference& ref : references)
        if (ref.type == type && ref.from == from) to.insert(to.end(), ref.to.begin(), ref.to.end());
    return to;
}

// Gives the box type as a number and its payload, or 0 with `payload` untouched. `file` must be
// the bytes this HeifMeta was read from. Numbers start at 1 and the top bit is the essential flag,
// so 0x8003 means properties[2], and 0 means no property.
uint32_t HeifMeta::Property(const uint8_t* file, uint16_t index, HeifSpan* payload) const {
    const size_t n = index & 0x7FFF;
    if (n == 0 || n > properties.size()) return 0;
    const HeifSpan& box = properties[n - 1];
    const BoxReader r{file, box.at + box.size};
    uint64_t inner = 0, end = 0;
    if (!NextBox(r, box.at, box.at + box.size, &inner, &end)) return 0;
    *payload = HeifSpan{inner, end - inner};
    return uint32_t(r.U(box.at + 4, 4));
}

bool ReadHeifMeta(const uint8_t* file, size_t size, HeifMeta* meta) {
    *meta = HeifMeta{};
    const BoxReader r{file, size};
    uint64_t payload = 0, next = 0, box = 0;
    // Stops with `box` still on the meta box. An ftyp is therefore seen only when it comes before
    // meta.
    for (; NextBox(r, box, size, &payload, &next); box = next) {
        if (r.Type(box + 4, "ftyp")) meta->ftyp = HeifSpan{box, next - box};
        if (r.Type(box + 4, "meta")) break;
    }
    // The loop also ends when there are no more boxes, so the box is read again to tell the two
    // cases apart.
    if (!NextBox(r, box, size, &payload, &next) || !r.Type(box + 4, "meta")) return false;
    const uint64_t metaEnd = next;
    bool infos = false, locations = false, properties = false;
    uint64_t inner = 0, end = 0;
    // meta starts with 4 bytes of version and flags, and its children follow them.
    for (uint64_t child = payload + 4; NextBox(r, child, metaEnd, &inner, &end); child = end) {
        if (r.Type(child + 4, "hdlr")) {
            // The spans of ftyp and hdlr include the box header, so that the boxes can be copied
            // whole; idat's span is the payload alone, since item offsets count from there.
            meta->hdlr = HeifSpan{child, end - child};
        } else if (r.Type(child + 4, "pitm")) {
            Cursor c{r, inner, end};
            const int idBytes = c.Take(1) == 0 ? 2 : 4;
            c.Take(3);
            meta->primary = uint32_t(c.Take(idBytes));
        } else if (r.Type(child + 4, "iinf")) {
            infos = ReadItemInfos(r, inner, end, *meta);
        } else if (r.Type(child + 4, "iloc")) {
            locations = ReadLocations(r, inner, end, *meta);
        } else if (r.Type(child + 4, "iref")) {
            // References are optional, but a damaged iref fails the whole read. The parts that
            // must be present are tested at the end.
            if (!ReadReferences(r, inner, end, *meta)) return false;
        } else if (r.Type(child + 4, "iprp")) {
            properties = ReadProperties(r, inner, end, *meta);
        } else if (r.Type(child + 4, "idat")) {
            meta->idat = HeifSpan{inner, end - inner};
        }
    }
    // When this is false, `meta` may already be partly filled.
    return infos && locations && properties && meta->ftyp.size && meta->hdlr.size;
}

bool ReadHeifItemData(const uint8_t* file, size_t size, const HeifMeta& meta, const HeifItem& item,
                      std::vector<uint8_t>* data) {
    data->clear();
    // Method 0 counts extents from the start of the file, method 1 from the start of idat's
    // payload. Others are refused.
    if (item.construction > 1) return false;
    const uint64_t base = item.construction == 1 ? meta.idat.at : 0;
    const uint64_t limit = item.construction == 1 ? meta.idat.size : size;
    uint64_t total = 0;
    // All extents are checked before any byte is copied, so `data` is empty after a failure.
    // Comparing with limit - e.at avoids a sum that could overflow.
    for (const HeifSpan& e : item.extents) {
        if (e.at > limit || e.size > limit - e.at) return false;
        total += e.size;
    }
    // Extents may overlap, so their sum can exceed the file although each one fits. Such an item
    // is refused before memory is reserved.
    if (total > size) return false;
    data->reserve(size_t(total));
    for (const HeifSpan& e : item.extents)
        data->insert(data->end(), file + base + e.at, file + base + e.at + e.size);
    return true;
}

namespace {

// Writes the lowest `bytes` bytes of v, highest first; anything above them is dropped.
void Put(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Starts a box; FinishBox writes its size once its contents are in.
size_t StartBox(std::vector<uint8_t>& out, uint32_t type, int version = -1, uint32_t flags = 0) {
    // The start is kept as an index, since the vector may move as it grows. Without a version the
    // box gets no version and flags word.
    const size_t at = out.size();
    Put(out, 0, 4);
    Put(out, type, 4);
    if (version >= 0) Put(out, uint32_t(version) << 24 | flags, 4);
    return at;
}

// The size runs from the box's start to the present end of `out`, so inner boxes must be finished
// before the outer one and nothing may follow in between.
void FinishBox(std::vector<uint8_t>& out, size_t at) {
    const uint64_t size = out.size() - at;
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(size >> (24 - 8 * i));
}

// The meta box, with the items in mdat from `mdatData` on.
std::vector<uint8_t> MetaBox(const HeifOut& o, uint64_t mdatData) {
    std::vector<uint8_t> m;
    // The versions chosen in this function are those with 4-byte item ids: pitm, iinf, iref and
    // ipma 1, infe 3, iloc 2. Changing one means changing the widths written after it.
    const size_t meta = StartBox(m, FourCc("meta"), 0);
    m.insert(m.end(), o.hdlr.begin(), o.hdlr.end());
    size_t box = StartBox(m, FourCc("pitm"), 1);
    Put(m, o.primary, 4);
    FinishBox(m, box);

    box = StartBox(m, FourCc("iinf"), 1);
    Put(m, o.items.size(), 4);
    for (const HeifOutItem& item : o.items) {
        const size_t infe = StartBox(m, FourCc("infe"), 3, item.hidden ? 1 : 0);
        Put(m, item.id, 4);
        Put(m, 0, 2);
        Put(m, item.type, 4);
        m.push_back(0); // no name
        FinishBox(m, infe);
    }
    FinishBox(m, box);

    if (!o.references.empty()) {
        box = StartBox(m, FourCc("iref"), 1);
        for (const HeifReference& ref : o.references) {
            const size_t one = StartBox(m, ref.type);
            Put(m, ref.from, 4);
            Put(m, ref.to.size(), 2);
            for (uint32_t to : ref.to)
                Put(m, to, 4);
            FinishBox(m, one);
        }
        FinishBox(m, box);
    }

    box = StartBox(m, FourCc("iprp"));
    const size_t ipco = StartBox(m, FourCc("ipco"));
    // Each property is already a complete box. Its place in this list, counted from 1, is the
    // number that the items' property lists use.
    for (const std::vector<uint8_t>& p : o.properties)
        m.insert(m.end(), p.begin(), p.end());
    FinishBox(m, ipco);
    // Flag 1 makes every entry 2 bytes wide, with the essential flag in the top bit, as
    // ReadProperties stores them.
    const size_t ipma = StartBox(m, FourCc("ipma"), 1, 1);
    Put(m, o.items.size(), 4);
    for (const HeifOutItem& item : o.items) {
        Put(m, item.id, 4);
        Put(m, item.properties.size(), 1);
        for (uint16_t p : item.properties)
            Put(m, p, 2);
    }
    FinishBox(m, ipma);
    FinishBox(m, box);

    box = StartBox(m, FourCc("iloc"), 2);
    Put(m, 0x4400, 2); // 4-byte offsets and lengths, no base offset, no index
    Put(m, o.items.size(), 4);
    // Each area has its own running offset: mdat's from the start of the file, idat's from its
    // payload. With mdatData 1000 and items of 50 bytes in mdat, 8 in idat and 30 in mdat, the
    // offsets are 1000, 0 and 1050.
    uint64_t inMdat = mdatData, inIdat = 0;
    for (const HeifOutItem& item : o.items) {
        Put(m, item.id, 4);
        Put(m, item.inIdat ? 1 : 0, 2);
        Put(m, 0, 2);
        Put(m, 1, 2);
        uint64_t& at = item.inIdat ? inIdat : inMdat;
        Put(m, at, 4);
        Put(m, item.data.size(), 4);
        at += item.data.size();
    }
    FinishBox(m, box);

    box = StartBox(m, FourCc("idat"));
    // Must go through the items in the same order as the iloc loop, or the offsets point at the
    // wrong data. The same holds for mdat in WriteHeif.
    for (const HeifOutItem& item : o.items)
        if (item.inIdat) m.insert(m.end(), item.data.begin(), item.data.end());
    FinishBox(m, box);
    FinishBox(m, meta);
    return m;
}

} // namespace

std::vector<uint8_t> WriteHeif(const HeifOut& o) {
    std::vector<uint8_t> file(o.ftyp);
    // The offsets are written at a fixed width, so the first pass gives the size.
    const uint64_t mdatData = file.size() + MetaBox(o, 0).size() + 8;
    const std::vector<uint8_t> meta = MetaBox(o, mdatData);
    file.insert(file.end(), meta.begin(), meta.end());
    // These 8 header bytes are the 8 added in mdatData. With 24 bytes of ftyp and 400 of meta,
    // mdat starts at 424 and its data at 432.
    const size_t mdat = StartBox(file, FourCc("mdat"));
    for (const HeifOutItem& item : o.items)
        if (!item.inIdat) file.insert(file.end(), item.data.begin(), item.data.end());
    FinishBox(file, mdat);
    return file;
}

std::vector<uint8_t> IspeBox(uint32_t width, uint32_t height) {
    std::vector<uint8_t> b;
    const size_t at = StartBox(b, FourCc("ispe"), 0);
    Put(b, width, 4);
    Put(b, height, 4);
    FinishBox(b, at);
    return b;
}

std::vector<uint8_t> IrotBox(int quarterTurns) {
    std::vector<uint8_t> b;
    const size_t at = StartBox(b, FourCc("irot"));
    // Only the turn modulo 4 is kept: 5 becomes 1 and -1 becomes 3.
    b.push_back(uint8_t(quarterTurns & 3));
    FinishBox(b, at);
    return b;
}

bool ReadHeifGridLayout(const std::vector<uint8_t>& data, HeifGridLayout* layout) {
    if (data.size() < 8 || data[0] != 0) return false;
    const bool wide = (data[1] & 1) != 0;
    // Wide layouts have two 4-byte sides instead of 2-byte ones. This test covers the bounds that
    // U leaves to its caller.
    if (data.size() < (wide ? 12u : 8u)) return false;
    // Stored as one less, so a byte covers 1 to 256. The bytes 0, 0, 1, 2, 4, 0, 3, 0 mean 2 rows,
    // 3 columns and 1024 x 768.
    layout->rows = data[2] + 1;
    layout->columns = data[3] + 1;
    const BoxReader r{data.data(), data.size()};
    const int bytes = wide ? 4 : 2;
    layout->width = uint32_t(r.U(4, bytes));
    layout->height = uint32_t(r.U(4 + uint64_t(bytes), bytes));
    return layout->width > 0 && layout->height > 0;
}

std::vector<uint8_t> HeifGridData(const HeifGridLayout& layout) {
    // One flag covers both sides, so a 70000 x 100 picture writes its height in 4 bytes as well,
    // 12 bytes in all. Rows and columns must be 1 to 256 to survive the subtraction below.
    const bool wide = layout.width > 0xFFFF || layout.height > 0xFFFF;
    std::vector<uint8_t> d{0, uint8_t(wide ? 1 : 0), uint8_t(layout.rows - 1),
                           uint8_t(layout.columns - 1)};
    Put(d, layout.width, wide ? 4 : 2);
    Put(d, layout.height, wide ? 4 : 2);
    return d;
}

} // namespace spi
