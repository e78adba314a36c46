#include "phone/Fitting.h"

#include "image/BlurredPsnr.h"
#include "image/PaletteDib.h"
#include "image/ReduceDibColors.h"
#include "image/ReduceDibColorsIq.h"
#include "phone/CarrierRules.h"
#include "phone/PhoneImageFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr long kNoSize = LONG_MAX; // nothing could be made or encoded

// The candidate's bytes, kept: the one chosen is written as measured, never
// encoded again. kNoSize when it cannot be encoded.
long Encode(HDIB image, bool png, JpegSetting jpegSetting, std::vector<uint8_t>* bytes) {
    if (!image || !EncodePhoneImage(image, png, jpegSetting, bytes)) return kNoSize;
    return long(bytes->size());
}

bool Cancelled(const ReduceStageOptions& options) {
    return options.cancelled && options.cancelled();
}

// How a search for the largest fitting value aims its tries: `x` puts values
// on a scale where sizes grow about evenly, and `first` guesses from the
// size of `hi` alone before anything below is known.
struct SearchShape {
    double (*x)(double value);
    double (*fromX)(double x);
    double (*first)(int hi, double limitOverSize);
};

// Palette sizes grow about with the bits per pixel, log2 of the count, and
// faster towards large palettes: a count that fits is near hi × (limit /
// size(hi))², well within a few counts on photographs.
const SearchShape kPaletteShape{
    [](double v) { return std::log2(v); },
    [](double x) { return std::exp2(x); },
    [](int hi, double ratio) { return hi * ratio * ratio; },
};
const SearchShape kQualityShape{
    [](double v) { return v; },
    [](double x) { return x; },
    [](int hi, double ratio) { return hi * ratio; },
};

// The largest value in [lo, hi] whose size fits `limit`: the result fits and
// the next value up does not (or it is `hi`). When even `lo` does not fit,
// `lo` comes back with *fits = false. `size` gives the encoded size of a
// value's candidate; `known` holds sizes already measured, which bound the
// search before its first try. Each try is aimed where the line through the
// two bounds' sizes meets the limit, so a few tries find what halving from
// the ends takes eight or more for. Sizes bend away from that line, so it
// tends to land on the same side again and again, creeping by a value or
// two; after two such tries the next follows the line through those two,
// which bends with the sizes near the answer (halving the whole range would
// overshoot far), and after four the search halves, so it always ends in a
// few tries.
template <class Size>
int LargestFitting(int lo, int hi, long limit, const SearchShape& shape,
                   const std::map<int, long>& known, Size size, bool* fits) {
    *fits = true;
    int good = lo - 1; // the largest value known to fit; lo - 1: none yet
    long goodSize = 0;
    for (const auto& [v, bytes] : known)
        if (v >= lo && v <= hi && bytes <= limit && v > good) good = v, goodSize = bytes;
    int bad = hi + 1; // the smallest value above `good` known not to fit
    long badSize = kNoSize;
    for (const auto& [v, bytes] : known)
        if (v > good && v <= hi && bytes > limit && v < bad) bad = v, badSize = bytes;
    if (good == hi) return hi;
    if (bad > hi) {
        badSize = size(hi);
        if (badSize <= limit) return hi;
        bad = hi;
    }
    int run = 0; // tries in a row that moved the same end
    bool lastFit = false;
    int before = 0;      // where the end that moved last stood before that move,
    long beforeSize = 0; // and its size
    while (bad - good > 1) {
        double guess;
        const double b = shape.x(bad);
        if (badSize == kNoSize || run >= 4) {
            const double a = shape.x(std::max(good, lo));
            guess = shape.fromX((a + b) / 2); // nothing to aim with, or it keeps missing: halve
        } else if (run >= 2) {
            // The line through the moving end's last two places, which
            // follows the sizes' bend near them.
            const double moved = lastFit ? shape.x(good) : b;
            const long movedSize = lastFit ? goodSize : badSize;
            const double step = moved - shape.x(before);
            guess = movedSize != beforeSize
                        ? shape.fromX(moved + step * double(limit - movedSize) /
                                                  double(movedSize - beforeSize))
                        : shape.fromX(moved + 2 * step);
        } else if (good >= lo) {
            const double a = shape.x(good);
            guess = shape.fromX(a + (b - a) * double(limit - goodSize) /
                                        double(std::max(badSize - goodSize, 1L)));
        } else {
            guess = shape.first(bad, double(limit) / double(badSize));
        }
        const int m = std::clamp(int(guess), good + 1, bad - 1);
        const long sm = size(m);
        const bool fitsHere = sm <= limit;
        run = run > 0 && fitsHere == lastFit ? run + 1 : 1;
        lastFit = fitsHere;
        before = fitsHere ? good : bad;
        beforeSize = fitsHere ? goodSize : badSize;
        if (fitsHere)
            good = m, goodSize = sm;
        else
            bad = m, badSize = sm;
    }
    if (good < lo) {
        *fits = false;
        return lo;
    }
    return good;
}

