/*
 * Walks the box structure and reads the declared counts alone, without building items.
 * CountHeifItems finds the top-level meta boxes and passes each to CountMeta, which leaves iref
 * boxes to CountReferences. One HeifItemCount is shared by the whole walk: item counts are merged
 * by maximum, reference counts are added up.
 */
#include "HeifItemCount.h"

#include "HeifBoxReader.h"

#include <algorithm>

namespace spi {

namespace {

using Reader = BoxReader;

// iref: each child box names one item and the items it refers to.
uint64_t CountReferences(const Reader& r, uint64_t at, uint64_t end) {
    if (!r.Has(at, 4)) return 0;
    // Version 0 stores item ids in two bytes, later versions in four. The count follows the first
    // id, so it lies idBytes into the child.
    const int idBytes = r.U(at, 1) == 0 ? 2 : 4;
    uint64_t total = 0, payload = 0, next = 0;
    for (uint64_t child = at + 4; NextBox(r, child, end, &payload, &next); child = next)
        if (r.Has(payload, uint64_t(idBytes) + 2) && next - payload >= uint64_t(idBytes) + 2)
            total += r.U(payload + uint64_t(idBytes), 2);
    return total;
}

void CountMeta(const Reader& r, uint64_t at, uint64_t end, HeifItemCount& c) {
    uint64_t payload = 0, next = 0;
    // The children start after the meta box's four bytes of version and flags.
    for (uint64_t child = at + 4; NextBox(r, child, end, &payload, &next); child = next) {
        // A count of `bytes` at `at` of this box, or 0 past its end.
        const auto count = [&](uint64_t at, int bytes) -> uint64_t {
            // Bounded by the box as well as the file, so a short box cannot take its count from
            // the box after it.
            return at + uint64_t(bytes) <= next && r.Has(at, uint64_t(bytes)) ? r.U(at, bytes) : 0;
        };
        const uint64_t version = count(payload, 1);
        if (r.Type(child + 4, "iinf")) {
            // The boxes describe the same items, so adding their counts would count an item
            // repeatedly.
            c.items = std::max(c.items, count(payload + 4, version == 0 ? 2 : 4));
        } else if (r.Type(child + 4, "iloc")) {
            // After the version, flags and two bytes of field sizes.
            c.items = std::max(c.items, count(payload + 6, version < 2 ? 2 : 4));
        } else if (r.Type(child + 4, "iref")) {
            c.references += CountReferences(r, payload, next);
        } else if (r.Type(child + 4, "iprp")) {
            uint64_t inner = 0, innerEnd = 0;
            // iprp has no version field, so its children start right at the payload.
            for (uint64_t box = payload; NextBox(r, box, next, &inner, &innerEnd); box = innerEnd)
                if (r.Type(box + 4, "ipma") && r.Has(inner, 8) && innerEnd - inner >= 8)
                    c.items = std::max(c.items, r.U(inner + 4, 4));
        }
    }
}

} // namespace

HeifItemCount CountHeifItems(const uint8_t* data, size_t size) {
    HeifItemCount c;
    const Reader r{data, size};
    uint64_t payload = 0, next = 0;
    for (uint64_t box = 0; NextBox(r, box, size, &payload, &next); box = next)
        if (r.Type(box + 4, "meta")) CountMeta(r, payload, next, c);
    return c;
}

} // namespace spi
