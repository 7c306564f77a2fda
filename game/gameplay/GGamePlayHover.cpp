// What the screen shows while the mouse rests on a control or a plot: the
// tab hints, the cost and price tooltips, the building previews on the
// selected plot and the feature-effect cursor; leaving the control undoes
// the preview.
//
// The preview remembers the plot and the description it shows, and the
// level reads them again on every HUD refresh: the screen keeps counted
// references of both, so that a plot or a description replaced in the
// meantime is still there to be read. A unique upgrade is applied to the
// selected building only to compute its panel and taken off again at once;
// one the building already has is left alone.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/BuildingContentNames.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TextHelpers.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>

namespace game {

namespace {

// A button keeps its name while its look changes through its template, so the hints compare both:
// the name tells which button it is, the template which condition it is in. The arrays of three
// are indexed by slot, counted from 0.
struct HoverNames {
    NameId hintText{"HintText"};
    NameId label{"Label"};
    NameId labelText{"LabelText"};
    NameId buildingInfoNode{"BuildingInfoNode"};
    NameId incomeText{"IncomeText"};
    NameId guestsText{"GuestsText"};
    NameId ratingText{"RatingText"};
    NameId highlight{"Highlight"};
    NameId normal{"Normal"};
    NameId smoke{"Smoke"};
    NameId noEffect{"NoEffect"};
    NameId truckStation{"TruckStation"};
    NameId hostel{"Hostel"};
    NameId off{"Off"};
    NameId disableBroken{"DisableBroken"};
    NameId instantUpgrade{"InstantUpgrade"};
    NameId disableBrokenEnabled{"DisableBrokenEnabled"};
    NameId disableBrokenDisabled{"DisableBrokenDisabled"};
    NameId instantUpgradeEnabled{"InstantUpgradeEnabled"};
    NameId instantUpgradeDisabled{"InstantUpgradeDisabled"};
    NameId uniqKinds[3]{NameId("Up1"), NameId("Up2"), NameId("Up3")};
    NameId uniqButtonTemplates[3]{NameId("Game_UniqUp1Button"), NameId("Game_UniqUp2Button"),
                                  NameId("Game_UniqUp3Button")};
    NameId unSellTemplate{"Game_UnSellButton"};
    NameId uniqUpgradeTemplate{"Game_UniqUpgradeButton"};
    NameId upgradeTemplate{"Game_UpgradeButton"};
    NameId markerTemplate{"Game_UpgradeButtonMarker"};
    NameId hotelsBuildList{"HotelsBuildList"};
    NameId joysBuildList{"JoysBuildList"};
    NameId decorsBuildList{"DecorsBuildList"};
    NameId factoriesBuildList{"FactoriesBuildList"};
    NameId buyMaterialsList{"BuyMaterialsList"};
    NameId trainWorkersList{"TrainWorkersList"};
    NameId buildingPlace{"BuildingPlace"};
    // Buttons.
    NameId sellButton{"SellButton"};
    NameId hotelsButton{"HotelsButton"};
    NameId joysButton{"JoysButton"};
    NameId decorsButton{"DecorsButton"};
    NameId factoriesButton{"FactoriesButton"};
    NameId buyButton{"BuyButton"};
    NameId lowBallButton{"LowBallButton"};
    NameId acceptSellOfferButton{"AcceptSellOfferButton"};
    NameId declineSellOfferButton{"DeclineSellOfferButton"};
    NameId uniqUpgradeButton{"UniqUpgradeButton"};
    NameId upgradeButton{"UpgradeButton"};
    NameId repairButton{"RepairButton"};
    NameId cleanButton{"CleanButton"};
    NameId destroyButton{"DestroyButton"};
    NameId customServeButton{"CustomServeButton"};
    NameId activeFeature1Button{"ActiveFeature1Button"};
    NameId activeFeature2Button{"ActiveFeature2Button"};
    NameId upgrade2Button{"Upgrade2Button"};
    NameId upgrade3Button{"Upgrade3Button"};
    NameId uniqUpButtons[3]{NameId("UniqUp1Button"), NameId("UniqUp2Button"), NameId("UniqUp3Button")};
    NameId backToBuildingButton{"BackToBuildingButton"};
    NameId backToBuildButton{"BackToBuildButton"};
    NameId skipTutorialButton{"SkipTutorialButton"};
};

const HoverNames& names()
{
    static const HoverNames n;
    return n;
}

// The y of every tooltip over the action panel.
constexpr f32 TooltipY = 632.f;
// Building kinds the hover treats apart.
constexpr s32 KindEntertainment = 2;
constexpr s32 KindHostelAgency = 5;
constexpr s32 KindHotelAgency = 6;
constexpr s32 KindRuin = 13;
// Service states from this one on are a need the building waits on.
constexpr s32 FirstServiceNeed = 4;

Dictionary* dictionary() { return EngineServices::getInstance()->getDictionary(); }

void setHint(TextNode* hint, const core::stringw& text)
{
    if (hint)
        hint->setText(text);
}

// A node that is not a control gives the empty name, which equals none of the templates in the
// table. The const_cast serves nodeCast alone; the node is only read.
NameId templateOf(const BaseNode* node)
{
    const ControlNode* control = nodeCast<ControlNode>(const_cast<BaseNode*>(node));
    return control ? control->getTemplateName() : NameId();
}

// A node that is not a control counts as disabled, so the hints fall to their "cannot" wording for
// it.
bool enabledOf(const BaseNode* node)
{
    const ControlNode* control = nodeCast<ControlNode>(const_cast<BaseNode*>(node));
    return control && control->isEnabled();
}

core::stringw grouped(s32 value) { return formatNumberGrouped(value, getThousandsDelimiter()); }

// Halves go up, since a half is added before the floor: 2.4 gives 2, 2.5 gives 3 and -2.5 gives
// -2. The sum is done in double so that adding the half loses nothing to float precision.
s32 rounded(f32 value) { return truncateToS32(std::floor(static_cast<f64>(value) + 0.5)); }

// Only the button's x is taken; the height is fixed, so the tooltips of the action panel line up
// whatever button they belong to. The button must not be null.
core::vector3df tooltipAt(const BaseNode* button) { return core::vector3df(button->getPosition().X, TooltipY, 0.f); }

const wchar_t* pick(bool enabled, const wchar_t* yes, const wchar_t* no) { return enabled ? yes : no; }

} // namespace

// ---- The preview the hover remembers -------------------------------------------------

void GGamePlayScene::rememberPreview(GBuildingNode* building, const GBuildingDescription* description)
{
    // The holds keep the objects alive, while the plain pointers are what the rest of the screen
    // reads, so the four members are written together. Passing null for both releases the previous
    // pair. Command code clears the plain pointers alone, and the holds then last until the next
    // call here.
    previewBuildingHold = RefPtr<GBuildingNode>::share(building);
    previewDescriptionHold = RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(description));
    previewBuilding = building;
    previewDescription = description;
}

