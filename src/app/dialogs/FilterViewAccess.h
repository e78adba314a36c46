// What the brightness/contrast dialog needs of the source view.
//
// Ownership while the dialog is open: the command that opens it owns the
// unfiltered picture and every filtered copy; the view only shows one of
// them. When the dialog ends, the command hands exactly one picture back to
// the view's ownership and frees the rest.
#pragma once

#include "image/Dib.h"

#include <functional>

struct FilterViewAccess {
    // The view's source picture, null when it has none.
    std::function<HDIB()> sourcePicture;
    // Makes `dib` the view's source picture without freeing the one it
    // replaces and without touching the selection or the layout.
    std::function<void(HDIB dib)> setSourcePicture;
    // Has the phone image rebuilt from the source picture and repaints the
    // view (with erasing); the preview follows when the rebuild is done.
    std::function<void()> rebuildPhoneImage;
    // Takes over a picture the dialog owned and frees it once no rebuild
    // reads it any more; every picture the dialog lets go of goes here.
    // Unset: freed at once.
    std::function<void(HDIB dib)> releasePicture;

    void Release(HDIB dib) const {
        if (releasePicture)
            releasePicture(dib);
        else
            FreeDib(dib);
    }
};
