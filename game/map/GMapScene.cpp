// The map: binding the children, the entry set-up, the location states and
// district highlight, the clouds, the info panel, input, the tutorial.

#include "game/map/GMapScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/map/ScreenTutorial.h"
#include "game/map/GMapLocationButton.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GTextLists.h"
#include "game/ui/GameSceneFiles.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

// Names looked up while binding and showing the map. The arrays depend on their order: hints run
// in pairs by number of upgrades, not passed before passed, and districtClouds follows
// DistrictThresholds.
struct MapNames {
    NameId locationButtons{"LocationButtons"};
    NameId shopButton{"ShopButton"};
    NameId hintNode{"HintNode"};
    NameId hints[6]{NameId("Hint1"), NameId("Hint2"), NameId("Hint3"),
                    NameId("Hint4"), NameId("Hint5"), NameId("Hint6")};
    NameId clouds{"Clouds"};
    NameId settingsHitAreas{"SettingsHitAreas"};
    NameId hqButton{"HQButton"};
    NameId upgrades{"Upgrades"};
    NameId districtClouds[4]{NameId("Clouds7"), NameId("Clouds15"), NameId("Clouds23"), NameId("Clouds31")};
    NameId hqClouds{"HQClouds"};
    NameId newItemMarker{"NewItemMarkerShop"};
    NameId firstShow{"FirstShow"};
    NameId hidden{"Hidden"};
    NameId appear{"Appear"};
    NameId disappear{"Disappear"};
    NameId menuButton{"MenuButton"};
    NameId playButton{"PlayButton"};
    NameId skipTutorialButton{"SkipTutorialButton"};
    NameId levelText{"LevelText"};
    NameId timeText{"TimeText"};
    NameId rankText{"RankText"};
    NameId placeText[2]{NameId("Place1Text"), NameId("Place2Text")};
    NameId placeSign[2]{NameId("Place1Sign"), NameId("Place2Sign")};
    NameId icon[2]{NameId("Icon1"), NameId("Icon2")};
    NameId withTime{"WithTime"};
    NameId withoutTime{"WithoutTime"};
    NameId mapType{"Map"};
};

const MapNames& names()
{
    static const MapNames n;
    return n;
}

// First level index of districts 1 to 4; the values match the ends in getLevelDistrict, and entry
// i belongs to districtClouds[i].
const s32 DistrictThresholds[4] = {7, 15, 23, 31};
// With 4 the headquarters clouds part once level index 3 is passed, the same point at which the HQ
// button is enabled through FirstHQLevel.
const s32 HQThreshold = 4;
// Gold medals from this level index on open headquarters parts.
const s32 FirstHQLevel = 3;
const wchar_t* const ShopSceneFile = L"scenes/ShopNewScene.vscn";
const wchar_t* const BoughtSign = L"scenes/images/MapNew/O.png";
const wchar_t* const NotBoughtSign = L"scenes/images/MapNew/N.png";
const wchar_t* const IconFolder = L"scenes/images/MapNew/Icons/";

bool startsWithUp(NameId name)
{
    const char* text = name.getString().c_str();
    return text && text[0] == 'u' && text[1] == 'p';
}

// Collects in depth-first order, outer node before inner, and goes on below a match, because one
// upgrade node can lie inside another. A null root adds nothing.
void collectUpNodes(BaseNode* node, core::array<BaseNode*>& out)
{
    if (!node)
        return;
    if (startsWithUp(node->getName()))
        out.push_back(node);
    for (u32 i = 0; i < node->getChildren().size(); ++i)
        collectUpNodes(node->getChildren()[i], out);
}

bool containsName(const core::array<NameId>& list, NameId name)
{
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == name)
            return true;
    }
    return false;
}

// A profile list can be shorter than the map has locations; an index outside it reads as 0, which
// counts as no medal or a time of zero.
s32 entryAt(const core::array<s32>& list, s32 index)
{
    return index >= 0 && u32(index) < list.size() ? list[index] : 0;
}

} // namespace

GMapScene::GMapScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

