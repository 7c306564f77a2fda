// DeviceWin32
//   - window list and window procedure
//   - construction and destruction
//   - window and display modes
//   - drivers
//   - main loop
//   - messages
//   - other operations

#include "engine/device/win32/DeviceWin32.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/SystemServices.h"
#include "engine/core/Timer.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/device/CursorControl.h"
#include "engine/device/GammaRamp.h"
#include "engine/device/PlatformDevice.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/device/VideoModeList.h"
#include "engine/resources/Image.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/opengl/OpenGLContext.h"

#include <windows.h>
#include <windowsx.h>

#include <mmsystem.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

namespace engine {

namespace {

// ---- Window list and window procedure ------------------------------------------

struct WindowEntry {
    HWND window;
    DeviceWin32* device;
};

// Newest windows first; the procedure takes the first match.
std::vector<WindowEntry> windowList;
// Mouse buttons held while the window captures the mouse.
s32 heldMouseButtons = 0;

const s32 kIconResource = 101;

DeviceWin32* findDevice(HWND window)
{
    for (const WindowEntry& entry : windowList) {
        if (entry.window == window)
            return entry.device;
    }
    return nullptr;
}

void removeWindow(HWND window)
{
    for (auto it = windowList.begin(); it != windowList.end(); ++it) {
        if (it->window == window) {
            windowList.erase(it);
            return;
        }
    }
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The capture can be lost without a button-up (another window took it).
    if (heldMouseButtons > 0 && GetCapture() != window)
        heldMouseButtons = 0;
    if (DeviceWin32* device = findDevice(window)) {
        bool answered = false;
        const LRESULT result = device->handleMessage(message, wParam, lParam, answered);
        if (answered)
            return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// ---- Construction and destruction --------------------------------------------

DeviceWin32::DeviceWin32(const DeviceCreationParameters& params, const TimerClockFunctions& clock)
    : WindowedDevice(params, clock)
{
    systemServices = createSystemServices();
    logInfo(systemServices->getOSVersion());
    fileSystem = createPlatformFileSystem();
    // The user and all-users folders are named by the device's settings.
    fileSystem->setSettings(settings);
    readDisplayModes();
    createWindow();
    makingStandInDrivers = params.driverType == EDT_NULL;
    createAudioDriver();
    createVideoDriver();
    makingStandInDrivers = false;
    createSubsystems();
}

DeviceWin32::~DeviceWin32()
{
    if (fineTimer)
        timeEndPeriod(1);
    HWND window = static_cast<HWND>(hwnd);
    removeWindow(window);
    if (creationParameters.fullscreen)
        restoreDesktopMode();
    if (cursorControl) {
        cursorControl->drop();
        cursorControl = nullptr;
    }
    // The OpenGL driver owns the context and releases it with itself.
    glContext = nullptr;
    // Normally closeDevice has destroyed the window already. Out of the list,
    // a late destruction posts no quit message into the next device's loop.
    if (window && !externalWindow && IsWindow(window))
        DestroyWindow(window);
}

// ---- Window and display modes -----------------------------------------------

void DeviceWin32::readDisplayModes()
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD index = 0; EnumDisplaySettingsW(nullptr, index, &mode); ++index) {
        videoModeList->addMode(core::dimension2d<s32>(static_cast<s32>(mode.dmPelsWidth),
                                                      static_cast<s32>(mode.dmPelsHeight)),
                               static_cast<s32>(mode.dmBitsPerPel));
    }
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
        VideoMode desktop;
        desktop.width = static_cast<s32>(mode.dmPelsWidth);
        desktop.height = static_cast<s32>(mode.dmPelsHeight);
        desktop.depth = static_cast<s32>(mode.dmBitsPerPel);
        videoModeList->setDesktopMode(desktop);
    }
    if (HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr)) {
        VideoMode metrics;
        metrics.width = GetDeviceCaps(display, HORZRES);
        metrics.height = GetDeviceCaps(display, VERTRES);
        metrics.depth = GetDeviceCaps(display, BITSPIXEL);
        videoModeList->setScreenMetrics(metrics);
        DeleteDC(display);
    }
}