void GGamePlayScene::rememberUpgradePreview(const GBuildingDescription* description)
{
    // The same pairing of a counted hold and a plain pointer as for the plot preview, kept apart
    // from it so that an upgrade can be previewed or dropped without touching the plot under the
    // mouse.
    previewUpgradeHold = RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(description));
    previewUpgradeDescription = description;
}

// The two "none" values differ because the slots are counted differently: feature slots start at
// 0, so none is -1, while unique-upgrade slots start at 1, so none is 0.
void GGamePlayScene::forgetHoverPreview()
{
    rememberPreview(nullptr, nullptr);
    rememberUpgradePreview(nullptr);
    hoveredFeatureSlot = -1;
    hoveredUniqUpgradeSlot = 0;
}

// Answers the state name for the effect cursor and sets show to whether it appears at all.
// DisableBroken is tested first and wins when both features wait for a target. Without a building
// the answer is Off and show stays false.
NameId GGamePlayScene::featureEffectPreviewState(GBuildingNode* building, GBuildingNode* hovered, bool& show) const
{
    const HoverNames& n = names();
    show = false;
    if (!building)
        return n.off;
    const GBuildingDescription* hd = hovered ? hovered->getDescription() : nullptr;
    if (building->getFeatureStateByName(n.disableBroken) == 1) {
        show = true;
        // With nothing under the mouse there is no target to judge, so the cursor keeps its
        // enabled look until a plot is hovered.
        if (!hd)
            return n.disableBrokenEnabled;
        // The target has to be an idle, owned hotel above level 0 that can break. An unbuilt plot
        // of level 0, for example, gets the disabled look.
        const bool fits = hovered->getState() == EBS_IDLE && hovered->isOwned() && hovered->getCanBeBroken() &&
                          hd->getLevel() > 0 && hd->getType() == EBT_HOTEL;
        return fits ? n.disableBrokenEnabled : n.disableBrokenDisabled;
    }
    if (building->getFeatureStateByName(n.instantUpgrade) == 1) {
        show = true;
        if (!hd)
            return n.instantUpgradeEnabled;
        if (hovered->isWorking() && hd->getLevel() > 0 && hd->getType() == EBT_HOTEL && !hovered->isOnSale() &&
            static_cast<s32>(hovered->getServiceState()) < FirstServiceNeed && level) {
            const GBuildingsConfiguration* catalogue = level->getBuildingsConfiguration();
            // Only the first of the two next levels is considered here. A hotel at the end of its
            // line finds no entry in the catalogue and so gets the disabled look.
            const GBuildingDescription* next = catalogue ? catalogue->findBuilding(hd->getNextLevelName()) : nullptr;
            if (next && level->canBuild(next))
                return n.instantUpgradeEnabled;
        }
        return n.instantUpgradeDisabled;
    }
    return n.off;
}

// The event is sent even when there is nothing to show, and that is how an earlier cursor is taken
// away: passing two nulls gives Off with show false.
void GGamePlayScene::showFeatureEffectPreview(GBuildingNode* building, GBuildingNode* hovered)
{
    bool show = false;
    const NameId state = featureEffectPreviewState(building, hovered, show);
    RefPtr<GFeatureEffectEvent> event(new GFeatureEffectEvent(show, state));
    onFeatureEffect(event.get());
}

// ---- Tab hints ---------------------------------------------------------------------------

void GGamePlayScene::showEmptyPlotHint(BaseNode* node)
{
    const HoverNames& n = names();
    TextNode* hint = findChildAs<TextNode>(tab11, n.hintText);
    if (!hint || !dictionary())
        return;
    if (!node) {
        setHint(hint, L"%Hint_BuildingPlace%");
        return;
    }
    // A name that matches none of the cases leaves the hint as it was.
    const NameId name = node->getName();
    // One button serves both for selling and for taking the building off sale. Its template tells
    // which of the two a press would do.
    if (name == n.sellButton)
        setHint(hint, templateOf(node) == n.unSellTemplate ? L"%Hint_BuildingPlaceUnSellButton%"
                                                           : L"%Hint_BuildingPlaceSellButton%");
    else if (name == n.hotelsButton)
        setHint(hint, L"%Hint_BuildingPlaceHotels%");
    else if (name == n.joysButton)
        setHint(hint, L"%Hint_BuildingPlaceJoys%");
    else if (name == n.decorsButton)
        setHint(hint, L"%Hint_BuildingPlaceDecors%");
    else if (name == n.factoriesButton)
        setHint(hint, L"%Hint_BuildingPlaceFactories%");
}

void GGamePlayScene::showBuyTabHint(BaseNode* node)
{
    const HoverNames& n = names();
    TextNode* hint = findChildAs<TextNode>(tab8, n.hintText);
    if (!hint || !dictionary())
        return;
    if (!node) {
        setHint(hint, L"%Hint_BuyTab%");
        return;
    }
    GBuildingNode* selected = level ? level->getSelectedBuilding() : nullptr;
    if (!selected)
        return;
    const f32 money = level->getMoney();
    const GLevelConfiguration* configuration = level->getLevelConfiguration();
    if (node->getName() == n.buyButton) {
        // A building that is not on sale can be bought only when this bonus is at least 1. Without
        // a configuration it is 0, so the player is told it is not for sale, whatever money there
        // is.
        const f32 bonus = configuration ? configuration->getModifiers().buyNotForSalePriceBonus : 0.f;
        if (!selected->isOnSale() && bonus < 1.f)
            setHint(hint, L"%Hint_CantBuyNotForSaleButton%");
        else
            setHint(hint, selected->getPrice() <= money ? L"%Hint_BuyButton%" : L"%Hint_CantBuyButton%");
    } else if (node->getName() == n.lowBallButton) {
        // The comparison uses the reduced price. With a price of 900 and a divisor of 1.5 the
        // player needs 600, so 700 is enough here although the full price is out of reach.
        setHint(hint,
                selected->getPrice() / lowBallDivisor <= money ? L"%Hint_BuyButton%" : L"%Hint_CantBuyButton%");
    }
}

