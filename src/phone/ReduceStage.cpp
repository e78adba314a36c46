#include "phone/ReduceStage.h"

#include "image/BlurredPsnr.h"
#include "image/ReduceDibColors.h"
#include "image/ReduceDibColorsIq.h"
#include "phone/PhoneConversion.h"
#include "phone/SizeCheck.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace {

bool IsPng(const OutputSettings& s) {
    return (s.formatFlags & OF_KIND_MASK) == OF_KIND_PNG;
}

const PhoneProfile* ProfileOf(const OutputSettings& s) {
    if (s.profileIndex < 1 || s.profileIndex > kPhoneProfileCount) return nullptr;
    return &kPhoneProfiles[s.profileIndex - 1];
}

long EncodedSize(HDIB image, bool png, int quality) {
    std::vector<uint8_t> bytes;
    if (!EncodePhoneImage(image, png, quality, &bytes)) return 0;
    return long(bytes.size());
}

// A grey format stays grey whatever palette the quantizer found.
void MakePaletteGrey(HDIB dib) {
    RGBQUAD* table = DibColorTable(dib);
    for (int i = 0, n = DibColorCount(dib); i < n; ++i) {
        const int v = (table[i].rgbRed + table[i].rgbGreen + table[i].rgbBlue + 1) / 3;
        table[i].rgbRed = table[i].rgbGreen = table[i].rgbBlue = uint8_t(v);
    }
}

struct Candidate {
    DibPtr image;
    long bytes = LONG_MAX; // LONG_MAX: nothing could be made or encoded
    int value = 0;         // colour count or JPEG quality
    bool dither = false;
};

// The largest value in [lo, hi] whose candidate fits `limit`, found by halving:
// the result fits and the next value up does not (or it is `hi`). When even
// `lo` does not fit, its candidate comes back with fits = false.
template <class Make> Candidate LargestFitting(int lo, int hi, long limit, Make make, bool* fits) {
    Candidate top = make(hi);
    if (top.bytes <= limit) {
        *fits = true;
        return top;
    }
    Candidate low = make(lo);
    *fits = low.bytes <= limit;
    if (!*fits) return low;
    // Invariant: lo fits, hi does not.
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        Candidate c = make(mid);
        if (c.bytes <= limit) {
            low = std::move(c);
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return low;
}

void FitPalette(HDIB base, const OutputSettings& settings, const ReduceStageOptions& options,
                PhoneImageResult* r) {
    const bool grey = settings.formatFlags & OF_GRAY;
    BlurredPicture reference;
    BlurPicture(base, &reference);
    Candidate best, smallest;
    double bestPsnr = -1;
    bool anyFits = false;
    for (bool dither : {false, true}) {
        auto make = [&](int n) {
            Candidate c;
            c.image.reset(ReducePaletteCandidate(base, n, dither, options.quantizer, grey));
            const long bytes = c.image ? EncodedSize(c.image.get(), true, 0) : 0;
            if (bytes > 0) c.bytes = bytes;
            c.value = n, c.dither = dither;
            return c;
        };
        bool fits = false;
        Candidate c = LargestFitting(2, ColorCap(settings), r->limit, make, &fits);
        if (!c.image) continue;
        if (!fits) {
            if (!smallest.image || c.bytes < smallest.bytes) smallest = std::move(c);
            continue;
        }
        BlurredPicture look;
        const double psnr = BlurPicture(c.image.get(), &look) ? BlurredPsnr(reference, look) : 0;
        if (!anyFits || psnr > bestPsnr) {
            best = std::move(c);
            bestPsnr = psnr;
        }
        anyFits = true;
    }
    Candidate& chosen = anyFits ? best : smallest;
    r->fits = anyFits;
    r->requestedColors = chosen.value;
    r->dithered = chosen.dither;
    r->bytes = chosen.bytes == LONG_MAX ? 0 : chosen.bytes;
    r->image = std::move(chosen.image);
}

void FitJpeg(HDIB base, PhoneImageResult* r) {
    auto make = [&](int quality) {
        Candidate c;
        const long bytes = EncodedSize(base, false, quality);
        if (bytes > 0) c.bytes = bytes;
        c.value = quality;
        return c;
    };
    bool fits = false;
    const Candidate c = LargestFitting(1, 100, r->limit, make, &fits);
    r->fits = fits;
    r->jpegQuality = c.value;
    r->bytes = c.bytes == LONG_MAX ? 0 : c.bytes;
    r->image.reset(CopyDib(base));
}

} // namespace

