#pragma once
// Screen gamma ramps: 256 entries of u16 per colour channel, as the display
// takes them. The device builds one ramp per channel when it sets the gamma
// and reads a gamma back from each channel's ramp.

#include "engine/core/Types.h"

namespace engine {

const u32 GammaRampSize = 256;

// Fills ramp[0..255] for one channel. relativeBrightness shifts every entry
// by a quarter of the range per unit; relativeContrast of 0 maps entry 255 to
// full intensity, higher values steepen the ramp. A gamma of 0 or below
// gives a flat ramp at full intensity.
void buildGammaRamp(u16* ramp, f32 gamma, f32 relativeBrightness, f32 relativeContrast);

// The gamma that best explains ramp[1..255], ignoring entries at 0 or
// 65535; 1 when no entry is usable.
f32 calculateGammaFromRamp(const u16* ramp);

} // namespace engine
