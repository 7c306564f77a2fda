// The controls scene in a real window: the SDL device with the OpenGL
// driver runs its frames, xdotool clicks the button and the check box as a
// player would, and the frame is compared with a committed reference.

#include "engine/device/posix/DeviceSDL.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/IImage.h"
#include "engine/video/IVideoDriver.h"

#include "engine/scene/ControlsScene.h"
#include "engine/scene/ReferenceImage.h"
#include "support/LogCapture.h"
#include "tests/engine/device/posix/PosixTestSupport.h"
#include "tests/engine/video/OpenGLDriverFixture.h"

#include <SDL_syswm.h>
#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

const u32 Background = 0xFF203040;

// Draws every frame that the device renders: the scene manager's pass
// between the driver's begin and end of the frame; takes a screenshot of
// the next frame when asked.
class FrameDrawer : public EventReceiver {
public:
    FrameDrawer(IVideoDriver* videoDriver, SceneManager* sceneManager) : driver(videoDriver), manager(sceneManager)
    {
        eventMask = EEC_SYSTEM_FLOW;
    }
    bool onEvent(CEvent* event) override
    {
        if (event->getTypeId() != EET_SYSTEM_FLOW_RENDER)
            return false;
        driver->beginScene(true, false, video::SColor(Background), SExposedVideoData(), nullptr);
        manager->draw(driver, nullptr);
        if (wantShot) {
            shot.reset(driver->createScreenShot());
            wantShot = false;
        }
        driver->endScene();
        ++frames;
        return false;
    }

    IVideoDriver* driver;
    SceneManager* manager;
    RefPtr<IImage> shot;
    bool wantShot = false;
    u32 frames = 0;
};

std::string windowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::string();
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}

bool xdotool(const std::vector<std::string>& args)
{
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram(command) == 0;
}

} // namespace

TEST(ControlsScene, TheButtonClickedInARealWindowReachesTheSceneAndTheFrameMatchesItsPicture)
{
    SKIP_WITHOUT_DISPLAY();
    DisplayLock display;
    DeviceCreationParameters params;
    params.driverType = EDT_OPENGL;
    params.width = 320;
    params.height = 240;
    params.bits = 32;
    params.depthBits = 0;
    RefPtr<DeviceSDL> device;
    {
        LogCapture quiet;
        device.reset(new DeviceSDL(params));
    }
    ASSERT_NE(device->getWindow(), nullptr) << "the OpenGL window opens";
    IVideoDriver* driver = device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    const std::string id = windowId(device->getWindow());
    ASSERT_FALSE(id.empty()) << "an X11 window";
    if (!waitFor([&] { return SDL_GetKeyboardFocus() == device->getWindow(); }, [&] { device->run(); }))
        GTEST_SKIP() << "the window did not get the focus (no window manager on the display)";

    {
        ControlsScene controls(driver, device->getFileSystem());
        ASSERT_TRUE(controls.loaded()) << "the scene and its templates load on the OpenGL driver";
        RefPtr<SceneManager> manager(device->createSceneManager());
        RefPtr<TimerManager> ticks(device->createTimerManager());
        FrameDrawer drawer(driver, manager.get());
        device->addEventReceiver(ticks.get(), 2);
        device->addEventReceiver(manager.get(), 2);
        device->addEventReceiver(&drawer, 3);
        manager->setTimerManager(ticks.get());
        manager->setSortRenderItems(true);
        manager->setTemplateCollection(controls.templates.get());
        ASSERT_TRUE(manager->setScene(controls.scene.get()));
        waitFor([&] { return drawer.frames > 5; }, [&] { device->run(); });

        ASSERT_TRUE(xdotool({"mousemove", "--window", id, "160", "112"}));
        ASSERT_TRUE(xdotool({"click", "1"}));
        EXPECT_TRUE(waitFor([&] { return controls.listener.has("press Ok"); }, [&] { device->run(); }))
            << "the click on the button reaches the scene as its press";
        ASSERT_TRUE(xdotool({"mousemove", "--window", id, "160", "158"}));
        ASSERT_TRUE(xdotool({"click", "1"}));
        EXPECT_TRUE(waitFor([&] { return controls.listener.has("change Sound"); }, [&] { device->run(); }))
            << "the click on the check box checks it";
        EXPECT_TRUE(controls.find<CheckBoxNode>("Sound")->isChecked());

        // With the pointer away from the controls, the hover looks are gone.
        ASSERT_TRUE(xdotool({"mousemove", "--window", id, "300", "220"}));
        const u32 seen = drawer.frames;
        waitFor([&] { return drawer.frames > seen + 10; }, [&] { device->run(); });
        drawer.wantShot = true;
        waitFor([&] { return !drawer.wantShot; }, [&] { device->run(); });
        ASSERT_TRUE(drawer.shot) << "a screenshot of the frame";
        EXPECT_TRUE(coloursNear(drawer.shot->getPixel(160, 158), video::SColor(0xFF40E060), 8))
            << "the check box shows its mark";
        EXPECT_TRUE(coloursNear(drawer.shot->getPixel(130, 110), video::SColor(0xFF3060B0), 8))
            << "the button's face without the hover tint";
        EXPECT_TRUE(matchesReference(drawer.shot.get(), 320, 240, "controls_opengl", 10, 0));

        manager->setScene(nullptr);
        device->run();
        waitFor([&] { return manager->getChildCount() == 0; }, [&] { device->run(); });
        manager->setTemplateCollection(nullptr);
        manager->setTimerManager(nullptr);
        device->removeEventReceiver(&drawer);
        device->removeEventReceiver(manager.get());
        device->removeEventReceiver(ticks.get());
    }
    LogCapture quiet;
    device.reset();
}
