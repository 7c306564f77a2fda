// The screen's commands: what each button, build-list item and key does.
// Nearly every command is one action of the running level on the selected
// building; the level checks and pays, and refuses by answering false, in
// which case nothing on the screen changes. After a successful action the
// panel that shows the building is refreshed and the action's cue plays.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GLevelObjectivesScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/SoundCueNames.h"

#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/TabSceneNode.h"

namespace game {

namespace {

// Tabs of the action panel.
enum ETab : s32 {
    // Values are tab indexes counted from 0, while the panel members in the hover code count from
    // 1: TAB_HOTELS 0 is tab1, TAB_BUILDING 6 is tab7 and TAB_UNIQ_UPGRADES 11 is tab12. The first
    // four also serve as the build-list kind, so renumbering one changes both uses.
    TAB_HOTELS = 0,
    TAB_FACTORIES = 1,
    TAB_JOYS = 2,
    TAB_DECORS = 3,
    TAB_BUILDING = 6,
    TAB_EMPTY_PLOT = 10,
    TAB_UNIQ_UPGRADES = 11,
};

// Kinds of the building's bonus pop-up.
enum EBonusPopup : s32 {
    // The bonus kinds follow the order of the unique-upgrade slots, because the press handler adds
    // the slot to POPUP_INCOME: slot 2 gives 1 + 2 = 3, POPUP_RATING.
    POPUP_HIDDEN = 0,
    POPUP_INCOME = 1,
    POPUP_GUESTS = 2,
    POPUP_RATING = 3,
};

// The four arrays of three run in parallel. Slot 0 joins UniqUp1Button, UniqUpgrade1, Up1 and
// UpgradedHotel_money, so an entry has to be moved in all four together.
struct CommandNames {
    NameId menuButton{"MenuButton"};
    NameId helpButton{"HelpButton"};
    NameId hotelsButton{"HotelsButton"};
    NameId joysButton{"JoysButton"};
    NameId decorsButton{"DecorsButton"};
    NameId factoriesButton{"FactoriesButton"};
    NameId backToBuildButton{"BackToBuildButton"};
    NameId destroyButton{"DestroyButton"};
    NameId upgradeButton{"UpgradeButton"};
    NameId uniqUpButtons[3]{NameId("UniqUp1Button"), NameId("UniqUp2Button"), NameId("UniqUp3Button")};
    NameId uniqUpgrades[3]{NameId("UniqUpgrade1"), NameId("UniqUpgrade2"), NameId("UniqUpgrade3")};
    NameId uniqUpTypes[3]{NameId("Up1"), NameId("Up2"), NameId("Up3")};
    NameId uniqUpCues[3]{NameId("UpgradedHotel_money"), NameId("UpgradedHotel_people"),
                         NameId("UpgradedHotel_rating")};
    NameId uniqUpgradeButton{"UniqUpgradeButton"};
    NameId backToBuildingButton{"BackToBuildingButton"};
    NameId abortButton{"AbortButton"};
    NameId repairButton{"RepairButton"};
    NameId cleanButton{"CleanButton"};
    NameId sellButton{"SellButton"};
    NameId buyButton{"BuyButton"};
    NameId lowBallButton{"LowBallButton"};
    NameId acceptSellOfferButton{"AcceptSellOfferButton"};
    NameId declineSellOfferButton{"DeclineSellOfferButton"};
    NameId skipTutorialButton{"SkipTutorialButton"};
    NameId goalsButton{"GoalsButton"};
    NameId customServeButton{"CustomServeButton"};
    NameId activeFeature1Button{"ActiveFeature1Button"};
    NameId activeFeature2Button{"ActiveFeature2Button"};
    NameId upgrade2Button{"Upgrade2Button"};
    NameId upgrade3Button{"Upgrade3Button"};

    NameId hotelsBuildList{"HotelsBuildList"};
    NameId joysBuildList{"JoysBuildList"};
    NameId decorsBuildList{"DecorsBuildList"};
    NameId factoriesBuildList{"FactoriesBuildList"};
    NameId buyMaterialsList{"BuyMaterialsList"};
    NameId trainWorkersList{"TrainWorkersList"};