u32 DeviceWin32::windowStyle() const
{
    if (creationParameters.fullscreen)
        return WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    // A border with a dialog frame makes a caption.
    return WS_POPUPWINDOW | WS_VISIBLE | WS_DLGFRAME | WS_MINIMIZEBOX;
}

void DeviceWin32::computeWindowRect(s32& left, s32& top, s32& width, s32& height) const
{
    RECT rect = {0, 0, creationParameters.width, creationParameters.height};
    AdjustWindowRect(&rect, windowStyle(), FALSE);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    if (creationParameters.fullscreen) {
        left = 0;
        top = 0;
    } else {
        left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
}

void DeviceWin32::applyWindowRect()
{
    if (externalWindow || !hwnd)
        return;
    HWND window = static_cast<HWND>(hwnd);
    s32 left, top, width, height;
    computeWindowRect(left, top, width, height);
    MoveWindow(window, left, top, width, height, TRUE);
    if (!creationParameters.fullscreen)
        SetWindowPos(window, HWND_NOTOPMOST, left, top, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
}

bool DeviceWin32::createWindow()
{
    if (creationParameters.driverType == EDT_NULL)
        return false;
    if (hwnd) {
        creationParameters.windowHandle = hwnd;
        return true;
    }

    externalWindow = creationParameters.windowHandle != nullptr;
    if (externalWindow) {
        hwnd = creationParameters.windowHandle;
        HWND window = static_cast<HWND>(hwnd);
        RECT rect = {};
        GetWindowRect(window, &rect);
        if (creationParameters.width == -1 || creationParameters.height == -1) {
            creationParameters.width = rect.right - rect.left;
            creationParameters.height = rect.bottom - rect.top;
            creationParameters.fullscreen = false;
        } else {
            MoveWindow(window, rect.left, rect.top, creationParameters.width, creationParameters.height, FALSE);
        }
    } else {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        // The class is named after the caption, as 8-bit text.
        const core::stringc narrowName(settings->getStringW("TitleCaption"));
        const core::stringw className(narrowName);

        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
        if (!windowClass.hIcon) {
            windowClass.hIcon = static_cast<HICON>(
                LoadImageW(nullptr, L"icon.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
        }
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Black until the first frame, as the frames themselves begin.
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = className.c_str();
        // A device made earlier in the process registered the same class.
        if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            logError("Can't register window class");
            return false;
        }

        s32 left, top, width, height;
        computeWindowRect(left, top, width, height);
        HWND window = CreateWindowExW(0, className.c_str(), className.c_str(), windowStyle(), left, top, width,
                                      height, nullptr, nullptr, instance, nullptr);
        if (!window) {
            logError("Can't create window");
            return false;
        }
        hwnd = window;
        creationParameters.windowHandle = hwnd;
    }

    windowVisible = true;
    windowActive = true;
    windowList.insert(windowList.begin(), WindowEntry{static_cast<HWND>(hwnd), this});
    cursorControl = new CursorControl(hwnd);
    cursorControl->setFullscreen(creationParameters.fullscreen);
    return true;
}

bool DeviceWin32::switchToFullScreen(s32 width, s32 height, u32 bits)
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = bits;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    LONG result = ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
    if (result != DISP_CHANGE_SUCCESSFUL) {
        // Some drivers refuse a refresh rate they would pick themselves.
        mode.dmFields &= ~static_cast<DWORD>(DM_DISPLAYFREQUENCY);
        result = ChangeDisplaySettingsW(&mode, CDS_FULLSCREEN);
    }
    switch (result) {
    case DISP_CHANGE_SUCCESSFUL:
        creationParameters.fullscreen = true;
        return true;
    case DISP_CHANGE_RESTART:
        logError("Switch to fullscreen: The computer must be restarted in order for the graphics mode to work.");
        break;
    case DISP_CHANGE_BADFLAGS:
        logError("Switch to fullscreen: An invalid set of flags was passed in.");
        break;
    case DISP_CHANGE_BADPARAM:
        logError("Switch to fullscreen: An invalid parameter was passed in. This can include an invalid flag or "
                 "combination of flags.");
        break;
    case DISP_CHANGE_FAILED:
        logError("Switch to fullscreen: The display driver failed the specified graphics mode.");
        break;
    case DISP_CHANGE_BADMODE:
        logError("Switch to fullscreen: The graphics mode is not supported.");
        break;
    default:
        logError("An unknown error occured while changing to fullscreen.");
        break;
    }
    return false;
}

void DeviceWin32::restoreDesktopMode()
{
    ChangeDisplaySettingsW(nullptr, 0);
}

// ---- Drivers -----------------------------------------------------------------

bool DeviceWin32::prepareVideoDriver(EDriverType type, VideoDriverTarget& target)
{
    if (!externalWindow && hwnd)
        SetWindowLongPtrW(static_cast<HWND>(hwnd), GWL_STYLE, static_cast<LONG_PTR>(windowStyle()));
    if (type == EDT_NULL)
        return true;
    if (!hwnd)
        return false;
    target.params.windowHandle = hwnd;
    if (type != EDT_OPENGL)
        return true;
    // Direct3D changes the display mode itself; OpenGL needs it done.
    if (creationParameters.fullscreen)
        switchToFullScreen(creationParameters.width, creationParameters.height, creationParameters.bits);
    OpenGLContext* context = createOpenGLContext(hwnd, creationParameters);
    if (!context)
        return false;
    target.params = context->getParameters();
    target.context = context;
    return true;
}

void DeviceWin32::videoDriverCreated(const VideoDriverTarget& target)
{
    applyWindowRect();
    WindowedDevice::videoDriverCreated(target);
}

bool DeviceWin32::setCreationParameters(const DeviceCreationParameters& params)
{
    const bool wasFullscreen = creationParameters.fullscreen;
    // The audio fields stay: setAudioDriverType changes them.
    const u32 audioType = creationParameters.audioDriverType;
    const bool audioThreaded = creationParameters.audioThreaded;
    creationParameters = params;
    creationParameters.audioDriverType = audioType;
    creationParameters.audioThreaded = audioThreaded;

    if (cursorControl)
        cursorControl->setFullscreen(creationParameters.fullscreen);
    releaseVideoDriver();
    if (wasFullscreen && !creationParameters.fullscreen)
        restoreDesktopMode();
    if (creationParameters.fullscreen && creationParameters.useDesktopSizeInFullscreen) {
        creationParameters.width = videoModeList->getDesktopMode().width;
        creationParameters.height = videoModeList->getDesktopMode().height;
    }

    createWindow();
    const bool created = createVideoDriver();
    if (HWND window = static_cast<HWND>(hwnd)) {
        SetActiveWindow(window);
        SetForegroundWindow(window);
    }
    return created;
}

// ---- Main loop ---------------------------------------------------------------

bool DeviceWin32::run()
{
    timer->tick();

    if (!externalWindow) {
        MSG message;
        bool taken = false;
        if (windowVisible) {
            taken = PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE;
        } else {
            const BOOL result = GetMessageW(&message, nullptr, 0, 0);
            if (result == 0)
                return false; // the quit message
            taken = result > 0;
        }
        if (taken) {
            if (message.message == WM_QUIT)
                return false;
            TranslateMessage(&message);
            DispatchMessageW(&message);
            return true;
        }
    }

    checkResize();

    const bool shown = externalWindow || windowVisible;
    bool update = false;
    bool renderAlways = false;
    if (shown && windowActive) {
        update = true;
    } else if (shown && runWhileInactive && !creationParameters.fullscreen) {
        update = true;
        renderAlways = true;
    }
    if (windowActive)
        tick(update, renderAlways, minUpdateInterval, updateStep, 200);
    else
        tick(update, renderAlways, 200, 200, 200);

    if (!externalWindow) {
        if (update && windowActive) {
            if (minUpdateInterval != 0)
                sleep(1, false);
        } else {
            sleep(20, false);
        }
    }
    pauseForFramePacing();
    return true;
}

void DeviceWin32::pauseForFramePacing()
{
    const u64 pause = takeFramePause();
    if (pause < 1000)
        return;
    if (!fineTimer)
        fineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
    Sleep(DWORD(pause / 1000));
}

u32 DeviceWin32::getDisplayRefreshRate() const
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmDisplayFrequency <= 1)
        return 0;
    return u32(mode.dmDisplayFrequency);
}

