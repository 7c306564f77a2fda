// The comic as New Game opens it for a new player: the player's avatar
// among the six, the skip button's appearing and disappearing, and where
// the comic leads when skipped or when its animation ends.

#include "GameTestSupport.h"

#include "game/app/GComicsScene.h"
#include "game/app/LoadingSteps.h"

#include "engine/scene/ButtonNode.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

// Builds the profile setup that the harness runs before the game starts. The lambda copies its
// arguments, since it runs after this function has returned. The defaults describe a new player:
// openComic() takes MaxUnlockedLevelIndex -1 as the sign to go through New Game.
GameHarness::ProfileSetup player(s32 picture, s32 maxUnlocked = -1, bool finalCredits = false)
{
    return [=](ProfileStore& store) {
        addActivePlayer(store, L"Ann");
        Parameters* ann = store.getActiveProfile();
        ann->setInt("PlayerPicture", picture);
        ann->setInt("MaxUnlockedLevelIndex", maxUnlocked);
        ann->setBool("ShowFinalCredits", finalCredits);
    };
}

// From the main menu through the loading screen to the comic: New Game for
// a new player, else as the level-completed screen opens it.
GComicsScene* openComic(GameHarness& game)
{
    // advanceUntil() gives null when the menu does not come up in time; passing the null on lets
    // the caller's ASSERT report it.
    auto* menu = static_cast<GBaseSceneNode*>(game.advanceUntil(GCI_MAIN_MENU_SCENE));
    if (!menu)
        return nullptr;
    if (game.application->getActiveProfile()->getInt("MaxUnlockedLevelIndex") == -1)
        pressButton(game, "NewGameButton");
    else
        menu->goThroughIntroScene(ELM_COMICS, L"scenes/Comics/episode1/ComicsScene.vscn", 0);
    return static_cast<GComicsScene*>(game.advanceUntil(GCI_COMICS_SCENE));
}

// Hands the move straight to the scene manager's children, so its effect can be checked right
// after the call, without advancing the game.
void moveMouse(GameHarness& game, s32 x, s32 y)
{
    RefPtr<CEvent> move(new CEventInputMouseMove(x, y));
    game.manager()->routeToChildren(EEP_DOWN_THEN_SELF, move.get());
}

// The names of the nodes below node, depth first, with "-" for hidden ones.
void collect(BaseNode* node, std::string& out)
{
    // A name is written before those of its children, each followed by a space, so expected
    // strings end in a space. Depth is not marked: "Frame User4" reads the same for a child as for
    // a sibling.
    for (u32 i = 0; i < node->getChildCount(); ++i) {
        BaseNode* child = node->getChild(i);
        out += std::string(child->isVisible() ? "" : "-") + child->getName().getString().c_str() + " ";
        collect(child, out);
    }
}

} // namespace

TEST(GComicsScene, KeepsOnlyThePlayersAvatarWhereverItStands)
{
    // Pictures count from 0 and the avatar nodes from 1, so picture 3 belongs to User4.
    GameHarness game(player(3));
    ASSERT_TRUE(game.started);
    GComicsScene* comic = openComic(game);
    ASSERT_TRUE(comic);
    std::string tree;
    collect(path(comic, {"Scene"}), tree);
    // User4 comes twice because the scene holds avatars in more than one place and each place has
    // to be cleared of the others. No name carries "-", so the others are gone from the tree and
    // not merely hidden.
    EXPECT_EQ(tree, "Panel1 User4 Panel2 Frame User4 Face ")
        << "picture 3 shows User4 and removes the others, with what they hold";
    EXPECT_EQ(comic->getContentFlags(), u32(ECFL_NEVER_CACHED)) << "each showing reads the file again";
}

