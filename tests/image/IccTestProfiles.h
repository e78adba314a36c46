// ICC profiles written byte by byte, for the tests of the profile cost
// limits: v4 RGB profiles whose D2B0/D2B1 (multi-process elements) or
// colour tables ask as much of the colour engine as the caller wants.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace icctest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
inline void Put16(Bytes& b, uint32_t v) {
    b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
}
inline void PutSig(Bytes& b, const char (&s)[5]) {
    // One byte at a time: GCC 12's -Wstringop-overflow misreads a range insert into a vector
    // that has just grown.
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(s[i]));
}
inline void PutFloat(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8),
    b[at + 3] = uint8_t(v);
}
inline void Pad4(Bytes& b) {
    while (b.size() % 4)
        b.push_back(0);
}

struct Tag {
    const char* sig; // 4 characters
    Bytes data;      // empty: shares the data of the tag before it
};

// A whole profile: header (v4.3, display class, PCS XYZ, D50) and tags.
inline Bytes Profile(const char (&space)[5], const std::vector<Tag>& tags) {
    Bytes b(128, 0);
    Set32(b, 8, 0x04300000);
    std::memcpy(&b[12], "mntr", 4);
    std::memcpy(&b[16], space, 4);
    std::memcpy(&b[20], "XYZ ", 4);
    std::memcpy(&b[36], "acsp", 4);
    Set32(b, 68, 0x0000F6D6), Set32(b, 72, 0x00010000), Set32(b, 76, 0x0000D32D);
    Put32(b, uint32_t(tags.size()));
    const size_t table = b.size();
    b.resize(table + tags.size() * 12);
    uint32_t lastAt = 0, lastSize = 0;
    for (size_t i = 0; i < tags.size(); ++i) {
        if (!tags[i].data.empty()) {
            Pad4(b);
            lastAt = uint32_t(b.size()), lastSize = uint32_t(tags[i].data.size());
            b.insert(b.end(), tags[i].data.begin(), tags[i].data.end());
        }
        std::memcpy(&b[table + i * 12], tags[i].sig, 4);
        Set32(b, table + i * 12 + 4, lastAt);
        Set32(b, table + i * 12 + 8, lastSize);
    }
    Pad4(b);
    Set32(b, 0, uint32_t(b.size()));
    return b;
}

inline Bytes XyzTag(double x, double y, double z) {
    Bytes b;
    PutSig(b, "XYZ "), Put32(b, 0);
    for (double v : {x, y, z})
        Put32(b, uint32_t(int32_t(v * 65536.0 + 0.5)));
    return b;
}

// Multi-process elements.
inline Bytes MatrixElement(const float m[9]) {
    Bytes b;
    PutSig(b, "matf"), Put32(b, 0), Put16(b, 3), Put16(b, 3);
    for (int i = 0; i < 9; ++i)
        PutFloat(b, m[i]);
    for (int i = 0; i < 3; ++i)
        PutFloat(b, 0.0f);
    return b;
}

// Three identical curves of `segments` pieces, each a line y = x (type 0
// with gamma 1), over breakpoints spread across [0, 1].
inline Bytes CurveSetElement(int segments) {
    Bytes curve;
    PutSig(curve, "curf"), Put32(curve, 0), Put16(curve, uint32_t(segments)), Put16(curve, 0);
    for (int i = 1; i < segments; ++i)
        PutFloat(curve, float(i) / float(segments));
    for (int i = 0; i < segments; ++i) {
        PutSig(curve, "parf"), Put32(curve, 0), Put16(curve, 0), Put16(curve, 0);
        for (float p : {1.0f, 1.0f, 0.0f, 0.0f})
            PutFloat(curve, p);
    }
    Bytes b;
    PutSig(b, "cvst"), Put32(b, 0), Put16(b, 3), Put16(b, 3);
    const uint32_t first = 12 + 3 * 8;
    for (int i = 0; i < 3; ++i) // the three curves share one body
        Put32(b, first), Put32(b, uint32_t(curve.size()));
    b.insert(b.end(), curve.begin(), curve.end());
    return b;
}

