// The whole campaign through the game's own screens, in one process: the
// application on the Null driver over the built content, a player whose
// tutorials and tips are off, the logos skipped, the main menu's new game,
// the first comic, then for every level the loading screen, the level's
// objectives, the level played by the scripted player through the level's
// own actions (the device's timers stepped 20 ms at a time, the random
// generator seeded as the headless campaign test seeds it), the level's
// end on the gameplay screen, the level-completed window and its OK, the
// headquarters when a gold medal allows a part (a part bought with the
// mouse), the district's comic, the map, the shop (the upgrades the next
// level's goals need, and the general tab's selected item when the
// player's money covers it) and the map's location and play button. After
// the last level the final credits roll on the main menu. The profile on
// disk is checked after each level, and the log holds no error but the
// pictures the Null driver cannot make and the atlases the content lacks. One test a district: a district
// after the first starts from a profile with the earlier levels passed,
// written as the game writes it.

#include "game/app/GameTestSupport.h"

#include "tests/assets/ScriptedPlayer.h"

#include "game/level/GGameLevelScene.h"
#include "game/map/GMapLocationButton.h"
#include "game/map/GShopButton.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GShopPurchases.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/EngineServices.h"
#include "engine/core/KeyCodes.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/ProfileStore.h"
#include "engine/scene/ButtonNode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>

namespace {

using namespace engine;
using namespace game;
using gametest::GameHarness;

const s32 LevelCount = 39;
const s32 FirstHeadquartersLevel = 3;

// What the scripted player plays through: the running level of the game.
struct RunningLevel {
    GGameLevelScene* level = nullptr;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelUpgradeState> upgrades;
    u32 steps = 0;
};

std::string listEntry(const core::stringc& list, s32 index)
{
    const core::array<s32> values = parseNumberList(list);
    return index >= 0 && u32(index) < values.size() ? std::to_string(values[u32(index)]) : std::string("-");
}

class CampaignLoop {
public:
    explicit CampaignLoop(GameHarness& game) : game(game) {}

    // One 20 ms step of the device: the update event (timers, scenes), and
    // a frame every tenth step.
    void tick()
    {
        RefPtr<CEvent> update(new CEventSystemFlowUpdate(20));
        game.device->dispatchEvent(EEP_SELF_THEN_DOWN, update.get());
        if (++ticks % 10 == 0) {
            RefPtr<CEvent> render(new CEventSystemFlowRender());
            game.device->dispatchEvent(EEP_SELF_THEN_DOWN, render.get());
        }
    }

    // Steps until the current scene is of one of the types and settled;
    // the achievement pop-ups on the way are closed. Null after maxMs.
    SceneNode* settled(std::initializer_list<u32> types, u32 maxMs)
    {
        for (u32 t = 0; t <= maxMs; t += 20) {
            SceneNode* scene = game.current();
            if (scene && !game.manager()->isInTransition(scene)) {
                for (u32 type : types)
                    if (scene->isKindOf(type))
                        return scene;
                if (scene->isKindOf(GCI_ACHIEVEMENT_UNLOCKED_SCENE))
                    press(scene, "OkButton");
            }
            tick();
        }
        return nullptr;
    }

    u32 currentType() const { return game.current() ? game.current()->getTypeId() : 0u; }

    // The settled scene of the type; null, a failure, after maxMs.
    SceneNode* until(u32 typeId, u32 maxMs = 30000)
    {
        SceneNode* scene = settled({typeId}, maxMs);
        if (!scene)
            ADD_FAILURE() << "scene " << typeId << " not reached; the current one is " << currentType();
        return scene;
    }

    // The control's press as its scene receives it.
    bool press(SceneNode* scene, const char* name)
    {
        ControlNode* control = scene ? nodeCast<ControlNode>(scene->findChild(NameId(name))) : nullptr;
        EXPECT_TRUE(control) << name;
        return control && press(scene, control);
    }
    bool press(SceneNode* scene, ControlNode* control)
    {
        RefPtr<CEvent> pressed(new CEventNodePressed(control));
        scene->deliver(EEP_SELF, pressed.get());
        return true;
    }

    Parameters* player() const { return game.application->getActiveProfile(); }

    // The active player as the profiles file on disk holds it.
    RefPtr<ProfileStore> storedProfiles() const
    {
        RefPtr<ProfileStore> store(new ProfileStore(game.device->getFileSystem(), nullptr));
        store->setKey(getProfileKey());
        EXPECT_TRUE(store->load());
        return store;
    }

