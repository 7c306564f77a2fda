/*
 * Shows the results of a passed level and then picks the screen that follows. The level has to be
 * handed over before the scene is entered, because entry runs the fill step, which reads the level
 * together with the active player's profile. Filling starts the counters, works out the rank and
 * builds the list of newly available shop items, whose visible elements go into a queue. The
 * per-frame update then empties that queue one element at a time and starts the two sounds by
 * scene time. Confirming by key or button ends in a single decision routine that reads the same
 * profile values as the list did.
 */
#include "game/gameplay/GLevelCompletedScene.h"

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/ProfileStore.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/TextNode.h"

#include <algorithm>
#include <cstdlib>

namespace game {

namespace {

const u32 FANFARE_AFTER_MS = 2000;
const u32 MUSIC_AFTER_MS = 5000;
// Compared with the number of semicolons in "BoughtHQUpgrades": 20 of them still lead to the
// headquarters, 21 do not.
const u32 MAX_HQ_DELIMITERS = 20;
const s32 MIN_HQ_LEVEL = 3;

struct CompletedNames {
    NameId scene{"Scene"};
    NameId levelRating{"LevelRating"};
    NameId levelIngameRating{"LevelIngameRating"};
    NameId newItemsText{"NewItemsText"};
    NameId upgradeList{"UpgradeButtonsList"};
    NameId prevButton{"PrevButton"};
    NameId nextButton{"NextButton"};
    NameId levelTime{"LevelTime"};
    NameId levelScore{"LevelScore"};
    NameId totalRating{"TotalRating"};
    NameId totalGameRank{"TotalGameRank"};
    NameId okButton{"OkButton"};
    NameId medals[3]{NameId("Bronze"), NameId("Silver"), NameId("Gold")};
    NameId moneyBurst{"MoneyBurst"};
    NameId hide{"Hide"};
    NameId show{"Show"};
    // The shop's groups in the order the list shows them.
    NameId groups[4]{NameId("General"), NameId("Commercial"), NameId("Decoration"), NameId("Service")};
};

const CompletedNames& names()
{
    // Built on the first call, not during static initialisation, and then shared, so the per-frame
    // update does not create the ids again.
    static const CompletedNames n;
    return n;
}

// Indexed by the same group number as CompletedNames::groups, so the two arrays must keep the same
// order.
const wchar_t* const GROUP_BACKGROUNDS[4] = {
    L"scenes/images/ShopNew/Bg_button_shopGen.png",
    L"scenes/images/ShopNew/Bg_button_shopCom.png",
    L"scenes/images/ShopNew/Bg_button_shopDec.png",
    L"scenes/images/ShopNew/Bg_button_shopSer.png",
};
const wchar_t* const ICON_FOLDER = L"scenes/images/GameMenu/Icons/";

// Rounding has to come before the conversion: truncation alone would turn 59.6 into 59.
s32 roundToInt(f32 value) { return truncateToS32(roundHalfUp(value)); }

core::stringw decimal(s32 value)
{
    return core::stringw(core::stringc(std::to_string(value).c_str()).c_str());
}

} // namespace

GLevelCompletedScene::GLevelCompletedScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

GLevelCompletedScene::~GLevelCompletedScene() = default;

// Shares ownership, so the level stays alive as long as this scene refers to it. With null, fill
// only resets its own state and shows nothing.
void GLevelCompletedScene::setLevelScene(GGameLevelScene* newLevel)
{
    level = RefPtr<GGameLevelScene>::share(newLevel);
}

void GLevelCompletedScene::findChildren()
{
    const CompletedNames& n = names();
    sceneRoot = findInnerScene();
    levelRating = findChildAs<TextNode>(sceneRoot, n.levelRating);
    levelIngameRating = findChildAs<TextNode>(sceneRoot, n.levelIngameRating);
    newItemsText = findChildAs<TextNode>(sceneRoot, n.newItemsText);
    upgradeList = findChildAs<ListNode>(sceneRoot, n.upgradeList);
    // The page buttons are searched below the list, not below the scene root, so the list has to
    // be looked up first.
    prevButton = findChildAs<ButtonNode>(upgradeList, n.prevButton);
    nextButton = findChildAs<ButtonNode>(upgradeList, n.nextButton);
    levelTime = findChildAs<GCounterTextNode>(sceneRoot, n.levelTime);
    levelScore = findChildAs<GCounterTextNode>(sceneRoot, n.levelScore);
    totalRating = findChildAs<GCounterTextNode>(sceneRoot, n.totalRating);
    rankText = findChildAs<TextNode>(sceneRoot, n.totalGameRank);
}

void GLevelCompletedScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    findChildren();
}

