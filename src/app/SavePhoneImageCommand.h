// "携帯用画像の保存": asks for a file name and writes the phone image there.
#pragma once

#include "phone/ReduceStage.h"

#include <string>

class QWidget;

// Shows the save dialog in `*savePath` (the home folder when empty) with the
// filter of the result's kind chosen. A name without extension gets the one of the
// filter chosen at closing: ".jpg" for JPEG, ".png" otherwise. An existing
// file is never replaced without the user's consent. After a name is settled
// `*savePath` becomes its folder. Writes through WritePhoneResult (the kept
// bytes when the extension names the result's kind); returns its result (1
// written, 0 not), with no message either way. `phoneImage` is only read.
// Once written, `*savedFile` (when given) is the file's path.
int SavePhoneImageAs(QWidget* parent, std::string* savePath, const PhoneImageResult& phoneImage,
                     std::string* savedFile = nullptr);
