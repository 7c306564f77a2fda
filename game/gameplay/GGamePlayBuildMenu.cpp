// The build menu: the four category lists filled from their fixed tables,
// the category buttons of the empty-plot page and their gating by the
// level's upgrades, and the new-item markers of buttons whose kind a shop
// purchase has just unlocked. A kind the upgrades do not allow is listed
// locked, without its description, so a press or a hover on it finds none.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/gameplay/GamePlayHudContentNames.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/ListNode.h"

namespace game {

namespace {

namespace C = GamePlayHudContent;

// The names the menu works with, made once and shared by its methods. The order within a kind
// array is the order of the rows in its list, and the first kind also decides whether the
// category's button is enabled. The array lengths are repeated as plain numbers where the lists
// are filled and the markers refreshed, so a longer array needs those calls changed too.
struct BuildMenuTables {
    NameId hotels[6]{NameId(C::HotelKinds[0]), NameId(C::HotelKinds[1]), NameId(C::HotelKinds[2]),
                     NameId(C::HotelKinds[3]), NameId(C::HotelKinds[4]), NameId(C::HotelKinds[5])};
    NameId joys[3]{NameId(C::JoyKinds[0]), NameId(C::JoyKinds[1]), NameId(C::JoyKinds[2])};
    NameId decors[4]{NameId(C::DecorKinds[0]), NameId(C::DecorKinds[1]), NameId(C::DecorKinds[2]),
                     NameId(C::DecorKinds[3])};
    NameId factories[3]{NameId(C::FactoryKinds[0]), NameId(C::FactoryKinds[1]), NameId(C::FactoryKinds[2])};

