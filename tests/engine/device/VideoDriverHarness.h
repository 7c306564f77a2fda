#pragma once
// VideoDriverHarness: one driver of the table of video drivers made over a
// small window of its own, the way a device makes it (the window, and for
// OpenGL the window's context, then the table's create function), with a
// read-back of what it has drawn into its back buffer. The driver-
// independent pixel checks run on one harness per driver the build has.
// Each platform makes its windows in its own folder.

#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/IVideoDriver.h"

#include <memory>
#include <string>
#include <vector>

namespace enginetest {

class VideoDriverHarness {
public:
    virtual ~VideoDriverHarness() = default;

    engine::IVideoDriver* driver() const { return videoDriver; }
    engine::EDriverType type() const { return videoDriver->getDriverType(); }
    // The screen: the window's client area.
    engine::s32 width() const { return screenWidth; }
    engine::s32 height() const { return screenHeight; }
    // The back buffer as drawn so far this frame: width x height words
    // 0x00RRGGBB, top row first; empty when it cannot be read.
    virtual std::vector<engine::u32> readBackBuffer() = 0;

protected:
    // The harness holds the creator's reference to driver; the platform's
    // harness drops it before its window goes.
    VideoDriverHarness(engine::IVideoDriver* driver, engine::s32 width, engine::s32 height)
        : videoDriver(driver), screenWidth(width), screenHeight(height)
    {
    }

    engine::IVideoDriver* videoDriver = nullptr;
    engine::s32 screenWidth = 0;
    engine::s32 screenHeight = 0;
};

struct VideoDriverHarnessAttempt {
    std::unique_ptr<VideoDriverHarness> harness;
    std::string failure;
    // No display to make a window on: the checks are skipped, not failed.
    bool unavailable = false;
};

// A harness for the driver type over a new window of side x side pixels.
VideoDriverHarnessAttempt makeVideoDriverHarness(engine::EDriverType type, engine::s32 side);

// The creation parameters of a harness's driver: 32 bits with a stencil
// buffer on a side x side window.
engine::DeviceCreationParameters harnessParameters(engine::EDriverType type, engine::s32 side);

// The back buffer of the current OpenGL context, as readBackBuffer gives it.
std::vector<engine::u32> readOpenGLBackBuffer(engine::s32 width, engine::s32 height);

// The driver types of the table that this build has, the Null driver aside.
std::vector<engine::EDriverType> builtDrawingDrivers();

} // namespace enginetest
