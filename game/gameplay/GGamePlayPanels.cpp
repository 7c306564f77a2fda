// The building, trade and unique-upgrade pages of the action panel: which
// buttons the owned-building page shows and which of them can be pressed,
// the buy and buyer's-offer pages, the materials and workers purchase lists
// and the unique-upgrade page. Only templates, states, texts, visibility and
// enabled flags change here; the presses are the commands' to answer.
// The owned-building page is refreshed on every timed update while its
// building works: it changes only what differs from what the nodes show.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GNodeLooks.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>

namespace game {

namespace {

// Ids for nodes, templates and states are kept apart by the groups below. Some words serve in two
// roles, such as a child and a state, so a change must look at where the id is passed.
struct PanelNames {
    // Owned-building page.
    NameId abortButton{"AbortButton"};
    NameId progressBar{"ProgressBar"};
    NameId text{"Text"};
    NameId hintText{"HintText"};
    NameId hotelButtonsNode{"HotelButtonsNode"};
    NameId joyButtonsNode{"JoyButtonsNode"};
    NameId customServiceButtonsNode{"CustomServiceButtonsNode"};
    NameId buildingInfoNode{"BuildingInfoNode"};
    NameId uniqUpgradeButton{"UniqUpgradeButton"};
    NameId upgradeButton{"UpgradeButton"};
    NameId destroyButton{"DestroyButton"};
    NameId sellButton{"SellButton"};
    NameId repairButton{"RepairButton"};
    NameId customAction1Button{"CustomAction1Button"};
    NameId upgrade2Button{"Upgrade2Button"};
    NameId upgrade3Button{"Upgrade3Button"};
    NameId activeFeature1Button{"ActiveFeature1Button"};
    NameId activeFeature2Button{"ActiveFeature2Button"};
    NameId cleanButton{"CleanButton"};
    NameId customServeButton{"CustomServeButton"};
    // Buy, offer and purchase pages.
    NameId buyButton{"BuyButton"};
    NameId lowBallButton{"LowBallButton"};
    NameId priceText{"PriceText"};
    NameId offerPriceText{"OfferPriceText"};
    NameId buyMaterialsList{"BuyMaterialsList"};
    NameId trainWorkersList{"TrainWorkersList"};
    NameId progressNode{"ProgressNode"};
    NameId buttonsNode{"ButtonsNode"};
    // Unique-upgrade page.
    NameId uniqUpButtons[3]{NameId("UniqUp1Button"), NameId("UniqUp2Button"), NameId("UniqUp3Button")};
    NameId uniqUpTemplates[3]{NameId("Game_UniqUp1Button"), NameId("Game_UniqUp2Button"),
                              NameId("Game_UniqUp3Button")};
    NameId uniqUpgrades[3]{NameId("UniqUpgrade1"), NameId("UniqUpgrade2"), NameId("UniqUpgrade3")};
    NameId uniqUpTypes[3]{NameId("Up1"), NameId("Up2"), NameId("Up3")};
    // Templates.
    NameId sellTemplate{"Game_SellButton"};
    NameId unSellTemplate{"Game_UnSellButton"};
    NameId upgradeTemplate{"Game_UpgradeButton"};
    NameId markerTemplate{"Game_UpgradeButtonMarker"};
    NameId uniqUpgradeTemplate{"Game_UniqUpgradeButton"};
    NameId uniqMarkerTemplate{"Game_UniqUpgradeMarker"};
    NameId steakHouseOrderTemplate{"Game_SteakHouseOrderButton"};
    // States.
    NameId question{"Question"};
    NameId checked{"Checked"};
    NameId broken{"Broken"};
    NameId repaired{"Repaired"};
    NameId hideAll{"HideAll"};
    NameId showLowBallAndBuyButton{"ShowLowBallAndBuyButton"};
    NameId showBuyButton{"ShowBuyButton"};
    // The state name lists the buttons it brings up: F1 and F2 for the features, Up2 or Up3 for
    // the upgrade. refreshFeatureBuildingButtons picks one by what the building has.
    NameId showF1F2{"ShowF1F2"};
    NameId showF1{"ShowF1"};
    NameId showF2{"ShowF2"};
    NameId showUp2F1F2{"ShowUp2F1F2"};
    NameId showUp2F1{"ShowUp2F1"};
    NameId showUp2F2{"ShowUp2F2"};
    NameId showUp2{"ShowUp2"};
    NameId showUp3F1F2{"ShowUp3F1F2"};
    NameId showUp3F1{"ShowUp3F1"};
    NameId showUp3F2{"ShowUp3F2"};
    NameId showUp3{"ShowUp3"};
    NameId hidden{"Hidden"};
    // Buildings the feature group treats apart.
    NameId truckStation{"TruckStation"};
    NameId reAgency{"REAgency"};
    NameId prAgency{"PRAgency"};
    // Shop upgrades that open the last delivery offer of each list.
    NameId additionalMaterials{"AdditionalMaterialsButton"};
    NameId additionalWorkers{"AdditionalWorkersButton"};
};

// Built on first use and shared by the refreshes, which look up many ids per call.
const PanelNames& names()
{
    static const PanelNames n;
    return n;
}

// Feature fill picture: 119 x 101, of which the upper part keeps between 5
// and 96 pixels.
constexpr f32 FILL_WIDTH = 119.f;
// The height is the range of 91 plus the margin of 5 at both ends; changing one of the three means
// changing the others.
constexpr f32 FILL_HEIGHT = 101.f;
constexpr f32 FILL_RANGE = 91.f;
constexpr f32 FILL_MARGIN = 5.f;
constexpr s32 FILL_STRETCH = 3;

// Shown delivery offers per list that have a template of their own; later
// offers share the last one.
constexpr u32 OFFER_TEMPLATES = 5;

Dictionary* dictionary() { return EngineServices::getInstance()->getDictionary(); }

// Gives an empty text when there is no dictionary, so the result can go straight into a node.
core::stringw dictionaryText(const char* tag)
{
    Dictionary* d = dictionary();
    return d ? d->getText(tag) : core::stringw();
}

// A template already applied is left alone, which also leaves its current state as it is. Callers
// can therefore ask for the right template on each refresh.
void applyTemplateIfDifferent(ControlNode* control, NameId name)
{
    if (control && control->getTemplateName() != name)
        control->setTemplateName(name);
}

// Sets the flag on each call. The owned-building page uses setEnabledUnlessShown instead, because
// it is refreshed while its building works.
void enableControl(ControlNode* control, bool enabled)
{
    if (control)
        control->setEnabled(enabled);
}

void showNode(BaseNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

void setNodeText(TextNode* node, const core::stringw& text)
{
    if (node)
        node->setText(text);
}

// An id of -1 is an empty name. It counts as not active, as does a level without upgrade state, so
// callers can pass a next-level name unchecked.
bool isUpgradeActive(const GLevelUpgradeState* upgrades, NameId upgrade)
{
    return upgrades && upgrade.getId() != -1 && upgrades->isUpgradeActive(upgrade);
}

// Bought and active are two separate questions to the upgrade state; refreshFeatureBuildingButtons
// asks both about the same upgrade.
bool isBought(const GLevelUpgradeState* upgrades, NameId upgrade)
{
    return upgrades && upgrade.getId() != -1 && upgrades->isUpgradeBought(upgrade);
}

// The locked look of a feature group's button.
void lockButton(ControlNode* button, NameId markerTemplate, NameId question)
{
    if (!button)
        return;
    // The marker template goes on first, so that the question state and the flag apply to the look
    // that stays.
    applyTemplateIfDifferent(button, markerTemplate);
    setStateUnlessShown(button, question);
    setEnabledUnlessShown(button, false);
}

} // namespace

// ---- Owned-building page ----------------------------------------------------------------

void GGamePlayScene::refreshBuildingPanel()
{
    // Picks one of four views for the selected building, fills it and hides the rest, then fills
    // the information part. A busy building gets the progress view, an idle one the button group
    // for its type.
    const PanelNames& n = names();
    if (!level || !tab7 || !tab7Progress || !level->getLevelConfiguration())
        return;
    // With nothing selected the page keeps what it showed.
    GBuildingNode* b = level->getSelectedBuilding();
    if (!b || !b->getDescription())
        return;
    const GBuildingDescription* d = b->getDescription();

    BaseNode* hotelGroup = findChildAs<ControlNode>(tab7, n.hotelButtonsNode);
    BaseNode* joyGroup = findChildAs<ControlNode>(tab7, n.joyButtonsNode);
    BaseNode* serviceGroup = findChildAs<ControlNode>(tab7, n.customServiceButtonsNode);
    // The one view of the four that shows; the others are hidden and
    // disabled once it is filled.
    BaseNode* shown = nullptr;

    const s32 state = b->getState();
    const s32 service = b->getServiceState();
    // State 4 is treated like idle here: the buttons stay up and no progress is shown.
    if (state != EBS_IDLE && state != 4) {
        // Work in one of these four states can be aborted. In other busy states, 5 among them, the
        // button is hidden.
        showNode(findChildAs<ControlNode>(tab7Progress, n.abortButton),
                   state == EBS_CONSTRUCTION || state == EBS_DEMOLITION || state == EBS_SERVICE ||
                       state == EBS_UNIQUE_UPGRADE);
        if (BaseProgressBarNode* bar = findChildAs<BaseProgressBarNode>(tab7Progress, n.progressBar)) {
            // Progress comes as a fraction, so the bar has to run from 0 to 1.
            bar->setMaxValue(1.f);
            bar->setValue(b->getTaskProgress());
        }
        // Both start empty, since getInProgressTexts leaves them untouched for a state without
        // texts. The nodes are then cleared instead of keeping old words.
        core::stringw title;
        core::stringw hint;
        getInProgressTexts(b, title, hint);
        setNodeText(findChildAs<TextNode>(tab7Progress, n.text), title);
        setNodeText(tab7ProgressHint, hint);
        setNodeText(tab7Hint, core::stringw());
        shown = tab7Progress;
    } else {
        const s32 type = d->getType();
        // The order of the tests matters: types 1 to 3 and the special types are sorted out first,
        // and just the remaining ones are judged by their service state.
        if (type >= 1 && type <= 3) {
            if (joyGroup) {
                refreshFeatureBuildingButtons(b, joyGroup);
                shown = joyGroup;
            }
        } else if (isSpecialBuildingType(type)) {
            if (serviceGroup) {
                refreshServiceButton(b, serviceGroup);
                shown = serviceGroup;
            }
        } else if (service != ESV_IN_SERVICE && service != ESV_BROKEN) {
            // A building that is neither in service nor broken shows the service group. Service
            // state 5 also swaps in the order button; other states keep the template that is
            // there.
            if (serviceGroup) {
                if (service == 5)
                    applyTemplateIfDifferent(findChildAs<ControlNode>(serviceGroup, n.customServeButton),
                                             n.steakHouseOrderTemplate);
                shown = serviceGroup;
            }
        } else if (hotelGroup) {
            // Reached in service or broken, the two states in which the hotel buttons make sense.
            refreshHotelButtons(b, hotelGroup);
            shown = hotelGroup;
        }
    }
    // Run after the filling so that the chosen view appears with its content ready. If shown is
    // null, a missing view matches it, and setShownAndEnabled ignores the null node.
    BaseNode* const views[] = {hotelGroup, joyGroup, serviceGroup, tab7Progress};
    for (BaseNode* view : views)
        setShownAndEnabled(view, view == shown);

    // A previewed upgrade takes the place of the building's own description, so the panel can show
    // the figures before and after.
    if (BaseNode* info = findChildAs(tab7, n.buildingInfoNode))
        fillBuildingInfo(info, previewUpgradeDescription ? previewUpgradeDescription : d, b, true);
}

void GGamePlayScene::getInProgressTexts(GBuildingNode* building, core::stringw& title, core::stringw& hint)
{
    // Title and hint are written at the very end, so for a state without texts both keep what the
    // caller put in.
    if (!building || !building->getDescription())
        return;
    const GBuildingDescription* d = building->getDescription();
    const char* titleTag = nullptr;
    const char* hintTag = nullptr;
    // The cast allows the plain value 5 as a case beside the named states.
    switch (static_cast<s32>(building->getState())) {
    case EBS_CONSTRUCTION:
        // The description counts as an upgrade from level 2 on; level 1 is a first building.
        if (d->getLevel() > 1) {
            titleTag = "InProgress_Upgrade";
            hintTag = "InProgress_UpgradeHint";
        } else {
            titleTag = "InProgress_Building";
            hintTag = "InProgress_BuildingHint";
        }
        break;
    case EBS_DEMOLITION:
        titleTag = "InProgress_Destroy";
        hintTag = "InProgress_DestroyHint";
        break;
    case EBS_SERVICE:
        // Type 13 is restored, types below the special ones are repaired, and the special ones use
        // the same words as building. Type 13 must be tested first, or one of the other two
        // branches would take it.
        if (d->getType() == 13) {
            titleTag = "InProgress_Restore";
            hintTag = "InProgress_RestoreHint";
        } else if (d->getType() < EBT_SPECIAL) {
            titleTag = "InProgress_Repare";
            hintTag = "InProgress_RepareHint";
        } else {
            titleTag = "InProgress_Building";
            hintTag = "InProgress_BuildingHint";
        }
        break;
    case 5:
        titleTag = "InProgress_Feature";
        hintTag = "InProgress_FeatureHint";
        break;
    case EBS_UNIQUE_UPGRADE:
        titleTag = "InProgress_Upgrade";
        hintTag = "InProgress_UpgradeHint";
        break;
    default:
        return;
    }
    title = dictionaryText(titleTag);
    hint = dictionaryText(hintTag);
}

void GGamePlayScene::refreshHotelButtons(GBuildingNode* building, BaseNode* group)
{
    // Decides for each button of the group whether it shows, how it looks and whether it can be
    // pressed, then sets the group's broken or repaired state. That state comes last because it
    // changes visibility too.
    const PanelNames& n = names();
    if (!level || !building || !building->getDescription() || !group)
        return;
    const GBuildingDescription* d = building->getDescription();
    const GBuildingsConfiguration* catalogue = level->getBuildingsConfiguration();
    const GLevelUpgradeState* upgrades = level->getLevelUpgradeState();
    const GLevelConfiguration* configuration = level->getLevelConfiguration();
    // A building on sale can be neither upgraded nor given a unique upgrade until the sale is
    // withdrawn.
    const bool onSale = building->isOnSale();
    const s32 service = building->getServiceState();

    ControlNode* uniq = findChildAs<ControlNode>(group, n.uniqUpgradeButton);
    if (uniq) {
        // The search passes an empty type, unlike the unique-upgrade page, which names one. If it
        // finds nothing for this building, the button has no use and goes away.
        if (!catalogue || !catalogue->findUniqUpgradeFor(NameId(), d->getName())) {
            uniq->setVisible(false);
        } else if (building->hasUniqUpgrade()) {
            // An upgrade already applied turns the button into a marker that cannot be pressed.
            // The type of the first applied upgrade is used as the name of the marker's state.
            applyTemplateIfDifferent(uniq, n.uniqMarkerTemplate);
            const core::array<NameId>& applied = building->getUniqUpgrades();
            if (applied.size() > 0)
                if (const GUniqUpgradeDescription* first = catalogue->findUniqUpgrade(applied[0]))
                    setStateUnlessShown(uniq, first->getType());
            uniq->setVisible(true);
            setEnabledUnlessShown(uniq, false);
        } else {
            // One active upgrade of the three is enough to open the page; which of them can be
            // applied is settled there.
            bool any = false;
            for (u32 k = 0; k < 3; ++k)
                any = any || isUpgradeActive(upgrades, n.uniqUpgrades[k]);
            uniq->setVisible(true);
            // With none active the button stays in view but locked, so the player sees that
            // something can be opened.
            setEnabledUnlessShown(uniq, any && !onSale);
            if (any) {
                applyTemplateIfDifferent(uniq, n.uniqUpgradeTemplate);
                // The first of the three still marked new shows the marker;
                // with none, any of them hides it.
                NameId fresh = n.uniqUpgrades[0];
                for (u32 k = 0; k < 3; ++k)
                    if (isJustBought(n.uniqUpgrades[k])) {
                        fresh = n.uniqUpgrades[k];
                        break;
                    }
                // A marker hidden already is not hidden again.
                if (isJustBought(fresh) || !showsState(uniq, n.hidden))
                    refreshNewMarker(uniq, fresh);
            } else {
                // The locked look: the marker with its question state, on the button disabled
                // above.
                applyTemplateIfDifferent(uniq, n.markerTemplate);
                setStateUnlessShown(uniq, n.question);
            }
        }
    }

    if (ControlNode* upgrade = findChildAs<ControlNode>(group, n.upgradeButton)) {
        // Null when there is no next level, shown by an id of -1, or when the catalogue does not
        // know it. Both count as fully upgraded below.
        const GBuildingDescription* next =
            catalogue && d->getNextLevelName().getId() != -1 ? catalogue->findBuilding(d->getNextLevelName()) : nullptr;
        if (next) {
            applyTemplateIfDifferent(upgrade, n.upgradeTemplate);
            // The building must be off sale and in service, and the level must allow the next
            // description. A broken hotel therefore has to be repaired before it can grow.
            setEnabledUnlessShown(upgrade, !onSale && service == ESV_IN_SERVICE && level->canBuild(next));
            // Level 0 has nothing to upgrade from, so the button is hidden; destroy follows the
            // same rule.
            upgrade->setVisible(d->getLevel() > 0);
        } else if (upgrade->getTemplateName() != n.markerTemplate) {
            // Template and state are set together, once, when the last level is reached. Later
            // refreshes find the marker in place and do not start the checked state again.
            upgrade->setTemplateName(n.markerTemplate);
            upgrade->setState(n.checked);
        }
    }

    if (ControlNode* destroy = findChildAs<ControlNode>(group, n.destroyButton)) {
        destroy->setVisible(d->getLevel() > 0);
        // Having exactly the number of workers is enough. Materials play no part in tearing down.
        setEnabledUnlessShown(destroy, level->getFreeWorkers() >= d->getDestroyWorkersCost(configuration));
    }

    if (ControlNode* sell = findChildAs<ControlNode>(group, n.sellButton)) {
        // One button both offers the building and takes the offer back, and its template tells
        // which.
        applyTemplateIfDifferent(sell, onSale ? n.unSellTemplate : n.sellTemplate);
        // The same rule holds for selling and for withdrawing: the level must allow sales and the
        // building must be in service.
        setEnabledUnlessShown(sell, configuration && configuration->isSellOn() && service == ESV_IN_SERVICE);
        sell->setVisible(true);
    }

    if (ControlNode* repair = findChildAs<ControlNode>(group, n.repairButton))
        setEnabledUnlessShown(repair, service == ESV_BROKEN && level->getMaterials() >= d->getRepairMaterialsCost() &&
                                          level->getFreeWorkers() >= d->getRepairWorkersCost());

    // This button is not used for hotels and is kept hidden and disabled.
    setShownAndEnabled(findChildAs<ControlNode>(group, n.customAction1Button), false);

    if (service == ESV_BROKEN) {
        // For a broken building the group state alone decides what can be seen, so nothing is
        // restored after it.
        playStateUnlessShown(group, n.broken);
    } else {
        // "Repaired" shows every button of the group; the unique upgrade's
        // button keeps what was decided above.
        const bool uniqVisible = uniq && uniq->isVisible();
        playStateUnlessShown(group, n.repaired);
        showNode(uniq, uniqVisible);
    }
}

void GGamePlayScene::refreshFeatureBuildingButtons(GBuildingNode* building, BaseNode* group)
{
    // Enables the upgrade and feature buttons, then picks the one group state that shows the right
    // set of them. Several branches return early because the state they chose is final and the
    // upgrade button needs no look.
    const PanelNames& n = names();
    if (!level || !building || !building->getDescription() || !group)
        return;
    const GBuildingDescription* d = building->getDescription();
    const GBuildingsConfiguration* catalogue = level->getBuildingsConfiguration();
    const GLevelUpgradeState* upgrades = level->getLevelUpgradeState();
    const GLevelConfiguration* configuration = level->getLevelConfiguration();
    // Such a building can have two ways to grow: the first name belongs to Upgrade2Button, the
    // second to Upgrade3Button.
    const NameId next = d->getNextLevelName();
    const NameId next2 = d->getNextLevelName2();

    ControlNode* upgrade2 = findChildAs<ControlNode>(group, n.upgrade2Button);
    // True when the name is set, its upgrade is active, the catalogue knows the building and the
    // level can build it now. An empty name fails first, before the catalogue is asked.
    const auto canUpgradeTo = [&](NameId name) {
        if (name.getId() == -1 || !isUpgradeActive(upgrades, name) || !catalogue)
            return false;
        const GBuildingDescription* target = catalogue->findBuilding(name);
        return target && level->canBuild(target);
    };
    setEnabledUnlessShown(upgrade2, canUpgradeTo(next));
    setEnabledUnlessShown(findChildAs<ControlNode>(group, n.upgrade3Button), canUpgradeTo(next2));

    if (ControlNode* destroy = findChildAs<ControlNode>(group, n.destroyButton)) {
        destroy->setVisible(d->getLevel() > 0);
        setEnabledUnlessShown(destroy, level->getFreeWorkers() >= d->getDestroyWorkersCost(configuration));
    }
    // Buildings of this group are not sold from here, so the button stays hidden.
    showNode(findChildAs<ControlNode>(group, n.sellButton), false);

    // Feature state 1 in either slot blocks both buttons, not just its own.
    const bool idle = building->getFeatureState(0) != 1 && building->getFeatureState(1) != 1;
    const core::array<GActiveFeatureDescription>& features = d->getActiveFeatures();
    ControlNode* feature1 = findChildAs<ControlNode>(group, n.activeFeature1Button);
    ControlNode* feature2 = findChildAs<ControlNode>(group, n.activeFeature2Button);
    bool f1 = false;
    bool f2 = false;
    // The caller must make sure that the slot exists in the feature list. The template goes on
    // before the fill, because setFeatureFillIndicator works on the children of the applied
    // template.
    const auto showFeature = [&](ControlNode* button, u32 slot) {
        const s32 slotState = building->getFeatureState(static_cast<s32>(slot));
        applyTemplateIfDifferent(button, features[slot].buttonName);
        // Pressing needs both: no slot in state 1, and this slot in state 0. Another value in this
        // slot keeps it disabled and shows its fill; state 0 passes -1, which removes the fill.
        setEnabledUnlessShown(button, idle && slotState == 0);
        setFeatureFillIndicator(button,
                                slotState != 0 ? building->getFeatureTimeFraction(static_cast<s32>(slot)) : -1.f);
    };
    if (feature1 && features.size() >= 1) {
        // f1 and f2 note which features have both a button and an entry. They choose the group
        // state further down.
        f1 = true;
        showFeature(feature1, 0);
    }
    if (feature2 && features.size() >= 2) {
        f2 = true;
        showFeature(feature2, 1);
    }

    const s32 type = d->getType();
    const s32 service = building->getServiceState();
    if (ControlNode* clean = findChildAs<ControlNode>(group, n.cleanButton)) {
        // A dirty decoration that the level can pay to clean shows the clean button in place of
        // the others. If materials or workers fall short, the normal buttons stay.
        const bool cleanable = type == EBT_DECORATION && service == ESV_DIRTY &&
                               level->getMaterials() >= d->getRepairMaterialsCost() &&
                               level->getFreeWorkers() >= d->getRepairWorkersCost();
        clean->setVisible(cleanable);
        if (cleanable) {
            setStateUnlessShown(group, n.hideAll);
            // Going on would set another group state over HideAll and bring the other buttons
            // back.
            return;
        }
    }

    const NameId name = d->getName();
    // These two buildings show their feature buttons without an upgrade button beside them, as the
    // states chosen below tell.
    const bool tr = name == n.truckStation || name == n.reAgency;
    const bool pr = name == n.prAgency;
    // Type 1 is excepted: with an empty next name it goes on, finds up2 false and ends with the
    // locked marker on its upgrade button.
    const bool no2 = next.getId() == -1 && type != 1;
    bool up2 = false;
    if (!no2) {
        up2 = isUpgradeActive(upgrades, next);
        const bool up3 = isUpgradeActive(upgrades, next2);
        // If just the second upgrade is active, its button takes the place of the first. With f1
        // set and f2 not, for example, the state is ShowUp3F1.
        if (up3 && !up2) {
            setStateUnlessShown(group, f1 ? (f2 ? n.showUp3F1F2 : n.showUp3F1) : (f2 ? n.showUp3F2 : n.showUp3));
            return;
        }
    }

    // Non-null for type 1 alone, so that just those buildings show a missing feature as a locked
    // button. For the others the branches that test a1 and a2 fall through.
    ControlNode* a1 = type == 1 ? feature1 : nullptr;
    ControlNode* a2 = type == 1 ? feature2 : nullptr;
    const auto lock = [&](ControlNode* button) { lockButton(button, n.markerTemplate, n.question); };
    if (f1 && f2) {
        // With both features present nothing has to be locked; the choice is whether the upgrade
        // button shows beside them.
        setStateUnlessShown(group, tr ? n.showF1F2 : n.showUp2F1F2);
    } else if (f1 && tr) {
        // A truck station of type 1 with one feature lands here: it shows both slots, the first
        // ready for use and the second locked.
        if (a2) {
            setStateUnlessShown(group, n.showF1F2);
            lock(a2);
            return;
        }
    } else if (f1 && pr) {
        // This building shows its single feature and neither an upgrade nor a locked second slot.
        setStateUnlessShown(group, n.showF1);
        return;
    } else if (f1) {
        // The common case of one feature beside the upgrade button, whose look is settled at the
        // end.
        setStateUnlessShown(group, n.showUp2F1);
    } else if (f2 && tr) {
        if (a1) {
            setStateUnlessShown(group, n.showF1F2);
            lock(a1);
            return;
        }
    } else if (f2 && pr) {
        setStateUnlessShown(group, n.showF2);
        return;
    } else if (f2) {
        // f2 without f1 means that the group has no first feature button, as two features are
        // needed for f2.
        setStateUnlessShown(group, n.showUp2F2);
    } else if (tr) {
        // No feature is there yet: both slots show as locked.
        if (a1 && a2) {
            setStateUnlessShown(group, n.showF1F2);
            lock(a1);
            lock(a2);
            return;
        }
    } else if (pr) {
        if (a1 && a2) {
            setStateUnlessShown(group, n.showF1);
            // The state shows the first slot alone, but the hidden second one is locked too, so it
            // is right if a later state brings it up.
            lock(a2);
            lock(a1);
            return;
        }
    } else {
        // No features and no special building: the upgrade button stands alone.
        setStateUnlessShown(group, n.showUp2);
    }

    if (!upgrade2)
        return;
    // Without an active first upgrade the button becomes a marker. The question state is left out
    // when there is no next level, since then nothing waits to be opened.
    if (no2 || !up2) {
        applyTemplateIfDifferent(upgrade2, n.markerTemplate);
        if (!no2)
            setStateUnlessShown(upgrade2, n.question);
    } else if (isBought(upgrades, next)) {
        // Applied once the upgrade is bought. One that is active but not bought keeps the template
        // the button has.
        applyTemplateIfDifferent(upgrade2, n.upgradeTemplate);
    }
}

void GGamePlayScene::refreshServiceButton(GBuildingNode* building, BaseNode* group)
{
    if (!level || !building || !building->getDescription() || !group)
        return;
    // The group has one button with three uses: restoring the building, ordering its feature, or
    // none, when it is hidden.
    ControlNode* button = findChildAs<ControlNode>(group, names().customServeButton);
    if (!button)
        return;
    const GBuildingDescription* d = building->getDescription();
    const core::array<GActiveFeatureDescription>& features = d->getActiveFeatures();
    if (building->getServiceState() == ESV_IDLE_SPECIAL) {
        // The template name is built from the building's name: TruckStation would give
        // Game_TruckStationButton. Each special building that can be restored needs a template
        // named this way.
        const core::stringc templateName = core::stringc("Game_") + d->getName().getString() + "Button";
        setTemplateByName(button, templateName.c_str());
        // Restoring costs what building costs.
        setEnabledUnlessShown(button, level->canBuild(d));
    } else if (features.size() > 0) {
        // Just the first feature counts for this button. While it is in a state other than 0, the
        // button is disabled and shows how far it has come.
        if (building->getFeatureState(0) != 0) {
            setEnabledUnlessShown(button, false);
            setFeatureFillIndicator(button, building->getFeatureTimeFraction(0));
        } else {
            // Made visible again here because the last branch may have hidden it for another
            // building.
            button->setVisible(true);
            applyTemplateIfDifferent(button, features[0].buttonName);
            // Money equal to the cost is enough. The template goes on before this and before the
            // fill is cleared, so both act on the right look.
            setEnabledUnlessShown(button, level->getMoney() >= features[0].moneyCost);
            setFeatureFillIndicator(button, -1.f);
        }
    } else {
        button->setVisible(false);
    }
}

void GGamePlayScene::setFeatureFillIndicator(ControlNode* button, f32 fraction)
{
    // The fill is drawn by the first two children of the template's root, which must be sprites in
    // the order upper, lower. Templates built otherwise are left alone.
    ControlNode* root = button ? button->getTemplateRoot() : nullptr;
    if (!root || root->getChildren().size() < 2)
        return;
    SpriteNode* upper = nodeCast<SpriteNode>(root->getChildren()[0]);
    SpriteNode* lower = nodeCast<SpriteNode>(root->getChildren()[1]);
    if (!upper || !lower)
        return;
    // Written as a negated test so that NaN is caught along with negative values. The upper sprite
    // then covers the whole picture and the lower one is hidden.
    if (!(fraction >= 0.f)) {
        upper->setBounds(core::vector3df(FILL_WIDTH, FILL_HEIGHT, 0.f));
        lower->setVisible(false);
    } else {
        // A fraction past the end reads as a finished feature, so that
        // neither part gets a negative height.
        if (fraction > 1.f)
            fraction = 1.f;
        // The height left to the upper part, rounded to whole pixels. A fraction of 0 gives 96,
        // 0.5 gives 46 + 5 = 51 and 1 gives 5, so both parts keep at least 5 pixels.
        const f32 c = std::floor((1.f - fraction) * FILL_RANGE + 0.5f) + FILL_MARGIN;
        upper->setBounds(core::vector3df(FILL_WIDTH, c, 0.f));
        lower->setVisible(true);
        // The lower part begins where the upper one ends and takes the rest: with c at 51 it is 50
        // high, and the two together stay at 101. The pivot uses the same c and has to move with
        // it.
        lower->setPosition(core::vector3df(0.f, c, 0.01f));
        lower->setBounds(core::vector3df(FILL_WIDTH, FILL_HEIGHT - c, 0.f));
        lower->setImagePivotPoint(core::vector2df(0.f, c));
        lower->setImageStretchY(FILL_STRETCH);
    }
    upper->setImageStretchY(FILL_STRETCH);
}

void GGamePlayScene::setShownAndEnabled(BaseNode* node, bool flag)
{
    if (!node)
        return;
    // Each node gets the visibility, but just controls have an enabled flag, so a plain node is
    // shown or hidden and no more.
    node->setVisible(flag);
    if (ControlNode* control = nodeCast<ControlNode>(node))
        setEnabledUnlessShown(control, flag);
}

// A null name leaves the current template in place.
void GGamePlayScene::setTemplateByName(ControlNode* control, const char* name)
{
    // The panels are refreshed on every timed update while their building
    // works: a template already applied is not cloned again.
    if (name)
        applyTemplateIfDifferent(control, NameId(name));
}

// ---- Buy and buyer's-offer pages ------------------------------------------------------------

void GGamePlayScene::refreshBuyPanel()
{
    // Fills the page for a building that can be bought: both buttons, the set that shows, the
    // price and the information.
    const PanelNames& n = names();
    if (!level || !tab8 || !level->getLevelConfiguration())
        return;
    GBuildingNode* b = level->getSelectedBuilding();
    if (!b || !b->getDescription())
        return;
    // The same test serves both buttons: divisor 1 asks about the full price, lowBallDivisor about
    // the lower offer. The second can be affordable when the first is not.
    enableControl(findChildAs<ControlNode>(tab8, n.buyButton), level->canBuy(b, 1.f));
    enableControl(findChildAs<ControlNode>(tab8, n.lowBallButton), level->canBuy(b, lowBallDivisor));
    // A low offer needs a building on sale and a level that gives it a chance. The small threshold
    // treats a chance that is zero but for rounding as none.
    const bool lowBall = b->isOnSale() && level->getLevelConfiguration()->getModifiers().lowBallChance > 0.001f;
    tab8->setState(lowBall ? n.showLowBallAndBuyButton : n.showBuyButton);
    // Rounded in the same way as the price in the information panel, so both show the same amount.
    setNodeText(findChildAs<TextNode>(tab8, n.priceText), formatMoney(roundHalfUp(b->getPrice(b->getDescription()))));
    if (BaseNode* info = findChildAs(tab8, n.buildingInfoNode))
        fillBuildingInfo(info, b->getDescription(), b, true);
}

void GGamePlayScene::refreshOfferPanel()
{
    // Shows what a buyer offers for the selected building. The offer stands in its own text, while
    // the information part keeps the building's regular price for comparison.
    const PanelNames& n = names();
    if (!level || !tab10 || !level->getLevelConfiguration())
        return;
    GBuildingNode* b = level->getSelectedBuilding();
    if (!b || !b->getDescription())
        return;
    setNodeText(findChildAs<TextNode>(tab10, n.offerPriceText), formatMoney(static_cast<f32>(b->getOfferPrice())));
    if (BaseNode* info = findChildAs(tab10, n.buildingInfoNode))
        fillBuildingInfo(info, b->getDescription(), b, true);
}

// ---- Materials and workers purchase pages -----------------------------------------------

namespace {

// Builds a purchase list from the offers: the last offer stays out until
// the shop upgrade that opens it was bought.
void fillOffers(ListNode* list, const core::array<RefPtr<GDeliveryOffer>>& offers, const GLevelUpgradeState* upgrades,
                NameId opener, const char* templatePrefix)
{
    const u32 count = offers.size();
    // Without an upgrade state nothing is held back. The test for count comes first, because an
    // empty list minus one would wrap to a huge unsigned number.
    const bool hideLast = count > 0 && upgrades && !upgrades->isUpgradeBought(opener);
    const u32 shown = hideLast ? count - 1 : count;
    // The items must exist before data and templates are set by index.
    list->setItemsCount(static_cast<s32>(shown));
    for (u32 i = 0; i < shown; ++i) {
        // The offer is attached to its item, so refreshOffers can price the list later without
        // knowing which offers were left out.
        list->setItemUserData(static_cast<s32>(i), offers[i].get());
        // Templates are numbered from 1: the first offer takes 1, the fifth 5, and a seventh also
        // 5.
        const u32 suffix = i < OFFER_TEMPLATES ? i + 1 : OFFER_TEMPLATES;
        const core::stringc templateName = core::stringc(templatePrefix) + core::stringc(suffix);
        list->setItemTemplate(static_cast<s32>(i), NameId(templateName.c_str()));
    }
    // Called once after the items are set up, not per item.
    list->updateElements();
}

// Prices the offers of a purchase list and enables the affordable ones
// while no delivery of the list's kind is on its way.
void refreshOffers(ListNode* list, bool busy, f32 money, f32 priceFactor, bool groupAmounts)
{
    for (s32 i = 0; i < list->getItemsCount(); ++i) {
        // Items whose data is missing or of another class are skipped and keep their texts.
        const GDeliveryOffer* offer = dynamic_cast<const GDeliveryOffer*>(list->getItemUserData(i));
        if (!offer)
            continue;
        // A base price of 100 with a factor of 0.8 costs 80. The same figure is shown and tested
        // against the money, so an item priced at exactly what the player has is enabled.
        const f32 price = priceFactor * offer->price;
        list->setItemEnabled(i, !busy && money >= price);
        // Text 1 of an item is the price and text 0 the amount. Materials are grouped, workers are
        // plain whole numbers.
        list->setItemText(i, 1, formatMoney(price));
        list->setItemText(i, 0,
                          groupAmounts ? formatGrouped(offer->amount) : core::stringw(truncateToS32(offer->amount)));
    }
    list->updateElements();
}

} // namespace

void GGamePlayScene::fillMaterialsOffers()
{
    // Builds the materials list anew from the level's offers. Prices and enabled flags are not set
    // here but by refreshMaterialsTab.
    if (!level || !tab5 || !level->getLevelConfiguration() || !dictionary())
        return;
    if (ListNode* list = findChildAs<ListNode>(tab5Buttons, names().buyMaterialsList)) {
        fillOffers(list, level->getLevelConfiguration()->getMaterialsOffers(), level->getLevelUpgradeState(),
                   names().additionalMaterials, "Game_MaterialsButton");
        // The hint is brought up to date without a hovered button, since the items were just
        // rebuilt.
        showMaterialsTabHint(nullptr);
    }
}

void GGamePlayScene::fillWorkersOffers()
{
    // Same steps as for materials, with the workers' offers and the upgrade that opens their last
    // one.
    if (!level || !tab6 || !level->getLevelConfiguration() || !dictionary())
        return;
    if (ListNode* list = findChildAs<ListNode>(tab6Buttons, names().trainWorkersList)) {
        fillOffers(list, level->getLevelConfiguration()->getWorkersOffers(), level->getLevelUpgradeState(),
                   names().additionalWorkers, "Game_WorkersButton");
        showWorkersTabHint(nullptr);
    }
}

void GGamePlayScene::refreshMaterialsTab()
{
    // Switches the page between waiting and buying and prices the list. It works on the items
    // fillMaterialsOffers created, so a list not filled yet has nothing to price.
    const PanelNames& n = names();
    const GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (!tab5 || !configuration)
        return;
    // The same rule as in the HUD's delivery bar: zero left is still a running delivery, a
    // negative value is none.
    const bool busy = level->getMaterialsDeliveryLeft() >= 0.f;
    if (busy) {
        showNode(tab5Progress, true);
        if (Dictionary* d = dictionary())
            setNodeText(findChildAs<TextNode>(tab5Progress, n.text),
                    d->format("InProgress_PBMaterials", formatGrouped(roundHalfUp(level->getMaterialsOnTheirWay())),
                              L"", L"", L""));
        // The hint is passed as a tag between percent signs, not as a looked-up text, and is set
        // just while a delivery runs.
        setNodeText(tab5Hint, L"%InProgress_MaterialsHint%");
    } else {
        showNode(tab5Progress, false);
    }
    // Keeps the bar in the HUD in step with this page.
    refreshMaterialsDeliveryProgress();
    // Also called during a delivery: the prices stay readable while busy disables the items.
    if (ListNode* list = findChildAs<ListNode>(tab5Buttons, n.buyMaterialsList))
        refreshOffers(list, busy, level->getMoney(), configuration->getModifiers().materialPriceFactor, true);
}

void GGamePlayScene::refreshWorkersTab()
{
    // The workers' page follows the same steps, with its own delivery, price factor and list.
    const PanelNames& n = names();
    const GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (!tab6 || !configuration)
        return;
    const bool busy = level->getWorkersDeliveryLeft() >= 0.f;
    if (busy) {
        showNode(tab6Progress, true);
        const s32 coming = level->getWorkersOnTheirWay();
        // One worker needs a sentence of its own, so the tag depends on the count.
        if (Dictionary* d = dictionary())
            setNodeText(findChildAs<TextNode>(tab6Progress, n.text),
                    d->format(coming == 1 ? "InProgress_PBWorker" : "InProgress_PBWorkers",
                              formatGrouped(static_cast<f32>(coming)), L"", L"", L""));
        setNodeText(tab6Hint, L"%InProgress_WorkersHint%");
    } else {
        showNode(tab6Progress, false);
    }
    refreshWorkersDeliveryProgress();
    // The last argument asks for plain amounts, unlike on the materials page.
    if (ListNode* list = findChildAs<ListNode>(tab6Buttons, n.trainWorkersList))
        refreshOffers(list, busy, level->getMoney(), configuration->getModifiers().workerPriceFactor, false);
}

// ---- Unique-upgrade page ------------------------------------------------------------------

void GGamePlayScene::refreshUniqUpgradesPanel()
{
    // Sets up the three upgrade buttons for the selected building: opened ones are enabled if they
    // can be applied, the others are locked with a question.
    const PanelNames& n = names();
    if (!tab12 || !level)
        return;
    GBuildingNode* b = level->getSelectedBuilding();
    const GBuildingDescription* d = b ? b->getDescription() : nullptr;
    if (!d)
        return;
    const GLevelUpgradeState* upgrades = level->getLevelUpgradeState();
    const GBuildingsConfiguration* catalogue = level->getBuildingsConfiguration();
    for (u32 k = 0; k < 3; ++k) {
        ControlNode* button = findChildAs<ControlNode>(tab12, n.uniqUpButtons[k]);
        if (!button)
            continue;
        button->setVisible(true);
        if (isUpgradeActive(upgrades, n.uniqUpgrades[k])) {
            applyTemplateIfDifferent(button, n.uniqUpTemplates[k]);
            // Searched by type and building, so each building can have its own version of an
            // upgrade. If none is found, the null goes to canApplyUniqUpgrade, which answers false
            // and leaves the button disabled.
            const GUniqUpgradeDescription* u =
                catalogue ? catalogue->findUniqUpgradeFor(n.uniqUpTypes[k], d->getName()) : nullptr;
            button->setEnabled(canApplyUniqUpgrade(b, u));
            // Follows the template change, since the marker is refreshed on the button as it now
            // looks.
            refreshNewMarker(button, n.uniqUpgrades[k]);
        } else {
            if (k == 2)
                applyTemplateIfDifferent(button, n.markerTemplate);
            else
                button->setTemplateName(n.markerTemplate);
            // The question state is a state of the marker template, so it is set after that one is
            // on.
            button->setState(n.question);
            button->setEnabled(false);
        }
    }
    // The slot counts from 1 and 0 lies outside, so one is taken off for the array. The range test
    // keeps the index within the three buttons.
    if (hoveredUniqUpgradeSlot >= 1 && hoveredUniqUpgradeSlot <= 3) {
        // The hint follows the state just refreshed.
        ControlNode* button = findChildAs<ControlNode>(tab12, n.uniqUpButtons[hoveredUniqUpgradeSlot - 1]);
        showUniqUpgradesTabHint(button, nullptr);
    }
}

bool GGamePlayScene::canApplyUniqUpgrade(GBuildingNode* building, const GUniqUpgradeDescription* upgrade) const
{
    // The pointers are tested first, as the later conditions use them. The building must be off
    // sale and in service, must not have this same upgrade yet, and the level must be able to
    // build it.
    return level && building && upgrade && !building->isOnSale() &&
           building->getServiceState() == ESV_IN_SERVICE && !building->hasUniqUpgrade(upgrade->getName()) &&
           level->canBuildUniqUpgrade(upgrade);
}

} // namespace game
