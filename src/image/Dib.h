// The picture record: one packed device-independent bitmap in one memory
// block (platform/MemoryBlock.h). An HDIB is the address of its
// BITMAPINFOHEADER, followed by the colour table (or three masks for
// BI_BITFIELDS) and the pixel rows, bottom row first, each padded to 4 bytes.
//
// Ownership: every function that returns a new HDIB hands it to the caller,
// who releases it with FreeDib. Functions that take an HDIB never free it
// unless they say so.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <cstdint>

using HDIB = uint8_t*;

// No picture's pixel array may exceed this; larger requests give null.
constexpr uint64_t kMaxDibImageBytes = uint64_t(1) << 30;

extern const RGBQUAD kDefaultDibColors[16];

HDIB CreateDib(int bitCount, int width, int height);
int FreeDib(HDIB dib);
HDIB CopyDib(HDIB dib);

inline BITMAPINFOHEADER* DibHeader(HDIB dib) {
    return reinterpret_cast<BITMAPINFOHEADER*>(dib);
}
int DibWidth(HDIB dib);
int DibHeight(HDIB dib);
int DibBitCount(HDIB dib);
int DibColorCount(HDIB dib);
RGBQUAD* DibColorTable(HDIB dib);
uint8_t* DibBits(HDIB dib);
// Bytes per row; 64-bit so that hostile widths cannot overflow.
int64_t DibStride(int64_t width, int bitCount);
// Byte size of the whole block (header, table, pixels and spare room).
size_t DibBlockSize(HDIB dib);

// Memory row r counts from the bottom row. No clamping.
uint8_t* DibPixelPtr(HDIB dib, int x, int r);
// Top-down coordinates, both clamped into the picture.
uint8_t* DibPixelPtrTopDown(HDIB dib, int x, int y);
// Blue, green, red of a 24-bit picture at (x, y), top-down.
void DibGetPixel24(HDIB dib, int x, int y, uint8_t out[3]);

// Widens a 1-, 4-, 8-, 16- or 32-bit picture to 24 bits. Indices beyond the
// colour table become black.
HDIB ConvertDibTo24(HDIB dib);
// Takes ownership of `dib` and returns it as a 24-bit picture: itself when it
// is 24-bit already, else a widened copy (the original is freed). Null when
// `dib` is null or the copy cannot be made.
HDIB TakeAs24(HDIB dib);

// A bitmap as the windowing layer hands it over: top-down rows of `rowBytes`
// bytes each, 16 (5-5-5), 24 (B, G, R) or 32 (B, G, R, x) bits per pixel.
struct BITMAP {
    int32_t bmWidth;
    int32_t bmHeight;
    int32_t bmWidthBytes;
    uint16_t bmBitsPixel;
    const uint8_t* bmBits;
};
HDIB DibFromBitmap(const BITMAP& bitmap);

// Builds a picture from a BITMAPINFO of `infoBytes` bytes and a pixel array of
// `bitsBytes` bytes, both from outside the program: nothing outside the two
// ranges is read, and a header that does not fit them gives null. Depths of
// 8 bits or fewer come out as 24-bit pictures; deeper ones keep their depth.
// Top-down pictures (negative height) are turned bottom-up.
HDIB DibFromPackedDib(const void* info, size_t infoBytes, const void* bits, size_t bitsBytes);
