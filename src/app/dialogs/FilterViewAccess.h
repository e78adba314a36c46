// What the brightness/contrast dialog needs of the source view.
//
// Ownership while the dialog is open: the command that opens it owns the
// unfiltered picture and every filtered copy; the view only shows one of
// them. When the dialog ends, the command hands exactly one picture back to
// the view's ownership and frees the rest.
#pragma once

#include "image/Dib.h"

#include <QImage>

#include <functional>

struct FilterViewAccess {
    // Makes a filtered copy of `unfiltered` (not owned), or null.
    using Make = std::function<HDIB(HDIB unfiltered)>;
    // Takes over a filtered copy (null when none was made) and its display
    // copy (may be null).
    using Show = std::function<void(HDIB filtered, const QImage& display)>;

    // The view's source picture, null when it has none.
    std::function<HDIB()> sourcePicture;
    // The view's display copy of it, null when it has none at hand; handed
    // back with the picture, it spares the view making it again.
    std::function<QImage()> sourceDisplay;
    // Makes `dib` the view's source picture without freeing the one it
    // replaces and without touching the selection or the layout. `display`
    // is the view's copy of it when one was made beforehand, else null.
    std::function<void(HDIB dib, const QImage& display)> setSourcePicture;
    // Has the phone image rebuilt from the source picture and repaints the
    // view (with erasing); the preview follows when the rebuild is done.
    std::function<void()> rebuildPhoneImage;
    // Takes over a picture the dialog owned and frees it once no rebuild
    // reads it any more; every picture the dialog lets go of goes here.
    // Unset: freed at once.
    std::function<void(HDIB dib)> releasePicture;
    // After OK, takes over the unfiltered picture the filtered one replaced,
    // so that the step can be undone. Unset: released.
    std::function<void(HDIB unfiltered)> keepReplaced;
    // Runs `make` off the window's thread, then `show` on it; a newer call
    // replaces an older one not yet shown. Unset: the dialog filters at once.
    std::function<void(HDIB unfiltered, Make make, Show show)> filterInBackground;
    // Waits for the filtering asked for and shows it.
    std::function<void()> finishFiltering;
    // Nothing asked for so far is shown.
    std::function<void()> dropFiltering;

    void Release(HDIB dib) const {
        if (releasePicture)
            releasePicture(dib);
        else
            FreeDib(dib);
    }
};
