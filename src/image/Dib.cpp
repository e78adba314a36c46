/*
 * Creates, copies, frees and addresses bitmaps that live in a single memory block. Positions are
 * not stored but worked out from the header on each call: the table starts biSize bytes in, and
 * the pixels follow the table or the masks. The header fields must therefore be set before the
 * table or the pixels are asked for. Freeing and copying accept null, while the header accessors
 * read through the pointer at once.
 */
#include "image/Dib.h"

#include "platform/MemoryBlock.h"

#include <algorithm>
#include <cstring>

const RGBQUAD kDefaultDibColors[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Header plus room for a full 256-entry colour table.
constexpr size_t kDibHeadRoom = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);

int64_t DibStride(int64_t width, int bitCount) {
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, so 4 words or 16 bytes.
    return ((width * bitCount + 31) / 32) * 4;
}

HDIB CreateDib(int bitCount, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 &&
        bitCount != 32)
        return nullptr;
    uint64_t image = uint64_t(DibStride(width, bitCount)) * uint64_t(height);
    // The limit also keeps the size within the 32-bit biSizeImage.
    if (image > kMaxDibImageBytes) return nullptr;
    // The table room is reserved for every depth, but the pixels start right behind the entries in
    // use, so what is spare lies at the end of the block.
    auto dib = static_cast<HDIB>(MemBlockAlloc(kDibHeadRoom + image));
    if (!dib) return nullptr;
    BITMAPINFOHEADER* h = DibHeader(dib);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = uint16_t(bitCount);
    h->biCompression = BI_RGB;
    h->biSizeImage = uint32_t(image);
    // A 1-bit picture keeps 0 here, which DibColorCount reads as two entries; the loop below fills
    // neither.
    h->biClrUsed = bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    RGBQUAD* table = DibColorTable(dib);
    for (uint32_t i = 0; i < h->biClrUsed; ++i)
        table[i] = kDefaultDibColors[i % 16];
    return dib;
}

int FreeDib(HDIB dib) {
    if (!dib) return 0;
    MemBlockFree(dib);
    return 1;
}

HDIB CopyDib(HDIB dib) {
    if (!dib) return nullptr;
    size_t n = MemBlockSize(dib);
    auto copy = static_cast<HDIB>(MemBlockAlloc(n));
    if (copy) std::memcpy(copy, dib, n);
    return copy;
}

size_t DibBlockSize(HDIB dib) {
    return MemBlockSize(dib);
}

int DibWidth(HDIB dib) {
    return DibHeader(dib)->biWidth;
}
int DibHeight(HDIB dib) {
    return DibHeader(dib)->biHeight;
}
int DibBitCount(HDIB dib) {
    return DibHeader(dib)->biBitCount;
}

int DibColorCount(HDIB dib) {
    const BITMAPINFOHEADER* h = DibHeader(dib);
    if (h->biClrUsed != 0) return int(h->biClrUsed);
    if (h->biBitCount <= 8) return 1 << h->biBitCount;
    return 0;
}

RGBQUAD* DibColorTable(HDIB dib) {
    return reinterpret_cast<RGBQUAD*>(dib + DibHeader(dib)->biSize);
}

uint8_t* DibBits(HDIB dib) {
    const BITMAPINFOHEADER* h = DibHeader(dib);
    // Three 4-byte masks stand where the table would be.
    if (h->biCompression == BI_BITFIELDS) return dib + h->biSize + 12;
    return dib + h->biSize + 4 * size_t(DibColorCount(dib));
}

uint8_t* DibPixelPtr(HDIB dib, int x, int r) {
    int bits = DibBitCount(dib);
    // Rounds down to the byte that holds the pixel: x = 5 at 4 bits gives byte 2, and picking the
    // nibble is left to the caller.
    return DibBits(dib) + int64_t(r) * DibStride(DibWidth(dib), bits) + (int64_t(x) * bits) / 8;
}

uint8_t* DibPixelPtrTopDown(HDIB dib, int x, int y) {
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
    // not allow.
    x = std::clamp(x, 0, std::max(0, DibWidth(dib) - 1));
    y = std::clamp(y, 0, std::max(0, DibHeight(dib) - 1));
    return DibPixelPtr(dib, x, DibHeight(dib) - 1 - y);
}

void DibGetPixel24(HDIB dib, int x, int y, uint8_t out[3]) {
    std::memcpy(out, DibPixelPtrTopDown(dib, x, y), 3);
}
