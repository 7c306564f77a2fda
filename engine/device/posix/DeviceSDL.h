#pragma once
// DeviceSDL: the engine device on Linux, over SDL2. It creates its window
// (or adopts the SDL window in the creation parameters, whose events it
// leaves to their owner), lists the display modes, switches between
// windowed and full-screen mode, creates and replaces the drivers, runs the
// event pump with the frame step, and turns SDL's events into the device,
// window and input events of the Windows device, with the same payloads:
// key events carry the engine's virtual keys and, in the key-down event,
// the character the key typed.
//
// Windows: windowed, the client area has the asked size and is centred on
// the screen; full screen covers the desktop at its current mode (the
// display mode is never changed), and the parameters' size becomes the
// desktop's. The first caption is the setting "TitleCaption".
//
// Video drivers come from the table of video drivers (VideoDriverTable.h):
// Direct3D 9 (2) and 8 (1) are not in this build; OpenGL (3) gets an
// OpenGL window and its context; the Null driver (0) needs no window, so a
// device on it runs without SDL video where there is no display.
//
// The pump takes one event per run, peeking while the window is visible
// (or while there is no window) and waiting while it is minimised; without
// an event it runs one frame step and sleeps 1 ms while active, 20 ms
// otherwise. Events reach the device of the window they name through a
// process-wide list of {window, device}; events that name no window go to
// the device that took them. While the device lives, the clipboard of the
// system services is SDL's. Main thread only.
//
// Ownership: the device owns its window (hidden by closeDevice, destroyed
// by the destructor), the cursor control, the OpenGL context and the
// drivers. An adopted window is never destroyed.

#include "engine/device/IFramePresenter.h"
#include "engine/device/WindowedDevice.h"
#include "engine/video/opengl/posix/OpenGLContextSDL.h"

#include <SDL.h>

namespace engine {

class DeviceSDL : public WindowedDevice, public IFramePresenter {
public:
    explicit DeviceSDL(const DeviceCreationParameters& params,
                       const TimerClockFunctions& clock = getPlatformTimerClock());
    ~DeviceSDL() override;

    bool setCreationParameters(const DeviceCreationParameters& params) override;
    // One event, or one frame step followed by a pause. False once the
    // window was destroyed or a quit event came.
    bool run() override;
    // Closes the window; the next run returns false.
    void closeDevice() override;
    void setWindowCaption(const core::stringw& caption) override;
    bool isWindowMinimized() override;
    // False when the window system refuses gamma ramps (logged at level 2).
    bool setGammaRamp(f32 red, f32 green, f32 blue, f32 relativeBrightness, f32 relativeContrast) override;
    // Brightness and contrast always come back as 0.
    bool getGammaRamp(f32& red, f32& green, f32& blue, f32& brightness, f32& contrast) override;
    // Opens http:// and https:// addresses with xdg-open, started directly
    // (no shell); refuses others and logs "Unable to open URL: ".
    bool openURL(const core::stringc& url) override;
    // With pauseTimer, the virtual time stands still meanwhile.
    virtual void sleep(u32 ms, bool pauseTimer);

    bool present(CImage* image, void* window = nullptr, const core::rect<s32>* sourceRect = nullptr) override;

    // The SDL window, null without one.
    SDL_Window* getWindow() const { return window; }
    // Whether SDL's video subsystem could be started (not without a display).
    bool hasVideo() const { return videoStarted; }
    // Whether SDL's video would start: a display is there, or a stand-in for
    // one was asked for by name (SDL_VIDEODRIVER=offscreen).
    static bool isVideoAvailable();

protected:
    bool prepareVideoDriver(EDriverType type, VideoDriverTarget& target) override;
    void restoreFullscreenWindow() override { applyWindowMode(); }
    // The window's display mode's rate, else the first display's.
    u32 getDisplayRefreshRate() const override;

public:
    // What the window procedure does with one event of this device's window.
    // False when the event ends the loop.
    bool handleEvent(const SDL_Event& event);

private:
    // Sleeps what takeFramePause asks for after a frame step.
    void pauseForFramePacing();
    bool createWindow();
    void destroyWindow();
    bool windowFitsDriver() const;
    void readDisplayModes();
    void applyWindowMode();
    void checkResize();
    // Posts CEventDeviceDisplayModeChanged when the desktop's mode is no longer the one last seen.
    void checkDisplayMode();

    void handleWindowEvent(const SDL_WindowEvent& event);
    void handleKey(const SDL_KeyboardEvent& event);
    void handleText(const char* utf8);
    void handleMouseButton(const SDL_MouseButtonEvent& event);
    void handleClose();
    // The window's destruction as the quit path sees it: CEventSystemFlowDestroyed, then
    // the end of the loop.
    void windowDestroyed();
    void postKey(bool down, u16 character, s32 virtualKey, bool shift, bool ctrl, bool alt);

    SDL_Window* window = nullptr;
    bool videoStarted = false;
    // The window is gone (or closed): the next run ends the loop.
    bool quitPosted = false;

    // What the OpenGL window was asked for; other parameters need another
    // window, since the pixel format belongs to the window.
    OpenGLWindowFormat windowRequest;
    u8 windowAntiAlias = 0;
    // Mouse buttons held under capture.
    u32 capturedButtons = 0;
    // Modifiers at the last key down, which key ups report; and the
    // character each key typed, for its key up.
    bool lastShift = false;
    bool lastCtrl = false;
    bool lastAlt = false;
    u16 keyCharacters[SDL_NUM_SCANCODES] = {};
    // The desktop mode last seen, to notice display mode changes.
    s32 desktopWidth = 0;
    s32 desktopHeight = 0;
    s32 desktopDepth = 0;
};

} // namespace engine
