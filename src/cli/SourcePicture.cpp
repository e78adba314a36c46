/*
 * Reads one source picture and makes it ready for conversion, words the messages about it, and
 * lists the file extensions that can be read. ReadSourcePicture takes the picture from
 * ReadConversionSource, passes its scale and notes to the caller, then sends it through
 * AdjustSource. Each step owns the picture through a DibPtr, so a failure on the way releases it.
 */
#include "cli/SourcePicture.h"

#include "cli/ConverterPlugins.h"
#include "cli/ShrinkOnLoad.h"
#include "image/FilterDib.h"
#include "image/IccProfileCost.h"
#include "image/PixelFilters.h"
#include "image/ReadPicture.h"
#include "image/RotateDib.h"
#include "plugins/SusiePluginHost.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const kBuiltInExtensions[] = {".bmp", ".png", ".jpg", ".jpeg", ".jfif"};

// The cast matters for bytes above 127, as in UTF-8 names: tolower is undefined for negative
// values other than EOF.
std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Rotations first, then brightness and contrast, as the window application
// applies them to its source picture.
DibPtr AdjustSource(DibPtr source, const ConvertOptions& o) {
    // Turns are applied in the order given. The old picture lives until the turned one is
    // complete, so two copies exist for a moment; RunBatch doubles its memory estimate for this.
    for (int code : o.rotations) {
        DibPtr turned(RotateDib(code, source.get()));
        if (!turned) return nullptr;
        source = std::move(turned);
    }
    // With both at zero the filter is skipped, and with it the second copy.
    if (o.brightness || o.contrast) {
        DibPtr filtered(FilterDib(source.get(), nullptr, BrightnessContrastPixel,
                                  BrightnessContrastParam(o.brightness, o.contrast)));
        if (!filtered) return nullptr;
        source = std::move(filtered);
    }
    return source;
}

} // namespace

DibPtr ReadSourcePicture(const std::string& path, const ConvertOptions& o, int targetWidth,
                         int targetHeight, SourceScale* scale, std::string* error,
                         std::vector<std::string>* notes) {
    TakeIgnoredProfileNote(); // whatever an earlier read on this thread left
    ConversionSource loaded = ReadConversionSource(path, o, targetWidth, targetHeight);
    const char* ignored = TakeIgnoredProfileNote();
    // Must come before the move below, which leaves loaded.picture null. When the read failed,
    // notes keeps what it held.
    if (notes && loaded.picture) {
        notes->clear();
        if (ignored) notes->push_back(IgnoredProfileText(path, ignored));
        if (loaded.partial) notes->push_back(PartialPictureText(path));
    }
    *scale = SourceScale{loaded.fullWidth, loaded.fullHeight, loaded.scaleDenom, loaded.shown};
    DibPtr source = std::move(loaded.picture);
    if (!source) {
        *error =
            "cannot read the picture " + path + ": " + ReadProblemText(loaded.problem, loaded.kind);
        return nullptr;
    }
    source = AdjustSource(std::move(source), o);
    if (!source) *error = "not enough memory to adjust the picture " + path;
    return source;
}

std::string IgnoredProfileText(const std::string& path, const std::string& note) {
    return "qmaru-convert: " + path + ": its colour profile is ignored, read as sRGB (" + note +
           ")";
}

std::string PartialPictureText(const std::string& path) {
    return "qmaru-convert: " + path +
           ": part of the picture is missing (the file breaks off; the rest is filled in)";
}

// A kind of "TIFF" with NoPlugin ends the text in " (TIFF)". None, meaning no picture and no
// recorded problem, is put down to memory.
std::string ReadProblemText(PictureProblem problem, const std::string& kind) {
    switch (problem) {
    case PictureProblem::Unreadable:
        return "the file cannot be read";
    case PictureProblem::NotAPicture:
        return "not a picture this program reads";
    case PictureProblem::Damaged:
        return "the picture is damaged";
    case PictureProblem::TooLarge:
        return "the picture is too large";
    case PictureProblem::NoPlugin:
        return "no plug-in reads this kind of picture" + (kind.empty() ? "" : " (" + kind + ")");
    case PictureProblem::None:
        break;
    }
    return "not enough memory";
}

// Built-in extensions come first, and one that several plug-ins share is listed once. Disabled
// plug-ins add nothing.
std::vector<std::string> PictureExtensions() {
    std::vector<std::string> exts(std::begin(kBuiltInExtensions), std::end(kBuiltInExtensions));
    EnsureConverterPluginsLoaded();
    for (int i = 0; i < thePluginHost.GetCount(); ++i) {
        const CSusiePlugin& plugin = thePluginHost.GetAt(i);
        if (!plugin.m_bEnabled) continue;
        // Patterns come as "*.tif;*.tiff"; only plain "*.ext" entries name an extension.
        for (const std::string& patterns : plugin.m_astrPatterns) {
            size_t at = 0;
            // For "*.tif;*.TIFF" the first entry ends at 5 and the next starts at 6; its end is
            // the string's length, 12, so at becomes 13 and the loop stops.
            while (at <= patterns.size()) {
                size_t end = patterns.find(';', at);
                if (end == std::string::npos) end = patterns.size();
                const std::string one = patterns.substr(at, end - at);
                // The length test drops empty entries and a bare "*."; the wildcard test drops
                // "*.*" and "*.j?g".
                if (one.size() > 2 && one.compare(0, 2, "*.") == 0 &&
                    one.find_first_of("*?", 2) == std::string::npos) {
                    // Starting at 1 drops the star and keeps the dot: "*.TIFF" becomes ".tiff".
                    const std::string ext = Lower(one.substr(1));
                    if (std::find(exts.begin(), exts.end(), ext) == exts.end()) exts.push_back(ext);
                }
                at = end + 1;
            }
        }
    }
    return exts;
}
