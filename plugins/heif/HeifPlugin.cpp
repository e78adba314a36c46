// HEIF pictures (HEIC and AVIF) through libheif: the primary image with its
// transformations (rotation, mirror, crop) and grid, deeper samples brought
// to 8 bits, transparency over white, its colour profile (ICC or nclx)
// converted to sRGB.

#include "HeifGrid.h"
#include "HeifItemCount.h"
#include "PluginCommon.h"
#include "image/IccToSrgb.h"
#include "image/Orientation.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <libheif/heif.h>
#include <memory>
#include <mutex>
#include <thread>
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

// Decodes `h` into `pic`: the part `crop` of the decoded picture (all of it
// when null), transparency over white.
int DecodeInto(heif_image_handle* handle, bool transform, const spi::HeifRect* crop,
               spi::Picture24& pic) {
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool premultiplied = heif_image_handle_is_premultiplied_alpha(handle) != 0;
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    if (!options) return SPI_NO_MEMORY;
    options->ignore_transformations = transform ? 0 : 1;
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(
        handle, &decoded, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageFree> image(decoded);
    if (e.code != heif_error_Ok || !image) return SPI_OUT_OF_ORDER;

    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int bpp = heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved);
    const int n = alpha ? 4 : 3;
    if (!plane || w <= 0 || h <= 0 || bpp != n * 8 || stride < w * n) return SPI_OUT_OF_ORDER;
    const spi::HeifRect part = crop ? *crop : spi::HeifRect{0, 0, w, h};
    if (part.Empty() || part.left < 0 || part.top < 0 || part.right > w || part.bottom > h)
        return SPI_OUT_OF_ORDER;
    spi::Picture24 out(int(part.right - part.left), int(part.bottom - part.top));
    if (!out.ok()) return SPI_NO_MEMORY;
    for (int y = 0; y < out.Height(); ++y) {
        const uint8_t* s = plane + size_t(part.top + y) * size_t(stride) + size_t(part.left) * n;
        uint8_t* d = out.Row(y);
        for (int x = 0; x < out.Width(); ++x, s += n, d += 3) {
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
    pic.Swap(out);
    return SPI_ALL_RIGHT;
}

int Decode(const spi::Input& in, unsigned flag, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb,
           intptr_t data) {
    Primary p;
    if (int r = Open(in, p); r != SPI_ALL_RIGHT) return r;
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    spi::Picture24 pic(0, 0);
    if (int r = DecodeInto(p.handle.get(), spi::WantsOrientation(flag), nullptr, pic);
        r != SPI_ALL_RIGHT)
        return r;
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;
    if (spi::WantsColours(flag)) ApplyProfile(p.handle.get(), pic);
    return pic.HandOver(phInfo, phBits);
}

// The smallest thumbnail that holds `sel` (of the full picture, `fullW` x
// `fullH`) at `minW` x `minH` or more and shows the whole picture in its
// shape (to within a pixel); null when none does.
std::unique_ptr<heif_image_handle, HandleFree> ThumbnailFor(heif_image_handle* primary,
                                                            bool upright, const spi::HeifRect& sel,
                                                            int64_t fullW, int64_t fullH,
                                                            int64_t minW, int64_t minH) {
    std::unique_ptr<heif_image_handle, HandleFree> best;
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || minW <= 0 || minH <= 0) return best;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), count);
    for (int i = 0; i < listed; ++i) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[size_t(i)], &t).code != heif_error_Ok)
            continue;
        std::unique_ptr<heif_image_handle, HandleFree> hold(t);
        const int64_t tw =
            upright ? heif_image_handle_get_width(t) : heif_image_handle_get_ispe_width(t);
        const int64_t th =
            upright ? heif_image_handle_get_height(t) : heif_image_handle_get_ispe_height(t);
        if (tw <= 0 || th <= 0 || heif_image_handle_has_alpha_channel(t)) continue;
        // Its shape: tw / th within one thumbnail pixel of fullW / fullH.
        if (std::abs(tw * fullH - th * fullW) > std::max(fullW, fullH)) continue;
        if ((sel.right - sel.left) * tw < minW * fullW ||
            (sel.bottom - sel.top) * th < minH * fullH)
            continue;
        if (best && heif_image_handle_get_width(best.get()) <= heif_image_handle_get_width(t))
            continue;
        best = std::move(hold);
    }
    return best;
}