bool GLevelCompletedScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    // The base class sees the event first. If it handles the event, or if this scene is not the
    // one being entered, nothing is filled.
    if (GBaseSceneNode::onSceneChanging(event) || !isEntering(event))
        return false;
    fill();
    return true;
}

namespace {

// Prepares one counter and sets it running from 0 to end. The text and both values are set before
// counting is switched on, and a null counter is skipped.
void startCount(GCounterTextNode* counter, const wchar_t* startText, s32 end, NameId burst)
{
    if (!counter)
        return;
    counter->setText(startText);
    counter->setStartValue(0);
    counter->setEndValue(end);
    counter->setStartCounting(true);
    counter->playStateAnimator(burst);
}

} // namespace

void GLevelCompletedScene::fill()
{
    // Reset ahead of the early return below: the queue holds plain node pointers from an earlier
    // entry, and update must not go on revealing them when there is no level or player.
    musicStarted = false;
    revealing = false;
    revealQueue.clear();
    Parameters* player = activePlayer();
    GLevelConfiguration* configuration = level ? level->getLevelConfiguration() : nullptr;
    if (!configuration || !player)
        return;
    const CompletedNames& n = names();
    const s32 playTime = roundToInt(level->getPlayTime());
    const f32 rating = level->getRating();
    // The gained rating is shown in two parts that add up to the total. With a rating of 12.7 and
    // 20 gained, the in-game part shows 12, the other part 20 - 12 = 8, and the total counts to
    // 20. If less was gained than the whole part, the difference is held at 0.
    const s32 ratingWhole = truncateToS32(rating);

    // Medals count from 1 and the state names from 0; a value outside 1 to 3 plays no medal state.
    if (sceneRoot && level->medal >= 1 && level->medal <= 3)
        sceneRoot->playStateAnimator(n.medals[level->medal - 1]);
    startCount(levelTime, L"00:00", playTime, n.moneyBurst);
    startCount(levelScore, L"0", roundToInt(level->scoreGained), n.moneyBurst);
    if (levelRating)
        levelRating->setText(decimal(std::max(0, roundToInt(level->ratingGained - f32(ratingWhole)))));
    if (levelIngameRating)
        levelIngameRating->setText(decimal(ratingWhole));
    startCount(totalRating, L"0", roundToInt(level->ratingGained), n.moneyBurst);

    if (rankText) {
        GGameContext* context = getGameContext();
        if (GLevelScores* scores = context ? context->getLevelScores() : nullptr) {
            // The rank depends on the sum of all entries in "Ratings"; an entry that does not
            // start with a number adds 0. Adding in 64 bits keeps ordinary 32-bit entries from
            // wrapping before the sum is clamped, so 3000000000 becomes 2147483647.
            s64 sum = 0;
            const core::array<NameId> ratings = splitNameIds(player->getString("Ratings"), true);
            for (u32 i = 0; i < ratings.size(); ++i)
                sum += std::strtol(ratings[i].getString().c_str(), nullptr, 10);
            const s32 total = s32(std::max<s64>(std::min<s64>(sum, 0x7fffffff), -0x7fffffff));
            rankText->setText(L"%" + scores->getRankName(total) + L"%");
        }
    }
    fillNewItems(player);
}