    // From the level's objectives to its end on the level-completed window.
    void playLevel(s32 index)
    {
        const std::string name = "level" + std::to_string(index + 1);
        SceneNode* objectives = until(GCI_LEVEL_OBJECTIVES_SCENE);
        ASSERT_TRUE(objectives) << name << ": the level opens with its objectives";
        press(objectives, "OkButton");
        ASSERT_TRUE(until(GCI_GAME_PLAY_SCENE)) << name;
        RunningLevel running;
        running.level = nodeCast<GGameLevelScene>(game.application->getLevelSceneManager()->getCurrentScene());
        ASSERT_TRUE(running.level) << name;
        running.configuration = RefPtr<GLevelConfiguration>::share(running.level->getLevelConfiguration());
        running.catalogue = RefPtr<GBuildingsConfiguration>::share(game.application->getBuildingsConfiguration());
        running.upgrades = RefPtr<GLevelUpgradeState>::share(running.level->getLevelUpgradeState());
        ASSERT_TRUE(running.configuration && running.catalogue && running.upgrades) << name;
        playedlevel::ScriptedPlayer<RunningLevel> script(running, playedlevel::levelConfigurationText(name));
        const GLevelScore& score = game.application->getLevelScores()->getScore(name.c_str());
        // The loop asks for the level's end, whatever the medal: the silver
        // times are the headless campaign test's to hold.
        const u32 limitMs = u32(score.silverTime) * 2000u;
        RefPtr<GGameLevelScene> level = RefPtr<GGameLevelScene>::share(running.level);
        const auto started = std::chrono::steady_clock::now();
        script.playFor(limitMs, [&] {
            tick();
            ++running.steps;
        });
        const f32 seconds = level->getPlayTime() / 1000.f;
        std::fprintf(stderr, "%-8s completed %-3s in %5.0f s (gold %4d s, silver %4d s), %5.1f s on the clock\n",
                     name.c_str(), level->isCompleted() ? "yes" : "no", seconds, score.goldTime, score.silverTime,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        ASSERT_TRUE(level->isCompleted()) << name << ": " << core::stringc(level->getCompletionHint()).c_str();
        ASSERT_TRUE(until(GCI_LEVEL_COMPLETED_SCENE)) << name << ": the level's end opens its window";

        // The level's end as the profile keeps it, in memory and on disk.
        const s32 medal = index < 3 ? 3 : playedlevel::medalFor(score, seconds);
        const s32 money = playedlevel::medalMoney(score, medal);
        RefPtr<ProfileStore> stored = storedProfiles();
        for (Parameters* profile : {player(), stored->getActiveProfile()}) {
            ASSERT_TRUE(profile) << name;
            EXPECT_EQ(profile->getInt("MaxUnlockedLevelIndex"), index) << name;
            EXPECT_EQ(profile->getInt("LevelIndex"), index + 1) << name;
            EXPECT_EQ(listEntry(profile->getString("Ranks"), index), std::to_string(medal)) << name;
            EXPECT_EQ(listEntry(profile->getString("Scores"), index), std::to_string(money)) << name;
            EXPECT_NE(listEntry(profile->getString("Ratings"), index), "0") << name;
            EXPECT_NE(listEntry(profile->getString("Times"), index), "0") << name;
            EXPECT_EQ(profile->getBool("CanUpgradeHQ"), player()->getBool("CanUpgradeHQ")) << name;
        }
        if (medal == 3 && index >= FirstHeadquartersLevel) {
            EXPECT_TRUE(player()->getBool("CanUpgradeHQ")) << name << ": a gold medal opens the headquarters";
        }
    }

    // The settled screen of the player's journey between the levels; null,
    // a failure, after maxMs.
    SceneNode* nextScreen(u32 maxMs = 60000)
    {
        SceneNode* scene =
            settled({GCI_HEADQUARTERS_SCENE, GCI_COMICS_SCENE, GCI_MAP_SCENE, GCI_MAIN_MENU_SCENE}, maxMs);
        if (!scene)
            ADD_FAILURE() << "no screen after the level; the current one is " << currentType();
        return scene;
    }

    // From the level-completed window to the map (or, after the last
    // level, the main menu), through the headquarters and comics on the way.
    SceneNode* proceed(s32 index)
    {
        // The headquarters follow a level from the fourth on once a gold
        // medal has opened them.
        const bool headquartersDue = player()->getBool("CanUpgradeHQ") && index >= FirstHeadquartersLevel;
        const s32 visitsBefore = headquartersVisits;
        press(game.current(), "OkButton");
        for (s32 screens = 0; screens < 4; ++screens) {
            SceneNode* scene = nextScreen();
            if (!scene)
                return nullptr;
            if (scene->isKindOf(GCI_HEADQUARTERS_SCENE)) {
                visitHeadquarters(scene, index);
            } else if (scene->isKindOf(GCI_COMICS_SCENE)) {
                ++comics;
                game.key(KEY_ESCAPE);
            } else {
                EXPECT_EQ(headquartersVisits > visitsBefore, headquartersDue) << "after level index " << index;
                return scene;
            }
            // The screen left, on to the next.
            for (u32 t = 0; t < 60000 && game.current() == scene; t += 20)
                tick();
        }
        ADD_FAILURE() << "level index " << index << ": the map was not reached";
        return nullptr;
    }

    // A part bought with the mouse when the medals allow one, then back.
    void visitHeadquarters(SceneNode* hq, s32 index)
    {
        ++headquartersVisits;
        for (s32 i = 0; i < 100; ++i)
            tick();
        const std::string before = player()->getString("BoughtHQUpgrades").c_str();
        BaseNode* upgrades = hq->findChild(NameId("Upgrades"));
        ASSERT_TRUE(upgrades);
        bool clicked = false;
        std::vector<BaseNode*> areas;
        collectHitAreas(upgrades, areas);
        for (BaseNode* area : areas) {
            BaseNode* part = area->getParent();
            if (clicked || !part || !part->isVisible() || before.find(part->getName().getString().c_str()) != std::string::npos)
                continue;
            for (s32 y = 4; y < 768 && !clicked; y += 8)
                for (s32 x = 4; x < 1024 && !clicked; x += 8) {
                    const core::vector2df point{f32(x), f32(y)};
                    if (!area->hitTest(point) && !area->isPointInside(point))
                        continue;
                    RefPtr<CEvent> move(new CEventInputMouseMove(x, y));
                    game.device->dispatchEvent(EEP_SELF_THEN_DOWN, move.get());
                    RefPtr<CEvent> down(new CEventInputMouseLeftButtonDown(x, y));
                    game.device->dispatchEvent(EEP_SELF_THEN_DOWN, down.get());
                    clicked = true;
                }
        }
        const std::string after = player()->getString("BoughtHQUpgrades").c_str();
        // One part for each gold medal from the fourth level on.
        const core::array<s32> ranks = parseNumberList(player()->getString("Ranks"));
        s32 golds = 0;
        for (u32 i = FirstHeadquartersLevel; i < ranks.size(); ++i)
            golds += ranks[i] == 3;
        const s32 owned = before.empty() ? 0 : s32(std::count(before.begin(), before.end(), ';')) + 1;
        if (owned < golds) {
            EXPECT_NE(after, before) << "level index " << index << ": a part of the headquarters is bought";
        } else {
            EXPECT_EQ(after, before) << "level index " << index << ": no medal is left for a part";
        }
        RefPtr<ProfileStore> stored = storedProfiles();
        EXPECT_EQ(std::string(stored->getActiveProfile()->getString("BoughtHQUpgrades").c_str()), after)
            << "the part is saved at once";
        hqParts += after != before;
        for (s32 i = 0; i < 50; ++i)
            tick();
        press(hq, "BackButton");
    }

    static void collectHitAreas(BaseNode* node, std::vector<BaseNode*>& out)
    {
        if (node->getName() == NameId("HitArea"))
            out.push_back(node);
        for (u32 i = 0; i < node->getChildren().size(); ++i)
            collectHitAreas(node->getChildren()[i], out);
    }

    // The shop from the map: the upgrades the next level's goals need, a
    // purchase on its screen when the money covers it, and back.
    void visitShop(SceneNode* map, s32 next)
    {
        press(map, "ShopButton");
        tick();
        SceneNode* shop = until(GCI_SHOP_SCENE, 60000);
        ASSERT_TRUE(shop) << "the shop opens from the map";
        for (s32 i = 0; i < 50; ++i)
            tick();
        const std::string name = "level" + std::to_string(next + 1);
        playedlevel::buyWhatTheGoalsNeed(name, *player(), *game.application->getLevelScores());
        GShopButton* buy = nodeCast<GShopButton>(shop->findChild(NameId("BuyUpgrade1Button")));
        const GUpgrade* upgrade =
            buy ? game.application->getUpgradesConfiguration()->find(buy->getUpgradeName()) : nullptr;
        const GShopPurchases rules(game.application->getUpgradesConfiguration(), game.application->getLevelScores());
        if (buy && upgrade && buy->isEnabled() && buy->isVisible() && !buy->isBought() &&
            rules.check(upgrade->Name, NameId(), player()) == GPurchaseResult::Bought) {
            const std::string before = player()->getString("BoughtUpgrades").c_str();
            press(shop, buy);
            const std::string after = player()->getString("BoughtUpgrades").c_str();
            EXPECT_NE(after, before) << "the shop sells " << upgrade->Name.getString().c_str();
            RefPtr<ProfileStore> stored = storedProfiles();
            EXPECT_EQ(std::string(stored->getActiveProfile()->getString("BoughtUpgrades").c_str()), after)
                << "the purchase is saved at once";
            shopPurchases += after != before;
        }
        press(shop, "BackButton");
        ASSERT_TRUE(until(GCI_MAP_SCENE, 60000)) << "the shop goes back to the map";
    }

    // The next level's location on the map and the play button.
    void playFromMap(SceneNode* map, s32 next)
    {
        BaseNode* buttons = map->findChild(NameId("LocationButtons"));
        ASSERT_TRUE(buttons);
        ASSERT_LT(u32(next), buttons->getChildren().size());
        GMapLocationButton* location = nodeCast<GMapLocationButton>(buttons->getChildren()[u32(next)]);
        ASSERT_TRUE(location);
        EXPECT_TRUE(location->isEnabled()) << "the next level's location is open";
        press(map, location);
        EXPECT_EQ(player()->getInt("LevelIndex"), next);
        // The same game each run.
        EngineServices::getInstance()->getRandomGenerator()->seed(20261227u + u32(next));
        press(map, "PlayButton");
    }

    // Plays the levels first..end-1 from the main menu.
    void run(s32 first, s32 end)
    {
        game.key(KEY_ESCAPE);
        SceneNode* menu = until(GCI_MAIN_MENU_SCENE, 120000);
        ASSERT_TRUE(menu) << "the logos and the loading screen lead to the main menu";
        press(menu, "NewGameButton");
        if (first == 0) {
            ASSERT_TRUE(until(GCI_COMICS_SCENE, 60000)) << "a new player's game begins with the first comic";
            EngineServices::getInstance()->getRandomGenerator()->seed(20261227u);
            game.key(KEY_ESCAPE);
        } else {
            SceneNode* map = until(GCI_MAP_SCENE, 60000);
            ASSERT_TRUE(map);
            playFromMap(map, first);
        }
        for (s32 index = first; index < end; ++index) {
            playLevel(index);
            if (testing::Test::HasFatalFailure())
                return;
            SceneNode* next = proceed(index);
            ASSERT_TRUE(next) << "after level index " << index;
            if (index == LevelCount - 1) {
                EXPECT_TRUE(next->isKindOf(GCI_MAIN_MENU_SCENE)) << "the last level leads to the main menu";
                for (s32 i = 0; i < 100; ++i)
                    tick();
                BaseNode* buttons = next->findChild(NameId("Buttons"), 1);
                ASSERT_TRUE(buttons);
                EXPECT_FALSE(buttons->isVisible()) << "the final credits roll instead of the menu's buttons";
                EXPECT_FALSE(player()->getBool("ShowFinalCredits")) << "the credits roll once";
                return;
            }
            ASSERT_TRUE(next->isKindOf(GCI_MAP_SCENE)) << "level index " << index << " leads back to the map";
            visitShop(next, index + 1);
            if (testing::Test::HasFatalFailure())
                return;
            next = game.current();
            if (index + 1 < end)
                playFromMap(next, index + 1);
        }
    }

    GameHarness& game;
    u32 ticks = 0;
    s32 comics = 0;
    s32 headquartersVisits = 0;
    s32 hqParts = 0;
    s32 shopPurchases = 0;
};

// The player "Ann" with tutorials and tips off; with first > 0 the levels
// before it passed with gold, as the level's end writes them, and the
// upgrades their goals needed bought as the shop buys them.
void preparePlayer(ProfileStore& store, s32 first)
{
    gametest::addAnn(store);
    Parameters* player = store.getActiveProfile();
    player->setBool("ShowTutorialOn", false);
    player->setBool("ShowTipsOn", false);
    if (first == 0) {
        EXPECT_TRUE(store.saveUserProfiles());
        return;
    }
    RefPtr<GLevelScores> scores = playedlevel::loadContent<GLevelScores>("levels/common/LevelScores.xml");
    std::string scoreList, ratingList, rankList, timeList;
    for (s32 index = 0; index < first; ++index) {
        const std::string name = "level" + std::to_string(index + 1);
        const GLevelScore& score = scores->getScore(name.c_str());
        RefPtr<GLevelConfiguration> configuration =
            playedlevel::loadContent<GLevelConfiguration>(("levels/" + name + "/LevelConfiguration.xml").c_str());
        player->setInt("MaxUnlockedLevelIndex", index - 1);
        player->setString("Scores", scoreList.c_str());
        playedlevel::buyWhatTheGoalsNeed(name, *player, *scores);
        scoreList = playedlevel::withEntry(scoreList, index, score.goldMoney);
        ratingList = playedlevel::withEntry(ratingList, index, score.goldRating + s32(configuration->getInitRating()));
        rankList = playedlevel::withEntry(rankList, index, 3);
        timeList = playedlevel::withEntry(timeList, index, score.goldTime * 1000);
    }
    player->setInt("MaxUnlockedLevelIndex", first - 1);
    player->setInt("LevelIndex", first);
    player->setInt("FirstPassedLevelNum", first - 1);
    player->setInt("ShowTutorialLevel", first - 1);
    player->setString("LevelName", ("level" + std::to_string(first + 1)).c_str());
    player->setString("Scores", scoreList.c_str());
    player->setString("Ratings", ratingList.c_str());
    player->setString("Ranks", rankList.c_str());
    player->setString("Times", timeList.c_str());
    player->setBool("CanUpgradeHQ", true);
    EXPECT_TRUE(store.saveUserProfiles());
}

// The run's log holds no error but the pictures the Null driver cannot
// make.
void expectNoFaultLogged(const std::string& log) { playedlevel::expectOnlyMissingPictures(log); }

// The game's folder holds a copy of the built content (a link to it cannot
// be made everywhere the tests run).
void useBuiltContent(const std::filesystem::path& assets)
{
    namespace fs = std::filesystem;
    fs::remove_all(assets);
    fs::copy(fs::u8path(enginetest::contentFolder()), assets, fs::copy_options::recursive);
}

void playCampaign(s32 first, s32 end)
{
    GameHarness game([first](ProfileStore& store) { preparePlayer(store, first); }, useBuiltContent);
    ASSERT_TRUE(game.started);
    CampaignLoop loop(game);
    loop.run(first, end);
    std::fprintf(stderr, "levels %d..%d: %d comics, %d headquarters visits, %d parts, %d shop purchases\n", first + 1,
                 end, loop.comics, loop.headquartersVisits, loop.hqParts, loop.shopPurchases);
    if (!testing::Test::HasFatalFailure()) {
        EXPECT_EQ(loop.comics, end < LevelCount ? 1 : 0) << "the next district opens with its comic";
        EXPECT_GT(loop.shopPurchases, 0);
    }
    expectNoFaultLogged(game.log.text());
}

} // namespace

// One test a district (level indices 0..6, 7..14, 15..22, 23..30, 31..38).
TEST(CampaignLoop, TheSunsetStripIsPlayedThroughTheGamesScreens) { playCampaign(0, 7); }
TEST(CampaignLoop, TheHarbourIsPlayedThroughTheGamesScreens) { playCampaign(7, 15); }
TEST(CampaignLoop, TheOldTownIsPlayedThroughTheGamesScreens) { playCampaign(15, 23); }
TEST(CampaignLoop, TheHillsArePlayedThroughTheGamesScreens) { playCampaign(23, 31); }
TEST(CampaignLoop, TheGrandBoulevardIsPlayedThroughTheGamesScreensToTheFinalCredits) { playCampaign(31, LevelCount); }

// Past the last level the profile's level index points after it: the map
// chooses the last level again, writes that back, and plays it.
TEST(CampaignLoop, AfterTheLastLevelTheMapChoosesItAgainAndPlaysIt)
{
    GameHarness game(
        [](ProfileStore& store) {
            preparePlayer(store, LevelCount);
            store.getActiveProfile()->setString("LevelName", "level39");
            EXPECT_TRUE(store.saveUserProfiles());
        },
        useBuiltContent);
    ASSERT_TRUE(game.started);
    CampaignLoop loop(game);
    game.key(KEY_ESCAPE);
    SceneNode* menu = loop.until(GCI_MAIN_MENU_SCENE, 120000);
    ASSERT_TRUE(menu);
    EXPECT_EQ(loop.player()->getInt("LevelIndex"), LevelCount);
    loop.press(menu, "NewGameButton");
    SceneNode* map = loop.until(GCI_MAP_SCENE, 60000);
    ASSERT_TRUE(map);
    EXPECT_EQ(loop.player()->getInt("LevelIndex"), LevelCount - 1);
    EXPECT_EQ(loop.storedProfiles()->getActiveProfile()->getInt("LevelIndex"), LevelCount - 1);
    loop.playFromMap(map, LevelCount - 1);
    EXPECT_TRUE(loop.until(GCI_LEVEL_OBJECTIVES_SCENE, 60000)) << "the last level starts again";
    expectNoFaultLogged(game.log.text());
}
