#pragma once
// GHelpScene: the paged help ("scenes/HelpScene.vscn"), opened over the
// in-game menu or the gameplay screen. Its pages are those of the tabs
// "TabScene"; "BackButton" and "NextButton" turn to the page before and
// after, each enabled only where there is one; "CloseButton", Escape and
// Enter close it. Class name "GHelpScene", type id 2016.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class ButtonNode;
class TabSceneNode;
}

namespace game {

class GHelpScene : public NodeClass<GHelpScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_HELP_SCENE;
    static constexpr char CLASS_NAME[] = "GHelpScene";

    GHelpScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;

    TabSceneNode* getPages() const { return pages; }

private:
    TabSceneNode* pages = nullptr;
    ButtonNode* previousButton = nullptr;
    ButtonNode* nextButton = nullptr;
};

} // namespace game