void GGamePlayScene::showOfferTabHint(BaseNode* node)
{
    const HoverNames& n = names();
    TextNode* hint = findChildAs<TextNode>(tab10, n.hintText);
    if (!hint || !dictionary())
        return;
    if (!node)
        setHint(hint, L"%Hint_BuyRequestTab%");
    else if (node->getName() == n.acceptSellOfferButton)
        setHint(hint, L"%Hint_BuyRequestAcceptButton%");
    else if (node->getName() == n.declineSellOfferButton)
        setHint(hint, L"%Hint_BuyRequestDeclineButton%");
}

void GGamePlayScene::showMaterialsTabHint(const GDeliveryOffer* offer, bool canBuy)
{
    Dictionary* texts = dictionary();
    if (!tab5Hint || !texts)
        return;
    // No offer means the mouse is on no item, so the tab's general text returns. Unhovering the
    // list relies on this by passing null.
    if (!offer) {
        tab5Hint->setText(texts->getText("Hint_MaterialsTab"));
        return;
    }
    const GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    const f32 factor = configuration ? configuration->getModifiers().materialPriceFactor : 1.f;
    // The fraction is cut off, not rounded: a price of 250 with a factor of 0.75 comes to 187.5
    // and is shown as 187. Without a configuration the factor is 1.
    const s32 price = truncateToS32(static_cast<f64>(offer->price) * factor);
    const core::stringw amount = formatGrouped(offer->amount);
    if (canBuy)
        tab5Hint->setText(texts->format("Hint_MaterialsBuy", amount, grouped(price), L"", L""));
    else
        tab5Hint->setText(texts->format("Hint_MaterialsCantBuy", amount, L"", L"", L""));
}

void GGamePlayScene::showWorkersTabHint(const GDeliveryOffer* offer, bool canBuy)
{
    Dictionary* texts = dictionary();
    if (!tab6Hint || !texts)
        return;
    if (!offer) {
        tab6Hint->setText(texts->getText("Hint_WorkersTab"));
        return;
    }
    const GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    const f32 factor = configuration ? configuration->getModifiers().workerPriceFactor : 1.f;
    // Worked out as for materials, but with the factor for workers. The price appears only in the
    // text for an offer that can be bought; the other text gets just the amount.
    const s32 price = truncateToS32(static_cast<f64>(offer->price) * factor);
    const core::stringw amount(truncateToS32(offer->amount));
    if (canBuy)
        tab6Hint->setText(texts->format("Hint_WorkersBuy", amount, grouped(price), L"", L""));
    else
        tab6Hint->setText(texts->format("Hint_WorkersCantBuy", amount, L"", L"", L""));
}

// The two pointers choose between three texts: a building with a description is an item under the
// mouse, a building alone means the back button, and no building gives the tab's general text. If
// one of the four nodes is absent, nothing on the tab changes.
void GGamePlayScene::showBuildListHint(s32 kind, BaseNode* tab, const GBuildingDescription* description,
                                       GBuildingNode* building)
{
    const HoverNames& n = names();
    Dictionary* texts = dictionary();
    TextNode* hint = findChildAs<TextNode>(tab, n.hintText);
    TextNode* label = findChildAs<TextNode>(tab, n.label);
    TextNode* labelText = findChildAs<TextNode>(tab, n.labelText);
    BaseNode* info = findChildAs(tab, n.buildingInfoNode);
    if (!texts || !hint || !label || !labelText || !info)
        return;
    // The general layout is set first, with the tip text shown and the info panel hidden. The
    // branch for a hovered item turns this round, so moving off an item needs no cleanup of its
    // own.
    labelText->setVisible(true);
    info->setVisible(false);
    if (building && description) {
        // Kind 2 is the one list whose heading depends on the item, because it can hold
        // decorations beside other buildings. The other kinds leave the heading as it is.
        if (kind == 2) {
            const bool decoration = description->getType() == EBT_DECORATION;
            label->setText(decoration ? L"%Hint_BuildTabJoys2%" : L"%Hint_BuildTabJoys1%");
            labelText->setText(decoration ? L"%Hint_BuildTabJoys2Tip%" : L"%Hint_BuildTabJoys1Tip%");
        }
        labelText->setVisible(false);
        info->setVisible(true);
        fillBuildingInfo(info, description, building, false);
        hint->setText(texts->format("Hint_BuildTabBuild", texts->getText(description->getDisplayName()), L"", L"", L""));
    } else if (building) {
        hint->setText(L"%Hint_BuildTabBack%");
    } else {
        switch (kind) {
        case 0:
            hint->setText(L"%Hint_BuildTab_Hotels%");
            break;
        case 1:
            hint->setText(L"%Hint_BuildTab_Factories%");
            break;
        case 2:
            hint->setText(L"%Hint_BuildTab_Joys%");
            label->setText(L"%Hint_BuildTabJoys%");
            labelText->setText(L"%Hint_BuildTabJoysTip%");
            break;
        case 3:
            hint->setText(L"%Hint_BuildTab_Decors%");
            label->setText(L"%Hint_BuildTabDecors%");
            labelText->setText(L"%Hint_BuildTabDecorsTip%");
            break;
        default:
            break;
        }
    }
}

void GGamePlayScene::showAllBuildListHints(GBuildingNode* building)
{
    // The kinds and the tab members do not run in step by name: kind 1, the factories, is tab2 and
    // kind 2, the joys, is tab3. All four tabs are set, so switching between them finds no old
    // text.
    showBuildListHint(0, tab1, nullptr, building);
    showBuildListHint(2, tab3, nullptr, building);
    showBuildListHint(3, tab4, nullptr, building);
    showBuildListHint(1, tab2, nullptr, building);
}

// The building must not be null; the callers test it. The slot has to exist both on the building
// and in its description, and the unsigned cast also refuses a negative index, since -1 becomes a
// very large number.
core::stringw GGamePlayScene::featureHint(GBuildingNode* building, s32 index) const
{
    const GBuildingDescription* d = building->getDescription();
    if (!building->hasFeature(index) || !d || static_cast<u32>(index) >= d->getActiveFeatures().size())
        return L"%Hint_BuildingTabFeatureUnavailable%";
    switch (building->getFeatureState(index)) {
    // A recharging or running feature shows its condition; in the other states the feature's own
    // text from the description is used.
    case 2:
        return L"%Hint_BuildingTabFeatureRecharging%";
    case 1:
        return L"%Hint_BuildingTabFeatureActive%";
    default:
        return d->getActiveFeatures()[static_cast<u32>(index)].buttonInfoText;
    }
}

