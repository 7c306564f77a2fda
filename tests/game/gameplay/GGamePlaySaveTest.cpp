// The level end (medal, the profile's lists, achievements, where the player
// goes) and the saved game of the gameplay screen, on a headless level and
// a real profile store in a scratch folder.

#include "tests/game/gameplay/GamePlayCommandsStage.h"

#include "game/gameplay/GTutorialController.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/DurableFile.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/FileObjects.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/scene/SceneNode.h"

#include "support/FailingWriteFile.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace gameplaytest;
using enginetest::FailingWriteFile;
using enginetest::LogCapture;

namespace {

// Sets the level's play time the way a saved game would, by loading a small progress document
// whose T value is the time in milliseconds. With 999000 the text reads 999000.000000, so
// fractions such as 100000.4 get through as well.
void setPlayTime(GGameLevelScene* level, f32 ms)
{
    RefPtr<XmlReader> progress =
        enginetest::xmlReaderOn("<GameProgress><Props><T V=\"" + std::to_string(ms) + "\"/></Props></GameProgress>");
    // Moves the reader onto the GameProgress element, because loadProgress is handed a reader that
    // already stands on its element. The loop also ends when the text runs out.
    while (progress->read() && progress->getNodeType() != XmlNodeType::Element) {
    }
    level->loadProgress(progress.get());
}

// The medal limits the level-end tests share. The times are in seconds while the level counts
// milliseconds, so goldTime 100 is met at 100000 ms. There is no bronze time: whatever is slower
// than silver still earns bronze. The round, distinct money and rating values show in a result
// which medal was paid.
GLevelScore medalTable()
{
    GLevelScore medals;
    medals.silverTime = 200;
    medals.goldTime = 100;
    medals.bronzeMoney = 1000;
    medals.silverMoney = 2000;
    medals.goldMoney = 3000;
    medals.bronzeRating = 10;
    medals.silverRating = 20;
    medals.goldRating = 30;
    return medals;
}

} // namespace

TEST(GGamePlaySave, NumberListsReadEveryNumberAndJoinWithSemicolons)
{
    // A piece that is no number is dropped without leaving a gap, so "5;x;7" gives two entries and
    // the 7 moves to index 1. Fractions are cut towards zero, 2.9 to 2, and an empty text gives an
    // empty list rather than one zero.
    const struct {
        const char* text;
        std::vector<s32> numbers;
    } cases[] = {
        {"5;x;7", {5, 7}},
        {"", {}},
        {"1200;0;350", {1200, 0, 350}},
        {"-3;2.9", {-3, 2}},
    };
    for (const auto& c : cases) {
        const core::array<s32> read = parseNumberList(c.text);
        // Copied into a standard vector so that a mismatch can be compared and printed by the test
        // macro as a whole.
        std::vector<s32> numbers;
        for (u32 i = 0; i < read.size(); ++i)
            numbers.push_back(read[i]);
        EXPECT_EQ(numbers, c.numbers) << c.text;
    }
    core::array<s32> list;
    list.push_back(1200);
    list.push_back(0);
    list.push_back(-350);
    EXPECT_EQ(std::string(joinIntList(list).c_str()), "1200;0;-350");
    // An empty list joins to an empty text, which the parser reads back as an empty list.
    EXPECT_EQ(std::string(joinIntList(core::array<s32>()).c_str()), "");
}

