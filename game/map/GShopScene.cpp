// The shop: its catalogue of tabs, binding, entry and leaving, the panels
// of the four tabs, the purchase, the "new" markers and the keys.

#include "game/map/GShopScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/map/ScreenTutorial.h"
#include "game/map/GShopButton.h"
#include "game/meta/GLevelScores.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/simulation/GTextLists.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/NodeEvents.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

struct ShopNames {
    NameId score{"Score"};
    NameId rank{"Rank"};
    NameId generalButton{"GeneralButton"};
    NameId commercialButton{"CommercialButton"};
    NameId decorationButton{"DecorationButton"};
    NameId serviceButton{"ServiceButton"};
    NameId generalMarker{"NewItemMarkerGeneral"};
    NameId serviceMarker{"NewItemMarkerService"};
    NameId commercialMarker{"NewItemMarkerCommercial"};
    NameId decorationMarker{"NewItemMarkerDecoration"};
    NameId tabScene{"TabScene"};
    // The position is the tab index used throughout: 0 general, 1 commercial, 2 decoration, 3
    // service. bindChildren, refreshAll and the setActiveTab calls all rely on this order.
    NameId tab[4] = {NameId("Tab1"), NameId("Tab2"), NameId("Tab3"), NameId("Tab4")};
    NameId list{"UpgradeButtonsList"};
    NameId upgrade1{"Upgrade1"};
    NameId upgrade2{"Upgrade2"};
    NameId upgradeButtons{"UpgradeButtons"};
    NameId buy1{"BuyUpgrade1Button"};
    NameId buy2{"BuyUpgrade2Button"};
    NameId name{"Name"};
    NameId nameText{"NameText"};
    NameId cost{"Cost"};
    NameId description{"Description"};
    NameId requiredRank{"RequiredRank"};
    NameId preview{"Preview"};
    NameId text{"Text"};
    NameId newItemMarker{"NewItemMarker"};
    NameId prevButton{"PrevButton"};
    NameId nextButton{"NextButton"};
    NameId backButton{"BackButton"};
    NameId skipTutorialButton{"SkipTutorialButton"};
    NameId steakHouse{"SteakHouseButton"};
    NameId weddingChapel{"WeddingChapelButton"};
    NameId casino{"CasinoButton"};
    NameId fountain{"FountainButton"};
    NameId neonStatue{"NeonStatueButton"};
    NameId rollerCoaster{"RollerCoasterButton"};
    NameId alleyOfStars{"AlleyOfStarsButton"};
    NameId available{"Available"};
    NameId unavailable{"Unavailable"};
    NameId anim{"Anim"};
    NameId firstShow{"FirstShow"};
    NameId show{"Show"};
    NameId hide{"Hide"};
    NameId hidden{"Hidden"};
    NameId activeTab{"ActiveTab"};
    NameId tabState{"Tab"};
    NameId navTo{"NavTo"};
};

// A function-local static is built on the first call, so no NameId is made during static
// initialization, when the order between source files is not fixed.
const ShopNames& names()
{
    static const ShopNames n;
    return n;
}

// The position in this table is the row number in the general list, so moving an entry moves its
// row. A name the catalogue does not know keeps its row but gets no template and no text.
const char* const GeneralNames[] = {
    "UniqUpgrade1", "UniqUpgrade2", "UniqUpgrade3", "RapidMaterialsDelivery", "WorkersBuyDiscount",
    "TruckStationRemovePollution", "AdditionalMaterialsButton", "AdditionalWorkersButton",
    "RollerCoasterGuestsInc", "REAgencyIncomeBonusAffectsOnSellPrice", "REAgencyLowBall", "CasinoJackpotBonus",
    "AlleyOfStarsSellPriceInc",
};
// The names the commercial tab's marker depends on. They come in pairs, ending in 2 and 3, which
// are the two next levels of one building. The panels take their names from the building
// description instead, so both sources have to agree for markers and panels to match.
const char* const CommercialNames[] = {"SteakHouse2",    "SteakHouse3", "WeddingChapel2",
                                       "WeddingChapel3", "Casino2",     "Casino3"};
const char* const DecorationNames[] = {"Fountain2",      "Fountain3",      "NeonStatue2",   "NeonStatue3",
                                       "RollerCoaster2", "RollerCoaster3", "AlleyOfStars2", "AlleyOfStars3"};
// One row of the service list: a button template, its text and two upgrades that exclude each
// other. Two rows may share a template and differ in text and upgrades, as the truck station rows
// do.
struct ServiceRow {
    const char* button;
    const wchar_t* description;
    const char* first;
    const char* second;
};
const ServiceRow ServiceRows[] = {
    {"Game_TruckStationButton", L"%Shop_TruckStationFeatures1%", "TruckStationDisableBroken",
     "TruckStationInstantMaterialsDelivery"},
    {"Game_TruckStationButton", L"%Shop_TruckStationFeatures2%", "TruckStationBuildTimeReduction",
     "TruckStationInstantUpgrade"},
    {"Game_REAgencyButton", L"%Shop_REAgencyFeatures1%", "REAgencyCanInstantSell", "REAgencyBuyBuildingPriceDiscount"},
    {"Game_REAgencyButton", L"%Shop_REAgencyFeatures2%", "REAgencyOwnedBuildingPriceBonus", "REAgencyAllForSale"},
    {"Game_PRAgencyButton", L"%Shop_PRAgencyFeatures1%", "PRAgencyGuestsIncrease", "PRAgencyGuestsAndRatingIncrease"},
};

const wchar_t* const Tutorial1File = L"scenes/ShopTutorial1.xml";
const wchar_t* const Tutorial2File = L"scenes/ShopTutorial2.xml";

bool containsName(const core::array<NameId>& list, NameId name)
{
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == name)
            return true;
    }
    return false;
}

// Puts the name between percent signs, the form of the description keys in ServiceRows: Casino2
// becomes %Casino2%.
core::stringw tagOf(NameId name) { return L"%" + core::stringw(name.getString().c_str()) + L"%"; }

void setStateOn(BaseNode* node, NameId state)
{
    if (node)
        node->setState(state);
}

void playOn(BaseNode* node, NameId state)
{
    if (node)
        node->playStateAnimator(state);
}

void enable(ControlNode* control, bool on)
{
    if (control)
        control->setEnabled(on);
}

// The building kind's name with its last character replaced by c.
NameId levelName(NameId kind, char c)
{
    core::stringc text = kind.getString();
    // The last character is replaced whatever it is: SteakHouse1 with '2' gives SteakHouse2. An
    // empty name has no last character to cut, so it gives an empty NameId before size() - 1 is
    // computed.
    if (text.empty())
        return NameId();
    text = text.subString(0, text.size() - 1);
    text.append(c);
    return NameId(text.c_str());
}

// Sets the state on the two Preview holders and loads nothing, so the scenes loadPreview put there
// stay in place.
void restartPreviews(BaseNode* tab)
{
    const ShopNames& n = names();
    setStateOn(findChildAs(findChildAs(tab, n.upgrade1), n.preview), n.anim);
    setStateOn(findChildAs(findChildAs(tab, n.upgrade2), n.preview), n.anim);
}

// The gate for presses and hovers on building buttons: a button whose node name is missing here
// would neither be selected by a press nor lose its marker on a hover. The first three belong to
// the commercial tab, the other four to the decoration tab.
bool isBuildingButtonName(NameId name)
{
    const ShopNames& n = names();
    return name == n.steakHouse || name == n.weddingChapel || name == n.casino || name == n.fountain ||
           name == n.neonStatue || name == n.rollerCoaster || name == n.alleyOfStars;
}

} // namespace

// ---- Life and binding -----------------------------------------------------------------------

GShopScene::GShopScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

// Both steps run while the members and the base class are still whole: closing the tutorial
// touches the general list, and releasing the timers needs the stored host.
GShopScene::~GShopScene()
{
    destroyTutorial();
    releasePreviewTimers();
}

