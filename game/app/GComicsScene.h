#pragma once
// GComicsScene: one animated comic between levels, each comic a scene file
// of its own ("scenes/Comics/episode1/ComicsScene.vscn" is the opening
// one). The comic's child "Scene" plays its state "Anim"; when it has
// reached it, or when the player skips, the game goes on: to the first
// level for a player who never passed one, to the main menu for the final
// credits, else to the map, each through the loading screen.
//
// The comic shows the player's own avatar: of the nodes "User1" to "User6"
// anywhere under "Scene", the one of the player's picture ("PlayerPicture"
// + 1) is shown and the others are removed. The skip button, the direct
// child "SkipButton", appears ("Appear") on a click, on Enter, or when the
// mouse moves once the first 1500 ms have passed, and disappears
// ("Disappear") 3000 ms after it last appeared; Escape and the button skip.
// "ComicsMusic" plays while the comic runs.
//
// A comic is never cached: every showing reads its file again. Class name
// "GComicsScene", type id 2030.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class ButtonNode;
}

namespace game {

class GComicsScene : public NodeClass<GComicsScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_COMICS_SCENE;
    static constexpr char CLASS_NAME[] = "GComicsScene";
    static constexpr s32 START_DELAY_MS = 1500;
    static constexpr s32 SKIP_BUTTON_MS = 3000;

    GComicsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onStateReached(CEventStateReached* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    // Mouse moves and presses show the skip button before the children
    // get them.
    bool routeToChildren(u32 phase, CEvent* event) override;
    bool update(u32 elapsedMs) override;

    ButtonNode* getSkipButton() const { return skipButton; }
    // The last of "Hide", "Appear" and "Disappear" played on the button.
    NameId getSkipButtonState() const { return skipButtonState; }
    // Whether the comic has gone on (it does so once).
    bool hasContinued() const { return continued; }

private:
    void keepAvatar();
    void showSkipButton();
    void playOnSkipButton(NameId state);
    void goOn();

    ButtonNode* skipButton = nullptr;
    s32 startDelay = -1;
    s32 hideTimer = -1;
    core::vector2d<s32> lastMouse{0, 0};
    NameId skipButtonState;
    bool continued = false;
};

} // namespace game
