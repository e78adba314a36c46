// HEIF pictures (HEIC and AVIF) through libheif: the primary image with its
// transformations (rotation, mirror, crop) and grid, deeper samples brought
// to 8 bits, transparency over white, its colour profile (ICC or nclx)
// converted to sRGB.

#include "HeifItemCount.h"
#include "PluginCommon.h"
#include "image/IccToSrgb.h"
#include "image/Orientation.h"

#include <cstring>
#include <iterator>
#include <libheif/heif.h>
#include <memory>
#include <vector>

namespace {

const char* const kInfo[] = {"00IN", "HEIF reader (libheif)", "*.heic;*.heif;*.avif",
                             "HEIF・AVIF 画像"};

bool IsHeif(const uint8_t* p, size_t size) {
    if (size < 12 || std::memcmp(p + 4, "ftyp", 4) != 0) return false;
    const heif_filetype_result r = heif_check_filetype(p, int(std::min<size_t>(size, 1 << 20)));
    return r == heif_filetype_yes_supported;
}

struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct NclxFree {
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The file and its primary image, both valid while this lives.
struct Primary {
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleFree> handle;
    int width = 0, height = 0; // with the transformations applied
    uint64_t decodeBytes = 0;  // the most decoding holds at once, the file included
};

// No picture is decoded whose decoding would hold more than this: the
// converter's default memory budget, which one picture alone must keep to.
constexpr uint64_t kMaxDecodeBytes = uint64_t(3) << 29; // 1.5 GiB

// libheif decodes the coded planes whole (a grid's tiles pasted into one
// picture; two bytes a sample above 8 bits; chroma counted at half the luma,
// between 4:2:0 and 4:4:4), turns them into 8-bit interleaved RGB(A) and
// frees the planes; the picture handed over is made while that RGB lives.
uint64_t DecodeBytes(heif_image_handle* h, size_t fileBytes) {
    const uint64_t coded = uint64_t(heif_image_handle_get_ispe_width(h)) *
                           uint64_t(heif_image_handle_get_ispe_height(h));
    const uint64_t pixels =
        uint64_t(heif_image_handle_get_width(h)) * uint64_t(heif_image_handle_get_height(h));
    const bool alpha = heif_image_handle_has_alpha_channel(h) != 0;
    const uint64_t sample = heif_image_handle_get_luma_bits_per_pixel(h) > 8 ? 2 : 1;
    const uint64_t planes = coded * sample * (alpha ? 3 : 2);
    const uint64_t rgb = pixels * (alpha ? 4 : 3);
    return fileBytes + planes + rgb +
           spi::PictureBytes(heif_image_handle_get_width(h), heif_image_handle_get_height(h));
}

int Open(const spi::Input& in, Primary& p) {
    if (!IsHeif(in.data, in.size)) return SPI_NOT_SUPPORT;
    if (!spi::HeifItemsWithinLimits(in.data, in.size)) return SPI_OUT_OF_ORDER;
    p.context.reset(heif_context_alloc());
    if (!p.context) return SPI_NO_MEMORY;
    // libheif refuses larger pictures itself, before it allocates for them.
    heif_context_set_maximum_image_size_limit(p.context.get(), 16384);
    if (heif_context_read_from_memory_without_copy(p.context.get(), in.data, in.size, nullptr)
            .code != heif_error_Ok)
        return SPI_OUT_OF_ORDER;
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(p.context.get(), &h).code != heif_error_Ok || !h)
        return SPI_OUT_OF_ORDER;
    p.handle.reset(h);
    p.width = heif_image_handle_get_width(h);
    p.height = heif_image_handle_get_height(h);
    // The decoder holds the coded picture (before any crop) as 4-byte pixels
    // at most, besides the picture handed over.
    const int codedW = heif_image_handle_get_ispe_width(h);
    const int codedH = heif_image_handle_get_ispe_height(h);
    if (!spi::AcceptableSize(p.width, p.height, 4) || !spi::AcceptableSize(codedW, codedH, 4))
        return SPI_OUT_OF_ORDER;
    p.decodeBytes = DecodeBytes(h, in.size);
    if (p.decodeBytes > kMaxDecodeBytes) return SPI_NO_MEMORY;
    return SPI_ALL_RIGHT;
}

void ApplyProfile(heif_image_handle* h, spi::Picture24& pic) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        std::vector<uint8_t> icc(heif_image_handle_get_raw_color_profile_size(h));
        if (!icc.empty() &&
            heif_image_handle_get_raw_color_profile(h, icc.data()).code == heif_error_Ok)
            IccRowsToSrgb(pic.Rows(), icc.data(), icc.size(), false);
        return;
    }
    // libheif may fail (reserved primaries, say) with the record allocated.
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error e = heif_image_handle_get_nclx_color_profile(h, &nclx);
    std::unique_ptr<heif_color_profile_nclx, NclxFree> hold(nclx);
    if (e.code != heif_error_Ok || !nclx) return;
    const float xy[8] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                         nclx->color_primary_green_x, nclx->color_primary_green_y,
                         nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                         nclx->color_primary_white_x, nclx->color_primary_white_y};
    PrimariesRowsToSrgb(pic.Rows(), xy, int(nclx->transfer_characteristics));
}

