#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GEllipseNodes.h"
#include "game/simulation/GGameEvents.h"

#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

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
};

const GamePlayNames& names()
{
    static const GamePlayNames n;
    return n;
}

} // namespace

GGamePlayScene::GGamePlayScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = UPDATE_INTERVAL_MS;
    eventMask |= EEC_GAME;
}

GGamePlayScene::~GGamePlayScene()
{
    dropTutorial();
    level = nullptr;
}

void GGamePlayScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    bindChildren();
}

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

// ---- To be built: the screen's game events, level start and timed update -----------

bool GGamePlayScene::onTabChanging(CEvent* event) { return GBaseSceneNode::onTabChanging(event); }
bool GGamePlayScene::onNodeUnfocused(CEventNodeUnfocused* event) { return GBaseSceneNode::onNodeUnfocused(event); }
bool GGamePlayScene::onObjectivesMet(CEvent*) { return true; }
bool GGamePlayScene::onNewDay(CEvent*) { return true; }
bool GGamePlayScene::onBuildingChanged(CEvent*) { return true; }
bool GGamePlayScene::onUnusedGameEvent(CEvent*) { return true; }
bool GGamePlayScene::refreshHud(CEvent*) { return true; }
bool GGamePlayScene::onFeatureEffect(CEvent*) { return true; }
bool GGamePlayScene::onInstantMaterialsDelivery(CEvent*) { return true; }
bool GGamePlayScene::onBuildingCompleted(CEvent*) { return true; }
bool GGamePlayScene::onFeatureIncome(CEvent*) { return true; }
bool GGamePlayScene::onTaskEnded(CEvent*) { return true; }
void GGamePlayScene::refreshActiveTabPanel() {}
void GGamePlayScene::refreshBuildList(s32) {}
RefPtr<GTutorialController> GGamePlayScene::dropTutorial() { return std::move(tutorial); }
void GGamePlayScene::playMoneyBurst(GBuildingNode*) {}
void GGamePlayScene::applyFeatureEffect(bool, NameId) {}
bool GGamePlayScene::startLevel(const core::stringw&, GGameLevelScene* newLevel)
{
    level = RefPtr<GGameLevelScene>::share(newLevel);
    return true;
}
bool GGamePlayScene::onSceneChanging(CEventSceneSwitchStarted* event) { return GBaseSceneNode::onSceneChanging(event); }
bool GGamePlayScene::onSceneChanged(CEventSceneSwitchFinished* event) { return GBaseSceneNode::onSceneChanged(event); }
bool GGamePlayScene::onWindowActivated(CEventSystemFlowWindowActivated* event) { return GBaseSceneNode::onWindowActivated(event); }
bool GGamePlayScene::onApplicationClose(CEventSystemFlowDestroyed* event) { return GBaseSceneNode::onApplicationClose(event); }
bool GGamePlayScene::update(u32 elapsedMs) { return GBaseSceneNode::update(elapsedMs); }

} // namespace game
