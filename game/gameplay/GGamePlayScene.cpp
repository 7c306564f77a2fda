/*
 * Drives the gameplay screen: binds the HUD nodes, starts a level, and keeps panels, clock,
 * tutorial and tips in step with it. startLevel() builds the level's data and hands the level to
 * its own scene manager, which onSceneChanging() then attaches under this screen. Game events
 * refresh the panels through the event map, while update() polls what changes with time. Opening
 * another window is spread over frames: a scene switch or event only records a flag such as
 * returnKind or levelEndDeferred, and update() acts on it once this screen is current. The level,
 * the tutorial controller and these flags are shared state that forgetPreviousLevel() must reset
 * before another level is taken.
 */
#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GLevelObjectivesScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GEllipseNodes.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelPaths.h"
#include "game/ui/GameContent.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>

namespace game {

namespace {

// The pages of "ActionsTabScene".
enum EActionTab : s32 {
    // Each value is the position of its page in the tabs array of bindChildren(), so ETAB_BUILDING
    // (6) is the node "Tab7", kept in tab7. The first four values also index the list array in
    // refreshBuildList(), so reordering them means changing both arrays.
    ETAB_HOTELS = 0,
    ETAB_FACTORIES = 1,
    ETAB_JOYS = 2,
    ETAB_DECORS = 3,
    ETAB_MATERIALS = 4,
    ETAB_WORKERS = 5,
    ETAB_BUILDING = 6,
    ETAB_BUY = 7,
    ETAB_LEVEL_INFO = 8,
    ETAB_OFFER = 9,
    ETAB_EMPTY_PLOT = 10,
    ETAB_UNIQ_UPGRADES = 11,
};

// A service building with active features (truck station, agencies).
constexpr s32 EBT_SERVICE = 1;
// The sound group of the level's ambience, traffic and building work.
constexpr s32 LEVEL_SOUND_GROUP = 2;
// Compared with the screen's scene time in update(), and musicStarted then keeps the cue from
// being played again.
constexpr u32 MUSIC_DELAY_MS = 2000;
// The warning sounds this long before the silver time runs out.
constexpr s32 ALMOST_END_MS = 15000;
// A tip stays this long; after it closes, the next waits at least this.
constexpr s32 TIP_SHOWN_MS = 10000;
// updateLevelTips() puts this into the same countdown as TIP_SHOWN_MS, so the pause is counted
// from the moment the tip closes, not from when it opened.
constexpr s32 TIP_PAUSE_MS = 30000;

// Holds the node, state and template names the screen looks up, so each NameId is built from its
// string once. Several names occur under more than one parent, such as "RatingNode" and
// "GoalsNode" in both the game menu and Tab9, or "HintText" in several tabs. The parent passed to
// the lookup decides which node is meant.
struct GamePlayNames {
    NameId scene{"Scene"};
    NameId gameMenu{"GameMenu"};
    NameId moneyNode{"MoneyNode"};
    NameId moneyText{"MoneyText"};
    NameId bankCount{"BankCount"};
    NameId incomeText{"IncomeText"};
    NameId progressBar{"ProgressBar"};
    NameId ratingNode{"RatingNode"};
    NameId ratingText{"RatingText"};
    NameId guestsText{"GuestsText"};
    NameId timeNode{"TimeNode"};
    NameId ellipseGold{"EllipseGold"};
    NameId ellipseSilver{"EllipseSilver"};
    NameId timeText{"TimeText"};
    NameId targetTimeText{"TargetTimeText"};
    NameId longArrow{"LongArrow"};
    NameId goalsNode{"GoalsNode"};
    NameId actionsTabScene{"ActionsTabScene"};
    NameId tabs[12]{NameId("Tab1"), NameId("Tab2"), NameId("Tab3"),  NameId("Tab4"),
                    NameId("Tab5"), NameId("Tab6"), NameId("Tab7"),  NameId("Tab8"),
                    NameId("Tab9"), NameId("Tab10"), NameId("Tab11"), NameId("Tab12")};
    NameId hotelsBuildList{"HotelsBuildList"};
    NameId joysBuildList{"JoysBuildList"};
    NameId decorsBuildList{"DecorsBuildList"};
    NameId factoriesBuildList{"FactoriesBuildList"};
    NameId progressNode{"ProgressNode"};
    NameId buttonsNode{"ButtonsNode"};
    NameId hintText{"HintText"};
    NameId stars[6]{NameId("Star1"), NameId("Star2"), NameId("Star3"),
                    NameId("Star4"), NameId("Star5"), NameId("Star6")};
    NameId goals[4]{NameId("Goal1"), NameId("Goal2"), NameId("Goal3"), NameId("Goal4")};
    NameId materialsAmountTabText{"MaterialsAmountTabText"};
    NameId chipsMaterial{"ChipsMaterial"};
    NameId materialsProgress{"MaterialsProgress"};
    NameId workersAmountTabText{"WorkersAmountTabText"};
    NameId chipsWorkers{"ChipsWorkers"};
    NameId workersProgress{"WorkersProgress"};
    NameId incomeGuestsInfoNode{"IncomeGuestsInfoNode"};
    NameId guestsInfoNode{"GuestsInfoNode"};
    NameId materialsWorkersTooltipNode{"MaterialsWorkersTooltipNode"};
    NameId materialsWorkersRatingTooltipNode{"MaterialsWorkersRatingTooltipNode"};
    NameId workersInfoNode{"WorkersInfoNode"};
    NameId moneyInfoNode{"MoneyInfoNode"};
    NameId featureInfoNode{"FeatureInfoNode"};
    NameId featureInfoNodeWithMoney{"FeatureInfoNodeWithMoney"};
    NameId cursor{"Cursor"};
    NameId moneyBurst{"MoneyBurst"};
    NameId moneyStar{"MoneyStar"};
    NameId instantMaterialsDelivery{"InstantMaterialsDelivery"};
    NameId disableBrokenShow{"DisableBrokenShow"};
    NameId disableBrokenEnabled{"DisableBrokenEnabled"};
    NameId instantUpgradeShow{"InstantUpgradeShow"};
    NameId instantUpgradeEnabled{"InstantUpgradeEnabled"};
    NameId skipTutorialButton{"SkipTutorialButton"};
    NameId text{"Text"};
    const wchar_t* levelObjectivesScene = L"scenes/LevelObjectivesScene.vscn";
    const wchar_t* inGameMenuScene = L"scenes/InGameMenuScene.vscn";
};

const GamePlayNames& names()
{
    // The static local is constructed on the first call, not at program start, so the NameId
    // objects are not built during static initialisation.
    static const GamePlayNames n;
    return n;
}

} // namespace

GGamePlayScene::GGamePlayScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // The interval is set here and the game category is added to the mask with |=, so the
    // categories the base class already asked for stay on.
    interval = UPDATE_INTERVAL_MS;
    eventMask |= EEC_GAME;
}

