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

#include "game/app/GBaseSceneNode.h"

namespace engine {
class TextNode;
}

namespace game {

class GQuitConfirmationScene : public GBaseSceneNode {
public:
    static constexpr u32 TYPE_ID = GCI_QUIT_CONFIRMATION_SCENE;

    GQuitConfirmationScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override;
    const core::stringc& getClassName() const override;
    const core::stringw& getClassNameW() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == TYPE_ID || GBaseSceneNode::isKindOf(typeId); }
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    TextNode* getInfoText() const { return infoText; }

private:
    void goBack();

    TextNode* infoText = nullptr;
};

class GWindowModeWarningScene : public GBaseSceneNode {
public:
    static constexpr u32 TYPE_ID = GCI_WINDOW_MODE_WARNING_SCENE;

    GWindowModeWarningScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override;
    const core::stringc& getClassName() const override;
    const core::stringw& getClassNameW() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == TYPE_ID || GBaseSceneNode::isKindOf(typeId); }
    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    // Nothing without the text node.
    void setInfoText(const core::stringw& text);
    TextNode* getInfoText() const { return infoText; }

private:
    void goBack();

    TextNode* infoText = nullptr;
};

} // namespace game
