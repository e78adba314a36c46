// PNG files through libpng. Truecolour and greyscale files become 24-bit
// pictures, with alpha and tRNS composited onto kPngBackground; palette files
// keep their palette (4 or 8 bits per pixel; 1 and 2 bits are widened to 8),
// their tRNS left unapplied. 16-bit samples are stripped to 8 bits. The
// eXIf orientation and iCCP profile are applied when the ReadOptions ask.
#include "image/ExifOrientation.h"
#include "image/IccToSrgb.h"
#include "image/Orientation.h"
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"

#include <csetjmp>
#include <png.h>

namespace {

const png_color_16 kPngBackground = {0, 31, 127, 255, 0};

// Per-side bound handed to libpng; the picture cap decides the area.
constexpr png_uint_32 kMaxPngSide = 1u << 20;
// Ancillary chunks (text, profiles) are never needed for the picture.
constexpr png_alloc_size_t kMaxPngChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxPngCachedChunks = 128;

// Asks libpng for rows of `bits` per pixel that a picture stores unchanged.
int RequestTransforms(png_structp png, png_infop info) {
    const int depth = png_get_bit_depth(png, info);
    const int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        if (depth < 4) {
            png_set_packing(png);
            return 8;
        }
        return depth;
    }
    if ((type & PNG_COLOR_MASK_COLOR) == 0) {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if ((type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) {
        // With 16-bit stripping requested, libpng takes the colour as 8-bit
        // samples, so every depth ends up on the same background.
        const png_color_16 bg = kPngBackground;
        png_set_background(png, &bg, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    if (depth == 16) png_set_strip_16(png);
    png_set_bgr(png);
    return 24;
}

int RecordedOrientation(png_structp png, png_infop info) {
    png_bytep exif = nullptr;
    png_uint_32 size = 0;
    if (!png_get_eXIf_1(png, info, &size, &exif) || !exif) return 1;
    return ExifOrientation(exif, size);
}

// Applies the iCCP profile; without one, or when lcms refuses it, the
// picture stays as decoded. `grey`: the file's colour type, taken before the
// transforms turned it into RGB.
void ApplyProfile(png_structp png, png_infop info, HDIB dib, bool grey) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &size) && profile)
        ConvertDibToSrgb(dib, profile, size, grey);
}

// All library work happens here, with no C++ objects alive across the jump.
PictureRead Decode(std::FILE* f, uint64_t maxImageBytes, ReadOptions use) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return PictureRead::Failed(PictureProblem::TooLarge);
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PictureRead::Failed(PictureProblem::TooLarge);
    }
    HDIB volatile dib = nullptr;
    volatile bool noMemory = false;
    // Rows of the first pass already in the picture: a file that breaks off
    // after some of them still shows what it held.
    volatile png_uint_32 rowsDone = 0;
    volatile bool allRows = false; // only the chunks after the pixels are missing
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (dib && rowsDone > 0) {
            PictureRead read;
            read.picture = dib;
            read.partial = !allRows;
            return read;
        }
        FreeDib(dib);
        return PictureRead::Failed(noMemory ? PictureProblem::TooLarge : PictureProblem::Damaged);
    }
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, kMaxPngCachedChunks);
    png_init_io(png, f);
    png_read_info(png, info);

    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    const bool grey = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0;
    const int bits = RequestTransforms(png, info);
    if (!FitsPictureCap(w, h, bits, maxImageBytes)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PictureRead::Failed(PictureProblem::TooLarge);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int64_t stride = DibStride(w, bits);
    if (png_get_rowbytes(png, info) > size_t(stride)) png_error(png, "unexpected row size");

    dib = CreateDib(bits, int(w), int(h));
    if (!dib) {
        noMemory = true;
        png_error(png, "out of memory");
    }
    png_colorp palette = nullptr;
    int entries = 0;
    if (bits <= 8 && png_get_PLTE(png, info, &palette, &entries)) {
        RGBQUAD* table = DibColorTable(dib);
        const int n = entries < DibColorCount(dib) ? entries : DibColorCount(dib);
        for (int i = 0; i < n; ++i)
            table[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
    }
    // Rows go straight into the picture; each pass of an interlaced file
    // fills in its own pixels and leaves the others as earlier passes set them.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, DibBits(dib) + int64_t(h - 1 - y) * stride, nullptr);
            if (pass == 0) rowsDone = y + 1;
        }
    allRows = true;
    // eXIf may follow the pixels: read the end into `info` only when wanted.
    png_read_end(png, use.orientation ? info : nullptr);
    const int orientation = use.orientation ? RecordedOrientation(png, info) : 1;
    if (use.colorProfile) ApplyProfile(png, info, dib, grey);
    HDIB done = dib;
    png_destroy_read_struct(&png, &info, nullptr);
    PictureRead read;
    read.picture = TakeUpright(done, orientation);
    if (!read.picture) read.problem = PictureProblem::TooLarge;
    return read;
}

} // namespace

PictureRead ReadPngPicture(std::FILE* f, uint64_t maxImageBytes, ReadOptions options) {
    if (!f) return PictureRead::Failed(PictureProblem::Unreadable);
    return Decode(f, maxImageBytes, options);
}

HDIB ReadPngStream(std::FILE* f, uint64_t maxImageBytes, ReadOptions options) {
    return ReadPngPicture(f, maxImageBytes, options).picture;
}

HDIB ReadPngFile(const char* path, ReadOptions options) {
    return ReadFileThrough(path, ReadPngPicture, options).picture;
}