// Makes one timer manager per upgrade panel, so that the two previews can run and stand still
// independently of the rest of the scene. A stored host means the timers exist already, so a
// second call does nothing. Without a host the slots stay null, and their users test for that.
void GShopScene::createPreviewTimers()
{
    if (previewHost)
        return;
    GGameContext* context = getGameContext();
    SceneManager* manager = context ? context->getMainSceneManager() : nullptr;
    previewHost = manager ? manager->getHost() : nullptr;
    if (!previewHost)
        return;
    for (TimerManager*& timers : previewTimers) {
        timers = previewHost->createTimerManager();
        if (!timers)
            continue;
        // Created stopped: a preview moves only while the pointer rests on its panel, which
        // onNodeHovered and onNodeUnhovered control.
        timers->setEnabled(false);
        previewHost->addEventReceiver(timers, 2);
    }
}

// Takes a timer manager out of the host before giving up the reference, so that event delivery
// ends first. Slots and host are null afterwards, which makes a repeated call harmless and lets
// createPreviewTimers start afresh.
void GShopScene::releasePreviewTimers()
{
    for (TimerManager*& timers : previewTimers) {
        if (!timers)
            continue;
        if (previewHost)
            previewHost->removeEventReceiver(timers);
        timers->drop();
        timers = nullptr;
    }
    previewHost = nullptr;
}

GShopPurchases GShopScene::purchases() const
{
    GGameContext* context = getGameContext();
    return GShopPurchases(context ? context->getUpgradesConfiguration() : nullptr,
                          context ? context->getLevelScores() : nullptr);
}

// Computed anew on each call, so a purchase or a changed score shows at the next refresh without
// any bookkeeping here. No player means 0. Without a catalogue the total score is used as it
// stands.
s32 GShopScene::getMoney() const
{
    GGameContext* context = getGameContext();
    const GUpgradesConfiguration* catalogue = context ? context->getUpgradesConfiguration() : nullptr;
    Parameters* player = activePlayer();
    if (!player)
        return 0;
    if (!catalogue)
        return getTotalScore(*player);
    return getShopMoney(*catalogue, *player);
}

// Fills the name lists before bindChildren, which takes the row counts of both list nodes from
// them. They are cleared first so that a second load does not double the rows.
void GShopScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    commercialUpgrades.clear();
    decorationUpgrades.clear();
    generalUpgrades.clear();
    serviceEntries.clear();
    for (const char* name : CommercialNames)
        commercialUpgrades.push_back(NameId(name));
    for (const char* name : DecorationNames)
        decorationUpgrades.push_back(NameId(name));
    for (const char* name : GeneralNames)
        generalUpgrades.push_back(NameId(name));
    for (const ServiceRow& row : ServiceRows)
        serviceEntries.push_back({NameId(row.button), core::stringw(row.description), NameId(row.first),
                                  NameId(row.second)});
    notMarked.read(activePlayer());
    createPreviewTimers();
    bindChildren();
}

// Looks up the nodes once; the other methods use the stored pointers and test them for null.
// Without an inner scene nothing is bound.
void GShopScene::bindChildren()
{
    const ShopNames& n = names();
    innerScene = findInnerScene();
    if (!innerScene)
        return;
    scoreText = findChildAs<TextNode>(innerScene, n.score);
    rankText = findChildAs<TextNode>(innerScene, n.rank);
    setRankText();
    generalButton = findChildAs<ButtonNode>(innerScene, n.generalButton);
    commercialButton = findChildAs<ButtonNode>(innerScene, n.commercialButton);
    decorationButton = findChildAs<ButtonNode>(innerScene, n.decorationButton);
    serviceButton = findChildAs<ButtonNode>(innerScene, n.serviceButton);
    generalMarker = findChildAs(innerScene, n.generalMarker);
    serviceMarker = findChildAs(innerScene, n.serviceMarker);
    commercialMarker = findChildAs(innerScene, n.commercialMarker);
    decorationMarker = findChildAs(innerScene, n.decorationMarker);
    tabScene = findChildAs<TabSceneNode>(innerScene, n.tabScene);
    for (u32 i = 0; i < 4; ++i)
        tabs[i] = findChildAs(tabScene, n.tab[i]);
    GGameContext* context = getGameContext();
    const GUpgradesConfiguration* catalogue = context ? context->getUpgradesConfiguration() : nullptr;
    generalList = findChildAs<ListNode>(tabs[0], n.list);
    if (generalList) {
        generalList->setItemsCount(s32(generalUpgrades.size()));
        for (u32 i = 0; i < generalUpgrades.size(); ++i) {
            const GUpgrade* upgrade = catalogue ? catalogue->find(generalUpgrades[i]) : nullptr;
            // The row is skipped, not removed: list items and generalUpgrades share one index, and
            // closing the gap would shift the rows that follow.
            if (!upgrade)
                continue;
            generalList->setItemTemplate(s32(i), upgrade->Button);
            generalList->setItemText(s32(i), 0, tagOf(generalUpgrades[i]));
        }
    }
    generalPanel = findChildAs(tabs[0], n.upgrade1);
    serviceList = findChildAs<ListNode>(tabs[3], n.list);
    if (serviceList) {
        serviceList->setItemsCount(s32(serviceEntries.size()));
        for (u32 i = 0; i < serviceEntries.size(); ++i) {
            serviceList->setItemTemplate(s32(i), serviceEntries[i].button);
            serviceList->setItemText(s32(i), 0, serviceEntries[i].description);
        }
    }
    servicePanel1 = findChildAs(tabs[3], n.upgrade1);
    servicePanel2 = findChildAs(tabs[3], n.upgrade2);
}

// The rank name follows from the total rating in the profile; no player counts as a rating of 0.
// Whoever changes the ratings has to call this, because refreshAll renews the money but not the
// rank.
void GShopScene::setRankText()
{
    GGameContext* context = getGameContext();
    GLevelScores* scores = context ? context->getLevelScores() : nullptr;
    Parameters* player = activePlayer();
    if (rankText && scores)
        rankText->setText(L"%" + scores->getRankName(player ? getTotalRating(*player) : 0) + L"%");
}

void GShopScene::showMoney()
{
    if (scoreText)
        scoreText->setText(formatGrouped(f32(getMoney())));
}

// Without a tab scene the general tab counts as open, so presses and refreshes still have a
// target.
s32 GShopScene::getActiveTab() const { return tabScene ? tabScene->getActiveTabIndex() : 0; }

// ---- Entry and leaving ------------------------------------------------------------------------