HDIB ReducePaletteCandidate(HDIB base, int n, bool dither, Quantizer quantizer, bool grey) {
    if (!base || DibBitCount(base) != 24) return nullptr;
    HDIB out = nullptr;
    if (quantizer == Quantizer::ImageQuant) {
        out = ReduceDibColorsIq(base, n, dither);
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

long CarrierLimit(const OutputSettings& settings, bool png) {
    const PhoneProfile* p = ProfileOf(settings);
    return p && p->carrier == 'E' && png ? kEzwebPngLimit : kJSkyLimit;
}

int ColorCap(const OutputSettings& settings) {
    const PhoneProfile* p = ProfileOf(settings);
    if (!p) return 256;
    return p->colorClass == 1 ? 2 : p->colorClass == 2 ? 4 : 256;
}

PhoneImageResult ReduceAndEncode(HDIB base, const OutputSettings& settings,
                                 const ReduceStageOptions& options) {
    PhoneImageResult r;
    r.png = IsPng(settings);
    r.jpegQuality = settings.jpegQuality;
    if (!base || DibBitCount(base) != 24) return r;
    if (options.fit) {
        r.fitted = true;
        const PhoneProfile* p = ProfileOf(settings);
        r.carrier = p ? p->carrier : 'J';
        r.limit = options.fitLimit > 0 ? options.fitLimit : CarrierLimit(settings, r.png);
        if (r.png)
            FitPalette(base, settings, options, &r);
        else
            FitJpeg(base, &r);
        return r;
    }
    // The better palette serves the optimised and grey formats; the web-safe
    // and full-colour ones are the same with either quantizer.
    const bool iq = options.quantizer == Quantizer::ImageQuant &&
                    !(settings.formatFlags & OF_WEBSAFE) && settings.colorCount >= 1;
    if (iq)
        r.image.reset(ReducePaletteCandidate(base, settings.colorCount, true, Quantizer::ImageQuant,
                                             settings.formatFlags & OF_GRAY));
    if (!r.image) r.image.reset(ReduceBaseImage(base, settings));
    if (r.image) r.bytes = EncodedSize(r.image.get(), r.png, r.jpegQuality);
    return r;
}

std::string PhoneImageReadout(const PhoneImageResult& r) {
    if (!r.fitted) return SizeReadout(r.bytes, r.png);
    if (r.bytes <= 0) return SizeReadout(0, r.png);
    char choice[32];
    if (r.png)
        std::snprintf(choice, sizeof choice, "%d色", r.image ? DibColorCount(r.image.get()) : 0);
    else
        std::snprintf(choice, sizeof choice, "画質 %d", r.jpegQuality);
    char text[160];
    std::snprintf(text, sizeof text, "%s %ld バイト  %s %s", choice, r.bytes,
                  r.carrier == 'E' ? "eZweb" : "J-Sky", r.fits ? "OK" : "NG");
    return text;
}

bool QuantizerFromName(const std::string& name, Quantizer* out) {
    if (name == "median")
        *out = Quantizer::MedianCut;
    else if (name == "iq")
        *out = Quantizer::ImageQuant;
    else
        return false;
    return true;
}

bool IsFitBytes(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ParseFitBytes(const std::string& text, long* out) {
    if (!IsFitBytes(text) || text.size() > 9) return false;
    const long v = std::stol(text);
    if (v < 1 || v > kMaxFitBytes) return false;
    *out = v;
    return true;
}
