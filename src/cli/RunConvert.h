// The converter's work once the command line is parsed: read, adjust,
// convert, write or check, and report on the given streams.
#pragma once

#include "cli/ConvertOptions.h"

#include <cstdio>

// Returns the exit status (kExitOk, kExitUsage, kExitBadInput, kExitBadOutput).
int RunConvert(const ConvertOptions& options, std::FILE* out, std::FILE* err);