bool GShopScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    if (GBaseSceneNode::onSceneChanging(event))
        return true;
    Parameters* player = activePlayer();
    // On leaving, the answer to "is anything still new?" is stored for the shop button on the map:
    // 1 for yes, -1 for no. It is asked here because hovering and buying during the visit take
    // names out of notMarked. The same save also stores what was set in the profile during the
    // visit without a save of its own, such as ShowTutorialOn.
    if (isLeaving(event)) {
        if (player) {
            const bool anyNew = hasNewGeneral() || hasNewCommercial() || hasNewDecoration() || hasNewService();
            player->setInt("ShowMarkerOnShopButton", anyNew ? 1 : -1);
            if (!player->save())
                logWarning("Shop: the player's profile could not be saved on leaving");
        }
        return false;
    }
    if (!isEntering(event))
        return false;
    if (SoundManager* sound = gameSound())
        sound->playCue(SoundCues::MenuMusic, true, 0);
    // The map is looked for two steps back, behind the scene that led directly here. The kind is
    // tested before the state is set, so another scene in that place stays untouched.
    SceneNode* from = getPreviousScene();
    SceneNode* beforeFrom = from ? from->getPreviousScene() : nullptr;
    if (beforeFrom && beforeFrom->isKindOf(GCI_MAP_SCENE))
        beforeFrom->setState(names().navTo);
    // Read again on entry because the profile may have changed since loading. It has to come
    // before setTabMarkersOnEntry and the refreshes below, which all ask notMarked.
    notMarked.read(player);
    setTabMarkersOnEntry();

    if (generalList) {
        // The first pass brings every row's checked and enabled flags up to date and looks for the
        // first row that is neither bought nor out of reach. With rows 0 and 1 bought and row 2
        // out of reach, row 3 is selected; with no such row, row 0 is. Too little money does not
        // disqualify a row, since price affects the buy button and not the row.
        s32 firstOpen = -1;
        for (s32 i = 0; i < s32(generalUpgrades.size()); ++i) {
            refreshGeneralItem(i, generalPanel, false);
            if (firstOpen < 0 && !generalList->isItemChecked(i) && generalList->isItemEnabled(i))
                firstOpen = i;
        }
        generalList->setSelectedItem(firstOpen < 0 ? 0 : firstOpen);
        // All rows write to the same panel, so after the loop it shows the last one, row 12. This
        // call brings it back to the selected row and loads the preview, which the loop leaves out
        // to avoid loading a scene per row.
        refreshGeneralItem(generalList->getSelectedItem(), generalPanel, true);
        updateGeneralListMarkers(generalList->getTopItem(), false);
        updatePagingButtons(generalList, false);
        generalList->focusDefaultObject();
    }
    bool anyService = false;
    if (serviceList) {
        s32 firstOpen = -1;
        for (s32 i = 0; i < s32(serviceEntries.size()); ++i) {
            refreshServiceItem(i, servicePanel1, servicePanel2, false);
            if (serviceList->isItemEnabled(i))
                anyService = true;
            if (firstOpen < 0 && !serviceList->isItemChecked(i) && serviceList->isItemEnabled(i))
                firstOpen = i;
        }
        serviceList->setSelectedItem(firstOpen < 0 ? 0 : firstOpen);
        refreshServiceItem(serviceList->getSelectedItem(), servicePanel1, servicePanel2, true);
        updateServiceListMarkers(serviceList->getTopItem(), false);
        updatePagingButtons(serviceList, false);
    }
    // If no service row can be opened, the tab itself is closed. A missing service list has the
    // same effect.
    if (!anyService)
        enable(serviceButton, false);
    // Both building tabs share selectedBuilding, so the second call replaces the choice of the
    // first when the decoration tab has a building button. The buttons keep their own selected
    // flags, and the commercial tab goes by those when it is opened.
    refreshBuildingTab(tabs[1], commercialButton, true, false, true);
    refreshBuildingTab(tabs[2], decorationButton, true, false, true);
    showMoney();

    // Clears away a tutorial of an earlier visit, together with its locks on the list, before the
    // flags are emptied and a new one is chosen. The order matters: run later, it would undo the
    // locks set below.
    destroyTutorial();
    shopTutorialFlag = core::stringc();
    mapTutorialFlag = core::stringc();
    if (player && player->getBool("ShowTutorialOn")) {
        const s32 maxPassed = getMaxUnlockedLevelIndex(*player);
        // Tutorial 1 belongs to a highest level index of 1, tutorial 2 to an index of 3; at other
        // values none opens. The map flag is noted separately, so it is switched off on leaving
        // even if the shop tutorial was seen before. The flags are only remembered here;
        // onSceneChanged writes them.
        if (maxPassed == 1) {
            if (player->getBool("ShowTutorialShop1")) {
                shopTutorialFlag = "ShowTutorialShop1";
                startTutorial(Tutorial1File, "ShowTutorialShop1");
                // The first tutorial leaves the topmost element clickable by starting at 1; the
                // second one starts at 0 and blocks the whole list. Paging is off in both cases,
                // because the locks sit on the visible elements and scrolling would bring other
                // rows under them.
                setListHittable(generalList, 1, false);
                updatePagingButtons(generalList, true);
            }
            if (player->getBool("ShowTutorialMap2"))
                mapTutorialFlag = "ShowTutorialMap2";
        } else if (maxPassed == 3) {
            if (player->getBool("ShowTutorialShop2")) {
                shopTutorialFlag = "ShowTutorialShop2";
                startTutorial(Tutorial2File, "ShowTutorialShop2");
                setListHittable(generalList, 0, false);
                updatePagingButtons(generalList, true);
            }
            if (player->getBool("ShowTutorialMap3"))
                mapTutorialFlag = "ShowTutorialMap3";
        }
    }
    return true;
}

// Only prepares the controller; it starts to run in onSceneChanged, once the switch is finished.
// The reader belongs to this method and is dropped after the controller has been made. If the file
// cannot be opened, tutorial stays as it was and the visit goes on without one.
void GShopScene::startTutorial(const wchar_t* file, const char* flag)
{
    VirtualFileSystem* files = gameFiles();
    XmlReader* reader = files ? files->createXMLReader(core::stringw(file)) : nullptr;
    if (!reader) {
        logWarning((core::stringc("Shop: the tutorial for ") + flag + " could not be opened").c_str());
        return;
    }
    tutorial = openScreenTutorial(*this, innerScene, getGameContext(), gameContent(), reader);
    reader->drop();
}

// Also undoes what a tutorial locks: list elements accept hits again and the paging buttons follow
// the scroll position. It may be called with no tutorial open, as on entry. The profile flags are
// left alone here.
void GShopScene::destroyTutorial()
{
    closeScreenTutorial(*this, tutorial);
    setListHittable(generalList, 0, true);
    updatePagingButtons(generalList, false);
}

bool GShopScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    if (GBaseSceneNode::onSceneChanged(event))
        return true;
    if (isEntering(event)) {
        // The controller was made while the switch was still running; starting it now keeps its
        // first step from playing behind the transition.
        if (tutorial)
            tutorial->start(0);
        return true;
    }
    if (isLeaving(event)) {
        Parameters* player = activePlayer();
        // The tutorial flags are switched off when the player has left, not when the tutorial
        // ends. Until then the profile still has them set, so a visit that is cut short does not
        // use them up. With both names empty there is nothing to change and no save is made.
        if (player && (!shopTutorialFlag.empty() || !mapTutorialFlag.empty())) {
            if (!shopTutorialFlag.empty())
                player->setBool(shopTutorialFlag, false);
            if (!mapTutorialFlag.empty())
                player->setBool(mapTutorialFlag, false);
            if (!player->save())
                logWarning("Shop: the tutorial flags could not be saved");
        }
        destroyTutorial();
        return true;
    }
    return false;
}

bool GShopScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    // A false from the controller means it has finished, and closing it here also gives the list
    // and the paging buttons back to the player.
    if (tutorial && !tutorial->update(s32(elapsedMs)))
        destroyTutorial();
    return true;
}

// Goes back to a map already in the navigation history if there is one; otherwise a map is opened
// through the intro scene.
void GShopScene::leave()
{
    if (navigateBackToType(GCI_MAP_SCENE))
        return;
    goThroughIntroScene(ELM_MAP, core::stringw(), 0);
}

// ---- Panels -----------------------------------------------------------------------------------

bool GShopScene::isBoughtName(NameId name) const { return containsName(bought, name); }

// Asks about level progress alone; money and rank are tested by the callers. A null upgrade counts
// as out of reach, so the result of a catalogue search can be passed in directly.
bool GShopScene::isReachable(const GUpgrade* upgrade) const
{
    Parameters* player = activePlayer();
    return upgrade && player && isUpgradeReachable(*upgrade, getMaxUnlockedLevelIndex(*player));
}

// Besides the texts this gives the buy button its upgrade name, which is what buy() later reads,
// so panel and purchase cannot refer to different upgrades. buyButton must not be null; the
// refresh methods test it before calling.
void GShopScene::fillPanel(BaseNode* panel, GShopButton* buyButton, const GUpgrade& upgrade)
{
    const ShopNames& n = names();
    buyButton->setUpgradeName(upgrade.Name);
    TextNode* name = findChildAs<TextNode>(panel, n.name);
    TextNode* nameText = findChildAs<TextNode>(panel, n.nameText);
    if (name)
        name->setText(tagOf(upgrade.Name));
    if (name && nameText) {
        // The label and the name side by side, centred by what they show.
        const f32 labelWidth = nameText->getTextWidth();
        // The widths are taken after the name has been set, since they depend on the text. With a
        // panel 300 wide, a label of 60 and a name of 100, both is 160 and x is 70: the label goes
        // to 70 and the name to 130. Y and Z stay as they are.
        const f32 both = labelWidth + name->getTextWidth();
        const f32 x = (panel->getBounds().X - both) / 2.f;
        core::vector3df at = nameText->getPosition();
        nameText->setPosition(core::vector3df(x, at.Y, at.Z));
        at = name->getPosition();
        name->setPosition(core::vector3df(x + labelWidth, at.Y, at.Z));
    }
    if (TextNode* cost = findChildAs<TextNode>(panel, n.cost))
        cost->setText(formatMoney(f32(upgrade.Price)));
    if (TextNode* description = findChildAs<TextNode>(panel, n.description))
        description->setText(upgrade.Info);
}

