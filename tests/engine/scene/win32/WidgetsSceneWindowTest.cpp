// The widgets scene in a real window of the Windows device on the OpenGL
// driver, typed into, scrolled and dragged. Under Wine the input comes
// from xdotool on the X display the window stands on (Wine's start /unix
// runs it); elsewhere from SendInput.

#include "engine/device/win32/DeviceWin32.h"

#include "engine/core/Unicode.h"
#include "engine/scene/ControlsSceneWindow.h"
#include "support/LogCapture.h"
#include "tests/engine/device/win32/Win32TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace engine;
using namespace enginetest;

namespace {

// xdotool on the X display; client points of the window become screen
// points.
class XdotoolInput : public WidgetsInput {
public:
    explicit XdotoolInput(HWND shown) : window(shown) {}
    bool moveTo(s32 x, s32 y) override
    {
        POINT at = {x, y};
        ClientToScreen(window, &at);
        return run(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y));
    }
    bool leftButton(bool down) override { return run(down ? L"mousedown 1" : L"mouseup 1"); }
    bool wheelDown(u32 notches) override { return run(L"click --repeat " + std::to_wstring(notches) + L" 5"); }
    // The accented letter goes by its key name: the command line reaches
    // the host in its own code page.
    bool type(const std::string& text) override
    {
        if (text == "\xC3\xA9")
            return key("eacute");
        return run(L"type --delay 40 " + std::wstring(widen(text.c_str()).c_str()));
    }
    bool key(const std::string& name) override { return run(L"key " + std::wstring(widen(name.c_str()).c_str())); }

private:
    static bool run(const std::wstring& arguments) { return runHostProgram(L"/usr/bin/xdotool " + arguments); }
    HWND window;
};

// SendInput, for a real Windows desktop.
class SendInputInput : public WidgetsInput {
public:
    explicit SendInputInput(HWND shown) : window(shown) {}
    bool moveTo(s32 x, s32 y) override
    {
        POINT at = {x, y};
        ClientToScreen(window, &at);
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = LONG(at.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1));
        input.mi.dy = LONG(at.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1));
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        return send(input);
    }
    bool leftButton(bool down) override
    {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        return send(input);
    }
    bool wheelDown(u32 notches) override
    {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dwFlags = MOUSEEVENTF_WHEEL;
        input.mi.mouseData = DWORD(-WHEEL_DELTA);
        for (u32 i = 0; i < notches; ++i)
            if (!send(input))
                return false;
        return true;
    }
    bool type(const std::string& text) override
    {
        const core::stringw wide = fromUtf8(text.data(), text.size());
        for (u32 i = 0; i < wide.size(); ++i) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = WORD(wide[i]);
            input.ki.dwFlags = KEYEVENTF_UNICODE;
            if (!send(input))
                return false;
            input.ki.dwFlags |= KEYEVENTF_KEYUP;
            if (!send(input))
                return false;
        }
        return true;
    }
    bool key(const std::string& name) override
    {
        const std::pair<const char*, WORD> keys[] = {{"BackSpace", VK_BACK}, {"Delete", VK_DELETE}, {"Home", VK_HOME},
                                                     {"End", VK_END},        {"Left", VK_LEFT},     {"Right", VK_RIGHT}};
        for (const auto& entry : keys) {
            if (name != entry.first)
                continue;
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = entry.second;
            input.ki.dwFlags = entry.second == VK_BACK ? 0 : KEYEVENTF_EXTENDEDKEY;
            if (!send(input))
                return false;
            input.ki.dwFlags |= KEYEVENTF_KEYUP;
            return send(input);
        }
        return false;
    }

private:
    static bool send(INPUT& input) { return SendInput(1, &input, sizeof(INPUT)) == 1; }
    HWND window;
};

// Under Wine, while it lives, the X display's keyboard has the accented
// letter on the key beside the left shift (one that no test types), as on
// keyboards that have it; Wine reads the keyboard map again at the change.
struct AccentKey {
    explicit AccentKey(bool onX) : x(onX)
    {
        if (x)
            runHostProgram(L"/usr/bin/xmodmap -e \"keycode 94 = " WIDGETS_ACCENT_KEY "\"");
    }
    ~AccentKey()
    {
        if (x)
            runHostProgram(L"/usr/bin/xmodmap -e \"keycode 94 = " WIDGETS_ISO_KEY "\"");
    }
    bool x;
};

} // namespace

TEST(WidgetsScene, TypingScrollingAndDraggingInARealWindow)
{
    TestProgramsLock focus(L"EngineTestWindowFocus");
    const bool wine = underWine();
    AccentKey accent(wine);
    RefPtr<DeviceWin32> device;
    {
        LogCapture quiet;
        device.reset(new DeviceWin32(controlsWindowParameters()));
    }
    HWND window = static_cast<HWND>(device->getWindowHandle());
    ASSERT_NE(window, nullptr) << "the OpenGL window opens";
    SetForegroundWindow(window);
    {
        LogCapture quiet;
        SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    }
    XdotoolInput xdotool(window);
    SendInputInput sendInput(window);
    checkWidgetsSceneInWindow(device.get(), wine ? static_cast<WidgetsInput&>(xdotool) : sendInput);
    LogCapture quiet;
    device->closeDevice();
    for (int pass = 0; pass < 1000 && device->run(); ++pass) {
    }
    device.reset();
}
