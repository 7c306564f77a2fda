// The widgets scene in a real window of the SDL device on the OpenGL
// driver, typed into, scrolled and dragged by xdotool.

#include "engine/device/posix/DeviceSDL.h"

#include "engine/scene/ControlsSceneWindow.h"
#include "support/LogCapture.h"
#include "tests/engine/device/posix/PosixTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

class XdotoolInput : public WidgetsInput {
public:
    explicit XdotoolInput(const std::string& windowId) : id(windowId) {}
    bool moveTo(s32 x, s32 y) override
    {
        return run({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    }
    bool leftButton(bool down) override { return run({down ? "mousedown" : "mouseup", "1"}); }
    bool wheelDown(u32 notches) override { return run({"click", "--repeat", std::to_string(notches), "5"}); }
    bool type(const std::string& text) override { return run({"type", "--delay", "40", text}); }
    bool key(const std::string& name) override { return run({"key", name}); }

private:
    static bool run(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "xdotool");
        return runProgram(arguments) == 0;
    }
    std::string id;
};

// While it lives, the display's keyboard has the accented letter on the
// key beside the left shift (one that no test types), as on keyboards that
// have it; the window reads the keyboard map afterwards.
struct AccentKey {
    AccentKey() : mapped(runProgram({"xmodmap", "-e", "keycode 94 = " WIDGETS_ACCENT_KEY}) == 0) {}
    ~AccentKey() { runProgram({"xmodmap", "-e", "keycode 94 = " WIDGETS_ISO_KEY}); }
    bool mapped;
};

} // namespace

TEST(WidgetsScene, TypingScrollingAndDraggingInARealWindow)
{
    SKIP_WITHOUT_DISPLAY();
    DisplayLock display;
    AccentKey accent;
    ASSERT_TRUE(accent.mapped) << "xmodmap maps a key";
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
    XdotoolInput input(id);
    checkWidgetsSceneInWindow(device.get(), input);
    LogCapture quiet;
    device.reset();
}
