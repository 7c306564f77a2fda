// The widgets scene headless: loaded from its files, shown by a scene
// manager and worked by the events the device would send.

#include "engine/core/Unicode.h"

#include "engine/scene/ControlTestSupport.h"
#include "engine/scene/WidgetsSceneCheck.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

class EventInput : public WidgetsInput {
public:
    explicit EventInput(Stage& stageToUse) : stage(stageToUse) {}
    bool moveTo(s32 x, s32 y) override
    {
        at = core::vector2d<s32>(x, y);
        stage.device->placeCursor(x, y);
        stage.mouse(EET_INPUT_MOUSE_MOVE, x, y);
        return true;
    }
    bool leftButton(bool down) override
    {
        stage.mouse(down ? EET_INPUT_MOUSE_LEFT_BUTTON_DOWN : EET_INPUT_MOUSE_LEFT_BUTTON_UP, at.X, at.Y);
        return true;
    }
    bool wheelDown(u32 notches) override
    {
        for (u32 i = 0; i < notches; ++i)
            stage.device->send(new CEventInputMouseWheel(at.X, at.Y, -1.f));
        return true;
    }
    bool type(const std::string& text) override
    {
        const core::stringw wide = fromUtf8(text.data(), text.size());
        for (u32 i = 0; i < wide.size(); ++i)
            stage.device->send(new CEventInputKeyDown(u16(wide[i]), 0, false, false, false));
        return true;
    }
    bool key(const std::string& name) override
    {
        const std::pair<const char*, s32> keys[] = {{"BackSpace", 8}, {"Delete", 46}, {"Home", 36},
                                                    {"End", 35},      {"Left", 37},   {"Right", 39}};
        for (const auto& entry : keys)
            if (name == entry.first)
                return stage.key(entry.second), true;
        return false;
    }

private:
    Stage& stage;
    core::vector2d<s32> at;
};

} // namespace

TEST(WidgetsScene, EditListAndSliderWorkHeadlessOnTheNullDriver)
{
    Stage stage;
    TextureKeepingNullDriver driver;
    ControlsScene widgets(&driver, nullptr, "widgets", L"WidgetsScene.vscn");
    ASSERT_TRUE(widgets.loaded()) << "the scene and its templates load from their files";
    stage.manager->setTemplateCollection(widgets.templates.get());
    ASSERT_TRUE(stage.manager->setScene(widgets.scene.get()));
    EventInput input(stage);
    checkWidgetsScene(widgets, input, [&](const std::function<bool()>& done) {
        // A frame at least, as the device draws between the player's moves.
        for (u32 frame = 0; frame < 50; ++frame) {
            stage.manager->draw(&driver, nullptr);
            stage.tick();
            if (done())
                return true;
        }
        return false;
    });
    stage.manager->setScene(nullptr);
    stage.tick();
    stage.manager->setTemplateCollection(nullptr);
}
