// TIFF pictures through libtiff's RGBA interface: the first directory, every
// photometric kind libtiff can turn into RGBA, transparency over white; the
// Orientation tag and an RGB (or, on grey files, grey) ICC profile applied unless the host says not
// to.

#include "PluginCommon.h"
#include "image/IccToSrgb.h"
#include "image/Orientation.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <tiffio.h>
#include <utility>

namespace {

const char* const kInfo[] = {"00IN", "TIFF reader (libtiff)", "*.tif;*.tiff", "TIFF 画像"};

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
// The whole file is in memory already: libtiff reads it in place, and tiled
// pictures are read through this as they are from a mapped file.
int MapProc(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<Memory*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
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
    // libtiff's own buffers (a strip or tile at a time) stay a fraction of
    // the picture, which the plug-in allocates itself.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(spi::kMaxPictureBytes / 4));
    TIFFOpenOptionsSetErrorHandlerExtR(opts, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, Quiet, nullptr);
    TIFF* t = TIFFClientOpenExt("picture", "r", &mem, ReadProc, WriteProc, SeekProc, CloseProc,
                                SizeProc, MapProc, UnmapProc, opts);
    TIFFOpenOptionsFree(opts);
    return TiffPtr(t);
}

// The picture is decoded as 4-byte pixels in its own block, so that size
// must fit the picture cap.
bool Size(TIFF* t, uint32_t& w, uint32_t& h) {
    return TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w) == 1 &&
           TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h) == 1 && spi::AcceptableSize(w, h, 4);
}

// The orientation to apply: the tag's, or 1 when the host wants the picture
// as stored.
int Orientation(TIFF* t, unsigned flag) {
    uint16_t o = ORIENTATION_TOPLEFT;
    if (!spi::WantsOrientation(flag) || TIFFGetField(t, TIFFTAG_ORIENTATION, &o) != 1) return 1;
    return o >= 1 && o <= 8 ? o : 1;
}

// A grey file (black at 0) takes a grey profile, every other kind an RGB one.
void ApplyProfile(TIFF* t, spi::Picture24& pic) {
    uint32_t size = 0;
    void* icc = nullptr;
    uint16_t photometric = 0;
    const bool grey = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
                      photometric == PHOTOMETRIC_MINISBLACK;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &size, &icc) == 1 && icc)
        IccRowsToSrgb(pic.Rows(), static_cast<const uint8_t*>(icc), size, grey);
}

int Decode(const spi::Input& in, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb,
           intptr_t data) {
    Memory mem;
    TiffPtr t = Open(in, mem);
    if (!t) return SPI_NOT_SUPPORT;
    uint32_t w, h;
    if (!Size(t.get(), w, h)) return SPI_OUT_OF_ORDER;
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    char emsg[1024];
    if (!TIFFRGBAImageOK(t.get(), emsg)) return SPI_NOT_SUPPORT;
    // libtiff's RGBA reader would only flip for the orientation, never turn:
    // it reads the rows as stored and the turning is done here.
    const int orientation = Orientation(t.get(), flag);
    uint16_t stored = ORIENTATION_TOPLEFT;
    if (TIFFGetField(t.get(), TIFFTAG_ORIENTATION, &stored) == 1 && stored != ORIENTATION_TOPLEFT)
        TIFFSetField(t.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // The RGBA raster is the picture's own pixel block, bottom row first;
    // reading stops at the first error instead of going on past it.
    spi::Picture24 pic{int(w), int(h), true};
    if (!pic.ok()) return SPI_NO_MEMORY;
    if (!TIFFReadRGBAImageOriented(t.get(), w, h, reinterpret_cast<uint32_t*>(pic.Bits()),
                                   ORIENTATION_BOTLEFT, 1))
        return SPI_OUT_OF_ORDER;
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;
    // libtiff hands back associated (premultiplied) alpha: add the white.
    pic.PackFrom32([](const uint8_t* in, uint8_t* out) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        const unsigned white = 255 - TIFFGetA(v);
        out[0] = uint8_t(std::min(255u, TIFFGetB(v) + white));
        out[1] = uint8_t(std::min(255u, TIFFGetG(v) + white));
        out[2] = uint8_t(std::min(255u, TIFFGetR(v) + white));
    });
    if (spi::WantsColours(flag)) ApplyProfile(t.get(), pic);
    if (!spi::MakeUpright(pic, orientation)) return SPI_NO_MEMORY;
    return pic.HandOver(phInfo, phBits);
}

// Opens the file and hands `answer` the picture's stored size; the
// plug-in's status otherwise.
template <class Answer> int ReadHeader(const char* buf, long len, unsigned flag, Answer answer) {
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    Memory mem;
    TiffPtr t = Open(in, mem);
    if (!t) return SPI_NOT_SUPPORT;
    uint32_t w, h;
    if (!Size(t.get(), w, h)) return SPI_OUT_OF_ORDER;
    answer(in, t.get(), w, h);
    return SPI_ALL_RIGHT;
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
    return ReadHeader(buf, len, flag,
                      [info, flag](const spi::Input&, TIFF* t, uint32_t w, uint32_t h) {
                          if (OrientationSwapsSides(Orientation(t, flag))) std::swap(w, h);
                          spi::FillInfo(info, int(w), int(h));
                      });
}

// The file, the picture with room for 32-bit decoding, libtiff's buffers
// (at most a quarter of the picture cap, and never more than the picture
// itself is taken here) and a second picture to turn into.
SPI_EXPORT int GetPictureMemory(const char* buf, long len, unsigned flag, uint64_t* bytes) {
    if (!bytes) return SPI_OTHER_ERROR;
    return ReadHeader(
        buf, len, flag, [bytes, flag](const spi::Input& in, TIFF* t, uint32_t w, uint32_t h) {
            const uint64_t picture = spi::PictureBytes(w, h, true);
            const uint64_t strip = std::max<uint64_t>(
                uint64_t(TIFFStripSize(t)), TIFFIsTiled(t) ? uint64_t(TIFFTileSize(t)) : 0);
            *bytes = in.size + picture + std::min(strip, picture) +
                     (Orientation(t, flag) > 1 ? spi::PictureBytes(w, h) : 0);
        });
}

SPI_EXPORT int GetPluginThreading() {
    return SPI_THREADS_PARALLEL;
}

SPI_EXPORT int GetPicture(const char* buf, long len, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits,
                          SPI_PROGRESS cb, intptr_t data) {
    if (!phInfo || !phBits) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    return Decode(in, flag, phInfo, phBits, cb, data);
}
