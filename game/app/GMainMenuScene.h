#pragma once
// GMainMenuScene: the hub of the front end ("scenes/MainMenuScene.vscn").
// It greets the active player by name, plays the menu music and the street
// ambience, and leads to a new game (the first comic for a player who never
// passed a level, else the map), the player selection, the options, the
// credits, the achievements and the quit confirmation; Escape asks to quit
// as well. Behind the buttons the street's movers travel along the menu's
// traffic paths ("scenes/BgTrafficPaths.xml"), which the scene reads when
// it is made and keeps. With no player it opens the player list with the
// name input over it; after the last level it shows the final credits once.
// When the game came back here because a screen could not be opened, the
// menu says so in a message box.
//
// Its named children are bound once after loading (a missing one leaves
// its part out). Every scene opened from here keeps the menu on the stack,
// shown below it with its timers running. Class name "GMainMenuScene",
// type id 2004.

#include "game/nodes/GMainMenuTraffic.h"
#include "game/ui/GBaseSceneNode.h"

namespace engine {
class TextNode;
}

namespace game {

class GMainMenuScene : public NodeClass<GMainMenuScene, GBaseSceneNode>, public IMainMenuTraffic {
public:
    static constexpr u32 TYPE_ID = GCI_MAIN_MENU_SCENE;
    static constexpr char CLASS_NAME[] = "GMainMenuScene";

    GMainMenuScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GMainMenuScene() override;

    void onLoaded() override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onMessageBoxResult(CEventMessageBoxResult* event) override;
    bool onStateReached(CEventStateReached* event) override;

    void showFinalCredits();
    void showMenu();

    GLevelPaths* getTrafficPaths() const override { return trafficPaths.get(); }
    bool isPrePlacingPedestrians() const override { return prePlacing; }

private:
    void openPlayerSelection(bool afterSwitch);
    SceneNode* open(const wchar_t* file, NameId leaveState, NameId enterState);

    RefPtr<GLevelPaths> trafficPaths;
    BaseNode* speechBubble = nullptr;
    TextNode* welcomeText = nullptr;
    // The greeting's size in the scene file, before it is fitted to a name.
    f32 welcomeScale = 1.f;
    BaseNode* buttons = nullptr;
    ControlNode* backButton = nullptr;
    BaseNode* clipNode = nullptr;
    BaseNode* activeBackground = nullptr;
    BaseNode* line = nullptr;
    BaseNode* logo = nullptr;
    bool prePlacing = true;
    bool listeningToClipNode = false;
    // A message box about a failed screen is open.
    bool showingFailure = false;
};

} // namespace game
