#include "engine/video/FpsCounter.h"

#include <cmath>

namespace engine {

void FpsCounter::registerFrame(u32 now, u32 primitivesDrawn)
{
    primitivesTotal += primitivesDrawn;
    primitivesCounted += primitivesDrawn;
    ++framesCounted;
    primitivesLastFrame = primitivesDrawn;

    const u32 elapsed = now - startTime;
    if (elapsed < 1500)
        return;
    const f32 inverse = 1.f / f32(elapsed);
    fps = s32(std::ceil(f32(framesCounted) * 1000.f * inverse));
    primitivesAverage = u32(std::ceil(f32(primitivesCounted) * 1000.f * inverse));
    startTime = now;
    framesCounted = 0;
    primitivesCounted = 0;
}

} // namespace engine