// The tutorial goes first because dropTutorial() still needs the level to unhook the controller
// from it and from its buildings. Releasing the level before that would leave those hooks in
// place. The warning cue is stopped last, since it would otherwise outlive the screen that tracks
// it.
GGamePlayScene::~GGamePlayScene()
{
    dropTutorial();
    level = RefPtr<GGameLevelScene>();
    if (almostEndPlaying)
        if (SoundManager* sound = gameSound())
            sound->stopCue(SoundCues::AlmostEnd, 0);
}

void GGamePlayScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    bindChildren();
}

// Looks up the nodes the other methods work on, from the inner scene down to the game menu and its
// tabs. Without a scene or game menu it returns early and the remaining members are left as they
// were. Single nodes are not tested here, so code that uses a member must check the pointer first,
// as refreshHud() and updateClock() do.
void GGamePlayScene::bindChildren()
{
    const GamePlayNames& n = names();
    BaseNode* scene = findChildAs(this, n.scene);
    if (!scene)
        return;
    gameMenu = findChildAs(scene, n.gameMenu);
    if (!gameMenu)
        return;

    moneyNode = findChildAs(gameMenu, n.moneyNode);
    moneyCounter = findChildAs<GCounterTextNode>(moneyNode, n.moneyText);
    bankMoneyText = findChildAs<TextNode>(findChildAs(moneyNode, n.bankCount), n.moneyText);
    incomeText = findChildAs<TextNode>(moneyNode, n.incomeText);
    dayProgressBar = findChildAs<BaseProgressBarNode>(moneyNode, n.progressBar);
    ratingNode = findChildAs(gameMenu, n.ratingNode);
    ratingText = findChildAs<TextNode>(ratingNode, n.ratingText);
    guestsText = findChildAs<TextNode>(ratingNode, n.guestsText);
    timeNode = findChildAs(gameMenu, n.timeNode);
    goldSector = findChildAs<GEllipseSectorNode>(timeNode, n.ellipseGold);
    silverSector = findChildAs<GEllipseSectorNode>(timeNode, n.ellipseSilver);
    timeText = findChildAs<TextNode>(timeNode, n.timeText);
    targetTimeText = findChildAs<TextNode>(timeNode, n.targetTimeText);
    clockHand = findChildAs(timeNode, n.longArrow);
    // Cleared first so that binding again does not add the same boxes twice. Children that are not
    // check boxes are skipped, so an index here counts check boxes and not children of the goals
    // node.
    goalCheckBoxes.clear();
    if (BaseNode* goalsNode = findChildAs(gameMenu, n.goalsNode)) {
        const core::array<BaseNode*>& children = goalsNode->getChildren();
        for (u32 i = 0; i < children.size(); ++i)
            if (CheckBoxNode* box = nodeCast<CheckBoxNode>(children[i]))
                goalCheckBoxes.push_back(box);
    }

    actionsTabScene = findChildAs<TabSceneNode>(gameMenu, n.actionsTabScene);
    BaseNode* tabs[12] = {};
    for (u32 i = 0; i < 12; ++i)
        tabs[i] = findChildAs(actionsTabScene, n.tabs[i]);
    // Member tabN is tabs[N - 1], so its EActionTab value is one less than the number in its name:
    // tab2 is ETAB_FACTORIES (1) and tab3 is ETAB_JOYS (2).
    tab1 = tabs[0];
    hotelsList = findChildAs<ListNode>(tab1, n.hotelsBuildList);
    tab3 = tabs[2];
    joysList = findChildAs<ListNode>(tab3, n.joysBuildList);
    tab4 = tabs[3];
    decorsList = findChildAs<ListNode>(tab4, n.decorsBuildList);
    tab2 = tabs[1];
    factoriesList = findChildAs<ListNode>(tab2, n.factoriesBuildList);
    tab5 = tabs[4];
    tab5Progress = findChildAs(tab5, n.progressNode);
    tab5Buttons = findChildAs(tab5, n.buttonsNode);
    tab5Hint = findChildAs<TextNode>(tab5, n.hintText);
    tab6 = tabs[5];
    tab6Buttons = findChildAs(tab6, n.buttonsNode);
    tab6Progress = findChildAs(tab6, n.progressNode);
    tab6Hint = findChildAs<TextNode>(tab6, n.hintText);
    tab7 = tabs[6];
    tab7Progress = findChildAs<ControlNode>(tab7, n.progressNode);
    tab7ProgressHint = findChildAs<TextNode>(tab7Progress, n.hintText);
    tab7Hint = findChildAs<TextNode>(tab7, n.hintText);
    tab8 = tabs[7];
    tab9 = tabs[8];
    // Unlike goalCheckBoxes, this array and levelGoals take the result of every lookup, found or
    // not. Their sizes stay 6 and 4, and index i belongs to "Star" or "Goal" number i + 1, so an
    // entry must be tested before use.
    ratingStars.clear();
    BaseNode* tab9Rating = findChildAs(tab9, n.ratingNode);
    for (u32 i = 0; i < 6; ++i)
        ratingStars.push_back(findChildAs(tab9Rating, n.stars[i]));
    levelGoals.clear();
    BaseNode* tab9Goals = findChildAs(tab9, n.goalsNode);
    for (u32 i = 0; i < 4; ++i)
        levelGoals.push_back(findChildAs<CheckBoxNode>(tab9Goals, n.goals[i]));
    tab10 = tabs[9];
    tab11 = tabs[10];
    tab12 = tabs[11];
    tab12Hint = findChildAs<TextNode>(tab12, n.hintText);

    materialsAmountText = findChildAs<TextNode>(gameMenu, n.materialsAmountTabText);
    materialsChip = findChildAs(gameMenu, n.chipsMaterial);
    materialsChipText = findChildAs<TextNode>(materialsChip, n.materialsAmountTabText);
    materialsProgress = findChildAs<BaseProgressBarNode>(gameMenu, n.materialsProgress);
    workersAmountText = findChildAs<TextNode>(gameMenu, n.workersAmountTabText);
    workersChipText = findChildAs<TextNode>(findChildAs(gameMenu, n.chipsWorkers), n.workersAmountTabText);
    workersProgress = findChildAs<BaseProgressBarNode>(gameMenu, n.workersProgress);

    incomeGuestsInfoNode = findChildAs(gameMenu, n.incomeGuestsInfoNode);
    guestsInfoNode = findChildAs(gameMenu, n.guestsInfoNode);
    materialsWorkersTooltip = findChildAs(gameMenu, n.materialsWorkersTooltipNode);
    materialsWorkersRatingTooltip = findChildAs(gameMenu, n.materialsWorkersRatingTooltipNode);
    workersInfoNode = findChildAs(gameMenu, n.workersInfoNode);
    moneyInfoNode = findChildAs(gameMenu, n.moneyInfoNode);
    featureInfoNode = findChildAs(gameMenu, n.featureInfoNode);
    featureInfoNodeWithMoney = findChildAs(gameMenu, n.featureInfoNodeWithMoney);
    featureCursor = findChildAs(gameMenu, n.cursor);
    if (featureCursor)
        featureCursor->setVisible(false);
}

