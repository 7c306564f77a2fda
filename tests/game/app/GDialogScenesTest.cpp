// The quit confirmation and the notice over the main menu and over a
// running level: their texts, their buttons and keys, and where they go
// back to.

#include "GameTestSupport.h"

#include "game/app/GDialogScenes.h"

#include "engine/scene/TextNode.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace gametest;

namespace {

// Reads the text by the node path Scene/InfoText below the dialog. A missing node, or one of
// another kind, gives "(no text)", so a comparison fails with a readable value instead of a crash.
// The wide text is narrowed to compare it with plain literals.
std::string infoTextOf(SceneNode* dialog)
{
    TextNode* text = nodeCast<TextNode>(path(dialog, {"Scene", "InfoText"}));
    return text ? std::string(core::stringc(text->getText().c_str()).c_str()) : std::string("(no text)");
}

} // namespace

TEST(GQuitConfirmationScene, AsksOverTheMenuGoesBackOnNoOrEscapeIgnoresEnterAndQuitsOnYes)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);

    game.key(27);
    SceneNode* dialog = game.advanceUntil(GCI_QUIT_CONFIRMATION_SCENE, 1000);
    ASSERT_TRUE(dialog) << "Escape on the menu asks to quit";
    EXPECT_EQ(infoTextOf(dialog), "%QuitConfirmation%") << "no level below";
    EXPECT_EQ(dialog->getPreviousScene(), menu);
    game.key(13);
    // The 600 ms give a wrongly started change of scene time to show; checking at once could miss
    // it.
    game.advance(600);
    EXPECT_EQ(game.current(), dialog) << "Enter does nothing";
    pressButton(game, "NoButton");
    // The comparison is with the very node seen at the start: the menu must have been kept below
    // the dialog, not loaded anew.
    EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), menu) << "No goes back to the menu";

    // Each answer closes the dialog, so it is opened afresh before the next one is tried.
    game.key(27);
    ASSERT_TRUE(game.advanceUntil(GCI_QUIT_CONFIRMATION_SCENE, 1000));
    game.key(27);
    EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), menu) << "Escape goes back as No does";

    game.key(27);
    ASSERT_TRUE(game.advanceUntil(GCI_QUIT_CONFIRMATION_SCENE, 1000));
    pressButton(game, "YesButton");
    // An exit code of 0 alone would prove little, as a running game reports 0 as well; run()
    // returning false is what shows the end.
    EXPECT_EQ(game.application->getExitCode(), 0);
    EXPECT_FALSE(game.device->run()) << "Yes closes the device";
}

// Stacks four scenes: main menu, level, in-game menu and quit confirmation. The level is not
// directly below the dialog, so the warning depends on following the previous scenes further down.
TEST(GQuitConfirmationScene, WarnsOfLostProgressWhenALevelRunsAnywhereBelow)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);
    RefPtr<FakeGamePlayScene> level(new FakeGamePlayScene(game));
    ASSERT_TRUE(menu->navigateTo(level.get(), false));
    game.advance(600);
    SceneNode* inGameMenu = openOver(game, L"scenes/InGameMenuScene.vscn");
    ASSERT_TRUE(inGameMenu);
    pressButton(game, "ExitGameButton");
    SceneNode* dialog = game.advanceUntil(GCI_QUIT_CONFIRMATION_SCENE, 1000);
    ASSERT_TRUE(dialog) << "the in-game menu's exit asks to quit";
    EXPECT_EQ(dialog->getPreviousScene(), inGameMenu);
    // One step down is the in-game menu, which is no level; the step after it reaches the level
    // and selects the warning about progress.
    EXPECT_EQ(infoTextOf(dialog), "%QuitConfirmationRemoveProgress%") << "the level lies two scenes below";
    EXPECT_TRUE(inGameMenu->isVisible()) << "the menu stays shown below";
    pressButton(game, "NoButton");
    EXPECT_EQ(game.advanceUntil(GCI_IN_GAME_MENU_SCENE, 1000), inGameMenu);
}

TEST(GWindowModeWarningScene, ShowsItsTextAndGoesBackOnItsButtonOrEscapeOnly)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);
    // nodeCast gives null when the scene opened is of another class, so the ASSERT checks the kind
    // as well as the opening.
    auto* notice = nodeCast<GWindowModeWarningScene>(openOver(game, L"scenes/WindowModeWarningScene.vscn"));
    ASSERT_TRUE(notice);
    // The first text comes with the scene as opened; setInfoText() then replaces it, which is how
    // one scene serves for different notices.
    EXPECT_EQ(infoTextOf(notice), "%WindowModeWarning%");
    notice->setInfoText(L"%ProfilesDamaged%");
    EXPECT_EQ(infoTextOf(notice), "%ProfilesDamaged%");

    game.key(13);
    game.advance(600);
    EXPECT_EQ(game.current(), notice) << "Enter does nothing";
    game.key(27);
    EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), menu) << "Escape goes back";
    // Escape has closed the first notice, so a second one is opened to try the button. The pointer
    // notice is not used from here on.
    ASSERT_TRUE(openOver(game, L"scenes/WindowModeWarningScene.vscn"));
    pressButton(game, "YesButton");
    EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), menu) << "its button goes back";

    // Without its text node the notice takes a text and shows nothing.
    RefPtr<GWindowModeWarningScene> bare(new GWindowModeWarningScene(ContentId(), nullptr, nullptr));
    // onLoaded() looks for the text node and finds none, as this scene was built without content.
    // setInfoText() has to accept that, and getInfoText() stays null.
    bare->onLoaded();
    bare->setInfoText(L"%WindowModeWarning%");
    EXPECT_FALSE(bare->getInfoText());
}

TEST(GWindowModeWarningScene, TellsOfDamagedProfilesWhenTheMenuOpensAfterThem)
{
    // Runs before the game reads the profiles. The folder may not exist yet, so it is made first.
    // The temporary stream closes at the end of its statement, so the bytes are on disk when the
    // start-up goes on.
    GameHarness game([](ProfileStore& store) {
        const core::stringc path(store.getUserFilePath().c_str());
        std::filesystem::create_directories(std::filesystem::path(path.c_str()).parent_path());
        std::ofstream(path.c_str(), std::ios::binary) << "not a profile file, nor its checksum";
    });
    ASSERT_TRUE(game.started);
    // No key or button is pressed here: the menu has to open the notice by itself.
    SceneNode* notice = game.advanceUntil(GCI_WINDOW_MODE_WARNING_SCENE);
    ASSERT_TRUE(notice) << "the main menu says that the profiles were damaged";
    EXPECT_TRUE(notice->getPreviousScene()->isKindOf(GCI_MAIN_MENU_SCENE));
    EXPECT_EQ(infoTextOf(notice), "%ProfilesDamaged%");
}
