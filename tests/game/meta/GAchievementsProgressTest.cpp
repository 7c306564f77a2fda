/*
 * Exercises eight indexed achievement counters, from threshold crossing to the semicolon-separated
 * text kept in a player profile. The flow is load, then update, then toProfileText or save, and
 * the store given at construction decides where save writes. Without a store the same object still
 * counts, loads and formats, which is why most tests need no disk.
 */
#include "game/meta/GAchievementsProgress.h"

#include "engine/core/ProfileStore.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace game;

TEST(GAchievementsProgress, CountersCrossTheirThresholdsOnce)
{
    RefPtr<GAchievementsProgress> progress(new GAchievementsProgress);
    const s32 thresholds[] = {75, 250, 500, 2500000, 7500000, 10000000, 39, 30};
    for (u32 i = 0; i < GAchievementsProgress::COUNT; ++i) {
        EXPECT_EQ(progress->getThreshold(i), thresholds[i]);
        EXPECT_EQ(progress->getValue(i), 0);
    }

    // Puts counter 0 one below its threshold of 75, so a single step of 1 has to report the
    // crossing, and the next step to 76 must not report it again.
    progress->load("74");
    EXPECT_TRUE(progress->update(0, 1));
    EXPECT_EQ(progress->getValue(0), 75);
    EXPECT_FALSE(progress->update(0, 1)) << "an achievement is earned once";
    EXPECT_EQ(progress->getValue(0), 76);

    EXPECT_TRUE(progress->update(3, 2500000)) << "a money counter takes the value";
    EXPECT_FALSE(progress->update(3, 2600000));
    // Counter 3 ends at 2600000, not at the sum 5100000, because it takes the given value where
    // counter 0 adds it.
    EXPECT_EQ(progress->getValue(3), 2600000);
    EXPECT_FALSE(progress->update(4, 2600000));
    EXPECT_EQ(progress->getValue(4), 2600000);
    // Index 8 is one past the last counter and must be refused without a report.
    EXPECT_FALSE(progress->update(8, 1));
}

TEST(GAchievementsProgress, LoadsAndWritesTheProfileText)
{
    RefPtr<GAchievementsProgress> progress(new GAchievementsProgress);
    struct Case {
        const char* text;
        const char* stored;
    } cases[] = {
        {"", "0;0;0;0;0;0;0;0"},
        {"1;2;3", "1;2;3;0;0;0;0;0"},
        {"1;2;3;4;5;6;7;8;9", "1;2;3;4;5;6;7;8"},
        {"-5;x7", "-5;7;0;0;0;0;0;0"},
        {"12;12;12;250;250;250;5;2", "12;12;12;250;250;250;5;2"},
    };
    for (const Case& c : cases) {
        // Dirties counter 2 before each load. The empty text must then give eight zeros, which
        // shows that load clears counters its text does not mention.
        progress->update(2, 40);
        progress->load(c.text);
        EXPECT_STREQ(progress->toProfileText().c_str(), c.stored) << "text " << c.text;
    }
}

TEST(GAchievementsProgress, SavesIntoTheActiveProfile)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "achievements-progress-test";
    // A profile.dat left by an interrupted run would make the check for a missing file fail.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    RefPtr<VirtualFileSystem> files(new VirtualFileSystem);
    files->setUserFolder(fromUtf8(folder.u8string().c_str(), folder.u8string().size()));
    RefPtr<ProfileStore> store(new ProfileStore(files.get(), nullptr));

    RefPtr<GAchievementsProgress> progress(new GAchievementsProgress(store.get()));
    progress->load("1;2;3");
    progress->save();
    EXPECT_FALSE(std::filesystem::exists(folder / "profile.dat")) << "without an active profile nothing is saved";

    ASSERT_TRUE(store->addProfile(L"Ann"));
    ASSERT_TRUE(store->setActiveProfile(0));
    // The counters loaded before there was a profile are still in memory, so this second save
    // writes them.
    progress->save();
    EXPECT_STREQ(store->getActiveProfile()->getString("AchievementsProgress").c_str(), "1;2;3;0;0;0;0;0");
    EXPECT_TRUE(std::filesystem::exists(folder / "profile.dat")) << "the profile file should be written";
    std::filesystem::remove_all(folder);
}

TEST(GAchievementsProgress, NamesItsIconAndTexts)
{
    RefPtr<GAchievementsProgress> progress(new GAchievementsProgress);
    // Indexes count from 0 but the names count from 1, so index 0 gives Icon1 and index 7 gives
    // 8Name.
    EXPECT_STREQ(progress->getIconPath(0).c_str(), "scenes/images/Achievements/Icon1.png");
    EXPECT_EQ(toUtf8(progress->getName(7)), "%Achievements_8Name%");
    EXPECT_EQ(toUtf8(progress->getDescriptionBefore(2)), "%Achievements_3DescBefore%");
    EXPECT_EQ(toUtf8(progress->getDescriptionAfter(2)), "%Achievements_3DescAfter%");
}
