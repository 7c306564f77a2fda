// The level-completed and objectives windows against a game of the test's
// own: a real profile store in a scratch folder, catalogues read from text
// and a finished level, without the application or a device.

#include "game/gameplay/GLevelCompletedScene.h"
#include "game/gameplay/GLevelObjectivesScene.h"
#include "game/gameplay/IGameplayScreen.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"
#include "tests/game/ui/GameScreenTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace game;

namespace {

using gametest::addNode;
using gametest::text8;

// A game of one player in a scratch folder, with the catalogues the
// windows read, that records where the screens go.
class TestGame : public gametest::ScratchPlayerGame {
public:
    // The text is passed on to the base class for its scratch folder.
    TestGame() : ScratchPlayerGame("tavorin_level_scenes_")
    {
        // An EXPECT and not an ASSERT, because the fatal checks of GoogleTest return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(ready());
        // Makes the game hand out the level's timers, the ones the tests look at through
        // timers.isEnabled() after the window is left.
        timersGiven = Timers::Level;
        lastStep = 30;
    }
};

// A plain node that records the states it is asked to play.
class StateProbe : public gametest::StateProbe {
public:
    StateProbe(const ContentId& id, BaseNode* parent, SceneManager* manager)
        : gametest::StateProbe(id, parent, manager)
    {
        recordsSet = false;
    }
};

// A shorter local name for the shared helper. The parent owns the new node; the pointer returned
// is for looking at it and must not outlive the tree.
template <class Node>
Node* addChild(BaseNode* parent, const char* name)
{
    return addNode<Node>(parent, name);
}

// A finished level with a configuration, played for playMs.
RefPtr<GGameLevelScene> finishedLevel(const std::string& levelXml, f32 playMs)
{
    RefPtr<GGameLevelScene> level(new GGameLevelScene(ContentId(), nullptr, nullptr));
    level->onLoaded();
    RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
    EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(levelXml).get()));
    level->setLevelConfiguration(configuration.get());
    // std::to_string writes a float with six decimals, so 65432.5 goes in as "65432.500000" and
    // the half survives for the rounding test.
    RefPtr<XmlReader> progress = enginetest::xmlReaderOn("<GameProgress><Props><T V=\"" + std::to_string(playMs) +
                                                         "\"/></Props></GameProgress>");
    // Moves the reader on to the root element, where loadProgress() expects to find it. The loop
    // also ends if the text runs out.
    while (progress->read() && progress->getNodeType() != XmlNodeType::Element) {
    }
    level->loadProgress(progress.get());
    return level;
}

// Level 6 has one item each of Commercial, General and Map, level 7 a single Service item. The
// Commercial one stands before the General one on purpose, so that the order in the window can be
// told from the order in the text.
const char* const Upgrades = "<UpgradesConfiguration>"
                             "<Upgrade><Type Value=\"Commercial\"/><Name Value=\"Bar\"/><Level Value=\"6\"/></Upgrade>"
                             "<Upgrade><Type Value=\"General\"/><Name Value=\"Plots\"/><Button Value=\"PlotsButton\"/>"
                             "<Level Value=\"6\"/></Upgrade>"
                             "<Upgrade><Type Value=\"Map\"/><Name Value=\"District\"/><Level Value=\"6\"/></Upgrade>"
                             "<Upgrade><Type Value=\"Service\"/><Name Value=\"Cleaner\"/><Level Value=\"7\"/></Upgrade>"
                             "</UpgradesConfiguration>";

