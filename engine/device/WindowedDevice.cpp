#include "engine/device/WindowedDevice.h"

#include "engine/core/Logger.h"
#include "engine/video/IVideoDriver.h"

#include <cstdio>

namespace engine {

void WindowedDevice::resizeVideoDriver(s32 width, s32 height)
{
    char line[96];
    if (width < 2 || height < 2) {
        std::snprintf(line, sizeof line, "Ignoring resize operation to (%ld %ld)", long(width), long(height));
        logInfo(line);
        return;
    }
    if (creationParameters.fullscreen && (width != creationParameters.width || height != creationParameters.height)) {
        restoreFullscreenWindow();
        width = creationParameters.width;
        height = creationParameters.height;
    }
    std::snprintf(line, sizeof line, "Resizing window (%ld %ld)", long(width), long(height));
    logInfo(line);
    videoDriver->OnResize(core::dimension2d<u32>(u32(width), u32(height)));
}

bool WindowedDevice::isWebAddress(const core::stringc& url)
{
    core::stringc lower(url);
    lower.make_lower();
    return lower.find("http://") == 0 || lower.find("https://") == 0;
}

} // namespace engine
