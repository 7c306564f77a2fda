#include "engine/video/d3d/D3DDriverFactory.h"

namespace engine {

// Direct3D exists on Windows only.
const Direct3DDrivers& getDirect3DDrivers()
{
    static const Direct3DDrivers none = {nullptr, nullptr};
    return none;
}

} // namespace engine
