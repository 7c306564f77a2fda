#pragma once
// GAchievementUnlockedScene: the pop-up over a level for an achievement
// just earned ("scenes/AchievementUnlockedScene.vscn"). setAchievement
// shows the achievement's icon in "AchImage", its name in "AchName" and its
// earned description in "AchDesc" (each a direct child of "Scene", each
// left out when missing). "OkButton", Escape and Enter go back to the
// level. Class name "GAchievementUnlockedScene", type id 2024.

#include "game/app/GBaseSceneNode.h"

namespace engine {
class SpriteNode;
class TextNode;
}

namespace game {

class GAchievementUnlockedScene : public GBaseSceneNode {
public:
    static constexpr u32 TYPE_ID = GCI_ACHIEVEMENT_UNLOCKED_SCENE;

    GAchievementUnlockedScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override;
    const core::stringc& getClassName() const override;
    const core::stringw& getClassNameW() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == TYPE_ID || GBaseSceneNode::isKindOf(typeId); }
    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;

    // index 0 to 7 (GAchievementsProgress).
    void setAchievement(u32 index);

    SpriteNode* getImage() const { return image; }
    TextNode* getNameText() const { return nameText; }
    TextNode* getDescriptionText() const { return descriptionText; }

private:
    SpriteNode* image = nullptr;
    TextNode* nameText = nullptr;
    TextNode* descriptionText = nullptr;
};

} // namespace game
