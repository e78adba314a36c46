// A phone-image result as a file: its encoded bytes written as they are, so
// the saved file, the size check and the readout always agree.
#pragma once

#include "phone/ReduceStage.h"

#include <string>

// Writes the result by the path's extension: when the extension names the
// result's kind (".png" for PNG, ".jpg"/".jpeg" for JPEG, any letter case)
// the kept bytes are written unchanged; the other kind is encoded from the
// image (JPEG at the result's quality). Any other extension, a result without
// image or a failed write gives 0; 1 on success. The write is atomic.
int WritePhoneResult(const std::string& path, const PhoneImageResult& result);

// Writes the kept bytes to `tempPath` (atomically) and returns their count, 0
// when there are none (errno 0) or the write failed (errno says why). The
// window's size check and the converter's -o, --check and batch outputs all
// write through here, so every one of them holds the bytes measured.
long MeasurePhoneResult(const std::string& tempPath, const PhoneImageResult& result);
