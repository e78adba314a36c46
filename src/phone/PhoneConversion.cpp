#include "phone/PhoneConversion.h"

#include "image/DibPtr.h"
#include "image/FilterDib.h"
#include "image/FitRectToAspect.h"
#include "image/PixelFilters.h"
#include "image/ReduceDibColors.h"
#include "image/ReduceDibWebSafe.h"
#include "image/SmoothResampleDib.h"

#include <algorithm>
#include <cmath>

RECT RectFromCorners(int x0, int y0, int x1, int y1) {
    return RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

RECT ConstrainSelection(const RECT& pictureRect, bool ratioLock, int targetWidth, int targetHeight,
                        int x0, int y0, int x1, int y1) {
    const RECT c = IntersectRect(RectFromCorners(x0, y0, x1, y1), pictureRect);
    if (!ratioLock) return c;
    const RECT f = FitRectToAspect(c, targetWidth, targetHeight);
    // The fit centres; move it back so the corner where the drag began stays.
    // Dragging leftward or upward moves it by the centring offset the other
    // way, which lands one pixel short of the far edge when the spare room is odd.
    const int dx = x1 >= x0 ? c.left - f.left : f.left - c.left;
    const int dy = y1 >= y0 ? c.top - f.top : f.top - c.top;
    return RECT{f.left + dx, f.top + dy, f.right + dx, f.bottom + dy};
}

namespace {

// Replaces `image` by `next` when the step produced a picture.
void TakeIfMade(DibPtr& image, HDIB next) {
    if (next) image.reset(next);
}

} // namespace

HDIB MakeBaseImage(const SourceLayout& layout, const OutputSettings& settings) {
    HDIB source = layout.source;
    if (!source) return nullptr;
    const RECT& sel = layout.selection;
    const int sw = RectWidth(sel), sh = RectHeight(sel);
    // A click without a drag stores an empty selection; there is nothing to
    // scale from.
    if (sw <= 0 || sh <= 0) return nullptr;
    if (!(layout.displayScale > 0) || !std::isfinite(layout.displayScale)) return nullptr;

    // Unlocked, the selection keeps its own ratio inside the target size, with
    // one side equal to the target.
    int w = settings.targetWidth, h = settings.targetHeight;
    if (!layout.ratioLock) {
        const double fx = double(w) / sw, fy = double(h) / sh;
        if (fx < fy)
            h = int(sh * fx);
        else
            w = int(sw * fy);
    }
    if (w <= 0 || h <= 0) return nullptr;

    // Readers and paste hand over 24-bit pictures; anything else is widened
    // here so that the grey step and the reductions below apply.
    DibPtr widened;
    source = As24(source, widened);
    if (!source) return nullptr;

    RECT s = IntersectRect(sel, layout.pictureRect);
    if (IsRectEmpty(s)) return nullptr;
    const double k = 1.0 / layout.displayScale;
    const int left = layout.pictureRect.left, top = layout.pictureRect.top;
    s = RECT{int((s.left - left) * k + 0.5), int((s.top - top) * k + 0.5),
             int((s.right - left) * k + 0.5), int((s.bottom - top) * k + 0.5)};
    // A picture rectangle that does not match the picture's size at this scale
    // would otherwise make the resampling read past its rows.
    s = IntersectRect(s, RECT{0, 0, DibWidth(source), DibHeight(source)});
    if (IsRectEmpty(s)) return nullptr;

    DibPtr image(CreateDib(24, w, h));
    if (!image) return nullptr;
    ResampleDibWith(settings.resample, image.get(), 0, 0, -1, -1, source, s.left, s.top, s.right,
                    s.bottom);

    if (settings.formatFlags & OF_GRAY)
        TakeIfMade(image, FilterDib(image.get(), nullptr, GreyPixel, 0));
    return image.release();
}

HDIB ReduceBaseImage(HDIB base, const OutputSettings& settings) {
    if (!base) return nullptr;
    // The reductions use the picture they are given as their working buffer;
    // they get a copy so the base stays as it is for the next reduction.
    DibPtr work(CopyDib(base));
    if (!work || DibBitCount(base) != 24) return work.release();
    HDIB reduced = nullptr;
    if (settings.formatFlags & OF_WEBSAFE)
        reduced = ReduceDibWebSafe(work.get());
    else if (settings.colorCount > 16)
        reduced = ReduceDibColors256(work.get(), settings.colorCount);
    else if (settings.colorCount >= 1)
        reduced = ReduceDibColors16(work.get(), settings.colorCount);
    if (reduced) return reduced;
    // No reduction ran, or it made nothing: a fresh copy, as diffusion may
    // have touched the working one.
    if (settings.formatFlags & OF_WEBSAFE || settings.colorCount >= 1) work.reset(CopyDib(base));
    return work.release();
}

HDIB MakePhoneImage(const SourceLayout& layout, const OutputSettings& settings) {
    DibPtr base(MakeBaseImage(layout, settings));
    if (!base) return nullptr;
    return ReduceBaseImage(base.get(), settings);
}
