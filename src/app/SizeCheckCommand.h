// "携帯保存サイズチェック": writes the phone image to the temporary file in the
// current format and tells the user whether its size suits the phone services.
#pragma once

#include "image/Dib.h"

#include <cstdint>
#include <string>

class QWidget;

// PNG when the kind of `formatFlags` is OF_KIND_PNG, JPEG with `jpegQuality`
// otherwise. Always ends with one message box (OK only, the application's
// name as caption). Returns the measured size, 0 when writing failed.
// `phoneImage` is only read; `tempPath` is overwritten.
long CheckPhoneImageSize(QWidget* parent, const std::string& tempPath, HDIB phoneImage,
                         uint16_t formatFlags, int jpegQuality);
