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
    // Rebuilds the phone image from the source picture and repaints the view
    // (with erasing) and the phone preview.
    std::function<void()> rebuildPhoneImage;
};