void GGamePlayScene::showBuildingTabHint(BaseNode* node)
{
    const HoverNames& n = names();
    Dictionary* texts = dictionary();
    if (!tab7Hint || !texts)
        return;
    // Cleared on every call and set again only in the feature branches below, so moving to another
    // button ends the previous feature's hint.
    hoveredFeatureSlot = -1;
    GBuildingNode* s = level ? level->getSelectedBuilding() : nullptr;
    const GBuildingDescription* d = s ? s->getDescription() : nullptr;
    BaseNode* info = findChildAs(tab7, n.buildingInfoNode);
    const s32 state = s ? static_cast<s32>(s->getState()) : 0;
    // In states other than 0 and 4 the building is busy, and the text about its work takes the
    // place of every button hint.
    if (s && state != 0 && state != 4) {
        core::stringw title, text;
        getInProgressTexts(s, title, text);
        tab7Hint->setText(text);
    } else if (node) {
        const NameId name = node->getName();
        const NameId look = templateOf(node);
        const bool enabled = enabledOf(node);
        const GBuildingsConfiguration* catalogue = level ? level->getBuildingsConfiguration() : nullptr;
        const s32 service = s ? static_cast<s32>(s->getServiceState()) : 0;
        if (name == n.sellButton) {
            tab7Hint->setText(look == n.unSellTemplate ? L"%Hint_BuildingUnSellButton%" : L"%Hint_BuildingSellButton%");
        } else if (name == n.uniqUpgradeButton) {
            // The template gives three answers: the normal look offers the upgrade or says it
            // cannot be had now, the marker look says it was not bought, and the remaining looks
            // mean it is already applied.
            if (look == n.uniqUpgradeTemplate)
                tab7Hint->setText(
                    pick(enabled, L"%Hint_BuildingTabUniqUpgrade%", L"%Hint_BuildingTabCantUniqUpgrade%"));
            else if (look == n.markerTemplate)
                tab7Hint->setText(L"%Hint_BuildingTabUniqUpgradeDontBought%");
            else
                tab7Hint->setText(L"%Hint_BuildingTabUniqUpgradeAlreadyApplied%");
        } else if (name == n.upgradeButton) {
            // The next level must also exist in the catalogue, so a building at the end of its
            // line gets the "no upgrade" text and not one about money or materials.
            if (d && catalogue && catalogue->findBuilding(d->getNextLevelName()))
                tab7Hint->setText(pick(enabled, L"%Hint_BuildingTabUpgrade%", L"%Hint_BuildingTabCantUpgrade%"));
            else
                tab7Hint->setText(L"%Hint_BuildingTabNoUpgrade%");
        } else if (name == n.repairButton) {
            // Whether there is anything to repair is asked before whether the button is enabled,
            // so a sound building is not reported as one the player cannot afford to repair.
            if (service != ESV_BROKEN)
                tab7Hint->setText(L"%Hint_BuildingTabNoRepare%");
            else
                tab7Hint->setText(pick(enabled, L"%Hint_BuildingTabRepare%", L"%Hint_BuildingTabCantRepare%"));
        } else if (name == n.cleanButton) {
            if (service != ESV_DIRTY)
                tab7Hint->setText(L"%Hint_BuildingTabNoClean%");
            else
                tab7Hint->setText(pick(enabled, L"%Hint_BuildingTabClean%", L"%Hint_BuildingTabCantClean%"));
        } else if (name == n.destroyButton) {
            tab7Hint->setText(pick(enabled, L"%Hint_BuildingTabDestroy%", L"%Hint_BuildingTabCantDestroy%"));
        } else if (name == n.customServeButton && s && d) {
            // In this service state the button stands for putting the building up: a ruin is
            // restored, and other kinds past decorations are built. For a kind that fits neither,
            // the tag stays null and the hint is left unchanged.
            if (service == ESV_IDLE_SPECIAL) {
                const char* tag = nullptr;
                if (d->getType() == KindRuin)
                    tag = enabled ? "Hint_BuildingTabRestoreBuildingP" : "Hint_BuildingTabCantRestoreBuildingP";
                else if (d->getType() > EBT_DECORATION)
                    tag = enabled ? "Hint_BuildingTabBuildBuildingP" : "Hint_BuildingTabCantBuildBuildingP";
                if (tag) {
                    // The display name is wrapped in percent signs, the form in which the other
                    // hints name a dictionary entry, before it is put into the sentence.
                    core::stringw shown(L"%");
                    shown += core::stringw(d->getDisplayName().c_str());
                    shown += L"%";
                    tab7Hint->setText(texts->format(tag, shown, L"", L"", L""));
                }
            } else if (d->getType() > EBT_DECORATION) {
                tab7Hint->setText(featureHint(s, 0));
                hoveredFeatureSlot = 0;
            }
        } else if ((name == n.activeFeature1Button || name == n.activeFeature2Button) && s) {
            const s32 index = name == n.activeFeature1Button ? 0 : 1;
            tab7Hint->setText(featureHint(s, index));
            hoveredFeatureSlot = index;
        } else if (name == n.upgrade2Button || name == n.upgrade3Button) {
            // The marker look covers two cases. An empty next-level name means the building has no
            // further level, so the upgrade counts as applied; otherwise it has still to be
            // bought.
            if (look == n.upgradeTemplate)
                tab7Hint->setText(pick(enabled, L"%Hint_BuildingTabUpgrade%", L"%Hint_BuildingTabCantUpgrade%"));
            else if (look == n.markerTemplate)
                tab7Hint->setText(d && d->getNextLevelName() == NameId() ? L"%Hint_BuildingTabUpgradeAlreadyApplied%"
                                                                          : L"%Hint_BuildingTabUpgradeDontBought%");
        }
    } else {
        clearInfoHighlights(info);
        // A working building of a kind past decorations, without active features, has nothing to
        // press here, so its hint is left blank.
        const bool quiet = s && d && d->getType() > EBT_DECORATION && s->isWorking() && d->getActiveFeatures().empty();
        tab7Hint->setText(quiet ? L"" : L"%Hint_BuildingTab%");
    }
    // The panel is filled on every path, with the upgrade under the mouse if there is one and the
    // building's own description if not. Callers therefore set or clear previewUpgradeDescription
    // before they call.
    if (info)
        fillBuildingInfo(info, previewUpgradeDescription ? previewUpgradeDescription : d, s, true);
}

