/*
 * Checks that medal limits and player ranks are read from one XML catalogue and looked up by level
 * name or total rating. Scores and ranks live side by side in the same object but react
 * differently to a reload: scores are replaced, while ranks survive unless the new text has a
 * GameRanks element. Looking up a score can also change the catalogue, so the order of lookups and
 * size checks matters in these tests.
 */
#include "game/meta/GLevelScores.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

const char* const kFixture = "game/meta/LevelScores.xml";

// Wraps the body in the root element and loads it into a fresh catalogue. A failed load is
// recorded but does not stop the caller, which still gets the object.
RefPtr<GLevelScores> readScores(const std::string& body)
{
    RefPtr<GLevelScores> scores(new GLevelScores);
    EXPECT_TRUE(scores->load(enginetest::xmlReaderOn("<LevelScores>" + body + "</LevelScores>").get()));
    return scores;
}

} // namespace

TEST(GLevelScores, ReadsMedalValuesAndTruncatesThem)
{
    enginetest::expectCatalogueReadsCleanly<GLevelScores>(enginetest::fixturePath(kFixture));

    RefPtr<GLevelScores> scores(new GLevelScores);
    ASSERT_TRUE(scores->load(enginetest::openFixture(kFixture).get()));
    const GLevelScore level1 = scores->getScore("level1");
    EXPECT_EQ(level1.silverTime, 240);
    EXPECT_EQ(level1.goldTime, 90) << "a Time of 90.9 should read as 90";
    EXPECT_EQ(level1.bronzeMoney, 1000);
    EXPECT_EQ(level1.silverMoney, 2000);
    EXPECT_EQ(level1.goldMoney, 3000);
    EXPECT_EQ(level1.bronzeRating, 5);
    EXPECT_EQ(level1.silverRating, 10);
    EXPECT_EQ(level1.goldRating, 15);

    // Separates two kinds of absence: a Silver element without Time gives 0, while a Score with no
    // Silver at all, as in level3, keeps the default of 360.
    const GLevelScore level2 = scores->getScore("level2");
    EXPECT_EQ(level2.silverTime, 0) << "a Silver without Time sets the silver time to 0";
    EXPECT_FALSE(level2.hasSilverTime()) << "a silver time of 0 is no silver time";
    EXPECT_EQ(level2.goldTime, 360);
    EXPECT_EQ(level2.silverMoney, 2500);

    const GLevelScore level3 = scores->getScore("level3");
    EXPECT_EQ(level3.silverTime, 360) << "a Score without Silver keeps 360";
    EXPECT_TRUE(level3.hasSilverTime());
    EXPECT_EQ(level3.goldTime, 100);
    EXPECT_EQ(level3.goldRating, 0);
}

TEST(GLevelScores, UnknownLevelGetsTheDefaultsAndStays)
{
    RefPtr<GLevelScores> scores = readScores("");
    // The size must be read before the first getScore, since that call adds the unknown key. Two
    // lookups of level9 then leave one entry, not two.
    EXPECT_EQ(scores->getScores().size(), 0u);
    EXPECT_EQ(scores->getScore("level9"), GLevelScore());
    EXPECT_EQ(scores->getScore("level9").silverTime, 360);
    EXPECT_EQ(scores->getScores().size(), 1u) << "the key should stay in the catalogue";
}

TEST(GLevelScores, LaterScoreOfANameReplacesTheEarlierWhole)
{
    // The second level1 record has only a Bronze, so the gold time of 50 and gold money of 9 must
    // fall back to 360 and 0 and not be merged in.
    RefPtr<GLevelScores> scores =
        readScores("<Score Name=\"level1\"><Gold Time=\"50\" Money=\"9\"/><Silver Time=\"70\"/></Score>"
                   "<Score Name=\"level1\"><Bronze Money=\"4\"/></Score>"
                   "<Score/><Score Name=\"level2\"><Gold Time=\"30\"/></Score>");
    const GLevelScore level1 = scores->getScore("level1");
    EXPECT_EQ(level1.goldTime, 360) << "the second record's defaults should be used";
    EXPECT_EQ(level1.goldMoney, 0);
    EXPECT_EQ(level1.bronzeMoney, 4);
    EXPECT_EQ(scores->getScore("level2").goldTime, 30) << "an empty Score should not swallow the next one";
}

