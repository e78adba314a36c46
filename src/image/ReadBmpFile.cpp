// BMP files: Windows (40-byte and longer) and OS/2 core (12-byte) headers,
// with or without the 14-byte file header; 1, 4, 8, 16, 24 and 32 bits;
// uncompressed, RLE8, RLE4 and bit-field pixels; bottom-up or top-down rows.
// Every value from the file is checked against the file's size before use.
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"

#include "platform/MemoryBlock.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kBmpMagic = 0x4D42; // "BM"

struct BmpLayout {
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    uint32_t compression = BI_RGB;
    bool core = false;         // 12-byte header, 3-byte colour entries
    uint32_t colors = 0;       // colour-table entries to read
    uint32_t unusedColors = 0; // entries a deeper picture may carry
    uint64_t tablePos = 0;     // file offsets
    uint64_t masksPos = 0;     // bit fields only
    uint64_t pixelPos = 0;
    uint64_t fileSize = 0;
};

uint16_t U16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

size_t ReadAt(std::FILE* f, uint64_t pos, void* buf, size_t n) {
    if (fseeko(f, off_t(pos), SEEK_SET) != 0) return 0;
    return std::fread(buf, 1, n, f);
}

bool CompressionFits(uint32_t c, int bits) {
    switch (c) {
    case BI_RGB:
        return true;
    case BI_RLE8:
        return bits == 8;
    case BI_RLE4:
        return bits == 4;
    case BI_BITFIELDS:
        return bits == 16 || bits == 32;
    default:
        return false;
    }
}

bool ParseLayout(std::FILE* f, BmpLayout* L) {
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    off_t end = ftello(f);
    if (end < 0) return false;
    L->fileSize = uint64_t(end);

    uint8_t fh[14];
    if (ReadAt(f, 0, fh, 14) != 14) return false;
    uint64_t headerPos = 0, offBits = 0;
    if (U16(fh) == kBmpMagic) {
        headerPos = 14;
        offBits = U32(fh + 10);
    }

    uint8_t ih[40] = {};
    if (ReadAt(f, headerPos, ih, 4) != 4) return false;
    const uint32_t biSize = U32(ih);
    int64_t height;
    if (biSize == 12) {
        if (ReadAt(f, headerPos, ih, 12) != 12) return false;
        L->core = true;
        L->width = U16(ih + 4);
        height = U16(ih + 6);
        L->bitCount = U16(ih + 10);
        L->compression = BI_RGB;
        L->colors = L->bitCount <= 8 ? 1u << L->bitCount : 0;
    } else if (biSize >= 40 && biSize <= L->fileSize) {
        if (ReadAt(f, headerPos, ih, 40) != 40) return false;
        L->width = int32_t(U32(ih + 4));
        height = int32_t(U32(ih + 8));
        L->bitCount = U16(ih + 14);
        L->compression = U32(ih + 16);
        uint32_t clrUsed = U32(ih + 32);
        if (L->bitCount <= 8) {
            L->colors = clrUsed ? clrUsed : 1u << L->bitCount;
            if (L->colors > (1u << L->bitCount)) return false;
        } else {
            // An optional table, skipped; only a bare DIB needs its length.
            if (!offBits) L->unusedColors = clrUsed;
        }
    } else {
        return false;
    }

    const int b = L->bitCount;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) return false;
    if (L->width <= 0 || height == 0 || height < -int64_t(INT32_MAX)) return false;
    if (!CompressionFits(L->compression, b)) return false;
    L->topDown = height < 0;
    L->height = int(L->topDown ? -height : height);
    // Run-length data is always stored bottom-up.
    if (L->topDown && (L->compression == BI_RLE8 || L->compression == BI_RLE4)) return false;

    const uint64_t afterHeader = headerPos + biSize;
    L->tablePos = afterHeader;
    if (L->compression == BI_BITFIELDS) {
        // Masks follow a 40-byte header; longer headers hold them in place.
        L->masksPos = headerPos + 40;
        if (L->masksPos + 12 > L->fileSize) return false;
        if (biSize == 40) L->tablePos += 12;
    }
    // A core header cannot say how many entries it has; the pixel offset can.
    if (L->core && offBits > L->tablePos)
        L->colors = uint32_t(std::min<uint64_t>(L->colors, (offBits - L->tablePos) / 3));
    const uint64_t tableBytes = (uint64_t(L->colors) + L->unusedColors) * (L->core ? 3 : 4);
    if (L->tablePos + tableBytes > L->fileSize) return false;
    L->pixelPos = offBits ? offBits : L->tablePos + tableBytes;
    return L->pixelPos <= L->fileSize;
}

