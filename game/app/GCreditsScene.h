#pragma once
// GCreditsScene: the credits ("scenes/CreditsScene.vscn"), opened over the
// main menu. It only waits to be closed: "BackButton", Escape or Enter
// slide the menu back in ("NavBackToSlide"). Class name "GCreditsScene",
// type id 2015.

#include "game/ui/GBaseSceneNode.h"

namespace game {

class GCreditsScene : public NodeClass<GCreditsScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_CREDITS_SCENE;
    static constexpr char CLASS_NAME[] = "GCreditsScene";

    GCreditsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

private:
    void goBack() override;
};

} // namespace game
