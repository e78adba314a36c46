/*
 * Reduces 24-bit pictures to a palette of at most 256 colours, through a library found at run time
 * or with the median cut. The library path copies the picture to RGBA, quantizes it, then has
 * MapBoth write palette indices and build the plain and dithered pictures from the one result.
 * IqReducer keeps the RGBA copy and a 256-colour result between calls, so that a smaller palette
 * is chosen from a short weighted list of colours instead of from all the pixels.
 */
#include "image/ReduceDibColorsIq.h"

#include "image/DibPtr.h"
#include "image/ImageQuantLibrary.h"
#include "image/MedianCutQuantizer.h"
#include "image/PaletteDib.h"
#include "image/PixelIndex.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The library's functions; only called once an entry point has found it loaded.
const ImageQuantFunctions& Iq() {
    return *LoadImageQuant();
}

// This and the deleters below let unique_ptr give a library object back through the library's own
// destroy function, so the early returns need no clean-up.
struct AttrDeleter {
    void operator()(liq_attr* p) const { Iq().liq_attr_destroy(p); }
};
struct ImageDeleter {
    void operator()(liq_image* p) const { Iq().liq_image_destroy(p); }
};
struct ResultDeleter {
    void operator()(liq_result* p) const { Iq().liq_result_destroy(p); }
};
struct HistogramDeleter {
    void operator()(liq_histogram* p) const { Iq().liq_histogram_destroy(p); }
};

