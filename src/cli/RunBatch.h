// Many pictures to many profiles: plan every output, then convert them in
// parallel and report each one and a summary.
#pragma once

#include "cli/ConvertOptions.h"

#include <cstdio>

// Returns kExitOk when every output was written, kExitSomeFailed when some
// were not, kExitUsage when the plan is refused before anything starts.
int RunBatch(const ConvertOptions& options, std::FILE* out, std::FILE* err);