    NameId hotelsButton{C::CategoryButtons[0]};
    NameId joysButton{C::CategoryButtons[1]};
    NameId decorsButton{C::CategoryButtons[2]};
    NameId factoriesButton{C::CategoryButtons[3]};
    NameId sellButton{C::SellButton};
    NameId buildingInfoNode{C::BuildingInfoNode};
    NameId sellTemplate{C::SellTemplate};
    NameId unSellTemplate{C::UnSellTemplate};
    NameId firstShow{C::MarkerFirstShow};
    NameId hidden{C::MarkerHidden};
    NameId hide{C::MarkerHide};
};

// Built on the first call rather than at program start, so the names do not depend on the order of
// static initialisation.
const BuildMenuTables& tables()
{
    static const BuildMenuTables t;
    return t;
}

// What a button keeps of its new-item marker: that it has been played, and
// for which upgrade (none for a category button).
class GNewMarkerData : public ReferenceCounted {
public:
    // Set on the first show and not reset here, so refreshing the page again does not restart the
    // animation.
    bool shown = false;
    // Read back by refreshNewMarker when the marker is acknowledged, to know which purchase to
    // remove.
    NameId upgrade;
};

// User data of another type counts as no marker: without create the result is null, with create a
// new marker takes its place.
GNewMarkerData* markerOf(BaseNode* button, bool create)
{
    GNewMarkerData* data = dynamic_cast<GNewMarkerData*>(button->getUserData());
    if (!data && create) {
        RefPtr<GNewMarkerData> made(new GNewMarkerData);
        button->setUserData(made.get());
        // The local reference ends with this block; from then on the button's hold on its user
        // data keeps the object alive.
        data = made.get();
    }
    return data;
}

// Plays the marker's first show once per marker object.
void showMarkerOnce(BaseNode* button, NameId upgrade)
{
    GNewMarkerData* data = markerOf(button, true);
    // A second call leaves both the state and the remembered upgrade as the first one set them.
    if (data->shown)
        return;
    data->upgrade = upgrade;
    data->shown = true;
    button->setState(tables().firstShow);
}

// Null for a missing level, so callers can test the level and its upgrades in one condition.
GLevelUpgradeState* upgradesOf(const GGameLevelScene* level)
{
    return level ? level->getLevelUpgradeState() : nullptr;
}

} // namespace

// A category is judged by its first kind alone: if the first hotel is not allowed, the hotels
// button is disabled whatever the other five are. refreshCategoryNewMarker skips disabled buttons,
// so this has to run before the markers are refreshed.
void GGamePlayScene::refreshCategoryButtons()
{
    GGameLevelScene* lvl = level.get();
    GLevelUpgradeState* upgrades = upgradesOf(lvl);
    if (!lvl || !lvl->getLevelConfiguration() || !upgrades || !tab11)
        return;
    const BuildMenuTables& t = tables();
    const struct {
        NameId button;
        NameId firstKind;
    } categories[] = {{t.hotelsButton, t.hotels[0]},
                      {t.joysButton, t.joys[0]},
                      {t.decorsButton, t.decors[0]},
                      {t.factoriesButton, t.factories[0]}};
    // A button missing from the page is passed over and the other categories are still handled.
    for (const auto& category : categories)
        if (ControlNode* button = findChildAs<ControlNode>(tab11, category.button))
            button->setEnabled(upgrades->isBuildingAllowed(category.firstKind));
}

namespace {

// Fills one list from its table: an allowed kind shows its own button and
// keeps its description; any other kind is shown locked.
void fillBuildList(GGameLevelScene* level, BaseNode* tab, ListNode* list, const NameId* table, s32 count)
{
    GLevelUpgradeState* upgrades = upgradesOf(level);
    GBuildingsConfiguration* catalogue = level ? level->getBuildingsConfiguration() : nullptr;
    if (!level || !tab || !list || !level->getLevelConfiguration() || !upgrades || !catalogue)
        return;
    // The rows must exist before they are set by index below.
    list->setItemsCount(count);
    for (s32 i = 0; i < count; ++i) {
        GBuildingDescription* description = catalogue->findBuilding(table[i]);
        // A kind the catalogue lacks leaves its row untouched; later kinds keep their places,
        // because the row number is the table index.
        if (!description)
            continue;
        if (upgrades->isBuildingAllowed(table[i])) {
            list->setItemTemplate(i, description->getButtonTemplate());
            // The row carries its description, which is how a press or a hover on it learns the
            // kind.
            list->setItemUserData(i, description);
            list->setItemEnabled(i, true);
            continue;
        }
        // Stays null when the list has no content manager; the row is then locked without a
        // picture.
        RefPtr<CAtlasTexture> lock;
        if (CContentManager* content = list->getContentManager())
            lock = RefPtr<CAtlasTexture>(content->getAtlasTexture(core::stringw(C::LockPicture), false));
        list->setItemImage(i, 0, lock.get());
        // The empty template and the null user data replace what an earlier fill may have left in
        // the row.
        list->setItemTemplate(i, NameId());
        list->setItemUserData(i, nullptr);
        list->setItemEnabled(i, false);
    }
    // Runs once, after all rows are set, so the elements are brought up to date from the finished
    // list.
    list->updateElements();
}

} // namespace

// The number given to showBuildListHint is the tab's number less one, here 0 for tab1. The hint
// call follows even when fillBuildList returned early for want of a level or a list.
void GGamePlayScene::fillHotelsBuildList()
{
    fillBuildList(level.get(), tab1, hotelsList, tables().hotels, 6);
    showBuildListHint(0, tab1, nullptr, nullptr);
}

// Joys are the second category button but live on tab3, so their hint number is 2, not 1.
void GGamePlayScene::fillJoysBuildList()
{
    fillBuildList(level.get(), tab3, joysList, tables().joys, 3);
    showBuildListHint(2, tab3, nullptr, nullptr);
}

// Decors are on tab4, hence hint number 3.
void GGamePlayScene::fillDecorsBuildList()
{
    fillBuildList(level.get(), tab4, decorsList, tables().decors, 4);
    showBuildListHint(3, tab4, nullptr, nullptr);
}

// Factories are the last category button but sit on tab2, hence hint number 1.
void GGamePlayScene::fillFactoriesBuildList()
{
    fillBuildList(level.get(), tab2, factoriesList, tables().factories, 3);
    showBuildListHint(1, tab2, nullptr, nullptr);
}

// Needs a selected plot with a description; without one the page keeps its former contents. The
// category buttons' enabled state is read here, not set, so refreshCategoryButtons comes first.
void GGamePlayScene::refreshEmptyPlotPanel()
{
    GGameLevelScene* lvl = level.get();
    GLevelConfiguration* configuration = lvl ? lvl->getLevelConfiguration() : nullptr;
    GBuildingNode* plot = lvl ? lvl->getSelectedBuilding() : nullptr;
    if (!tab11 || !configuration || !plot || !plot->getDescription())
        return;
    const BuildMenuTables& t = tables();
    if (ControlNode* sell = findChildAs<ControlNode>(tab11, t.sellButton)) {
        // The same button offers the opposite of the plot's present state: a plot already on sale
        // gets the template for taking it back.
        sell->setTemplateName(plot->isOnSale() ? t.unSellTemplate : t.sellTemplate);
        sell->setEnabled(configuration->isSellOn());
    }
    // A null from findChildAs is fine here, as refreshCategoryNewMarker returns at once on it.
    refreshCategoryNewMarker(findChildAs<ControlNode>(tab11, t.hotelsButton), t.hotels, 6);
    refreshCategoryNewMarker(findChildAs<ControlNode>(tab11, t.joysButton), t.joys, 3);
    refreshCategoryNewMarker(findChildAs<ControlNode>(tab11, t.decorsButton), t.decors, 4);
    refreshCategoryNewMarker(findChildAs<ControlNode>(tab11, t.factoriesButton), t.factories, 3);
    if (BaseNode* info = findChildAs(tab11, t.buildingInfoNode))
        fillBuildingInfo(info, plot->getDescription(), plot, true);
}

// One kind that is both allowed and just bought is enough to mark the whole category: with only
// the third hotel new, the loop stops at index 2. A disabled button returns early and keeps
// whatever marker state it had.
void GGamePlayScene::refreshCategoryNewMarker(ControlNode* button, const NameId* table, u32 count)
{
    GLevelUpgradeState* upgrades = upgradesOf(level.get());
    if (!button || !button->isEnabled() || !upgrades || !table)
        return;
    for (u32 i = 0; i < count; ++i) {
        if (upgrades->isBuildingAllowed(table[i]) && isJustBought(table[i])) {
            // A category remembers no upgrade: acknowledging it removes nothing.
            showMarkerOnce(button, NameId());
            return;
        }
    }
    // Reached when no kind in the table is new, so a marker shown earlier goes away once its
    // purchases are acknowledged.
    button->setState(tables().hidden);
}

// Does two jobs, told apart by the name. A kind's name shows the marker if that kind was just
// bought and hides it otherwise; an empty name acknowledges the marker the button already carries.
void GGamePlayScene::refreshNewMarker(BaseNode* button, NameId upgrade)
{
    if (!button)
        return;
    if (upgrade == NameId()) {
        // Looks without creating, so acknowledging a button that had no marker does not give it
        // one.
        GNewMarkerData* data = markerOf(button, false);
        // Category buttons stop here because their upgrade is empty. After the removal
        // isJustBought fails, so a second acknowledgement does not play the hiding again.
        if (data && data->upgrade != NameId() && isJustBought(data->upgrade)) {
            removeJustBought(data->upgrade);
            button->setState(tables().hide);
        }
        return;
    }
    if (!isJustBought(upgrade)) {
        button->setState(tables().hidden);
        return;
    }
    showMarkerOnce(button, upgrade);
}

} // namespace game
