// The texts that tell the user how large a phone image is and what each
// carrier says of it: the size check's message, the line under the preview
// and fitting's choice.
#pragma once

#include "phone/ReduceStage.h"

#include <string>

// The message the size check shows for a file of `bytes` bytes.
std::string SizeCheckMessage(long bytes, bool png);

// One line with the size and the size check's verdict, for under the
// preview: "PNG 4072 バイト  J-Sky OK / eZweb OK", "JPEG 6500 バイト  J-Sky NG".
std::string SizeReadout(long bytes, bool png);

// The line under the preview: the size check's verdict, and with fitting what
// was chosen before it ("23色 5987 バイト  J-Sky OK / eZweb OK").
std::string PhoneImageReadout(const PhoneImageResult& result);
// What fitting chose, for beside the format list: "23色" or "画質 43"; empty
// when fitting did not run.
std::string FittedChoice(const PhoneImageResult& result);