bool ReadColorTable(std::FILE* f, const BmpLayout& L, RGBQUAD* table) {
    const size_t entry = L.core ? 3 : 4;
    std::vector<uint8_t> raw(L.colors * entry);
    if (ReadAt(f, L.tablePos, raw.data(), raw.size()) != raw.size()) return false;
    for (uint32_t i = 0; i < L.colors; ++i) {
        const uint8_t* e = raw.data() + i * entry;
        table[i] = RGBQUAD{e[0], e[1], e[2], 0};
    }
    return true;
}

// Memory row of the i-th row in the file.
int MemoryRow(const BmpLayout& L, int i) {
    return L.topDown ? L.height - 1 - i : i;
}

// Reads stored rows straight into the picture. Returns the number of bytes
// the file supplied; the rest of the pixel array stays zero.
uint64_t ReadRows(std::FILE* f, const BmpLayout& L, HDIB dib) {
    const int64_t stride = DibStride(L.width, L.bitCount);
    if (fseeko(f, off_t(L.pixelPos), SEEK_SET) != 0) return 0;
    uint64_t got = 0;
    for (int i = 0; i < L.height; ++i) {
        uint8_t* row = DibBits(dib) + int64_t(MemoryRow(L, i)) * stride;
        size_t n = std::fread(row, 1, size_t(stride), f);
        got += n;
        if (n < size_t(stride)) break;
    }
    return got;
}

// Makes the pixels a short file did not supply black, in a 24-bit picture,
// from byte `got` of the stored pixel array (of `bits` per pixel) onwards.
void BlackenMissing(const BmpLayout& L, HDIB dib24, uint64_t got) {
    const int64_t stride = DibStride(L.width, L.bitCount);
    const int64_t outStride = DibStride(L.width, 24);
    const int firstRow = int(got / uint64_t(stride));
    const int firstCol = int(int64_t(got % uint64_t(stride)) * 8 / L.bitCount);
    for (int i = firstRow; i < L.height; ++i) {
        int x0 = i == firstRow ? firstCol : 0;
        if (x0 >= L.width) continue;
        uint8_t* row = DibBits(dib24) + int64_t(MemoryRow(L, i)) * outStride;
        std::memset(row + 3 * int64_t(x0), 0, size_t(3 * int64_t(L.width - x0)));
    }
}

struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
};

Channel MakeChannel(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    c.shift = std::countr_zero(mask);
    c.max = mask >> c.shift;
    return c;
}

uint8_t Scale(const Channel& c, uint32_t v) {
    if (!c.max) return 0;
    return uint8_t(uint64_t((v & c.mask) >> c.shift) * 255 / c.max);
}

HDIB ReadBitFields(std::FILE* f, const BmpLayout& L, bool* partial) {
    uint8_t m[12];
    if (ReadAt(f, L.masksPos, m, 12) != 12) return nullptr;
    const Channel red = MakeChannel(U32(m)), green = MakeChannel(U32(m + 4)),
                  blue = MakeChannel(U32(m + 8));
    HDIB out = CreateDib(24, L.width, L.height);
    if (!out) return nullptr;
    const int64_t stride = DibStride(L.width, L.bitCount);
    const int64_t outStride = DibStride(L.width, 24);
    std::vector<uint8_t> row(static_cast<size_t>(stride));
    *partial = true;
    if (fseeko(f, off_t(L.pixelPos), SEEK_SET) != 0) return out;
    for (int i = 0; i < L.height; ++i) {
        std::fill(row.begin(), row.end(), 0);
        size_t n = std::fread(row.data(), 1, row.size(), f);
        if (n == 0) break; // the rest stays black
        uint8_t* d = DibBits(out) + int64_t(MemoryRow(L, i)) * outStride;
        for (int x = 0; x < L.width; ++x, d += 3) {
            uint32_t v = L.bitCount == 16 ? U16(&row[2 * size_t(x)]) : U32(&row[4 * size_t(x)]);
            d[0] = Scale(blue, v);
            d[1] = Scale(green, v);
            d[2] = Scale(red, v);
        }
        if (n < row.size()) break;
        if (i == L.height - 1) *partial = false;
    }
    return out;
}