// The picture as the library reads it: red, green, blue, alpha.
bool ToRgba(HDIB dib, std::vector<uint8_t>* rgba) {
    const int w = DibWidth(dib), h = DibHeight(dib);
    try {
        rgba->resize(size_t(w) * size_t(h) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = DibPixelPtrTopDown(dib, 0, y);
        uint8_t* o = rgba->data() + size_t(y) * size_t(w) * 4;
        // DIB pixels are stored blue first, so bytes 10, 20, 30 become 30, 20, 10, 255, the last
        // being opaque alpha.
        for (int x = 0; x < w; ++x, p += 3, o += 4)
            o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255;
    }
    return true;
}

// The plain and dithered mappings of `result`'s palette, each only when its
// pointer is given.
bool MapBoth(liq_result* result, liq_image* image, int w, int h, HDIB* plain, HDIB* dithered) {
    std::vector<uint8_t> indices;
    try {
        indices.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Both pictures are held here until the end, so a failure on the second frees the first and
    // leaves the caller's pointers as they were.
    DibPtr made[2];
    for (int k = 0; k < 2; ++k) {
        if (!(k ? dithered : plain)) continue;
        // k is 0 for the plain mapping and 1 for the dithered one. The level stays with the
        // result, so it is set even for the plain mapping: IqReducer maps its parent result
        // repeatedly, and an earlier call may have left it at 1.
        Iq().liq_set_dithering_level(result, k ? 1.0f : 0.0f);
        if (Iq().liq_write_remapped_image(result, image, indices.data(), indices.size()) != LIQ_OK)
            return false;
        // The palette is final only once an image has been remapped.
        const liq_palette* pal = Iq().liq_get_palette(result);
        // The count must fit the 256-entry array filled below, and an empty palette could not
        // colour a pixel.
        if (!pal || pal->count < 1 || pal->count > 256) return false;
        RGBQUAD palette[256]{};
        for (unsigned i = 0; i < pal->count; ++i)
            palette[i] = RGBQUAD{pal->entries[i].b, pal->entries[i].g, pal->entries[i].r, 0};
        made[k].reset(MakePaletteDib(w, h, palette, int(pal->count), indices.data()));
        if (!made[k]) return false;
    }
    if (plain) *plain = made[0].release();
    if (dithered) *dithered = made[1].release();
    return true;
}

// Runs the library on the calling thread only while it lives (nothing to
// hold when the library is missing: the quantizer then fails anyway).
class OneThread {
  public:
    OneThread() : m_loaded(LoadImageQuant() != nullptr) {
        if (!m_loaded) return;
        // The OpenMP thread count would outlast this object, so the former value is kept for the
        // destructor to put back.
        m_saved = Iq().omp_get_max_threads();
        Iq().omp_set_num_threads(1);
    }
    ~OneThread() {
        if (m_loaded) Iq().omp_set_num_threads(m_saved);
    }

  private:
    bool m_loaded;
    int m_saved = 1;
};

} // namespace

HDIB ReduceDibColorsIq(HDIB dib, int n, bool dither) {
    HDIB out = nullptr;
    // Only the wanted mapping is asked for. The result can be ignored because out is set only on
    // success and stays null otherwise.
    ReduceDibColorsIqBoth(dib, n, dither ? nullptr : &out, dither ? &out : nullptr);
    return out;
}

HDIB ReduceDibColorsIqAlone(HDIB dib, int n, bool dither) {
    // Must stay alive across the whole reduction; the former thread count returns when it goes out
    // of scope.
    OneThread one;
    return ReduceDibColorsIq(dib, n, dither);
}

bool ReduceDibColorsIqBoth(HDIB dib, int n, HDIB* plain, HDIB* dithered) {
    // Cleared before the first check, so that every false return leaves null behind.
    if (plain) *plain = nullptr;
    if (dithered) *dithered = nullptr;
    if (!dib || DibBitCount(dib) != 24) return false;
    const int w = DibWidth(dib), h = DibHeight(dib);
    if (w <= 0 || h <= 0 || !LoadImageQuant()) return false;
    // The library's image refers to this buffer rather than copying it, so it is declared before
    // the image and therefore outlives it.
    std::vector<uint8_t> rgba;
    if (!ToRgba(dib, &rgba)) return false;
    std::unique_ptr<liq_attr, AttrDeleter> attr(Iq().liq_attr_create());
    // An n of 1 is raised to 2 and an n of 1000 lowered to 256, the range the library accepts.
    if (!attr || Iq().liq_set_max_colors(attr.get(), std::clamp(n, 2, 256)) != LIQ_OK ||
        Iq().liq_set_speed(attr.get(), kIqSpeed) != LIQ_OK)
        return false;
    std::unique_ptr<liq_image, ImageDeleter> image(
        Iq().liq_image_create_rgba(attr.get(), rgba.data(), w, h, 0));
    if (!image) return false;
    liq_result* raw = nullptr;
    if (Iq().liq_image_quantize(image.get(), attr.get(), &raw) != LIQ_OK || !raw) return false;
    std::unique_ptr<liq_result, ResultDeleter> result(raw);
    return MapBoth(result.get(), image.get(), w, h, plain, dithered);
}

// Members are destroyed in reverse order, so image goes before the rgba buffer it reads from. Keep
// that order when adding or moving members.
struct IqReducer::State {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    std::unique_ptr<liq_attr, AttrDeleter> attr;
    std::unique_ptr<liq_image, ImageDeleter> image;
    std::unique_ptr<liq_result, ResultDeleter> parent; // the 256-colour palette
    // The parent's entries, weighted by the pixels each took.
    std::vector<liq_histogram_entry> weighted;
};

// m_state is set only by the last statement, so any early return leaves it null, which is how
// Reduce recognises a picture that could not be taken in.
IqReducer::IqReducer(HDIB dib) : m_state(nullptr) {
    if (!dib || DibBitCount(dib) != 24 || DibWidth(dib) <= 0 || DibHeight(dib) <= 0 ||
        !LoadImageQuant())
        return;
    OneThread one;
    auto s = std::make_unique<State>();
    s->w = DibWidth(dib), s->h = DibHeight(dib);
    if (!ToRgba(dib, &s->rgba)) return;
    s->attr.reset(Iq().liq_attr_create());
    if (!s->attr || Iq().liq_set_max_colors(s->attr.get(), 256) != LIQ_OK ||
        Iq().liq_set_speed(s->attr.get(), kIqSpeed) != LIQ_OK)
        return;
    s->image.reset(Iq().liq_image_create_rgba(s->attr.get(), s->rgba.data(), s->w, s->h, 0));
    liq_result* raw = nullptr;
    if (!s->image || Iq().liq_image_quantize(s->image.get(), s->attr.get(), &raw) != LIQ_OK || !raw)
        return;
    s->parent.reset(raw);
    HDIB plain = nullptr;
    // This plain mapping is made only to count the pixels that fall to each palette entry; mapped
    // frees it on return.
    if (!MapBoth(raw, s->image.get(), s->w, s->h, &plain, nullptr)) return;
    DibPtr mapped(plain);
    const RGBQUAD* table = DibColorTable(plain);
    const int count = DibColorCount(plain), bits = DibBitCount(plain);
    std::vector<unsigned> taken(size_t(count), 0);
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = DibPixelPtrTopDown(plain, 0, y);
        for (int x = 0; x < s->w; ++x) {
            // The pixel width varies with the palette's length, so indices are read through the
            // picture's own bit count.
            const unsigned i = ReadPixelIndex(row, x, bits);
            if (int(i) < count) ++taken[i];
        }
    }
    try {
        // Entries that no pixel took are left out: counts of 5, 0 and 3 give two weighted colours,
        // with weights 5 and 3.
        for (int i = 0; i < count; ++i)
            if (taken[size_t(i)])
                s->weighted.push_back(liq_histogram_entry{
                    liq_color{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 255},
                    taken[size_t(i)]});
    } catch (const std::bad_alloc&) {
        return;
    }
    m_state = s.release();
}