TEST(GGamePlaySave, TheLevelEndRecordsTheMedalScoresRanksAndTimes)
{
    // Each row is a whole level end: the player's position and lists beforehand, the play time and
    // keys, then what the profile must hold afterwards. A level above maxUnlocked is a first pass,
    // one at or below it a replay. The rows for levels 0 and 2 earn gold even at 999000 ms, while
    // from level 3 on the rows are judged by time.
    const struct {
        const char* what;
        s32 index, maxUnlocked;
        // Lists with one entry per level, indexed by level. Entries missing before the finished
        // level are filled with zeros: level 2 with no ranks stored ends as "0;0;3".
        const char* scores;
        const char* times;
        f32 playMs;
        bool developer, shift;
        s32 medal;
        const char* expectScores;
        const char* expectRanks;
        const char* expectTimes;
        // -1 for the level index marks a replay, where neither LevelIndex nor
        // MaxUnlockedLevelIndex may move. On a first pass LevelIndex goes to the next level and
        // MaxUnlockedLevelIndex to the finished one. FirstPassedLevelNum keeps its starting -1
        // unless this was a first pass.
        s32 expectLevelIndex, expectFirstPassed;
        bool canUpgradeHq;
        // Only what exceeds the stored score counts as gained: 3000 against a stored 5000 gains 0,
        // and against nothing gains the full 3000.
        f32 scoreGained;
        s32 firstPasses, golds;
    } cases[] = {
        {"a slow first pass of level 0 earns gold", 0, -1, "", "", 999000.f, false, false, 3, "3000", "3", "999000", 1,
         0, false, 3000.f, 1, 1},
        {"a slow first pass of level 2 earns gold without the headquarters", 2, 1, "1;1", "", 999000.f, false, false,
         3, "1;1;3000", "0;0;3", "0;0;999000", 3, 2, false, 3000.f, 1, 1},
        {"exactly the gold time earns gold (the milliseconds rounded)", 3, 2, "", "", 100000.4f, false, false, 3,
         "0;0;0;3000", "0;0;0;3", "0;0;0;100000", 4, 3, true, 3000.f, 1, 1},
        {"a millisecond later earns silver", 3, 2, "", "", 100000.6f, false, false, 2, "0;0;0;2000", "0;0;0;2",
         "0;0;0;100001", 4, 3, false, 2000.f, 1, 0},
        {"past the silver time earns bronze", 4, 3, "", "", 200001.f, false, false, 1, "0;0;0;0;1000", "0;0;0;0;1",
         "0;0;0;0;200001", 5, 4, false, 1000.f, 1, 0},
        {"a replay with a lower score keeps the score and a faster time", 4, 6, "0;0;0;0;5000", "0;0;0;0;90000",
         50000.f, false, false, 3, "0;0;0;0;5000", "0;0;0;0;3", "0;0;0;0;50000", -1, -1, true, 0.f, 0, 0},
        {"a slower replay keeps the best time", 4, 6, "0;0;0;0;5000", "0;0;0;0;40000", 50000.f, false, false, 3,
         "0;0;0;0;5000", "0;0;0;0;3", "0;0;0;0;40000", -1, -1, true, 0.f, 0, 0},
        {"the developer's shift-E forces silver", 4, 3, "", "", 1000.f, true, true, 2, "0;0;0;0;3000", "0;0;0;0;2",
         "0;0;0;0;1000", 5, 4, false, 3000.f, 1, 0},
        {"shift-E outside developer mode changes nothing", 4, 3, "", "", 1000.f, false, true, 3, "0;0;0;0;3000",
         "0;0;0;0;3", "0;0;0;0;1000", 5, 4, true, 3000.f, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each row, since the achievement counters and the profile would otherwise
        // carry over and the expected counts of 0 or 1 would not hold.
        Stage stage;
        stage.configuration->setMedalThresholds(medalTable());
        // The time has to be in the level before finishLevel runs, because the medal is worked out
        // from it there.
        setPlayTime(stage.running, c.playMs);
        stage.game.developer = c.developer;
        Parameters* player = stage.player();
        player->setInt("LevelIndex", c.index);
        player->setInt("MaxUnlockedLevelIndex", c.maxUnlocked);
        player->setInt("FirstPassedLevelNum", -1);
        player->setString("Scores", c.scores);
        player->setString("Times", c.times);
        // Read before the level ends, so that the expected entry is built from the rating the
        // level had when it was judged. The fraction is cut off.
        const s32 rating = static_cast<s32>(stage.running->getRating());

        stage.screen->finishLevel(c.shift);

        EXPECT_EQ(stage.running->medal, c.medal);
        EXPECT_EQ(std::string(player->getString("Scores").c_str()), c.expectScores);
        EXPECT_EQ(std::string(player->getString("Ranks").c_str()), c.expectRanks);
        EXPECT_EQ(std::string(player->getString("Times").c_str()), c.expectTimes);
        // For a replay the expected values are the ones the row started with. For a first pass of
        // level 3 LevelIndex becomes 4 and MaxUnlockedLevelIndex becomes 3.
        EXPECT_EQ(player->getInt("LevelIndex"), c.expectLevelIndex < 0 ? c.index : c.expectLevelIndex);
        EXPECT_EQ(player->getInt("MaxUnlockedLevelIndex"), c.expectLevelIndex < 0 ? c.maxUnlocked : c.index);
        EXPECT_EQ(player->getInt("FirstPassedLevelNum"), c.expectFirstPassed);
        EXPECT_EQ(player->getBool("CanUpgradeHQ"), c.canUpgradeHq);
        EXPECT_EQ(stage.running->scoreGained, c.scoreGained);
        // Counter 6 goes up with a first pass and counter 7 with a gold medal on a first pass. A
        // replayed gold adds to neither.
        EXPECT_EQ(stage.game.achievements->getValue(6), c.firstPasses);
        EXPECT_EQ(stage.game.achievements->getValue(7), c.golds);
        // The rating of the medal and the level's own rating, in its entry.
        const core::array<s32> ratings = parseNumberList(player->getString("Ratings"));
        // The list must end at the finished level. The assertion also guards the indexed read
        // below.
        ASSERT_EQ(ratings.size(), static_cast<u32>(c.index + 1));
        // A forced silver changes the medal and the rank but not what the play had earned. That
        // row's 1000 ms was worth gold, so it keeps the gold rating of 30, as it keeps the gold
        // score of 3000, where an ordinary silver gets 20.
        const s32 medalRating = c.medal == 3 ? 30 : (c.medal == 2 ? (c.shift && c.developer ? 30 : 20) : 10);
        EXPECT_EQ(ratings[c.index], medalRating + rating);
        EXPECT_TRUE(stage.game.trips.empty()) << "the level-completed window is opened over the level";
    }
}

TEST(GGamePlaySave, TheLevelEndIsRecordedInThePlayersFileAndQueuesReachedAchievements)
{
    Stage stage;
    stage.configuration->setMedalThresholds(medalTable());
    stage.player()->setInt("LevelIndex", 0);
    stage.player()->setInt("MaxUnlockedLevelIndex", -1);
    // One first pass short of the counter's threshold.
    const s32 threshold = stage.game.achievements->getThreshold(6);
    // The counter is set to threshold - 1, so the single first pass below brings it exactly to the
    // threshold.
    stage.game.achievements->update(6, threshold - 1);
    stage.screen->finishLevel(false);
    EXPECT_EQ(stage.game.popups, std::vector<s32>{6}) << "the reached achievement is shown first";
    EXPECT_TRUE(stage.screen->getPendingAchievements().empty());

    // What was recorded is in the player's file.
    RefPtr<ProfileStore> reread(new ProfileStore(stage.game.files.get(), nullptr));
    reread->load();
    ASSERT_TRUE(reread->setActiveProfile(0));
    EXPECT_EQ(std::string(reread->getActiveProfile()->getString("Scores").c_str()), "3000");
    EXPECT_EQ(reread->getActiveProfile()->getInt("LevelIndex"), 1);
}

TEST(GGamePlaySave, GoalsMetUnderAnotherWindowEndTheLevelOnceTheScreenIsBack)
{
    // A level whose goals are met while its objectives lie over the screen
    // (met at the start) ends when they close, not never.
    Stage stage;
    stage.configuration->setMedalThresholds(medalTable());
    stage.player()->setInt("LevelIndex", 0);
    RefPtr<SceneManager> main(new SceneManager(ContentId(), nullptr, nullptr));
    RefPtr<TestScreen> screen(new TestScreen(ContentId(), nullptr, main.get()));
    screen->setGameContext(&stage.game);
    screen->setLevel(stage.running);
    // A plain node takes the place of the objectives window. While it is the manager's current
    // scene, the gameplay screen is not.
    RefPtr<SceneNode> over(new SceneNode(ContentId(), nullptr, main.get()));
    ASSERT_TRUE(main->setScene(over.get()));

    RefPtr<GGameEvent> met(new GGameEvent);
    // The event is accepted even though the level cannot end yet. The screen has to remember it,
    // because it is not sent a second time.
    EXPECT_TRUE(screen->onEvent(met.get()));
    EXPECT_TRUE(stage.player()->getString("Scores").empty()) << "nothing ends under the other window";

    ASSERT_TRUE(main->setScene(screen.get()));
    // The postponed end is carried out by the first update after the screen is the current scene
    // again.
    screen->update(20);
    EXPECT_EQ(std::string(stage.player()->getString("Scores").c_str()), "3000") << "the level ends once back";
    // Takes the screen out of the manager while both still exist, before the local references are
    // released.
    main->setScene(nullptr);
}

TEST(GGamePlaySave, AnOutOfRangeLevelIndexCannotGrowTheListsWithoutEnd)
{
    Stage stage;
    stage.configuration->setMedalThresholds(medalTable());
    // Taken as it stands, this index would have the lists filled with zeros up to two billion
    // entries. It is brought down to the last level, index 38, which gives 39 entries.
    stage.player()->setInt("LevelIndex", 2000000000);
    stage.player()->setInt("MaxUnlockedLevelIndex", 2000000001);
    LogCapture log;
    stage.screen->finishLevel(false);
    EXPECT_EQ(parseNumberList(stage.player()->getString("Scores")).size(), 39u) << "clamped to the last level";
    EXPECT_TRUE(log.contains("outside the levels")) << log.text();
}

TEST(GGamePlaySave, ALevelEndWithoutAPlayerOrConfigurationLeavesTheLevel)
{
    {
        Stage stage;
        // Without a configuration there are no limits to judge by, so the level end returns false
        // and sends the player to the map, leaving the profile's lists untouched.
        stage.running->setLevelConfiguration(nullptr);
        LogCapture log;
        EXPECT_FALSE(stage.screen->finishLevel(false));
        ASSERT_EQ(stage.game.trips.size(), 1u);
        EXPECT_EQ(stage.game.trips[0].mode, ELM_MAP);
        EXPECT_TRUE(stage.game.timers.isEnabled()) << "the level's time runs again";
        EXPECT_TRUE(stage.player()->getString("Scores").empty()) << "nothing is recorded";
    }
    {
        Stage stage;
        // Without a store there is no active player, and the map is no use without one, so the way
        // out is the main menu. Saving and loading must then fail quietly as well.
        stage.game.store = RefPtr<ProfileStore>();
        LogCapture log;
        EXPECT_FALSE(stage.screen->finishLevel(false));
        ASSERT_EQ(stage.game.trips.size(), 1u);
        EXPECT_EQ(stage.game.trips[0].mode, ELM_MAIN_MENU);
        EXPECT_FALSE(stage.screen->saveGame()) << "no player, no save";
        EXPECT_FALSE(stage.screen->loadGame());
    }
}

TEST(GGamePlaySave, MoneyAchievementsTakeTheRoundedMoneyOnce)
{
    Stage stage;
    // Half a unit below the threshold rounds up to it. Cutting off the fraction would leave the
    // counter one short and nothing would be shown.
    stage.running->setMoney(stage.game.achievements->getThreshold(3) - 0.5f);
    stage.screen->checkMoneyAchievements();
    EXPECT_EQ(stage.game.achievements->getValue(3), stage.game.achievements->getThreshold(3));
    ASSERT_FALSE(stage.game.popups.empty());
    EXPECT_EQ(stage.game.popups[0], 3);
    // Shown and waiting achievements are added up, since one amount of money may reach several
    // counters and only one of them is shown at once. The sum must stay the same on the second
    // call.
    const size_t shown = stage.game.popups.size() + stage.screen->getPendingAchievements().size();
    stage.screen->checkMoneyAchievements();
    EXPECT_EQ(stage.game.popups.size() + stage.screen->getPendingAchievements().size(), shown)
        << "a counter already reached queues nothing again";
}

TEST(GGamePlaySave, JustBoughtUpgradesAreFoundAndRemovedByMovingTheLastIntoPlace)
{
    Stage stage;
    // Spaces around a name and empty entries are tolerated, so this text holds three names: Pool,
    // Bar and Spa.
    stage.player()->setString("JustBoughtUpgrades", "Pool; Bar ;;Spa");
    EXPECT_TRUE(stage.screen->isJustBought(NameId("Bar")));
    EXPECT_FALSE(stage.screen->isJustBought(NameId("Gym")));
    stage.screen->removeJustBought(NameId("Gym"));
    EXPECT_EQ(std::string(stage.player()->getString("JustBoughtUpgrades").c_str()), "Pool; Bar ;;Spa")
        << "an unknown name stores nothing";
    // The last name, Spa, moves into the place of Pool and the list gets one shorter, giving
    // "Spa;Bar". The order is therefore not kept, and the rewritten text has lost its spaces and
    // empty entries.
    stage.screen->removeJustBought(NameId("Pool"));
    EXPECT_EQ(std::string(stage.player()->getString("JustBoughtUpgrades").c_str()), "Spa;Bar");
    EXPECT_FALSE(stage.screen->isJustBought(NameId("Pool")));
}

// Saves halfway through a building, lets the level run on for a reference result, then loads the
// save into a new level and runs it for the same time. Equal summaries mean the save held
// everything that the further course depends on.
TEST(GGamePlaySave, ALevelSavedInTheMiddleGoesOnToTheSameEndWhenLoaded)
{
    Stage stage;
    stage.player()->setInt("LevelIndex", 4);
    ASSERT_TRUE(stage.running->buildBuilding(stage.place(0), stage.kind("Camping1")));
    stage.run(2000);
    ASSERT_EQ(stage.place(0)->getState(), 1) << "built halfway";

    ASSERT_TRUE(stage.screen->saveGame());
    EXPECT_TRUE(std::filesystem::exists(stage.game.userFile("s123456")));
    EXPECT_FALSE(std::filesystem::exists(stage.game.userFile("~s123456"))) << "no temporary file is left";
    const std::string firstSave = readDisk(stage.game.userFile("s123456"));
    // The count of 16 bytes has to be given: every second byte of the UTF-16 text is zero, and a
    // plain C string would end after the S.
    EXPECT_NE(firstSave.find("S\0a\0v\0e\0D\0a\0t\0a\0", 0, 16), std::string::npos) << "UTF-16 text";

    // The same 6000 ms are run after the load below. A different time would make the two summaries
    // incomparable.
    stage.run(6000);
    const std::string end = summary(*stage.running);
    ASSERT_EQ(stage.place(0)->getState(), 0) << "the building was finished";

    // A fresh level loaded from the save reaches the same end.
    stage.makeLevel({"", "Camping1", "Camping1"}, levelText());
    ASSERT_TRUE(stage.screen->loadGame());
    EXPECT_TRUE(stage.screen->isGameLoaded());
    EXPECT_EQ(stage.game.soundSettingsApplied, 1) << "the sound comes back after the load";
    EXPECT_EQ(stage.place(0)->getState(), 1) << "the building is under way again";
    stage.run(6000);
    EXPECT_EQ(summary(*stage.running), end);

    // A second save keeps the first as the backup.
    ASSERT_TRUE(stage.screen->saveGame());
    // The backup must be the earlier save byte for byte, not a copy of the one just written.
    EXPECT_EQ(readDisk(stage.game.userFile("_s123456")), firstSave);
}

TEST(GGamePlaySave, TheFirstSaveReplacesTheEmptyFileThatClaimedItsName)
{
    // Making a profile leaves an empty file under the save's name; the first
    // save must not take it for a previous save it cannot keep.
    Stage stage;
    stage.player()->setInt("LevelIndex", 4);
    writeDisk(stage.game.userFile("s123456"), "");
    LogCapture log;
    ASSERT_TRUE(stage.screen->saveGame()) << log.text();
    EXPECT_FALSE(log.contains("could not keep")) << log.text();
    EXPECT_NE(readDisk(stage.game.userFile("s123456")).find("S\0a\0v\0e\0D\0a\0t\0a\0", 0, 16), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(stage.game.userFile("~s123456")));
}

TEST(GGamePlaySave, ADamagedOrForeignSaveIsRefusedAndChangesNothing)
{
    Stage stage;
    stage.player()->setInt("LevelIndex", 4);
    ASSERT_TRUE(stage.running->buildBuilding(stage.place(0), stage.kind("Camping1")));
    stage.run(1000);
    ASSERT_TRUE(stage.screen->saveGame());
    const std::string good = readDisk(stage.game.userFile("s123456"));

    stage.makeLevel({"", "Camping1", "Camping1"}, levelText());
    // Taken from the new level without a building, so even a partly applied save would show as a
    // difference.
    const std::string before = summary(*stage.running);
    // The cases differ in how far a check must go to notice them. The cut before the last "</S"
    // leaves the whole progress intact and lacks only the end of the root element. The foreign
    // level is a perfectly good save for level 4 met by a player on level 5. The last text is well
    // formed but has the wrong root, and would set the money to 99 if it were taken.
    const struct {
        const char* what;
        std::string bytes;
        s32 levelIndex;
    } cases[] = {
        {"a save cut in half", good.substr(0, good.size() / 2), 4},
        {"a save without its closing tag", good.substr(0, good.rfind(std::string("<\0/\0S\0", 6))), 4},
        {"a save of another level", good, 5},
        {"an empty file", "", 4},
        {"text that is no save", "<GameProgress><Props><M V=\"99\"/></Props></GameProgress>", 4},
    };
    for (const auto& c : cases) {
        writeDisk(stage.game.userFile("s123456"), c.bytes);
        stage.player()->setInt("LevelIndex", c.levelIndex);
        LogCapture log;
        EXPECT_FALSE(stage.screen->loadGame()) << c.what;
        EXPECT_EQ(summary(*stage.running), before) << c.what << " changes nothing";
        EXPECT_FALSE(stage.screen->isGameLoaded()) << c.what;
        // The sound is applied again only after a load that went through, so the count of 0 shows
        // the refusal came before that step.
        EXPECT_EQ(stage.game.soundSettingsApplied, 0) << c.what << " leaves the sound as it was";
        EXPECT_TRUE(log.contains("is damaged or of another level")) << log.text();
    }

    // No save at all is no error: nothing to restore.
    std::filesystem::remove(stage.game.userFile("s123456"));
    stage.player()->setInt("LevelIndex", 4);
    // A missing file counts as success, unlike the empty file above, which is refused as damaged.
    EXPECT_TRUE(stage.screen->loadGame());
    EXPECT_EQ(summary(*stage.running), before);
}

TEST(GGamePlaySave, AFullDiskOrAFailedSyncKeepsThePreviousSave)
{
    Stage stage;
    stage.player()->setInt("LevelIndex", 4);
    ASSERT_TRUE(stage.screen->saveGame());
    // The second save makes the first one the backup, so that both files exist and can be checked
    // after each failure.
    ASSERT_TRUE(stage.screen->saveGame());
    const std::string previous = readDisk(stage.game.userFile("s123456"));
    const std::string backup = readDisk(stage.game.userFile("_s123456"));
    // Changes the level, so that a new save which got through by mistake would differ from the
    // previous one.
    ASSERT_TRUE(stage.running->buildBuilding(stage.place(0), stage.kind("Camping1")));

    const struct {
        const char* what;
        // The number of bytes that can be written before the file fails. 0 fails at once, half the
        // size of the previous save fails midway, and -1 sets no limit, so that only the finishing
        // step can fail.
        s32 budget;
        bool failFinish;
    } cases[] = {
        {"a disk full from the start", 0, false},
        {"a disk full halfway", static_cast<s32>(previous.size() / 2), false},
        {"a sync that fails", -1, true},
    };
    for (const auto& c : cases) {
        // The lambda refers to this round's case, which is gone after the loop. The factory is
        // therefore set anew in each round and replaced again before the next save.
        stage.screen->setSaveFileFactory([&c](const core::stringw& name) -> DurableWriteFile* {
            return FailingWriteFile::open(name, c.budget, c.failFinish);
        });
        LogCapture log;
        EXPECT_FALSE(stage.screen->saveGame()) << c.what << " is reported";
        EXPECT_TRUE(log.contains("Save: could not write")) << log.text();
        EXPECT_EQ(readDisk(stage.game.userFile("s123456")), previous) << c.what;
        EXPECT_EQ(readDisk(stage.game.userFile("_s123456")), backup) << c.what << " keeps the backup";
        EXPECT_FALSE(std::filesystem::exists(stage.game.userFile("~s123456"))) << c.what;
    }
    // The copy of the previous save to the backup fails.
    stage.screen->setSaveFileFactory([](const core::stringw& name) -> DurableWriteFile* {
        // The backup is written through a file of its own whose name ends in ".tmp", and this
        // ending picks it out. Only that file stops after 10 bytes, while the new save itself is
        // written without a limit. The length is checked first so that the subtraction cannot go
        // below zero.
        const bool backup = name.size() > 4 && name.subString(name.size() - 4, 4) == L".tmp";
        return new FailingWriteFile(name, backup ? 10 : -1, false);
    });
    {
        LogCapture log;
        EXPECT_FALSE(stage.screen->saveGame()) << "a failed backup fails the save";
        EXPECT_TRUE(log.contains("Save: could not keep the previous save as")) << log.text();
        EXPECT_EQ(readDisk(stage.game.userFile("s123456")), previous);
        EXPECT_EQ(readDisk(stage.game.userFile("_s123456")), backup);
        EXPECT_FALSE(std::filesystem::exists(stage.game.userFile("~s123456")));
        EXPECT_FALSE(std::filesystem::exists(stage.game.userFile("_s123456.tmp")));
    }
    // A file that cannot even be made.
    stage.screen->setSaveFileFactory([](const core::stringw&) -> DurableWriteFile* { return nullptr; });
    {
        LogCapture log;
        EXPECT_FALSE(stage.screen->saveGame());
        EXPECT_EQ(readDisk(stage.game.userFile("s123456")), previous);
    }
    // A null factory goes back to the ordinary files. The save then works and moves the untouched
    // previous save to the backup, so the failures left nothing behind that blocks a later one.
    stage.screen->setSaveFileFactory(nullptr);
    EXPECT_TRUE(stage.screen->saveGame());
    EXPECT_EQ(readDisk(stage.game.userFile("_s123456")), previous);
}

TEST(GGamePlaySave, TheSaveFileHoldsTheLevelIndexTheTutorialHintAndTheProgress)
{
    Stage stage;
    RefPtr<ChunkedMemoryFile> text(new ChunkedMemoryFile(L"save", 512));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(text.get()));
        GGamePlayScene::writeSaveData(writer.get(), 7, nullptr, stage.running);
    }
    text->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(text.get()));
    std::vector<std::string> elements;
    s32 depth = 0;
    while (reader->read()) {
        if (reader->getNodeType() == XmlNodeType::Element) {
            // Only the root at depth 0 and its direct children at depth 1 are noted. SaveData
            // raises the depth to 1, GameProgress is noted there and raises it to 2, and what lies
            // inside is passed over.
            if (depth <= 1)
                elements.push_back(text8(reader->getNodeName()));
            // An empty element has no end node to lower the depth again, so it must not raise it.
            depth += reader->isEmptyElement() ? 0 : 1;
        } else if (reader->getNodeType() == XmlNodeType::ElementEnd) {
            --depth;
        }
    }
    ASSERT_GE(elements.size(), 2u);
    EXPECT_EQ(elements[0], "SaveData");
    EXPECT_EQ(elements[1], "GameProgress") << "no tutorial, no TutorialProgress";
    text->seek(0);
    // Reading uses up the document, so each check rewinds the file and starts with a new reader.
    // The same text is complete for level 7 and refused for level 6.
    RefPtr<XmlReader> again(new XmlReader(text.get()));
    EXPECT_TRUE(GGamePlayScene::isCompleteSave(again.get(), 7));
    text->seek(0);
    RefPtr<XmlReader> other(new XmlReader(text.get()));
    EXPECT_FALSE(GGamePlayScene::isCompleteSave(other.get(), 6));
}