GMapScene::~GMapScene()
{
    destroyTutorial();
}

// ---- Binding -------------------------------------------------------------------------

void GMapScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    bindChildren();
}

// Fills the lists that the rest of the class indexes by level or district. They are emptied first,
// so a second call does not double them, and they stay empty when there is no inner scene.
void GMapScene::bindChildren()
{
    const MapNames& n = names();
    locations.clear();
    districtAreas.clear();
    hqPartNodes.clear();
    innerScene = findInnerScene();
    if (!innerScene)
        return;
    if (BaseNode* holder = findChildAs(innerScene, n.locationButtons)) {
        const core::array<BaseNode*>& children = holder->getChildren();
        for (u32 i = 0; i < children.size(); ++i) {
            GMapLocationButton* location = nodeCast<GMapLocationButton>(children[i]);
            if (!location)
                continue;
            // The key's number is the child's position, whereas the rest of the class uses the
            // position in locations. The two agree as long as the holder contains location buttons
            // and nothing else: child 0 is level1 and index 0.
            location->setAssociatedLevelName(core::stringc("level") + core::stringc(s32(i + 1)));
            locations.push_back(location);
        }
    }
    shopButton = findChildAs<ButtonNode>(innerScene, n.shopButton);
    hintNode = findChildAs(innerScene, n.hintNode);
    for (u32 i = 0; i < 6; ++i)
        hints[i] = findChildAs(hintNode, n.hints[i]);
    clouds = findChildAs(innerScene, n.clouds);
    if (BaseNode* areas = findChildAs(innerScene, n.settingsHitAreas)) {
        // The order of the hit areas is the district number; extra areas are left out because the
        // hover arrays hold DISTRICT_COUNT entries.
        for (u32 i = 0; i < areas->getChildren().size() && i < DISTRICT_COUNT; ++i)
            districtAreas.push_back(areas->getChildren()[i]);
    }
    hqButton = findChildAs<ButtonNode>(innerScene, n.hqButton);
    hqUpgrades = findChildAs(hqButton, n.upgrades);
    collectUpNodes(hqUpgrades, hqPartNodes);
}

s32 GMapScene::indexOf(const BaseNode* location) const
{
    for (u32 i = 0; i < locations.size(); ++i) {
        if (locations[i] == location)
            return s32(i);
    }
    return -1;
}

// ---- Entry ---------------------------------------------------------------------------

