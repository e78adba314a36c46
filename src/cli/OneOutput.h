// One output of the converter: one profile's phone image from a source
// picture that is only read, so that several outputs can share it.
#pragma once

#include "cli/ConvertOptions.h"
#include "cli/OutputRecord.h"
#include "cli/SourcePicture.h"
#include "image/DibPtr.h"
#include "phone/PhoneProfiles.h"
#include "phone/ReduceStage.h"

#include <string>

// The profile and format settings of one output.
OutputSettings SettingsFor(const ConvertOptions& o, int profileIndex);

// Why no phone image came out of MakeOutputImage.
enum class OutputFailure { None, SelectionOutside, NothingToMake };

// The phone image of `settings` from `source`, which stands for the
// full-size picture as `scale` says: the given selection (or the whole
// picture) clipped to the picture; with the lock on, its largest centred part
// of the target's ratio. Null with `failure` and `error` set when nothing can
// be made. The reduction (and with --fit the fitting) is done as the options
// say; the result's JPEG quality is the one to write with.
PhoneImageResult MakeOutputImage(HDIB source, const SourceScale& scale, const ConvertOptions& o,
                                 const OutputSettings& settings, OutputFailure* failure,
                                 std::string* error);

// What fitting chose, for the text line: ", 23 colours fit 6000 bytes"; ""
// without fitting.
std::string FitSummary(const PhoneImageResult& r);
// Puts what fitting chose into the record: colours or quality and the note.
void SetFitChoice(const PhoneImageResult& r, OutputRecord* record);

// The carriers' verdict for a file of `bytes` bytes, as the size check
// judges it: "OK" or "NG"; eZweb has none for JPEG ("").
struct SizeVerdict {
    const char* jsky;
    const char* ezweb;
};
SizeVerdict JudgeSize(long bytes, bool png);

// "cannot write PATH" with why, as the system's error number `error` says
// it ("" after it when 0: the picture could not be encoded).
std::string CannotWriteText(const std::string& path, int error);