// Quarter turns anticlockwise as the orientation numbers of the upright code.
int OrientationOf(int quarterTurns) {
    static const int kOrientation[4] = {1, 8, 3, 6};
    return kOrientation[quarterTurns & 3];
}

// The tiles a rectangle of the stored grid touches, as a file of their own
// opened by libheif; `crop` is the rectangle within its picture.
struct GridPart {
    std::vector<uint8_t> file;
    std::unique_ptr<heif_context, ContextFree> context;
    std::unique_ptr<heif_image_handle, HandleFree> handle;
    spi::HeifRect crop;
};

// SPI_NOT_SUPPORT when the file's layout does not allow it, or `stored` takes
// every tile and `allowWhole` is false (the whole decode is then no dearer).
// `oneThread`: libheif decodes the tiles on the calling thread alone.
int OpenGridPart(const spi::Input& in, const spi::HeifGridPicture& grid,
                 const spi::HeifRect& stored, bool allowWhole, bool oneThread, GridPart& part) {
    spi::HeifRect covered;
    if (!spi::SubGridFile(in.data, in.size, grid, stored, &part.file, &covered))
        return SPI_NOT_SUPPORT;
    if (!allowWhole && covered.right - covered.left == grid.layout.width &&
        covered.bottom - covered.top == grid.layout.height)
        return SPI_NOT_SUPPORT;
    part.context.reset(heif_context_alloc());
    if (!part.context) return SPI_NO_MEMORY;
    heif_context_set_maximum_image_size_limit(part.context.get(), 16384);
    if (oneThread) heif_context_set_max_decoding_threads(part.context.get(), 0);
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_memory_without_copy(part.context.get(), part.file.data(),
                                                   part.file.size(), nullptr)
                .code != heif_error_Ok ||
        heif_context_get_primary_image_handle(part.context.get(), &handle).code != heif_error_Ok)
        return SPI_OUT_OF_ORDER;
    part.handle.reset(handle);
    part.crop = spi::HeifRect{stored.left - covered.left, stored.top - covered.top,
                              stored.right - covered.left, stored.bottom - covered.top};
    return SPI_ALL_RIGHT;
}

// The rectangle `stored` of the stored grid from the tiles it touches alone.
int DecodeStoredPart(const spi::Input& in, const spi::HeifGridPicture& grid,
                     const spi::HeifRect& stored, spi::Picture24& pic) {
    GridPart part;
    if (int r = OpenGridPart(in, grid, stored, false, false, part); r != SPI_ALL_RIGHT) return r;
    return DecodeInto(part.handle.get(), false, &part.crop, pic);
}

// Sums of blue, green and red over the blocks of a shrunk picture.
struct BlockSums {
    int64_t width = 0, height = 0, k = 1;
    std::vector<uint32_t> sums, counts;
    std::mutex lock;
    // Adds the RGB rows of `part` (rows `top` on of the shrunk rectangle).
    void Add(const uint8_t* plane, int stride, const spi::HeifRect& part, int64_t top) {
        const std::lock_guard<std::mutex> hold(lock);
        for (int64_t y = part.top; y < part.bottom; ++y) {
            const size_t row = size_t((top + y - part.top) / k) * size_t(width);
            const uint8_t* s = plane + size_t(y) * size_t(stride) + size_t(part.left) * 3;
            for (int64_t x = 0; x < part.right - part.left; ++x, s += 3) {
                const size_t at = row + size_t(x / k);
                uint32_t* sum = &sums[at * 3];
                sum[0] += s[2], sum[1] += s[1], sum[2] += s[0];
                ++counts[at];
            }
        }
    }
};