bool GMapScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    // Sets the map up from the profile on entry. The order matters: the selection is fixed before
    // the highlight uses it, the clouds read the first-passed level before updateLocationStates
    // removes it, and the location infos are built before the states that take medals from them.
    if (GBaseSceneNode::onSceneChanging(event))
        return true;
    if (!isEntering(event))
        return false;
    const MapNames& n = names();
    if (CContentManager* content = gameContent())
        content->releaseUnused();
    if (SoundManager* sound = gameSound())
        sound->playCue(SoundCues::MenuMusic, true, 0);

    Parameters* player = activePlayer();
    s32 maxPassed = 0;
    s32 levelIndex = 0;
    // Means that no level was just passed for the first time. The cloud test compares with
    // threshold - 1, at least 3, so -1 matches no cloud.
    s32 firstPassed = -1;
    if (player) {
        maxPassed = player->getInt("MaxUnlockedLevelIndex");
        levelIndex = player->getInt("LevelIndex");
        if (player->findIndex("FirstPassedLevelNum") >= 0)
            firstPassed = player->getInt("FirstPassedLevelNum");
    }
    // A selection past the last location (a shorter campaign than the one
    // the profile was played on) becomes the last location, in the profile
    // too, so that Play and the highlight agree with what is shown.
    if (!locations.empty() && levelIndex >= s32(locations.size())) {
        levelIndex = s32(locations.size()) - 1;
        if (player) {
            player->setInt("LevelIndex", levelIndex);
            if (ProfileStore* store = gameProfiles())
                store->saveUserProfiles();
        }
    }

    // Stays null when no location has the stored index, for instance on a map without locations;
    // Play then does nothing.
    selectedLocation = nullptr;
    for (u32 i = 0; i < locations.size(); ++i) {
        GMapLocationButton* location = locations[i];
        location->bindMarkerParts();
        location->setLocationText(core::stringw(s32(i + 1)));
        const bool selected = s32(i) == levelIndex;
        location->setSelected(selected);
        if (selected) {
            selectedLocation = location;
            if (player)
                player->setString("LevelName", location->getAssociatedLevelName());
        }
    }

    if (clouds) {
        for (u32 i = 0; i < 4; ++i)
            setCloudState(findChildAs(clouds, n.districtClouds[i]), DistrictThresholds[i], maxPassed, firstPassed);
        setCloudState(findChildAs(clouds, n.hqClouds), HQThreshold, maxPassed, firstPassed);
    }

    destroyTutorial();
    if (player && player->getBool("ShowTutorialOn")) {
        const bool fromShop = event->getLeaving() && event->getLeaving()->isKindOf(GCI_SHOP_SCENE);
        const char* flag = nullptr;
        const wchar_t* file = nullptr;
        // The tutorial is picked by progress: with 0, 1 or 3 as the highest passed index, and none
        // at 2. Coming back from the shop suppresses the second and third, not the first.
        if (maxPassed == 0) {
            flag = "ShowTutorialMap1";
            file = L"scenes/MapTutorial1.xml";
        } else if (maxPassed == 1 && !fromShop) {
            flag = "ShowTutorialMap2";
            file = L"scenes/MapTutorial2.xml";
        } else if (maxPassed == 3 && !fromShop) {
            flag = "ShowTutorialMap3";
            file = L"scenes/MapTutorial3.xml";
        }
        VirtualFileSystem* files = gameFiles();
        if (flag && player->getBool(flag) && files) {
            XmlReader* reader = files->createXMLReader(core::stringw(file));
            if (reader) {
                // Kept so that Play can clear this flag; until then the same tutorial can open
                // again on an entry with the same progress.
                tutorialFlagKey = flag;
                startTutorial(reader, flag);
                reader->drop();
            }
        }
    }

    if (shopButton) {
        if (BaseNode* marker = findChildAs(shopButton, n.newItemMarker))
            marker->setState(player && player->getInt("ShowMarkerOnShopButton") == 1 ? n.firstShow : n.hidden);
    }

    // Needed before updateLocationStates, which stops at the size of locationInfos: without this
    // step no location would get its state.
    buildLocationInfo();
    updateLocationStates();
    showLocationInfo(nullptr);
    readBoughtHQUpgrades();
    showBoughtHQParts();
    hqGoldCount = countGoldMedals();
    if (shopButton)
        shopButton->setEnabled(maxPassed > 0);
    hoverDelay = 0;
    pendingLocation = nullptr;
    for (u32 i = 0; i < DISTRICT_COUNT; ++i)
        districtHovered[i] = false;
    return true;
}

void GMapScene::startTutorial(XmlReader* reader, const core::stringc&)
{
    tutorial = openScreenTutorial(*this, innerScene, getGameContext(), gameContent(), reader);
}

bool GMapScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    GBaseSceneNode::onSceneChanged(event);
    if (!isEntering(event))
        return false;
    // The markers' templates were applied anew as the map joined its scene
    // manager, after the set-up of the entry: they take their states again
    // (the first pass as shown on entry).
    Parameters* player = activePlayer();
    for (u32 i = 0; i < locations.size(); ++i) {
        locations[i]->bindMarkerParts();
        locations[i]->setLocationText(core::stringw(s32(i + 1)));
    }
    // The profile entry was removed during the set-up, so the remembered number is passed to give
    // the same first-pass look again.
    applyLocationStates(player ? player->getInt("MaxUnlockedLevelIndex") : 0, shownFirstPassed);
    if (tutorial)
        tutorial->start(0);
    return false;
}

void GMapScene::destroyTutorial()
{
    closeScreenTutorial(*this, tutorial);
}

