// The map and the headquarters of the default content drawn for real by the
// OpenGL driver, each for a player some levels into the game, with the
// front end's templates and texts, animated on a timer of the test's own to
// a fixed time, at half size, and compared with a committed picture
// (tests/data/game/map). A mismatch, or a missing picture, writes the
// screenshot beside the test program as map_<name>.actual.png.

#include "game/map/GHeadquartersScene.h"
#include "game/map/GMapScene.h"
#include "game/map/GShopScene.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/game/map/MapTestGame.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 512, Height = 384;

testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/map", "map_", name, 12, 400);
}

class MapScreensOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    MapScreensOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : {L"atlases/Common.xml", L"atlases/MainMenu.xml", L"atlases/Map.xml", L"atlases/Headquarters.xml", L"atlases/Shop.xml"}) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "an atlas of the screens loads on the OpenGL driver";
        }
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        ASSERT_TRUE(dictionary->load(openXmlFile(contentPath("strings/Dictionary.xml")).get()));
        loadMainCollectionAtlases();
        templates.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        ASSERT_TRUE(templates && templates->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        manager.reset(new SceneManager(ContentId(), nullptr, nullptr));
        manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
        timers.reset(new TimerManager());
    }

    void releaseContent() override
    {
        if (screen) {
            static_cast<SceneNode*>(screen.get())->setTimerManager(nullptr);
            screen->setGameContext(nullptr);
        }
        screen.reset();
        // What still moves by itself lets go of the timers once its screen
        // has gone.
        if (timers)
            timers->update(30);
        timers.reset();
        if (manager)
            manager->setTemplateCollection(nullptr);
        manager.reset();
        templates.reset();
        atlases.clear();
    }

    // The screen of the file, styled by the templates, entered for the
    // player, run for ms and drawn at half size. A screen that reads the
    // game's catalogues as it loads binds again once it has the game
    // and is attached (rebind).
    RefPtr<IImage> show(const wchar_t* file, s32 ms, bool rebind = false)
    {
        screen.reset(static_cast<game::GBaseSceneNode*>(nodeCast<game::GBaseSceneNode>(content->getSceneNode(file))));
        if (!screen)
            return RefPtr<IImage>();
        static_cast<SceneNode*>(screen.get())->setTimerManager(timers.get());
        screen->setGameContext(&game);
        if (rebind)
            screen->onLoaded();
        screen->setSceneManager(manager.get(), screen.get());
        if (rebind) {
            // As the scene manager attaches it: its tab pages show one page.
            RefPtr<CEvent> attached(new CEventNodeAttached(manager.get()));
            screen->deliver(EEP_SELF_THEN_DOWN, attached.get());
        }
        RefPtr<CEvent> restyle(new CEventTemplatesChanged(static_cast<TemplateCollectionNode*>(templates.get())));
        screen->deliver(EEP_SELF_THEN_DOWN, restyle.get());
        RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, screen.get(), true));
        screen->onSceneChanging(enter.get());
        RefPtr<SceneNode> frame(new SceneNode(noContent(), nullptr, nullptr));
        frame->setSceneManager(nullptr, frame.get());
        frame->setTimerManager(timers.get());
        BaseNode* half = new BaseNode(noContent(), frame.get(), nullptr);
        half->drop();
        half->setScale(core::vector3df(0.5f, 0.5f, 1.f));
        half->addChild(screen.get());
        // The first frame starts the nodes that move by themselves.
        beginFrame(video::SColor(0xFF000000));
        runRenderPass(frame.get(), driver);
        for (s32 t = 0; t < ms; t += 30) {
            timers->update(30);
            screen->update(30);
            // A frame now and then, as the game draws them, starts what a
            // screen sets going on its way (the rating counting up).
            if (t % 300 == 0) {
                beginFrame(video::SColor(0xFF000000));
                runRenderPass(frame.get(), driver);
            }
        }
        beginFrame(video::SColor(0xFF000000));
        runRenderPass(frame.get(), driver);
        RefPtr<IImage> shot(driver->createScreenShot());
        half->removeChild(screen.get());
        frame->setTimerManager(nullptr);
        return shot;
    }

    // The map's game, with the buildings of the content for the shop.
    class Game : public maptest::MapTestGame {
    public:
        game::GBuildingsConfiguration* getBuildingsConfiguration() const override { return buildings.get(); }
        RefPtr<game::GBuildingsConfiguration> buildings{new game::GBuildingsConfiguration};
    };
    Game game;
    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    RefPtr<BaseNode> templates;
    RefPtr<SceneManager> manager;
    RefPtr<TimerManager> timers;
    RefPtr<game::GBaseSceneNode> screen;
};

} // namespace

TEST_F(MapScreensOnOpenGLTest, TheMapShowsTheOpenDistrictsTheirLocationsAndTheCloudsOverTheRest)
{
    ASSERT_TRUE(content);
    game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    game.player()->setInt("MaxUnlockedLevelIndex", 7);
    game.player()->setInt("LevelIndex", 8);
    game.player()->setString("Ranks", "3;2;3;1;3;2;3;2");
    game.player()->setString("BoughtHQUpgrades", "up01");
    game.player()->setInt("ShowMarkerOnShopButton", 1);
    RefPtr<IImage> shot = show(L"scenes/MapNewScene.vscn", 1200);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "map")) << "the map";
}

TEST_F(MapScreensOnOpenGLTest, TheHeadquartersShowTheirBuiltPartsThosePlayersCanBuyAndTheRank)
{
    ASSERT_TRUE(content);
    game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    game.player()->setString("Ranks", "3;3;3;3;3;3;0");
    game.player()->setString("Ratings", "24;28;32;36;40;44;30");
    game.player()->setInt("LastHQShownRating", 200);
    game.player()->setString("BoughtHQUpgrades", "up01");
    RefPtr<IImage> shot = show(L"scenes/HeadquartersScene.vscn", 6000);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "headquarters")) << "the headquarters";
}

TEST_F(MapScreensOnOpenGLTest, TheShopShowsTheMoneyTheRankAndTheGeneralTabWithItsFirstUpgrade)
{
    ASSERT_TRUE(content);
    game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    game.upgrades->load(openXmlFile(contentPath("levels/common/UpgradesConfiguration.xml")).get());
    game.buildings->load(openXmlFile(contentPath("levels/common/BuildingsConfiguration.xml")).get());
    game.player()->setString("Scores", "9000;8000;7000");
    game.player()->setString("Ratings", "40;40;40");
    game.player()->setInt("MaxUnlockedLevelIndex", 2);
    game.player()->setString("BoughtUpgrades", "AdditionalMaterialsButton");
    game.player()->setString("NotMarkedUpgrades", "UniqUpgrade1;UniqUpgrade2;SteakHouse2;SteakHouse3");
    RefPtr<IImage> shot = show(L"scenes/ShopNewScene.vscn", 1200, true);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "shop")) << "the shop";
}