// Extends the base class's map with the game events, built once on the first call and shared by
// all instances. refreshHud() is an entry here and is also called directly by other handlers,
// which is why it must not depend on its event.
const EventMap& GGamePlayScene::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(GBaseSceneNode::getEventMap())
                                    .on<&GGamePlayScene::onObjectivesMet>(EGET_GAME)
                                    .on<&GGamePlayScene::onNewDay>(EGET_NEW_DAY)
                                    .on<&GGamePlayScene::onBuildingChanged>(EGET_BUILDING_CHANGED)
                                    .on<&GGamePlayScene::onUnusedGameEvent>(EGET_UNUSED)
                                    .on<&GGamePlayScene::refreshHud>(EGET_LEVEL_STATS_CHANGED)
                                    .on<&GGamePlayScene::onFeatureEffect>(EGET_FEATURE_EFFECT)
                                    .on<&GGamePlayScene::onInstantMaterialsDelivery>(EGET_INSTANT_MATERIALS_DELIVERY)
                                    .on<&GGamePlayScene::onBuildingCompleted>(EGET_BUILDING_COMPLETED)
                                    .on<&GGamePlayScene::onFeatureIncome>(EGET_FEATURE_INCOME)
                                    .on<&GGamePlayScene::onTaskEnded>(EGET_TASK_ENDED);
    return map;
}

bool GGamePlayScene::onEvent(CEvent* event)
{
    return dispatchThroughEventMap(getEventMap(), event);
}

// ---- The screen's handlers ----------------------------------------------------------

bool GGamePlayScene::onTabChanging(CEvent* event)
{
    // The base handler runs before the refresh, and refreshActiveTabPanel() then asks the tab
    // scene for its active index instead of reading it from the event.
    GBaseSceneNode::onTabChanging(event);
    refreshActiveTabPanel();
    return false;
}

bool GGamePlayScene::onNodeUnfocused(CEventNodeUnfocused* event)
{
    GBaseSceneNode::onNodeUnfocused(event);
    // A missing event, or a lost node that is not a building, gives null here and there is no
    // highlight to remove. Otherwise both the area and the highlights it put on other buildings
    // are switched off, since they are set separately in onBuildingChanged().
    GBuildingNode* building = nodeCast<GBuildingNode>(event ? event->getLost() : nullptr);
    if (!building)
        return false;
    building->setServeAreaVisible(false);
    building->highlightServeArea(building->getDescription(), false, -1);
    return true;
}

// ---- Game events ---------------------------------------------------------------------

bool GGamePlayScene::onObjectivesMet(CEvent*)
{
    // The level-completed window opens from the screen, never from under the
    // objectives or another window laid over it.
    SceneManager* manager = getSceneManager();
    if (manager && manager->getCurrentScene() != this) {
        // update() returns early while another scene is current, so the flag waits there and
        // finishLevel() runs on a later frame, when this screen is on top again.
        levelEndDeferred = true;
        return true;
    }
    finishLevel(false);
    return true;
}

bool GGamePlayScene::onNewDay(CEvent*)
{
    if (!level)
        return true;
    // Remembers whether at least one building paid out, so that the achievement check and the
    // burst on the money display run once a day and not once per building.
    bool burst = false;
    for (u32 i = 0; i < level->getBuildingCount(); ++i) {
        GBuildingNode* building = level->getBuilding(i);
        const GBuildingDescription* description = building ? building->getDescription() : nullptr;
        // A building bursts only if it is built, working and earns at least 1. An income of 0.5
        // shows nothing, and a level of 0 or below is skipped even if an income is set.
        if (!description || description->getLevel() <= 0 || !building->isWorking() || building->getIncome() < 1.f)
            continue;
        playMoneyBurst(building);
        burst = true;
    }
    if (burst) {
        checkMoneyAchievements();
        if (moneyNode)
            moneyNode->setState(names().moneyBurst);
    }
    return true;
}

bool GGamePlayScene::onBuildingChanged(CEvent* event)
{
    const GBuildingChangedEvent* changed = static_cast<const GBuildingChangedEvent*>(event);
    // Held while the panels below run: a panel may let the level drop them.
    const GBuildingRef current = changed->building;
    const GBuildingRef previous = changed->previousBuilding;
    GBuildingNode* b = current.get();
    GBuildingNode* o = previous.get();
    // The sound of the previous building stops even when the same building is reported again. In
    // that case the block below is skipped, so its state sound is not started again here and its
    // highlights stay as they are.
    if (o)
        o->stopStateSound();
    if (b && b != o) {
        if (o) {
            o->setServeAreaVisible(false);
            o->highlightServeArea(o->getDescription(), false, -1);
        }
        b->playStateSound();
        const GBuildingDescription* own = b->getDescription();
        // If the effects on show are those of the building's own description, the serve area is
        // simply switched on. Otherwise another description's effects are on show, and they are
        // cleared before the building's own are put up, so the two do not mix.
        if (own && b->getShownEffectsName() == own->getName()) {
            b->setServeAreaVisible(true);
            b->highlightServeArea(own, true, -1);
        } else {
            b->clearAllHighlights();
            b->showServeAreaEffects(own, true, true, -1);
        }
    }
    if (!actionsTabScene)
        return true;
    const GBuildingDescription* description = b ? b->getDescription() : nullptr;
    // The order of the tests picks the tab. Ownership comes before the offer, and the offer before
    // the building's own panel, so an owned building on sale with a buyer opens ETAB_OFFER even
    // though its level is above 0. A plot of level 0 opens the building tab while its state is not
    // idle, and the empty plot tab once it is idle. In each case the tab is switched before its
    // panel is refreshed.
    if (!description) {
        actionsTabScene->setActiveTab(ETAB_LEVEL_INFO, false);
    } else if (!b->isOwned()) {
        actionsTabScene->setActiveTab(ETAB_BUY, false);
        refreshBuyPanel();
        showBuyTabHint(nullptr);
    } else if (b->isOnSale() && b->hasBuyRequest()) {
        actionsTabScene->setActiveTab(ETAB_OFFER, false);
        refreshOfferPanel();
        showOfferTabHint(nullptr);
    } else if (description->getLevel() > 0 || b->getState() != EBS_IDLE) {
        actionsTabScene->setActiveTab(ETAB_BUILDING, false);
        refreshBuildingPanel();
        showBuildingTabHint(nullptr);
    } else {
        actionsTabScene->setActiveTab(ETAB_EMPTY_PLOT, false);
        refreshEmptyPlotPanel();
        showEmptyPlotHint(nullptr);
    }
    return true;
}

bool GGamePlayScene::onUnusedGameEvent(CEvent*)
{
    return true;
}

