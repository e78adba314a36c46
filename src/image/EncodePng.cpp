/*
 * Encodes a picture with libpng into a byte vector. Depth, palette length and pixel indices are
 * checked before the library is set up, so a refusal there has nothing to release. The library
 * then passes its output to a callback that appends it to the vector. An error during writing
 * jumps back to a single cleanup point, and the public function discards the partial output.
 */
#include "image/EncodePicture.h"

#include <csetjmp>
#include <new>
#include <png.h>

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        // A C++ exception must not travel through the C library, so it becomes a library error,
        // which jumps to the setjmp in Encode.
        png_error(png, "out of memory");
    }
}

// Given explicitly because libpng would otherwise use its default flush, which treats the output
// pointer as a FILE.
void NoFlush(png_structp) {}

// Whether every pixel index lies inside the palette; one past it would make
// an invalid file.
bool IndicesInPalette(HDIB dib, int entries) {
    const int b = DibBitCount(dib), w = DibWidth(dib), h = DibHeight(dib);
    const int64_t stride = DibStride(w, b);
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = DibBits(dib) + r * stride;
        for (int x = 0; x < w; ++x) {
            // At 4 bits the left pixel is the high nibble: 0x3A holds index 3, then 10.
            unsigned i = b == 8 ? row[x] : (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
            if (int(i) >= entries) return false;
        }
    }
    return true;
}

// All library work happens here, with no C++ objects alive across the jump.
int Encode(HDIB dib, std::vector<uint8_t>* out) {
    const int b = DibBitCount(dib);
    const int w = DibWidth(dib), h = DibHeight(dib);
    png_color palette[256];
    int entries = 0;
    if (b <= 8) {
        entries = DibColorCount(dib);
        // A palette longer than the depth allows cannot be written.
        if (entries < 1 || entries > (1 << b)) return 0;
        const RGBQUAD* table = DibColorTable(dib);
        for (int i = 0; i < entries; ++i)
            palette[i] = png_color{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue};
        if (!IndicesInPalette(dib, entries)) return 0;
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 0;
    }
    // The two create calls above report failure by null; from here on a library error lands in
    // this branch.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    // The bit depth counts per channel, so a 24-bit picture is declared with 8.
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), b <= 8 ? b : 8,
                 b <= 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (b <= 8) png_set_PLTE(png, info, palette, entries);
    png_write_info(png, info);
    // The rows store blue first; the library swaps the channels as it writes and leaves the
    // picture unchanged.
    if (b == 24) png_set_bgr(png);
    const int64_t stride = DibStride(w, b);
    // PNG wants the top row first, which is the last one in memory.
    for (int y = 0; y < h; ++y)
        png_write_row(png, DibBits(dib) + int64_t(h - 1 - y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}

} // namespace

bool EncodePng(HDIB dib, std::vector<uint8_t>* out) {
    if (!out) return false;
    // Emptied before the checks, so a refused picture leaves no earlier content behind.
    out->clear();
    if (!dib) return false;
    const int b = DibBitCount(dib);
    if (b != 4 && b != 8 && b != 24) return false;
    if (Encode(dib, out)) return true;
    out->clear();
    return false;
}