// Replaces the scene shown in the panel's Preview node by scenes/Shop/<name>.vscn and returns it
// so that the caller can start its animation. The returned pointer is borrowed: the parent owns
// the scene, and the next call for the same panel removes it. Null if there is no Preview node, no
// content manager or no such file.
BaseNode* GShopScene::loadPreview(BaseNode* panel, NameId name, u32 timer)
{
    BaseNode* preview = findChildAs(panel, names().preview);
    if (SceneNode* own = nodeCast<SceneNode>(preview)) {
        // Numbers 0 and 1 pick the timer of the first or second panel; another number leaves the
        // preview on the timer it has. The timer is stopped here so that a new preview waits for
        // the pointer.
        if (timer < 2 && previewTimers[timer]) {
            own->setTimerManager(previewTimers[timer]);
            previewTimers[timer]->setEnabled(false);
        }
    }
    if (!preview)
        return nullptr;
    // The old scene goes before the new one is loaded, so a failed load leaves an empty preview
    // and not the picture of another upgrade.
    preview->removeAllChildren();
    CContentManager* content = gameContent();
    if (!content)
        return nullptr;
    const core::stringw file = L"scenes/Shop/" + core::stringw(name.getString().c_str()) + L".vscn";
    BaseNode* scene = content->getSceneNode(file);
    if (!scene) {
        logWarning(core::stringw(L"Shop: no preview ") + file);
        return nullptr;
    }
    preview->addChild(scene);
    // Gives up the reference that getSceneNode returned; the parent's own reference keeps the
    // scene alive from here on.
    scene->drop();
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    // The new branch joined a tree that was already set up, so its nodes are told about the
    // template collection separately. The event goes to the children of Preview and not to the
    // whole shop.
    RefPtr<CEventTemplatesChanged> changed(new CEventTemplatesChanged(templates));
    preview->routeToChildren(EEP_SELF_THEN_DOWN, changed.get());
    return scene;
}

// Brings one row of the general list and the shared panel up to date. Row and buy button are first
// set to open, and the tests that follow can only close them, so their order does not change the
// result. The button stays enabled if the upgrade is not bought, within reach, affordable and its
// rank is reached. Without a player, a panel or a valid row nothing changes.
void GShopScene::refreshGeneralItem(s32 item, BaseNode* panel, bool withPreview)
{
    Parameters* player = activePlayer();
    if (!panel || item < 0 || item >= s32(generalUpgrades.size()) || !player)
        return;
    const ShopNames& n = names();
    GGameContext* context = getGameContext();
    const GUpgradesConfiguration* catalogue = context ? context->getUpgradesConfiguration() : nullptr;
    showMoney();
    // isBoughtName searches this list, so it has to be renewed before the test below; after a
    // purchase the old list would still offer the upgrade.
    bought = catalogue ? getBoughtUpgrades(*catalogue, *player) : core::array<NameId>();
    GShopButton* buyButton = findChildAs<GShopButton>(panel, n.buy1);
    if (!buyButton)
        return;
    const NameId name = generalUpgrades[u32(item)];
    buyButton->setEnabled(true);
    buyButton->setBought(false);
    panel->setVisible(true);
    if (generalList) {
        generalList->setItemChecked(item, false);
        generalList->setItemEnabled(item, true);
    }
    if (isBoughtName(name)) {
        buyButton->setBought(true);
        buyButton->setEnabled(false);
        if (generalList)
            generalList->setItemChecked(item, true);
    }
    const GUpgrade* upgrade = catalogue ? catalogue->find(name) : nullptr;
    if (upgrade) {
        // Level progress closes the row as well as the button. Price and rank below close just the
        // button, so such a row can still be opened and read.
        if (!isReachable(upgrade)) {
            buyButton->setEnabled(false);
            if (generalList)
                generalList->setItemEnabled(item, false);
        }
        if (upgrade->Price > getMoney())
            buyButton->setEnabled(false);
        BaseNode* rank = findChildAs(panel, n.requiredRank);
        // context needs no test here: upgrade came from the catalogue, and the catalogue came from
        // context.
        GLevelScores* scores = context->getLevelScores();
        if (!isRankReached(*upgrade, scores, getTotalRating(*player))) {
            buyButton->setEnabled(false);
            playOn(rank, n.unavailable);
        } else {
            playOn(rank, n.available);
        }
        fillPanel(panel, buyButton, *upgrade);
        if (TextNode* rankText = nodeCast<TextNode>(rank))
            rankText->setText(L"%" + upgrade->RequiredRank + L"%");
        // A preview is loaded when the row differs from the one shown last, so refreshing the same
        // row does not restart its animation. The row is noted even if loading failed, which keeps
        // a missing file from being tried again on each refresh.
        if (withPreview && findChildAs(panel, n.preview) && item != previewedGeneral) {
            playOn(loadPreview(panel, name, NO_PREVIEW_TIMER), n.anim);
            previewedGeneral = item;
        }
    }
    if (generalList)
        generalList->updateElements();
}

// Fills both upgrade panels for one building button and sets that button's marker. The buttons of
// a tab share the two panels, so the last call decides what they show. The result is true when the
// marker was set to show something new; missing nodes or data give false.
bool GShopScene::refreshBuildingPanels(GShopButton* button, BaseNode* panel1, BaseNode* panel2, bool reloadPreviews,
                                       bool markerMode)
{
    Parameters* player = activePlayer();
    GGameContext* context = getGameContext();
    GBuildingsConfiguration* buildings = context ? context->getBuildingsConfiguration() : nullptr;
    const GUpgradesConfiguration* catalogue = context ? context->getUpgradesConfiguration() : nullptr;
    if (!button || !panel1 || !panel2 || !player || !buildings)
        return false;
    const ShopNames& n = names();
    GShopButton* buy1 = findChildAs<GShopButton>(panel1, n.buy1);
    GShopButton* buy2 = findChildAs<GShopButton>(panel2, n.buy2);
    // For a building button the upgrade name is the building kind; the two upgrades on offer are
    // the next levels named in its description.
    GBuildingDescription* description = buildings->findBuilding(button->getUpgradeName());
    if (!buy1 || !buy2 || !description)
        return false;
    showMoney();
    bought = catalogue ? getBoughtUpgrades(*catalogue, *player) : core::array<NameId>();
    const NameId n1 = description->getNextLevelName();
    const NameId n2 = description->getNextLevelName2();
    button->setEnabled(true);
    button->setBought(false);
    buy1->setEnabled(true);
    buy1->setBought(false);
    buy2->setEnabled(true);
    buy2->setBought(false);
    panel1->setVisible(true);
    panel2->setVisible(true);
    // The two next levels exclude each other, so one purchase closes both buy buttons. If the
    // first one is bought, the building button and buy1 show as bought, while buy2 is merely
    // disabled. The search can stop at the first hit for the same reason.
    for (u32 i = 0; i < bought.size(); ++i) {
        if (bought[i] != n1 && bought[i] != n2)
            continue;
        button->setBought(true);
        buy1->setEnabled(false);
        buy2->setEnabled(false);
        (bought[i] == n1 ? buy1 : buy2)->setBought(true);
        break;
    }
    // An empty name means there is no such next level and is not looked up. The null that results
    // closes the buy button through isReachable.
    const GUpgrade* u1 = catalogue && n1 != NameId() ? catalogue->find(n1) : nullptr;
    const GUpgrade* u2 = catalogue && n2 != NameId() ? catalogue->find(n2) : nullptr;
    if (!isReachable(u1))
        buy1->setEnabled(false);
    if (!isReachable(u2))
        buy2->setEnabled(false);
    const s32 money = getMoney();
    if (u1) {
        // The building button closes when both upgrades exist and neither is within reach. With
        // one of them reachable the building can still be opened, and the other panel shows a
        // disabled button.
        if (u2 && !isReachable(u1) && !isReachable(u2))
            button->setEnabled(false);
        if (u1->Price > money)
            buy1->setEnabled(false);
        fillPanel(panel1, buy1, *u1);
        if (reloadPreviews)
            playOn(loadPreview(panel1, n1, 0), n.anim);
    }
    if (u2) {
        if (u2->Price > money)
            buy2->setEnabled(false);
        fillPanel(panel2, buy2, *u2);
        if (reloadPreviews)
            playOn(loadPreview(panel2, n2, 1), n.anim);
    }
    BaseNode* marker = findChildAs(button, n.newItemMarker);
    if (!marker)
        return false;
    // A marker needs both upgrades in the catalogue and the first one within reach; the first also
    // stands for the pair in notMarked. With markerMode the marker goes to Show, otherwise to
    // FirstShow.
    if (u1 && u2 && isReachable(u1)) {
        if (notMarked.contains(u1->Name)) {
            marker->setState(markerMode ? n.show : n.firstShow);
            return true;
        }
        // With markerMode or a preview reload the marker keeps its state. buy() depends on this:
        // it sets Hide and then refreshes the tab with markerMode, and Hidden would cut that state
        // short.
        if (!markerMode && !reloadPreviews)
            marker->setState(n.hidden);
        return false;
    }
    marker->setState(n.hidden);
    return false;
}

