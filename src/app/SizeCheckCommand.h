// "携帯保存サイズチェック": writes the phone image to the temporary file in the
// current format and tells the user whether its size suits the phone services.
#pragma once

#include "phone/ReduceStage.h"

#include <string>

class QWidget;

// Writes the result's encoded bytes (PNG or JPEG, as it was made) to
// `tempPath`. Always ends with one message box (OK only, the application's
// name as caption). Returns the measured size, 0 when writing failed.
// `phoneImage` is only read; `tempPath` is overwritten.
long CheckPhoneImageSize(QWidget* parent, const std::string& tempPath,
                         const PhoneImageResult& phoneImage);
