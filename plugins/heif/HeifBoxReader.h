// Walking the boxes of a HEIF file held in memory, every read bounds-checked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace spi {

struct BoxReader {
    const uint8_t* p;
    uint64_t size;
    bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
    // A big-endian number of `bytes` bytes at `at`; the caller checked Has.
    uint64_t U(uint64_t at, int bytes) const {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | p[at + uint64_t(i)];
        return v;
    }
    bool Type(uint64_t at, const char* t) const {
        return std::equal(t, t + 4, reinterpret_cast<const char*>(p + at));
    }
};

// One box from `at` within `end`: where its payload starts and where it ends.
inline bool NextBox(const BoxReader& r, uint64_t at, uint64_t end, uint64_t* payload,
                    uint64_t* boxEnd) {
    if (at > end || end - at < 8 || !r.Has(at, 8)) return false;
    uint64_t size = r.U(at, 4), header = 8;
    if (size == 1) {
        if (end - at < 16 || !r.Has(at, 16)) return false;
        size = r.U(at + 8, 8), header = 16;
    } else if (size == 0) {
        size = end - at;
    }
    if (size < header || size > end - at) return false;
    *payload = at + header, *boxEnd = at + size;
    return true;
}

} // namespace spi
