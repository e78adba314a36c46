// One output of the converter: one profile's phone image from a source
// picture that is only read, so that several outputs can share it.
#pragma once

#include "cli/ConvertOptions.h"
#include "cli/SourcePicture.h"
#include "image/DibPtr.h"
#include "phone/PhoneProfiles.h"

#include <string>

// The profile and format settings of one output.
OutputSettings SettingsFor(const ConvertOptions& o, int profileIndex);

// Why no phone image came out of MakeOutputImage.
enum class OutputFailure { None, SelectionOutside, NothingToMake };

// The phone image of `settings` from `source`, which stands for the
// full-size picture as `scale` says: the given selection (or the whole
// picture) clipped to the picture; with the lock on, its largest centred part
// of the target's ratio. Null with `failure` and `error` set when nothing can
// be made.
DibPtr MakeOutputImage(HDIB source, const SourceScale& scale, const ConvertOptions& o,
                       const OutputSettings& settings, OutputFailure* failure, std::string* error);

// The carriers' verdict for a file of `bytes` bytes, as the size check
// judges it: "OK" or "NG"; eZweb has none for JPEG ("").
struct SizeVerdict {
    const char* jsky;
    const char* ezweb;
};
SizeVerdict JudgeSize(long bytes, bool png);
