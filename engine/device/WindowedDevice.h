#pragma once
// WindowedDevice: what the platform devices that draw into a window of
// their own share (DeviceSDL, DeviceWin32): whether the window is shown and
// active, whether a resize waits to be handed to the video driver, and for
// driver type 3 the window's OpenGL context. The platform device keeps the
// flags true to its window's events.
//
// Ownership: the OpenGL driver owns the context; the device only knows it
// while that driver lives.

#include "engine/device/EngineDevice.h"
#include "engine/device/VideoDriverTable.h"

namespace engine {

class OpenGLContext;

class WindowedDevice : public EngineDevice {
public:
    // Replaces the audio driver; the window and video driver stay.
    bool setAudioDriverType(const AudioCreationParameters& params) override { return replaceAudioDriver(params); }
    bool isWindowActive() override { return windowActive; }

    bool isWindowVisible() const { return windowVisible; }
    bool isResizePending() const { return resizePending; }
    // The context of driver type 3, null otherwise.
    OpenGLContext* getOpenGLContext() const { return glContext; }

protected:
    using EngineDevice::EngineDevice;

    // The new driver's window is shown and active.
    void videoDriverCreated(const VideoDriverTarget& target) override
    {
        glContext = target.context;
        windowVisible = true;
        windowActive = true;
    }
    // Drops the video driver, which has released its context with itself.
    void releaseVideoDriver()
    {
        dropVideoDriver();
        glContext = nullptr;
    }
    // Hands the window's new client size to the video driver (logged); a
    // size under 2 either way is ignored. In full screen a size other than
    // the mode's puts the window back (restoreFullscreenWindow) and hands
    // over the mode's size.
    void resizeVideoDriver(s32 width, s32 height);
    // Gives a full-screen window the size of the mode again.
    virtual void restoreFullscreenWindow() = 0;
    // Whether url starts with "http://" or "https://", in any case: the only
    // addresses openURL hands to the system.
    static bool isWebAddress(const core::stringc& url);

    bool windowVisible = false;
    bool windowActive = false;
    bool resizePending = false;
    OpenGLContext* glContext = nullptr;
};

} // namespace engine
