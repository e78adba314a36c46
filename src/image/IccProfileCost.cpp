// Walks the tag table of an ICC profile (big-endian throughout) and measures
// only what the colour engine would evaluate: every count is compared with
// its limit as soon as it is read, so a damaged or huge table costs no more
// than its tag count. A field that lies outside the profile ends the look at
// that tag: Little CMS refuses such a tag itself when it reads it.
#include "image/IccProfileCost.h"

#include <algorithm>
#include <cstdio>

namespace {

// Refuse writes here and returns a pointer to it, so a reason lasts only until the next refusal on
// the same thread.
thread_local char tReason[128];
thread_local const char* tIgnored = nullptr;
thread_local char tIgnoredText[160];

// A view of the profile that owns nothing. The U8, U16 and U32 readers do not check their offset,
// so a successful Has must cover the bytes first.
class Bytes {
  public:
    Bytes(const uint8_t* p, size_t size) : p_(p), size_(size) {}
    // Subtracting from size_ instead of adding at + n means a huge offset cannot wrap around and
    // pass.
    bool Has(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }
    uint32_t U32(uint64_t at) const {
        const uint8_t* q = p_ + at;
        return uint32_t(q[0]) << 24 | uint32_t(q[1]) << 16 | uint32_t(q[2]) << 8 | q[3];
    }
    uint32_t U16(uint64_t at) const { return uint32_t(p_[at]) << 8 | p_[at + 1]; }
    uint8_t U8(uint64_t at) const { return p_[at]; }