// Palette candidates by colour count and diffusion, made once each and
// encoded only when their size is asked for. Each mapping is made only when
// its own search asks for it: a libimagequant remap costs about as much as
// the palette, and the dithered one does not depend on a plain one made
// before it (the same bytes either way).
class CandidateCache {
  public:
    CandidateCache(HDIB base, Quantizer quantizer, bool grey, const ReduceStageOptions& options)
        : m_base(base), m_quantizer(quantizer), m_grey(grey), m_options(options) {
        if (quantizer == Quantizer::ImageQuant) m_iq = std::make_unique<IqReducer>(base);
    }

    // A cancelled fit makes nothing more: every further size is kNoSize.
    long Size(int n, bool dither) {
        Entry& e = m_entries[Key(n, dither)];
        if (!e.made && !cancelled) {
            if (Cancelled(m_options))
                cancelled = true;
            else
                Make(n, dither);
        }
        if (e.made && !e.measured) Measure(&e);
        return e.bytes;
    }
    bool cancelled = false;
    // Sizes of one mapping's candidates made so far that bound a search for
    // `limit`: those from the largest count down to the first that fits.
    // The counts below it cannot move the search's ends, so they are not
    // encoded for it.
    std::map<int, long> Known(bool dither, long limit) {
        std::map<int, long> sizes;
        for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
            if ((it->first & 1) != int(dither) || !it->second.made) continue;
            if (!it->second.measured) Measure(&it->second);
            sizes[it->first / 2] = it->second.bytes;
            if (it->second.bytes <= limit) break;
        }
        return sizes;
    }
    DibPtr Take(int n, bool dither) { return std::move(m_entries[Key(n, dither)].image); }
    std::vector<uint8_t> TakeEncoded(int n, bool dither) {
        return std::move(m_entries[Key(n, dither)].encoded);
    }
    void Put(int n, bool dither, DibPtr image) {
        m_entries[Key(n, dither)].image = std::move(image);
    }

  private:
    struct Entry {
        bool made = false;
        bool measured = false;
        DibPtr image;
        long bytes = kNoSize;
        std::vector<uint8_t> encoded;
    };
    static int Key(int n, bool dither) { return n * 2 + (dither ? 1 : 0); }

    void Store(int n, bool dither, DibPtr image) {
        Entry& e = m_entries[Key(n, dither)];
        if (e.made) return; // made before from the same palette: the same picture
        e.made = true;
        if (image && m_grey) MakePaletteGrey(image.get());
        e.image = std::move(image);
    }
    static void Measure(Entry* e) {
        e->bytes = Encode(e->image.get(), true, {}, &e->encoded);
        e->measured = true;
    }
    void Make(int n, bool dither) {
        if (m_quantizer == Quantizer::ImageQuant) {
            HDIB plain = nullptr, dithered = nullptr;
            m_iq->Reduce(n, dither ? nullptr : &plain, dither ? &dithered : nullptr);
            Store(n, dither, DibPtr(dither ? dithered : plain));
        } else {
            Store(n, dither, DibPtr(ReducePaletteCandidate(m_base, n, dither, m_quantizer, false)));
        }
    }

    HDIB m_base;
    Quantizer m_quantizer;
    bool m_grey;
    const ReduceStageOptions& m_options;
    std::unique_ptr<IqReducer> m_iq;
    std::map<int, Entry> m_entries;
};