// The rectangle `stored` shrunk `k` times (each pixel the mean of a k x k
// block, fewer at the far edges), decoded a row of tiles at a time on two
// threads, so that no more than two rows of decoded tiles are held besides
// the small result.
int DecodeStoredShrunk(const spi::Input& in, const spi::HeifGridPicture& grid,
                       const spi::HeifRect& stored, int k, spi::Picture24& pic) {
    BlockSums blocks;
    blocks.k = k;
    blocks.width = (stored.right - stored.left + k - 1) / k;
    blocks.height = (stored.bottom - stored.top + k - 1) / k;
    if (!spi::AcceptableSize(blocks.width, blocks.height)) return SPI_NO_MEMORY;
    const size_t cells = size_t(blocks.width) * size_t(blocks.height);
    blocks.sums.assign(cells * 3, 0);
    blocks.counts.assign(cells, 0);
    std::vector<spi::HeifRect> bands;
    for (int64_t top = stored.top; top < stored.bottom;) {
        const int64_t bottom =
            std::min(stored.bottom, (top / grid.tileHeight + 1) * grid.tileHeight);
        bands.push_back(spi::HeifRect{stored.left, top, stored.right, bottom});
        top = bottom;
    }
    std::atomic<size_t> next{0};
    std::atomic<int> failure{SPI_ALL_RIGHT};
    const auto work = [&] {
        for (size_t b = next++; b < bands.size() && failure == SPI_ALL_RIGHT; b = next++) {
            GridPart part;
            int r = OpenGridPart(in, grid, bands[b], true, true, part);
            std::unique_ptr<heif_decoding_options, OptionsFree> options(
                heif_decoding_options_alloc());
            heif_image* decoded = nullptr;
            if (r == SPI_ALL_RIGHT && options) {
                options->ignore_transformations = 1;
                options->convert_hdr_to_8bit = 1;
                if (heif_decode_image(part.handle.get(), &decoded, heif_colorspace_RGB,
                                      heif_chroma_interleaved_RGB, options.get())
                        .code != heif_error_Ok)
                    r = SPI_OUT_OF_ORDER;
            }
            std::unique_ptr<heif_image, ImageFree> image(decoded);
            int stride = 0;
            const uint8_t* plane =
                image
                    ? heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride)
                    : nullptr;
            if (r == SPI_ALL_RIGHT &&
                (!plane ||
                 heif_image_get_bits_per_pixel(image.get(), heif_channel_interleaved) != 24 ||
                 heif_image_get_width(image.get(), heif_channel_interleaved) < part.crop.right ||
                 heif_image_get_height(image.get(), heif_channel_interleaved) < part.crop.bottom))
                r = SPI_OUT_OF_ORDER;
            if (r != SPI_ALL_RIGHT) {
                failure = r;
                return;
            }
            blocks.Add(plane, stride, part.crop, bands[b].top - stored.top);
        }
    };
    std::thread helper(work);
    work();
    helper.join();
    if (failure != SPI_ALL_RIGHT) return failure;
    spi::Picture24 out{int(blocks.width), int(blocks.height)};
    if (!out.ok()) return SPI_NO_MEMORY;
    for (int y = 0; y < out.Height(); ++y) {
        uint8_t* d = out.Row(y);
        for (int x = 0; x < out.Width(); ++x, d += 3) {
            const size_t at = size_t(y) * size_t(blocks.width) + size_t(x);
            const uint32_t n = std::max<uint32_t>(blocks.counts[at], 1);
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t((blocks.sums[at * 3 + size_t(c)] + n / 2) / n);
        }
    }
    pic.Swap(out);
    return SPI_ALL_RIGHT;
}

// The part `sel` of the upright grid `grid`, `k` times smaller (each pixel the
// mean of a k x k block) when k > 1, from the tiles `sel` touches alone.
int DecodeGridPart(const spi::Input& in, const spi::HeifGridPicture& grid, bool upright,
                   const spi::HeifRect& sel, int k, spi::Picture24& pic) {
    const int turns = upright ? grid.quarterTurns : 0;
    const spi::HeifRect stored = spi::StoredRect(sel, turns, grid.layout.width, grid.layout.height);
    const int r = k > 1 ? DecodeStoredShrunk(in, grid, stored, k, pic)
                        : DecodeStoredPart(in, grid, stored, pic);
    if (r != SPI_ALL_RIGHT) return r;
    return spi::MakeUpright(pic, OrientationOf(turns)) ? SPI_ALL_RIGHT : SPI_NO_MEMORY;
}

