#pragma once
// GCreditsScene: the credits ("scenes/CreditsScene.vscn"), opened over the
// main menu. It only waits to be closed: "BackButton", Escape or Enter
// slide the menu back in ("NavBackToSlide"). Class name "GCreditsScene",
// type id 2015.

#include "game/app/GBaseSceneNode.h"

namespace game {

class GCreditsScene : public GBaseSceneNode {
public:
    static constexpr u32 TYPE_ID = GCI_CREDITS_SCENE;

    GCreditsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override;
    const core::stringc& getClassName() const override;
    const core::stringw& getClassNameW() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == TYPE_ID || GBaseSceneNode::isKindOf(typeId); }
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

private:
    void goBack();
};

} // namespace game
