#pragma once
// GLevelCompletedScene: the results of a passed level
// ("scenes/LevelCompletedScene.vscn"). The gameplay screen has written the
// results into the profile and into the level (scoreGained, ratingGained,
// medal) before it opens. On entry the scene shows the medal (state
// "Bronze", "Silver" or "Gold" on "Scene"), counts up the level time, the
// score and the rating gained, shows the player's rank and lists the shop
// upgrades of the level that follows (new ones of a first pass are marked
// for the shop). "OkButton", Escape or Enter go on: to the headquarters,
// a comic, the main menu after the last level (with the final credits) or
// the map. Missing children are skipped. Class name "GLevelCompletedScene",
// type id 2025.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class ButtonNode;
class ListNode;
class TextNode;
}

namespace game {

class GCounterTextNode;
class GGameLevelScene;

class GLevelCompletedScene : public NodeClass<GLevelCompletedScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_LEVEL_COMPLETED_SCENE;
    static constexpr char CLASS_NAME[] = "GLevelCompletedScene";
    static constexpr s32 LAST_LEVEL_INDEX = 38;
    static constexpr s32 REVEAL_DELAY_MS = 150;

    GLevelCompletedScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GLevelCompletedScene() override;

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onValueChanged(CEventValueChanged* event) override;
    bool update(u32 elapsedMs) override;

    void setLevelScene(GGameLevelScene* level);
    GGameLevelScene* getLevelScene() const { return level.get(); }

    // Fills the screen from the level and the profile (done on entry).
    void fill();
    // Goes on to the next screen; false when it went nowhere.
    bool proceed();

    bool isRevealing() const { return revealing; }
    u32 getRevealQueueSize() const { return revealQueue.size(); }

private:
    void findChildren();
    void fillNewItems(Parameters* player);
    void updatePageButtons();

    BaseNode* sceneRoot = nullptr;
    TextNode* levelRating = nullptr;
    TextNode* levelIngameRating = nullptr;
    TextNode* newItemsText = nullptr;
    ListNode* upgradeList = nullptr;
    ButtonNode* prevButton = nullptr;
    ButtonNode* nextButton = nullptr;
    s32 revealDelay = 0;
    bool revealing = false;
    core::array<BaseNode*> revealQueue;
    GCounterTextNode* levelTime = nullptr;
    GCounterTextNode* levelScore = nullptr;
    GCounterTextNode* totalRating = nullptr;
    TextNode* rankText = nullptr;
    bool fanfarePlayed = false;
    bool musicStarted = false;
    RefPtr<GGameLevelScene> level;
};

} // namespace game
