// The controls scene in a real window of the SDL device on the OpenGL
// driver, clicked by xdotool.

#include "engine/device/posix/DeviceSDL.h"

#include "engine/scene/ControlsSceneWindow.h"
#include "support/LogCapture.h"
#include "tests/engine/device/posix/PosixTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

TEST(ControlsScene, TheButtonClickedInARealWindowReachesTheSceneAndTheFrameMatchesItsPicture)
{
    SKIP_WITHOUT_DISPLAY();
    DisplayLock display;
    RefPtr<DeviceSDL> device;
    {
        LogCapture quiet;
        device.reset(new DeviceSDL(controlsWindowParameters()));
    }
    ASSERT_NE(device->getWindow(), nullptr) << "the OpenGL window opens";
    const std::string id = x11WindowId(device->getWindow());
    ASSERT_FALSE(id.empty()) << "an X11 window";
    if (!waitFor([&] { return SDL_GetKeyboardFocus() == device->getWindow(); }, [&] { device->run(); }))
        GTEST_SKIP() << "the window did not get the focus (no window manager on the display)";

    checkControlsSceneInWindow(device.get(), [&](s32 x, s32 y, bool click) {
        std::vector<std::string> command = {"xdotool", "mousemove", "--window", id, std::to_string(x),
                                            std::to_string(y)};
        if (click)
            command.insert(command.end(), {"click", "1"});
        return runProgram(command) == 0;
    });
    LogCapture quiet;
    device.reset();
}