// Brings a building tab up to date. With full, every button is refreshed, the tab button is opened
// or closed and a building is selected; without it, just the panels of the selected button are
// renewed. selectFirstAvailable, used on entry, moves the selection to the first enabled building
// not yet bought.
void GShopScene::refreshBuildingTab(BaseNode* tab, ButtonNode* tabButton, bool selectFirstAvailable,
                                    bool markerMode, bool full)
{
    const ShopNames& n = names();
    BaseNode* container = findChildAs(tab, n.upgradeButtons);
    if (!container)
        return;
    BaseNode* panel1 = findChildAs(tab, n.upgrade1);
    BaseNode* panel2 = findChildAs(tab, n.upgrade2);
    const auto& children = container->getChildren();
    // The button's own flag decides here and not selectedBuilding, which may point into the other
    // building tab.
    if (!full) {
        for (u32 i = 0; i < children.size(); ++i) {
            GShopButton* button = nodeCast<GShopButton>(children[i]);
            if (button && button->isSelected()) {
                refreshBuildingPanels(button, panel1, panel2, false, markerMode);
                break;
            }
        }
        return;
    }
    bool anyEnabled = false;
    GShopButton* firstOpen = nullptr;
    GShopButton* first = nullptr;
    bool selectedHere = false;
    for (u32 i = 0; i < children.size(); ++i) {
        GShopButton* button = nodeCast<GShopButton>(children[i]);
        if (!button)
            continue;
        if (!first)
            first = button;
        // selectedBuilding is shared by both building tabs, so it has to be found among these
        // children before it may be kept as this tab's selection.
        if (button == selectedBuilding)
            selectedHere = true;
        button->setSelected(false);
        if (TextNode* text = findChildAs<TextNode>(button, n.text))
            text->setText(tagOf(button->getUpgradeName()));
        // Previews are not loaded in this walk, since each button overwrites the panels of the one
        // before. They are loaded once, for the selection, at the end.
        refreshBuildingPanels(button, panel1, panel2, false, markerMode);
        if (button->isEnabled()) {
            anyEnabled = true;
            if (!firstOpen && !button->isBought())
                firstOpen = button;
        }
    }
    enable(tabButton, anyEnabled);
    // With the first building bought, the second out of reach and the third open, the third is
    // chosen. If none is open, a selection that belongs to this tab stays; otherwise the first
    // button is taken, even if it is bought or disabled.
    if (selectFirstAvailable && firstOpen) {
        selectedBuilding = firstOpen;
        selectedHere = true;
    }
    if (!selectedHere)
        selectedBuilding = first;
    if (!selectedBuilding)
        return;
    // The walk left the panels showing the last button, so the selected one is written again. Its
    // previews are loaded if it differs from the building previewed before, which is why
    // previewedBuilding is updated after this call.
    refreshBuildingPanels(selectedBuilding, panel1, panel2, selectedBuilding != previewedBuilding, markerMode);
    selectedBuilding->setSelected(true);
    previewedBuilding = selectedBuilding;
}

// The counterpart of refreshGeneralItem for rows with two upgrades: everything is set to open and
// then closed by purchase, reach and price. withPreviews is meant for the row the player is
// looking at; the pass over all rows goes without it and sets the row markers instead.
void GShopScene::refreshServiceItem(s32 item, BaseNode* panel1, BaseNode* panel2, bool withPreviews)
{
    Parameters* player = activePlayer();
    const ShopNames& n = names();
    GShopButton* buy1 = findChildAs<GShopButton>(panel1, n.buy1);
    GShopButton* buy2 = findChildAs<GShopButton>(panel2, n.buy2);
    if (!buy1 || !buy2 || item < 0 || item >= s32(serviceEntries.size()) || !player)
        return;
    GGameContext* context = getGameContext();
    const GUpgradesConfiguration* catalogue = context ? context->getUpgradesConfiguration() : nullptr;
    showMoney();
    bought = catalogue ? getBoughtUpgrades(*catalogue, *player) : core::array<NameId>();
    const FeatureEntry& entry = serviceEntries[u32(item)];
    const GUpgrade* u1 = catalogue ? catalogue->find(entry.first) : nullptr;
    const GUpgrade* u2 = catalogue ? catalogue->find(entry.second) : nullptr;
    buy1->setEnabled(true);
    buy1->setBought(false);
    buy2->setEnabled(true);
    buy2->setBought(false);
    panel1->setVisible(true);
    panel2->setVisible(true);
    if (serviceList) {
        serviceList->setItemChecked(item, false);
        serviceList->setItemEnabled(item, true);
    }
    // One purchase settles the row: both buy buttons close and the row is checked, but only the
    // button of the upgrade actually bought shows the mark.
    for (u32 i = 0; i < bought.size(); ++i) {
        if (bought[i] != entry.first && bought[i] != entry.second)
            continue;
        buy1->setEnabled(false);
        buy2->setEnabled(false);
        if (serviceList)
            serviceList->setItemChecked(item, true);
        (bought[i] == entry.first ? buy1 : buy2)->setBought(true);
        break;
    }
    const s32 money = getMoney();
    if (u1) {
        if (!isReachable(u1) || u1->Price > money)
            buy1->setEnabled(false);
        fillPanel(panel1, buy1, *u1);
        if (withPreviews && item != previewedService)
            playOn(loadPreview(panel1, entry.first, 0), n.anim);
    }
    if (u2) {
        if (!isReachable(u2) || u2->Price > money)
            buy2->setEnabled(false);
        fillPanel(panel2, buy2, *u2);
        if (withPreviews && item != previewedService)
            playOn(loadPreview(panel2, entry.second, 1), n.anim);
    }
    // Noted after both panels are done, because both compare against the old value. Set any
    // earlier, it would keep the second preview from loading.
    if (withPreviews)
        previewedService = item;
    // A row closes when both upgrades are known and out of reach; a single reachable one keeps it
    // open. An upgrade missing from the catalogue does not close it.
    const bool neither = u1 && u2 && !isReachable(u1) && !isReachable(u2);
    if (serviceList) {
        if (neither)
            serviceList->setItemEnabled(item, false);
        serviceList->updateElements();
    }
    bool firstShow = false;
    if (!withPreviews && u1 && u2 && serviceList) {
        // Markers sit on the visible elements, which are fewer than the items when the list
        // scrolls. An item outside the view gives no element and therefore no marker to set.
        const s32 element = serviceList->getElementIndex(item);
        BaseNode* shown = element >= 0 ? serviceList->getElement(element) : nullptr;
        if (BaseNode* marker = findChildAs(shown, n.newItemMarker)) {
            firstShow = !neither && (notMarked.contains(u1->Name) || notMarked.contains(u2->Name));
            marker->setState(firstShow ? n.firstShow : n.hidden);
        }
    }
    if (!serviceMarkerChecked && innerScene && findChildAs(innerScene, n.serviceMarker)) {
        // Set before firstShow is looked at, so the first refresh that finds the tab marker
        // decides, whichever way it turns out, and later ones skip this part.
        serviceMarkerChecked = true;
        if (firstShow) {
            playOn(serviceMarker, n.firstShow);
            serviceShown = true;
        }
    }
}