// Redraws everything that depends on money, resources or rating, including tooltips that are open
// at the moment. It ignores its event, so the other handlers can call it with none.
bool GGamePlayScene::refreshHud(CEvent*)
{
    if (!level)
        return true;
    refreshMoneyAndResources();
    refreshRating();
    refreshGoals();
    refreshActiveTabPanel();
    // previewBuilding is set while a building is being previewed. Its tooltip is rebuilt only if
    // one of the two info nodes is already visible, so a refresh never opens it, while the feature
    // preview is redrawn either way.
    if (previewBuilding) {
        if ((incomeGuestsInfoNode && incomeGuestsInfoNode->isVisible()) ||
            (guestsInfoNode && guestsInfoNode->isVisible()))
            showBuildingInfoTooltip(previewDescription, previewBuilding);
        showFeatureEffectPreview(level->getSelectedBuilding(), previewBuilding);
    }
    // An open tooltip is shown again at its own position with the arguments remembered from the
    // last call, so that it reflects the new amounts. The tooltip fields are shared:
    // tooltipWorkersOrCheck is a number of workers for the cost and workers tooltips, but a yes or
    // no flag for the money tooltip. Whoever opens a tooltip must therefore set the fields to suit
    // that kind.
    if (materialsWorkersTooltip && materialsWorkersTooltip->isVisible())
        showCostTooltip(materialsWorkersTooltip->getPosition(), tooltipName, tooltipMaterials, tooltipWorkersOrCheck,
                        0);
    if (materialsWorkersRatingTooltip && materialsWorkersRatingTooltip->isVisible())
        showCostTooltip(materialsWorkersRatingTooltip->getPosition(), tooltipName, tooltipMaterials,
                        tooltipWorkersOrCheck, tooltipRating);
    else if (workersInfoNode && workersInfoNode->isVisible())
        showWorkersTooltip(workersInfoNode->getPosition(), tooltipName, tooltipWorkersOrCheck);
    else if (moneyInfoNode && moneyInfoNode->isVisible())
        showMoneyTooltip(moneyInfoNode->getPosition(), tooltipName, tooltipWorkersOrCheck != 0, tooltipMoney);
    return true;
}

bool GGamePlayScene::onFeatureEffect(CEvent* event)
{
    const GFeatureEffectEvent* effect = static_cast<const GFeatureEffectEvent*>(event);
    applyFeatureEffect(effect->show != 0, effect->state);
    return true;
}

bool GGamePlayScene::onInstantMaterialsDelivery(CEvent*)
{
    if (materialsChip)
        materialsChip->playStateAnimator(names().instantMaterialsDelivery);
    return true;
}

bool GGamePlayScene::onBuildingCompleted(CEvent* event)
{
    const GBuildingCompletedEvent* completed = static_cast<const GBuildingCompletedEvent*>(event);
    // A reference of its own keeps the building alive through refreshHud(), which runs before the
    // description is read.
    const GBuildingRef building = completed->building;
    refreshHud();
    const GBuildingDescription* description = building ? building.get()->getDescription() : nullptr;
    // Only the step to level 1 counts as a new building. Completing an upgrade to level 2
    // refreshes the HUD and stops here.
    if (!description || description->getLevel() != 1)
        return true;
    GGameContext* context = getGameContext();
    GAchievementsProgress* progress = context ? context->getAchievementsProgress() : nullptr;
    if (!progress)
        return true;
    // One building may advance several achievements, and each that update() reports is queued by
    // its index. Progress is saved before the first one is shown. The rest follow one at a time,
    // as update() calls showNextAchievement() again after each achievement window closes.
    for (u32 i = 0; i < 3; ++i)
        if (progress->update(i, 1))
            pendingAchievements.push_back(static_cast<s32>(i));
    progress->save();
    showNextAchievement();
    return true;
}

bool GGamePlayScene::onFeatureIncome(CEvent* event)
{
    const GFeatureIncomeEvent* income = static_cast<const GFeatureIncomeEvent*>(event);
    const GBuildingRef building = income->building;
    refreshHud();
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    // The burst is skipped when the template collection has no "MoneyStar", but the achievement
    // check runs in either case, because the income counts with or without the effect.
    if (building && templates && templates->getTemplate(names().moneyStar))
        playMoneyBurst(building.get());
    checkMoneyAchievements();
    return true;
}

bool GGamePlayScene::onTaskEnded(CEvent*)
{
    return refreshHud();
}

// ---- Panels --------------------------------------------------------------------------

void GGamePlayScene::refreshActiveTabPanel()
{
    if (!actionsTabScene)
        return;
    // Only the page on show is refreshed, and a hidden one catches up when it is opened, through
    // onTabChanging(). ETAB_EMPTY_PLOT has no case and is filled by onBuildingChanged() when such
    // a plot is selected.
    const s32 tab = actionsTabScene->getActiveTabIndex();
    switch (tab) {
    case ETAB_HOTELS:
    case ETAB_FACTORIES:
    case ETAB_JOYS:
    case ETAB_DECORS: refreshBuildList(tab); break;
    case ETAB_MATERIALS: refreshMaterialsTab(); break;
    case ETAB_WORKERS: refreshWorkersTab(); break;
    case ETAB_BUILDING: refreshBuildingPanel(); break;
    case ETAB_BUY: refreshBuyPanel(); break;
    case ETAB_LEVEL_INFO: refreshLevelInfoPanel(); break;
    case ETAB_OFFER: refreshOfferPanel(); break;
    case ETAB_UNIQ_UPGRADES: refreshUniqUpgradesPanel(); break;
    default: break;
    }
}

void GGamePlayScene::refreshBuildList(s32 kind)
{
    // The order must match the first four EActionTab values, because kind is the tab index itself:
    // 1 means factories and 2 means joys.
    ListNode* lists[4] = {hotelsList, factoriesList, joysList, decorsList};
    if (kind < 0 || kind > 3 || !level || !level->getLevelConfiguration() || !lists[kind])
        return;
    ListNode* list = lists[kind];
    const s32 count = list->getItemsCount();
    for (s32 i = 0; i < count; ++i) {
        // The list stores its items' data under a general type, so the cast gives null for an item
        // that is not a building, and the item is passed over in both loops.
        const GBuildingDescription* description = dynamic_cast<GBuildingDescription*>(list->getItemUserData(i));
        if (!description)
            continue;
        bool enabled = level->canBuild(description);
        // A service building with active features is owned once.
        if (description->getType() == EBT_SERVICE && level->countBuildings(description->getName()) != 0)
            enabled = false;
        list->setItemEnabled(i, enabled);
    }
    // Runs between the loops so that the elements reflect the new enabled states before their
    // markers are set. An item index is not an element index: getElementIndex() translates it, and
    // a negative result means that there is no element to mark.
    list->updateElements();
    for (s32 i = 0; i < count; ++i) {
        const GBuildingDescription* description = dynamic_cast<GBuildingDescription*>(list->getItemUserData(i));
        const s32 element = description ? list->getElementIndex(i) : -1;
        if (element >= 0)
            refreshNewMarker(list->getElement(element), description->getName());
    }
}