void DeviceWin32::checkResize()
{
    if (resizePending && videoDriver && hwnd) {
        RECT client = {};
        GetClientRect(static_cast<HWND>(hwnd), &client);
        resizeVideoDriver(s32(client.right - client.left), s32(client.bottom - client.top));
    }
    resizePending = false;
}

void DeviceWin32::closeDevice()
{
    EngineDevice::closeDevice();
    HWND window = static_cast<HWND>(hwnd);
    if (window && IsWindow(window))
        SendMessageW(window, WM_CLOSE, 0, 0);
    else
        // Without a window whose destruction ends the loop, end it here.
        PostQuitMessage(0);
}

// ---- Messages ----------------------------------------------------------------

CEvent* DeviceWin32::makeKeyEvent(bool down, std::uintptr_t wParam, std::intptr_t lParam, const u8* state) const
{
    const UINT virtualKey = static_cast<UINT>(wParam);
    const UINT scanCode = static_cast<UINT>((lParam >> 16) & 0xFF);
    WCHAR characters[4] = {};
    const int count = ToUnicode(virtualKey, scanCode, state, characters, 4, 0);
    const u16 character = count > 0 ? static_cast<u16>(characters[0]) : 0;
    const bool shift = (state[VK_SHIFT] & 0x80) != 0;
    const bool ctrl = (state[VK_CONTROL] & 0x80) != 0;
    const bool alt = (state[VK_MENU] & 0x80) != 0;
    if (down)
        return new CEventInputKeyDown(character, static_cast<s32>(virtualKey), shift, ctrl, alt);
    return new CEventInputKeyUp(character, static_cast<s32>(virtualKey), shift, ctrl, alt);
}

