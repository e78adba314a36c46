// Picture writers. Both write to a new temporary file beside the target and
// rename it over the target only when complete, so a failed write leaves the
// old file untouched. They return 1 on success, 0 on failure.
#pragma once

#include "image/Dib.h"

int WritePngFile(const char* path, HDIB dib);
// JPEG at `quality` (1..100) with the default tuning (JpegSetting.h).
int WriteJpegFile(const char* path, HDIB dib, int quality);