    NameId disableBroken{"DisableBroken"};
    NameId instantUpgrade{"InstantUpgrade"};
    NameId navFrom{"NavFrom"};
    NameId navTo{"NavTo"};
    NameId smileIcon{"SmileIcon"};
    NameId upgradedHotel{"UpgradedHotel"};
};

// The table is built on the first call and not during the program's static initialisation, so its
// names do not depend on the order in which globals are set up.
const CommandNames& commandNames()
{
    static const CommandNames n;
    return n;
}

constexpr const wchar_t* InGameMenuFile = SceneFiles::InGameMenu;
constexpr const wchar_t* HelpFile = SceneFiles::Help;
constexpr const wchar_t* ObjectivesFile = SceneFiles::LevelObjectives;

// Key codes of the developer keys.
enum EDeveloperKey : s32 {
    DEV_KEY_END_LEVEL = 69,      // E
    DEV_KEY_BREAK = 75,          // K
    DEV_KEY_LEVEL_VISIBLE = 76,  // L
    DEV_KEY_RAIN = 82,           // R
    DEV_KEY_MATERIALS = 106,     // numpad *
    DEV_KEY_MONEY_UP = 107,      // numpad +
    DEV_KEY_WORKER = 111,        // numpad /
    DEV_KEY_SAVE = 113,          // F2
    DEV_KEY_LOAD = 114,          // F3
    DEV_KEY_MONEY_DOWN = 189,    // minus
};
constexpr s32 ESCAPE_KEY = 27;

void hide(BaseNode* node)
{
    if (node)
        node->setVisible(false);
}

} // namespace

// The lists are built from the same table the commands use, so a renamed button or cue changes in
// both places at once. A command that opens a further window or plays a further cue has to be
// added here by hand.
GGamePlayScene::ContentNames GGamePlayScene::getCommandContentNames()
{
    const CommandNames& n = commandNames();
    ContentNames names;
    for (const wchar_t* file :
         {InGameMenuFile, HelpFile, ObjectivesFile, SceneFiles::LevelCompleted, SceneFiles::AchievementUnlocked})
        names.sceneFiles.push_back(core::stringw(file));
    for (const NameId& cue : n.uniqUpCues)
        names.cues.push_back(cue);
    names.cues.push_back(n.upgradedHotel);
    names.cues.push_back(SoundCues::LevelCompleted);
    names.cues.push_back(SoundCues::AchievementUnlocked);
    for (const NameId& button : {n.menuButton, n.helpButton, n.goalsButton})
        names.commandBarButtons.push_back(button);
    names.buildingChildren.push_back(n.smileIcon);
    return names;
}

// After a press the mouse still rests on the button, so the unhover that hides these tooltips has
// not come yet. Without this call the cost of work already started would stay on show.
void GGamePlayScene::hideCostTooltipsOnCommand()
{
    hide(materialsWorkersTooltip);
    hide(materialsWorkersRatingTooltip);
}

// The same building is given as the old and the new selection, so the change handler runs again
// although the selection has not moved.
void GGamePlayScene::refreshSelectionOnCommand(GBuildingNode* building)
{
    RefPtr<GBuildingChangedEvent> event(new GBuildingChangedEvent(GBuildingRef(building), GBuildingRef(building)));
    onBuildingChanged(event.get());
}

void GGamePlayScene::setActionTabOnCommand(s32 index)
{
    if (actionsTabScene)
        actionsTabScene->setActiveTab(index, false);
}

// Answers whether the window was opened. The window comes with a reference this method has to give
// back, so every path past the null test must reach the drop, also when the node is of another
// type.
bool GGamePlayScene::openGoalsWindow()
{
    const CommandNames& n = commandNames();
    CContentManager* content = gameContent();
    if (!content)
        return false;
    BaseNode* window = content->getSceneNode(core::stringw(ObjectivesFile));
    if (!window) {
        logError(core::stringw(L"The level's goals window could not be had: ") + ObjectivesFile);
        return false;
    }
    bool opened = false;
    if (GLevelObjectivesScene* objectives = nodeCast<GLevelObjectivesScene>(window)) {
        objectives->setLevelScene(level.get());
        opened = navigateTo(objectives, true, n.navFrom, n.navTo);
    }
    window->drop();
    return opened;
}

// The base class is asked first, then come the effects a press has whatever it hit, and then the
// name is matched. The build, upgrade and repair branches answer true even when the level refuses,
// because the button was recognised.
bool GGamePlayScene::onNodePressed(CEventNodePressed* event)
{
    if (GBaseSceneNode::onNodePressed(event))
        return true;
    const CommandNames& n = commandNames();
    GBuildingNode* selected = level ? level->getSelectedBuilding() : nullptr;

    // Any press closes the tip on show and ends a click feature that waits
    // for its target.
    if (tipWindow && tipWindow->isVisible() && tipCountdown > 0) {
        tipCountdown = 0;
        tipWindow->setState(n.navFrom);
    }
    // State 1 is a feature that is switched on and waiting. A press that gets this far sends it
    // into its recharge even when it lands on an unrelated button.
    if (selected) {
        if (selected->getFeatureStateByName(n.disableBroken) == 1)
            selected->startFeatureRechargeByName(n.disableBroken);
        if (selected->getFeatureStateByName(n.instantUpgrade) == 1)
            selected->startFeatureRechargeByName(n.instantUpgrade);
    }
    showFeatureEffectPreview(nullptr, nullptr);

    const NameId name = pressedName(event);
    if (name == NameId())
        return false;
    GGameLevelScene* const L = level.get();
    // S is set only when L is, so a branch that has tested S may use L without a test of its own.
    // The branches that can work without a selected building test L themselves.
    GBuildingNode* const S = L ? selected : nullptr;

    if (name == n.menuButton) {
        navigateToFile(core::stringw(InGameMenuFile), true, n.navFrom, n.navTo);
        return true;
    }
    if (name == n.helpButton) {
        navigateToFile(core::stringw(HelpFile), true, n.navFrom, n.navTo);
        return true;
    }
    struct BuildTab {
        NameId button;
        s32 kind;
        BaseNode* list;
    };
    const BuildTab buildTabs[] = {
        {n.hotelsButton, TAB_HOTELS, hotelsList},
        {n.joysButton, TAB_JOYS, joysList},
        {n.decorsButton, TAB_DECORS, decorsList},
        {n.factoriesButton, TAB_FACTORIES, factoriesList},
    };
    for (const BuildTab& tab : buildTabs) {
        if (name != tab.button)
            continue;
        // The list is filled after the tab is switched, and the hint then goes back to the tab's
        // general text because neither a description nor a building is passed: kind 0 ends with
        // %Hint_BuildTab_Hotels%.
        setActionTabOnCommand(tab.kind);
        refreshBuildList(tab.kind);
        showBuildListHint(tab.kind, tab.list ? tab.list->getParent() : nullptr, nullptr, nullptr);
        return true;
    }
    if (name == n.backToBuildButton) {
        setActionTabOnCommand(TAB_EMPTY_PLOT);
        refreshEmptyPlotPanel();
        showEmptyPlotHint(nullptr);
        return true;
    }
    if (name == n.destroyButton) {
        if (S) {
            // The pop-up is closed before the level is asked, so it is gone even when the
            // demolition is refused.
            S->showBonusPopup(POPUP_HIDDEN, false);
            if (L->destroyBuilding(S))
                hide(workersInfoNode);
        }
        return true;
    }
    if (name == n.upgradeButton) {
        if (S && L->upgradeBuilding(S, false)) {
            hideCostTooltipsOnCommand();
            // showBuildingTabHint prefers this description to the building's own, so it is cleared
            // before the panel is refreshed. The counted hold beside it stays until the hover code
            // remembers the next preview.
            previewUpgradeDescription = nullptr;
            refreshBuildingPanel();
            playSound(n.upgradedHotel);
        }
        return true;
    }
    for (u32 slot = 0; slot < 3; ++slot) {
        if (name != n.uniqUpButtons[slot])
            continue;
        GLevelUpgradeState* upgrades = L ? L->getLevelUpgradeState() : nullptr;
        // Having bought the upgrade and being able to build it in this level are separate
        // conditions. buildUniqUpgrade stands last because it acts, and the tests before it keep
        // it from running for an upgrade that was not bought.
        if (S && upgrades && upgrades->isUpgradeBought(n.uniqUpgrades[slot]) &&
            L->buildUniqUpgrade(S, n.uniqUpTypes[slot])) {
            hideCostTooltipsOnCommand();
            setActionTabOnCommand(TAB_BUILDING);
            hoveredUniqUpgradeSlot = 0;
            refreshBuildingPanel();
            showBuildingTabHint(nullptr);
            S->showBonusPopup(static_cast<s32>(POPUP_INCOME + slot), true);
            // Hovering the button may have left a promised value and the preview state on a badge,
            // so the real figure and the normal state are put back: the smile icon for slot 0, the
            // rating text for slot 2. Slot 1 previews no badge and needs nothing.
            if (slot == 0) {
                S->refreshSmileIcon(true, static_cast<s32>(S->getIncomeBonusPercent()));
                S->setSmileState(0);
            } else if (slot == 2) {
                S->refreshRatingText(false, static_cast<s32>(S->getRating()));
                S->setRatingTextState(false);
            }
            refreshNewMarker(event->getControl(), NameId());
            playSound(n.uniqUpCues[slot]);
        }
        return true;
    }
    if (name == n.uniqUpgradeButton) {
        setActionTabOnCommand(TAB_UNIQ_UPGRADES);
        refreshUniqUpgradesPanel();
        showUniqUpgradesTabHint(nullptr, nullptr);
        return true;
    }
    if (name == n.backToBuildingButton) {
        setActionTabOnCommand(TAB_BUILDING);
        refreshBuildingPanel();
        showBuildingTabHint(nullptr);
        return true;
    }
    if (name == n.abortButton) {
        if (!S)
            return true;
        const s32 state = S->getState();
        if (state != 1 && state != 2 && state != 3 && state != 6)
            return true;
        // The cancel comes first because the steps after it read the building again: the serve
        // area is drawn for the description the building has once the task is gone.
        S->cancelTask();
        S->clearAllHighlights();
        S->showServeAreaEffects(S->getDescription(), false, false, -1);
        S->refreshFeatureText();
        if (!S->getCanBeBroken())
            S->setShieldVisible(true);
        // The preview is taken off its plot before the pointers are cleared, since previewBuilding
        // is what leads to that plot.
        if (previewBuilding) {
            previewBuilding->previewDescription(nullptr);
            previewBuilding = nullptr;
            previewDescription = nullptr;
        }
        refreshSelectionOnCommand(S);
        L->recalculate();
        return true;
    }
    if (name == n.repairButton || name == n.cleanButton) {
        if (S && (name == n.repairButton ? L->repairBuilding(S) : L->cleanBuilding(S)))
            hide(materialsWorkersTooltip);
        return true;
    }
    if (name == n.sellButton) {
        if (S && S->isOwned()) {
            // One button puts the building on sale and takes it off. The flag is read again
            // afterwards, so with canInstantSell a building that this press put on sale is sold at
            // once, while one just taken off sale is left alone.
            S->setOnSale(!S->isOnSale(), 0, 1.0f, true);
            const GLevelConfiguration* configuration = L->getLevelConfiguration();
            if (S->isOnSale() && configuration && configuration->getModifiers().canInstantSell) {
                L->sellBuilding(S);
                checkMoneyAchievements();
            }
            L->recalculate();
            S->notifyChanged();
        }
        return true;
    }
    if (name == n.buyButton || name == n.lowBallButton) {
        if (!S)
            return true;
        const bool lowBall = name == n.lowBallButton;
        // The price is divided by this: 1 leaves it whole, and a divisor of 2 would halve it. The
        // price tooltip and the buy hint divide by lowBallDivisor too and have to stay in step.
        const f32 divisor = lowBall ? lowBallDivisor : 1.0f;
        if (!L->canBuy(S, divisor))
            return true;
        const bool bought = lowBall ? L->lowBallBuilding(S, divisor) : L->buyBuilding(S);
        if (bought) {
            hide(moneyInfoNode);
            refreshSelectionOnCommand(S);
        } else if (lowBall) {
            // A low offer can fail even after canBuy has agreed. The buy panel is then rebuilt,
            // and the hint is chosen for the pressed button because the mouse is still on it.
            refreshBuyPanel();
            showBuyTabHint(event->getControl());
        }
        return true;
    }
    if (name == n.acceptSellOfferButton) {
        if (S && S->isOwned() && L->acceptBuyRequest(S)) {
            refreshSelectionOnCommand(S);
            checkMoneyAchievements();
        }
        // The offer, tutorial and goals branches answer false even when they have done their work,
        // so false from this method does not mean that nothing happened.
        return false;
    }
    if (name == n.declineSellOfferButton) {
        if (S && S->isOwned()) {
            S->restartSaleTimer();
            refreshSelectionOnCommand(S);
        }
        return false;
    }
    if (name == n.skipTutorialButton) {
        if (!tutorial)
            return false;
        Parameters* player = activePlayer();
        // Tips and the tutorial are switched off separately, each with its own profile setting,
        // and the kind of hint on show decides which of them the press means.
        if (tutorial->isCurrentHintTip()) {
            tutorial->setNoTips();
            if (player)
                player->setBool("ShowTipsOn", false);
        } else {
            tutorial->toggleSkipPrompt();
            if (player)
                player->setBool("ShowTutorialOn", false);
        }
        // A failed save is only logged. The choice already holds for the running tutorial, and the
        // press still goes on to resume a paused level.
        if (player && !player->save())
            logWarning("Gameplay: the tutorial choice could not be saved in the player's profile");
        if (L && L->isPaused()) {
            RefPtr<GPauseRequestEvent> resume(new GPauseRequestEvent(false));
            deliverGameEvent(L, resume.get());
        }
        return false;
    }
    if (name == n.goalsButton) {
        openGoalsWindow();
        return false;
    }
    if (name == n.customServeButton) {
        if (!S)
            return true;
        const GBuildingDescription* description = S->getDescription();
        if (description && description->getType() >= 4) {
            // In service state 3 the button restores the building; in other states it starts the
            // feature in slot 0. The cost tooltips go only after a successful restoration.
            if (S->getServiceState() == 3) {
                if (L->restoreBuilding(S))
                    hideCostTooltipsOnCommand();
            } else {
                L->activateFeature(S, 0);
            }
        }
        // An ordinary building would be served here; no building of the
        // simulation ever needs a service, and the level has no such action.
        return true;
    }
    if (name == n.activeFeature1Button || name == n.activeFeature2Button) {
        if (S) {
            L->activateFeature(S, name == n.activeFeature1Button ? 0 : 1);
            refreshBuildingPanel();
        }
        return true;
    }
    if (name == n.upgrade2Button || name == n.upgrade3Button) {
        const GBuildingDescription* description = S ? S->getDescription() : nullptr;
        if (!description)
            return true;
        const bool second = name == n.upgrade3Button;
        // The name is read before the upgrade, while the description is still that of the present
        // level. It then serves both the test for a bought upgrade and the catalogue lookup.
        const NameId next = second ? description->getNextLevelName2() : description->getNextLevelName();
        GLevelUpgradeState* upgrades = L->getLevelUpgradeState();
        if (!upgrades || !upgrades->isUpgradeBought(next) || !L->upgradeBuilding(S, second))
            return true;
        GBuildingsConfiguration* catalogue = L->getBuildingsConfiguration();
        if (const GBuildingDescription* upgraded = catalogue ? catalogue->findBuilding(next) : nullptr) {
            S->clearAllHighlights();
            S->showServeAreaEffects(upgraded, false, false, -1);
        }
        previewUpgradeDescription = nullptr;
        hideCostTooltipsOnCommand();
        refreshBuildingPanel();
        return true;
    }
    return false;
}

bool GGamePlayScene::onListItemPressed(CEvent* event)
{
    if (GBaseSceneNode::onListItemPressed(event))
        return true;
    CEventListItem* item = dynamic_cast<CEventListItem*>(event);
    ListNode* list = item ? nodeCast<ListNode>(item->getControl()) : nullptr;
    if (!list)
        return false;
    const CommandNames& n = commandNames();
    const NameId name = list->getName();
    const s32 index = item->getIndex();

    if (name == n.hotelsBuildList || name == n.joysBuildList || name == n.decorsBuildList ||
        name == n.factoriesBuildList) {
        const GBuildingDescription* description = dynamic_cast<GBuildingDescription*>(list->getItemUserData(index));
        GBuildingNode* selected = level ? level->getSelectedBuilding() : nullptr;
        if (!description || !selected)
            return true;
        if (!level->buildBuilding(selected, description))
            return true;
        // The preview has become a real building, so it is forgotten and not undone. Leaving the
        // list tests previewBuilding, and with the pointer still set it would act on the plot as
        // if a preview were showing.
        previewBuilding = nullptr;
        previewDescription = nullptr;
        hideCostTooltipsOnCommand();
        setActionTabOnCommand(TAB_BUILDING);
        refreshBuildingPanel();
        selected->clearAllHighlights();
        selected->showServeAreaEffects(description, false, false, -1);
        if (description->getType() == 2 || description->getType() == 3)
            hide(findChildAs(selected, n.smileIcon));
        // The event carries an item index, which has to be turned into an element index before the
        // element can be fetched.
        refreshNewMarker(list->getElement(list->getElementIndex(index)), NameId());
        return true;
    }
    if (name == n.buyMaterialsList || name == n.trainWorkersList) {
        const bool materialsOffer = name == n.buyMaterialsList;
        const GDeliveryOffer* offer = dynamic_cast<GDeliveryOffer*>(list->getItemUserData(index));
        if (!offer || !level)
            return true;
        if (!(materialsOffer ? level->buyMaterials(offer) : level->buyWorkers(offer)))
            return true;
        if (BaseProgressBarNode* progress = materialsOffer ? materialsProgress : workersProgress) {
            // The bar starts again from zero with the full delivery time as its end, so it
            // measures the order just placed.
            progress->setMaxValue(materialsOffer ? level->getMaterialsDeliveryTime() : level->getWorkersDeliveryTime());
            progress->setValue(0.f);
        }
        return true;
    }
    return false;
}

bool GGamePlayScene::onKeyUp(CEventInputKeyUp* event)
{
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    if (!event)
        return false;
    const CommandNames& n = commandNames();
    const s32 key = event->getVirtualKey();
    if (key == ESCAPE_KEY) {
        // Escape is handled above the developer test, so it opens the menu for ordinary players
        // too.
        navigateToFile(core::stringw(InGameMenuFile), true, n.navFrom, n.navTo);
        return true;
    }
    // The other keys are the developer's, and only a developer build that
    // has been switched on has them.
    GGameContext* context = getGameContext();
    if (!context || !context->isDeveloperMode())
        return false;
    GGameLevelScene* const L = level.get();
    switch (key) {
    case DEV_KEY_END_LEVEL:
        levelEndRequested = true;
        finishLevel(event->isShiftDown());
        return true;
    case DEV_KEY_BREAK:
        if (L) {
            // One key sends both requests, first to break a building and then to dirty one. The
            // counted pointers hold the events while the level handles them.
            RefPtr<GBrokenBuildingRequestEvent> broken(new GBrokenBuildingRequestEvent);
            L->onEvent(broken.get());
            RefPtr<GDirtyBuildingRequestEvent> dirty(new GDirtyBuildingRequestEvent);
            L->onEvent(dirty.get());
        }
        return true;
    case DEV_KEY_LEVEL_VISIBLE:
        if (L)
            L->setVisible(!L->isVisible());
        return true;
    case DEV_KEY_RAIN:
        if (L) {
            RefPtr<GWeatherRequestEvent> rain(new GWeatherRequestEvent(30000, 30000));
            L->onEvent(rain.get());
        }
        return true;
    case DEV_KEY_MATERIALS:
        if (L) {
            L->setMaterials(L->getMaterials() + 1000.f);
            refreshHud();
        }
        return true;
    case DEV_KEY_MONEY_UP:
    case DEV_KEY_MONEY_DOWN:
        if (L) {
            L->setMoney(L->getMoney() + (key == DEV_KEY_MONEY_UP ? 100000.f : -100000.f));
            refreshHud();
        }
        return true;
    case DEV_KEY_WORKER:
        if (L) {
            L->setFreeWorkers(L->getFreeWorkers() + 1);
            refreshHud();
        }
        return true;
    case DEV_KEY_SAVE:
        saveGame();
        return true;
    case DEV_KEY_LOAD:
        loadGame();
        return true;
    default:
        return false;
    }
}

} // namespace game
