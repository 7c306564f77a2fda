#pragma once
// GInGameMenuScene: the pause menu of a running level
// ("scenes/InGameMenuScene.vscn"), opened over the gameplay screen. Its
// buttons: "ResumeButton" back to the level; "RestartButton" empties the
// level scene manager, lets its timers run again and goes back past the
// gameplay screen to the loading screen that started the level, which
// loads it again; "OptionsButton" and "HelpButton" open their scenes over
// the menu; "MainMenuButton" empties the level as for a restart and goes
// to the main menu, "ReturnToMapButton" to the map, both through the
// loading screen; "ExitGameButton" opens the quit confirmation. Escape and
// Enter go back to the level. Class name "GInGameMenuScene", type id 2027.

#include "game/ui/GBaseSceneNode.h"

namespace game {

class GInGameMenuScene : public NodeClass<GInGameMenuScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_IN_GAME_MENU_SCENE;
    static constexpr char CLASS_NAME[] = "GInGameMenuScene";

    GInGameMenuScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onNodePressed(CEventNodePressed* event) override;

private:
    // The level scene manager without its scene, its timers running again.
    void leaveLevel();
};

} // namespace game