// ---- Location states and districts ----------------------------------------------------

void GMapScene::updateLocationStates()
{
    Parameters* player = activePlayer();
    const s32 maxPassed = player ? player->getInt("MaxUnlockedLevelIndex") : 0;
    // Far enough below 0 that neither i == firstPassed nor i == firstPassed + 1 can hold; -1 would
    // make location 0 the newly enabled one, since -1 + 1 is 0.
    shownFirstPassed = -10;
    if (player && player->findIndex("FirstPassedLevelNum") >= 0) {
        shownFirstPassed = player->getInt("FirstPassedLevelNum");
        // Removed so that the first-pass animation belongs to one visit; a later one finds no
        // entry and shows the level as plainly passed.
        player->remove("FirstPassedLevelNum");
    }
    applyLocationStates(maxPassed, shownFirstPassed);
}

// Sorts the locations by progress. With maxPassed 5 and firstPassed 5, locations 0 to 4 are
// passed, 5 plays its first pass, 6 is current and newly enabled, and 7 on are locked. Without a
// first pass, 5 is plainly passed and 6 just current. Locations without an info are skipped.
void GMapScene::applyLocationStates(s32 maxPassed, s32 firstPassed)
{
    const s32 nextDistrict = getLevelDistrict(maxPassed + 1);
    for (u32 u = 0; u < locations.size() && u < locationInfos.size(); ++u) {
        const s32 i = s32(u);
        GMapLocationButton* location = locations[u];
        // The flag makes refreshLook return at once, so it is down while the states are set and
        // goes up last, for districts beyond that of the next playable level.
        location->setInHiddenDistrict(false);
        // Resets the inner layer as well as the flag, so the medal and the current state have to
        // come after it.
        location->setCurrent(false);
        if (i > maxPassed + 1) {
            location->markLocked();
            location->setEnabled(false);
        } else {
            const s32 medal = locationInfos[u].medal;
            auto showMedal = [location, medal]() {
                if (medal == 1)
                    location->setRatingBronze();
                else if (medal == 2)
                    location->setRatingSilver();
                else if (medal == 3)
                    location->setRatingGold();
            };
            if (i == firstPassed) {
                showMedal();
                location->markFirstPassed();
            } else if (i == firstPassed + 1) {
                // setCurrent plays on the inner layer too, so the first-enabled animation follows
                // it; the other way round it would be replaced at once.
                location->setCurrent(true);
                location->markFirstEnabled();
            } else if (i == maxPassed + 1) {
                location->setCurrent(true);
            } else {
                showMedal();
                location->markPassed();
            }
            location->setEnabled(true);
        }
        // With maxPassed 5 the next level is 6, in district 0, so 7 on keep their look; with 6 the
        // next is 7 and district 1 opens.
        location->setInHiddenDistrict(getLevelDistrict(i) > nextDistrict);
    }
    // No level lies in district -1, so this hides the markers except that of the selected level,
    // whose arrows are hidden.
    highlightDistrict(-1, true);
    if (hqButton)
        hqButton->setEnabled(maxPassed >= FirstHQLevel);
}

// Shows the markers of one district and hides the others. The selected level's marker stays shown
// in either case, with its arrows controlled by the second argument.
void GMapScene::highlightDistrict(s32 district, bool hideArrowsOfSelected)
{
    Parameters* player = activePlayer();
    // Read from the profile, not from selectedLocation, so a new selection has to be stored before
    // this is called.
    const s32 selected = player ? player->getInt("LevelIndex") : -1;
    for (u32 u = 0; u < locations.size(); ++u) {
        const s32 i = s32(u);
        if (i == selected)
            locations[u]->setMarkerVisibility(false, hideArrowsOfSelected);
        else
            locations[u]->setMarkerVisibility(getLevelDistrict(i) != district, false);
    }
}