// ---- The tutorial ----------------------------------------------------------------------

RefPtr<GTutorialController> GGamePlayScene::dropTutorial()
{
    if (!tutorial)
        return RefPtr<GTutorialController>();
    // The member is emptied before anything else is called, so a nested call to dropTutorial()
    // returns at the first test. The local reference keeps the controller alive while it is
    // unhooked, and the returned one lets the caller hold it a little longer.
    RefPtr<GTutorialController> dropped = std::move(tutorial);
    tutorial = RefPtr<GTutorialController>();
    // Undoes, place by place, what createTutorial() registered: the screen, the level, its
    // buildings and the tab scene. A hook added there needs its removal here. stop() follows only
    // when no events can reach the controller through these hooks any more.
    removePreHandler(dropped.get());
    if (level) {
        level->removePreHandler(dropped.get());
        for (u32 i = 0; i < level->getBuildingCount(); ++i)
            if (GBuildingNode* building = level->getBuilding(i))
                building->removePreHandler(dropped.get());
    }
    if (actionsTabScene)
        actionsTabScene->removePreHandler(dropped.get());
    dropped->stop();
    return dropped;
}

void GGamePlayScene::createTutorial(const core::stringw& levelFolder)
{
    GGameContext* context = getGameContext();
    Parameters* profile = context ? context->getActiveProfile() : nullptr;
    BaseNode* scene = findInnerScene();
    if (!profile || !scene)
        return;
    // The tutorial must be switched on and the level must lie beyond the one recorded in the
    // profile. With ShowTutorialLevel 3, level index 4 gets the tutorial and index 3 does not.
    // Developer mode lifts the level comparison but not the switch.
    const bool tutorialWanted =
        profile->getBool("ShowTutorialOn") &&
        (context->isDeveloperMode() || profile->getInt("ShowTutorialLevel") < profile->getInt("LevelIndex"));
    const bool tipsWanted = profile->getBool("ShowTipsOn");
    if (!tutorialWanted && !tipsWanted)
        return;
    VirtualFileSystem* files = gameFiles();
    // The file name is appended as it is, so levelFolder must already end with its separator. A
    // level without this file has no tutorial controller, and then update() goes on to
    // updateLevelTips().
    RefPtr<XmlReader> reader(files ? files->createXMLReader(levelFolder + L"Tutorial.xml") : nullptr);
    if (!reader)
        return;
    SceneManager* main = context->getMainSceneManager() ? context->getMainSceneManager() : getSceneManager();
    CContentManager* owner = context->getContentManager();
    tutorial = RefPtr<GTutorialController>(
        new GTutorialController(scene, main ? main->getTemplateCollection() : nullptr, owner));
    tutorial->loadTutorial(reader.get(), level.get());
    // The early return above has ruled out that both are unwanted, so at most one of these two
    // restrictions is applied.
    if (!tutorialWanted)
        tutorial->setTipsOnly();
    if (!tipsWanted)
        tutorial->setNoTips();
    // The controller is hooked in front of the normal handlers of the screen, the level, the tab
    // scene and the buildings. This needs the level member to be set already, and covers just the
    // buildings the level holds at this moment.
    addPreHandler(tutorial.get());
    level->addPreHandler(tutorial.get());
    if (actionsTabScene)
        actionsTabScene->addPreHandler(tutorial.get());
    for (u32 i = 0; i < level->getBuildingCount(); ++i)
        if (GBuildingNode* building = level->getBuilding(i))
            building->addPreHandler(tutorial.get());
}

void GGamePlayScene::playMoneyBurst(GBuildingNode* building)
{
    if (building)
        static_cast<BaseNode*>(building)->setState(names().moneyBurst);
}

void GGamePlayScene::applyFeatureEffect(bool show, NameId state)
{
    if (!featureCursor)
        return;
    featureCursor->setVisible(show);
    Animator* current = featureCursor->getCurrentStateAnimator();
    if (current) {
        auto isCurrent = [&](NameId name) {
            Animator* animator = featureCursor->getStateAnimator(name);
            return animator && animator == current;
        };
        const GamePlayNames& n = names();
        // Playing the state again would restart its animation. An "Enabled" request is also
        // dropped while the matching "Show" animation is the current one, so that the intro is not
        // cut off: DisableBrokenEnabled during DisableBrokenShow changes nothing. Visibility was
        // already set above, so it follows the event even when this returns.
        if (isCurrent(state) || (isCurrent(n.disableBrokenShow) && state == n.disableBrokenEnabled) ||
            (isCurrent(n.instantUpgradeShow) && state == n.instantUpgradeEnabled))
            return;
    }
    featureCursor->playStateAnimator(state);
}

// ---- Level start -------------------------------------------------------------------------

void GGamePlayScene::forgetPreviousLevel()
{
    // The previous level's controller holds the level's receiver: it goes
    // before the level does.
    dropTutorial();
    // These refer to buildings and descriptions of the old level, which startLevel() is about to
    // release. refreshHud() would use previewBuilding on its next run if it were left set.
    previewBuilding = nullptr;
    previewDescription = nullptr;
    previewUpgradeDescription = nullptr;
    hoveredFeatureSlot = -1;
    hoveredUniqUpgradeSlot = 0;
    // The flags below steer update() and the scene handlers. Left over from the old level, a set
    // levelEndDeferred would finish the new level on its first frame, and a set tutorialStarted
    // would keep its tutorial from starting.
    gameLoaded = false;
    levelEndRequested = false;
    levelEndDeferred = false;
    objectivesShown = false;
    tutorialStarted = false;
    tutorialStartIndex = 0;
    returnKind = 0;
    tipCountdown = 0;
    if (almostEndPlaying) {
        if (SoundManager* sound = gameSound())
            sound->stopCue(SoundCues::AlmostEnd, 0);
        almostEndPlaying = false;
    }
    // updateClock() hides the gold sector once the gold time has passed, and this is where it
    // comes back for the next level.
    if (goldSector)
        goldSector->setVisible(true);
}

void GGamePlayScene::createTipWindow(BaseNode* scene)
{
    // The window is cloned once and then kept for later levels, so it is not rebuilt on each
    // start.
    if (tipWindow)
        return;
    GGameContext* context = getGameContext();
    SceneManager* main = context && context->getMainSceneManager() ? context->getMainSceneManager() : getSceneManager();
    TemplateCollectionNode* templates = main ? main->getTemplateCollection() : nullptr;
    // One name serves two purposes: here it picks the template, and in updateLevelTips() it is the
    // sound cue played when a tip opens. Changing it affects both.
    BaseNode* source = templates ? templates->getTemplate(SoundCues::TutorialWindow) : nullptr;
    if (!source) {
        logWarning("The gameplay screen has no template \"TutorialWindow\": the level shows no tips");
        return;
    }
    tipWindow = source->clone(scene, getSceneManager());
    if (!tipWindow)
        return;
    tipWindow->setVisible(false);
    const core::vector3df& at = tipWindow->getPosition();
    tipWindow->setPosition(core::vector3df(at.X, at.Y, -1400.f));
    tipWindow->markTransformDirty();
    // Tips use the same window template as the tutorial but have nothing to skip, so the button is
    // hidden in this clone.
    if (BaseNode* skip = tipWindow->findChild(names().skipTutorialButton, 1))
        skip->setVisible(false);
}

