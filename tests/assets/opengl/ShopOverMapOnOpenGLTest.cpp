// The shop of the default content opened over the map as the loading screen
// leaves them: both scenes shown in one manager, the map below, drawn for
// real by the OpenGL driver at half size on a timer of the test's own. Not a
// pixel of the map may show: the picture is the shop's alone. A mismatch
// writes both screenshots beside the test program as shop_over_map_*.png.

#include "game/map/GMapScene.h"
#include "game/map/GShopScene.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "tests/assets/opengl/ScreensOnOpenGL.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 512, Height = 384;

class ShopOverMapOnOpenGLTest : public ScreensOnOpenGLFixture {
protected:
    ShopOverMapOnOpenGLTest()
        : ScreensOnOpenGLFixture(Width, Height,
                                 {L"atlases/Common.xml", L"atlases/MainMenu.xml", L"atlases/Map.xml",
                                  L"atlases/Shop.xml"},
                                 true)
    {
        game.catalogue = RefPtr<game::GBuildingsConfiguration>(new game::GBuildingsConfiguration);
    }

    // The screen of the file put into the manager above those there, styled
    // and entered for the player as a switch to it does.
    void open(const wchar_t* file)
    {
        game::GBaseSceneNode* screen = load(file, true);
        ASSERT_TRUE(screen) << "the screen's file loads";
        manager->addChild(screen);
        enter(screen, true);
    }

    // The manager's scenes run for ms and drawn at half size.
    RefPtr<IImage> draw(s32 ms)
    {
        manager->setScale(core::vector3df(0.5f, 0.5f, 1.f));
        const auto frame = [&] {
            beginFrame(video::SColor(0xFF000000));
            manager->draw(driver, nullptr);
        };
        run(ms, frame);
        frame();
        return RefPtr<IImage>(driver->createScreenShot());
    }
};

void writeShot(IImage* shot, const std::string& name)
{
    writeScreenshot(shot, Width, Height, "shop_over_map_" + name + ".png");
}

} // namespace

TEST_F(ShopOverMapOnOpenGLTest, NoPixelOfTheMapShowsThroughTheShop)
{
    ASSERT_TRUE(content);
    game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    game.upgrades->load(openXmlFile(contentPath("levels/common/UpgradesConfiguration.xml")).get());
    game.catalogue->load(openXmlFile(contentPath("levels/common/BuildingsConfiguration.xml")).get());
    game.player()->setInt("MaxUnlockedLevelIndex", 7);
    game.player()->setInt("LevelIndex", 8);
    game.player()->setString("Ranks", "3;2;3;1;3;2;3;2");
    game.player()->setString("Scores", "9000;8000;7000;9000;8000;7000;9000;8000");
    game.player()->setString("Ratings", "40;40;40;40;40;40;40;40");
    game.player()->setInt("ShowMarkerOnShopButton", 1);
    open(L"scenes/MapNewScene.vscn");
    open(L"scenes/ShopNewScene.vscn");
    ASSERT_EQ(screens.size(), 2u);
    RefPtr<IImage> over = draw(1200);
    ASSERT_TRUE(over);
    // The same shop at the same moment with the map taken away.
    manager->removeChild(screens[0].get());
    RefPtr<IImage> alone = draw(0);
    ASSERT_TRUE(alone);
    u32 off = 0;
    for (u32 y = 0; y < Height; ++y)
        for (u32 x = 0; x < Width; ++x) {
            const video::SColor a = over->getPixel(x, y), b = alone->getPixel(x, y);
            off += a.getRed() != b.getRed() || a.getGreen() != b.getGreen() || a.getBlue() != b.getBlue();
        }
    if (off) {
        writeShot(over.get(), "both");
        writeShot(alone.get(), "shop");
    }
    EXPECT_EQ(off, 0u) << "pixels of the map show through the shop";
    manager->addChild(screens[0].get());
}
