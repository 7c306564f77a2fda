// The map of the default content drawn for real by the OpenGL driver as a
// player sees it on reaching each district: every level before the
// district's first passed, its first level the current one, the clouds
// over the districts still ahead and the district under the mouse showing
// its markers. Animated on a timer of the test's own to a fixed time, at
// half size, and compared with committed pictures (tests/data/game/map). A
// mismatch, or a missing picture, writes the screenshot beside the test
// program as map_<name>.actual.png.

#include "game/map/GMapLocationButton.h"
#include "game/map/GMapScene.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/ControlEvents.h"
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

class MapDistrictsOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    MapDistrictsOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        atlases.push_back(loadAtlas(L"atlases/Map.xml"));
        ASSERT_TRUE(atlases.back()) << "the map's atlas loads on the OpenGL driver";
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        ASSERT_TRUE(dictionary->load(openXmlFile(contentPath("strings/Dictionary.xml")).get()));
        loadMainCollectionAtlases();
        templates.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        ASSERT_TRUE(templates && templates->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        manager.reset(new SceneManager(ContentId(), nullptr, nullptr));
        manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
        game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    }

    void releaseContent() override
    {
        if (map) {
            static_cast<SceneNode*>(map.get())->setTimerManager(nullptr);
            map->setGameContext(nullptr);
        }
        map.reset();
        if (manager)
            manager->setTemplateCollection(nullptr);
        manager.reset();
        templates.reset();
        atlases.clear();
    }

    // The map entered for the player, run for a second, the mouse moved to
    // (x, y) on the full-size screen, run on and drawn at half size.
    RefPtr<IImage> show(f32 x, f32 y)
    {
        RefPtr<TimerManager> timers(new TimerManager());
        map.reset(static_cast<game::GMapScene*>(nodeCast<game::GMapScene>(content->getSceneNode(L"scenes/MapNewScene.vscn"))));
        if (!map)
            return RefPtr<IImage>();
        static_cast<SceneNode*>(map.get())->setTimerManager(timers.get());
        map->setGameContext(&game);
        map->setSceneManager(manager.get(), map.get());
        RefPtr<CEvent> restyle(new CEventTemplatesChanged(static_cast<TemplateCollectionNode*>(templates.get())));
        map->deliver(EEP_SELF_THEN_DOWN, restyle.get());
        RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, map.get(), true));
        map->onSceneChanging(enter.get());
        RefPtr<SceneNode> frame(new SceneNode(noContent(), nullptr, nullptr));
        frame->setSceneManager(nullptr, frame.get());
        frame->setTimerManager(timers.get());
        BaseNode* half = new BaseNode(noContent(), frame.get(), nullptr);
        half->drop();
        half->setScale(core::vector3df(0.5f, 0.5f, 1.f));
        half->addChild(map.get());
        const auto run = [&](s32 ms) {
            for (s32 t = 0; t < ms; t += 30) {
                timers->update(30);
                map->update(30);
                if (t % 300 == 0) {
                    beginFrame(video::SColor(0xFF000000));
                    runRenderPass(frame.get(), driver);
                }
            }
        };
        beginFrame(video::SColor(0xFF000000));
        runRenderPass(frame.get(), driver);
        run(1200);
        RefPtr<CEventInputMouseMove> move(new CEventInputMouseMove(s32(x * 0.5f), s32(y * 0.5f)));
        map->routeToChildren(EEP_SELF_THEN_DOWN, move.get());
        run(900);
        beginFrame(video::SColor(0xFF000000));
        runRenderPass(frame.get(), driver);
        RefPtr<IImage> shot(driver->createScreenShot());
        half->removeChild(map.get());
        frame->setTimerManager(nullptr);
        static_cast<SceneNode*>(map.get())->setTimerManager(nullptr);
        // What moves by itself lets go of the timers.
        timers->update(30);
        return shot;
    }

    maptest::MapTestGame game;
    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    RefPtr<BaseNode> templates;
    RefPtr<SceneManager> manager;
    RefPtr<game::GMapScene> map;
};

} // namespace

TEST_F(MapDistrictsOnOpenGLTest, EachDistrictShowsItsFirstLevelCurrentAndTheCloudsOverTheDistrictsAhead)
{
    ASSERT_TRUE(content);
    // The first level of each district and a spot of the district's area
    // on the map away from its locations.
    const struct {
        s32 first;
        f32 x, y;
    } districts[] = {{0, 40.f, 740.f}, {7, 990.f, 740.f}, {15, 995.f, 40.f}, {23, 30.f, 40.f}, {31, 600.f, 30.f}};
    for (const auto& district : districts) {
        const std::string name = "district" + std::to_string(game::getLevelDistrict(district.first) + 1);
        SCOPED_TRACE(name);
        std::string ranks;
        for (s32 i = 0; i < district.first; ++i)
            ranks += (i ? ";" : "") + std::to_string(3 - i % 3);
        game.player()->setInt("MaxUnlockedLevelIndex", district.first - 1);
        game.player()->setInt("LevelIndex", district.first);
        game.player()->setString("Ranks", ranks.c_str());
        game.player()->setInt("ShowMarkerOnShopButton", -1);
        RefPtr<IImage> shot = show(district.x, district.y);
        ASSERT_TRUE(shot);
        EXPECT_TRUE(map->isDistrictHovered(u32(game::getLevelDistrict(district.first)))) << "the mouse is over the district";
        EXPECT_TRUE(matchesBuiltPicture(shot.get(), Width, Height, "game/map", "map_", name, 12, 400));
    }
}