// The results window with the nodes it looks for by name, over a game whose catalogues are small
// enough to count by hand. Members are destroyed in reverse order, so the scene goes before the
// game it points to; keep game declared first.
struct CompletedStage {
    CompletedStage()
        : scene(new GLevelCompletedScene(ContentId(), nullptr, nullptr))
    {
        game.upgrades = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        EXPECT_TRUE(game.upgrades->load(enginetest::xmlReaderOn(Upgrades).get()));
        game.scores = RefPtr<GLevelScores>(new GLevelScores);
        // Two ranks, from 0 and from 100, so a sum of ratings lands clearly on one side.
        EXPECT_TRUE(game.scores->load(enginetest::xmlReaderOn(
                                          "<LevelScores><GameRanks><Rank Name=\"Rank_Novice\" Rating=\"0\"/>"
                                          "<Rank Name=\"Rank_Manager\" Rating=\"100\"/></GameRanks></LevelScores>")
                                          .get()));
        game.comics = RefPtr<GComicsConfiguration>(new GComicsConfiguration);
        // One comic, for level 6; the tests that need the last level's comic load it themselves.
        EXPECT_TRUE(game.comics->load(enginetest::xmlReaderOn("<ComicsConfiguration><Comics><Level Value=\"6\"/>"
                                                              "<ScenePath Value=\"scenes/Comic6.vscn\"/>"
                                                              "</Comics></ComicsConfiguration>")
                                          .get()));
        // The context is given and all the nodes are added before onLoaded() at the end of the
        // constructor, so the scene finds both when it loads.
        scene->setGameContext(&game);
        // The root is a probe because the medal is shown as a state played on it.
        root = addChild<StateProbe>(scene.get(), "Scene");
        levelRating = addChild<TextNode>(root, "LevelRating");
        ingameRating = addChild<TextNode>(root, "LevelIngameRating");
        newItems = addChild<TextNode>(root, "NewItemsText");
        list = addChild<ListNode>(root, "UpgradeButtonsList");
        time = addChild<GCounterTextNode>(root, "LevelTime");
        score = addChild<GCounterTextNode>(root, "LevelScore");
        total = addChild<GCounterTextNode>(root, "TotalRating");
        rank = addChild<TextNode>(root, "TotalGameRank");
        scene->onLoaded();
    }
    // Asks the game anew on each call. The tests reopen the store and remove the profile, so a
    // pointer kept from earlier could be out of date, and after a removal there is no player to
    // return.
    Parameters* player() const { return game.getActiveProfile(); }

    TestGame game;
    RefPtr<GLevelCompletedScene> scene;
    // Plain pointers into the scene's tree, valid as long as scene is.
    StateProbe* root;
    TextNode* levelRating;
    TextNode* ingameRating;
    TextNode* newItems;
    ListNode* list;
    GCounterTextNode* time;
    GCounterTextNode* score;
    GCounterTextNode* total;
    TextNode* rank;
};

// The fraction in 12.75 tells cutting off from rounding: the first gives 12, the second 13.
const std::string RatedLevel = "<Level><Properties><float Name=\"InitRating\" Value=\"12.75\"/></Properties></Level>";

} // namespace

TEST(GLevelCompletedScene, ShowsTheMedalCountersRatingAndRankOfTheFinishedLevel)
{
    CompletedStage stage;
    // The half millisecond at the end makes the rounding visible: 65432.5 must count up to 65433.
    RefPtr<GGameLevelScene> level = finishedLevel(RatedLevel, 65432.5f);
    // The gains are set on the level directly. 1234.5 rounds up to 1235 and 40.4 down to 40, so
    // the counters are checked on both sides of the half.
    level->scoreGained = 1234.5f;
    level->ratingGained = 40.4f;
    level->medal = 2;
    stage.scene->setLevelScene(level.get());
    // Spaces, a word and an empty entry lie between the two numbers. Reading the list must skip
    // what is no number and go on to the 70: with 40 alone the rank would stay at the one for 0.
    stage.player()->setString("Ratings", "40; x;;70");
    stage.player()->setInt("MaxUnlockedLevelIndex", 5);
    stage.player()->setInt("LevelIndex", 6);
    stage.scene->fill();

    EXPECT_EQ(stage.root->states, std::vector<std::string>{"Silver"});
    EXPECT_EQ(stage.time->getEndValue(), 65433) << "the play time is rounded, halves up";
    EXPECT_EQ(stage.score->getEndValue(), 1235);
    EXPECT_EQ(stage.total->getEndValue(), 40);
    // The rating reached during play is cut to a whole number, and the other text shows what is
    // added on top of it, rounded and not below 0. With a rating of 12.75, whole is 12 and 40.4 -
    // 12 = 28.4 is shown as 28.
    const s32 whole = truncateToS32(level->getRating());
    EXPECT_EQ(text8(stage.ingameRating->getText()), std::to_string(whole));
    EXPECT_EQ(text8(stage.levelRating->getText()),
              std::to_string(std::max(0, truncateToS32(roundHalfUp(40.4f - f32(whole))))));
    EXPECT_EQ(text8(stage.rank->getText()), "%Rank_Manager%") << "40 and 70 of the list make 110; x is no number";

    // Score gained 0 counts from 0 to 0; medal 0 plays no state.
    level->scoreGained = 0.f;
    level->medal = 0;
    // The probe adds to its list, so the "Silver" of the first fill() has to be cleared before an
    // empty list can mean that nothing was played.
    stage.root->states.clear();
    stage.scene->fill();
    EXPECT_EQ(stage.score->getEndValue(), 0);
    EXPECT_TRUE(stage.root->states.empty());
}

