#pragma once
// DeviceCreationParameters: the record with which the device and every video
// driver are created. Copying a record carries every field except the
// engine version text, which always stays the engine's own.

#include "engine/core/Types.h"
#include "engine/core/Version.h"
#include "engine/video/VideoTypes.h"

namespace engine {

struct DeviceCreationParameters {
    // 0 Null, 1 Direct3D 8, 2 Direct3D 9, 3 OpenGL; 4 and 5 are refused.
    EDriverType driverType = EDT_NULL;
    // Client size of the window; with an adopted window, -1 in either keeps
    // the window's size.
    s32 width = 800;
    s32 height = 600;
    // Colour depth of the frame buffer and of a full-screen display mode.
    u32 bits = 16;
    // Depth-buffer bits requested by the OpenGL pixel format.
    u8 depthBits = 16;
    bool fullscreen = false;
    // Drivers disable the stencil buffer when the hardware refuses it.
    bool stencilBuffer = false;
    bool vsync = false;
    // Multisample count, 0 off; drivers clamp it to 16 and step it down
    // until the hardware accepts it.
    u8 antiAlias = 0;
    // Switching to full screen through the device replaces width and height
    // by the desktop's current size.
    bool useDesktopSizeInFullscreen = false;
    // Carried and copied; the engine reads none of them.
    u8 extraFlags[5] = {0, 1, 0, 0, 0};
    // The Direct3D drivers preserve the FPU precision.
    bool highPrecisionFpu = false;
    // Null: the device creates its own window; else it adopts this one and
    // pumps no messages.
    void* windowHandle = nullptr;
    // 0 Null, 1 OpenAL; other numbers are refused.
    u32 audioDriverType = 0;
    // The OpenAL driver runs its update thread.
    bool audioThreaded = false;
    const char* version = getEngineVersion();

    DeviceCreationParameters() = default;
    DeviceCreationParameters(const DeviceCreationParameters& other) { *this = other; }
    DeviceCreationParameters& operator=(const DeviceCreationParameters& other)
    {
        driverType = other.driverType;
        width = other.width;
        height = other.height;
        bits = other.bits;
        depthBits = other.depthBits;
        fullscreen = other.fullscreen;
        stencilBuffer = other.stencilBuffer;
        vsync = other.vsync;
        antiAlias = other.antiAlias;
        useDesktopSizeInFullscreen = other.useDesktopSizeInFullscreen;
        for (u32 i = 0; i < 5; ++i)
            extraFlags[i] = other.extraFlags[i];
        highPrecisionFpu = other.highPrecisionFpu;
        windowHandle = other.windowHandle;
        audioDriverType = other.audioDriverType;
        audioThreaded = other.audioThreaded;
        version = getEngineVersion();
        return *this;
    }
};

} // namespace engine
