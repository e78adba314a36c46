// JPEG files through the libjpeg 6b interface of libjpeg-turbo. Colour files
// are decoded straight into the picture's rows in its blue, green, red order;
// one-component files give an 8-bit picture with a grey ramp; CMYK and YCCK
// files (Adobe's inverted form included) are turned into their colours.
// The EXIF orientation (APP1) and ICC profile (APP2) are applied when the
// ReadOptions ask for them.
#include "image/ExifOrientation.h"
#include "image/IccToSrgb.h"
#include "image/JpegErrorTrap.h"
#include "image/JpegFileSource.h"
#include "image/Orientation.h"
#include "image/PictureRead.h"
#include "image/ReadPicture.h"
#include "image/ReadPictureStream.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <jerror.h>

namespace {

// A progressive file may hold any number of scans, each one a full pass over
// the coefficients; real files have about ten, so this bound only stops a
// small hostile file from keeping the decoder busy without end.
constexpr int kMaxJpegScans = 256;

void CheckScanCount(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number <= kMaxJpegScans) return;
    std::fputs("[JPEG Library Error] - too many scans\n", stderr);
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(cinfo->err)->jump, 1);
}

void CmykRowToBgr(const uint8_t* src, uint8_t* dst, int width, bool inverted) {
    for (int x = 0; x < width; ++x, src += 4, dst += 3) {
        unsigned c = src[0], m = src[1], y = src[2], k = src[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Inverted samples are the amounts of light left: multiply by K's.
        dst[0] = uint8_t((y * k + 127) / 255);
        dst[1] = uint8_t((m * k + 127) / 255);
        dst[2] = uint8_t((c * k + 127) / 255);
    }
}

void SaveMarkers(j_decompress_ptr cinfo, ReadOptions use) {
    if (use.orientation) jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (use.colorProfile) jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
}

// The orientation of the first APP1 marker that holds EXIF.
int RecordedOrientation(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return ExifOrientation(m->data, m->data_length);
    return 1;
}

// All library work happens here, with no C++ objects alive across the jump.
// `scaleDenom` (1, 2, 4 or 8) has the library decode at that fraction of the
// size, which skips most of the inverse transform's work.
PictureRead Decode(std::FILE* f, uint64_t maxImageBytes, int scaleDenom, ReadOptions use) {
    jpeg_decompress_struct cinfo;
    JpegErrorTrap trap;
    jpeg_progress_mgr progress{};
    HDIB volatile dib = nullptr;
    uint8_t* volatile cmykRow = nullptr;
    // The ICC profile, joined from its APP2 chunks by the library (malloc'd).
    JOCTET* volatile icc = nullptr;
    CmykToSrgb* volatile cmykToSrgb = nullptr;
    cinfo.err = InitJpegErrorTrap(&trap);
    if (setjmp(trap.jump)) {
        // The decoder's own memory is bounded by the picture cap's working
        // room, and it has no backing store to spill to beyond that.
        const bool tooLarge = trap.pub.msg_code == JERR_OUT_OF_MEMORY ||
                              trap.pub.msg_code == JERR_IMAGE_TOO_BIG ||
                              trap.pub.msg_code == JERR_NO_BACKING_STORE;
        jpeg_destroy_decompress(&cinfo);
        FreeDib(dib);
        delete[] cmykRow;
        std::free(icc);
        FreeCmykToSrgb(cmykToSrgb);
        return PictureRead::Failed(tooLarge ? PictureProblem::TooLarge : PictureProblem::Damaged);
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = CheckScanCount;
    cinfo.progress = &progress;
    // The decoder's own buffers stay within a fraction of the cap. Only a
    // progressive file needs much: its whole coefficient arrays (2 to 6 bytes
    // a pixel); one that needs more than this is refused, as the library has
    // no backing store to spill to.
    cinfo.mem->max_memory_to_use =
        long(std::min<uint64_t>(PictureWorkingRoom(maxImageBytes), LONG_MAX));
    UseJpegFileSource(&cinfo, f);
    SaveMarkers(&cinfo, use);
    jpeg_read_header(&cinfo, TRUE);
    const int orientation = use.orientation ? RecordedOrientation(&cinfo) : 1;
    unsigned iccSize = 0;
    if (use.colorProfile) {
        JOCTET* joined = nullptr;
        // A damaged chunk sequence is a warning to the library: no profile.
        if (!jpeg_read_icc_profile(&cinfo, &joined, &iccSize)) iccSize = 0;
        icc = joined;
    }

    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (grey)
        cinfo.out_color_space = JCS_GRAYSCALE;
    else if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = JCS_EXT_BGR;

    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(scaleDenom);
    jpeg_calc_output_dimensions(&cinfo);

    // Check the size before the library allocates anything for the pixels.
    const int bits = grey ? 8 : 24;
    if (!FitsPictureCap(cinfo.output_width, cinfo.output_height, bits, maxImageBytes)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(icc);
        return PictureRead::Failed(PictureProblem::TooLarge);
    }
    jpeg_start_decompress(&cinfo);

    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    dib = CreateDib(bits, w, h);
    if (!dib) {
        jpeg_destroy_decompress(&cinfo);
        std::free(icc);
        return PictureRead::Failed(PictureProblem::TooLarge);
    }
    if (grey) {
        RGBQUAD* table = DibColorTable(dib);
        for (int i = 0; i < 256; ++i)
            table[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    }
    if (cmyk) {
        cmykRow = new uint8_t[size_t(w) * 4];
        if (iccSize) cmykToSrgb = MakeCmykToSrgb(icc, iccSize, cinfo.saw_Adobe_marker);
    }
    const int64_t stride = DibStride(w, bits);
    while (cinfo.output_scanline < cinfo.output_height) {
        // The file's first row is the picture's top row, the last in memory.
        uint8_t* row = DibBits(dib) + int64_t(h - 1 - int(cinfo.output_scanline)) * stride;
        JSAMPROW target = cmyk ? cmykRow : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1) {
            trap.cutShort = true;
            break;
        }
        if (cmykToSrgb)
            CmykRowToSrgb(cmykToSrgb, cmykRow, row, w);
        else if (cmyk)
            CmykRowToBgr(cmykRow, row, w, cinfo.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete[] cmykRow;
    // A CMYK profile has been used while decoding; any other kind of profile
    // that fits the picture is applied to it now, and one that does not fit
    // leaves it as decoded.
    if (iccSize && !cmyk) ConvertDibToSrgb(dib, icc, iccSize, grey);
    std::free(icc);
    FreeCmykToSrgb(cmykToSrgb);
    PictureRead read;
    read.picture = TakeUpright(dib, orientation);
    if (!read.picture) read.problem = PictureProblem::TooLarge;
    read.partial = trap.cutShort;
    return read;
}

// The header alone: the declared size, without touching the pixels.
bool DecodeSize(std::FILE* f, int* width, int* height, ReadOptions use) {
    jpeg_decompress_struct cinfo;
    JpegErrorTrap trap;
    cinfo.err = InitJpegErrorTrap(&trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    UseJpegFileSource(&cinfo, f);
    SaveMarkers(&cinfo, ReadOptions{use.orientation, false});
    jpeg_read_header(&cinfo, TRUE);
    const bool fits = cinfo.image_width <= INT32_MAX && cinfo.image_height <= INT32_MAX;
    const bool turned = use.orientation && OrientationSwapsSides(RecordedOrientation(&cinfo));
    *width = int(turned ? cinfo.image_height : cinfo.image_width);
    *height = int(turned ? cinfo.image_width : cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return fits;
}

} // namespace

PictureRead ReadJpegPicture(std::FILE* f, uint64_t maxImageBytes, ReadOptions options) {
    if (!f) return PictureRead::Failed(PictureProblem::Unreadable);
    return Decode(f, maxImageBytes, 1, options);
}

HDIB ReadJpegStream(std::FILE* f, uint64_t maxImageBytes, ReadOptions options) {
    return ReadJpegPicture(f, maxImageBytes, options).picture;
}

HDIB ReadJpegFile(const char* path, ReadOptions options) {
    return ReadFileThrough(path, ReadJpegPicture, options).picture;
}

bool ReadJpegSize(const char* path, int* width, int* height, ReadOptions options) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) return false;
    const bool ok = DecodeSize(f, width, height, options);
    std::fclose(f);
    return ok;
}

PictureRead ReadJpegPictureScaled(const char* path, int scaleDenom, ReadOptions options) {
    if (scaleDenom != 1 && scaleDenom != 2 && scaleDenom != 4 && scaleDenom != 8)
        return PictureRead::Failed(PictureProblem::Unreadable);
    std::FILE* f = OpenRegularFile(path);
    if (!f) return PictureRead::Failed(PictureProblem::Unreadable);
    PictureRead read = Decode(f, kMaxDibImageBytes, scaleDenom, options);
    std::fclose(f);
    return read;
}

HDIB ReadJpegFileScaled(const char* path, int scaleDenom, ReadOptions options) {
    return ReadJpegPictureScaled(path, scaleDenom, options).picture;
}