TEST(GLevelCompletedScene, ListsTheNextLevelsShopItemsAndMarksNewOnesOnAFirstPassOnly)
{
    CompletedStage stage;
    RefPtr<GGameLevelScene> level = finishedLevel(RatedLevel, 1000.f);
    stage.scene->setLevelScene(level.get());

    // A first pass of level 5: the items of level 6, General before
    // Commercial; a map upgrade is not a shop item.
    stage.player()->setInt("MaxUnlockedLevelIndex", 5);
    // An index one above the highest unlocked level is what makes this a first pass; equal values,
    // as further down, make it a replay.
    stage.player()->setInt("LevelIndex", 6);
    // Starts at 0, so the 1 found later was written by fill().
    stage.player()->setInt("ShowMarkerOnShopButton", 0);
    // The spaces and the closing ';' are there to be cleaned up: the stored list comes back as
    // "Old" with the new names joined to it by single separators.
    stage.player()->setString("NotMarkedUpgrades", " Old ;");
    stage.scene->fill();
    ASSERT_EQ(stage.list->getItemsCount(), 2);
    EXPECT_TRUE(stage.list->isVisible() && stage.newItems->isVisible());
    EXPECT_EQ(text8(stage.list->getItemText(0, 0)), "%Plots%");
    EXPECT_EQ(stage.list->getItemTemplate(0), NameId("PlotsButton")) << "a General item takes its button";
    EXPECT_EQ(text8(stage.list->getItemText(1, 0)), "%Bar%");
    EXPECT_EQ(stage.player()->getInt("ShowMarkerOnShopButton"), 1);
    // The names are added in the order of the upgrades text, Bar before Plots, although the window
    // lists Plots first.
    EXPECT_EQ(text8(stage.player()->getStringW("NotMarkedUpgrades")), "Old;Bar;Plots");

    // What was marked is in the player's file, saved at once.
    stage.game.openStore();
    ASSERT_TRUE(stage.game.store->setActiveProfile(0));
    EXPECT_EQ(text8(stage.player()->getStringW("NotMarkedUpgrades")), "Old;Bar;Plots");
    EXPECT_EQ(stage.player()->getInt("ShowMarkerOnShopButton"), 1);
    const std::string file = text8(stage.game.store->getUserFilePath());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".tmp"))
        << "the save went through its temporary file";

    // A replay of level 6 (max 6, index 6): the items of level 7, nothing
    // marked, the marker as it was stored.
    stage.player()->setInt("MaxUnlockedLevelIndex", 6);
    // LevelIndex is still 6 from above. The marker goes back to 0, so a replay that set it by
    // mistake would be seen.
    stage.player()->setInt("ShowMarkerOnShopButton", 0);
    stage.scene->fill();
    ASSERT_EQ(stage.list->getItemsCount(), 1);
    EXPECT_EQ(text8(stage.list->getItemText(0, 0)), "%Cleaner%");
    EXPECT_EQ(stage.player()->getInt("ShowMarkerOnShopButton"), 0);
    EXPECT_EQ(text8(stage.player()->getStringW("NotMarkedUpgrades")), "Old;Bar;Plots");

    // A level with no new items hides the list.
    stage.player()->setInt("MaxUnlockedLevelIndex", 9);
    stage.player()->setInt("LevelIndex", 9);
    stage.scene->fill();
    // Both must be hidden: if either were still visible, the check would fail.
    EXPECT_FALSE(stage.list->isVisible() || stage.newItems->isVisible());
}