// An 'mpet' tag of 3 in and 3 out whose positions name the element bodies
// `order` lists (so one body may be chained many times, for 8 bytes of file
// each).
inline Bytes MpeTag(const std::vector<Bytes>& bodies, const std::vector<uint32_t>& order) {
    Bytes b;
    PutSig(b, "mpet"), Put32(b, 0), Put16(b, 3), Put16(b, 3), Put32(b, uint32_t(order.size()));
    const size_t table = b.size();
    b.resize(table + order.size() * 8);
    std::vector<uint32_t> at;
    for (const Bytes& body : bodies) {
        at.push_back(uint32_t(b.size()));
        b.insert(b.end(), body.begin(), body.end());
    }
    for (size_t i = 0; i < order.size(); ++i) {
        Set32(b, table + i * 8, at[order[i]]);
        Set32(b, table + i * 8 + 4, uint32_t(bodies[order[i]].size()));
    }
    return b;
}

// sRGB's linear primaries to XYZ (D50), so that a chain of identity
// matrices after it keeps the colours right.
inline const float* SrgbToXyzD50() {
    static const float m[9] = {0.4360747f, 0.3850649f, 0.1430804f, 0.2225045f, 0.7168786f,
                               0.0606169f, 0.0139322f, 0.0971045f, 0.7141733f};
    return m;
}

// The same with red and blue exchanged: a picture it is applied to comes
// out with those channels swapped.
inline const float* SwappedSrgbToXyzD50() {
    static const float m[9] = {0.1430804f, 0.3850649f, 0.4360747f, 0.0606169f, 0.7168786f,
                               0.2225045f, 0.7141733f, 0.0971045f, 0.0139322f};
    return m;
}

// An RGB profile whose D2B0 and D2B1 chain `matrices` matrix elements: the
// first turns linear RGB to XYZ, the rest are the identity.
inline Bytes MatrixChainProfile(uint32_t matrices, const float* first = SrgbToXyzD50()) {
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<uint32_t> order(matrices, 1);
    order[0] = 0;
    const Bytes tag = MpeTag({MatrixElement(first), MatrixElement(identity)}, order);
    return Profile("RGB ", {{"wtpt", XyzTag(0.9642, 1.0, 0.8249)}, {"D2B0", tag}, {"D2B1", {}}});
}

// An RGB profile whose D2B0/D2B1 is `sets` curve sets of `segments` pieces
// per curve, then the matrix to XYZ.
inline Bytes SegmentedCurveProfile(int segments, int sets = 1) {
    std::vector<uint32_t> order(size_t(sets), 0);
    order.push_back(1);
    const Bytes tag = MpeTag({CurveSetElement(segments), MatrixElement(SrgbToXyzD50())}, order);
    return Profile("RGB ", {{"wtpt", XyzTag(0.9642, 1.0, 0.8249)}, {"D2B0", tag}, {"D2B1", {}}});
}

// A profile whose A2B0 ('mAB ') holds a colour table of `grid` points a side
// with `outputs` outputs (8-bit entries, an even grey ramp), and identity
// curves; its colour space follows the inputs (1 grey, 3 RGB, 4 CMYK).
// Without `values` the table's entries are left out (a profile cut short).
inline Bytes ClutProfile(int grid, int inputs = 3, int outputs = 3, bool values = true) {
    auto identityCurves = [](Bytes& b, int n) {
        for (int i = 0; i < n; ++i) {
            PutSig(b, "curv"), Put32(b, 0), Put32(b, 0);
        }
    };
    Bytes b;
    PutSig(b, "mAB "), Put32(b, 0);
    b.push_back(uint8_t(inputs)), b.push_back(uint8_t(outputs)), Put16(b, 0);
    const size_t offsets = b.size();
    b.resize(offsets + 20, 0);
    Set32(b, offsets, uint32_t(b.size())); // B curves
    identityCurves(b, outputs);
    Set32(b, offsets + 12, uint32_t(b.size())); // CLUT
    for (int i = 0; i < 16; ++i)
        b.push_back(i < inputs ? uint8_t(grid) : 0);
    b.push_back(1), b.push_back(0), b.push_back(0), b.push_back(0);
    uint64_t points = 1;
    for (int i = 0; i < inputs; ++i)
        points *= uint64_t(grid);
    for (uint64_t p = 0; values && p < points; ++p)
        for (int o = 0; o < outputs; ++o)
            b.push_back(uint8_t(p * 255 / (points > 1 ? points - 1 : 1)));
    Pad4(b);
    Set32(b, offsets + 16, uint32_t(b.size())); // A curves
    identityCurves(b, inputs);
    const char(&space)[5] = inputs == 1 ? "GRAY" : inputs == 4 ? "CMYK" : "RGB ";
    if (!values) b.resize(b.size() - size_t(inputs) * 12); // no A curves either
    return Profile(space, {{"wtpt", XyzTag(0.9642, 1.0, 0.8249)}, {"A2B0", b}, {"A2B1", {}}});
}

} // namespace icctest
