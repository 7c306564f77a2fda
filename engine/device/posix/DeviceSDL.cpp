// DeviceSDL
//   - the list of windows and their devices; clipboard; small helpers
//   - construction and destruction
//   - window and display modes
//   - video driver
//   - creation parameters
//   - main loop (run) and pacing
//   - events (the window procedure)
//   - window operations: caption, state, gamma, URLs, software frames

#include "engine/device/posix/DeviceSDL.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/KeyCodes.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/SystemServices.h"
#include "engine/core/Timer.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/posix/ClipboardHooks.h"
#include "engine/device/CursorControl.h"
#include "engine/device/GammaRamp.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/device/VideoModeList.h"
#include "engine/device/posix/VirtualKeysSDL.h"
#include "engine/device/posix/WindowRaiseRequest.h"
#include "engine/device/posix/X11Window.h"
#include "engine/video/ColorFormat.h"
#include "engine/resources/Image.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "engine/video/opengl/posix/OpenGLContextSDL.h"

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace engine {

// ---- The list of windows and their devices; clipboard; small helpers -------

namespace {

// New windows at the front; the first match wins.
std::vector<std::pair<SDL_Window*, DeviceSDL*>>& windowList()
{
    static std::vector<std::pair<SDL_Window*, DeviceSDL*>> list;
    return list;
}

void addWindow(SDL_Window* window, DeviceSDL* device)
{
    auto& list = windowList();
    list.insert(list.begin(), {window, device});
}

void removeWindow(SDL_Window* window)
{
    auto& list = windowList();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->first == window) {
            list.erase(it);
            return;
        }
    }
}

DeviceSDL* findDevice(SDL_Window* window)
{
    for (const auto& entry : windowList()) {
        if (entry.first == window)
            return entry.second;
    }
    return nullptr;
}

// The window an event names: null for events that name none, and
// noWindow() for a name that no longer stands for a window.
SDL_Window* noWindow()
{
    static char marker;
    return reinterpret_cast<SDL_Window*>(&marker);
}

SDL_Window* windowOfEvent(const SDL_Event& event)
{
    u32 id = 0;
    switch (event.type) {
    case SDL_WINDOWEVENT: id = event.window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: id = event.key.windowID; break;
    case SDL_TEXTINPUT: id = event.text.windowID; break;
    case SDL_TEXTEDITING: id = event.edit.windowID; break;
    case SDL_MOUSEMOTION: id = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = event.button.windowID; break;
    case SDL_MOUSEWHEEL: id = event.wheel.windowID; break;
    default:
        if (event.type == getWindowRaiseEventType())
            return event.user.data1 ? static_cast<SDL_Window*>(event.user.data1) : noWindow();
        return nullptr;
    }
    if (id == 0)
        return nullptr;
    SDL_Window* window = SDL_GetWindowFromID(id);
    return window ? window : noWindow();
}

// Devices that started SDL video share SDL's clipboard with the system
// services; the last one to go gives the clipboard back.
u32 clipboardUsers = 0;

void copyToSDLClipboard(const core::stringw& text)
{
    SDL_SetClipboardText(toUtf8(text).c_str());
}

core::stringw pasteFromSDLClipboard()
{
    char* text = SDL_GetClipboardText();
    core::stringw result;
    if (text) {
        result = fromUtf8(text, std::strlen(text));
        SDL_free(text);
    }
    return result;
}

void logWindowFailure()
{
    logError("Can't create window");
    logError(core::stringc("SDL: ") + SDL_GetError());
}

// Starts program with the one argument, searched along PATH, without a
// shell; the child is reaped in the background, so that it may run as
// long as it likes.
bool launchDetached(const char* program, const char* argument)
{
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    std::thread([child] {
        int status = 0;
        waitpid(child, &status, 0);
    }).detach();
    return true;
}