TEST(GGamePlaySave, TheTutorialsHintIsSavedAndComesBackAsTheStartIndex)
{
    Stage stage;
    // A controller that has not been started is at hint 0, and this value must still be written
    // rather than left out.
    RefPtr<GTutorialController> tutorial(new GTutorialController(nullptr, nullptr, nullptr));
    RefPtr<ChunkedMemoryFile> text(new ChunkedMemoryFile(L"save", 512));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(text.get()));
        GGamePlayScene::writeSaveData(writer.get(), 4, tutorial.get(), stage.running);
    }
    text->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(text.get()));
    bool sawHint = false;
    while (reader->read())
        sawHint = sawHint || (reader->getNodeType() == XmlNodeType::Element &&
                              reader->getNodeName() == L"TutorialProgress" &&
                              reader->getAttributeValue(core::stringw(L"Hint")) == L"0");
    EXPECT_TRUE(sawHint);

    stage.player()->setInt("LevelIndex", 4);
    // Written by hand as 8-bit text, which the load accepts as well as the UTF-16 of its own
    // saves. Level 4 has to match the player's LevelIndex or the file would be refused. The hint
    // of 5 differs from the 0 written above, so it can only come from this file.
    writeDisk(stage.game.userFile("s123456"),
              "<?xml version=\"1.0\"?><SaveData Level=\"4\"><TutorialProgress Hint=\"5\" />"
              "<GameProgress><Props><M V=\"777\"/></Props></GameProgress></SaveData>");
    ASSERT_TRUE(stage.screen->loadGame());
    EXPECT_EQ(stage.screen->getTutorialStartIndex(), 5);
    EXPECT_EQ(stage.running->getMoney(), 777.f);
}
