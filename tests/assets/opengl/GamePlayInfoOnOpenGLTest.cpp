// The gameplay screen's tooltips and building information panel of the
// default content drawn for real by the OpenGL driver: the screen's scene
// file bound by a screen over a small level of the test's own, an owned
// camping's tooltip above its plot, the cost tooltip of an upgrade the
// player cannot fully pay (materials white, workers and rating light red),
// and the information panel of the main template collection previewing the
// camping's next level, all at half size and compared with a committed
// picture (tests/data/game/gameplay). A mismatch, or a missing picture,
// writes the screenshot beside the test program as gameplay_<name>.actual.png.

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "tests/assets/ContentFolder.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/game/gameplay/GamePlayHoverFixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;
using namespace gameplaytest;

namespace {

constexpr u32 Width = 512, Height = 384;

BaseNode* createScreenStandIn(const ContentId& id) { return new StandInNode(id, nullptr, nullptr, "GGamePlayScene"); }

// The game's classes; the screen's root class stands in when the game does
// not register it (the screen of the test binds the file's nodes itself).
NodeFactory& screenNodeFactory()
{
    NodeFactory& nodes = gameNodeFactory();
    nodes.registerNodeClass(L"GGamePlayScene", &createScreenStandIn);
    return nodes;
}

class GamePlayInfoOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    GamePlayInfoOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, screenNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        // The texts first: text nodes translate what they are given.
        const std::string path = contentPath("strings/Dictionary.xml");
        RefPtr<engine::ReadFile> strings{openReadFile(fromUtf8(path.data(), path.size()))};
        ASSERT_TRUE(strings);
        RefPtr<XmlReader> reader(new XmlReader(strings.get()));
        EngineServices::getInstance()->getDictionary()->load(reader.get());
        atlas = loadAtlas(L"atlases/GamePlayInfo.xml");
        ASSERT_TRUE(atlas) << "the screen's information atlas loads on the OpenGL driver";
        loadMainCollectionAtlases();
        templates.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        ASSERT_TRUE(templates && templates->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        file.reset(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        ASSERT_TRUE(file) << "the gameplay screen's scene file loads";
    }

    void releaseContent() override
    {
        EngineServices::getInstance()->getDictionary()->clear();
        file.reset();
        templates.reset();
        atlas.reset();
    }

    RefPtr<CAtlasTextureCollection> atlas;
    RefPtr<BaseNode> templates;
    RefPtr<BaseNode> file;
};

} // namespace

TEST_F(GamePlayInfoOnOpenGLTest, TooltipsAndTheInformationPanelMatchTheirReferencePicture)
{
    GamePlayStage stage({"Camping1", ""});
    GBuildingNode* camping = stage.place(0);
    camping->setPosition(core::vector3df(20.f, 420.f, 0.f));

    // The screen of the file: its "Scene" under a screen that binds it.
    RefPtr<SceneNode> root(new SceneNode(noContent(), nullptr, nullptr));
    RefPtr<TimerManager> timers(new TimerManager());
    root->setTimerManager(timers.get());
    root->setSceneManager(nullptr, root.get());
    BaseNode* half = new BaseNode(noContent(), root.get(), nullptr);
    half->drop();
    half->setScale(core::vector3df(0.5f, 0.5f, 1.f));
    TestScreen* screen = new TestScreen(noContent(), half, nullptr);
    screen->drop();
    BaseNode* scene = file->findChild(NameId("Scene"), 1);
    ASSERT_TRUE(scene);
    screen->addChild(scene);
    screen->onLoaded();
    screen->useLevel(stage.level);
    BaseNode* menu = scene->findChild(NameId("GameMenu"), 1);
    ASSERT_TRUE(menu);

    // The panel as a building tab holds it, over the action panel's place.
    BaseNode* info = new BaseNode(noContent(), menu, nullptr);
    info->drop();
    info->setName(NameId("BuildingInfoNode"));
    info->setPosition(core::vector3df(300.f, 620.f, 10.f));
    ASSERT_TRUE(static_cast<TemplateCollectionNode*>(templates.get())
                    ->applyTemplate(NameId("Game_BuildingInfoNode"), info));
    screen->rememberUpgradePreview(stage.kind("Camping2"));
    screen->fillBuildingInfo(info, stage.kind("Camping2"), camping, true);

    screen->showBuildingInfoTooltip(camping->getDescription(), camping);
    // 100 materials and 5 workers in stock, no rating.
    screen->showCostTooltip(core::vector3df(420.f, 632.f, 0.f), L"%Hint_UpgradeBuildingTitle%", 40, 6, 3);
    for (u32 t = 0; t < 1000; t += 20)
        timers->update(20);

    beginFrame(video::SColor(0xFFF7E6C2));
    runRenderPass(root.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    root->setTimerManager(nullptr);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesBuiltPicture(shot.get(), Width, Height, "game/gameplay", "gameplay_", "info_tooltips", 12, 300));
}
