#pragma once
// DeviceWin32: the engine device on Windows. It creates its window (or
// adopts the one in the creation parameters, whose messages it leaves to
// their owner), lists the display modes, switches between windowed and
// full-screen mode, creates and replaces the drivers, runs the message pump
// with the frame step, and turns window messages into device, window and
// input events, posted to its own handler and then to the receivers.
//
// Video drivers come from the table of video drivers (VideoDriverTable.h):
// Direct3D 9 (2) and 8 (1) draw into the window (and change the display
// mode themselves in full screen); OpenGL (3) gets the window's OpenGL
// context, after the display mode was switched for full screen; the Null
// driver (0) needs no window.
//
// The window procedure finds its device through a process-wide list of
// {window, device}; the count of mouse buttons held under capture is
// process-wide as well. Main thread only.
//
// Ownership: the device owns its window (destroyed through closeDevice, or
// at the latest by the destructor), the cursor control, the OpenGL context
// and the drivers. An adopted window is never destroyed.

#include "engine/device/IFramePresenter.h"
#include "engine/device/WindowedDevice.h"

#include <cstdint>

namespace engine {

class DeviceWin32 : public WindowedDevice, public IFramePresenter {
public:
    explicit DeviceWin32(const DeviceCreationParameters& params,
                         const TimerClockFunctions& clock = getPlatformTimerClock());
    ~DeviceWin32() override;

    bool setCreationParameters(const DeviceCreationParameters& params) override;
    // One message, or one frame step followed by a pause: 1 ms while active
    // (unless the minimum update interval is 0), 20 ms otherwise. A pass
    // waits for a message while the window is minimised. False once the
    // quit message came.
    bool run() override;
    // Closes the window; its destruction ends the loop.
    void closeDevice() override;
    // Waits at most 2 s for the window, and not at all for a hung one.
    void setWindowCaption(const core::stringw& caption) override;
    bool isWindowMinimized() override;
    bool setGammaRamp(f32 red, f32 green, f32 blue, f32 relativeBrightness, f32 relativeContrast) override;
    // Brightness and contrast always come back as 0.
    bool getGammaRamp(f32& red, f32& green, f32& blue, f32& brightness, f32& contrast) override;
    // Opens http:// and https:// addresses with the shell; refuses others.
    bool openURL(const core::stringc& url) override;
    // With pauseTimer, the virtual time stands still meanwhile.
    virtual void sleep(u32 ms, bool pauseTimer);

    bool present(CImage* image, void* window = nullptr, const core::rect<s32>* sourceRect = nullptr) override;

    // The window (HWND), null without one.
    void* getWindowHandle() const { return hwnd; }

protected:
    bool prepareVideoDriver(EDriverType type, VideoDriverTarget& target) override;
    void videoDriverCreated(const VideoDriverTarget& target) override;
    void restoreFullscreenWindow() override { applyWindowRect(); }
    // The desktop mode's frequency; 0 when Windows reports its default (0
    // or 1).
    u32 getDisplayRefreshRate() const override;

public:
    // The window procedure's part (an LRESULT); answered is false when the
    // message goes on to the default window procedure.
    std::intptr_t handleMessage(u32 message, std::uintptr_t wParam, std::intptr_t lParam, bool& answered);

private:
    // Sleeps what takeFramePause asks for after a frame step, with the
    // system timer at 1 ms while it paces (Sleep's default step is 15.6 ms).
    void pauseForFramePacing();
    bool createWindow();
    void readDisplayModes();
    bool switchToFullScreen(s32 width, s32 height, u32 bits);
    void restoreDesktopMode();
    u32 windowStyle() const;
    // The outer rectangle for the client size, placed for the current mode.
    void computeWindowRect(s32& left, s32& top, s32& width, s32& height) const;
    void applyWindowRect();
    void checkResize();
    // The key event of a key message, translated with the given keyboard
    // state.
    CEvent* makeKeyEvent(bool down, std::uintptr_t wParam, std::intptr_t lParam, const u8* keyState) const;

    void* hwnd = nullptr;
    // The system timer is at 1 ms while frames are paced.
    bool fineTimer = false;
    // The keyboard state at the last key down, which translates key ups.
    u8 keyState[256] = {};
};

} // namespace engine
