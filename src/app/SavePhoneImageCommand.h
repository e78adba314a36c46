// "携帯用画像の保存": asks for a file name and writes the phone image there.
#pragma once

#include "image/Dib.h"

#include <cstdint>
#include <string>

class QWidget;

// Shows the save dialog in `*savePath` (the home folder when empty) with the
// filter of `formatKind` chosen. A name without extension gets the one of the
// filter chosen at closing: ".jpg" for JPEG, ".png" otherwise. An existing
// file is never replaced without the user's consent. After a name is settled
// `*savePath` becomes its folder. Writes through WritePhoneImage; returns its
// result (1 written, 0 not), with no message either way. `phoneImage` is only
// read.
int SavePhoneImageAs(QWidget* parent, std::string* savePath, HDIB phoneImage, uint16_t formatKind,
                     int jpegQuality);
