// Every level of the default content played to its end, in order, by one
// fixed strategy through the level's own actions, the way a player would:
// it builds only the kinds the level offers and the player's upgrades
// allow, builds and upgrades what the goals name on the player's empty
// lots, grows the hotels and decorations for the rating, income and guests
// goals, orders materials and workers when short, mends what breaks and
// cleans what gets dirty, then saves up for the money goals. Each level
// must be completed within its silver time; the player's profile keeps the
// levels' scores and ratings as the level end would. A level this script
// cannot win is a fault of the content. Each level's completion time is
// printed beside its medal times; when the content changes, run with
// CAMPAIGN_MEASURE=1 (two hours of play a level at most, whatever its silver
// time) to read the new times, and CAMPAIGN_DEBUG=1 for the lots at the end.

#include "tests/assets/ScriptedPlayer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace playedlevel;

namespace {

const s32 LevelCount = 39;

// The levels of one district, from a player's profile at its first level:
// the earlier districts' levels passed, the results of this district's
// levels kept as the level end keeps them.
void playDistrict(s32 first, s32 end)
{
    RefPtr<GLevelScores> scores(new GLevelScores);
    {
        RefPtr<XmlReader> reader = openXmlFile(contentPath("levels/common/LevelScores.xml"));
        ASSERT_TRUE(reader && scores->load(reader.get()));
    }
    RefPtr<Parameters> profile(new Parameters(nullptr));
    profile->setString("BoughtUpgrades", "");
    // The earlier districts' levels passed, with the least they bring.
    std::string scoreList, ratingList;
    for (s32 index = 0; index < first; ++index) {
        const GLevelScore& score = scores->getScore(("level" + std::to_string(index + 1)).c_str());
        scoreList = withEntry(scoreList, index, score.bronzeMoney);
        ratingList = withEntry(ratingList, index, score.bronzeRating);
    }
    for (s32 index = first; index < end; ++index) {
        profile->setInt("MaxUnlockedLevelIndex", index);
        profile->setString("Scores", scoreList.c_str());
        profile->setString("Ratings", ratingList.c_str());
        const std::string name = "level" + std::to_string(index + 1);
        buyWhatTheGoalsNeed(name, *profile, *scores);
        PlayedLevel played(20261227u + u32(index), index, "", profile.get());
        ASSERT_TRUE(played.level) << name;
        GGameLevelScene& level = *played.level;
        ScriptedPlayer player(played, levelConfigurationText(name));
        ASSERT_FALSE(player.goals.empty()) << name;
        const GLevelScore& score = scores->getScore(name.c_str());
        const u32 limitMs = std::getenv("CAMPAIGN_MEASURE") ? 7200000u : u32(score.silverTime) * 1000u + 1000u;
        player.playFor(limitMs, [&] { played.step(); });
        const f32 seconds = level.getPlayTime() / 1000.f;
        std::fprintf(stderr, "%-8s completed %-3s in %5.0f s (gold %4d s, silver %4d s), money %8.0f, rating %5.1f, income %6.0f\n",
                     name.c_str(), level.isCompleted() ? "yes" : "no", seconds, score.goldTime, score.silverTime,
                     level.getMoney(), level.getRating(), level.getDailyIncome());
        if (std::getenv("CAMPAIGN_DEBUG")) {
            for (u32 i = 0; i < level.getBuildingCount(); ++i) {
                const GBuildingNode* b = level.getBuilding(i);
                std::fprintf(stderr, "  %s %s owned %d working %d service %d\n", b->getName().getString().c_str(),
                             b->getDescription() ? b->getDescription()->getName().getString().c_str() : "-",
                             int(b->isOwned()), int(b->isWorking()), int(b->getServiceState()));
            }
            std::fprintf(stderr, "  materials %.0f workers %d/%d income %.0f guests %d\n", level.getMaterials(),
                         level.getFreeWorkers(), level.getHiredWorkers(), level.getDailyIncome(), level.getGuests());
        }
        EXPECT_TRUE(level.isCompleted()) << name << ": " << core::stringc(level.getCompletionHint()).c_str();
        if (!level.isCompleted())
            continue;
        EXPECT_LE(seconds, f32(score.silverTime)) << name;
        const s32 medal = medalFor(score, seconds);
        scoreList = withEntry(scoreList, index, medalMoney(score, medal));
        ratingList = withEntry(ratingList, index, medalRating(score, medal) + s32(level.getRating()));
        expectOnlyMissingPictures(played.log.text());
    }
}

} // namespace

// One test a district (level indices 0..6, 7..14, 15..22, 23..30, 31..38).
TEST(CampaignPlayed, TheSunsetStripIsWonWithinTheSilverTimes) { playDistrict(0, 7); }
TEST(CampaignPlayed, TheHarbourIsWonWithinTheSilverTimes) { playDistrict(7, 15); }
TEST(CampaignPlayed, TheOldTownIsWonWithinTheSilverTimes) { playDistrict(15, 23); }
TEST(CampaignPlayed, TheHillsAreWonWithinTheSilverTimes) { playDistrict(23, 31); }
TEST(CampaignPlayed, TheGrandBoulevardIsWonWithinTheSilverTimes) { playDistrict(31, LevelCount); }

// The ranks are within reach: silver in every level, with each level's
// starting rating, climbs to the one below the highest.
TEST(CampaignPlayed, TheRanksAreWithinReachOfSilverMedals)
{
    RefPtr<GLevelScores> scores(new GLevelScores);
    RefPtr<XmlReader> reader = openXmlFile(contentPath("levels/common/LevelScores.xml"));
    ASSERT_TRUE(reader && scores->load(reader.get()));
    s32 total = 0;
    for (s32 index = 0; index < LevelCount; ++index) {
        const std::string name = "level" + std::to_string(index + 1);
        RefPtr<GLevelConfiguration> configuration = loadContent<GLevelConfiguration>(("levels/" + name + "/LevelConfiguration.xml").c_str());
        total += scores->getScore(name.c_str()).silverRating + s32(configuration->getInitRating());
    }
    const core::array<GRank> ranks = scores->getRanks();
    ASSERT_GE(ranks.size(), 2u);
    EXPECT_GE(total, ranks[ranks.size() - 2].Rating);
    EXPECT_EQ(scores->getRankName(0), core::stringw(L"Rank_Newcomer"));
}
