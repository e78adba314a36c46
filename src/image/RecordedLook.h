// What a picture file records about how it is to be shown: the camera's
// orientation (EXIF, image/Orientation.h) and the colour profile its samples
// are in (ICC, image/IccToSrgb.h). The readers apply both by default so that
// everything after reading works on an upright picture in sRGB; a picture
// that records neither is read unchanged.
#pragma once

struct RecordedLookUse {
    bool orientation = true;  // turn and mirror as the EXIF orientation says
    bool colorProfile = true; // convert from an embedded ICC profile to sRGB
};

// Process-wide choice read by every picture reader (and handed to the
// shipped plug-ins). Set it before reading starts; reading threads only read it.
void SetRecordedLookUse(RecordedLookUse use);
RecordedLookUse GetRecordedLookUse();
