#pragma once
// GAchievementsScene: the achievements of the active player
// ("scenes/AchievementsScene.vscn"), opened over the main menu. Three pages
// of the tabs "TabScene" hold one "AchievementsList" each: all eight
// ("Tab1"), the earned ones ("Tab2") and the open ones ("Tab3"). A list item
// shows the name (column 0), the description (1), the progress (2) and the
// icon (image 0); "EarnedText" says how many are earned of the eight. The
// cell "AchievementCell" repeats the item under the mouse, else the
// selected one of the page shown. Progress reads "value/threshold", each
// grouped by the thousands delimiter; the money achievements (4 to 6) show
// both as money. "BackButton", Escape and Enter slide back to the menu.
// Class name "GAchievementsScene", type id 2014.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class ListNode;
class SpriteNode;
class TextNode;
}

namespace game {

class GAchievementsProgress;

// The progress text of achievement index: value and threshold grouped,
// inside "MoneyDollar" for the money achievements.
core::stringw formatAchievementProgress(const GAchievementsProgress& progress, u32 index);

class GAchievementsScene : public NodeClass<GAchievementsScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_ACHIEVEMENTS_SCENE;
    static constexpr char CLASS_NAME[] = "GAchievementsScene";

    GAchievementsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onTabChanged(CEvent* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onListItemHovered(CEvent* event) override;
    bool onNodeUnhovered(CEventNodeUnhovered* event) override;
    bool onListItemPressed(CEvent* event) override;

    // 0 all, 1 earned, 2 open.
    ListNode* getList(u32 page) const { return page < 3 ? lists[page] : nullptr; }
    BaseNode* getCell() const { return cell; }

private:
    void fillLists();
    void showCell(ListNode* list, s32 item);
    void hideCell();
    void goBack() override;
    bool isOneOfTheLists(const BaseNode* node) const;

    ListNode* lists[3] = {nullptr, nullptr, nullptr};
    TextNode* earnedText = nullptr;
    BaseNode* cell = nullptr;
    TextNode* cellName = nullptr;
    TextNode* cellDescription = nullptr;
    TextNode* cellProgress = nullptr;
    SpriteNode* cellImage = nullptr;
    // Over the cell's badge while it is not earned.
    SpriteNode* cellLocked = nullptr;
    // The Earned page's word while nothing is earned.
    BaseNode* noneEarnedText = nullptr;
};

} // namespace game