void GGamePlayScene::showUniqUpgradesTabHint(BaseNode* node, const GUniqUpgradeDescription* upgrade)
{
    const HoverNames& n = names();
    if (!tab12Hint || !dictionary())
        return;
    if (!node) {
        tab12Hint->setText(L"%Hint_BuildingTab%");
    } else if (node->getName() == n.backToBuildingButton) {
        tab12Hint->setText(L"%Hint_BuildTabBack%");
    } else {
        for (s32 i = 0; i < 3; ++i) {
            if (node->getName() != n.uniqUpButtons[i])
                continue;
            // A template other than the slot's own means the upgrade was not bought. That is
            // tested before enabled, so an unbought upgrade is not described as one that merely
            // cannot be built now.
            if (templateOf(node) != n.uniqButtonTemplates[i]) {
                tab12Hint->setText(L"%Hint_BuildingTabUniqUpgradeDontBought%");
            } else if (enabledOf(node)) {
                static const wchar_t* const texts[3] = {L"%Hint_BuildingTabUniqUp1%", L"%Hint_BuildingTabUniqUp2%",
                                                        L"%Hint_BuildingTabUniqUp3%"};
                tab12Hint->setText(texts[i]);
            } else {
                tab12Hint->setText(L"%Hint_BuildingTabCantUpgrade%");
            }
        }
    }
    BaseNode* info = findChildAs(tab12, n.buildingInfoNode);
    GBuildingNode* s = level ? level->getSelectedBuilding() : nullptr;
    if (!info || !s)
        return;
    const GBuildingDescription* d = s->getDescription();
    // The upgrade counts on the building only while the panel is computed;
    // one the building already has stays as it is.
    const bool applied = upgrade && !s->hasUniqUpgrade(upgrade->getName());
    if (upgrade)
        s->showBonusPopup(hoveredUniqUpgradeSlot, false);
    // Neighbours are worked out again both after adding and after removing. Without the second
    // update they would keep figures that include an upgrade the building does not have. Nothing
    // may leave the method between the two blocks.
    if (applied) {
        s->addUniqUpgrade(upgrade);
        s->updateNeighbourEffects();
    }
    fillBuildingInfo(info, previewUpgradeDescription ? previewUpgradeDescription : d, s, true);
    if (applied) {
        s->removeUniqUpgrade(upgrade);
        s->updateNeighbourEffects();
    }
    if (!upgrade)
        return;
    // The badges are set after the trial upgrade has come off, so it is not counted twice: a
    // present bonus of 20 and an upgrade of 15 show 35. The rating badge shows the upgrade's own
    // bonus and not a total.
    if (hoveredUniqUpgradeSlot == 1) {
        s->refreshSmileIcon(true, upgrade->getIncomeBonus() + truncateToS32(s->getIncomeBonusPercent()));
        s->setSmileState(1);
    } else if (hoveredUniqUpgradeSlot == 3) {
        s->refreshRatingText(true, upgrade->getRatingBonus());
        s->setRatingTextState(true);
    }
    // The freeze keeps the preview on the badges; it lasts until the mouse leaves the upgrade
    // button, where onNodeUnhovered lifts it.
    s->setBadgesFrozen(true);
}

// ---- Hover and unhover ---------------------------------------------------------------------

