/*
 * Hands out pointers to both driver factories and calls neither.
 */
#include "engine/video/d3d/D3DDriverFactory.h"

#include "engine/video/d3d/win32/D3DDriverCreation.h"

namespace engine {

const Direct3DDrivers& getDirect3DDrivers()
{
    // Both signatures match, so a swapped order would still compile.
    static const Direct3DDrivers drivers = {&createDirectX9Driver, &createDirectX8Driver};
    return drivers;
}

} // namespace engine
