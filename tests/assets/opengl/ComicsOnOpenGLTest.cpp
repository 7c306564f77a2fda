// The comics of the default content drawn for real by the OpenGL driver:
// each episode's page entered for a player with a picture of their own,
// its animation run on a timer of the test's own until every panel and
// bubble is in, at half size, and compared with a committed picture
// (tests/data/game/comics). A mismatch, or a missing picture, writes the
// screenshot beside the test program as comics_<name>.actual.png.

#include "game/app/GComicsScene.h"

#include "tests/assets/opengl/ScreensOnOpenGL.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

constexpr u32 Width = 512, Height = 384;

class ComicsOnOpenGLTest : public ScreensOnOpenGLFixture {
protected:
    ComicsOnOpenGLTest() : ScreensOnOpenGLFixture(Width, Height, {}, false) {}

    // The comic of the file with the pictures the loading screen gives it
    // (the common ones and its episode's atlas), entered as the loading
    // screen enters it, run for ms and drawn at half size. Each comic is
    // shown on a stage of its own; releaseContent clears it.
    RefPtr<IImage> show(const wchar_t* file, s32 ms)
    {
        manager.reset(new SceneManager(ContentId(), nullptr, nullptr));
        timers.reset(new TimerManager());
        for (const core::stringw& name : {core::stringw(L"atlases/Common.xml"), game::getComicsAtlas(file)}) {
            atlases.push_back(loadAtlas(name.c_str()));
            if (!atlases.back())
                return RefPtr<IImage>();
        }
        // The player's avatar is chosen once the comic knows the game.
        game::GBaseSceneNode* comic = load(file, true);
        if (!nodeCast<game::GComicsScene>(comic))
            return RefPtr<IImage>();
        enter(comic, false);
        RefPtr<CEventSceneSwitchFinished> entered(new CEventSceneSwitchFinished(nullptr, comic, false, false));
        comic->onSceneChanged(entered.get());
        HalfSizeFrame frame(comic, timers.get());
        drawFrame(frame);
        run(ms);
        return lastShot(frame);
    }
};

} // namespace

TEST_F(ComicsOnOpenGLTest, EachEpisodeShowsItsOwnPanelsWordsAndThePlayersAvatar)
{
    ASSERT_TRUE(content);
    // Each page as it stands once its last bubble is in, before the comic
    // goes on by itself.
    struct Case {
        s32 episode;
        s32 picture;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{5, 4}}) {
        SCOPED_TRACE("episode " + std::to_string(c.episode));
        game.player()->setInt("PlayerPicture", c.picture);
        const std::string file = "scenes/Comics/episode" + std::to_string(c.episode) + "/ComicsScene.vscn";
        RefPtr<IImage> shot = show(core::stringw(file.c_str()).c_str(), 21000);
        ASSERT_TRUE(shot) << "the comic and its pictures load";
        EXPECT_TRUE(matchesBuiltPicture(shot.get(), Width, Height, "game/comics", "comics_",
                                        "episode" + std::to_string(c.episode), 12, 400));
        EXPECT_TRUE(game.trips.empty()) << "the comic is still showing";
        releaseContent();
    }
}