TEST(GLevelCompletedScene, GoesOnToTheHeadquartersComicMainMenuOrMapAndRunsTheLevelTimeAgain)
{
    // The rows fix the order of the choices: headquarters, then a comic, then the main menu after
    // the last level, then the map. finalCredits is separate from the way taken: it is stored
    // after the last level even when the trip goes to the headquarters or a comic first.
    const struct {
        const char* what;
        s32 maxUnlocked, index;
        bool canUpgradeHq;
        // The number of ';' in this text decides whether the headquarters are still worth a visit:
        // up to 20 they are, from 21 on they are skipped although canUpgradeHq is set.
        const char* boughtHq;
        bool lastComic;
        ELoadingMode mode;
        const char* path;
        bool finalCredits;
    } cases[] = {
        {"a replay goes to the map (the comics lookup uses -1)", 6, 6, false, "", false, ELM_MAP, "", false},
        {"a first pass of level 5 opens the comic of level 6", 5, 6, false, "", false, ELM_COMICS,
         "scenes/Comic6.vscn", false},
        {"the last level passed first goes to the menu with the credits", 38, 39, false, "", false, ELM_MAIN_MENU, "",
         true},
        {"the last level's comic comes before the menu", 38, 39, false, "", true, ELM_COMICS, "scenes/Comic39.vscn",
         true},
        {"the headquarters come first after the last level", 38, 39, true, "", true, ELM_HEADQUARTERS, "", true},
        {"a replay of the last level shows the credits too", 38, 38, false, "", false, ELM_MAIN_MENU, "", true},
        {"20 ';' still go to the headquarters", 5, 6, true, ";;;;;;;;;;;;;;;;;;;;", false, ELM_HEADQUARTERS, "", false},
        {"21 ';' skip the headquarters", 5, 6, true, ";;;;;;;;;;;;;;;;;;;;;", false, ELM_COMICS, "scenes/Comic6.vscn",
         false},
        {"no headquarters before level 3", 2, 3, true, "", false, ELM_MAP, "", false},
    };
    for (const auto& c : cases) {
        CompletedStage stage;
        // The rows with lastComic need a comic for level 39, which the stage's own catalogue does
        // not have.
        if (c.lastComic) {
            ASSERT_TRUE(stage.game.comics->load(enginetest::xmlReaderOn(
                                                    "<ComicsConfiguration><Comics><Level Value=\"39\"/><ScenePath "
                                                    "Value=\"scenes/Comic39.vscn\"/></Comics></ComicsConfiguration>")
                                                    .get()));
        }
        stage.player()->setInt("MaxUnlockedLevelIndex", c.maxUnlocked);
        stage.player()->setInt("LevelIndex", c.index);
        stage.player()->setBool("CanUpgradeHQ", c.canUpgradeHq);
        stage.player()->setString("BoughtHQUpgrades", c.boughtHq);
        // Starts as false, so a true read back from the file was put there by proceed().
        stage.player()->setBool("ShowFinalCredits", false);
        EXPECT_TRUE(stage.scene->proceed()) << c.what;
        // An ASSERT because the next lines read trips[0]; it also shows that proceed() leaves just
        // once.
        ASSERT_EQ(stage.game.trips.size(), 1u) << c.what;
        EXPECT_EQ(stage.game.trips[0].mode, c.mode) << c.what;
        EXPECT_EQ(stage.game.trips[0].path, c.path) << c.what;
        EXPECT_TRUE(stage.game.timers.isEnabled()) << c.what << ": the level's time runs again";
        // Read from the file again: the credits flag has to be saved before the window is left,
        // not just set in memory.
        stage.game.openStore();
        ASSERT_TRUE(stage.game.store->setActiveProfile(0));
        EXPECT_EQ(stage.player()->getBool("ShowFinalCredits"), c.finalCredits) << c.what << ": as saved";
    }
}

