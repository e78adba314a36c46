// What a picture file records about how it is to be shown: the camera's
// orientation (EXIF, image/Orientation.h) and the colour profile its samples
// are in (ICC, image/IccToSrgb.h). Every reader is told by value whether to
// apply them, so the same file and the same options give the same picture;
// a picture that records neither is read unchanged either way.
#pragma once

struct ReadOptions {
    bool orientation = true;  // turn and mirror as the EXIF orientation says
    bool colorProfile = true; // convert from an embedded ICC profile to sRGB
};

// The bytes as stored: for what the program made itself (its own JPEG
// bytes decoded again), which record nothing the user chose to apply.
inline constexpr ReadOptions kReadAsStored{false, false};
