#pragma once
// GLevelObjectivesScene: the goals window of a level
// ("scenes/LevelObjectivesScene.vscn"), opened over the gameplay screen. It
// shows the level's name, one slot per goal ("Goals" holds the slots, each
// with "Text", "Icon" and "TaskText") and the medal table ("Scores":
// "TimeSilver", "TimeGold", "MoneyBronze/Silver/Gold", "RatingBronze/
// Silver/Gold"; state "WithTime" from the fourth level on, else
// "WithoutTime"). "OkButton", Escape or Enter close it back to the level.
// Two seconds after it opened it keeps the level's music going (the
// screen it was opened from names the cue, IGameplayScreen). Missing nodes
// are skipped. Class name "GLevelObjectivesScene", type id 2023.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class TextNode;
}

namespace game {

class GGameLevelScene;

class GLevelObjectivesScene : public NodeClass<GLevelObjectivesScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_LEVEL_OBJECTIVES_SCENE;
    static constexpr char CLASS_NAME[] = "GLevelObjectivesScene";

    GLevelObjectivesScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GLevelObjectivesScene() override;

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool update(u32 elapsedMs) override;

    // Holds the level whose goals the window shows (null lets it go).
    void setLevelScene(GGameLevelScene* level);
    GGameLevelScene* getLevelScene() const { return level.get(); }

private:
    void findChildren();

    TextNode* levelText = nullptr;
    BaseNode* scores = nullptr;
    TextNode* timeSilver = nullptr;
    TextNode* timeGold = nullptr;
    TextNode* money[3] = {};
    TextNode* rating[3] = {};
    core::array<BaseNode*> goalSlots;
    RefPtr<GGameLevelScene> level;
    RefPtr<SceneNode> openedFrom;
};

} // namespace game