TEST(GLevelCompletedScene, WithoutAPlayerKeepsItsTextsAndStillLeavesForTheMainMenu)
{
    CompletedStage stage;
    RefPtr<GGameLevelScene> level = finishedLevel(RatedLevel, 5000.f);
    // A medal that would play a state if there were a player, so the empty list below shows that
    // fill() stopped early.
    level->medal = 3;
    stage.scene->setLevelScene(level.get());
    stage.rank->setText(L"as in the file");
    // Removes the only player after the level is set, so the missing profile is what fill() and
    // proceed() meet, not a missing level.
    stage.game.store->removeProfile(0);
    stage.scene->fill();
    EXPECT_TRUE(stage.root->states.empty());
    EXPECT_EQ(text8(stage.rank->getText()), "as in the file");

    EXPECT_TRUE(stage.scene->proceed());
    ASSERT_EQ(stage.game.trips.size(), 1u) << "the player is not left on the results";
    EXPECT_EQ(stage.game.trips[0].mode, ELM_MAIN_MENU);
    EXPECT_TRUE(stage.game.timers.isEnabled());
}

namespace {

// The least that can stand below the objectives window: a scene node that is also a gameplay
// screen and can name its music.
class TestScreen : public SceneNode, public IGameplayScreen {
public:
    using SceneNode::SceneNode;
    NameId getMusicCue() const override { return NameId("GameMusicSetting1"); }
};

// The objectives window with as many goal slots as the test asks for, so the number of slots and
// the number of goals can differ.
struct ObjectivesStage {
    explicit ObjectivesStage(u32 slots) : scene(new GLevelObjectivesScene(ContentId(), nullptr, nullptr))
    {
        scene->setGameContext(&game);
        BaseNode* root = addChild<BaseNode>(scene.get(), "Scene");
        levelText = addChild<TextNode>(root, "LevelText");
        scores = addChild<StateProbe>(root, "Scores");
        for (const char* name : {"TimeSilver", "TimeGold", "MoneyBronze", "MoneySilver", "MoneyGold", "RatingBronze",
                                 "RatingSilver", "RatingGold"})
            addChild<TextNode>(scores, name);
        BaseNode* goals = addChild<BaseNode>(root, "Goals");
        for (u32 i = 0; i < slots; ++i) {
            BaseNode* slot = addChild<BaseNode>(goals, ("Goal" + std::to_string(i)).c_str());
            addChild<TextNode>(slot, "Text");
            addChild<SpriteNode>(slot, "Icon");
            // A marker text, to see later whether the window wrote over it.
            addChild<TextNode>(slot, "TaskText")->setText(L"kept");
            // The constructor's parameter has the same name as the member, so this-> is needed to
            // reach the vector.
            this->slots.push_back(slot);
        }
        scene->onLoaded();
    }
    // Looks below "Scores" only and uses the node without a check, so the name must be one of
    // those added in the constructor.
    std::string text(const char* name) const
    {
        return text8(findChildAs<TextNode>(scores, NameId(name))->getText());
    }
    // Enters the window as a switch from the given scene would, by calling onSceneChanging()
    // directly. The result is the window's answer: true if it filled itself, or had no
    // configuration to fill from, false without a player.
    bool enter(SceneNode* from)
    {
        RefPtr<CEventSceneSwitchStarted> event(new CEventSceneSwitchStarted(from, scene.get(), true));
        return scene->onSceneChanging(event.get());
    }

    TestGame game;
    RefPtr<GLevelObjectivesScene> scene;
    TextNode* levelText;
    StateProbe* scores;
    std::vector<BaseNode*> slots;
};

// Three goals of one type with different values, so the text in a slot shows which goal landed
// there.
const std::string ThreeGoals = "<Level><Properties><stringw Name=\"Name\" Value=\"7\"/></Properties><Objectives>"
                               "<Objective Type=\"Income\" Value=\"100\"/><Objective Type=\"Income\" Value=\"200\"/>"
                               "<Objective Type=\"Income\" Value=\"300\"/></Objectives></Level>";

} // namespace

