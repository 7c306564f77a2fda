#pragma once
// GAchievementUnlockedScene: the pop-up over a level for an achievement
// just earned ("scenes/AchievementUnlockedScene.vscn"). setAchievement
// shows the achievement's icon in "AchImage", its name in "AchName" and its
// earned description in "AchDesc" (each a direct child of "Scene", each
// left out when missing). "OkButton", Escape and Enter go back to the
// level. Class name "GAchievementUnlockedScene", type id 2024.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class SpriteNode;
class TextNode;
}

namespace game {

class GAchievementUnlockedScene : public NodeClass<GAchievementUnlockedScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_ACHIEVEMENT_UNLOCKED_SCENE;
    static constexpr char CLASS_NAME[] = "GAchievementUnlockedScene";

    GAchievementUnlockedScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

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