// Renews the open tab. In the list tabs the pass over all rows comes first, because it overwrites
// the panels; the selected row is written last and with its previews. Building tabs keep their
// selection, since selectFirstAvailable is off.
void GShopScene::refreshAll()
{
    switch (getActiveTab()) {
    case 0:
        for (s32 i = 0; i < s32(generalUpgrades.size()); ++i)
            refreshGeneralItem(i, generalPanel, false);
        if (generalList) {
            updateGeneralListMarkers(generalList->getTopItem(), false);
            refreshGeneralItem(generalList->getSelectedItem(), generalPanel, true);
        }
        break;
    case 1: refreshBuildingTab(tabs[1], commercialButton, false, false, true); break;
    case 2: refreshBuildingTab(tabs[2], decorationButton, false, false, true); break;
    case 3:
        for (s32 i = 0; i < s32(serviceEntries.size()); ++i)
            refreshServiceItem(i, servicePanel1, servicePanel2, false);
        if (serviceList) {
            updateServiceListMarkers(serviceList->getTopItem(), false);
            refreshServiceItem(serviceList->getSelectedItem(), servicePanel1, servicePanel2, true);
        }
        break;
    default: break;
    }
    showMoney();
}

// ---- Markers ----------------------------------------------------------------------------------

void GShopScene::updateGeneralListMarkers(s32 topItem, bool animateSelected)
{
    if (!generalList || topItem < 0)
        return;
    const ShopNames& n = names();
    // k counts visible elements from the top, item is the entry shown in that place: with topItem
    // 3, element 2 shows item 5. Because elements are reused while scrolling, the markers have to
    // be set again whenever topItem changes. Elements past the last item are skipped.
    for (s32 k = 0; k < MARKED_ELEMENTS; ++k) {
        const s32 item = topItem + k;
        BaseNode* element = generalList->getElement(k);
        if (!element || item >= s32(generalUpgrades.size()))
            continue;
        BaseNode* marker = findChildAs(element, n.newItemMarker);
        if (!marker)
            continue;
        // New rows show the marker. With animateSelected the selected row, which has just stopped
        // being new, plays Hide; the remaining ones go straight to Hidden.
        if (notMarked.contains(generalUpgrades[u32(item)]))
            marker->playStateAnimator(n.show);
        else if (animateSelected && generalList->getSelectedItem() == item)
            marker->playStateAnimator(n.hide);
        else
            marker->playStateAnimator(n.hidden);
    }
}

// Works like updateGeneralListMarkers, but a row counts as new while either of its two upgrades
// is.
void GShopScene::updateServiceListMarkers(s32 topItem, bool animateSelected)
{
    if (!serviceList || topItem < 0)
        return;
    const ShopNames& n = names();
    for (s32 k = 0; k < MARKED_ELEMENTS; ++k) {
        const s32 item = topItem + k;
        BaseNode* element = serviceList->getElement(k);
        if (!element || item >= s32(serviceEntries.size()))
            continue;
        BaseNode* marker = findChildAs(element, n.newItemMarker);
        if (!marker)
            continue;
        const FeatureEntry& entry = serviceEntries[u32(item)];
        if (notMarked.contains(entry.first) || notMarked.contains(entry.second))
            marker->playStateAnimator(n.show);
        else if (animateSelected && serviceList->getSelectedItem() == item)
            marker->playStateAnimator(n.hide);
        else
            marker->playStateAnimator(n.hidden);
    }
}

// Finds the two buttons beside the list, under its parent, and sets them by the scroll position;
// both must exist. disableBoth is for the tutorials, which fix the list in place.
void GShopScene::updatePagingButtons(ListNode* list, bool disableBoth)
{
    BaseNode* parent = list ? list->getParent() : nullptr;
    ButtonNode* prev = findChildAs<ButtonNode>(parent, names().prevButton);
    ButtonNode* next = findChildAs<ButtonNode>(parent, names().nextButton);
    if (!prev || !next)
        return;
    if (disableBoth) {
        prev->setEnabled(false);
        next->setEnabled(false);
        return;
    }
    const s32 items = list->getItemsCount();
    const s32 elements = s32(list->getElementCount());
    prev->setEnabled(list->getTopItem() > 0);
    // The last top position is items - elements: with 13 items and 5 elements, next is enabled up
    // to top item 7 and closes at 8. If everything fits, it stays closed.
    next->setEnabled(items > elements && list->getTopItem() != items - elements);
}

// first is a visible element and not an item, so 1 spares whatever row is topmost at the time. A
// negative value counts as 0.
void GShopScene::setListHittable(ListNode* list, s32 first, bool value)
{
    if (!list)
        return;
    for (s32 i = first < 0 ? 0 : first; i < s32(list->getElementCount()); ++i) {
        if (BaseNode* element = list->getElement(i))
            element->setCanBeHit(value);
    }
}

bool GShopScene::hasNewGeneral() const { return notMarked.containsAny(generalUpgrades); }
bool GShopScene::hasNewCommercial() const { return notMarked.containsAny(commercialUpgrades); }
bool GShopScene::hasNewDecoration() const { return notMarked.containsAny(decorationUpgrades); }

bool GShopScene::hasNewService() const
{
    for (u32 i = 0; i < serviceEntries.size(); ++i) {
        if (notMarked.contains(serviceEntries[i].first) || notMarked.contains(serviceEntries[i].second))
            return true;
    }
    return false;
}

void GShopScene::setTabMarkersOnEntry()
{
    const ShopNames& n = names();
    // The flag is cleared when nothing is new and otherwise left as it is. hideTabMarker reads it
    // later to decide whether there is a marker to take away.
    const auto firstLook = [&n](BaseNode* marker, bool isNew, bool& shown) {
        if (!marker)
            return;
        if (isNew) {
            marker->playStateAnimator(n.firstShow);
        } else {
            marker->playStateAnimator(n.hidden);
            shown = false;
        }
    };
    firstLook(serviceMarker, hasNewService(), serviceShown);
    firstLook(generalMarker, hasNewGeneral(), generalShown);
    // The general marker moves on to ActiveTab, the state playTabStates gives to the marker of the
    // open tab.
    if (generalMarker && hasNewGeneral())
        generalMarker->playStateAnimator(n.activeTab);
    firstLook(commercialMarker, hasNewCommercial(), commercialShown);
    firstLook(decorationMarker, hasNewDecoration(), decorationShown);
}

// Gives one marker the look for the open tab and the other three the look for a closed one.
// Whether a tab has anything new plays no part here.
void GShopScene::playTabStates(BaseNode* active)
{
    const ShopNames& n = names();
    BaseNode* const markers[] = {generalMarker, commercialMarker, decorationMarker, serviceMarker};
    for (BaseNode* marker : markers)
        playOn(marker, marker == active ? n.activeTab : n.tabState);
}

// Plays Hide once, when the last new entry of the tab is gone. The shown flag keeps later calls
// from playing it again, so callers may call this after any change to notMarked without checking
// first.
void GShopScene::hideTabMarker(BaseNode* marker, bool& shown, bool stillNew)
{
    if (!stillNew && shown) {
        playOn(marker, names().hide);
        shown = false;
    }
}

void GShopScene::writeNotMarked()
{
    if (Parameters* player = activePlayer()) {
        if (!notMarked.write(player))
            logWarning("Shop: the player's new items could not be saved");
    }
}

// Takes the "new" mark off a building once the pointer has rested on its button. Both next levels
// go together: for a kind SteakHouse1 these are SteakHouse2 and SteakHouse3. button must not be
// null.
void GShopScene::clearBuildingMarker(GShopButton* button)
{
    const ShopNames& n = names();
    BaseNode* marker = findChildAs(button, n.newItemMarker);
    const NameId kind = button->getUpgradeName();
    if (!marker || kind.getString().empty())
        return;
    GUpgradePair pair{levelName(kind, '2'), levelName(kind, '3')};
    // Nothing was removed, so the building was not new; this also avoids a write to the profile on
    // each further hover.
    if (!notMarked.removePair(pair, false))
        return;
    marker->setState(n.hide);
    writeNotMarked();
    const s32 tab = getActiveTab();
    if (tab == 1)
        hideTabMarker(commercialMarker, commercialShown, hasNewCommercial());
    else if (tab == 2)
        hideTabMarker(decorationMarker, decorationShown, hasNewDecoration());
}