bool GGamePlayScene::onNodeHovered(CEventNodeHovered* event)
{
    // Answers true for a control it knows and false for a plot, even though the plot's preview has
    // been shown by then.
    if (GBaseSceneNode::onNodeHovered(event))
        return true;
    BaseNode* h = event ? event->getGained() : nullptr;
    if (!h)
        return false;
    const HoverNames& n = names();
    GBuildingNode* s = level ? level->getSelectedBuilding() : nullptr;
    const GBuildingDescription* d = s ? s->getDescription() : nullptr;
    const GBuildingsConfiguration* catalogue = level ? level->getBuildingsConfiguration() : nullptr;
    const GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    GBuildingNode* plot = nodeCast<GBuildingNode>(h);
    if (plot)
        showFeatureEffectPreview(s, plot);
    // These two tooltips belong to plots and list items. They are hidden before the new target is
    // looked at, because previewPlot shows the right one again if a plot follows.
    if (incomeGuestsInfoNode)
        incomeGuestsInfoNode->setVisible(false);
    if (guestsInfoNode)
        guestsInfoNode->setVisible(false);

    const NameId name = h->getName();
    const core::vector3df at = tooltipAt(h);
    // Shared by the ordinary upgrade button and the two that choose a branch. The description must
    // not be null, which both callers test through previewUpgradeDescription.
    auto upgradeCost = [&](const GBuildingDescription* next) {
        showCostTooltip(at, L"%Hint_UpgradeBuildingTitle%", truncateToS32(next->getBuildMaterialsCost()),
                        next->getBuildWorkersCost(configuration), truncateToS32(next->getBuildRequiredRating()));
    };
    if (plot) {
        previewPlot(plot, event->getLost());
        return false;
    }
    if (name == n.upgradeButton) {
        if (s && d) {
            // The preview has to be remembered before showBuildingTabHint runs at the end of this
            // branch, because that call fills the panel from it. A building without a next level
            // stores null, and the panel shows the building itself.
            rememberUpgradePreview(catalogue ? catalogue->findBuilding(d->getNextLevelName()) : nullptr);
            if (previewUpgradeDescription)
                upgradeCost(previewUpgradeDescription);
        }
        showBuildingTabHint(h);
    } else if (name == n.uniqUpgradeButton) {
        showBuildingTabHint(h);
    } else if (name == n.uniqUpButtons[0] || name == n.uniqUpButtons[1] || name == n.uniqUpButtons[2]) {
        // The marker look is an upgrade not yet bought, so there is neither a cost nor an effect
        // to preview.
        if (!s || !d || templateOf(h) == n.markerTemplate)
            return true;
        // Slots count from 1 here because 0 means none, so the tables are read at slot - 1: the
        // third button gives slot 3 and uniqKinds[2]. The slot must be set before
        // showUniqUpgradesTabHint, which reads it.
        const s32 slot = name == n.uniqUpButtons[0] ? 1 : (name == n.uniqUpButtons[1] ? 2 : 3);
        const GUniqUpgradeDescription* upgrade =
            catalogue ? catalogue->findUniqUpgradeFor(n.uniqKinds[slot - 1], d->getName()) : nullptr;
        hoveredUniqUpgradeSlot = slot;
        if (upgrade)
            showCostTooltip(at, L"%Hint_UpgradeBuildingTitle%", truncateToS32(upgrade->getBuildMaterialsCost()),
                            upgrade->getBuildWorkersCost(configuration), 0);
        const NameId markers[3] = {n.incomeText, n.guestsText, n.ratingText};
        TextNode* marker = findChildAs<TextNode>(findChildAs(tab12, n.buildingInfoNode), markers[slot - 1]);
        // A figure already visible keeps its state; one that was hidden is shown and highlighted,
        // so the line the upgrade adds to stands out.
        if (marker && !marker->isVisible()) {
            marker->setVisible(true);
            marker->setState(n.highlight);
        }
        showUniqUpgradesTabHint(h, upgrade);
    } else if (name == n.backToBuildingButton) {
        showUniqUpgradesTabHint(h, nullptr);
    } else if (name == n.repairButton) {
        showBuildingTabHint(h);
        if (s && d)
            showCostTooltip(at, L"%Hint_RepairBuildingTitle%", truncateToS32(d->getRepairMaterialsCost()),
                            d->getRepairWorkersCost(), 0);
    } else if (name == n.cleanButton) {
        showBuildingTabHint(h);
        if (s && d)
            showWorkersTooltip(at, L"%Hint_CleanBuildingTitle%", d->getRepairWorkersCost());
    } else if (name == n.destroyButton) {
        showBuildingTabHint(h);
        if (s && d)
            showWorkersTooltip(at, L"%Hint_DestroyBuildingTitle%", d->getDestroyWorkersCost(configuration));
    } else if (name == n.buyButton || name == n.lowBallButton) {
        if (s && d) {
            const f32 price = name == n.buyButton ? s->getPrice() : s->getPrice() / lowBallDivisor;
            showMoneyTooltip(at, L"%Hint_BuyBuildingTitle%", true, rounded(price));
        }
        showBuyTabHint(h);
    } else if (name == n.acceptSellOfferButton || name == n.declineSellOfferButton) {
        showOfferTabHint(h);
    } else if (name == n.sellButton) {
        if (s && d)
            showMoneyTooltip(at, L"%Hint_SaleBuildingTitle%", false, rounded(s->getPrice()));
        // The sell button appears on both the empty-plot and the building panel, so both hints are
        // set and neither needs to know which panel is open.
        showEmptyPlotHint(h);
        showBuildingTabHint(h);
    } else if (name == n.activeFeature1Button) {
        showBuildingTabHint(h);
        if (s && d && !d->getActiveFeatures().empty() && !d->getActiveFeatures()[0].name.empty()) {
            showFeatureTooltip(at, d->getActiveFeatures()[0].name, 0);
            // The area is previewed only while the feature is not recharging, state 2. The old
            // highlights are cleared first so that two areas do not overlap.
            if (s->getFeatureState(0) != 2) {
                s->clearAllHighlights();
                s->showServeAreaEffects(d, true, true, 0);
            }
        }
    } else if (name == n.activeFeature2Button) {
        showBuildingTabHint(h);
        if (s && d && s->hasFeature(1) && d->getActiveFeatures().size() > 1 &&
            !d->getActiveFeatures()[1].name.empty())
            showFeatureTooltip(at, d->getActiveFeatures()[1].name, 0);
    } else if (name == n.customServeButton) {
        showBuildingTabHint(h);
        if (s && d) {
            // The button has two meanings, and the tooltip follows them: the price of restoring or
            // building while the building waits in this state, and otherwise the first feature
            // with its cost in money.
            if (s->getServiceState() == ESV_IDLE_SPECIAL) {
                const wchar_t* title = d->getType() == KindRuin
                                           ? L"%Hint_BuildingTabRestore%"
                                           : (d->getType() > EBT_DECORATION ? L"%Hint_BuildingTabBuild%" : L"");
                showCostTooltip(at, title, truncateToS32(d->getBuildMaterialsCost()),
                                d->getBuildWorkersCost(configuration), truncateToS32(d->getBuildRequiredRating()));
            } else if (!d->getActiveFeatures().empty() && !d->getActiveFeatures()[0].name.empty()) {
                showFeatureTooltip(at, d->getActiveFeatures()[0].name, rounded(d->getActiveFeatures()[0].moneyCost));
            }
        }
    } else if (name == n.backToBuildButton) {
        showAllBuildListHints(s);
    } else if (name == n.hotelsButton || name == n.joysButton || name == n.decorsButton ||
               name == n.factoriesButton) {
        showEmptyPlotHint(h);
    } else if (name == n.upgrade2Button || name == n.upgrade3Button) {
        // With the marker look the preview is skipped, but the hint below is still set, so the
        // player reads why the upgrade is not offered.
        if (s && d && templateOf(h) != n.markerTemplate) {
            // Upgrade2Button follows the first next level and Upgrade3Button the second, the same
            // pairing the press handler uses.
            const NameId next = name == n.upgrade2Button ? d->getNextLevelName() : d->getNextLevelName2();
            rememberUpgradePreview(catalogue ? catalogue->findBuilding(next) : nullptr);
            if (previewUpgradeDescription) {
                upgradeCost(previewUpgradeDescription);
                s->clearAllHighlights();
                s->showServeAreaEffects(previewUpgradeDescription, true, true, -1);
            }
        }
        showBuildingTabHint(h);
    } else if (name != n.skipTutorialButton) {
        // The skip button is known but needs no hint, so it falls through to true; a name not
        // handled above ends here with false.
        return false;
    }
    return true;
}

