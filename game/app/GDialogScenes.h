#pragma once
// The two small dialogs that open over another scene and go back to it.
//
// GQuitConfirmationScene ("scenes/QuitConfirmationScene.vscn") asks whether
// to quit. Its "InfoText" (inside the child scene "Scene") says
// "%QuitConfirmationRemoveProgress%" when a gameplay screen lies anywhere
// below it, else "%QuitConfirmation%"; it is looked up again on every
// change of scene. "YesButton" ends the game (exit code 0; a running level
// is saved on the way out); "NoButton" and Escape go back, leaving the
// scene below as it is ("NoTransTo"). Enter does nothing. Class name
// "GQuitConfirmationScene", type id 2028.
//
// GWindowModeWarningScene ("scenes/WindowModeWarningScene.vscn") is a notice
// with one button: the options open it when the desktop is too low for a
// window, the main menu when damaged profiles were replaced. setInfoText
// gives it its text; "YesButton" and Escape go back. Class name
// "GWindowModeWarningScene", type id 2029.
//
// Both are registered by the start-up, before anything is loaded.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class TextNode;
}

namespace game {

class GQuitConfirmationScene : public NodeClass<GQuitConfirmationScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_QUIT_CONFIRMATION_SCENE;
    static constexpr char CLASS_NAME[] = "GQuitConfirmationScene";

    GQuitConfirmationScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    TextNode* getInfoText() const { return infoText; }

private:
    void goBack() override;

    TextNode* infoText = nullptr;
};

class GWindowModeWarningScene : public NodeClass<GWindowModeWarningScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_WINDOW_MODE_WARNING_SCENE;
    static constexpr char CLASS_NAME[] = "GWindowModeWarningScene";

    GWindowModeWarningScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    // Nothing without the text node.
    void setInfoText(const core::stringw& text);
    TextNode* getInfoText() const { return infoText; }

private:
    void goBack() override;

    TextNode* infoText = nullptr;
};

} // namespace game