// The list counterpart of clearBuildingMarker. The row has to be in view, since its marker hangs
// on a visible element, and the list has to be the one of the open tab, because the item number
// has a meaning only there.
void GShopScene::clearListItemMarker(ListNode* list, s32 item)
{
    const ShopNames& n = names();
    const s32 tab = getActiveTab();
    if (!list || (tab != 0 && tab != 3))
        return;
    const s32 element = list->getElementIndex(item);
    BaseNode* shown = element >= 0 ? list->getElement(element) : nullptr;
    BaseNode* marker = findChildAs(shown, n.newItemMarker);
    if (!marker)
        return;
    // second stays empty for the general list, whose rows stand for a single upgrade.
    NameId first, second;
    if (tab == 0 && list == generalList && item >= 0 && item < s32(generalUpgrades.size())) {
        first = generalUpgrades[u32(item)];
    } else if (tab == 3 && list == serviceList && item >= 0 && item < s32(serviceEntries.size())) {
        first = serviceEntries[u32(item)].first;
        second = serviceEntries[u32(item)].second;
    } else {
        return;
    }
    if (notMarked.contains(first)) {
        notMarked.remove(first, false);
        marker->setState(n.hide);
        if (second != NameId())
            notMarked.remove(second, false);
        writeNotMarked();
    }
    // Called even if this row was not new; the flag inside hideTabMarker makes that harmless.
    if (tab == 0)
        hideTabMarker(generalMarker, generalShown, hasNewGeneral());
    else
        hideTabMarker(serviceMarker, serviceShown, hasNewService());
}

// ---- The purchase -----------------------------------------------------------------------------

void GShopScene::buy(GShopButton* button)
{
    Parameters* player = activePlayer();
    GGameContext* context = getGameContext();
    const GUpgradesConfiguration* catalogue = context ? context->getUpgradesConfiguration() : nullptr;
    // Within this method, reach and rank count through the button's enabled flag, which the
    // refresh methods set. The price is compared again below with the money at this moment.
    if (!button || !button->isEnabled() || button->isBought() || !player || !catalogue)
        return;
    const NameId name = button->getUpgradeName();
    const GUpgrade* upgrade = catalogue->find(name);
    if (!upgrade || upgrade->Price > getMoney())
        return;
    // The other upgrade of the exclusive pair the button belongs to.
    NameId partner;
    const s32 tab = getActiveTab();
    // In a service row the partner is the row's other upgrade: buying REAgencyAllForSale gives
    // REAgencyOwnedBuildingPriceBonus. Upgrades of the general tab have none, so partner stays
    // empty.
    if (tab == 3) {
        for (u32 i = 0; i < serviceEntries.size(); ++i) {
            if (serviceEntries[i].first == name)
                partner = serviceEntries[i].second;
            else if (serviceEntries[i].second == name)
                partner = serviceEntries[i].first;
        }
    } else if ((tab == 1 || tab == 2) && selectedBuilding) {
        GBuildingsConfiguration* buildings = context->getBuildingsConfiguration();
        if (buildings)
            partner = getBuildingUpgradePair(*buildings, selectedBuilding->getUpgradeName()).partnerOf(name);
    }
    // The purchase is written and saved before anything else happens.
    const GPurchaseResult result = purchases().buy(name, partner, player);
    // A failed save is treated like a success: the screen goes on to show the upgrade as bought.
    // Other results mean nothing was bought, so the screen stays as it is and the reason goes to
    // the log.
    if (result != GPurchaseResult::Bought && result != GPurchaseResult::SaveFailed) {
        logInfo((core::stringc("Shop: ") + name.getString() + " not bought: " + toString(result)).c_str());
        return;
    }
    const ShopNames& n = names();
    if (tab == 1 || tab == 2) {
        BaseNode* tabNode = tabs[tab];
        // The panels belong to the building whose button carries the selected flag, so that is
        // where the marker has to go after the purchase.
        BaseNode* container = findChildAs(tabNode, n.upgradeButtons);
        GShopButton* selected = nullptr;
        if (container) {
            const auto& children = container->getChildren();
            for (u32 i = 0; i < children.size(); ++i) {
                GShopButton* candidate = nodeCast<GShopButton>(children[i]);
                if (candidate && candidate->isSelected()) {
                    selected = candidate;
                    break;
                }
            }
        }
        // Remembered because the tab marker is dealt with after the refresh, when the marker state
        // alone no longer tells whether something was removed.
        bool removed = false;
        BaseNode* marker = findChildAs(selected, n.newItemMarker);
        // A marker is found only below an existing button, so selected is not null once marker is
        // set.
        if (marker && !selected->getUpgradeName().getString().empty()) {
            const NameId kind = selected->getUpgradeName();
            removed = notMarked.removePair(GUpgradePair{levelName(kind, '2'), levelName(kind, '3')}, false);
            if (removed) {
                marker->setState(n.hide);
                writeNotMarked();
                button->setEnabled(false);
            }
        }
        // markerMode is on so that the Hide state set above survives the refresh.
        refreshBuildingTab(tabNode, tab == 1 ? commercialButton : decorationButton, false, true, true);
        if (removed) {
            if (tab == 1)
                hideTabMarker(commercialMarker, commercialShown, hasNewCommercial());
            else
                hideTabMarker(decorationMarker, decorationShown, hasNewDecoration());
        }
    } else {
        refreshAll();
    }
    // The building tabs have already cleared their pair above, so the work here is for the two
    // list tabs. In the service tab both upgrades of the row go, because the purchase rules the
    // other one out as well.
    if (notMarked.contains(name)) {
        if (tab == 3) {
            for (u32 i = 0; i < serviceEntries.size(); ++i) {
                if (serviceEntries[i].first != name && serviceEntries[i].second != name)
                    continue;
                notMarked.remove(serviceEntries[i].first, true);
                notMarked.remove(serviceEntries[i].second, true);
            }
        } else if (tab == 0) {
            notMarked.remove(name, true);
        }
        writeNotMarked();
        if (tab == 0 && generalList) {
            // animateSelected is on so that the bought row's marker plays Hide instead of
            // vanishing; the refresh before left the same row selected.
            updateGeneralListMarkers(generalList->getTopItem(), true);
            hideTabMarker(generalMarker, generalShown, hasNewGeneral());
        } else if (tab == 3 && serviceList) {
            updateServiceListMarkers(serviceList->getTopItem(), true);
            hideTabMarker(serviceMarker, serviceShown, hasNewService());
        }
    }
}

// ---- Events -----------------------------------------------------------------------------------

bool GShopScene::onNodePressed(CEventNodePressed* event)
{
    // The base class gets the press first and may use it up. Of the buttons handled here, only the
    // back button reports the press as handled; the others let it travel on.
    if (GBaseSceneNode::onNodePressed(event))
        return true;
    const ShopNames& n = names();
    const NameId pressed = pressedName(event);
    if (pressed == n.backButton) {
        leave();
        return true;
    }
    if (pressed == n.skipTutorialButton) {
        if (tutorial) {
            // The list is freed at once, although the controller lives on until its update returns
            // false. ShowTutorialOn is changed without a save here; the save on leaving the shop
            // stores it.
            tutorial->toggleSkipPrompt();
            setListHittable(generalList, 0, true);
            updatePagingButtons(generalList, false);
            if (Parameters* player = activePlayer())
                player->setBool("ShowTutorialOn", false);
        }
    } else if (pressed == n.generalButton) {
        if (tabScene)
            tabScene->setActiveTab(0, false);
        if (generalList)
            refreshGeneralItem(generalList->getSelectedItem(), generalPanel, false);
        playTabStates(generalMarker);
    } else if (pressed == n.commercialButton || pressed == n.decorationButton) {
        const s32 tab = pressed == n.commercialButton ? 1 : 2;
        if (tabScene)
            tabScene->setActiveTab(tab, false);
        // Opening a tab changes neither selection nor previews, so the short refresh is enough: it
        // renews money, prices and buttons of the selected building, which a purchase in another
        // tab may have changed.
        refreshBuildingTab(tabs[tab], tab == 1 ? commercialButton : decorationButton, false, false, false);
        restartPreviews(tabs[tab]);
        playTabStates(tab == 1 ? commercialMarker : decorationMarker);
    } else if (pressed == n.serviceButton) {
        if (tabScene)
            tabScene->setActiveTab(3, false);
        restartPreviews(tabs[3]);
        if (serviceList)
            refreshServiceItem(serviceList->getSelectedItem(), servicePanel1, servicePanel2, false);
        playTabStates(serviceMarker);
    } else if (isBuildingButtonName(pressed)) {
        GShopButton* button = nodeCast<GShopButton>(event->getControl());
        const bool commercial = pressed == n.steakHouse || pressed == n.weddingChapel || pressed == n.casino;
        if (button) {
            // Set before the refresh, which keeps selectedBuilding if it finds it in the tab. The
            // panels, the selected look and the previews then follow from it.
            selectedBuilding = button;
            refreshBuildingTab(tabs[commercial ? 1 : 2], commercial ? commercialButton : decorationButton, false,
                               false, true);
        }
    } else if (pressed == n.buy1 || pressed == n.buy2) {
        // A control that is no shop button becomes null here, which buy() turns away.
        buy(nodeCast<GShopButton>(event->getControl()));
    }
    return false;
}