TEST(GComicsScene, ShowsTheSkipButtonOnAClickEnterOrALateMoveAndHidesItAfterThreeSeconds)
{
    GameHarness game(player(0, 2));
    ASSERT_TRUE(game.started);
    GComicsScene* comic = openComic(game);
    ASSERT_TRUE(comic);
    // A reference of the test's own keeps the comic alive even if the game lets go of it, so the
    // raw pointers stay good to the end.
    RefPtr<GComicsScene> held = RefPtr<GComicsScene>::share(comic);
    ButtonNode* skip = comic->getSkipButton();
    ASSERT_TRUE(skip);
    const NameId hide("Hide"), appear("Appear"), disappear("Disappear");
    EXPECT_FALSE(skip->isVisible()) << "hidden on entering";
    EXPECT_EQ(comic->getSkipButtonState(), hide);

    // This move falls within the first 1500 ms. It also puts the mouse at 40,40, where the click
    // below and the later repeated move happen too.
    moveMouse(game, 40, 40);
    game.advance(300);
    EXPECT_FALSE(skip->isVisible()) << "a move in the first 1500 ms shows nothing";
    RefPtr<CEvent> click(new CEventInputMouseLeftButtonDown(40, 40));
    game.manager()->routeToChildren(EEP_DOWN_THEN_SELF, click.get());
    EXPECT_TRUE(skip->isVisible()) << "a click shows it at once";
    EXPECT_EQ(comic->getSkipButtonState(), appear);
    // 2400 ms after the click is still inside the three seconds; 660 ms more makes 3060 ms, just
    // past them.
    game.advance(2400);
    EXPECT_EQ(comic->getSkipButtonState(), appear);
    game.advance(660);
    EXPECT_EQ(comic->getSkipButtonState(), disappear) << "three seconds after it appeared";

    // Key 13 is Enter. It starts the three seconds anew: 2700 ms later the button still stands, at
    // 3360 ms it is on its way out.
    game.key(13);
    EXPECT_EQ(comic->getSkipButtonState(), appear) << "Enter shows it again";
    game.advance(2700);
    EXPECT_EQ(comic->getSkipButtonState(), appear) << "for three seconds more";
    game.advance(660);
    EXPECT_EQ(comic->getSkipButtonState(), disappear);
    // By now 300 + 2400 + 660 + 2700 + 660 = 6720 ms have passed, far beyond the 1500 ms delay, so
    // the unchanged position is what keeps the button from coming back.
    moveMouse(game, 40, 40);
    EXPECT_EQ(comic->getSkipButtonState(), disappear) << "the mouse where it was shows nothing";
    moveMouse(game, 80, 60);
    EXPECT_EQ(comic->getSkipButtonState(), appear) << "a move once the delay is over shows it";
    // Showing the button, by click or by Enter, must not itself leave the comic.
    EXPECT_FALSE(comic->hasContinued());
}

TEST(GComicsScene, LeadsANewPlayerToTheFirstLevelTheFinalCreditsToTheMenuAndOthersToTheMap)
{
    struct Case {
        const char* what;
        s32 maxUnlocked;
        bool finalCredits;
        bool skip; // else the animation ends by itself
        const char* missing; // what the test content lacks on the way, or ""
    };
    // The first two rows differ in skip alone, so skipping and watching must lead to the same
    // place. An empty missing means that the way ends in the main menu; otherwise the named scene
    // cannot be opened and the game returns to the menu with a message.
    for (const Case& c : {Case{"a new player skipping", -1, false, true, "scenes/GamePlayScene.vscn"},
                          Case{"a new player watching", -1, false, false, "scenes/GamePlayScene.vscn"},
                          Case{"after the last level", 4, true, true, ""},
                          Case{"between levels", 2, false, false, "scenes/MapNewScene.vscn"}}) {
        SCOPED_TRACE(c.what);
        GameHarness game(player(0, c.maxUnlocked, c.finalCredits));
        ASSERT_TRUE(game.started);
        GComicsScene* comic = openComic(game);
        ASSERT_TRUE(comic);
        // The comic is left during this test, yet hasContinued() is read afterwards; the reference
        // keeps the object alive for that.
        RefPtr<GComicsScene> held = RefPtr<GComicsScene>::share(comic);
        if (c.skip) {
            game.advance(300);
            // Key 27 is Escape, which skips the comic.
            game.key(27);
        } else {
            // 9700 ms is short of the 10 s animation, and 600 ms more makes 10300 ms, past its
            // end.
            game.advance(9700);
            EXPECT_FALSE(comic->hasContinued()) << "the animation runs for 10 s";
            game.advance(600);
        }
        EXPECT_TRUE(comic->hasContinued());
        if (*c.missing) {
            EXPECT_TRUE(game.advanceUntil(ENT_MESSAGE_BOX_NODE)) << "back at the menu with a message";
        } else {
            EXPECT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE));
        }
        Parameters* ann = game.application->getActiveProfile();
        // player() writes no LevelIndex, so the 0 of a new player comes from leaving the comic,
        // while the others still read -1.
        EXPECT_EQ(ann->getInt("LevelIndex"), c.maxUnlocked == -1 ? 0 : -1) << "the first level for a new player";
        if (*c.missing) {
            EXPECT_TRUE(game.log.contains(std::string("back to the main menu: ") + c.missing));
        }
    }
}