IqReducer::~IqReducer() {
    delete m_state;
}

bool IqReducer::Reduce(int n, HDIB* plain, HDIB* dithered) {
    if (plain) *plain = nullptr;
    if (dithered) *dithered = nullptr;
    if (!m_state) return false;
    OneThread one;
    State& s = *m_state;
    n = std::clamp(n, 2, 256);
    // All the colours in use already fit, so no new palette is needed: with 200 weighted colours,
    // n = 256 maps the parent result again, while n = 16 goes on to the histogram.
    if (n >= int(s.weighted.size()))
        return MapBoth(s.parent.get(), s.image.get(), s.w, s.h, plain, dithered);
    std::unique_ptr<liq_attr, AttrDeleter> attr(Iq().liq_attr_create());
    if (!attr || Iq().liq_set_max_colors(attr.get(), n) != LIQ_OK ||
        Iq().liq_set_speed(attr.get(), kIqSpeed) != LIQ_OK)
        return false;
    // Choosing the palette here works on at most 256 weighted colours, whatever the picture's
    // size; the pixels come in again only when MapBoth maps them.
    std::unique_ptr<liq_histogram, HistogramDeleter> histogram(
        Iq().liq_histogram_create(attr.get()));
    liq_result* raw = nullptr;
    if (!histogram ||
        Iq().liq_histogram_add_colors(histogram.get(), attr.get(), s.weighted.data(),
                                      int(s.weighted.size()), 0) != LIQ_OK ||
        Iq().liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK || !raw)
        return false;
    std::unique_ptr<liq_result, ResultDeleter> result(raw);
    return MapBoth(result.get(), s.image.get(), s.w, s.h, plain, dithered);
}

HDIB ReduceDibColorsNearest(HDIB dib, int n) {
    if (!dib || DibBitCount(dib) != 24) return nullptr;
    const int w = DibWidth(dib), h = DibHeight(dib);
    CMedianCutQuantizer q;
    if (!q.Build(DibBits(dib), w, h, std::clamp(n, 2, 256))) return nullptr;
    std::vector<uint8_t> indices;
    try {
        indices.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = DibPixelPtrTopDown(dib, 0, y);
        // Indices are packed top row first with no padding, unlike DIB rows: in a picture 10 wide,
        // pixel (3, 2) is at index 23.
        uint8_t* o = indices.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x, p += 3)
            o[x] = uint8_t(q.MapPixel(p));
    }
    RGBQUAD palette[256];
    const int k = q.BoxCount();
    for (int i = 0; i < k; ++i)
        palette[i] = q.PaletteColor(i);
    return MakePaletteDib(w, h, palette, k, indices.data());
}
