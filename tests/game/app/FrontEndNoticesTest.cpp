// The small front-end scenes: the credits, the achievement pop-up and the
// debug overlay, each opened over the main menu; and the save file's name
// the game gives the gameplay screen.

#include "GameTestSupport.h"

#include "game/app/GAchievementUnlockedScene.h"
#include "game/app/GDebugStatsScene.h"

#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include <gtest/gtest.h>

using namespace gametest;

// Opens the credits anew for each way out. Comparing with the menu's pointer asks for the very
// node that was there before, so a freshly loaded main menu would fail.
TEST(GCreditsScene, GoesBackOnItsButtonEscapeOrEnter)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);
    for (const char* way : {"BackButton", "Escape", "Enter"}) {
        SceneNode* credits = openOver(game, L"scenes/GameCreditsScene.vscn");
        ASSERT_TRUE(credits && credits->isKindOf(GCI_CREDITS_SCENE));
        // The button is pressed by its node name; the other two ways go in as key codes, 27 for
        // Escape and 13 for Enter.
        if (std::string(way) == "BackButton")
            pressButton(game, way);
        else
            game.key(std::string(way) == "Escape" ? 27 : 13);
        EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), menu) << way;
    }
}

TEST(GAchievementUnlockedScene, ShowsTheAchievementsNameAndEarnedTextAndGoesBackOnOkOrEscape)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);
    for (const char* way : {"OkButton", "Escape"}) {
        auto* popUp = nodeCast<GAchievementUnlockedScene>(openOver(game, L"scenes/AchievementUnlockedScene.vscn"));
        ASSERT_TRUE(popUp);
        // The index counts from zero while the text keys and icon files count from one, so 3 leads
        // to Achievements_4 and Icon4.png.
        popUp->setAchievement(3);
        ASSERT_TRUE(popUp->getNameText() && popUp->getDescriptionText() && popUp->getImage());
        EXPECT_EQ(popUp->getNameText()->getText(), L"%Achievements_4Name%");
        EXPECT_EQ(popUp->getDescriptionText()->getText(), L"%Achievements_4DescAfter%");
        EXPECT_FALSE(popUp->getImage()->getAtlasTexture()) << "the test content has no icons";
        if (std::string(way) == "OkButton")
            pressButton(game, way);
        else
            game.key(27);
        EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), menu) << way;
    }
    // The icon that could not be loaded leaves its path in the log, which proves that the right
    // file was asked for although the image stayed empty.
    EXPECT_TRUE(game.log.contains("scenes/images/Achievements/Icon4.png"));
}

// Checks the formatting alone first, with exact numbers, and then the overlay in a running game,
// where the frame rate is not known beforehand.
TEST(GDebugStatsScene, WritesFrameRateStepAndQuadsOfTheLastFrame)
{
    struct Case {
        s32 fps, step;
        u32 triangles;
        const wchar_t* text;
    };
    // Starts with other text in it and is passed to each case in turn, so formatting has to
    // replace what is there rather than append.
    core::stringw text(L"reused");
    // Two triangles make a quad and the half is dropped: 300 gives 150, 1 gives 0 and 4000001
    // gives 2000000. A negative frame rate is written as it is.
    for (const Case& c : {Case{60, 20, 300, L"fps: 60\nms:20\n150"}, Case{0, 0, 1, L"fps: 0\nms:0\n0"},
                          Case{-1, 200, 4000001, L"fps: -1\nms:200\n2000000"}}) {
        formatDebugStats(c.fps, c.step, c.triangles, text);
        EXPECT_EQ(text, core::stringw(c.text));
    }

    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(game.advanceUntil(GCI_MAIN_MENU_SCENE));
    auto* overlay = nodeCast<GDebugStatsScene>(openOver(game, L"scenes/DebugStatsScene.vscn"));
    ASSERT_TRUE(overlay) << "a scene file names the overlay, registered at start-up";
    TextNode* stats = overlay->getStatsText();
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->getParent(), overlay);
    EXPECT_EQ(stats->getPosition(), core::vector3df(0, 0, 0));
    // The game advances by 60 but the overlay must say 30: it shows the length of the last step,
    // not of the whole advance.
    game.advance(60);
    const std::string shown = core::stringc(stats->getText().c_str()).c_str();
    // rfind from position 0 can match at the very start alone, so this asks whether the text
    // begins with the label and leaves the number open.
    EXPECT_EQ(shown.rfind("fps: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("\nms:30\n"), std::string::npos) << "the application's last step: " << shown;
    EXPECT_TRUE(game.log.contains("fonts/arial16_nc.vfnt")) << "the test content has no font for it";
}

TEST(GAchievementUnlockedScene, TheGameOpensItOverAScreenForAnAchievementIndex)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);
    // Both refusals come before the accepted call, so the pop-up found below belongs to index 2,
    // whose text key is number 3.
    EXPECT_FALSE(game.application->openAchievementPopup(nullptr, 2)) << "nothing to open it over";
    EXPECT_FALSE(game.application->openAchievementPopup(menu, -1)) << "no such achievement";
    ASSERT_TRUE(game.application->openAchievementPopup(menu, 2));
    // The request is accepted first and the pop-up is then waited for while the game advances.
    auto* popUp = nodeCast<GAchievementUnlockedScene>(game.advanceUntil(GCI_ACHIEVEMENT_UNLOCKED_SCENE, 1000));
    ASSERT_TRUE(popUp);
    ASSERT_TRUE(popUp->getNameText());
    EXPECT_EQ(popUp->getNameText()->getText(), L"%Achievements_3Name%");
    EXPECT_EQ(popUp->getPreviousScene(), menu) << "opened over the screen";
}

TEST(GGameApplication, TheActivePlayersSaveFileNameIsTheGamesOwn)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    Parameters* player = game.application->getActiveProfile();
    ASSERT_TRUE(player);
    // As a path this name would climb two folders up, out of wherever saves are kept.
    player->setString("SavedFileName", "../../outside");
    const core::stringc name = game.application->getActiveSavedFileName();
    EXPECT_TRUE(isSavedFileName(name)) << name.c_str() << ": a name the game did not make is replaced";
    // Asking for the name also stores the replacement in the profile, so the getter has to run
    // before this comparison.
    EXPECT_EQ(player->getString("SavedFileName"), name);
}