  private:
    const uint8_t* p_;
    size_t size_;
};

// Packs four characters in the order U32 reads them, so "mpet" becomes 0x6D706574 and compares
// directly with a type field.
constexpr uint32_t Sig(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

const char* Refuse(uint32_t tag, const char* what, uint64_t count, uint64_t most) {
    char name[5];
    for (int i = 0; i < 4; ++i) {
        const char c = char(tag >> (24 - 8 * i));
        // Tag names come from the file; bytes outside printable ASCII turn into '?' so that the
        // message stays readable.
        name[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    name[4] = 0;
    std::snprintf(tReason, sizeof tReason, "%s: %llu %s (at most %llu)", name,
                  static_cast<unsigned long long>(count), what,
                  static_cast<unsigned long long>(most));
    return tReason;
}

// A colour table of `inputs` grid sides read from `grids` (one byte each).
const char* CheckTable(const Bytes& b, uint32_t tag, uint32_t inputs, uint32_t outputs,
                       uint64_t grids, bool sameGrid, const IccProfileLimits& l) {
    // Limiting the inputs first also bounds the loop over the grid sides below.
    if (inputs > l.lutInputs) return Refuse(tag, "colour table inputs", inputs, l.lutInputs);
    if (outputs > l.lutOutputs) return Refuse(tag, "colour table outputs", outputs, l.lutOutputs);
    if (!b.Has(grids, sameGrid ? 1 : inputs)) return nullptr;
    uint64_t values = outputs;
    for (uint32_t i = 0; i < inputs; ++i) {
        // Three inputs of 33 points with 3 outputs give 33 * 33 * 33 * 3 = 107811 values. The test
        // after each factor stops the product long before 64 bits could overflow, so a refusal may
        // report a partial product.
        values *= b.U8(grids + (sameGrid ? 0 : i));
        if (values > l.lutValues) break;
    }
    if (values > l.lutValues) return Refuse(tag, "colour table values", values, l.lutValues);
    return nullptr;
}

// A multi-process tag: how many elements, and the work of one colour
// through all of them.
const char* CheckProcessElements(const Bytes& b, uint32_t tag, uint64_t at,
                                 const IccProfileLimits& l) {
    if (!b.Has(at, 16)) return nullptr;
    // The element count sits at byte 12 of the tag, followed from byte 16 by one 8-byte position
    // entry per element.
    const uint32_t count = b.U32(at + 12);
    if (count > l.processElements)
        return Refuse(tag, "processing elements", count, l.processElements);
    uint64_t cost = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t position = at + 16 + uint64_t(i) * 8;
        if (!b.Has(position, 8)) return nullptr;
        // Element positions count from the start of the tag, not of the profile.
        const uint64_t e = at + b.U32(position);
        if (!b.Has(e, 12)) return nullptr;
        const uint32_t type = b.U32(e), in = b.U16(e + 8), out = b.U16(e + 10);
        if (type == Sig("matf")) {
            // One multiply for each matrix cell and one addition for each output: 3 by 3 costs 9 +
            // 3 = 12.
            cost += uint64_t(in) * out + out;
        } else if (type == Sig("clut")) {
            if (const char* why = CheckTable(b, tag, in, out, e + 12, false, l)) return why;
            // A cell of the grid has 2^in corners with `out` values each, so 3 in and 3 out cost
            // 24. The cap of 16 keeps the shift defined even when a caller passes larger input
            // limits.
            cost += (uint64_t(1) << std::min<uint32_t>(in, 16)) * out;
        } else if (type == Sig("cvst")) {
            // `in` can reach 65535, so the loop also ends once the cost is over the limit; the
            // test after the branches then refuses the tag.
            for (uint32_t c = 0; c < in && cost <= l.evaluationCost; ++c) {
                if (!b.Has(e + 12 + uint64_t(c) * 8, 8)) return nullptr;
                // Curve positions count from the start of the element.
                const uint64_t curve = e + b.U32(e + 12 + uint64_t(c) * 8);
                if (!b.Has(curve, 10)) return nullptr;
                const uint32_t segments = b.U16(curve + 8);
                if (segments > l.curveSegments)
                    return Refuse(tag, "curve segments", segments, l.curveSegments);
                cost += segments;
            }
        } else {
            cost += 1;
        }
        if (cost > l.evaluationCost)
            return Refuse(tag, "steps for each colour", cost, l.evaluationCost);
    }
    return nullptr;
}

} // namespace

const char* IccProfileOverLimits(const uint8_t* icc, size_t size, const IccProfileLimits& l) {
    if (!icc) return nullptr;
    if (size > l.profileBytes) return Refuse(Sig("size"), "bytes", size, l.profileBytes);
    const Bytes b(icc, size);
    if (!b.Has(128, 4)) return nullptr;
    // The tag count follows the 128-byte header, and entries of 12 bytes start at 132. Capping the
    // count by the bytes present keeps every entry read below inside the profile; the check above
    // ensures that size - 132 does not wrap.
    const uint64_t tags = std::min<uint64_t>(b.U32(128), (size - 132) / 12);
    for (uint64_t i = 0; i < tags; ++i) {
        const uint64_t entry = 132 + i * 12;
        const uint32_t tag = b.U32(entry);
        const uint64_t at = b.U32(entry + 4);
        // These 12 bytes cover the type and the input and output counts read below.
        if (!b.Has(at, 12)) continue;
        const uint32_t type = b.U32(at);
        const char* why = nullptr;
        if (type == Sig("mpet")) {
            why = CheckProcessElements(b, tag, at, l);
        } else if (type == Sig("mft1") || type == Sig("mft2")) {
            // This table type stores a single grid side shared by all inputs, hence sameGrid.
            why = CheckTable(b, tag, b.U8(at + 8), b.U8(at + 9), at + 10, true, l);
        } else if ((type == Sig("mAB ") || type == Sig("mBA ")) && b.Has(at, 32)) {
            // An offset of zero means that the tag has no colour table.
            const uint32_t table = b.U32(at + 24);
            if (table) why = CheckTable(b, tag, b.U8(at + 8), b.U8(at + 9), at + table, false, l);
        }
        if (why) return why;
    }
    return nullptr;
}

const char* TakeIgnoredProfileNote() {
    const char* note = tIgnored;
    tIgnored = nullptr;
    return note;
}

// Copies the text, since `why` may point into tReason, which the next refusal overwrites. A later
// note replaces one not yet taken.
void NoteIgnoredProfile(const char* why) {
    std::snprintf(tIgnoredText, sizeof tIgnoredText, "%s", why ? why : "");
    tIgnored = tIgnoredText;
}
