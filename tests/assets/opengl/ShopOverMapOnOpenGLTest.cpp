// The shop of the default content opened over the map as the loading screen
// leaves them: both scenes shown in one manager, the map below, drawn for
// real by the OpenGL driver at half size on a timer of the test's own. Not a
// pixel of the map may show: the picture is the shop's alone. A mismatch
// writes both screenshots beside the test program as shop_over_map_*.png.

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

class ShopOverMapOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    ShopOverMapOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : {L"atlases/Common.xml", L"atlases/MainMenu.xml", L"atlases/Map.xml",
                                    L"atlases/Shop.xml"}) {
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
        for (RefPtr<game::GBaseSceneNode>& screen : screens) {
            if (manager)
                manager->removeChild(screen.get());
            static_cast<SceneNode*>(screen.get())->setTimerManager(nullptr);
            screen->setGameContext(nullptr);
        }
        screens.clear();
        if (timers)
            timers->update(30);
        timers.reset();
        if (manager)
            manager->setTemplateCollection(nullptr);
        manager.reset();
        templates.reset();
        atlases.clear();
    }

    // The screen of the file put into the manager above those there, styled
    // and entered for the player as a switch to it does.
    void open(const wchar_t* file)
    {
        RefPtr<game::GBaseSceneNode> screen(nodeCast<game::GBaseSceneNode>(content->getSceneNode(file)));
        ASSERT_TRUE(screen) << "the screen's file loads";
        static_cast<SceneNode*>(screen.get())->setTimerManager(timers.get());
        screen->setGameContext(&game);
        screen->onLoaded();
        manager->addChild(screen.get());
        screen->setSceneManager(manager.get(), screen.get());
        RefPtr<CEvent> attached(new CEventNodeAttached(manager.get()));
        screen->deliver(EEP_SELF_THEN_DOWN, attached.get());
        RefPtr<CEvent> restyle(new CEventTemplatesChanged(static_cast<TemplateCollectionNode*>(templates.get())));
        screen->deliver(EEP_SELF_THEN_DOWN, restyle.get());
        RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, screen.get(), true));
        screen->onSceneChanging(enter.get());
        screens.push_back(screen);
    }

    // The manager's scenes run for ms and drawn at half size.
    RefPtr<IImage> draw(s32 ms)
    {
        manager->setScale(core::vector3df(0.5f, 0.5f, 1.f));
        for (s32 t = 0; t < ms; t += 30) {
            timers->update(30);
            for (RefPtr<game::GBaseSceneNode>& screen : screens)
                screen->update(30);
            if (t % 300 == 0) {
                beginFrame(video::SColor(0xFF000000));
                manager->draw(driver, nullptr);
            }
        }
        beginFrame(video::SColor(0xFF000000));
        manager->draw(driver, nullptr);
        return RefPtr<IImage>(driver->createScreenShot());
    }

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
    std::vector<RefPtr<game::GBaseSceneNode>> screens;
};

void writeShot(IImage* shot, const std::string& name)
{
    RefPtr<CImage> image(new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(Width, Height)));
    for (u32 y = 0; y < Height; ++y)
        for (u32 x = 0; x < Width; ++x)
            image->setPixel(x, y, shot->getPixel(x, y));
    const std::string file = "shop_over_map_" + name + ".png";
    if (RefPtr<engine::WriteFile> out{openWriteFile(fromUtf8(file.data(), file.size()), false)})
        getImageLoaderRegistry()->writeImage(image.get(), out.get(), nullptr);
}

} // namespace

TEST_F(ShopOverMapOnOpenGLTest, NoPixelOfTheMapShowsThroughTheShop)
{
    ASSERT_TRUE(content);
    game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    game.upgrades->load(openXmlFile(contentPath("levels/common/UpgradesConfiguration.xml")).get());
    game.buildings->load(openXmlFile(contentPath("levels/common/BuildingsConfiguration.xml")).get());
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
