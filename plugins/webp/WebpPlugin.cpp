// WebP pictures through libwebp: still pictures, lossy or lossless,
// transparency over white; the EXIF chunk's orientation and the ICCP profile
// applied unless the host says not to. Animated files are refused.

#include "PluginCommon.h"
#include "image/ExifOrientation.h"
#include "image/IccToSrgb.h"
#include "image/Orientation.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>
#include <webp/decode.h>
#include <webp/demux.h>

namespace {

const char* const kInfo[] = {"00IN", "WebP reader (libwebp)", "*.webp", "WebP 画像"};

bool IsWebp(const uint8_t* p) {
    return std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0;
}

int Features(const spi::Input& in, WebPBitstreamFeatures& f) {
    if (in.size < 12 || !IsWebp(in.data)) return SPI_NOT_SUPPORT;
    if (WebPGetFeatures(in.data, in.size, &f) != VP8_STATUS_OK) return SPI_OUT_OF_ORDER;
    if (f.has_animation) return SPI_NOT_SUPPORT;
    if (!spi::AcceptableSize(f.width, f.height, 4)) return SPI_OUT_OF_ORDER;
    // A lossless picture is held whole as 4-byte pixels inside libwebp as well
    // (for its back references); that copy stays within a quarter of the cap.
    if (f.format == 2 && uint64_t(f.width) * uint64_t(f.height) * 4 > spi::kMaxPictureBytes / 4)
        return SPI_OUT_OF_ORDER;
    return SPI_ALL_RIGHT;
}

// The EXIF orientation (1 when not wanted or not there) and the ICC profile
// (empty when not wanted or not there) of an extended file.
struct Recorded {
    int orientation = 1;
    std::vector<uint8_t> icc;
};

Recorded ReadRecorded(const spi::Input& in, unsigned flag) {
    Recorded r;
    const bool orientation = spi::WantsOrientation(flag), colours = spi::WantsColours(flag);
    if (!orientation && !colours) return r;
    const WebPData bytes = {in.data, in.size};
    WebPDemuxer* demux = WebPDemux(&bytes);
    if (!demux) return r;
    const uint32_t flags = WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS);
    WebPChunkIterator chunk;
    if (orientation && (flags & EXIF_FLAG) && WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        r.orientation = ExifOrientation(chunk.chunk.bytes, chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if (colours && (flags & ICCP_FLAG) && WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        r.icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return r;
}

int Decode(const spi::Input& in, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb,
           intptr_t data) {
    WebPBitstreamFeatures f;
    if (int r = Features(in, f); r != SPI_ALL_RIGHT) return r;
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    // libwebp decodes straight into the picture's own pixel block, bottom row
    // first, as blue, green, red, alpha; no second full-size buffer is made.
    spi::Picture24 pic(f.width, f.height, true);
    if (!pic.ok()) return SPI_NO_MEMORY;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return SPI_OTHER_ERROR;
    config.options.flip = 1;
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pic.Bits();
    config.output.u.RGBA.stride = f.width * 4;
    config.output.u.RGBA.size = size_t(f.width) * 4 * size_t(f.height);
    const VP8StatusCode status = WebPDecode(in.data, in.size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return SPI_OUT_OF_ORDER;
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;
    pic.PackFrom32([](const uint8_t* in, uint8_t* out) {
        out[0] = spi::OverWhite(in[0], in[3]);
        out[1] = spi::OverWhite(in[1], in[3]);
        out[2] = spi::OverWhite(in[2], in[3]);
    });
    const Recorded recorded = ReadRecorded(in, flag);
    if (!recorded.icc.empty())
        IccRowsToSrgb(pic.Rows(), recorded.icc.data(), recorded.icc.size(), false);
    if (!spi::MakeUpright(pic, recorded.orientation)) return SPI_NO_MEMORY;
    return pic.HandOver(phInfo, phBits);
}

} // namespace

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    return spi::AnswerInfo(infono, buf, buflen, kInfo, int(std::size(kInfo)));
}

SPI_EXPORT int IsSupported(const char*, uintptr_t dw) {
    return dw && IsWebp(reinterpret_cast<const uint8_t*>(dw)) ? 1 : 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, long len, unsigned flag, SusiePictureInfo* info) {
    if (!info) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    WebPBitstreamFeatures f;
    if (int r = Features(in, f); r != SPI_ALL_RIGHT) return r;
    if (OrientationSwapsSides(ReadRecorded(in, flag | SPI_KEEP_COLOURS).orientation))
        std::swap(f.width, f.height);
    spi::FillInfo(info, f.width, f.height);
    return SPI_ALL_RIGHT;
}

// The file, the picture with room for 32-bit decoding, libwebp's own
// 4-byte copy of a lossless picture, and a second picture to turn into.
SPI_EXPORT int GetPictureMemory(const char* buf, long len, unsigned flag, uint64_t* bytes) {
    if (!bytes) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    WebPBitstreamFeatures f;
    if (int r = Features(in, f); r != SPI_ALL_RIGHT) return r;
    const uint64_t pixels = uint64_t(f.width) * uint64_t(f.height);
    const int orientation = ReadRecorded(in, flag | SPI_KEEP_COLOURS).orientation;
    *bytes = in.size + spi::PictureBytes(f.width, f.height, true) +
             (f.format == 2 ? pixels * 4 : 0) +
             (orientation > 1 ? spi::PictureBytes(f.width, f.height) : 0);
    return SPI_ALL_RIGHT;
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
