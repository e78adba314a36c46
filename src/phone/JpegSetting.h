// The JPEG setting a phone image is encoded with, as one number.
#pragma once

// The number that travels with a phone image as its "JPEG quality" is the
// JPEG encoder's whole setting: 1..100 alone is the quality with the
// library's plain parameters, as every format of the list writes it; fitting
// may add the flags below, which change only how the bytes are made.
constexpr int kJpegQualityBits = 0xFF;
constexpr int kJpegOptimized = 0x100;  // optimised Huffman tables
constexpr int kJpegFullChroma = 0x200; // 4:4:4 chroma, no subsampling
inline int JpegQualityOf(int setting) {
    return setting & kJpegQualityBits;
}