// How many times smaller than `sel` a picture may be that still holds it at
// minW x minH (1 without a size); at most 32.
int ShrinkFactor(const spi::HeifRect& sel, int64_t minW, int64_t minH) {
    if (minW <= 0 || minH <= 0) return 1;
    const int64_t k = std::min((sel.right - sel.left) / minW, (sel.bottom - sel.top) / minH);
    return int(std::clamp<int64_t>(k, 1, 32));
}

int DecodeRegion(const spi::Input& in, unsigned flag, const SpiRegionRequest& want,
                 SpiRegionAnswer* got, HLOCAL* phInfo, HLOCAL* phBits, SPI_PROGRESS cb,
                 intptr_t data) {
    Primary p;
    if (int r = Open(in, p); r != SPI_ALL_RIGHT) return r;
    const bool upright = spi::WantsOrientation(flag);
    const int64_t fullW = upright ? p.width : heif_image_handle_get_ispe_width(p.handle.get());
    const int64_t fullH = upright ? p.height : heif_image_handle_get_ispe_height(p.handle.get());
    const spi::HeifRect sel{std::max<int64_t>(want.left, 0), std::max<int64_t>(want.top, 0),
                            std::min<int64_t>(want.right, fullW),
                            std::min<int64_t>(want.bottom, fullH)};
    if (!spi::Progress(cb, 0, 2, data)) return SPI_ABORT;
    spi::Picture24 pic(0, 0);
    spi::HeifRect shown{0, 0, fullW, fullH};
    heif_image_handle* colours = p.handle.get();
    std::unique_ptr<heif_image_handle, HandleFree> thumbnail;
    int r = SPI_NOT_SUPPORT;
    if (!sel.Empty())
        thumbnail =
            ThumbnailFor(p.handle.get(), upright, sel, fullW, fullH, want.minWidth, want.minHeight);
    if (thumbnail) {
        r = DecodeInto(thumbnail.get(), upright, nullptr, pic);
        colours = thumbnail.get();
    } else if (!sel.Empty() && !heif_image_handle_has_alpha_channel(p.handle.get())) {
        spi::HeifGridPicture grid;
        if (spi::ReadHeifGridPicture(in.data, in.size, &grid)) {
            const int64_t w = grid.layout.width, h = grid.layout.height;
            // The grid as libheif sees it, or the file is left to libheif whole.
            const spi::HeifRect all =
                spi::UprightRect(spi::HeifRect{0, 0, w, h}, upright ? grid.quarterTurns : 0, w, h);
            if (all.right == fullW && all.bottom == fullH) {
                r = DecodeGridPart(in, grid, upright, sel,
                                   ShrinkFactor(sel, want.minWidth, want.minHeight), pic);
                if (r == SPI_ALL_RIGHT) shown = sel;
            }
        }
    }
    if (r == SPI_NOT_SUPPORT) {
        shown = spi::HeifRect{0, 0, fullW, fullH};
        r = DecodeInto(p.handle.get(), upright, nullptr, pic);
    }
    if (r != SPI_ALL_RIGHT) return r;
    if (!spi::Progress(cb, 1, 2, data)) return SPI_ABORT;
    if (spi::WantsColours(flag)) ApplyProfile(colours, pic);
    *got = SpiRegionAnswer{int32_t(shown.left),   int32_t(shown.top), int32_t(shown.right),
                           int32_t(shown.bottom), int32_t(fullW),     int32_t(fullH)};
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

SPI_EXPORT int GetPictureRegion(const char* buf, long len, unsigned flag,
                                const SpiRegionRequest* want, SpiRegionAnswer* got, HLOCAL* phInfo,
                                HLOCAL* phBits, SPI_PROGRESS cb, intptr_t data) {
    if (!want || !got || !phInfo || !phBits) return SPI_OTHER_ERROR;
    spi::Input in;
    if (!spi::LoadInput(buf, len, flag, in)) return SPI_FILE_READ_ERROR;
    return DecodeRegion(in, flag, *want, got, phInfo, phBits, cb, data);
}
