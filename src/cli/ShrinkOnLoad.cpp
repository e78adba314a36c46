#include "cli/ShrinkOnLoad.h"

#include "image/ReadPicture.h"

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

bool IsJpegPath(const std::string& path) {
    return SniffPictureFile(path.c_str()) == PictureKind::Jpeg;
}

// Quarter turns exchange the sides; selections refer to the turned picture.
void Turn(const ConvertOptions& o, int* w, int* h) {
    for (int code : o.rotations)
        if (code == 90 || code == 270) std::swap(*w, *h);
}

ConversionSource FullPicture(const std::string& path, const ConvertOptions& o) {
    ConversionSource s;
    PictureRead read = ReadPictureFileWithReason(path.c_str());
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

} // namespace

ConversionSource ReadConversionSource(const std::string& path, const ConvertOptions& o,
                                      int targetWidth, int targetHeight) {
    int w = 0, h = 0;
    if (o.resample != ResampleMode::Smooth || !IsJpegPath(path) ||
        !ReadJpegSize(path.c_str(), &w, &h))
        return FullPicture(path, o);
    Turn(o, &w, &h);
    RECT sel{0, 0, w, h};
    if (o.hasSelection) sel = IntersectRect(o.selection, sel);
    if (IsRectEmpty(sel)) return FullPicture(path, o); // the converter reports it
    const int denom =
        ShrinkOnLoadDenominator(RectWidth(sel), RectHeight(sel), targetWidth, targetHeight);
    if (denom == 1) return FullPicture(path, o);

    ConversionSource s;
    PictureRead scaled = ReadJpegPictureScaled(path.c_str(), denom);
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