// UTF-16 code units of a UTF-8 text.
core::array<u16> utf16Units(const char* utf8)
{
    const core::stringw wide = fromUtf8(utf8, std::strlen(utf8));
    core::array<u16> units;
    for (u32 i = 0; i < wide.size(); ++i) {
        const u32 c = u32(wide[i]);
        if (c > 0xFFFF) {
            units.push_back(u16(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(u16(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(u16(c));
        }
    }
    return units;
}

// SDL's stand-ins for a missing display (offscreen, dummy) count only when
// they were asked for by name.
bool startVideoSubsystem()
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    const char* chosen = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const bool standIn = chosen && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
    if (standIn && !(asked && *asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("No display to show a window on");
        return false;
    }
    return true;
}

void copyHead(DeviceCreationParameters& to, const DeviceCreationParameters& from)
{
    to.driverType = from.driverType;
    to.width = from.width;
    to.height = from.height;
    to.bits = from.bits;
    to.depthBits = from.depthBits;
    to.fullscreen = from.fullscreen;
    to.stencilBuffer = from.stencilBuffer;
    to.vsync = from.vsync;
    to.antiAlias = from.antiAlias;
    to.useDesktopSizeInFullscreen = from.useDesktopSizeInFullscreen;
    for (u32 i = 0; i < 5; ++i)
        to.extraFlags[i] = from.extraFlags[i];
    to.highPrecisionFpu = from.highPrecisionFpu;
    to.windowHandle = from.windowHandle;
}

} // namespace

bool DeviceSDL::isVideoAvailable()
{
    if (!startVideoSubsystem())
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

// ---- Construction and destruction --------------------------------------------

namespace {

// Loading decodes pictures of several megabytes, uploads them and frees
// them. glibc raises its mapping threshold each time it frees such a mapped
// block, so that the next ones come from the heap and stay resident after
// their free; a fixed threshold maps every block from 256 KB up and gives
// it back to the system when it is freed.
void returnLargeBlocksWhenFreed()
{
    static bool done = false;
    if (!done)
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    done = true;
}

} // namespace

DeviceSDL::DeviceSDL(const DeviceCreationParameters& params, const TimerClockFunctions& clock)
    : WindowedDevice(params, clock)
{
    returnLargeBlocksWhenFreed();
    // A close request must be answerable before anything quits. (SDL's own
    // capture while buttons are held stays on: it takes effect while SDL
    // reads the press from the window system, before the device sees it,
    // so that moves queued right behind the press are not clamped to the
    // window.)
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    videoStarted = startVideoSubsystem();
    if (videoStarted && clipboardUsers++ == 0)
        setClipboardHooks(&copyToSDLClipboard, &pasteFromSDLClipboard);

    systemServices = createSystemServices();
    logInfo(systemServices->getOSVersion());
    fileSystem = createPlatformFileSystem();
    fileSystem->setSettings(settings);
    readDisplayModes();
    createWindow();
    makingStandInDrivers = params.driverType == EDT_NULL;
    createAudioDriver();
    createVideoDriver();
    makingStandInDrivers = false;
    createSubsystems();
}

DeviceSDL::~DeviceSDL()
{
    // The drivers go before the window they draw into.
    if (videoDriver) {
        videoDriver->drop();
        videoDriver = nullptr;
    }
    // The OpenGL driver owns the context and has released it with itself.
    glContext = nullptr;
    destroyWindow();
    if (videoStarted) {
        if (--clipboardUsers == 0)
            setClipboardHooks(nullptr, nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// ---- Window and display modes -------------------------------------------------

void DeviceSDL::readDisplayModes()
{
    if (!videoStarted)
        return;
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
            videoModeList->addMode(core::dimension2d<s32>(mode.w, mode.h), SDL_BYTESPERPIXEL(mode.format) * 8);
    }
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        VideoMode current;
        current.width = desktop.w;
        current.height = desktop.h;
        current.depth = SDL_BYTESPERPIXEL(desktop.format) * 8;
        videoModeList->setDesktopMode(current);
        videoModeList->setScreenMetrics(current);
        desktopWidth = current.width;
        desktopHeight = current.height;
        desktopDepth = current.depth;
    }
}

bool DeviceSDL::windowFitsDriver() const
{
    if (creationParameters.driverType != EDT_OPENGL)
        return true;
    OpenGLWindowFormat made;
    if (!getOpenGLWindowFormat(window, made))
        return false;
    // The window was made for these parameters when their first try is the
    // one it was made from and the sample count it looked for is the same.
    const OpenGLWindowFormat asked = requestedOpenGLFormat(creationParameters);
    return asked.red == windowRequest.red && asked.depth == windowRequest.depth
           && asked.stencil == windowRequest.stencil && creationParameters.antiAlias == windowAntiAlias;
}

bool DeviceSDL::createWindow()
{
    if (creationParameters.driverType == EDT_NULL)
        return false;
    if (window && (externalWindow || windowFitsDriver())) {
        creationParameters.windowHandle = window;
        return true;
    }

    if (!window && creationParameters.windowHandle) {
        externalWindow = true;
        window = static_cast<SDL_Window*>(creationParameters.windowHandle);
        if (creationParameters.width == -1 || creationParameters.height == -1) {
            int width = 0;
            int height = 0;
            SDL_GetWindowSize(window, &width, &height);
            creationParameters.width = width;
            creationParameters.height = height;
            creationParameters.fullscreen = false;
        } else {
            SDL_SetWindowSize(window, creationParameters.width, creationParameters.height);
        }
    } else {
        // Only OpenGL draws into a window on this platform.
        if (creationParameters.driverType != EDT_OPENGL)
            return false;
        destroyWindow();
        if (!videoStarted) {
            logWindowFailure();
            return false;
        }
        if (creationParameters.fullscreen && desktopWidth > 0) {
            creationParameters.width = desktopWidth;
            creationParameters.height = desktopHeight;
        }
        const std::string caption = toUtf8(settings->getStringW("TitleCaption"));
        const u32 flags = creationParameters.fullscreen ? u32(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u;
        window = createOpenGLWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    creationParameters.width, creationParameters.height, flags, creationParameters);
        if (!window) {
            logWindowFailure();
            return false;
        }
        windowRequest = requestedOpenGLFormat(creationParameters);
        windowAntiAlias = creationParameters.antiAlias;
        watchX11Window(window);
        SDL_StartTextInput();
    }
    creationParameters.windowHandle = window;

    windowVisible = true;
    windowActive = true;
    addWindow(window, this);
    cursorControl = new CursorControl(window);
    cursorControl->setFullscreen(creationParameters.fullscreen);
    return true;
}

void DeviceSDL::destroyWindow()
{
    if (!window)
        return;
    removeWindow(window);
    if (cursorControl) {
        cursorControl->drop();
        cursorControl = nullptr;
    }
    if (capturedButtons > 0) {
        SDL_CaptureMouse(SDL_FALSE);
        capturedButtons = 0;
    }
    if (!externalWindow)
        destroyWatchedWindow(window);
    window = nullptr;
    externalWindow = false;
    creationParameters.windowHandle = nullptr;
    windowVisible = false;
    windowActive = false;
}

// The window's style and place for the current mode (the Windows device's
// fitWindow): the desktop in full screen, else centred at the client size.
void DeviceSDL::applyWindowMode()
{
    if (!window || externalWindow)
        return;
    if (creationParameters.fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_Rect display;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0)
            coverDisplayWithoutWindowManager(window, display);
        return;
    }
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowSize(window, creationParameters.width, creationParameters.height);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// ---- Video driver -------------------------------------------------------------

bool DeviceSDL::prepareVideoDriver(EDriverType type, VideoDriverTarget& target)
{
    applyWindowMode();
    if (type == EDT_NULL)
        return true;
    // Only OpenGL draws into a window here.
    if (type != EDT_OPENGL || !window)
        return false;
    OpenGLContext* context = createOpenGLContext(window, creationParameters);
    if (!context)
        return false;
    target.params = context->getParameters();
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (width > 0 && height > 0) {
        target.params.width = width;
        target.params.height = height;
    }
    target.context = context;
    return true;
}

// ---- Creation parameters --------------------------------------------------------

bool DeviceSDL::setCreationParameters(const DeviceCreationParameters& params)
{
    copyHead(creationParameters, params);
    if (cursorControl)
        cursorControl->setFullscreen(creationParameters.fullscreen);
    releaseVideoDriver();
    if (creationParameters.fullscreen && creationParameters.useDesktopSizeInFullscreen && desktopWidth > 0) {
        creationParameters.width = desktopWidth;
        creationParameters.height = desktopHeight;
    }
    createWindow();
    const bool created = createVideoDriver();
    if (window && !externalWindow)
        SDL_RaiseWindow(window);
    return created;
}

// ---- Main loop (run) and pacing ---------------------------------------------------

bool DeviceSDL::run()
{
    timer->tick();
    if (quitPosted)
        return false;
    // Destroyed by another program: the game ends as when it is closed,
    // without drawing into the window again.
    if (window && !externalWindow && isX11WindowLost(window)) {
        logInfo("The window was destroyed by another program");
        windowDestroyed();
        return false;
    }

    if (!externalWindow && videoStarted) {
        SDL_Event event;
        const bool waiting = window && !windowVisible;
        const bool got = waiting ? SDL_WaitEvent(&event) == 1 : SDL_PollEvent(&event) == 1;
        if (got) {
            SDL_Window* named = windowOfEvent(event);
            if (!named)
                return handleEvent(event);
            if (DeviceSDL* owner = findDevice(named))
                owner->handleEvent(event);
            return !quitPosted;
        }
    }

    checkResize();

    bool update = false;
    bool renderAlways = false;
    if (externalWindow || windowVisible) {
        if (windowActive) {
            update = true;
        } else if (runWhileInactive && !creationParameters.fullscreen) {
            update = true;
            renderAlways = true;
        }
    }
    const bool active = windowActive;
    tick(update, renderAlways, active ? minUpdateInterval : 200, active ? updateStep : 200, 200);

    if (!externalWindow) {
        if (!(update && windowActive))
            sleep(20, false);
        else if (minUpdateInterval != 0)
            sleep(1, false);
    }
    pauseForFramePacing();
    return true;
}

void DeviceSDL::pauseForFramePacing()
{
    if (const u64 pause = takeFramePause())
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
}

u32 DeviceSDL::getDisplayRefreshRate() const
{
    SDL_DisplayMode mode;
    if (window && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        return u32(mode.refresh_rate);
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
        return u32(mode.refresh_rate);
    return 0;
}

void DeviceSDL::checkResize()
{
    if (!resizePending || !videoDriver || !window)
        return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    resizeVideoDriver(width, height);
    resizePending = false;
}

void DeviceSDL::sleep(u32 ms, bool pauseTimer)
{
    if (pauseTimer && !isTimerStopped()) {
        stopTimer();
        SDL_Delay(ms);
        startTimer();
    } else {
        SDL_Delay(ms);
    }
}

void DeviceSDL::closeDevice()
{
    EngineDevice::closeDevice();
    windowDestroyed();
}

// ---- Events (the window procedure) ------------------------------------------------

bool DeviceSDL::handleEvent(const SDL_Event& event)
{
    // The capture went elsewhere (another window took it, or it could not
    // be had): the count of held buttons starts again.
    if (capturedButtons > 0 && window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_MOUSE_CAPTURE))
        capturedButtons = 0;

    switch (event.type) {
    case SDL_QUIT:
        // However it comes, a quit ends the loop; the window goes first, so
        // that receivers hear of its destruction.
        windowDestroyed();
        return false;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        handleKey(event.key);
        break;
    case SDL_TEXTINPUT:
        handleText(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (windowVisible) {
            const RefPtr<CEvent> move(new CEventInputMouseMove(event.motion.x, event.motion.y));
            postEvent(move.get());
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handleMouseButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        if (isWindowActive()) {
            f32 delta = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                delta = -delta;
            const RefPtr<CEvent> wheel(new CEventInputMouseWheel(event.wheel.mouseX, event.wheel.mouseY, delta));
            postEvent(wheel.get());
        }
        break;
    case SDL_DISPLAYEVENT:
        checkDisplayMode();
        break;
    default:
        if (event.type == getWindowRaiseEventType() && window) {
            if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)
                SDL_RestoreWindow(window);
            SDL_RaiseWindow(window);
        }
        break;
    }
    return !quitPosted;
}

void DeviceSDL::handleWindowEvent(const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        windowVisible = true;
        windowActive = true;
        resizePending = true;
        break;
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
        windowVisible = false;
        windowActive = false;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        // An inactive window is still redrawn.
        if (!creationParameters.fullscreen && videoDriver && !windowActive) {
            const RefPtr<CEvent> render(new CEventSystemFlowRender());
            postEvent(render.get());
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: {
        windowActive = true;
        const RefPtr<CEvent> application(new CEventSystemFlowApplicationActivated(true));
        postEvent(application.get());
        logInfo("Application activated.");
        const RefPtr<CEvent> activated(new CEventSystemFlowWindowActivated(true));
        postEvent(activated.get());
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        const RefPtr<CEvent> deactivated(new CEventSystemFlowWindowActivated(false));
        postEvent(deactivated.get());
        if (windowActive) {
            windowActive = false;
            const RefPtr<CEvent> application(new CEventSystemFlowApplicationActivated(false));
            postEvent(application.get());
            logInfo("Application deactivated.");
        }
        break;
    }
    case SDL_WINDOWEVENT_CLOSE:
        handleClose();
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        checkDisplayMode();
        break;
    default:
        break;
    }
}

void DeviceSDL::handleClose()
{
    logInfo("The window is asked to close");
    const RefPtr<CEvent> request(new CEventSystemFlowCloseRequest());
    if (postEvent(request.get()))
        return;
    windowDestroyed();
}

void DeviceSDL::windowDestroyed()
{
    if (quitPosted)
        return;
    quitPosted = true;
    if (!window || externalWindow)
        return;
    logInfo("The window was closed");
    const RefPtr<CEvent> destroyed(new CEventSystemFlowDestroyed());
    postEvent(destroyed.get());
    // The drivers may still draw into it until the device goes; out of
    // sight, it is as good as gone.
    if (capturedButtons > 0) {
        SDL_CaptureMouse(SDL_FALSE);
        capturedButtons = 0;
    }
    if (window)
        SDL_HideWindow(window);
    windowVisible = false;
    windowActive = false;
}

void DeviceSDL::checkDisplayMode()
{
    SDL_DisplayMode desktop;
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) != 0)
        return;
    const s32 depth = SDL_BYTESPERPIXEL(desktop.format) * 8;
    if (desktop.w == desktopWidth && desktop.h == desktopHeight && depth == desktopDepth)
        return;
    desktopWidth = desktop.w;
    desktopHeight = desktop.h;
    desktopDepth = depth;
    VideoMode current;
    current.width = desktop.w;
    current.height = desktop.h;
    current.depth = depth;
    videoModeList->setDesktopMode(current);
    const RefPtr<CEvent> changed(new CEventDeviceDisplayModeChanged(u32(depth), u32(desktop.w), u32(desktop.h)));
    postEvent(changed.get());
}

void DeviceSDL::postKey(bool down, u16 character, s32 virtualKey, bool shift, bool ctrl, bool alt)
{
    RefPtr<CEvent> key;
    if (down)
        key = RefPtr<CEvent>(new CEventInputKeyDown(character, virtualKey, shift, ctrl, alt));
    else
        key = RefPtr<CEvent>(new CEventInputKeyUp(character, virtualKey, shift, ctrl, alt));
    postEvent(key.get());
}

void DeviceSDL::handleKey(const SDL_KeyboardEvent& event)
{
    const bool down = event.type == SDL_KEYDOWN;
    const u16 mod = event.keysym.mod;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool alt = (mod & KMOD_ALT) != 0;
    const s32 virtualKey = virtualKeyFromSDL(event.keysym);
    const u32 scancode = u32(event.keysym.scancode) < SDL_NUM_SCANCODES ? u32(event.keysym.scancode) : 0;

    // The text a key typed stands right behind its key-down in the queue:
    // both come from the same key press.
    core::array<u16> typed;
    if (down) {
        SDL_Event next;
        if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 && next.type == SDL_TEXTINPUT
            && SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1)
            typed = utf16Units(next.text.text);
    }

    // Keys pressed with Alt (without Ctrl, which makes AltGr) and F10 are
    // the system's: only Alt+Enter reaches the engine, once per press and
    // not from the number pad.
    const bool systemKey = (alt && !ctrl) || virtualKey == KEY_F10;
    if (systemKey) {
        if (down && virtualKey == KEY_RETURN && !event.repeat && event.keysym.scancode != SDL_SCANCODE_KP_ENTER)
            postKey(true, 13, 13, false, false, true);
        return;
    }

    if (!down) {
        postKey(false, keyCharacters[scancode], virtualKey, lastShift, lastCtrl, lastAlt);
        return;
    }
    lastShift = shift;
    lastCtrl = ctrl;
    lastAlt = alt;
    const u16 character = typed.empty() ? controlCharacterForKey(virtualKey, ctrl) : typed[0];
    keyCharacters[scancode] = character;
    postKey(true, character, virtualKey, shift, ctrl, alt);
    // A key that typed more than one unit (a composed sequence, a character
    // beyond the 16-bit plane) sends the rest as characters of their own.
    for (u32 i = 1; i < typed.size(); ++i)
        postKey(true, typed[i], 0, shift, ctrl, alt);
}

void DeviceSDL::handleText(const char* utf8)
{
    // Text without a key press of its own (an input method's result):
    // characters without a virtual key.
    const core::array<u16> typed = utf16Units(utf8);
    for (u32 i = 0; i < typed.size(); ++i)
        postKey(true, typed[i], 0, lastShift, lastCtrl, lastAlt);
}

void DeviceSDL::handleMouseButton(const SDL_MouseButtonEvent& event)
{
    const s32 x = event.x;
    const s32 y = event.y;
    RefPtr<CEvent> posted;
    if (event.type == SDL_MOUSEBUTTONDOWN) {
        switch (event.button) {
        case SDL_BUTTON_LEFT: posted = RefPtr<CEvent>(new CEventInputMouseLeftButtonDown(x, y)); break;
        case SDL_BUTTON_RIGHT: posted = RefPtr<CEvent>(new CEventInputMouseRightButtonDown(x, y)); break;
        case SDL_BUTTON_MIDDLE: posted = RefPtr<CEvent>(new CEventInputMouseMiddleButtonDown(x, y)); break;
        default: return;
        }
        ++capturedButtons;
        SDL_CaptureMouse(SDL_TRUE);
    } else {
        switch (event.button) {
        case SDL_BUTTON_LEFT: posted = RefPtr<CEvent>(new CEventInputMouseLeftButtonUp(x, y)); break;
        case SDL_BUTTON_RIGHT: posted = RefPtr<CEvent>(new CEventInputMouseRightButtonUp(x, y)); break;
        case SDL_BUTTON_MIDDLE: posted = RefPtr<CEvent>(new CEventInputMouseMiddleButtonUp(x, y)); break;
        default: return;
        }
        if (capturedButtons <= 1) {
            capturedButtons = 0;
            SDL_CaptureMouse(SDL_FALSE);
        } else {
            --capturedButtons;
        }
    }
    postEvent(posted.get());
}

// ---- Window operations: caption, state, gamma, URLs, software frames ---------------

void DeviceSDL::setWindowCaption(const core::stringw& caption)
{
    if (window)
        SDL_SetWindowTitle(window, toUtf8(caption).c_str());
}

bool DeviceSDL::isWindowMinimized()
{
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool DeviceSDL::setGammaRamp(f32 red, f32 green, f32 blue, f32 relativeBrightness, f32 relativeContrast)
{
    if (!window) {
        logWarning("Unable to set the gamma ramp: there is no window.");
        return false;
    }
    u16 ramps[3][GammaRampSize];
    buildGammaRamp(ramps[0], red, relativeBrightness, relativeContrast);
    buildGammaRamp(ramps[1], green, relativeBrightness, relativeContrast);
    buildGammaRamp(ramps[2], blue, relativeBrightness, relativeContrast);
    if (SDL_SetWindowGammaRamp(window, ramps[0], ramps[1], ramps[2]) != 0) {
        logWarning(core::stringc("Unable to set the gamma ramp: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool DeviceSDL::getGammaRamp(f32& red, f32& green, f32& blue, f32& brightness, f32& contrast)
{
    brightness = 0.f;
    contrast = 0.f;
    u16 ramps[3][GammaRampSize];
    if (!window || SDL_GetWindowGammaRamp(window, ramps[0], ramps[1], ramps[2]) != 0)
        return false;
    red = calculateGammaFromRamp(ramps[0]);
    green = calculateGammaFromRamp(ramps[1]);
    blue = calculateGammaFromRamp(ramps[2]);
    return true;
}

bool DeviceSDL::openURL(const core::stringc& url)
{
    if (!isWebAddress(url) || !launchDetached("xdg-open", url.c_str())) {
        logWarning(core::stringc("Unable to open URL: ") + url);
        return false;
    }
    return true;
}

bool DeviceSDL::present(CImage* image, void* targetWindow, const core::rect<s32>* sourceRect)
{
    SDL_Window* target = targetWindow ? static_cast<SDL_Window*>(targetWindow) : window;
    if (!target || !image || !image->getData())
        return false;
    const core::dimension2d<u32>& size = image->getDimension();
    // Straight into the window's own frame buffer, not through a renderer
    // that would make GL contexts of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* screen = SDL_GetWindowSurface(target);
    if (!screen)
        return false;
    std::vector<u32> pixels(size_t(size.Width) * size.Height);
    image->copyToNoScaling(pixels.data(), size.Width, size.Height, ECF_A8R8G8B8);
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), int(size.Width), int(size.Height), 32,
                                                            int(size.Width * 4), SDL_PIXELFORMAT_ARGB8888);
    if (!frame)
        return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    SDL_Rect source = {0, 0, int(size.Width), int(size.Height)};
    if (sourceRect)
        source = {sourceRect->UpperLeftCorner.X, sourceRect->UpperLeftCorner.Y, sourceRect->getWidth(),
                  sourceRect->getHeight()};
    const bool drawn = SDL_BlitScaled(frame, &source, screen, nullptr) == 0;
    SDL_FreeSurface(frame);
    return drawn && SDL_UpdateWindowSurface(target) == 0;
}

} // namespace engine
