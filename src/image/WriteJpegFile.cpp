// Baseline JFIF files with the library's default parameters for RGB input,
// the given quality and the floating-point DCT. The picture's blue, green,
// red rows go to the library as they are.
#include "image/AtomicFile.h"
#include "image/JpegErrorTrap.h"
#include "image/WritePicture.h"

namespace {

// All library work happens here, with no C++ objects alive across the jump.
// A fatal library error (a full disk, say) returns 0 like any other failure.
int Encode(std::FILE* f, HDIB dib, int quality) {
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    cinfo.err = InitJpegErrorTrap(&trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    const int w = DibWidth(dib), h = DibHeight(dib);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    const int64_t stride = DibStride(w, 24);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = DibBits(dib) + int64_t(h - 1 - int(cinfo.next_scanline)) * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 1;
}

} // namespace

int WriteJpegFile(const char* path, HDIB dib, int quality) {
    if (!dib || DibBitCount(dib) != 24) return 0;
    AtomicFile af;
    if (!BeginAtomicFile(path, &af)) return 0;
    if (!Encode(af.file, dib, quality)) {
        AbandonAtomicFile(&af);
        return 0;
    }
    return CommitAtomicFile(&af) ? 1 : 0;
}