// Removes features in place from the catalogue it is given, which is why startLevel() passes a
// copy. Run on the shared catalogue, it would take features away from later levels too.
void GGamePlayScene::filterCatalogue(GBuildingsConfiguration* catalogue, const GLevelUpgradeState& upgrades) const
{
    const GBuildingsConfiguration::BuildingMap& buildings = catalogue->getBuildings();
    for (GBuildingsConfiguration::BuildingMap::ConstIterator it = buildings.getIterator(); !it.atEnd(); ++it) {
        GBuildingDescription* description = it.getValue().get();
        core::array<GActiveFeatureDescription>& features = description->getActiveFeatures();
        // Runs backwards so that erasing an entry does not shift those still to be tested. The
        // index is unsigned and is compared before it is decremented: three features are visited
        // as 2, 1, 0, and an empty array is not entered at all.
        for (u32 i = features.size(); i-- > 0;)
            if (!upgrades.isFeatureAllowed(description->getName(), features[i].featureName))
                features.erase(i);
        // The limit applies after the filter, so the first two allowed features stay. Of four
        // features with the first disallowed, three remain and the last of these is erased. Two
        // matches the feature slots 0 and 1 that update() checks.
        while (features.size() > 2)
            features.erase(features.size() - 1);
    }
}

// Divides the dial between gold and silver in proportion to their times. It reads the level's
// configuration, so startLevel() calls it after setLevelConfiguration().
void GGamePlayScene::setUpMedalDial()
{
    GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (!configuration)
        return;
    if (ratingNode)
        ratingNode->setVisible(configuration->isRatingOn());
    if (timeNode)
        timeNode->setVisible(configuration->isClockOn());
    const GLevelScore& medals = configuration->getMedalThresholds();
    // Without a silver time the dial has nothing to divide: all of it is gold.
    const s32 goldAngle =
        medals.hasSilverTime() ? static_cast<s32>(static_cast<f32>(medals.goldTime) * 360.f / medals.silverTime) : 360;
    if (goldSector) {
        goldSector->setAngle1(0);
        goldSector->setAngle2(goldAngle);
    }
    if (silverSector) {
        silverSector->setAngle1(goldAngle);
        silverSector->setAngle2(360);
    }
}

// Loads the level's files, replaces the previous level and hands the new one to the level's scene
// manager. Each check that can return false comes before forgetPreviousLevel(), so after a failed
// start the previous level and its tutorial are still in place.
bool GGamePlayScene::startLevel(const core::stringw& levelFolder, GGameLevelScene* newLevel)
{
    BaseNode* scene = findInnerScene();
    GGameContext* context = getGameContext();
    SceneManager* levelManager = context ? context->getLevelSceneManager() : nullptr;
    Parameters* profile = context ? context->getActiveProfile() : nullptr;
    if (levelFolder.empty() || !newLevel || !scene || !levelManager || !profile)
        return false;
    VirtualFileSystem* files = gameFiles();
    RefPtr<XmlReader> reader(files ? files->createXMLReader(levelFolder + L"LevelConfiguration.xml") : nullptr);
    if (!reader) {
        logError(core::stringw(L"Unable to find configuration for the level") + levelFolder);
        return false;
    }
    RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
    configuration->load(reader.get());
    reader = RefPtr<XmlReader>();
    // The thresholds are stored under "level" followed by the configuration's name, so a level
    // named 7 reads the entry "level7". The configuration must therefore be loaded first.
    if (GLevelScores* scores = context->getLevelScores())
        configuration->setMedalThresholds(scores->getScore(core::stringc("level") + core::stringc(configuration->getName().c_str())));
    RefPtr<GLevelPaths> paths(new GLevelPaths);
    // The outcome is not checked, and the level is given the paths object whether or not anything
    // was read into it.
    readXmlFile(files, levelFolder + L"LevelPaths.xml", [&](XmlReader* pathsReader) { paths->load(pathsReader); });

    // Must come before the assignment below, because dropTutorial() unhooks the old controller
    // through the level member and would otherwise look for it in the new level.
    forgetPreviousLevel();
    // The pointer belongs to the caller, so it is taken with share() and not with the constructor
    // used here for freshly created objects.
    level = RefPtr<GGameLevelScene>::share(newLevel);
    level->setSoundManager(gameSound());

    // Follows the assignment of level, since the controller is loaded with the level and hooked
    // into its buildings.
    createTutorial(levelFolder);
    createTipWindow(scene);

    // The catalogue's features as this level's upgrades allow them, in a
    // copy of its own: the next level filters the whole catalogue again.
    RefPtr<GLevelUpgradeState> upgrades(new GLevelUpgradeState);
    upgrades->init(context->getUpgradesConfiguration(), configuration.get(), profile->getInt("LevelIndex"), profile);
    RefPtr<GBuildingsConfiguration> catalogue;
    if (GBuildingsConfiguration* shared = context->getBuildingsConfiguration()) {
        catalogue = RefPtr<GBuildingsConfiguration>(shared->copy());
        filterCatalogue(catalogue.get(), *upgrades);
    }
    level->setBuildingsConfiguration(catalogue.get());
    level->setLevelConfiguration(configuration.get());
    level->setLevelUpgradeState(upgrades.get());
    level->setLevelPaths(paths.get());
    level->setPaused(false);
    setUpMedalDial();
    // Comes last, so the level enters its scene manager with configuration, upgrades, catalogue
    // and paths already set.
    levelManager->setScene(level.get());
    return true;
}

// ---- Switches --------------------------------------------------------------------------

void GGamePlayScene::setLevelTimersEnabled(bool enabled)
{
    if (TimerManager* timers = level ? static_cast<SceneNode*>(level.get())->getTimerManager() : nullptr)
        timers->setEnabled(enabled);
}

void GGamePlayScene::pauseLevelSounds(bool paused)
{
    if (SoundManager* sound = gameSound())
        sound->setGroupPaused(paused, LEVEL_SOUND_GROUP);
}

