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

#include "engine/scene/ControlEvents.h"

#include "tests/assets/opengl/ScreensOnOpenGL.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 512, Height = 384;

class MapDistrictsOnOpenGLTest : public ScreensOnOpenGLFixture {
protected:
    MapDistrictsOnOpenGLTest() : ScreensOnOpenGLFixture(Width, Height, {L"atlases/Map.xml"}, true) {}

    void SetUp() override
    {
        ScreensOnOpenGLFixture::SetUp();
        if (!content)
            return;
        game.scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get());
    }

    // The map entered for the player on timers of its own, run for a
    // second, the mouse moved to (x, y) on the full-size screen, run on and
    // drawn at half size.
    RefPtr<IImage> show(f32 x, f32 y)
    {
        leaveScreens();
        timers.reset(new TimerManager());
        map = nodeCast<game::GMapScene>(load(L"scenes/MapNewScene.vscn", false));
        if (!map)
            return RefPtr<IImage>();
        enter(map, false);
        HalfSizeFrame frame(map, timers.get());
        const auto draw = [&] { drawFrame(frame); };
        draw();
        run(1200, draw);
        RefPtr<CEventInputMouseMove> move(new CEventInputMouseMove(s32(x * 0.5f), s32(y * 0.5f)));
        map->routeToChildren(EEP_SELF_THEN_DOWN, move.get());
        run(900, draw);
        RefPtr<IImage> shot = lastShot(frame);
        static_cast<SceneNode*>(map)->setTimerManager(nullptr);
        // What moves by itself lets go of the timers.
        timers->update(30);
        return shot;
    }

    game::GMapScene* map = nullptr;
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
