// Writes the seed files that carry colour profiles too costly to use: a PNG
// (iCCP) and a JPEG (APP2) whose profile chains thousands of matrix
// elements, and a PNG whose curves have thousands of segments. Each starts
// from a plain file of the corpus. Not part of the build; made once with
//   g++ -I tests/image fuzz/make-hostile-corpus.cpp -lz -o make-hostile-corpus
//   ./make-hostile-corpus fuzz/corpus
#include "IccTestProfiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <zlib.h>

namespace {

using icctest::Bytes;

Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool Write(const std::string& path, const Bytes& b) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

// The PNG with an iCCP chunk holding `icc` right after its IHDR.
Bytes WithIccp(const Bytes& png, const Bytes& icc) {
    uLongf packed = compressBound(uLong(icc.size()));
    Bytes z(packed);
    compress2(z.data(), &packed, icc.data(), uLong(icc.size()), 9);
    z.resize(packed);
    Bytes chunk;
    icctest::Put32(chunk, uint32_t(5 + 1 + z.size()));
    const size_t typeAt = chunk.size();
    chunk.insert(chunk.end(), {'i', 'C', 'C', 'P', 'c', 'o', 's', 't', 0, 0});
    chunk.insert(chunk.end(), z.begin(), z.end());
    icctest::Put32(chunk, uint32_t(crc32(0, chunk.data() + typeAt, uInt(chunk.size() - typeAt))));
    Bytes out(png.begin(), png.begin() + 33); // signature and IHDR
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// The JPEG with `icc` in APP2 ICC_PROFILE markers right after its SOI.
Bytes WithApp2(const Bytes& jpg, const Bytes& icc) {
    const size_t step = 65000;
    const int parts = int((icc.size() + step - 1) / step);
    Bytes out(jpg.begin(), jpg.begin() + 2);
    for (int i = 0; i < parts; ++i) {
        const size_t from = size_t(i) * step, n = std::min(step, icc.size() - from);
        out.insert(out.end(), {0xFF, 0xE2});
        icctest::Put16(out, uint32_t(2 + 14 + n));
        out.insert(out.end(), {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0});
        out.push_back(uint8_t(i + 1)), out.push_back(uint8_t(parts));
        out.insert(out.end(), icc.begin() + long(from), icc.begin() + long(from + n));
    }
    out.insert(out.end(), jpg.begin() + 2, jpg.end());
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string corpus = argv[1];
    const Bytes png = Read(corpus + "/png/basn2c16.png");
    const Bytes jpg = Read(corpus + "/jpeg/baseline.jpg");
    if (png.size() < 33 || jpg.size() < 2) return 1;
    const bool ok = Write(corpus + "/png/icc-matrix-chain.png",
                          WithIccp(png, icctest::MatrixChainProfile(10000))) &&
                    Write(corpus + "/png/icc-curve-segments.png",
                          WithIccp(png, icctest::SegmentedCurveProfile(20000))) &&
                    Write(corpus + "/jpeg/icc-matrix-chain.jpg",
                          WithApp2(jpg, icctest::MatrixChainProfile(5000)));
    return ok ? 0 : 1;
}
