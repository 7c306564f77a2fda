#pragma once
// The four user clip planes with which sprites and texts cut what they draw
// to a rectangle, given in the coordinates of the world transform in force.

#include "engine/video/IVideoDriver.h"

namespace engine {

// Planes 0 to 3 keep y >= top, y <= bottom, x >= left and x <= right.
inline void enableClipPlanes(IVideoDriver* driver, f32 left, f32 top, f32 right, f32 bottom)
{
    driver->setClipPlane(0, core::plane3df(core::vector3df(0.f, 1.f, 0.f), -top), true);
    driver->setClipPlane(1, core::plane3df(core::vector3df(0.f, -1.f, 0.f), bottom), true);
    driver->setClipPlane(2, core::plane3df(core::vector3df(1.f, 0.f, 0.f), -left), true);
    driver->setClipPlane(3, core::plane3df(core::vector3df(-1.f, 0.f, 0.f), right), true);
}

inline void disableClipPlanes(IVideoDriver* driver)
{
    for (u32 i = 0; i < 4; ++i)
        driver->enableClipPlane(i, false);
}

} // namespace engine
