#pragma once
// FpsCounter: the frame-rate counter every driver keeps. endScene registers
// each frame with the real time in ms and the primitives drawn; every 1.5 s
// or more the counter works out the frames and primitives per second over
// the time since its last measurement. It answers 60 frames per second
// until the first measurement.

#include "engine/core/Types.h"

namespace engine {

class FpsCounter {
public:
    void registerFrame(u32 now, u32 primitivesDrawn);

    s32 getFPS() const { return fps; }
    u32 getPrimitive() const { return primitivesLastFrame; }
    u32 getPrimitiveAverage() const { return primitivesAverage; }
    u32 getPrimitiveTotal() const { return primitivesTotal; }

private:
    s32 fps = 60;
    u32 primitivesLastFrame = 0;
    u32 startTime = 0;
    u32 framesCounted = 0;
    u32 primitivesCounted = 0;
    u32 primitivesAverage = 0;
    u32 primitivesTotal = 0;
};

} // namespace engine
