// GAchievementsScene
//   - the progress text
//   - identity and the named children
//   - filling the three lists
//   - the cell, the tabs, hovering and pressing
//   - the way back

#include "game/app/GAchievementsScene.h"

#include "game/meta/GAchievementsProgress.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TextHelpers.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

struct AchievementNames {
    const NameId tabScene{"TabScene"};
    const NameId list{"AchievementsList"};
    const NameId earnedText{"EarnedText"};
    const NameId cell{"AchievementCell"};
    const NameId name{"Name"};
    const NameId description{"Description"};
    const NameId progress{"Progress"};
    const NameId image{"Image"};
    const NameId locked{"Locked"};
    const NameId noneEarnedText{"NoneEarnedText"};
    const NameId backButton{"BackButton"};
    const NameId tabs[3] = {NameId("Tab1"), NameId("Tab2"), NameId("Tab3")};
    const NameId topElement{"TopEl"};
    const NameId bottomElement{"BottomEl"};
    const NameId regularElement{"RegularEl"};
};

const AchievementNames& names()
{
    static const AchievementNames table;
    return table;
}

// Laid over the badge of an achievement not earned yet (the lists' second
// picture column, the cell's Locked picture).
const wchar_t* const LockedBadge = L"scenes/images/Achievements/Locked.png";

const u32 MoneyFirst = 3;
const u32 MoneyLast = 5;

core::stringw progressNumber(s32 value, bool money)
{
    const core::stringw grouped = formatNumberGrouped(value, getThousandsDelimiter());
    if (!money)
        return grouped;
    return EngineServices::getInstance()->getDictionary()->format("MoneyDollar", grouped, L"", L"", L"");
}

bool isEarned(const GAchievementsProgress& progress, u32 index)
{
    return progress.getValue(index) >= progress.getThreshold(index);
}

GAchievementsProgress* achievements(const GBaseSceneNode* scene)
{
    GGameContext* context = scene->getGameContext();
    return context ? context->getAchievementsProgress() : nullptr;
}

CEventListItem* listEvent(CEvent* event)
{
    const bool item = event && (event->isKindOf(EET_LIST_ITEM_PRESSED) || event->isKindOf(EET_LIST_ITEM_HOVERED));
    return item ? static_cast<CEventListItem*>(event) : nullptr;
}

} // namespace

core::stringw formatAchievementProgress(const GAchievementsProgress& progress, u32 index)
{
    const bool money = index >= MoneyFirst && index <= MoneyLast;
    return progressNumber(progress.getValue(index), money) + L"/" + progressNumber(progress.getThreshold(index), money);
}

// ---- Identity and the named children ---------------------------------------------------

GAchievementsScene::GAchievementsScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

void GAchievementsScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    const AchievementNames& n = names();
    BaseNode* scene = findInnerScene();
    BaseNode* tabScene = findChildAs(scene, n.tabScene);
    for (u32 page = 0; page < 3; ++page)
        lists[page] = findChildAs<ListNode>(findChildAs(tabScene, n.tabs[page]), n.list);
    earnedText = findChildAs<TextNode>(scene, n.earnedText);
    cell = findChildAs(scene, n.cell);
    cellName = findChildAs<TextNode>(cell, n.name);
    cellDescription = findChildAs<TextNode>(cell, n.description);
    cellProgress = findChildAs<TextNode>(cell, n.progress);
    cellImage = findChildAs<SpriteNode>(cell, n.image);
    cellLocked = findChildAs<SpriteNode>(cell, n.locked);
    noneEarnedText = findChildAs(findChildAs(tabScene, n.tabs[1]), n.noneEarnedText);
}

// ---- Filling the three lists ---------------------------------------------------------------

void GAchievementsScene::fillLists()
{
    GAchievementsProgress* progress = achievements(this);
    if (!progress)
        return;
    const u32 count = GAchievementsProgress::COUNT;
    s32 earned = 0;
    for (u32 i = 0; i < count; ++i)
        earned += isEarned(*progress, i) ? 1 : 0;
    RefPtr<CAtlasTexture> icons[GAchievementsProgress::COUNT];
    for (u32 i = 0; i < count; ++i)
        icons[i] = loadAtlasTexture(core::stringw(progress->getIconPath(i).c_str()));
    const RefPtr<CAtlasTexture> locked = loadAtlasTexture(LockedBadge);

    if (ListNode* all = lists[0]) {
        all->setItemsCount(static_cast<s32>(count));
        for (u32 i = 0; i < count; ++i) {
            const s32 item = static_cast<s32>(i);
            const bool done = isEarned(*progress, i);
            all->setItemText(item, 0, progress->getName(i));
            all->setItemText(item, 1, done ? progress->getDescriptionAfter(i) : progress->getDescriptionBefore(i));
            all->setItemText(item, 2, done ? core::stringw(L"%Achievements_AlreadyEarned%")
                                           : formatAchievementProgress(*progress, i));
            all->setItemImage(item, 0, icons[i].get());
            all->setItemImage(item, 1, done ? nullptr : locked.get());
        }
        all->updateElements();
    }
    if (ListNode* done = lists[1]) {
        done->setItemsCount(earned);
        s32 item = 0;
        for (u32 i = 0; i < count; ++i) {
            if (!isEarned(*progress, i))
                continue;
            done->setItemText(item, 0, progress->getName(i));
            done->setItemText(item, 1, core::stringw(L"\n") + progress->getDescriptionAfter(i));
            done->setItemText(item, 2, core::stringw());
            done->setItemImage(item, 0, icons[i].get());
            ++item;
        }
        done->updateElements();
    }
    if (noneEarnedText)
        noneEarnedText->setVisible(earned == 0);
    if (earnedText)
        earnedText->setText(core::stringw(earned) + L"/" + core::stringw(static_cast<s32>(count)));
    if (ListNode* open = lists[2]) {
        open->setItemsCount(static_cast<s32>(count) - earned);
        s32 item = 0;
        for (u32 i = 0; i < count; ++i) {
            if (isEarned(*progress, i))
                continue;
            open->setItemText(item, 0, progress->getName(i));
            open->setItemText(item, 1, progress->getDescriptionBefore(i));
            open->setItemText(item, 2, formatAchievementProgress(*progress, i));
            open->setItemImage(item, 0, icons[i].get());
            open->setItemImage(item, 1, locked.get());
            ++item;
        }
        open->updateElements();
    }
}

