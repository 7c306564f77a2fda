// The controls scene headless: loaded from its files, shown by a scene
// manager and worked by mouse and key events as the device sends them.

#include "engine/scene/ButtonNode.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/ControlTestSupport.h"
#include "engine/scene/ControlsScene.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

// Each input goes through the stage's device to the scene manager, and the checks read node state
// at once or, for presses and value changes, the listener's record after two more frames. That
// record is never cleared, so later checks build on earlier clicks.
TEST(ControlsScene, WorksHeadlessOnTheNullDriver)
{
    Stage stage;
    // Declared before the controls because their content manager is given its address; locals are
    // destroyed in reverse order, so the driver outlives them.
    TextureKeepingNullDriver driver;
    ControlsScene controls(&driver);
    ASSERT_TRUE(controls.loaded()) << "the scene and its templates load from their files";
    stage.manager->setTemplateCollection(controls.templates.get());
    ASSERT_TRUE(stage.manager->setScene(controls.scene.get()));
    // Frames as the device runs them: a render pass after each update, the
    // first one before the scene's first tick.
    const auto frames = [&](u32 count) {
        // Draw comes first, so frames(2) runs draw, tick, draw, tick and ends on an update that
        // has not been drawn.
        for (u32 i = 0; i < count; ++i) {
            stage.manager->draw(&driver, nullptr);
            stage.tick();
        }
    };
    frames(2);

    ButtonNode* ok = controls.find<ButtonNode>("Ok");
    CheckBoxNode* sound = controls.find<CheckBoxNode>("Sound");
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(controls.find<SpriteNode>("Logo"), nullptr);
    ASSERT_NE(controls.find<TextNode>("Title"), nullptr);
    ASSERT_NE(ok->getTextNode(), nullptr) << "the button's template has its text node";
    EXPECT_EQ(ok->getTextNode()->getDisplayText(), core::stringw(L"OK"));
    // Looked up under the check box's template root, since the mark belongs to its template.
    BaseNode* mark = sound->getTemplateRoot()->findChild(NameId("Mark"), 1);
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible()) << "unchecked, the mark is hidden";
    EXPECT_TRUE(ok->isFocused()) << "the scene's default focus object has the focus";

    // No frame runs between key and check: focus has to move while the event is being dispatched.
    stage.key(40);
    EXPECT_TRUE(sound->isFocused()) << "down moves the focus to the check box";
    stage.key(38);
    EXPECT_TRUE(ok->isFocused()) << "and up back to the button";

    stage.mouse(EET_INPUT_MOUSE_MOVE, 160, 112);
    EXPECT_TRUE(ok->isHovered());
    stage.click(160, 112);
    frames(2);
    EXPECT_EQ(controls.listener.heard, std::vector<std::string>{"press Ok"}) << "the scene hears the press";

    stage.click(8, 200);
    frames(2);
    // Still 1 from the first click; a stray press or change would make it 2.
    EXPECT_EQ(controls.listener.heard.size(), 1u) << "beside the controls, nothing";

    stage.mouse(EET_INPUT_MOUSE_MOVE, 160, 158);
    stage.click(160, 158);
    frames(2);
    EXPECT_TRUE(sound->isChecked());
    EXPECT_TRUE(mark->isVisible()) << "checked, the mark shows";
    EXPECT_TRUE(controls.listener.has("change Sound"));
    EXPECT_TRUE(controls.listener.has("press Sound"));

    // Detached here because the stage, declared first, is destroyed after the controls; its own
    // cleanup would come too late for them.
    stage.manager->setScene(nullptr);
    stage.tick();
    stage.manager->setTemplateCollection(nullptr);
}