// Shows a plot's own effect while the mouse is on it. The previous preview is undone before its
// pointer is replaced, and the plot is remembered even when it has no description.
void GGamePlayScene::previewPlot(GBuildingNode* plot, BaseNode* previous)
{
    const HoverNames& n = names();
    const GBuildingDescription* description = plot->getDescription();
    if (previewBuilding)
        previewBuilding->previewDescription(nullptr);
    rememberPreview(plot, description);
    if (!description || !level)
        return;
    // The two agency kinds act on hotels or hostels across the level, so those buildings are
    // marked while a working agency is hovered. onNodeUnhovered removes the same marks.
    if (description->getType() == KindHotelAgency && plot->isWorking())
        level->highlightBuildingsOfType(EBT_HOTEL, true);
    else if (description->getType() == KindHostelAgency && plot->isWorking())
        level->highlightBuildingsNamed(n.hostel.getString(), true);
    // When the mouse goes straight from one plot to another, the area of the plot it left is
    // switched off here, before the new one is drawn.
    if (GBuildingNode* before = nodeCast<GBuildingNode>(previous)) {
        before->highlightServeArea(before->getDescription(), false, -1);
        before->setServeAreaVisible(false);
    }
    showBuildingInfoTooltip(description, plot);
    GBuildingNode* s = level->getSelectedBuilding();
    core::array<GBuildingNode*> covered;
    plot->getBuildingsInServeArea(description, covered);
    // No area is drawn for an empty building place, for a plot that covers nothing, or for the
    // selected plot, whose area is on show while it is selected.
    if (description->getDisplayName() == n.buildingPlace.getString() || covered.empty() || plot == s)
        return;
    plot->clearAllHighlights();
    if (s)
        s->clearAllHighlights();
    plot->showServeAreaEffects(description, true, true, -1);
}

bool GGamePlayScene::onNodeUnhovered(CEventNodeUnhovered* event)
{
    if (GBaseSceneNode::onNodeUnhovered(event))
        return true;
    BaseNode* h = event ? event->getLost() : nullptr;
    const HoverNames& n = names();
    GBuildingNode* s = level ? level->getSelectedBuilding() : nullptr;
    const GBuildingDescription* d = s ? s->getDescription() : nullptr;
    // With no plot under the mouse a waiting feature goes back to its enabled look, and without
    // one the cursor is switched off.
    showFeatureEffectPreview(s, nullptr);
    // Every tooltip of a control goes with the mouse.
    BaseNode* tooltips[] = {moneyInfoNode, materialsWorkersTooltip, materialsWorkersRatingTooltip, workersInfoNode,
                            featureInfoNode, featureInfoNodeWithMoney};
    for (BaseNode* tooltip : tooltips)
        if (tooltip)
            tooltip->setVisible(false);
    if (!h)
        return false;
    const NameId name = h->getName();
    GBuildingNode* plot = nodeCast<GBuildingNode>(h);
    if (name == n.hotelsBuildList || name == n.joysBuildList || name == n.decorsBuildList ||
        name == n.factoriesBuildList) {
        if (incomeGuestsInfoNode)
            incomeGuestsInfoNode->setVisible(false);
        if (guestsInfoNode)
            guestsInfoNode->setVisible(false);
        // The undoing reads both preview members, so it has to come before rememberPreview clears
        // them and releases their holds.
        if (previewBuilding) {
            previewBuilding->setServeAreaVisible(false);
            previewBuilding->highlightServeArea(previewDescription, false, -1);
            previewBuilding->previewDescription(nullptr);
        }
        if (s)
            s->previewDescription(nullptr);
        rememberPreview(nullptr, nullptr);
        if (s)
            s->clearAllHighlights();
        showAllBuildListHints(nullptr);
    } else if (name == n.buyMaterialsList) {
        showMaterialsTabHint(nullptr);
    } else if (name == n.trainWorkersList) {
        showWorkersTabHint(nullptr);
    } else if (name == n.sellButton) {
        showEmptyPlotHint(nullptr);
        showBuildingTabHint(nullptr);
    } else if (name == n.buyButton || name == n.lowBallButton) {
        showBuyTabHint(nullptr);
    } else if (name == n.acceptSellOfferButton || name == n.declineSellOfferButton) {
        showOfferTabHint(nullptr);
    } else if (name == n.upgradeButton || name == n.repairButton || name == n.cleanButton ||
               name == n.destroyButton || name == n.customServeButton || name == n.activeFeature1Button ||
               name == n.activeFeature2Button || name == n.uniqUpgradeButton || name == n.upgrade2Button ||
               name == n.upgrade3Button) {
        // Cleared before the hint is reset, so that the panel is filled from the building's own
        // description again.
        rememberUpgradePreview(nullptr);
        showBuildingTabHint(nullptr);
        if (s) {
            s->clearAllHighlights();
            // The serve area goes back to what the building covers at its present level, in place
            // of the area of a previewed upgrade or feature.
            s->showServeAreaEffects(d, true, true, -1);
        }
    } else if (name == n.uniqUpButtons[0] || name == n.uniqUpButtons[1] || name == n.uniqUpButtons[2]) {
        // The badges are unfrozen before they are refreshed further down with the building's real
        // figures.
        if (s)
            s->setBadgesFrozen(false);
        rememberUpgradePreview(nullptr);
        showUniqUpgradesTabHint(nullptr, nullptr);
        hoveredUniqUpgradeSlot = 0;
        clearInfoHighlights(findChildAs(tab12, n.buildingInfoNode));
        if (s) {
            if (BaseNode* featureText = s->findChild(BuildingContent::FeatureText))
                featureText->setVisible(false);
        }
        refreshNewMarker(h, NameId());
        // This mirrors the preview: the first slot changed the smile icon and the third the rating
        // text, so just these are put back. The second slot changed no badge.
        if (s && name == n.uniqUpButtons[0]) {
            s->refreshSmileIcon(false, truncateToS32(s->getIncomeBonusPercent()));
            s->setSmileState(0);
        } else if (s && name == n.uniqUpButtons[2]) {
            s->refreshRatingText(false, truncateToS32(s->getRating()));
            s->setRatingTextState(false);
        }
    } else if (name == n.backToBuildingButton) {
        showUniqUpgradesTabHint(nullptr, nullptr);
    } else if (name == n.backToBuildButton) {
        showAllBuildListHints(nullptr);
    } else if (name == n.hotelsButton || name == n.joysButton || name == n.decorsButton ||
               name == n.factoriesButton) {
        showEmptyPlotHint(nullptr);
    } else if (plot) {
        const GBuildingDescription* description = plot->getDescription();
        if (description && level && plot->isWorking()) {
            if (description->getType() == KindHotelAgency)
                level->highlightBuildingsOfType(EBT_HOTEL, false);
            else if (description->getType() == KindHostelAgency)
                level->highlightBuildingsNamed(n.hostel.getString(), false);
        }
        if (incomeGuestsInfoNode)
            incomeGuestsInfoNode->setVisible(false);
        if (guestsInfoNode)
            guestsInfoNode->setVisible(false);
        rememberPreview(nullptr, nullptr);
        core::array<GBuildingNode*> covered;
        if (description)
            plot->getBuildingsInServeArea(description, covered);
        // The same test as in previewPlot, so an area is taken down only where one could have been
        // put up. The selected building then gets back the highlights that the preview cleared.
        if (!covered.empty() && plot != s) {
            plot->highlightServeArea(description, false, -1);
            plot->setServeAreaVisible(false);
            if (s) {
                s->clearAllHighlights();
                s->showServeAreaEffects(d, true, true, -1);
            }
        }
    } else {
        return false;
    }
    return true;
}

