#pragma once
// SceneNode: the root of a screen or dialog that a scene manager shows,
// switches and stacks. It is a control, so it takes the focus, moves it
// among its controls with the arrow keys and plays named states; the
// scene's own part is the link to the scene it was opened from, the timer
// manager on which everything in it animates, and the navigation through
// which game code changes scenes: "NavTo" and "NavFrom" when a scene opens,
// "NavBackTo" and "NavBackFrom" when the player goes back (a state of -1
// asks for these).
//
// Every node whose owning scene is this one runs its state animators on the
// scene's timer manager, which the scene manager sets when it attaches the
// scene and owns (not counted here). The previous scene is not counted
// either; the scene manager clears links to scenes that it releases. A
// scene learns that it reached a state of a change through its parent, the
// scene manager, which completes the change then. Navigation fails with
// false (or null) and changes nothing: a null target, no scene manager, a
// file that is not a scene. Class name "SceneNode", type id 6.

#include "engine/scene/ControlNode.h"

namespace engine {

class MessageBoxNode;

// The states of scene changes, interned on first use.
struct SceneStateNames {
    NameId navTo{"NavTo"};
    NameId navFrom{"NavFrom"};
    NameId navBackTo{"NavBackTo"};
    NameId navBackFrom{"NavBackFrom"};
};
const SceneStateNames& sceneStates();

class SceneNode : public NodeClass<SceneNode, ControlNode> {
public:
    static constexpr u32 TYPE_ID = ENT_SCENE_NODE;
    static constexpr char CLASS_NAME[] = "SceneNode";
    // Walks along the chain of previous scenes stop after this many steps:
    // a longer chain runs in a circle (a scene reopened from the scene it
    // was opened from).
    static constexpr u32 MAX_CHAIN_LENGTH = 1024;

    SceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    // Unhandled by the control, the event goes on to the scene manager.
    bool onStateReached(CEventStateReached* event) override;

    // Switches from the manager's current scene (whichever scene this is)
    // to scene. keepVisible keeps the leaving scene shown under it.
    bool navigateTo(SceneNode* scene, bool keepVisible, NameId leaveState = NameId(), NameId enterState = NameId());
    // Back to the previous scene, or steps scenes further along the chain
    // of previous scenes.
    bool navigateBack(u32 steps = 0, NameId leaveState = NameId(), NameId enterState = NameId());
    // Back to the first scene of that type id along the chain.
    bool navigateBackToType(u32 typeId, NameId leaveState = NameId(), NameId enterState = NameId());
    // A message box over this scene, lent (its answer arrives as CEventMessageBoxResult).
    MessageBoxNode* showMessageBox(NameId templateName, const core::array<core::stringw>& buttons,
                                   const core::stringw& title, const core::stringw& body);
    // Loads the scene file (relative to the content manager's current file)
    // and switches to it; the new scene, lent, or null.
    SceneNode* navigateToFile(const core::stringw& path, bool keepVisible, NameId leaveState = NameId(),
                              NameId enterState = NameId());
    // Stops every animator of the state among the template's and the
    // scene's own children at its last frame.
    void finishStateOnChildren(NameId state);

    TimerManager* getTimerManager() const { return timerManager; }
    void setTimerManager(TimerManager* manager) { timerManager = manager; }
    SceneNode* getPreviousScene() const { return previousScene; }
    void setPreviousScene(SceneNode* scene) { previousScene = scene; }

private:
    TimerManager* timerManager = nullptr;
    SceneNode* previousScene = nullptr;
};

} // namespace engine
