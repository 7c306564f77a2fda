// The controls scene in a real window of the Windows device on the OpenGL
// driver. Under Wine the clicks come from xdotool on the X display the
// window stands on (Wine's start /unix runs it); elsewhere from SendInput.

#include "engine/device/win32/DeviceWin32.h"

#include "engine/scene/ControlsSceneWindow.h"
#include "support/LogCapture.h"
#include "tests/engine/device/win32/Win32TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace engine;
using namespace enginetest;

namespace {

bool sendInput(s32 x, s32 y, bool click)
{
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dx = LONG(x * 65535 / (width - 1));
    inputs[0].mi.dy = LONG(y * 65535 / (height - 1));
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[2].type = INPUT_MOUSE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    const UINT count = click ? 3 : 1;
    return SendInput(count, inputs, sizeof(INPUT)) == count;
}

} // namespace

TEST(ControlsScene, TheButtonClickedInARealWindowReachesTheSceneAndTheFrameMatchesItsPicture)
{
    TestProgramsLock focus(L"EngineTestWindowFocus");
    RefPtr<DeviceWin32> device;
    {
        LogCapture quiet;
        device.reset(new DeviceWin32(controlsWindowParameters()));
    }
    HWND window = static_cast<HWND>(device->getWindowHandle());
    ASSERT_NE(window, nullptr) << "the OpenGL window opens";
    ASSERT_NE(device->getVideoDriver(), nullptr);
    SetForegroundWindow(window);
    {
        LogCapture quiet;
        SendMessageW(window, WM_ACTIVATEAPP, TRUE, 0);
    }
    const bool wine = underWine();
    checkControlsSceneInWindow(device.get(), [&](s32 x, s32 y, bool click) {
        POINT at = {x, y};
        ClientToScreen(window, &at);
        if (!wine)
            return sendInput(at.x, at.y, click);
        return runHostProgram(L"/usr/bin/xdotool mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                              (click ? L" click 1" : L""));
    });
    LogCapture quiet;
    device->closeDevice();
    for (int pass = 0; pass < 1000 && device->run(); ++pass) {
    }
    device.reset();
}
