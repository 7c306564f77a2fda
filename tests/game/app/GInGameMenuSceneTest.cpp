// The in-game menu over a running level (a stand-in for the gameplay
// screen): back to the level, a restart past it, the scenes it opens over
// itself and the ways out through the loading screen.

#include "GameTestSupport.h"

#include "engine/core/TimerManager.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

// The three scenes from bottom to top. The level is held by a RefPtr, so its address stays valid
// for comparisons after the scene manager has let it go; the two menus are plain pointers and are
// not kept alive by this struct.
struct LevelBelow {
    SceneNode* menu = nullptr;
    RefPtr<FakeGamePlayScene> level;
    SceneNode* inGameMenu = nullptr;
};

// The main menu, a level over it and the in-game menu over the level.
LevelBelow openOverALevel(GameHarness& game)
{
    LevelBelow scenes;
    scenes.menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    // On failure inGameMenu stays null, which is why each caller asserts on that member before it
    // uses the others.
    if (!scenes.menu)
        return scenes;
    scenes.level = RefPtr<FakeGamePlayScene>(new FakeGamePlayScene(game));
    scenes.menu->navigateTo(scenes.level.get(), false);
    // The level has to be the current scene before the in-game menu opens, since that menu's
    // previous scene must be the level and not the main menu.
    game.advance(600);
    scenes.inGameMenu = openOver(game, L"scenes/InGameMenuScene.vscn");
    return scenes;
}

} // namespace

TEST(GInGameMenuScene, ResumeEscapeAndEnterGoBackToTheLevel)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    LevelBelow scenes = openOverALevel(game);
    ASSERT_TRUE(scenes.inGameMenu);
    ASSERT_EQ(scenes.inGameMenu->getPreviousScene(), scenes.level.get());
    // The three ways are tried on one and the same level, so the in-game menu is opened afresh
    // after each of them.
    for (const char* way : {"ResumeButton", "Escape", "Enter"}) {
        if (std::string(way) == "ResumeButton")
            pressButton(game, way);
        else
            game.key(std::string(way) == "Escape" ? 27 : 13);
        // Comparing the pointers proves that the same level comes back and not a newly made scene
        // with the same id.
        EXPECT_EQ(game.advanceUntil(GCI_GAME_PLAY_SCENE, 1000), scenes.level.get()) << way;
        scenes.inGameMenu = openOver(game, L"scenes/InGameMenuScene.vscn");
        ASSERT_TRUE(scenes.inGameMenu);
    }
}

TEST(GInGameMenuScene, RestartEmptiesTheLevelManagerAndGoesBackPastTheLevel)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    LevelBelow scenes = openOverALevel(game);
    ASSERT_TRUE(scenes.inGameMenu);
    SceneManager* levelManager = game.application->getLevelSceneManager();
    // A bare scene node is enough as the running level: the test just needs the level manager to
    // hold something that Restart must remove.
    RefPtr<SceneNode> running(new SceneNode(ContentId(), nullptr, nullptr));
    levelManager->setScene(running.get());
    // The timers are switched off first, as in a paused level, so that finding them enabled after
    // the press proves that Restart did it.
    game.application->getTimerManager(1)->setEnabled(false);

    pressButton(game, "RestartButton");
    EXPECT_EQ(levelManager->getCurrentScene(), nullptr) << "the level's scene is gone";
    EXPECT_TRUE(game.application->getTimerManager(1)->isEnabled()) << "the level's timers run again";
    // The stack was main menu, level, in-game menu, so going back two steps must end at the very
    // menu object the level was opened from.
    EXPECT_EQ(game.advanceUntil(GCI_MAIN_MENU_SCENE, 1000), scenes.menu)
        << "two scenes back: the scene that started the level";
}

TEST(GInGameMenuScene, OpensOptionsAndHelpOverItselfAndLeavesThroughTheLoadingScreen)
{
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    LevelBelow scenes = openOverALevel(game);
    ASSERT_TRUE(scenes.inGameMenu);
    // Each scene is opened, checked to lie directly over the in-game menu and closed with Escape.
    // The same menu object must return, since the next turn and the presses after the loop start
    // from it.
    for (const auto& [button, opened] : {std::pair<const char*, u32>{"OptionsButton", GCI_OPTIONS_SCENE},
                                         std::pair<const char*, u32>{"HelpButton", GCI_HELP_SCENE}}) {
        pressButton(game, button);
        SceneNode* over = game.advanceUntil(opened, 1000);
        ASSERT_TRUE(over) << button;
        EXPECT_EQ(over->getPreviousScene(), scenes.inGameMenu) << button << " opens its scene over the menu";
        game.key(27);
        EXPECT_EQ(game.advanceUntil(GCI_IN_GAME_MENU_SCENE, 1000), scenes.inGameMenu) << "and goes back to it";
    }

    // The level manager is filled once more, so that the null scene checked after the press is the
    // work of MainMenuButton.
    RefPtr<SceneNode> running(new SceneNode(ContentId(), nullptr, nullptr));
    game.application->getLevelSceneManager()->setScene(running.get());
    pressButton(game, "MainMenuButton");
    EXPECT_EQ(game.application->getLevelSceneManager()->getCurrentScene(), nullptr);
    // The intro scene serves as the loading screen here. It has to be caught before the main menu
    // follows it, hence the separate wait.
    EXPECT_TRUE(game.advanceUntil(GCI_INTRO_SCENE, 300)) << "through the loading screen";
    SceneNode* menu = game.advanceUntil(GCI_MAIN_MENU_SCENE);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->getPreviousScene());
    EXPECT_TRUE(menu->getPreviousScene()->isKindOf(GCI_INTRO_SCENE)) << "the level was left for the loading screen";
    // The struct's reference keeps the level object alive, so its address can still be looked up;
    // a null result means that the manager no longer keeps an entry for it.
    EXPECT_EQ(game.manager()->getTimerManagerOf(scenes.level.get()), nullptr) << "the level's screen is gone";

    // Starts a second round from the main menu just reached, because the first level and its menu
    // are gone by now.
    LevelBelow again = openOverALevel(game);
    ASSERT_TRUE(again.inGameMenu);
    pressButton(game, "ReturnToMapButton");
    // The map's scene cannot be loaded from the test content, so this way out ends in a message
    // box, and the log names the scene file that failed.
    SceneNode* box = game.advanceUntil(ENT_MESSAGE_BOX_NODE);
    EXPECT_TRUE(box) << "through the loading screen to the map, which the test content lacks";
    EXPECT_TRUE(game.log.contains("back to the main menu: scenes/MapNewScene.vscn"));
}
