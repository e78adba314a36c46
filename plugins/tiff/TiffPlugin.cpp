// TIFF pictures through libtiff's RGBA interface: the first directory, every
// photometric kind libtiff can turn into RGBA, transparency over white.

#include "PluginCommon.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <tiffio.h>

namespace {

const char* const kInfo[] = {"00IN", "TIFF reader (libtiff)", "*.tif;*.tiff", "TIFF file"};

bool IsTiff(const uint8_t* p) {
    return std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0 ||
           std::memcmp(p, "II+\0", 4) == 0 || std::memcmp(p, "MM\0+", 4) == 0;
}

struct Memory {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos;
};

tmsize_t ReadProc(thandle_t h, void* out, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (n <= 0 || m->pos >= m->size) return 0;
    const uint64_t take = std::min<uint64_t>(uint64_t(n), m->size - m->pos);
    std::memcpy(out, m->data + m->pos, size_t(take));
    m->pos += take;
    return tmsize_t(take);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) {
    return 0;
}
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<Memory*>(h);
    uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->size : 0;
    if (off > UINT64_MAX - base) return toff_t(-1);
    m->pos = base + off;
    return m->pos;
}
int CloseProc(thandle_t) {
    return 0;
}
toff_t SizeProc(thandle_t h) {
    return static_cast<Memory*>(h)->size;
}
int MapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void UnmapProc(thandle_t, void*, toff_t) {}

// Messages would go to standard error of the host; they are dropped.
int Quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr Open(const spi::Input& in, Memory& mem) {
    if (in.size < 8 || !IsTiff(in.data)) return nullptr;
    mem = {in.data, in.size, 0};
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (!opts) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(spi::kMaxPictureBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
    // "m": no memory mapping, the data is already in memory.
    TIFF* t = TIFFClientOpenExt("picture", "rm", &mem, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

bool Size(TIFF* t, uint32_t& w, uint32_t& h) {
    return TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) == 1 &&
           TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) == 1 && spi::AcceptableSize(w, h);
}

int Decode(const spi::Input& in, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb, intptr_t data) {
    Memory mem;
    TiffPtr t = Open(in, mem);
    if (!t) return SPI_NOT_SUPPORT;
    uint32_t w, h;
    if (!Size(t.get(), w, h)) return SPI_OUT_OF_ORDER;
    // The RGBA raster takes 4 bytes a pixel where the picture takes 3.
    if (uint64_t(w) * h * 4 > spi::kMaxPictureBytes) return SPI_NO_MEMORY;
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    std::unique_ptr<uint32_t[], void (*)(void*)> raster(
        static_cast<uint32_t*>(_TIFFmalloc(tmsize_t(uint64_t(w) * h * 4))), _TIFFfree);
    if (!raster) return SPI_NO_MEMORY;
    char emsg[1024];
    if (!TIFFRGBAImageOK(t.get(), emsg)) return SPI_NOT_SUPPORT;
    // Top row first; libtiff hands back associated (premultiplied) alpha.
    if (!TIFFReadRGBAImageOriented(t.get(), w, h, raster.get(), ORIENTATION_TOPLEFT, 0))
        return SPI_OUT_OF_ORDER;
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;
    spi::Picture24 pic{int(w), int(h)};
    if (!pic.ok()) return SPI_NO_MEMORY;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = raster.get() + size_t(y) * w;
        uint8_t* d = pic.Row(int(y));
        for (uint32_t x = 0; x < w; ++x, d += 3) {
            const unsigned a = TIFFGetA(s[x]), white = 255 - a;
            d[0] = uint8_t(std::min(255u, TIFFGetB(s[x]) + white));
            d[1] = uint8_t(std::min(255u, TIFFGetG(s[x]) + white));
            d[2] = uint8_t(std::min(255u, TIFFGetR(s[x]) + white));
        }
    }
    return pic.HandOver(phInfo, phBits);
}

} // namespace

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    return spi::AnswerInfo(infono, buf, buflen, kInfo, int(std::size(kInfo)));
}

SPI_EXPORT int IsSupported(const char*, uintptr_t dw) {
    return dw && IsTiff(reinterpret_cast<const uint8_t*>(dw)) ? 1 : 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, long len, unsigned flag, SusiePictureInfo* info) {
    if (!info) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    Memory mem;
    TiffPtr t = Open(in, mem);
    if (!t) return SPI_NOT_SUPPORT;
    uint32_t w, h;
    if (!Size(t.get(), w, h)) return SPI_OUT_OF_ORDER;
    spi::FillInfo(info, int(w), int(h));
    return SPI_ALL_RIGHT;
}

SPI_EXPORT int GetPicture(const char* buf, long len, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits,
                          SPI_PROGRESS cb, intptr_t data) {
    if (!phInfo || !phBits) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    return Decode(in, phInfo, phBits, cb, data);
}
