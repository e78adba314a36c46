// The camera's orientation as an EXIF block records it. Needs nothing but
// libexif, so the shipped plug-ins build this file into themselves too.
#pragma once

#include <cstddef>
#include <cstdint>

// The EXIF orientation (1 to 8) of an EXIF block, which may start with the
// "Exif\0\0" header of a JPEG APP1 marker or straight with the TIFF header
// ("II*\0" or "MM\0*") as in PNG's eXIf chunk. 1 when there is none or the
// block is damaged or gives a value outside 1 to 8.
int ExifOrientation(const uint8_t* data, size_t size);