bool GGamePlayScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    if (GBaseSceneNode::onSceneChanging(event))
        return true;
    // Stays false until onSceneChanged() confirms the entry, so losing the window in the middle of
    // a switch does not open the menu.
    active = false;
    if (isEntering(event)) {
        // Going forward means a fresh start of the level, while any other entry is a return from a
        // window laid over it. Only a fresh start attaches the level, fills the lists and restarts
        // the music. The flag is kept so that onSceneChanged() can tell the two apart at the end
        // of the switch.
        const bool full = event->isForward();
        enteringFromLoading = full;
        pauseLevelSounds(false);
        if (SoundManager* sound = gameSound())
            sound->stopCue(SoundCues::MenuMusic, 0);
        GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
        // The cue name carries the setting's index, so index 2 gives "GameMusicSetting2". It is
        // only chosen here, and update() plays it after the delay.
        if (configuration)
            musicCue = NameId((core::stringc("GameMusicSetting") + core::stringc(configuration->getSettingIndex())).c_str());
        if (full) {
            GGameContext* context = getGameContext();
            SceneManager* levelManager = context ? context->getLevelSceneManager() : nullptr;
            BaseNode* scene = findInnerScene();
            if (levelManager && scene) {
                // The level has a scene manager of its own, which is inserted as a child of this
                // screen's scene. The level is then told which manager it belongs to.
                scene->insertChild(levelManager, nullptr);
                if (level)
                    level->setSceneManager(levelManager, level.get());
            }
            musicStarted = false;
            refreshCategoryButtons();
            fillHotelsBuildList();
            fillJoysBuildList();
            fillDecorsBuildList();
            fillFactoriesBuildList();
            fillMaterialsOffers();
            fillWorkersOffers();
            refreshGoalsBackground();
            if (actionsTabScene)
                actionsTabScene->setActiveTab(ETAB_LEVEL_INFO, false);
            if (targetTimeText && configuration)
                targetTimeText->setText(formatTimeMinSec(
                    static_cast<u32>(core::max_(configuration->getMedalThresholds().goldTime, 0)) * 1000u));
            if (timeText)
                timeText->setText(formatTimeMinSec(0));
        }
        showBuildingTabHint(nullptr);
        showEmptyPlotHint(nullptr);
        update(0);
        refreshHud();
        return true;
    }
    if (isLeaving(event)) {
        // The level stands still as soon as the switch away begins, not when it ends.
        // onSceneChanged() starts the timers again once the screen has been entered, while the
        // sounds already resume at the start of the entry.
        setLevelTimersEnabled(false);
        pauseLevelSounds(true);
    }
    return false;
}

bool GGamePlayScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    if (GBaseSceneNode::onSceneChanged(event))
        return true;
    if (isEntering(event)) {
        active = true;
        if (enteringFromLoading) {
            enteringFromLoading = false;
            // A loaded game skips the objectives window and the tutorial. For a new one,
            // returnKind 1 asks update() to open the objectives.
            if (gameLoaded) {
                returnKind = 0;
                dropTutorial();
            } else {
                returnKind = 1;
            }
        } else if (SceneNode* left = event->getLeaving()) {
            if (left->isKindOf(GCI_LEVEL_OBJECTIVES_SCENE))
                returnKind = 2;
            else if (left->isKindOf(GCI_ACHIEVEMENT_UNLOCKED_SCENE))
                returnKind = 3;
        }
        setLevelTimersEnabled(true);
        return true;
    }
    if (isLeaving(event)) {
        setLevelTimersEnabled(false);
        pauseLevelSounds(true);
    }
    return false;
}

bool GGamePlayScene::onWindowActivated(CEventSystemFlowWindowActivated* event)
{
    if (GBaseSceneNode::onWindowActivated(event))
        return true;
    // Only losing the window matters here. When it becomes active again the game stays in the menu
    // until the player closes it, and that re-entry resumes the sounds in onSceneChanging().
    if (!event || event->isActive())
        return false;
    pauseLevelSounds(true);
    SceneManager* manager = getSceneManager();
    // The menu opens only over a running level: this screen must be current, its entry finished
    // and the objectives already shown. Otherwise the menu would cover another window or get ahead
    // of the objectives still to be opened.
    if (manager && manager->getCurrentScene() == this && active && objectivesShown) {
        navigateToFile(names().inGameMenuScene, true, sceneStates().navFrom, sceneStates().navTo);
        // Draws a frame at once, without waiting for the next regular one.
        if (GGameContext* context = getGameContext())
            context->redrawFrame();
    }
    return false;
}

bool GGamePlayScene::onApplicationClose(CEventSystemFlowDestroyed* event)
{
    GBaseSceneNode::onApplicationClose(event);
    saveGame();
    return false;
}

// ---- The timed update ------------------------------------------------------------------------

void GGamePlayScene::moveFeatureCursor()
{
    if (!featureCursor || !featureCursor->isVisible())
        return;
    GGameContext* context = getGameContext();
    core::vector2di pixel;
    if (!context || !context->getCursorPosition(pixel))
        return;
    core::matrix4 inverse;
    // If the transform has no inverse, whatever the matrix held is replaced by zeros, so the
    // result does not depend on leftover values.
    if (!getAbsoluteTransform().getInverse(inverse))
        for (u32 i = 0; i < 16; ++i)
            inverse[i] = 0.f;
    core::vector2df point(static_cast<f32>(pixel.X), static_cast<f32>(pixel.Y));
    transformVect2d(inverse, point);
    const core::vector3df& at = featureCursor->getPosition();
    // The pixel position has been brought into the screen's own coordinates, so the cursor image
    // follows the pointer even if the screen is scaled or moved. Z is kept, and with it the
    // drawing depth.
    featureCursor->setPosition(core::vector3df(point.X, point.Y, at.Z));
    featureCursor->markTransformDirty();
}