// A palette chosen from the 256-colour one is a little worse than one the
// library finds from the whole picture. The search's winner is made once
// more that way, and replaces it when it still fits and looks closer.
void RefineWithFullPalette(HDIB base, const BlurredPicture& reference, double psnr, bool grey,
                           PhoneImageResult* r) {
    DibPtr full(ReduceDibColorsIqAlone(base, r->requestedColors, r->dithered));
    if (!full) return;
    if (grey) MakePaletteGrey(full.get());
    std::vector<uint8_t> encoded;
    const long bytes = Encode(full.get(), true, {}, &encoded);
    BlurredPicture look;
    if (bytes > r->limit || !BlurPicture(full.get(), &look) || BlurredPsnr(reference, look) <= psnr)
        return;
    r->bytes = bytes;
    r->image = std::move(full);
    r->encoded = std::move(encoded);
}

void FitPalette(HDIB base, const OutputSettings& settings, const ReduceStageOptions& options,
                PhoneImageResult* r) {
    const bool grey = settings.formatFlags & OF_GRAY;
    CandidateCache cache(base, options.quantizer, grey, options);
    BlurredPicture reference;
    BlurPicture(base, &reference);
    int bestN = 0, smallestN = 0;
    bool bestDither = false, smallestDither = false;
    double bestPsnr = -1;
    long smallestBytes = kNoSize;
    long bestBytes = kNoSize;
    // Diffusion first: its sizes bound the plain mapping's search, whose
    // counts are higher.
    for (bool dither : {true, false}) {
        bool fits = false;
        const int n = LargestFitting(
            2, ColorCap(settings), r->limit, kPaletteShape, cache.Known(dither, r->limit),
            [&](int k) { return cache.Size(k, dither); }, &fits);
        const long bytes = cache.Size(n, dither);
        if (bytes == kNoSize) continue;
        if (!fits) {
            if (bytes < smallestBytes)
                smallestBytes = bytes, smallestN = n, smallestDither = dither;
            continue;
        }
        DibPtr look = cache.Take(n, dither);
        BlurredPicture blurred;
        const double psnr = BlurPicture(look.get(), &blurred) ? BlurredPsnr(reference, blurred) : 0;
        // On an equal look the smaller file wins.
        if (psnr > bestPsnr || (psnr == bestPsnr && bytes < bestBytes))
            bestPsnr = psnr, bestN = n, bestDither = dither, bestBytes = bytes;
        cache.Put(n, dither, std::move(look)); // back for the choice below
    }
    if (cache.cancelled) return;
    r->fits = bestN > 0;
    r->requestedColors = r->fits ? bestN : smallestN;
    r->dithered = r->fits ? bestDither : smallestDither;
    if (r->requestedColors == 0) return; // nothing could be made at all
    r->bytes = cache.Size(r->requestedColors, r->dithered);
    r->image = cache.Take(r->requestedColors, r->dithered);
    r->encoded = cache.TakeEncoded(r->requestedColors, r->dithered);
    if (r->fits && options.quantizer == Quantizer::ImageQuant && !Cancelled(options))
        RefineWithFullPalette(base, reference, bestPsnr, grey, r);
}

// How a JPEG looks as the handset decodes it, blurred as the palette
// candidates are; false when the bytes do not decode.
bool BlurDecodedJpeg(const std::vector<uint8_t>& bytes, BlurredPicture* out) {
    DibPtr shown(DecodeJpegBytes(bytes));
    return shown && BlurPicture(shown.get(), out);
}

