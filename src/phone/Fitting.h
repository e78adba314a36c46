// Fitting: the phone image made as large and as close to the base as the
// carrier's byte limit allows. Palette PNG searches the colour count, with
// and without diffusion; JPEG searches the quality, in both chroma layouts.
// The candidates are compared by how they look (BlurredPsnr).
#pragma once

#include "phone/ReduceStage.h"

// Fills `r` (whose `png` says the kind) with the fitted image, the limit and
// what was chosen; `r->encoded` is left to the caller. `base` is only read.
// A cancelled fit stops between tries and leaves `r` without a choice.
void FitToLimit(HDIB base, const OutputSettings& settings, const ReduceStageOptions& options,
                PhoneImageResult* r);

// The palette picture the fitting tries for n colours (2..256): `quantizer`'s
// palette, with or without diffusion, kept grey for a grey base when `grey`.
// libimagequant's comes through IqReducer, which chooses smaller palettes
// from its 256-colour one. `base` is only read.
HDIB ReducePaletteCandidate(HDIB base, int n, bool dither, Quantizer quantizer, bool grey);