// Run-length pixels of 8 or 4 bits into an index picture of the same depth.
// Runs past the right edge are clipped; pixels no run reaches keep index 0.
void DecodeRle(const std::vector<uint8_t>& data, const BmpLayout& L, HDIB dib) {
    const bool four = L.compression == BI_RLE4;
    const int64_t stride = DibStride(L.width, L.bitCount);
    uint8_t* bits = DibBits(dib);
    auto put = [&](int x, int y, unsigned index) {
        if (x < 0 || x >= L.width || y < 0 || y >= L.height) return;
        uint8_t* row = bits + int64_t(y) * stride;
        if (!four) {
            row[x] = uint8_t(index);
        } else {
            uint8_t& byte = row[x >> 1];
            byte = (x & 1) ? uint8_t((byte & 0xF0) | (index & 0x0F))
                           : uint8_t((byte & 0x0F) | (index & 0x0F) << 4);
        }
    };
    size_t i = 0;
    int x = 0, y = 0;
    const size_t n = data.size();
    while (i + 1 < n && y < L.height) {
        const unsigned count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count && x < L.width; ++k, ++x)
                put(x, y, four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta
            if (i + 1 >= n) break;
            x += data[i];
            y += data[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to a 16-bit boundary
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n) break;
            for (unsigned k = 0; k < value; ++k, ++x) {
                unsigned v =
                    four ? ((k & 1) ? data[i + k / 2] & 0x0F : data[i + k / 2] >> 4) : data[i + k];
                put(x, y, v);
            }
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

HDIB ReadRle(std::FILE* f, const BmpLayout& L, HDIB dib) {
    const uint64_t available = L.fileSize - L.pixelPos;
    // Two bytes per run can cover a whole row at most, so nothing useful
    // lies beyond a few bytes per pixel.
    const uint64_t useful = uint64_t(L.width + 2) * uint64_t(L.height) * 2 + 2;
    std::vector<uint8_t> data(size_t(std::min(available, useful)));
    data.resize(ReadAt(f, L.pixelPos, data.data(), data.size()));
    DecodeRle(data, L, dib);
    return dib;
}

} // namespace

PictureRead ReadBmpPicture(std::FILE* f, uint64_t maxImageBytes, ReadOptions) {
    BmpLayout L;
    if (!f) return PictureRead::Failed(PictureProblem::Unreadable);
    if (!ParseLayout(f, &L)) return PictureRead::Failed(PictureProblem::Damaged);
    const bool fields = L.compression == BI_BITFIELDS;
    if (!FitsPictureCap(L.width, L.height, fields ? 24 : L.bitCount, maxImageBytes))
        return PictureRead::Failed(PictureProblem::TooLarge);
    PictureRead read;
    if (fields) {
        read.picture = ReadBitFields(f, L, &read.partial);
        if (!read.picture) read.problem = PictureProblem::TooLarge;
        return read;
    }

    HDIB dib = CreateDib(L.bitCount, L.width, L.height);
    if (!dib) return PictureRead::Failed(PictureProblem::TooLarge);
    if (L.bitCount <= 8) {
        // Only the file's own entries; set before any pixel is written, since
        // the table's length decides where the pixels start.
        DibHeader(dib)->biClrUsed = L.colors;
        if (!ReadColorTable(f, L, DibColorTable(dib))) {
            FreeDib(dib);
            return PictureRead::Failed(PictureProblem::Damaged);
        }
    }
    if (L.compression == BI_RLE8 || L.compression == BI_RLE4) {
        read.picture = ReadRle(f, L, dib);
        return read;
    }

    const uint64_t need = uint64_t(DibStride(L.width, L.bitCount)) * uint64_t(L.height);
    const uint64_t got = ReadRows(f, L, dib);
    read.partial = got < need;
    if (got >= need || L.bitCount > 8) { // missing deep pixels are already black
        read.picture = dib;
        return read;
    }
    // A short palette file: index 0 need not be black, so widen and blacken.
    read.picture = TakeAs24(dib);
    if (read.picture)
        BlackenMissing(L, read.picture, got);
    else
        read.problem = PictureProblem::TooLarge;
    return read;
}

HDIB ReadBmpStream(std::FILE* f, uint64_t maxImageBytes) {
    return ReadBmpPicture(f, maxImageBytes).picture;
}

HDIB ReadBmpFile(const char* path) {
    return ReadFileThrough(path, ReadBmpPicture, kReadAsStored).picture;
}
