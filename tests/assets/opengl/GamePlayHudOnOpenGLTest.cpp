// The gameplay screen's HUD and build menu drawn for real by the OpenGL
// driver: the screen's scene file with the templates of the content, a
// headless level 1 at a fixed state (money, income, stock, workers, a
// delivery under way, the rating, the goals), the upper bar with the level
// page, then with the hotels' build list, at half size on a timer of the
// test's own, compared with committed pictures (tests/data/game/gameplay).
// A mismatch, or a missing picture, writes the screenshot beside the test
// program as gameplay_<name>.actual.png.

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 512, Height = 384;

testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/gameplay", "gameplay_", name, 12, 300);
}

// A level whose income and guests the test sets.
class ShownLevel : public game::GGameLevelScene {
public:
    using GGameLevelScene::GGameLevelScene;
    f32 getDailyIncome() const override { return 1234.5f; }
    s32 getGuests() const override { return 86; }
};

class ShownScreen : public game::GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    void attach(game::GGameLevelScene* running) { level = RefPtr<game::GGameLevelScene>::share(running); }
    TabSceneNode* tabs() const { return actionsTabScene; }
};

// Gives every control of the tree its template.
void applyTemplates(BaseNode* node)
{
    if (ControlNode* control = nodeCast<ControlNode>(node))
        control->applyTemplate();
    for (u32 i = 0; i < node->getChildCount(); ++i)
        applyTemplates(node->getChild(i));
}

RefPtr<XmlReader> contentReader(const std::string& name)
{
    const std::string path = contentPath(name);
    RefPtr<engine::ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file) << name;
    return RefPtr<XmlReader>(new XmlReader(file.get()));
}

class GamePlayHudOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    GamePlayHudOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : {L"atlases/Common.xml", L"atlases/MainMenu.xml", L"atlases/GamePlayHud.xml"}) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "an atlas of the screen loads on the OpenGL driver";
        }
        Dictionary* words = EngineServices::getInstance()->getDictionary();
        ASSERT_TRUE(words->load(contentReader("strings/Dictionary.xml").get()));
        loadMainCollectionAtlases();
        collection.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        RefPtr<BaseNode> loaded(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        ASSERT_TRUE(loaded) << "the screen's scene loads";

        manager.reset(new SceneManager(noContent(), nullptr, nullptr));
        manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(collection.get()));
        screen.reset(new ShownScreen(noContent(), nullptr, manager.get()));
        screen->copyFrom(loaded.get(), manager.get());
        timers.reset(new TimerManager());
        screen->SceneNode::setTimerManager(timers.get());
        screen->setSceneManager(manager.get(), screen.get());
        applyTemplates(screen.get());
        screen->onLoaded();

        // Level 1 of the content at a fixed state.
        level.reset(new ShownLevel(noContent(), nullptr, nullptr));
        level->onLoaded();
        RefPtr<game::GBuildingsConfiguration> catalogue(new game::GBuildingsConfiguration);
        ASSERT_TRUE(catalogue->load(contentReader("levels/common/BuildingsConfiguration.xml").get()));
        RefPtr<game::GLevelConfiguration> configuration(new game::GLevelConfiguration);
        ASSERT_TRUE(configuration->load(contentReader("levels/level1/LevelConfiguration.xml").get()));
        RefPtr<game::GUpgradesConfiguration> upgrades(new game::GUpgradesConfiguration);
        ASSERT_TRUE(upgrades->load(contentReader("levels/common/UpgradesConfiguration.xml").get()));
        RefPtr<game::GLevelUpgradeState> state(new game::GLevelUpgradeState);
        state->init(upgrades.get(), configuration.get(), 0, nullptr);
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        level->setLevelUpgradeState(state.get());
        RefPtr<XmlReader> progress = xmlReaderOn(
            "<GameProgress><Props><M V=\"23456.7\"/><Mat V=\"145.5\"/><Wrk V=\"3\"/><PWrk V=\"5\"/>"
            "<MatT V=\"4000\"/><MatTT V=\"10000\"/></Props></GameProgress>");
        while (progress->read() && progress->getNodeType() != XmlNodeType::Element) {
        }
        level->loadProgress(progress.get());
        screen->attach(level.get());
    }

    void releaseContent() override
    {
        if (screen) {
            screen->attach(nullptr);
            screen->SceneNode::setTimerManager(nullptr);
        }
        screen.reset();
        level.reset();
        manager.reset();
        timers.reset();
        collection.reset();
        atlases.clear();
        EngineServices::getInstance()->getDictionary()->clear();
    }

    // The HUD as the screen shows it once the level has started, with the
    // tab page of that index.
    RefPtr<IImage> shoot(s32 tab)
    {
        if (BaseProgressBarNode* bar =
                nodeCast<BaseProgressBarNode>(screen->findChild(NameId("MaterialsProgress"))))
            bar->setMaxValue(level->getMaterialsDeliveryTime());
        screen->refreshCategoryButtons();
        screen->fillHotelsBuildList();
        screen->fillJoysBuildList();
        screen->fillDecorsBuildList();
        screen->fillFactoriesBuildList();
        screen->refreshGoalsBackground();
        screen->refreshMoneyAndResources();
        screen->refreshRating();
        screen->refreshGoals();
        screen->refreshLevelInfoPanel();
        if (TabSceneNode* tabs = screen->tabs()) {
            // Where the action panel stands on the screen.
            tabs->setPosition(core::vector3df(150.f, 596.f, tabs->getPosition().Z));
            // The pages of the other panels, where this tree has none, stand
            // empty: the tab scene draws its shown page in the place of its
            // last page.
            for (int n = 1; n <= tabs->getTabsCount(); ++n) {
                const std::string name = "Tab" + std::to_string(n);
                if (!tabs->findChild(NameId(name.c_str()), 1)) {
                    BaseNode* page = new BaseNode(noContent(), tabs, nullptr);
                    page->drop();
                    page->setName(NameId(name.c_str()));
                }
            }
            tabs->onLoaded();
            // The page made current, then shown alone as when the tab
            // scene is attached.
            tabs->setActiveTab(tab, true);
            tabs->setActiveTab(tab, true);
        }
        screen->setScale(core::vector3df(0.5f, 0.5f, 1.f));
        // A first pass starts the counter; the animations run to their end.
        beginFrame(video::SColor(0xFF6C8E5A));
        runRenderPass(screen.get(), driver);
        for (u32 t = 0; t < 2000; t += 20)
            timers->update(20);
        beginFrame(video::SColor(0xFF6C8E5A));
        runRenderPass(screen.get(), driver);
        RefPtr<IImage> shot(driver->createScreenShot());
        return shot;
    }

    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    RefPtr<BaseNode> collection;
    RefPtr<SceneManager> manager;
    RefPtr<TimerManager> timers;
    RefPtr<ShownScreen> screen;
    RefPtr<ShownLevel> level;
};

} // namespace

TEST_F(GamePlayHudOnOpenGLTest, TheUpperBarAndTheLevelPageShowTheLevel)
{
    RefPtr<IImage> shot = shoot(8);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "hud")) << "the HUD with the level page";
}

TEST_F(GamePlayHudOnOpenGLTest, TheHotelsListShowsAllowedKindsAndLocks)
{
    RefPtr<IImage> shot = shoot(0);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "build_menu")) << "the HUD with the hotels' build list";
}