bool GShopScene::onNodeHovered(CEventNodeHovered* event)
{
    GBaseSceneNode::onNodeHovered(event);
    BaseNode* node = event->getGained();
    if (!node)
        return false;
    if (isBuildingButtonName(node->getName())) {
        GShopButton* button = nodeCast<GShopButton>(node);
        // A disabled button keeps its marker, since the building cannot be opened yet and the
        // player has not seen what is new about it.
        if (button && button->isEnabled())
            clearBuildingMarker(button);
        return button && !button->isEnabled();
    }
    const NameId name = node->getName();
    // Upgrade1 runs timer 0 and Upgrade2 timer 1. The panel of the general tab is called Upgrade1
    // too, but its preview was loaded with NO_PREVIEW_TIMER, so switching timer 0 is not what
    // moves it.
    if (name == names().upgrade1 || name == names().upgrade2) {
        if (TimerManager* timers = previewTimers[name == names().upgrade1 ? 0 : 1])
            timers->setEnabled(true);
        return true;
    }
    return false;
}

bool GShopScene::onNodeUnhovered(CEventNodeUnhovered* event)
{
    GBaseSceneNode::onNodeUnhovered(event);
    BaseNode* node = event->getLost();
    const NameId name = node ? node->getName() : NameId();
    if (name == names().upgrade1 || name == names().upgrade2) {
        // Stops the timer without resetting it, so the preview halts where it is and goes on from
        // there at the next hover.
        if (TimerManager* timers = previewTimers[name == names().upgrade1 ? 0 : 1])
            timers->setEnabled(false);
    }
    return false;
}

bool GShopScene::onListItemPressed(CEvent* event)
{
    // The kind is tested before the static_cast, because the handler receives a plain CEvent;
    // another kind of event is ignored.
    CEventListItem* pressed = event && event->isKindOf(EET_LIST_ITEM_PRESSED) ? static_cast<CEventListItem*>(event)
                                                                              : nullptr;
    if (!pressed)
        return true;
    const s32 tab = getActiveTab();
    if (tab == 0)
        refreshGeneralItem(pressed->getIndex(), generalPanel, true);
    else if (tab == 3)
        refreshServiceItem(pressed->getIndex(), servicePanel1, servicePanel2, true);
    return true;
}

bool GShopScene::onListItemHovered(CEvent* event)
{
    GBaseSceneNode::onListItemHovered(event);
    CEventListItem* hovered = event && event->isKindOf(EET_LIST_ITEM_HOVERED) ? static_cast<CEventListItem*>(event)
                                                                              : nullptr;
    if (hovered)
        clearListItemMarker(nodeCast<ListNode>(hovered->getControl()), hovered->getIndex());
    return false;
}

bool GShopScene::onValueChanged(CEventValueChanged* event)
{
    GBaseSceneNode::onValueChanged(event);
    ListNode* list = nodeCast<ListNode>(event->getControl());
    // Scrolling puts other items under the same elements, so markers and paging buttons are set
    // again for the new top item. The list has to belong to the open tab.
    if (list && list->getName() == names().list) {
        const s32 tab = getActiveTab();
        if (tab == 0 && list == generalList) {
            updateGeneralListMarkers(list->getTopItem(), false);
            updatePagingButtons(list, false);
        } else if (tab == 3 && list == serviceList) {
            updateServiceListMarkers(list->getTopItem(), false);
            updatePagingButtons(list, false);
        }
    }
    // The pointer leaves and comes back, so that the hover follows the
    // content that scrolled under it.
    if (GGameContext* context = getGameContext()) {
        // This event must be posted before the return move: the hover is worked out anew because
        // the pointer seems to come from outside.
        RefPtr<CEvent> away(new CEventInputMouseMove(-1000, -1000));
        context->postInputEvent(away.get());
        core::vector2di at;
        // If the cursor position is not known, no return move is posted, and hovering resumes with
        // the next real mouse movement.
        if (context->getCursorPosition(at)) {
            RefPtr<CEvent> back(new CEventInputMouseMove(at.X, at.Y));
            context->postInputEvent(back.get());
        }
    }
    return true;
}

// Changes a list of numbers stored as text, for the developer keys. An increase goes to the first
// number: 300;500;900 plus 1000 becomes 1300;500;900. A decrease is taken from the front: minus
// 1000 uses up 300 and 500 and takes 200 from the third, giving 0;0;700. What the list cannot
// cover is dropped, so a decrease ends at zeros. An empty list starts as a single 0.
void GShopScene::changeNumbers(const char* key, s32 delta)
{
    Parameters* player = activePlayer();
    if (!player)
        return;
    core::array<s32> numbers = parseNumberList(player->getString(key));
    if (numbers.empty())
        numbers.push_back(0);
    if (delta >= 0) {
        numbers[0] += delta;
    } else {
        s32 missing = -delta;
        for (u32 i = 0; i < numbers.size() && missing > 0; ++i) {
            // A negative entry has nothing to give. It is raised to 0 and does not count towards
            // the amount still missing.
            if (numbers[i] < 0) {
                numbers[i] = 0;
                continue;
            }
            const s32 taken = numbers[i] < missing ? numbers[i] : missing;
            numbers[i] -= taken;
            missing -= taken;
        }
    }
    core::stringc text;
    for (u32 i = 0; i < numbers.size(); ++i) {
        if (i)
            text += ";";
        text += core::stringc(numbers[i]);
    }
    player->setString(key, text);
    if (!player->save())
        logWarning("Shop: the player's profile could not be saved");
    refreshAll();
}

bool GShopScene::onKeyUp(CEventInputKeyUp* event)
{
    const s32 key = event->getVirtualKey();
    if (key == KEY_ESCAPE) {
        // While a tutorial is open, Escape goes to the base class and does not leave the shop.
        if (tutorial)
            return GBaseSceneNode::onKeyUp(event);
        leave();
        return true;
    }
    if (isDeveloperMode()) {
        Parameters* player = activePlayer();
        switch (key) {
        case KEY_KEY_R:
            if (player) {
                // Emptying the list makes everything count as not bought; refreshAll then reopens
                // the rows and buttons of the tab in view.
                player->setString("BoughtUpgrades", core::stringc());
                if (!player->save())
                    logWarning("Shop: the player's profile could not be saved");
                refreshAll();
            }
            return true;
        case KEY_DIVIDE:
        case KEY_MULTIPLY:
            // changeNumbers already refreshes the tab, including which upgrades are closed by
            // rank; the rank text at the top has to be renewed separately. Unlike the other
            // developer keys, these two go on to the base class afterwards.
            changeNumbers("Ratings", key == KEY_DIVIDE ? 100 : -100);
            setRankText();
            break;
        case KEY_ADD:
        case KEY_SUBTRACT: changeNumbers("Scores", key == KEY_ADD ? 1000 : -1000); return true;
        default: break;
        }
    }
    return GBaseSceneNode::onKeyUp(event);
}

} // namespace game