// Moves the clock hand, the time text, the warning sounds and the medal sectors to the level's
// play time. It uses level without a test, so the caller must make sure there is one, as update()
// does.
void GGamePlayScene::updateClock()
{
    GLevelConfiguration* configuration = level->getLevelConfiguration();
    if (!clockHand || !configuration || !configuration->isClockOn())
        return;
    // Play time is in milliseconds and is rounded to the nearest whole one, while the medal times
    // are in seconds. That is why silver is multiplied by 1000 below.
    const s32 t = static_cast<s32>(std::floor(level->getPlayTime() + 0.5f));
    const s32 seconds = t / 1000;
    const GLevelScore& medals = configuration->getMedalThresholds();
    const s32 silver = medals.silverTime;
    f32 fraction = 0.f;
    s32 left = 0;
    // With silver at 120 and 60000 ms played, fraction is 0.5, the hand stands at 180 degrees and
    // 60000 ms are left. Past the silver time the fraction is held at 1, so the hand stops after
    // one full turn while left goes negative. Without a silver time the hand stays at 0.
    if (silver >= 1) {
        fraction = static_cast<f32>(t) / (static_cast<f32>(silver) * 1000.f);
        left = silver * 1000 - t;
        if (fraction > 1.f)
            fraction = 1.f;
    }
    clockHand->setRotation(core::vector3df(0.f, 0.f, fraction * 360.f));
    if (timeText)
        timeText->setText(formatTimeMinSec(static_cast<u32>(core::max_(t, 0))));
    // A level without a silver time has nothing to warn of.
    SoundManager* sound = gameSound();
    if (silver >= 1) {
        if (left >= 0) {
            // almostEndPlaying makes each sound play once although this runs every frame. With
            // silver at 120 seconds the warning starts just after 105000 ms, when left drops below
            // 15000. At the first frame past 120000 ms the warning stops, the time-over cue plays
            // and the flag is cleared.
            if (left < ALMOST_END_MS && !almostEndPlaying) {
                if (sound)
                    sound->playCue(SoundCues::AlmostEnd, false, 0);
                almostEndPlaying = true;
            }
        } else if (almostEndPlaying) {
            if (sound) {
                sound->stopCue(SoundCues::AlmostEnd, 0);
                sound->playCue(SoundCues::TimeOver, false, 0);
            }
            almostEndPlaying = false;
        }
    }
    // The start angle of the current sector moves with the hand, so the part already used up
    // disappears. With gold at 90 and silver at 120, after 60 seconds gold covers 180 to 270
    // degrees. From 90 seconds on gold is hidden and silver shrinks from 270 towards 360.
    GEllipseSectorNode* currentSector = goldSector;
    if (seconds >= medals.goldTime) {
        if (goldSector)
            goldSector->setVisible(false);
        currentSector = silverSector;
    }
    if (currentSector)
        currentSector->setAngle1(static_cast<s32>(fraction * 360.f));
}

void GGamePlayScene::updateLevelTips(s32 elapsedMs)
{
    GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (!tipWindow || !configuration || configuration->getNumber() <= 2)
        return;
    const core::stringw& hint = level->getCompletionHint();
    const NameId& navTo = sceneStates().navTo;
    const NameId& navFrom = sceneStates().navFrom;
    // An empty hint means there is nothing to advise. An open window is closed and the countdown
    // cleared, so that the next hint can appear without the pause.
    if (hint.empty()) {
        if (tipWindow->isVisible()) {
            tipCountdown = 0;
            tipWindow->playStateAnimator(navFrom);
        }
        return;
    }
    // One countdown serves both phases: while the window is visible it is the time left to show
    // the tip, and while hidden it is the pause before the next. A tip opened at 0 s closes at
    // about 10 s, and another may open from about 40 s.
    tipCountdown -= elapsedMs;
    if (tipCountdown > 0)
        return;
    if (tipWindow->isVisible()) {
        tipCountdown = TIP_PAUSE_MS;
        tipWindow->playStateAnimator(navFrom);
        return;
    }
    // A text is shown only once. forgetPreviousLevel() does not clear the list, so this holds
    // across levels started on the same screen object. A skipped hint leaves the countdown
    // expired, so a new text appears as soon as the level reports it.
    for (u32 i = 0; i < shownTips.size(); ++i)
        if (shownTips[i] == hint)
            return;
    if (SoundManager* sound = gameSound())
        sound->playCue(SoundCues::TutorialWindow, false, 0);
    tipCountdown = TIP_SHOWN_MS;
    tipWindow->setVisible(true);
    tipWindow->playStateAnimator(navTo);
    if (TextNode* text = findChildAs<TextNode>(tipWindow, names().text))
        text->setText(hint);
    shownTips.push_back(hint);
}

// The frame step of the screen. A pending window or level end is handled first and ends the frame,
// and only then are the clock, the panels, the tutorial and the tips advanced.
bool GGamePlayScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    SceneManager* manager = getSceneManager();
    // While another window is on top nothing below runs, so returnKind and levelEndDeferred keep
    // their values until this screen is current again.
    if (manager && manager->getCurrentScene() != this)
        return true;
    moveFeatureCursor();
    if (getSceneTime() >= MUSIC_DELAY_MS && !musicStarted) {
        SoundManager* sound = gameSound();
        if (sound && musicCue != NameId())
            sound->playCue(musicCue, true, 0);
        musicStarted = true;
    }
    switch (returnKind) {
    case 1: {
        RefPtr<GLevelObjectivesScene> objectives =
            loadContentAs<GLevelObjectivesScene>(gameContent(), ECT_SCENE_NODE, names().levelObjectivesScene);
        if (objectives) {
            objectives->setLevelScene(level.get());
            navigateTo(objectives.get(), true, sceneStates().navFrom, sceneStates().navTo);
        }
        // Both are set even if the window could not be loaded, so the load is not tried again on
        // every frame.
        objectivesShown = true;
        returnKind = 0;
        return true;
    }
    case 2:
        // The tutorial starts only after the objectives have closed, and once per level:
        // tutorialStarted blocks a second start if the objectives are opened again during play.
        if (objectivesShown && !tutorialStarted) {
            tutorialStarted = true;
            if (tutorial)
                tutorial->start(tutorialStartIndex);
        }
        returnKind = 0;
        return true;
    case 3:
        // Queued achievements come first, each bringing the screen back here with returnKind 3.
        // When none is left, the level-completed window opens if the level is complete without an
        // open hint, or if its end was already requested.
        if (!showNextAchievement() && level &&
            ((level->isCompleted() && level->getCompletionHint().empty()) || levelEndRequested))
            openLevelCompleted();
        returnKind = 0;
        return true;
    default: break;
    }
    if (levelEndDeferred) {
        levelEndDeferred = false;
        finishLevel(false);
        return true;
    }
    if (EngineServices::getInstance()->getDictionary() && level) {
        updateClock();
        if (dayProgressBar && level->getLevelConfiguration()) {
            dayProgressBar->setMaxValue(static_cast<f32>(level->getLevelConfiguration()->getDayLength()));
            dayProgressBar->setValue(level->getTimeOfDay());
        }
        // The selected building's panel is redrawn every frame only while something on it runs: a
        // state other than idle, or one of its two features. At other times the refreshes
        // triggered by events are enough.
        GBuildingNode* selected = level->getSelectedBuilding();
        if (selected &&
            (selected->getState() != EBS_IDLE || selected->getFeatureState(0) != 0 || selected->getFeatureState(1) != 0))
            refreshBuildingPanel();
        // A negative value means that no delivery is under way. Zero still counts, so the last
        // step of a delivery is drawn too.
        if (level->getMaterialsDeliveryLeft() >= 0.f)
            refreshMaterialsTab();
        if (level->getWorkersDeliveryLeft() >= 0.f)
            refreshWorkersTab();
    }
    if (tutorial) {
        // A controller not started yet waits for the objectives to close.
        if (tutorialStarted && !tutorial->update(static_cast<s32>(elapsedMs)))
            dropTutorial();
        // Tips wait for as long as a controller exists, started or not, so the two do not show
        // windows at the same time. The second test is needed because the controller may just have
        // been dropped, and then tips begin in this same frame.
        if (tutorial)
            return true;
    }
    updateLevelTips(static_cast<s32>(elapsedMs));
    return true;
}

} // namespace game