// Makes at most one highlight change per mouse move. districtHovered remembers the area already
// dealt with, so staying inside one does not repeat the highlight.
void GMapScene::trackDistrictHover(const core::vector2df& mouse)
{
    Parameters* player = activePlayer();
    const s32 selected = player ? getLevelDistrict(player->getInt("LevelIndex")) : 0;
    const s32 next = player ? getLevelDistrict(player->getInt("MaxUnlockedLevelIndex") + 1) : 0;
    const u32 count = districtAreas.size() < DISTRICT_COUNT ? districtAreas.size() : DISTRICT_COUNT;
    // Hits are gathered before a flag changes, so that leaving is found whether the area left lies
    // before or after the one entered.
    bool hit[DISTRICT_COUNT] = {};
    for (u32 u = 0; u < count; ++u) {
        BaseNode* area = districtAreas[u];
        hit[u] = area->isVisible() && (area->getHitNode(mouse) != nullptr || area->isPointInside(mouse));
    }
    // The district the mouse has left lets go of its highlight first, in
    // whichever direction the mouse went; the next move highlights the
    // district it is in.
    for (u32 u = 0; u < count; ++u) {
        if (districtHovered[u] && !hit[u]) {
            districtHovered[u] = false;
            // Districts beyond the next playable level were not highlighted when the mouse came
            // in, so there is nothing to take back; the flag alone is cleared.
            if (s32(u) <= next)
                highlightDistrict(-1, true);
            return;
        }
    }
    for (u32 u = 0; u < count; ++u) {
        if (!hit[u])
            continue;
        if (districtHovered[u])
            return;
        districtHovered[u] = true;
        const s32 i = s32(u);
        // Inside the selected level's own district its arrows show too; over another district they
        // are hidden.
        if (i <= next)
            highlightDistrict(i, i != selected);
        return;
    }
}

// For threshold 7: with maxPassed up to 5 the cloud covers the district, at 6 it opens if level 6
// was just passed for the first time, and otherwise it is simply hidden. The test uses threshold -
// 1 because passing level 6 is what makes level 7 playable.
void GMapScene::setCloudState(BaseNode* cloud, s32 threshold, s32 maxPassed, s32 firstPassed)
{
    if (!cloud)
        return;
    if (maxPassed < threshold - 1) {
        cloud->setVisible(true);
        cloud->playStateAnimator(names().appear);
    } else if (firstPassed == threshold - 1) {
        cloud->setVisible(true);
        cloud->playStateAnimator(names().disappear);
    } else {
        cloud->setVisible(false);
    }
}

// ---- Headquarters parts on the HQ button -----------------------------------------------

void GMapScene::readBoughtHQUpgrades()
{
    Parameters* player = activePlayer();
    boughtHQParts = player ? splitNameIds(player->getString("BoughtHQUpgrades"), true) : core::array<NameId>();
}

void GMapScene::showBoughtHQParts()
{
    for (u32 i = 0; i < hqPartNodes.size(); ++i)
        hqPartNodes[i]->setVisible(containsName(boughtHQParts, hqPartNodes[i]->getName()));
}

// Adds 1 for a medal value of 3 and 0 otherwise. Ranks 3, 3, 3, 3, 2, 3 give 2: indexes 0 to 2 are
// not counted, 3 and 5 are.
s32 GMapScene::countGoldMedals() const
{
    Parameters* player = activePlayer();
    if (!player)
        return 0;
    const core::array<s32> ranks = parseNumberList(player->getString("Ranks"));
    s32 count = 0;
    for (u32 i = FirstHQLevel; i < ranks.size(); ++i)
        count += ranks[i] == 3;
    return count;
}

// ---- The info panel ----------------------------------------------------------------------