bool GGamePlayScene::onListItemHovered(CEvent* event)
{
    if (GBaseSceneNode::onListItemHovered(event))
        return true;
    // The event is cast without a test, so the caller must pass a list-item event or null.
    CEventListItem* item = static_cast<CEventListItem*>(event);
    ListNode* list = item ? nodeCast<ListNode>(item->getControl()) : nullptr;
    if (!list)
        return false;
    const HoverNames& n = names();
    const s32 index = item->getIndex();
    const NameId name = list->getName();
    if (name == n.buyMaterialsList || name == n.trainWorkersList) {
        const bool materials = name == n.buyMaterialsList;
        // A negative time left means that nothing is on its way; exactly 0 still counts as a
        // delivery. While one runs, the hint is not replaced by an offer that cannot be ordered
        // yet.
        const bool delivering = level && (materials ? level->getMaterialsDeliveryLeft() >= 0.f
                                                    : level->getWorkersDeliveryLeft() >= 0.f);
        if (!delivering) {
            const GDeliveryOffer* offer = dynamic_cast<const GDeliveryOffer*>(list->getItemUserData(index));
            if (materials)
                showMaterialsTabHint(offer, list->isItemEnabled(index));
            else
                showWorkersTabHint(offer, list->isItemEnabled(index));
        }
        return true;
    }
    if (name != n.hotelsBuildList && name != n.joysBuildList && name != n.decorsBuildList &&
        name != n.factoriesBuildList)
        return false;
    GBuildingNode* s = level ? level->getSelectedBuilding() : nullptr;
    if (!s)
        return true;
    const GBuildingDescription* x = dynamic_cast<const GBuildingDescription*>(list->getItemUserData(index));
    const GBuildingDescription* d = s->getDescription();
    // An item without a building is the way back, so the preview is undone as if the mouse had
    // left the list, and the general hints return.
    if (!x) {
        if (incomeGuestsInfoNode)
            incomeGuestsInfoNode->setVisible(false);
        if (guestsInfoNode)
            guestsInfoNode->setVisible(false);
        if (previewBuilding) {
            previewBuilding->previewDescription(nullptr);
            previewBuilding->clearAllHighlights();
        }
        rememberPreview(nullptr, nullptr);
        s->highlightServeArea(d, false, -1);
        showAllBuildListHints(nullptr);
        return true;
    }
    // Only a plot still at level 0 can be built on, so for a building that already stands no
    // preview is put over it.
    if (!d || d->getLevel() != 0)
        return true;
    // Remembered before the plot is changed, so that onNodeUnhovered knows which plot and which
    // description to undo.
    rememberPreview(s, x);
    const s32 element = list->getElementIndex(index);
    // The element's position is relative to the list, so the list's own x is added: an element at
    // 40 in a list at 300 puts the tooltip at 340.
    const core::vector3df at(list->getElementPosition(element).X + list->getPosition().X, TooltipY, 0.f);
    Dictionary* texts = dictionary();
    showCostTooltip(at, texts ? texts->getText(x->getDisplayName()) : core::stringw(),
                    rounded(x->getBuildMaterialsCost()), x->getBuildWorkersCost(level->getLevelConfiguration()),
                    rounded(x->getBuildRequiredRating()));
    // If the effects on show already belong to this plot and it is not an empty place, making the
    // area visible is enough; otherwise the old highlights are replaced by those of the hovered
    // building.
    if (s->getShownEffectsName() == d->getName() && d->getDisplayName() != n.buildingPlace.getString()) {
        s->setServeAreaVisible(true);
    } else {
        s->clearAllHighlights();
        s->showServeAreaEffects(x, true, true, -1);
    }
    s->previewDescription(x);
    const GLevelConfiguration* configuration = level->getLevelConfiguration();
    // The truck station can remove pollution when the level's modifier says so. The smoke is
    // therefore shown without its effect while that building is previewed.
    if (x->getName() == n.truckStation && configuration && configuration->getModifiers().truckStationRemovesPollution &&
        s->getTemplateRoot()) {
        if (BaseNode* smoke = s->getTemplateRoot()->findChild(n.smoke, 1))
            smoke->setState(n.noEffect);
    }
    // Entertainment and decorations are previewed without a smile icon, and freezing the badges
    // keeps a refresh from bringing it back.
    if (x->getType() == KindEntertainment || x->getType() == EBT_DECORATION) {
        if (BaseNode* smile = s->findChild(BuildingContent::SmileIcon))
            smile->setVisible(false);
        s->setBadgesFrozen(true);
    }
    // The list's name decides the kind and the tab together, in the same pairing as
    // showAllBuildListHints. The last case is the factories, since other names have returned
    // above.
    if (name == n.hotelsBuildList)
        showBuildListHint(0, tab1, x, s);
    else if (name == n.joysBuildList)
        showBuildListHint(2, tab3, x, s);
    else if (name == n.decorsBuildList)
        showBuildListHint(3, tab4, x, s);
    else
        showBuildListHint(1, tab2, x, s);
    return true;
}

bool GGamePlayScene::onListItemUnhovered(CEvent* event)
{
    if (GBaseSceneNode::onListItemUnhovered(event))
        return true;
    CEventListItem* item = static_cast<CEventListItem*>(event);
    ListNode* list = item ? nodeCast<ListNode>(item->getControl()) : nullptr;
    // Moving between items refreshes just the marker of the item that was left. The building
    // preview is replaced by the next item's hover, or undone by onNodeUnhovered when the mouse
    // leaves the whole list.
    if (list)
        refreshNewMarker(list->getElement(list->getElementIndex(item->getIndex())), NameId());
    return false;
}

} // namespace game