TEST(GLevelObjectivesScene, ShowsOneSlotPerGoalAndTheMedalTable)
{
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    // "#p" marks the place of the value: "Earn #p a day" with the second goal's 200 becomes "Earn
    // 200 a day".
    dictionary->setText("MoneyDollar", L"$#p");
    dictionary->setText("GamePlay_LEVEL", L"Level #p");
    dictionary->setText("Obj_IncomeFull", L"Earn #p a day");
    // The delimiter is shared by the whole program. It is kept here and put back at the end; the
    // checks in between are all EXPECTs, as an ASSERT would return early and leave the comma
    // behind.
    const wchar_t delimiter = getThousandsDelimiter();
    setThousandsDelimiter(L',');

    // Two slots more than there are goals, to see that the spare ones stay hidden.
    ObjectivesStage stage(5);
    for (BaseNode* slot : stage.slots)
        EXPECT_FALSE(slot->isVisible()) << "every slot starts hidden";
    RefPtr<GGameLevelScene> level = finishedLevel(ThreeGoals, 0.f);
    GLevelScore medals;
    // Seconds: 90 gives "01:30", while 3600 is 60 minutes, which wraps to "00:00". The thresholds
    // not set here are not checked either.
    medals.silverTime = 90;
    medals.goldTime = 3600;
    medals.bronzeMoney = 2500000;
    // Below a thousand, so no delimiter may appear.
    medals.silverMoney = 999;
    medals.goldRating = 1234;
    level->getLevelConfiguration()->setMedalThresholds(medals);
    stage.scene->setLevelScene(level.get());
    stage.game.getActiveProfile()->setInt("LevelIndex", 2);

    EXPECT_TRUE(stage.enter(nullptr));
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(stage.slots[i]->isVisible(), i < 3) << "slot " << i;
    EXPECT_EQ(text8(findChildAs<TextNode>(stage.slots[1], NameId("Text"))->getText()), "Earn 200 a day");
    EXPECT_EQ(text8(findChildAs<TextNode>(stage.slots[0], NameId("TaskText"))->getText()), "kept")
        << "a goal without a briefing keeps the slot's text";
    EXPECT_EQ(text8(stage.levelText->getText()), "Level " + text8(level->getLevelConfiguration()->getName()));
    EXPECT_EQ(stage.scores->states, std::vector<std::string>{"WithoutTime"});
    EXPECT_EQ(stage.text("TimeSilver"), "01:30");
    EXPECT_EQ(stage.text("TimeGold"), "00:00") << "minutes wrap at 60";
    EXPECT_EQ(stage.text("MoneyBronze"), "$2,500,000");
    EXPECT_EQ(stage.text("MoneySilver"), "$999");
    EXPECT_EQ(stage.text("RatingGold"), "1,234");

    // The same window and level entered again with the index raised from 2 to 3: the table changes
    // from "WithoutTime" to "WithTime" at that step.
    stage.game.getActiveProfile()->setInt("LevelIndex", 3);
    stage.scores->states.clear();
    EXPECT_TRUE(stage.enter(nullptr));
    EXPECT_EQ(stage.scores->states, std::vector<std::string>{"WithTime"});
    setThousandsDelimiter(delimiter);
}

TEST(GLevelObjectivesScene, WithoutAPlayerOrConfigurationShowsTheSceneFileAndTicksQuietly)
{
    ObjectivesStage stage(2);
    // The test holds the first reference to the screen; the counts near the end start from this
    // one.
    RefPtr<TestScreen> screen(new TestScreen(ContentId(), nullptr, nullptr));
    stage.levelText->setText(L"from the file");
    EXPECT_TRUE(stage.enter(screen.get())) << "a level without a configuration is handled";
    EXPECT_EQ(text8(stage.levelText->getText()), "from the file");

    RefPtr<GGameLevelScene> level = finishedLevel(ThreeGoals, 0.f);
    stage.scene->setLevelScene(level.get());
    // Now the level has its configuration but the player is gone, the reverse of the entry above,
    // and here the answer is false.
    stage.game.store->removeProfile(0);
    EXPECT_FALSE(stage.enter(screen.get()));
    EXPECT_FALSE(stage.slots[0]->isVisible());
    EXPECT_EQ(text8(stage.levelText->getText()), "from the file");
    // Past two seconds over a screen without sound: nothing to play, no harm.
    for (int i = 0; i < 80; ++i)
        stage.scene->update(30);
    // Closing lets the screen below go.
    EXPECT_EQ(screen->getReferenceCount(), 2);
    // The switch the other way, from the window back to the screen, is where the window's
    // reference is given up.
    RefPtr<CEventSceneSwitchStarted> leave(new CEventSceneSwitchStarted(stage.scene.get(), screen.get(), false));
    stage.scene->onSceneChanging(leave.get());
    EXPECT_EQ(screen->getReferenceCount(), 1);
    stage.scene->setLevelScene(nullptr);
    EXPECT_EQ(stage.scene->getLevelScene(), nullptr);
}