bool GAchievementsScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    GBaseSceneNode::onSceneChanging(event);
    if (!isEntering(event))
        return false;
    fillLists();
    return true;
}

// ---- The cell, the tabs, hovering and pressing -------------------------------------------

void GAchievementsScene::showCell(ListNode* list, s32 item)
{
    if (!cell || !list)
        return;
    if (list->getItemsCount() < 1) {
        hideCell();
        return;
    }
    cell->setVisible(true);
    if (cellName)
        cellName->setText(list->getItemText(item, 0));
    if (cellDescription)
        cellDescription->setText(list->getItemText(item, 1));
    if (cellProgress)
        cellProgress->setText(list->getItemText(item, 2));
    if (cellImage)
        cellImage->setAtlasTexture(list->getItemImage(item, 0));
    if (cellLocked)
        cellLocked->setAtlasTexture(list->getItemImage(item, 1));
}

void GAchievementsScene::hideCell()
{
    if (cell)
        cell->setVisible(false);
}

bool GAchievementsScene::isOneOfTheLists(const BaseNode* node) const
{
    return node && (node == lists[0] || node == lists[1] || node == lists[2]);
}

bool GAchievementsScene::onTabChanged(CEvent* event)
{
    GBaseSceneNode::onTabChanged(event);
    BaseNode* page = event && event->isKindOf(EET_TAB_SWITCH) ? static_cast<CEventTabSwitch*>(event)->getNewPage() : nullptr;
    const NameId name = page ? page->getName() : NameId();
    for (u32 i = 0; i < 3; ++i) {
        if (name == names().tabs[i] && lists[i] && lists[i]->getItemsCount() > 0) {
            showCell(lists[i], lists[i]->getSelectedItem());
            return true;
        }
    }
    hideCell();
    return false;
}

bool GAchievementsScene::onListItemHovered(CEvent* event)
{
    GBaseSceneNode::onListItemHovered(event);
    CEventListItem* hovered = listEvent(event);
    ListNode* list = hovered ? nodeCast<ListNode>(hovered->getControl()) : nullptr;
    if (list) {
        const s32 element = list->getElementIndex(hovered->getIndex());
        const s32 last = static_cast<s32>(list->getElementCount()) - 1;
        if (BaseNode* shown = element >= 0 ? list->getElement(element) : nullptr) {
            const AchievementNames& n = names();
            shown->setState(element == 0 ? n.topElement : element == last ? n.bottomElement : n.regularElement);
        }
        showCell(list, hovered->getIndex());
    }
    return true;
}

bool GAchievementsScene::onNodeUnhovered(CEventNodeUnhovered* event)
{
    GBaseSceneNode::onNodeUnhovered(event);
    BaseNode* node = event->getLost();
    if (!isOneOfTheLists(node))
        return false;
    ListNode* list = static_cast<ListNode*>(node);
    showCell(list, list->getSelectedItem());
    return true;
}

bool GAchievementsScene::onListItemPressed(CEvent* event)
{
    // No click here: the list's own press is the feedback.
    CEventListItem* pressed = listEvent(event);
    ListNode* list = pressed ? nodeCast<ListNode>(pressed->getControl()) : nullptr;
    if (cell && list)
        showCell(list, list->getSelectedItem());
    return true;
}

// ---- The way back ------------------------------------------------------------------------------

void GAchievementsScene::goBack()
{
    navigateBack(0, sceneStates().navBackFrom, gameSceneStates().navBackToSlide);
}

bool GAchievementsScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    return goBackOnPress(event, names().backButton);
}

bool GAchievementsScene::onKeyUp(CEventInputKeyUp* event)
{
    return GBaseSceneNode::onKeyUp(event) || goBackOnKey(event, true);
}

} // namespace game
