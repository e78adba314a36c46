// What the carriers allow a phone image: its byte limits, the largest palette
// a handset's colour class shows, and each carrier's verdict on a file. Every
// readout, message, record and fitting judges through these.
#pragma once

#include "phone/PhoneProfiles.h"

// The carriers' byte limits for one phone image; a size equal to a limit
// passes.
constexpr long kJSkyLimit = 6000;     // J-Sky, PNG and JPEG
constexpr long kEzwebPngLimit = 7000; // eZweb, PNG only

// Each carrier's verdict on a phone image file of `bytes` bytes; eZweb takes
// no JPEG, so its verdict on one is always false.
struct CarrierVerdict {
    bool jsky = false;
    bool ezweb = false;
};
CarrierVerdict JudgeCarriers(long bytes, bool png);

// The carrier of the selected handset row: 'J' or 'E'; 'J' for the custom row.
char CarrierOf(const OutputSettings& settings);

// The byte limit fitting aims at: 'J' rows 6000, 'E' rows 7000 for PNG and
// 6000 for JPEG, the custom row 6000.
long CarrierLimit(const OutputSettings& settings, bool png);

// The largest palette the handset's colour class allows: 1 → 2, 2 → 4,
// otherwise 256.
int ColorCap(const OutputSettings& settings);