std::intptr_t DeviceWin32::handleMessage(u32 message, std::uintptr_t wParam, std::intptr_t lParam, bool& answered)
{
    HWND window = static_cast<HWND>(hwnd);
    const bool fullscreen = creationParameters.fullscreen;
    auto post = [this](CEvent* event) {
        const RefPtr<CEvent> held(event);
        return postEvent(held.get());
    };
    auto answer = [&answered](std::intptr_t result) {
        answered = true;
        return result;
    };
    // The display mode follows the application's activation in full screen.
    const bool fullscreenOpenGL = fullscreen && creationParameters.driverType == EDT_OPENGL && videoDriver;

    switch (message) {
    case WM_DESTROY:
        logInfo("The window was closed");
        post(new CEventSystemFlowDestroyed());
        PostQuitMessage(0);
        return answer(0);

    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
            windowVisible = false;
            windowActive = false;
        } else {
            windowVisible = true;
            windowActive = true;
            resizePending = true;
        }
        return answer(0);

    case WM_ACTIVATE:
        post(new CEventSystemFlowWindowActivated(LOWORD(wParam) != 0 && HIWORD(wParam) == 0));
        return 0;

    case WM_PAINT:
        // An inactive window is not rendered by the loop; repaint it here.
        if (!fullscreen && videoDriver && !windowActive)
            post(new CEventSystemFlowRender());
        return 0;

    case WM_ERASEBKGND:
        return answer(0);

    case WM_ACTIVATEAPP:
        if (wParam) {
            windowActive = true;
            if (fullscreenOpenGL) {
                const core::dimension2d<u32>& size = videoDriver->getScreenSize();
                switchToFullScreen(static_cast<s32>(size.Width), static_cast<s32>(size.Height),
                                   creationParameters.bits);
            }
            post(new CEventSystemFlowApplicationActivated(true));
            logInfo("Application activated.");
        } else if (windowActive) {
            windowActive = false;
            if (fullscreenOpenGL)
                restoreDesktopMode();
            post(new CEventSystemFlowApplicationActivated(false));
            logInfo("Application deactivated.");
        }
        return 0;

    case WM_DISPLAYCHANGE:
        post(new CEventDeviceDisplayModeChanged(static_cast<u32>(wParam), LOWORD(lParam), HIWORD(lParam)));
        return 0;

    case WM_NCHITTEST:
        if (fullscreen)
            return answer(HTCLIENT);
        return 0;

    case WM_KEYDOWN:
        GetKeyboardState(keyState);
        post(makeKeyEvent(true, wParam, lParam, keyState));
        return answer(0);

    case WM_KEYUP:
        post(makeKeyEvent(false, wParam, lParam, keyState));
        return answer(0);

    case WM_SYSKEYDOWN:
        // Alt+Enter, first press, main keyboard: context bit alone of the
        // top byte (not extended, not repeated, not released).
        if (wParam == VK_RETURN && ((lParam >> 24) & 0xFF) == 0x20)
            post(new CEventInputKeyDown(13, 13, false, false, true));
        return 0;

    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            logInfo("SC_SCREENSAVE or SC_MONITORPOWER command received");
            return answer(0);
        case SC_CLOSE:
            logInfo("The window is asked to close");
            // A receiver that handles the request keeps the window open.
            if (post(new CEventSystemFlowCloseRequest()))
                return answer(0);
            return 0;
        case SC_MOVE:
            logInfo("SC_MOVE command received");
            stopTimer();
            [[fallthrough]];
        case SC_SIZE:
        case SC_MAXIMIZE:
        case SC_KEYMENU:
            if (fullscreen)
                return answer(1);
            return 0;
        default:
            return 0;
        }

    case WM_MOUSEMOVE:
        if (windowVisible)
            post(new CEventInputMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return answer(0);

    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        ++heldMouseButtons;
        SetCapture(window);
        const s32 x = GET_X_LPARAM(lParam);
        const s32 y = GET_Y_LPARAM(lParam);
        if (message == WM_LBUTTONDOWN)
            post(new CEventInputMouseLeftButtonDown(x, y));
        else if (message == WM_RBUTTONDOWN)
            post(new CEventInputMouseRightButtonDown(x, y));
        else
            post(new CEventInputMouseMiddleButtonDown(x, y));
        return answer(0);
    }

    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        if (heldMouseButtons <= 1) {
            heldMouseButtons = 0;
            ReleaseCapture();
        } else {
            --heldMouseButtons;
        }
        // Under capture, a release outside the window has negative
        // coordinates left of or above it.
        const s32 x = GET_X_LPARAM(lParam);
        const s32 y = GET_Y_LPARAM(lParam);
        if (message == WM_LBUTTONUP)
            post(new CEventInputMouseLeftButtonUp(x, y));
        else if (message == WM_RBUTTONUP)
            post(new CEventInputMouseRightButtonUp(x, y));
        else
            post(new CEventInputMouseMiddleButtonUp(x, y));
        return answer(0);
    }

    case WM_MOUSEWHEEL:
        if (isWindowActive()) {
            // The wheel reports screen coordinates.
            POINT origin = {0, 0};
            ClientToScreen(window, &origin);
            const f32 delta = static_cast<f32>(static_cast<s16>(HIWORD(wParam))) / WHEEL_DELTA;
            post(new CEventInputMouseWheel(GET_X_LPARAM(lParam) - origin.x, GET_Y_LPARAM(lParam) - origin.y, delta));
        }
        return 0;

    default:
        return 0;
    }
}

