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

#include "tests/assets/opengl/ScreensOnOpenGL.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 512, Height = 384;

testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/map", "map_", name, 12, 400);
}

class MapScreensOnOpenGLTest : public ScreensOnOpenGLFixture {
protected:
    MapScreensOnOpenGLTest()
        : ScreensOnOpenGLFixture(Width, Height,
                                 {L"atlases/Common.xml", L"atlases/MainMenu.xml", L"atlases/Map.xml",
                                  L"atlases/Headquarters.xml", L"atlases/Shop.xml"},
                                 true)
    {
        // The buildings of the content for the shop.
        game.catalogue = RefPtr<game::GBuildingsConfiguration>(new game::GBuildingsConfiguration);
    }

    // The screen of the file, styled by the templates, entered for the
    // player, run for ms and drawn at half size. A screen that reads the
    // game's catalogues as it loads binds again once it has the game
    // and is attached (rebind).
    RefPtr<IImage> show(const wchar_t* file, s32 ms, bool rebind = false)
    {
        game::GBaseSceneNode* screen = load(file, rebind);
        if (!screen)
            return RefPtr<IImage>();
        enter(screen, rebind);
        HalfSizeFrame frame(screen, timers.get());
        // The first frame starts the nodes that move by themselves.
        drawFrame(frame);
        run(ms, [&] { drawFrame(frame); });
        return lastShot(frame);
    }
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
    game.catalogue->load(openXmlFile(contentPath("levels/common/BuildingsConfiguration.xml")).get());
    game.player()->setString("Scores", "9000;8000;7000");
    game.player()->setString("Ratings", "40;40;40");
    game.player()->setInt("MaxUnlockedLevelIndex", 2);
    game.player()->setString("BoughtUpgrades", "AdditionalMaterialsButton");
    game.player()->setString("NotMarkedUpgrades", "UniqUpgrade1;UniqUpgrade2;SteakHouse2;SteakHouse3");
    RefPtr<IImage> shot = show(L"scenes/ShopNewScene.vscn", 1200, true);
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "shop")) << "the shop";
}
