#include "engine/device/GammaRamp.h"

#include <cmath>

namespace engine {

void buildGammaRamp(u16* ramp, f32 gamma, f32 relativeBrightness, f32 relativeContrast)
{
    const s32 brightness = static_cast<s32>(relativeBrightness * 16383.75f);
    const f32 contrast = 1.0f / (255.0f - relativeContrast * 127.5f);
    const f32 exponent = gamma > 0.0f ? 1.0f / gamma : 0.0f;
    for (u32 i = 0; i < GammaRampSize; ++i) {
        const f32 level = std::pow(contrast * static_cast<f32>(i), exponent);
        // A contrast near 2 makes the base huge (or not a number); keep the
        // conversion to an integer in range.
        const f32 scaled = core::clamp(level * 65535.0f + 0.5f, -1.0e9f, 1.0e9f);
        const s64 value = static_cast<s64>(scaled) + brightness;
        ramp[i] = static_cast<u16>(core::clamp<s64>(value, 0, 65535));
    }
}

f32 calculateGammaFromRamp(const u16* ramp)
{
    f32 sum = 0.0f;
    s32 count = 0;
    for (u32 j = 1; j < GammaRampSize; ++j) {
        if (ramp[j] == 0 || ramp[j] == 65535)
            continue;
        sum += std::log(static_cast<f32>(ramp[j]) / 65535.0f) / std::log(static_cast<f32>(j) / 256.0f);
        ++count;
    }
    if (count > 0 && sum != 0.0f)
        return static_cast<f32>(count) / sum;
    return 1.0f;
}

} // namespace engine
