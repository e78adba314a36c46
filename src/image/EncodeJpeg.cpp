#include "image/EncodePicture.h"

#include "image/JpegErrorTrap.h"

#include <cstdlib>
#include <new>

namespace {

// The library's memory destination grows its own buffer; it lives here, out
// of the function that jumps, so it is still known after a jump.
struct MemoryDest {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

// All library work happens here, with no C++ objects alive across the jump.
// A fatal library error returns 0 like any other failure.
int Encode(HDIB dib, JpegSetting setting, MemoryDest* dest) {
    jpeg_compress_struct cinfo;
    JpegErrorTrap trap;
    cinfo.err = InitJpegErrorTrap(&trap);
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&cinfo);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &dest->buffer, &dest->size);
    const int w = DibWidth(dib), h = DibHeight(dib);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, setting.quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    cinfo.optimize_coding = setting.tuning.optimizeHuffman ? TRUE : FALSE;
    if (setting.tuning.fullChroma)
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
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

bool EncodeJpeg(HDIB dib, JpegSetting setting, std::vector<uint8_t>* out) {
    if (!out) return false;
    out->clear();
    if (!dib || DibBitCount(dib) != 24) return false;
    MemoryDest dest;
    const int ok = Encode(dib, setting, &dest);
    bool copied = false;
    if (ok && dest.buffer) {
        try {
            out->assign(dest.buffer, dest.buffer + dest.size);
            copied = true;
        } catch (const std::bad_alloc&) {
            out->clear();
        }
    }
    std::free(dest.buffer);
    return copied;
}