// ---- Other operations --------------------------------------------------------

void DeviceWin32::setWindowCaption(const core::stringw& caption)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutW(static_cast<HWND>(hwnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption.c_str()),
                        SMTO_ABORTIFHUNG, 2000, &result);
}

bool DeviceWin32::isWindowMinimized()
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    return hwnd && GetWindowPlacement(static_cast<HWND>(hwnd), &placement) &&
           placement.showCmd == SW_SHOWMINIMIZED;
}

bool DeviceWin32::setGammaRamp(f32 red, f32 green, f32 blue, f32 relativeBrightness, f32 relativeContrast)
{
    u16 ramp[3][GammaRampSize];
    buildGammaRamp(ramp[0], red, relativeBrightness, relativeContrast);
    buildGammaRamp(ramp[1], green, relativeBrightness, relativeContrast);
    buildGammaRamp(ramp[2], blue, relativeBrightness, relativeContrast);
    HDC screen = GetDC(nullptr);
    const bool set = screen && SetDeviceGammaRamp(screen, ramp);
    if (screen)
        ReleaseDC(nullptr, screen);
    return set;
}

bool DeviceWin32::getGammaRamp(f32& red, f32& green, f32& blue, f32& brightness, f32& contrast)
{
    brightness = 0.f;
    contrast = 0.f;
    u16 ramp[3][GammaRampSize];
    HDC screen = GetDC(nullptr);
    const bool read = screen && GetDeviceGammaRamp(screen, ramp);
    if (screen)
        ReleaseDC(nullptr, screen);
    if (read) {
        red = calculateGammaFromRamp(ramp[0]);
        green = calculateGammaFromRamp(ramp[1]);
        blue = calculateGammaFromRamp(ramp[2]);
    }
    return read;
}