TEST(GLevelScores, RanksAreSortedAndEachEndsBelowTheNext)
{
    RefPtr<GLevelScores> scores(new GLevelScores);
    ASSERT_TRUE(scores->load(enginetest::openFixture(kFixture).get()));
    const core::array<GRank> ranks = scores->getRanks();
    ASSERT_EQ(ranks.size(), 3u);
    EXPECT_TRUE(ranks[0].Name == L"Rank_Novice");
    EXPECT_EQ(ranks[0].ratingFrom, 0);
    // A rank ends one below the start of the next: Rank_Manager starts at 100, so Rank_Novice ends
    // at 99. The highest rank has no successor and carries -1 as its open end.
    EXPECT_EQ(ranks[0].ratingTo, 99);
    EXPECT_TRUE(ranks[0].nextName == L"Rank_Manager");
    EXPECT_EQ(ranks[1].ratingTo, 499);
    EXPECT_EQ(ranks[2].ratingTo, -1);
    EXPECT_TRUE(ranks[2].nextName == L"YouHaveMaxRank");
    EXPECT_TRUE(ranks[2].currentName == L"Rank_Tycoon");

    // The totals sit on the borders: 99 and 100 fall on either side of the second rank's start,
    // and -1 lies below the lowest rank and gives an empty name.
    struct Case {
        s32 total;
        const wchar_t* name;
    } cases[] = {
        {-1, L""}, {0, L"Rank_Novice"}, {99, L"Rank_Novice"}, {100, L"Rank_Manager"}, {100000, L"Rank_Tycoon"}};
    for (const Case& c : cases)
        EXPECT_TRUE(scores->getRankName(c.total) == c.name) << "total rating " << c.total;
    const GRank none = scores->getRank(-5);
    EXPECT_EQ(none.Rating, 0);
    EXPECT_EQ(none.ratingTo, 0);
    EXPECT_TRUE(none.Name.empty());
    EXPECT_EQ(scores->getRankRating(L"Rank_Manager"), 100);
    // Rank names are matched with their case. An unknown name gives 0, which is also where
    // Rank_Novice starts, so the result alone cannot tell the two apart.
    EXPECT_EQ(scores->getRankRating(L"rank_manager"), 0);
}

TEST(GLevelScores, ReloadWithoutRanksKeepsTheRanksAndReplacesTheScores)
{
    RefPtr<GLevelScores> scores =
        readScores("<Score Name=\"level1\"/><GameRanks><Rank Name=\"Only\" Rating=\"10\"/></GameRanks>");
    const GRank only = scores->getRank(10);
    EXPECT_TRUE(only.Name == L"Only");
    EXPECT_EQ(only.ratingTo, -1);
    EXPECT_TRUE(only.nextName == L"YouHaveMaxRank");

    // This text has no GameRanks element, so the rank named Only must remain while level1 gives
    // way to level2.
    EXPECT_TRUE(scores->load(enginetest::xmlReaderOn("<LevelScores><Score Name=\"level2\"/></LevelScores>").get()));
    EXPECT_EQ(scores->getRanks().size(), 1u);
    EXPECT_EQ(scores->getScores().size(), 1u);
    EXPECT_TRUE(scores->getScores().find("level2").getNode() != nullptr);

    // The empty GameRanks comes first on purpose: a reader that waited for its closing tag could
    // run on and lose the level5 Score behind it.
    EXPECT_TRUE(
        scores->load(enginetest::xmlReaderOn("<LevelScores><GameRanks/><Score Name=\"level5\"/></LevelScores>").get()));
    EXPECT_EQ(scores->getRanks().size(), 0u) << "an empty GameRanks empties the ranks";
    EXPECT_EQ(scores->getScores().size(), 1u) << "the Score after the empty GameRanks should be read";
}
