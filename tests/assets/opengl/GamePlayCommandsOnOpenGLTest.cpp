// The gameplay screen's command bar (goals, help, in-game menu) from the
// real scene file, its templates and its atlas, drawn by the OpenGL driver
// over the dark of the upper bar, one button hovered and one pressed, and
// compared with a committed picture (tests/data/game/gameplay). A mismatch,
// or a missing picture, writes the screenshot beside the test program as
// gameplay_commands.actual.png.

#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The screen's top right, x 846 to 1024 and y 140 to 200.
constexpr u32 Width = 178, Height = 60;
constexpr f32 Left = 846.f, Top = 140.f;

class GamePlayCommandsOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    GamePlayCommandsOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        atlas = loadAtlas(L"atlases/GamePlayCommands.xml");
        ASSERT_TRUE(atlas) << "the command bar's atlas loads on the OpenGL driver";
        loadMainCollectionAtlases();
        collection.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        screen.reset(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        ASSERT_TRUE(screen) << "the gameplay screen's scene loads";
    }

    void releaseContent() override
    {
        screen.reset();
        collection.reset();
        atlas.reset();
    }

    RefPtr<CAtlasTextureCollection> atlas;
    RefPtr<BaseNode> collection;
    RefPtr<BaseNode> screen;
};

} // namespace

TEST_F(GamePlayCommandsOnOpenGLTest, TheCommandBarDrawsItsThreeButtonsInTheirLooks)
{
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(collection.get()));
    RefPtr<SceneNode> scene(new SceneNode(noContent(), nullptr, nullptr));
    manager->setScene(scene.get());
    BaseNode* corner = new BaseNode(noContent(), scene.get(), nullptr);
    corner->drop();
    corner->setPosition(core::vector3df(-Left, -Top, 0.f));

    BaseNode* gameMenu = screen->findChild(NameId("GameMenu"), 2);
    ASSERT_TRUE(gameMenu);
    const char* const buttons[] = {"GoalsButton", "HelpButton", "MenuButton"};
    const char* const looks[] = {"Normal", "NormalHover", "Pressed"};
    for (u32 i = 0; i < 3; ++i) {
        BaseNode* found = gameMenu->findChild(NameId(buttons[i]), 1);
        ASSERT_TRUE(found && found->isKindOf(ENT_CONTROL_NODE)) << buttons[i];
        RefPtr<BaseNode> button(found->clone(nullptr, manager.get()));
        corner->addChild(button.get());
        button->setSceneManager(manager.get(), scene.get());
        static_cast<ControlNode*>(button.get())->applyTemplate();
        button->setState(NameId(looks[i]));
    }

    beginFrame(video::SColor(0xFF3B2234));
    runRenderPass(scene.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    corner->removeAllChildren();
    manager->setScene(nullptr);
    manager->setTemplateCollection(nullptr);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesBuiltPicture(shot.get(), Width, Height, "game/gameplay", "gameplay_", "commands", 12, 40));
}