// Both chroma layouts at the highest quality each fits, with tables made for
// the picture; the one that looks closer to the base wins. 4:4:4 costs bytes
// that 4:2:0 spends on a higher quality, which pays on photographs, while
// sharp colour edges need the full chroma. `stop` is asked between tries.
void FitJpeg(HDIB base, const ReduceStageOptions& options, PhoneImageResult* r) {
    BlurredPicture reference;
    BlurPicture(base, &reference);
    double bestPsnr = -1;
    JpegSetting best, smallest;
    long bestBytes = kNoSize, smallestBytes = kNoSize;
    std::vector<uint8_t> bestEncoded, smallestEncoded;
    bool cancelled = false;
    for (bool fullChroma : {false, true}) {
        const JpegTuning tuning{.optimizeHuffman = true, .fullChroma = fullChroma};
        std::map<int, long> sizes;
        std::map<int, std::vector<uint8_t>> made; // by quality
        auto size = [&](int quality) {
            auto [it, added] = sizes.try_emplace(quality, kNoSize);
            if (added && !cancelled) cancelled = Cancelled(options);
            if (added && !cancelled)
                it->second = Encode(base, false, {quality, tuning}, &made[quality]);
            return it->second;
        };
        bool fits = false;
        const JpegSetting setting{LargestFitting(1, 100, r->limit, kQualityShape, {}, size, &fits),
                                  tuning};
        const long bytes = size(setting.quality);
        if (cancelled) return;
        if (bytes == kNoSize) continue;
        std::vector<uint8_t>& encoded = made[setting.quality];
        if (!fits) {
            if (bytes < smallestBytes)
                smallestBytes = bytes, smallest = setting, smallestEncoded = std::move(encoded);
            continue;
        }
        BlurredPicture look;
        if (!BlurDecodedJpeg(encoded, &look)) continue;
        const double psnr = BlurredPsnr(reference, look);
        if (psnr > bestPsnr)
            bestPsnr = psnr, best = setting, bestBytes = bytes, bestEncoded = std::move(encoded);
    }
    r->fits = bestBytes != kNoSize;
    if (!r->fits && smallestBytes == kNoSize) {
        r->jpegSetting = JpegSetting{1};
        return; // nothing could be encoded at all
    }
    r->jpegSetting = r->fits ? best : smallest;
    r->bytes = r->fits ? bestBytes : smallestBytes;
    r->encoded = std::move(r->fits ? bestEncoded : smallestEncoded);
    r->image.reset(CopyDib(base));
}

} // namespace

HDIB ReducePaletteCandidate(HDIB base, int n, bool dither, Quantizer quantizer, bool grey) {
    if (!base || DibBitCount(base) != 24) return nullptr;
    HDIB out = nullptr;
    if (quantizer == Quantizer::ImageQuant) {
        IqReducer reducer(base);
        reducer.Reduce(n, dither ? nullptr : &out, dither ? &out : nullptr);
    } else if (!dither) {
        out = ReduceDibColorsNearest(base, n);
    } else {
        // The diffusion works in the picture it is given.
        DibPtr work(CopyDib(base));
        if (!work) return nullptr;
        out = n > 16 ? ReduceDibColors256(work.get(), n) : ReduceDibColors16(work.get(), n);
    }
    if (out && grey) MakePaletteGrey(out);
    return out;
}

void FitToLimit(HDIB base, const OutputSettings& settings, const ReduceStageOptions& options,
                PhoneImageResult* r) {
    r->fitted = true;
    r->carrier = CarrierOf(settings);
    r->limit = options.fitLimit > 0 ? options.fitLimit : CarrierLimit(settings, r->png);
    if (r->png)
        FitPalette(base, settings, options, r);
    else
        FitJpeg(base, options, r);
}