// Collects the upgrades of the following level, records the new ones in the profile, then builds
// the list and its reveal queue. The caller has already checked that player is not null.
void GLevelCompletedScene::fillNewItems(Parameters* player)
{
    GGameContext* context = getGameContext();
    GUpgradesConfiguration* upgrades = context ? context->getUpgradesConfiguration() : nullptr;
    if (!upgrades || !upgradeList)
        return;
    const CompletedNames& n = names();
    const s32 maxUnlocked = player->getInt("MaxUnlockedLevelIndex");
    const s32 index = player->getInt("LevelIndex");
    // After a first pass "LevelIndex" already names the level that follows. With 5 as the highest
    // unlocked level, an index of 6 is a first pass and lists level 6, while an index of 3 is a
    // replay and lists level 4. The proceed method reads the two values the same way.
    const s32 next = maxUnlocked >= index ? index + 1 : index;
    const bool firstPass = index > maxUnlocked;

    // Starts from the stored value and is only ever raised here, so a replay leaves an earlier
    // marker as it was.
    s32 marker = player->getInt("ShowMarkerOnShopButton");
    core::array<NameId> notMarked = splitNameIds(player->getString("NotMarkedUpgrades"), true);
    core::array<const GUpgrade*> groups[4];
    const GUpgradesConfiguration::UpgradeMap& all = upgrades->getUpgrades();
    for (GUpgradesConfiguration::UpgradeMap::ConstIterator it = all.getIterator(); !it.atEnd(); ++it) {
        const GUpgrade* upgrade = it.getValue().get();
        if (!upgrade || upgrade->Level != next)
            continue;
        s32 group = -1;
        for (s32 g = 0; g < 4; ++g)
            if (upgrade->Type == n.groups[g])
                group = g;
        // An upgrade whose type is none of the four groups is neither listed nor marked.
        if (group < 0)
            continue;
        groups[group].push_back(upgrade);
        bool known = false;
        // The search covers names added earlier in this loop too, so a name is not entered twice.
        for (u32 i = 0; i < notMarked.size(); ++i)
            known = known || notMarked[i] == upgrade->Name;
        if (firstPass && !known) {
            notMarked.push_back(upgrade->Name);
            marker = 1;
        }
    }
    // Written before the empty list returns below. A failed save is only logged, and the screen is
    // still built.
    player->setInt("ShowMarkerOnShopButton", marker);
    player->setStringW("NotMarkedUpgrades", joinNameIds(notMarked));
    if (!player->save())
        logWarning("Level completed: the player's new shop items could not be saved");

    s32 count = 0;
    for (const auto& group : groups)
        count += s32(group.size());
    if (newItemsText)
        newItemsText->setVisible(count > 0);
    upgradeList->setVisible(count > 0);
    if (count == 0)
        return;

    upgradeList->setItemsCount(count);
    // Runs on across the groups while i restarts: with 2, 0, 1 and 1 upgrades, items 0 and 1 are
    // general, 2 is decoration and 3 is service.
    s32 item = 0;
    for (s32 g = 0; g < 4; ++g) {
        RefPtr<CAtlasTexture> background = loadAtlasTexture(GROUP_BACKGROUNDS[g]);
        for (u32 i = 0; i < groups[g].size(); ++i, ++item) {
            const GUpgrade* upgrade = groups[g][i];
            const core::stringw name(upgrade->Name.getString().c_str());
            upgradeList->setItemImage(item, 0, background.get());
            upgradeList->setItemText(item, 0, L"%" + name + L"%");
            // General and service upgrades bring their own button template. The two middle groups
            // get an icon in image slot 1 instead, found by the upgrade's name.
            if (g == 0 || g == 3) {
                upgradeList->setItemTemplate(item, upgrade->Button);
            } else {
                RefPtr<CAtlasTexture> icon = loadAtlasTexture(ICON_FOLDER + name + L".png");
                upgradeList->setItemImage(item, 1, icon.get());
            }
        }
    }
    upgradeList->setSelectedItem(0, true);
    if (prevButton)
        prevButton->setVisible(false);
    if (nextButton)
        nextButton->setVisible(false);
    updatePageButtons();

    // All visible elements get the "Hide" state now and are queued in element order, which is the
    // order update shows them in.
    for (u32 e = 0; e < upgradeList->getElementCount(); ++e) {
        BaseNode* element = upgradeList->getElement(s32(e));
        if (element && element->isVisible()) {
            revealQueue.push_back(element);
            element->playStateAnimator(n.hide);
        }
    }
    if (!revealQueue.empty()) {
        revealDelay = REVEAL_DELAY_MS;
        revealing = true;
    }
    // One or two items are centred by moving the container: a width of 600 and two elements of 180
    // give (600 - 360) / 2 = 120. From three items on it keeps its position.
    if (count < 3) {
        const f32 width = upgradeList->getBounds().X;
        const f32 elementWidth = upgradeList->getElementSize().X;
        if (BaseNode* container = upgradeList->getElementContainer())
            container->setPosition(core::vector3df((width - elementWidth * f32(count)) / 2.f, 0.f, 0.f));
    }
    upgradeList->updateElements();
}

void GLevelCompletedScene::updatePageButtons()
{
    if (!upgradeList || !prevButton || !nextButton)
        return;
    const s32 items = upgradeList->getItemsCount();
    const s32 visible = s32(upgradeList->getElementCount());
    const s32 top = upgradeList->getTopItem();
    prevButton->setEnabled(top > 0);
    // The last page starts at items - visible: with 7 items and 3 elements that is 4, where the
    // next button is disabled. A list that fits entirely never enables it.
    nextButton->setEnabled(visible < items && top != items - visible);
}

// Refreshes the page buttons on every value change that arrives, without checking which node sent
// it.
bool GLevelCompletedScene::onValueChanged(CEventValueChanged* event)
{
    GBaseSceneNode::onValueChanged(event);
    updatePageButtons();
    return true;
}

