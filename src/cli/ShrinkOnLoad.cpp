#include "cli/ShrinkOnLoad.h"

#include "cli/ConverterPlugins.h"
#include "image/ReadPicture.h"

#include <climits>
#include <string>
#include <utility>

int ShrinkOnLoadDenominator(int selWidth, int selHeight, int targetWidth, int targetHeight) {
    if (targetWidth <= 0 || targetHeight <= 0) return 1;
    for (int denom : {8, 4, 2})
        if (int64_t(selWidth) >= int64_t(2) * denom * targetWidth &&
            int64_t(selHeight) >= int64_t(2) * denom * targetHeight)
            return denom;
    return 1;
}

namespace {

// Quarter turns exchange the sides; selections refer to the turned picture.
void Turn(const ConvertOptions& o, int* w, int* h) {
    for (int code : o.rotations)
        if (code == 90 || code == 270) std::swap(*w, *h);
}

ConversionSource FullPicture(const std::string& path, const ConvertOptions& o) {
    ConversionSource s;
    PictureRead read = ReadPictureFileWithReason(path.c_str(), o.read);
    s.picture.reset(read.picture);
    s.problem = read.problem;
    s.kind = read.kind;
    s.partial = read.partial;
    if (s.picture) {
        s.fullWidth = DibWidth(s.picture.get());
        s.fullHeight = DibHeight(s.picture.get());
        Turn(o, &s.fullWidth, &s.fullHeight);
    }
    return s;
}

bool Sideways(const ConvertOptions& o) {
    int w = 0, h = 1;
    Turn(o, &w, &h);
    return w == 1;
}

// The selection (or all) through a plug-in that may hand over a thumbnail or
// the part alone. Selections refer to the turned picture and the file's size
// is not known before the plug-in reads it, so with rotations only the whole
// picture is asked for.
ConversionSource PluginPart(const std::string& path, const ConvertOptions& o, int targetWidth,
                            int targetHeight) {
    if (o.hasSelection && !o.rotations.empty()) return FullPicture(path, o);
    constexpr int32_t kAll = INT32_MAX;
    SpiRegionRequest want{0, 0, kAll, kAll, 2 * targetWidth, 2 * targetHeight};
    if (Sideways(o)) std::swap(want.minWidth, want.minHeight);
    if (o.hasSelection)
        want = SpiRegionRequest{o.selection.left,   o.selection.top, o.selection.right,
                                o.selection.bottom, want.minWidth,   want.minHeight};
    SpiRegionAnswer got{};
    PictureRead read = ReadPluginPart(path, want, &got, o.read);
    if (!read.picture) return FullPicture(path, o); // it reports why, as every read does
    ConversionSource s;
    s.picture.reset(read.picture);
    s.partial = read.partial;
    s.fullWidth = DibWidth(s.picture.get());
    s.fullHeight = DibHeight(s.picture.get());
    if (got.fullWidth > 0) {
        const RECT shown{got.left, got.top, got.right, got.bottom};
        const RECT full{0, 0, got.fullWidth, got.fullHeight};
        // A part must lie in the picture and, with rotations, be all of it.
        if (IsRectEmpty(shown) || !(IntersectRect(shown, full) == shown) ||
            (!o.rotations.empty() && !(shown == full)))
            return FullPicture(path, o);
        s.scaleDenom = double(RectWidth(shown)) / s.fullWidth;
        if (!(shown == full)) s.shown = shown;
        s.fullWidth = got.fullWidth;
        s.fullHeight = got.fullHeight;
    }
    Turn(o, &s.fullWidth, &s.fullHeight);
    return s;
}

} // namespace

ConversionSource ReadConversionSource(const std::string& path, const ConvertOptions& o,
                                      int targetWidth, int targetHeight) {
    if (o.resample != ResampleMode::Smooth) return FullPicture(path, o);
    const PictureKind kind = SniffPictureFile(path.c_str());
    if (kind != PictureKind::Jpeg && kind != PictureKind::Png && kind != PictureKind::Bmp)
        return PluginPart(path, o, targetWidth, targetHeight);
    int w = 0, h = 0;
    if (kind != PictureKind::Jpeg || !ReadJpegSize(path.c_str(), &w, &h, o.read))
        return FullPicture(path, o);
    Turn(o, &w, &h);
    RECT sel{0, 0, w, h};
    if (o.hasSelection) sel = IntersectRect(o.selection, sel);
    if (IsRectEmpty(sel)) return FullPicture(path, o); // the converter reports it
    const int denom =
        ShrinkOnLoadDenominator(RectWidth(sel), RectHeight(sel), targetWidth, targetHeight);
    if (denom == 1) return FullPicture(path, o);

    ConversionSource s;
    PictureRead scaled = ReadJpegPictureScaled(path.c_str(), denom, o.read);
    s.picture.reset(scaled.picture);
    s.partial = scaled.partial;
    if (!s.picture) return FullPicture(path, o);
    if (DibBitCount(s.picture.get()) != 24) { // grey files come as 8 bits
        s.picture.reset(ConvertDibTo24(s.picture.get()));
        if (!s.picture) {
            s.problem = PictureProblem::TooLarge;
            return s;
        }
    }
    s.fullWidth = w;
    s.fullHeight = h;
    s.scaleDenom = denom;
    return s;
}