bool DeviceWin32::openURL(const core::stringc& url)
{
    // The shell runs whatever it is handed; only web addresses go to it.
    bool opened = false;
    if (isWebAddress(url)) {
        const HINSTANCE result = ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        opened = reinterpret_cast<INT_PTR>(result) > 32;
    }
    if (!opened)
        logWarning(core::stringw(core::stringc("Unable to open URL: ") + url));
    return opened;
}

void DeviceWin32::sleep(u32 ms, bool pauseTimer)
{
    if (pauseTimer && !isTimerStopped()) {
        stopTimer();
        Sleep(ms);
        startTimer();
    } else {
        Sleep(ms);
    }
}

bool DeviceWin32::present(CImage* image, void* window, const core::rect<s32>* sourceRect)
{
    HWND target = static_cast<HWND>(window ? window : hwnd);
    if (!image || !image->getData())
        return false;
    HDC dc = GetDC(target);
    if (!dc)
        return false;

    const core::dimension2d<u32>& size = image->getDimension();
    BITMAPV4HEADER header = {};
    header.bV4Size = sizeof header;
    header.bV4Width = static_cast<LONG>(size.Width);
    header.bV4Height = -static_cast<LONG>(size.Height); // top row first
    header.bV4Planes = 1;
    header.bV4BitCount = static_cast<WORD>(image->getBitsPerPixel());
    // Bit fields exist for 16- and 32-bit pixels only.
    header.bV4V4Compression = (header.bV4BitCount == 16 || header.bV4BitCount == 32) ? BI_BITFIELDS : BI_RGB;
    header.bV4RedMask = image->getRedMask();
    header.bV4GreenMask = image->getGreenMask();
    header.bV4BlueMask = image->getBlueMask();
    header.bV4AlphaMask = image->getAlphaMask();

    core::rect<s32> source(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height));
    if (sourceRect)
        source = *sourceRect;
    RECT client = {};
    GetClientRect(target, &client);
    // GDI measures the source rectangle from the bottom row even for a
    // top-down bitmap.
    const s32 sourceBottom = static_cast<s32>(size.Height) - source.LowerRightCorner.Y;
    StretchDIBits(dc, 0, 0, client.right - client.left, client.bottom - client.top, source.UpperLeftCorner.X,
                  sourceBottom, source.getWidth(), source.getHeight(), image->getData(),
                  reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(target, dc);
    return true;
}

} // namespace engine