bool GLevelCompletedScene::update(u32 elapsedMs)
{
    GBaseSceneNode::update(elapsedMs);
    const CompletedNames& n = names();
    if (revealing && !revealQueue.empty()) {
        // At most one element appears per update, however long the frame was. The delay restarts
        // at its full length and drops any overrun: with 16 ms frames, 150 falls to -10 on the
        // tenth update, which shows one element.
        if (revealDelay > 0)
            revealDelay -= s32(elapsedMs);
        if (revealDelay <= 0) {
            revealDelay = REVEAL_DELAY_MS;
            revealQueue[0]->playStateAnimator(n.show);
            revealQueue.erase(0);
        }
    } else if (revealing) {
        // Reached on the update after the last element was shown. Clearing the flag below makes it
        // run once per fill, and the page buttons appear only for more than three items.
        if (upgradeList && upgradeList->getItemsCount() > 3) {
            if (prevButton)
                prevButton->playStateAnimator(n.show);
            if (nextButton)
                nextButton->playStateAnimator(n.show);
        }
        revealing = false;
    }
    if (getSceneTime() > FANFARE_AFTER_MS && !fanfarePlayed) {
        fanfarePlayed = true;
        playSound(SoundCues::AchievementUnlocked);
    }
    if (getSceneTime() > MUSIC_AFTER_MS && !musicStarted) {
        // Set before the sound manager is looked up, so the start is tried once per fill even when
        // there is none.
        musicStarted = true;
        if (SoundManager* sound = gameSound())
            sound->playCue(SoundCues::MenuMusic, true, 0);
    }
    return true;
}

bool GLevelCompletedScene::onKeyUp(CEventInputKeyUp* event)
{
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const s32 key = event->getVirtualKey();
    if (key != KEY_ESCAPE && key != KEY_RETURN)
        return false;
    // The key counts as handled even if proceed went nowhere.
    proceed();
    return true;
}

bool GLevelCompletedScene::onNodePressed(CEventNodePressed* event)
{
    GBaseSceneNode::onNodePressed(event);
    if (pressedName(event) != names().okButton)
        return false;
    proceed();
    return true;
}

// Chooses the next screen in a fixed order: headquarters, comic, main menu after the last level,
// map. The first match returns, so a visit to the headquarters comes before any comic is looked
// up.
bool GLevelCompletedScene::proceed()
{
    GGameContext* context = getGameContext();
    if (!context)
        return false;
    // The level's time was stopped for this screen: it runs again whatever
    // comes next.
    if (TimerManager* timers = context->getTimerManager(EGT_LEVEL))
        timers->setEnabled(true);
    Parameters* player = activePlayer();
    if (!player) {
        logWarning("Level completed: no active player; back to the main menu");
        return goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    }
    const s32 maxUnlocked = player->getInt("MaxUnlockedLevelIndex");
    const s32 index = player->getInt("LevelIndex");
    // On a first pass, index 6 with 5 unlocked gives newLevel 6 and passed 5. On a replay newLevel
    // stays -1 and passed is the index itself.
    s32 newLevel = -1;
    s32 passed = index;
    if (index > maxUnlocked) {
        newLevel = index;
        passed = index - 1;
    }
    // Stored before the choice of screen, so the credits flag is set even when the headquarters
    // come next.
    if (passed == LAST_LEVEL_INDEX) {
        player->setBool("ShowFinalCredits", true);
        if (!player->save())
            logWarning("Level completed: the final credits could not be saved in the player's profile");
    }
    // Both values must reach the minimum: a first pass of level 2 has passed and maxUnlocked at 2
    // and skips this branch.
    if (player->getBool("CanUpgradeHQ") && passed >= MIN_HQ_LEVEL && maxUnlocked >= MIN_HQ_LEVEL) {
        const core::stringw bought = player->getStringW("BoughtHQUpgrades");
        u32 delimiters = 0;
        for (u32 i = 0; i < bought.size(); ++i)
            delimiters += bought[i] == L';';
        if (delimiters <= MAX_HQ_DELIMITERS)
            return goThroughIntroScene(ELM_HEADQUARTERS, core::stringw(), 0);
    }
    if (GComicsConfiguration* comics = context->getComicsConfiguration()) {
        const core::stringc path = comics->getScenePath(newLevel);
        // An empty path means that no comic belongs here, and the choice falls through to the menu
        // or the map.
        if (!path.empty())
            return goThroughIntroScene(ELM_COMICS, core::stringw(path.c_str()), 0);
    }
    if (passed == LAST_LEVEL_INDEX)
        return goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    return goThroughIntroScene(ELM_MAP, core::stringw(), 0);
}

} // namespace game
