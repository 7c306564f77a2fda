#pragma once
// The scenes of the control tests run in a device's real window, the same
// on every platform: the device's frames draw the scene through a scene
// manager and a platform's tool works it as a player would. The controls
// scene's button and check box are clicked and the last frame compared
// with the committed picture; the widgets scene is typed into, scrolled
// and dragged (WidgetsSceneCheck.h), and its framed panel and progress bar
// checked on the screen.

#include "engine/device/EngineDevice.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/video/IImage.h"
#include "engine/video/IVideoDriver.h"

#include "engine/scene/ControlsScene.h"
#include "engine/scene/ReferenceImage.h"
#include "engine/scene/WidgetsSceneCheck.h"
#include "tests/engine/video/opengl/OpenGLDriverFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace enginetest {

// Draws every frame that the device renders: the scene manager's pass
// between the driver's begin and end of the frame; takes a screenshot of
// the next frame when asked.
class FrameDrawer : public engine::EventReceiver {
public:
    FrameDrawer(engine::IVideoDriver* videoDriver, engine::SceneManager* sceneManager)
        : driver(videoDriver), manager(sceneManager)
    {
        eventMask = engine::EEC_SYSTEM_FLOW;
    }
    bool onEvent(engine::CEvent* event) override
    {
        if (event->getTypeId() != engine::EET_SYSTEM_FLOW_RENDER)
            return false;
        driver->beginScene(true, false, engine::video::SColor(0xFF203040), engine::SExposedVideoData(), nullptr);
        manager->draw(driver, nullptr);
        if (wantShot) {
            shot.reset(driver->createScreenShot());
            wantShot = false;
        }
        driver->endScene();
        ++frames;
        return false;
    }

    engine::IVideoDriver* driver;
    engine::SceneManager* manager;
    engine::RefPtr<engine::IImage> shot;
    bool wantShot = false;
    engine::u32 frames = 0;
};

// Runs the device until done() holds or 5 s have passed; whether it holds.
inline bool runUntil(engine::EngineDevice* device, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        device->run();
    }
    return true;
}

// The device's window: 320 x 240 on the OpenGL driver, without a depth
// buffer.
inline engine::DeviceCreationParameters controlsWindowParameters()
{
    engine::DeviceCreationParameters params;
    params.driverType = engine::EDT_OPENGL;
    params.width = 320;
    params.height = 240;
    params.bits = 32;
    params.depthBits = 0;
    params.fullscreen = false;
    return params;
}

// A scene of tests/data/scene shown by a scene manager of the device, drawn
// at every frame the device renders, as the game runs its main manager;
// taken down again at the end.
class SceneInWindow {
public:
    SceneInWindow(engine::EngineDevice* shownOn, const char* folder, const wchar_t* sceneFile)
        : device(shownOn), scene(device->getVideoDriver(), device->getFileSystem(), folder, sceneFile),
          manager(device->createSceneManager()), ticks(device->createTimerManager()),
          drawer(device->getVideoDriver(), manager.get())
    {
        device->addEventReceiver(ticks.get(), 2);
        device->addEventReceiver(manager.get(), 2);
        device->addEventReceiver(&drawer, 3);
        manager->setTimerManager(ticks.get());
        manager->setSortRenderItems(true);
        if (!scene.loaded())
            return;
        manager->setTemplateCollection(scene.templates.get());
        shown = manager->setScene(scene.scene.get()) && runUntil(device, [&] { return drawer.frames > 5; });
    }
    ~SceneInWindow()
    {
        manager->setScene(nullptr);
        runUntil(device, [&] { return manager->getChildCount() == 0; });
        manager->setTemplateCollection(nullptr);
        manager->setTimerManager(nullptr);
        device->removeEventReceiver(&drawer);
        device->removeEventReceiver(manager.get());
        device->removeEventReceiver(ticks.get());
    }
    SceneInWindow(const SceneInWindow&) = delete;
    SceneInWindow& operator=(const SceneInWindow&) = delete;

    engine::EngineDevice* device;
    ControlsScene scene;
    engine::RefPtr<engine::SceneManager> manager;
    engine::RefPtr<engine::TimerManager> ticks;
    FrameDrawer drawer;
    // Loaded, set and drawn.
    bool shown = false;
};

