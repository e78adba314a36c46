// WebP pictures through libwebp: still pictures, lossy or lossless,
// transparency over white. Animated files are refused.

#include "PluginCommon.h"

#include <cstring>
#include <iterator>
#include <webp/decode.h>

namespace {

const char* const kInfo[] = {"00IN", "WebP reader (libwebp)", "*.webp", "WebP file"};

bool IsWebp(const uint8_t* p) {
    return std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0;
}

int Features(const spi::Input& in, WebPBitstreamFeatures& f) {
    if (in.size < 12 || !IsWebp(in.data)) return SPI_NOT_SUPPORT;
    if (WebPGetFeatures(in.data, in.size, &f) != VP8_STATUS_OK) return SPI_OUT_OF_ORDER;
    if (f.has_animation) return SPI_NOT_SUPPORT;
    if (!spi::AcceptableSize(f.width, f.height)) return SPI_OUT_OF_ORDER;
    return SPI_ALL_RIGHT;
}

int Decode(const spi::Input& in, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb, intptr_t data) {
    WebPBitstreamFeatures f;
    if (int r = Features(in, f); r != SPI_ALL_RIGHT) return r;
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    int w = 0, h = 0;
    uint8_t* rgba = WebPDecodeRGBA(in.data, in.size, &w, &h);
    if (!rgba) return SPI_OUT_OF_ORDER;
    spi::Picture24 pic(w, h);
    if (pic.ok()) {
        for (int y = 0; y < h; ++y) {
            const uint8_t* s = rgba + size_t(y) * size_t(w) * 4;
            uint8_t* d = pic.Row(y);
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                d[0] = spi::OverWhite(s[2], s[3]);
                d[1] = spi::OverWhite(s[1], s[3]);
                d[2] = spi::OverWhite(s[0], s[3]);
            }
        }
    }
    WebPFree(rgba);
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;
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
    spi::FillInfo(info, f.width, f.height);
    return SPI_ALL_RIGHT;
}

SPI_EXPORT int GetPicture(const char* buf, long len, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits,
                          SPI_PROGRESS cb, intptr_t data) {
    if (!phInfo || !phBits) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    return Decode(in, phInfo, phBits, cb, data);
}