void GMapScene::buildLocationInfo()
{
    // Makes one entry per location, index for index. Without a profile the list stays empty, and
    // then applyLocationStates and the panels have nothing to work on.
    locationInfos.clear();
    Parameters* player = activePlayer();
    if (!player)
        return;
    // Each entry is made whole: set_used would leave the arrays inside
    // the new entries unconstructed.
    locationInfos.reallocate(locations.size());
    for (u32 u = 0; u < locations.size(); ++u)
        locationInfos.push_back(LocationInfo());
    const s32 maxPassed = player->getInt("MaxUnlockedLevelIndex");
    const core::array<s32> times = parseNumberList(player->getString("Times"));
    const core::array<s32> ranks = parseNumberList(player->getString("Ranks"));
    GGameContext* context = getGameContext();
    GLevelScores* scores = context ? context->getLevelScores() : nullptr;
    for (u32 u = 0; u < locations.size(); ++u) {
        const s32 i = s32(u);
        LocationInfo& info = locationInfos[u];
        info.passed = i <= maxPassed;
        info.medal = entryAt(ranks, i);
        // A passed level shows the player's stored time, in milliseconds; one not yet passed shows
        // the gold time, turned from seconds into milliseconds, or 360000 (six minutes) without a
        // score table.
        if (info.passed)
            info.timeMs = entryAt(times, i);
        else
            info.timeMs = scores ? scores->getScore(locations[u]->getAssociatedLevelName()).goldTime * 1000 : 360000;
        // Comes last so that it overrides both times: the first three levels show no time, and -1
        // tells showLocationInfo to hide the text.
        if (i < 3)
            info.timeMs = -1;
    }
    GUpgradesConfiguration* upgrades = context ? context->getUpgradesConfiguration() : nullptr;
    if (!upgrades)
        return;
    const core::array<NameId> bought = splitNameIds(player->getString("BoughtUpgrades"), true);
    const GUpgradesConfiguration::UpgradeMap& all = upgrades->getUpgrades();
    for (GUpgradesConfiguration::UpgradeMap::ConstIterator it = all.getIterator(); !it.atEnd(); ++it) {
        GUpgrade* upgrade = it.getValue().get();
        if (!upgrade || upgrade->Type != names().mapType)
            continue;
        if (upgrade->Level < 0 || u32(upgrade->Level) >= locationInfos.size())
            continue;
        LocationInfo& info = locationInfos[u32(upgrade->Level)];
        info.upgrades.push_back(upgrade);
        info.upgradeBought.push_back(containsName(bought, upgrade->Name));
    }
}