// pointAt(x, y, click) moves the pointer to the client point of the
// device's 320 x 240 window, and clicks the left button there when asked;
// false when the tool failed.
inline void checkControlsSceneInWindow(engine::EngineDevice* device,
                                       const std::function<bool(engine::s32, engine::s32, bool)>& pointAt)
{
    using namespace engine;
    ASSERT_NE(device->getVideoDriver(), nullptr);
    SceneInWindow window(device, "controls", L"ControlsScene.vscn");
    ControlsScene& controls = window.scene;
    FrameDrawer& drawer = window.drawer;
    ASSERT_TRUE(controls.loaded()) << "the scene and its templates load on the driver";
    EXPECT_TRUE(window.shown) << "the device renders frames of the scene";

    EXPECT_TRUE(pointAt(160, 112, true));
    EXPECT_TRUE(runUntil(device, [&] { return controls.listener.has("press Ok"); }))
        << "the click on the button reaches the scene as its press";
    EXPECT_TRUE(pointAt(160, 158, true));
    EXPECT_TRUE(runUntil(device, [&] { return controls.listener.has("change Sound"); }))
        << "the click on the check box checks it";
    EXPECT_TRUE(controls.find<CheckBoxNode>("Sound")->isChecked());

    // With the pointer away from the controls, the hover looks are gone.
    EXPECT_TRUE(pointAt(300, 220, false));
    EXPECT_TRUE(runUntil(device, [&] { return !controls.find<CheckBoxNode>("Sound")->isHovered(); }));
    const u32 seen = drawer.frames;
    runUntil(device, [&] { return drawer.frames > seen + 5; });
    drawer.wantShot = true;
    runUntil(device, [&] { return !drawer.wantShot; });
    EXPECT_TRUE(drawer.shot) << "a screenshot of the frame";
    if (drawer.shot) {
        EXPECT_TRUE(coloursNear(drawer.shot->getPixel(160, 158), video::SColor(0xFF40E060), 8))
            << "the check box shows its mark";
        EXPECT_TRUE(coloursNear(drawer.shot->getPixel(130, 110), video::SColor(0xFF3060B0), 8))
            << "the button's face without the hover tint";
        EXPECT_TRUE(matchesReference(drawer.shot.get(), 320, 240, "controls_opengl"));
    }
}

// The widgets scene worked in the device's window by a platform's tool.
inline void checkWidgetsSceneInWindow(engine::EngineDevice* device, WidgetsInput& input)
{
    ASSERT_NE(device->getVideoDriver(), nullptr);
    SceneInWindow window(device, "widgets", L"WidgetsScene.vscn");
    ASSERT_TRUE(window.scene.loaded()) << "the scene and its templates load on the driver";
    ASSERT_TRUE(window.shown) << "the device renders frames of the scene";
    checkWidgetsScene(window.scene, input,
                      [&](const std::function<bool()>& done) { return runUntil(device, done); });

    // The panel keeps its 4-pixel border at any size; the bar shows a
    // quarter.
    FrameDrawer& drawer = window.drawer;
    drawer.wantShot = true;
    runUntil(device, [&] { return !drawer.wantShot; });
    ASSERT_TRUE(drawer.shot) << "a screenshot of the frame";
    struct Pixel {
        engine::u32 x, y;
        engine::u32 colour;
        const char* what;
    };
    const Pixel pixels[] = {
        {181, 61, 0xFFE04040, "the panel's top-left corner"},
        {298, 98, 0xFFE04040, "its bottom-right corner"},
        {240, 61, 0xFFE04040, "its top edge, stretched along"},
        {298, 80, 0xFFE04040, "its right edge, two pixels in"},
        {290, 80, 0xFF40E040, "its inside, ten pixels in (the stretched inside blends at its cut)"},
        {240, 80, 0xFF40E040, "its centre"},
        {190, 124, 0xFF4040E0, "the bar's fill"},
        {250, 124, 0xFF808080, "the bar's track beyond the value"},
    };
    for (const Pixel& p : pixels) {
        const engine::video::SColor seen = drawer.shot->getPixel(p.x, p.y);
        EXPECT_TRUE(coloursNear(seen, engine::video::SColor(p.colour), 8))
            << p.what << " at " << p.x << "," << p.y << " is " << std::hex << seen.color;
    }
}

} // namespace enginetest