int Decode(const spi::Input& in, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb,
           intptr_t data) {
    Primary p;
    if (int r = Open(in, p); r != SPI_ALL_RIGHT) return r;
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    const bool alpha = heif_image_handle_has_alpha_channel(p.handle.get()) != 0;
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(p.handle.get()) != 0;
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return SPI_NO_MEMORY;
    options->ignore_transformations = spi::WantsOrientation(flag) ? 0 : 1;
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(
        p.handle.get(), &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageFree> image(decoded);
    if (e.code != heif_error_Ok || !image) return SPI_OUT_OF_ORDER;
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;

    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bpp = heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved);
    const int n = alpha ? 4 : 3;
    if (!plane || w <= 0 || h <= 0 || bpp != n * 8 || stride < w * n) return SPI_OUT_OF_ORDER;
    spi::Picture24 pic(w, h);
    if (!pic.ok()) return SPI_NO_MEMORY;
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = plane + size_t(y) * size_t(stride);
        uint8_t* d = pic.Row(y);
        for (int x = 0; x < w; ++x, s += n, d += 3) {
            if (!alpha) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
            } else if (premultiplied) {
                const unsigned white = 255u - s[3];
                d[0] = uint8_t(std::min(255u, s[2] + white));
                d[1] = uint8_t(std::min(255u, s[1] + white));
                d[2] = uint8_t(std::min(255u, s[0] + white));
            } else {
                d[0] = spi::OverWhite(s[2], s[3]);
                d[1] = spi::OverWhite(s[1], s[3]);
                d[2] = spi::OverWhite(s[0], s[3]);
            }
        }
    }
    image.reset();
    if (spi::WantsColours(flag)) ApplyProfile(p.handle.get(), pic);
    return pic.HandOver(phInfo, phBits);
}

} // namespace

SPI_EXPORT int GetPluginInfo(int infono, char* buf, int buflen) {
    return spi::AnswerInfo(infono, buf, buflen, kInfo, int(std::size(kInfo)));
}

SPI_EXPORT int IsSupported(const char*, uintptr_t dw) {
    return dw && IsHeif(reinterpret_cast<const uint8_t*>(dw), SPI_HEAD_BYTES) ? 1 : 0;
}

SPI_EXPORT int GetPictureInfo(const char* buf, long len, unsigned flag, SusiePictureInfo* info) {
    if (!info) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    Primary p;
    if (int r = Open(in, p); r != SPI_ALL_RIGHT) return r;
    int w = p.width, h = p.height;
    if (!spi::WantsOrientation(flag)) {
        w = heif_image_handle_get_ispe_width(p.handle.get());
        h = heif_image_handle_get_ispe_height(p.handle.get());
    }
    spi::FillInfo(info, w, h);
    return SPI_ALL_RIGHT;
}

SPI_EXPORT int GetPictureMemory(const char* buf, long len, unsigned flag, uint64_t* bytes) {
    if (!bytes) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    Primary p;
    if (int r = Open(in, p); r != SPI_ALL_RIGHT) return r;
    *bytes = p.decodeBytes;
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