void GMapScene::showLocationInfo(GMapLocationButton* location)
{
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    if (!dictionary)
        return;
    const MapNames& n = names();
    const s32 found = location ? indexOf(location) : -1;
    // Zero stands in for no location: its district is 0, which is not greater than another, so a
    // call to close the panels passes the district check below.
    const s32 b = found < 0 ? 0 : found;
    Parameters* player = activePlayer();
    const s32 maxPassed = player ? player->getInt("MaxUnlockedLevelIndex") : 0;
    if (getLevelDistrict(b) > getLevelDistrict(maxPassed + 1))
        return;
    if (found < 0 || u32(b) >= locationInfos.size()) {
        for (u32 i = 0; i < 6; ++i) {
            BaseNode* panel = hints[i];
            if (!panel || !panel->isVisible())
                continue;
            // A panel already on its way out is left alone, as playing the state again would
            // restart it.
            Animator* running = panel->getCurrentStateAnimator();
            if (running && running->getName() == n.disappear)
                continue;
            panel->playStateAnimator(n.disappear);
        }
        return;
    }
    const LocationInfo& info = locationInfos[u32(b)];
    // Panels come in pairs for none, one, and two or more upgrades. One upgrade on a passed level
    // gives 1 * 2 + 1 = 3, which is Hint4; two on a level not passed give 4, Hint5.
    const u32 row = info.upgrades.empty() ? 0 : info.upgrades.size() == 1 ? 1 : 2;
    BaseNode* panel = hints[row * 2 + (info.passed ? 1 : 0)];
    if (!panel)
        return;
    panel->setVisible(true);
    panel->playStateAnimator(n.appear);
    if (hintNode) {
        // The animator is chosen by the level's key, such as level1, so HintNode needs a state of
        // that name for each location. Z is set afterwards, with X and Y kept.
        hintNode->playStateAnimator(NameId(location->getAssociatedLevelName().c_str()));
        core::vector3df position = hintNode->getPosition();
        position.Z = 4000.f;
        hintNode->setPosition(position);
    }

    if (TextNode* text = findChildAs<TextNode>(panel, n.levelText))
        text->setText(dictionary->format("GamePlay_LEVEL", location->getText(), L"", L"", L""));
    if (TextNode* text = findChildAs<TextNode>(panel, n.timeText)) {
        // Panels are shared between locations, so visibility is set both ways; a text hidden for
        // one of the first three levels would otherwise stay hidden for a later one.
        if (info.timeMs < 0) {
            text->setVisible(false);
        } else {
            text->setVisible(true);
            text->setText(dictionary->format(info.passed ? "Map_YourTime" : "Map_ExpertTime",
                                             formatTimeMinSec(u32(info.timeMs)), L"", L"", L""));
        }
    }
    if (TextNode* text = findChildAs<TextNode>(panel, n.rankText)) {
        static const wchar_t* const Medals[4] = {L"", L"%Map_RankBronze%", L"%Map_RankSilver%", L"%Map_RankGold%"};
        text->setText(info.medal >= 1 && info.medal <= 3 ? Medals[info.medal] : L"");
        text->setState(info.timeMs < 0 ? n.withoutTime : n.withTime);
    }
    for (u32 k = 0; k < 2 && k < info.upgrades.size(); ++k) {
        const core::stringw name(info.upgrades[k]->Name.getString().c_str());
        if (TextNode* text = findChildAs<TextNode>(panel, n.placeText[k]))
            text->setText(L"%" + name + L"%");
        if (SpriteNode* sign = findChildAs<SpriteNode>(panel, n.placeSign[k])) {
            RefPtr<CAtlasTexture> frame = loadAtlasTexture(info.upgradeBought[k] ? BoughtSign : NotBoughtSign);
            sign->setAtlasTexture(frame.get());
        }
        if (SpriteNode* icon = findChildAs<SpriteNode>(panel, n.icon[k])) {
            RefPtr<CAtlasTexture> frame = loadAtlasTexture(core::stringw(IconFolder) + name + L".png");
            icon->setAtlasTexture(frame.get());
        }
    }
}

// ---- Input -----------------------------------------------------------------------------

bool GMapScene::onNodeHovered(CEventNodeHovered* event)
{
    GMapLocationButton* location = nodeCast<GMapLocationButton>(event->getGained());
    if (!location)
        return GBaseSceneNode::onNodeHovered(event);
    // Moving on to another location starts the wait again and replaces the pending one, so passing
    // quickly over several opens the last.
    hoverDelay = HOVER_DELAY_MS;
    pendingLocation = location;
    if (!location->isInHiddenDistrict())
        GBaseSceneNode::onNodeHovered(event);
    return true;
}

bool GMapScene::onNodeUnhovered(CEventNodeUnhovered* event)
{
    if (GBaseSceneNode::onNodeUnhovered(event))
        return true;
    showLocationInfo(nullptr);
    // Ends a wait in progress; update looks at pendingLocation only while the delay is above 0, so
    // the pointer may stay.
    hoverDelay = 0;
    return false;
}

bool GMapScene::update(u32 elapsedMs)
{
    // Holds the scene for the length of the call, in case the steps below release the last other
    // reference to it.
    RefPtr<GMapScene> self = RefPtr<GMapScene>::share(this);
    GBaseSceneNode::update(elapsedMs);
    if (tutorial && !tutorial->update(s32(elapsedMs)))
        destroyTutorial();
    if (hoverDelay > 0) {
        hoverDelay -= s32(elapsedMs);
        if (hoverDelay < 1) {
            hoverDelay = 0;
            GMapLocationButton* location = pendingLocation;
            pendingLocation = nullptr;
            showLocationInfo(location);
        }
    }
    return true;
}

bool GMapScene::routeToChildren(u32 phase, CEvent* event)
{
    if (event && event->getTypeId() == CEventInputMouseMove::TYPE_ID) {
        const CEventInputMouseMove* move = static_cast<const CEventInputMouseMove*>(event);
        trackDistrictHover(core::vector2df(f32(move->getX()), f32(move->getY())));
    }
    return GBaseSceneNode::routeToChildren(phase, event);
}

bool GMapScene::onNodePressed(CEventNodePressed* event)
{
    if (GBaseSceneNode::onNodePressed(event))
        return true;
    const MapNames& n = names();
    const NameId pressed = pressedName(event);
    Parameters* player = activePlayer();
    if (pressed == n.menuButton) {
        goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    } else if (pressed == n.shopButton) {
        goThroughIntroScene(ELM_SCENE, ShopSceneFile, 1);
    } else if (pressed == n.hqButton) {
        // Without a gold medal from FirstHQLevel on there is no part to buy, so the press is taken
        // but leads nowhere.
        if (hqGoldCount != 0)
            navigateToFile(SceneFiles::Headquarters, false, sceneStates().navFrom, sceneStates().navTo);
    } else if (pressed == n.playButton) {
        if (!selectedLocation || selectedLocation->getAssociatedLevelName().empty())
            return true;
        // Playing a level is what uses up the tutorial: its flag is cleared and saved before the
        // map is left.
        if (!tutorialFlagKey.empty() && player) {
            player->setBool(tutorialFlagKey, false);
            if (ProfileStore* store = gameProfiles())
                store->saveUserProfiles();
        }
        goThroughIntroScene(ELM_LEVEL, core::stringw(), 0);
    } else if (pressed == n.skipTutorialButton) {
        if (tutorial) {
            tutorial->toggleSkipPrompt();
            // This switch is tested before the separate tutorial flags, so further map entries
            // open none while it is false.
            if (player)
                player->setBool("ShowTutorialOn", false);
        }
    } else if (GMapLocationButton* location = nodeCast<GMapLocationButton>(event->getControl())) {
        const s32 i = indexOf(location);
        if (i < 0 || !player)
            return true;
        // Stored first, because highlightDistrict below takes the selected level from the profile.
        player->setInt("LevelIndex", i);
        player->setString("LevelName", location->getAssociatedLevelName());
        if (ProfileStore* store = gameProfiles())
            store->saveUserProfiles();
        if (selectedLocation && selectedLocation != location) {
            selectedLocation->setSelected(false);
            selectedLocation->updateVisualState();
        }
        selectedLocation = location;
        location->setSelected(true);
        location->updateVisualState();
        highlightDistrict(getLevelDistrict(i), false);
    } else {
        return false;
    }
    return true;
}

bool GMapScene::onKeyDown(CEventInputKeyDown* event)
{
    if (isDeveloperMode() && event->getVirtualKey() == 'U') {
        Parameters* player = activePlayer();
        if (player) {
            const s32 maxPassed = player->getInt("MaxUnlockedLevelIndex");
            // Stops at the last location: with 40 of them the index goes up to 39.
            if (maxPassed + 1 < s32(locations.size())) {
                player->setInt("MaxUnlockedLevelIndex", maxPassed + 1);
                if (ProfileStore* store = gameProfiles())
                    store->saveUserProfiles();
            }
        }
        updateLocationStates();
        return true;
    }
    return GBaseSceneNode::onKeyDown(event);
}

bool GMapScene::onKeyUp(CEventInputKeyUp* event)
{
    const s32 key = event->getVirtualKey();
    if (isDeveloperMode() && key >= '0' && key <= '9') {
        if (CContentManager* content = gameContent())
            content->releaseUnused();
        // Keys 1 to 9 give episode1 to episode9, and 0 gives episodeX.
        const core::stringw episode = key == '0' ? core::stringw(L"X") : core::stringw(s32(key - '0'));
        goThroughIntroScene(ELM_COMICS, L"scenes/Comics/episode" + episode + L"/ComicsScene.vscn", 0);
        return true;
    }
    if (key == KEY_ESCAPE) {
        goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
        return true;
    }
    return GBaseSceneNode::onKeyUp(event);
}

} // namespace game
