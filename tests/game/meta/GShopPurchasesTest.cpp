/*
 * Checks the upgrade shop: how money is derived from a profile, when a purchase is refused, and
 * what a successful one writes. Money is never stored but computed as the total of Scores less the
 * prices of the upgrades in BoughtUpgrades, so adding a name to that list is itself the payment.
 * The shop reads the catalogue and, if given, the ranks, while the profile carries the changing
 * state. Saving comes last and its failure is reported separately from a refusal. The tests also
 * cover exclusive building pairs, the list of not marked upgrades and the play time counter.
 */
#include "game/meta/GShopPurchases.h"

#include "game/meta/GLevelScores.h"
#include "game/meta/GPlayStatistics.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/ProfileStore.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

using namespace game;

namespace {

// An empty rank sets no requirement, so the shop's upgrades are open to players of any rating
// unless a rank is named.
std::string upgrade(const char* name, s32 price, s32 level, const char* rank = "")
{
    return std::string("<Upgrade><Name Value=\"") + name + "\"/><Price Value=\"" + std::to_string(price) +
           "\"/><Level Value=\"" + std::to_string(level) + "\"/><RequiredRank Value=\"" + rank + "\"/></Upgrade>";
}

// A small shop: a free opener, two general upgrades (one behind a rank), and
// the steak house's exclusive pair.
RefPtr<GUpgradesConfiguration> shopCatalogue()
{
    // The prices and levels chosen here are what the expected sums and refusals in the later tests
    // are worked out from, so changing one means recomputing those.
    RefPtr<GUpgradesConfiguration> upgrades(new GUpgradesConfiguration);
    const std::string body = upgrade("OpenSteakHouse", 0, 2) + upgrade("RapidMaterialsDelivery", 1000, 4) +
                             upgrade("UniqUpgrade1", 3000, 1, "Rank_Manager") + upgrade("SteakHouse2", 1500, 3) +
                             upgrade("SteakHouse3", 2000, 3);
    EXPECT_TRUE(
        upgrades->load(enginetest::xmlReaderOn("<UpgradesConfiguration>" + body + "</UpgradesConfiguration>").get()));
    return upgrades;
}

// Rank_Manager starts at 100, so a player needs a rating total of at least 100 to pass its
// requirement.
RefPtr<GLevelScores> ranks()
{
    RefPtr<GLevelScores> scores(new GLevelScores);
    EXPECT_TRUE(scores->load(enginetest::xmlReaderOn("<LevelScores><GameRanks><Rank Name=\"Rank_Novice\" "
                                                     "Rating=\"0\"/><Rank Name=\"Rank_Manager\" Rating=\"100\"/>"
                                                     "</GameRanks></LevelScores>")
                                 .get()));
    return scores;
}

// Scores and ratings are semicolon-separated lists with one number per entry, and the shop adds
// them up itself. The profile has no store, so saving it cannot succeed.
RefPtr<Parameters> player(const char* scores, const char* ratings, s32 maxUnlocked, const char* bought = "")
{
    RefPtr<Parameters> profile(new Parameters(nullptr));
    profile->setString("Scores", scores);
    profile->setString("Ratings", ratings);
    profile->setInt("MaxUnlockedLevelIndex", maxUnlocked);
    profile->setString("BoughtUpgrades", bought);
    return profile;
}

// Gives a test an empty folder of its own. It is cleared on entry, in case an earlier run was cut
// short, and removed by the destructor, which also runs when a failed ASSERT leaves the test
// early.
struct TempFolder {
    std::filesystem::path path;
    explicit TempFolder(const char* name) : path(std::filesystem::temp_directory_path() / name)
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    core::stringw wide() const { return fromUtf8(path.u8string().c_str(), path.u8string().size()); }
};

} // namespace

TEST(GShopPurchases, MoneyIsScoresLessSpending)
{
    RefPtr<GUpgradesConfiguration> upgrades = shopCatalogue();
    // In the second case 2500.9 is cut to 2500 and x-500 reads as -500, so 1000 + 2500 - 500 gives
    // 3000. In the third, Ghost is not in the catalogue and costs nothing, leaving 1500 + 1000
    // spent. Two maximum scores stop at the maximum instead of wrapping, and overspending gives
    // negative money, 100 - 2000 = -1900.
    struct Case {
        const char* scores;
        const char* bought;
        s32 total, spent, money;
    } cases[] = {
        {"", "", 0, 0, 0},
        {"1000;2500.9;x-500", "", 3000, 0, 3000},
        {"5000", "SteakHouse2; Ghost;RapidMaterialsDelivery", 5000, 2500, 2500},
        {"2147483647;2147483647", "", std::numeric_limits<s32>::max(), 0, std::numeric_limits<s32>::max()},
        {"100", "SteakHouse3", 100, 2000, -1900},
    };
    for (const Case& c : cases) {
        RefPtr<Parameters> profile = player(c.scores, "", 3, c.bought);
        EXPECT_EQ(getTotalScore(*profile), c.total) << c.scores;
        EXPECT_EQ(getSpentOnUpgrades(*upgrades, *profile), c.spent) << c.bought;
        EXPECT_EQ(getShopMoney(*upgrades, *profile), c.money) << c.scores << " / " << c.bought;
    }
    RefPtr<Parameters> profile = player("", "", 3, "Ghost");
    const core::array<NameId> bought = getBoughtUpgrades(*upgrades, *profile);
    // The free upgrade is added without being in the profile, and the unknown name is kept, so
    // callers must expect names that the catalogue cannot resolve.
    ASSERT_EQ(bought.size(), 2u);
    EXPECT_EQ(bought[0], NameId("Ghost"));
    EXPECT_EQ(bought[1], NameId("OpenSteakHouse")) << "free upgrades count as bought, after the profile's";
}

TEST(GShopPurchases, PurchaseRules)
{
    RefPtr<GUpgradesConfiguration> upgrades = shopCatalogue();
    RefPtr<GLevelScores> scores = ranks();
    const GShopPurchases shop(upgrades.get(), scores.get());
    const NameId none;
    // Cases come in pairs around a limit. Money of 1000 meets the price and 999 does not; ratings
    // 60 + 40 reach the rank at 100 and 60 + 39 do not; an upgrade of Level 4 needs a highest
    // unlocked level of 3.
    struct Case {
        const char* name;
        const char* partner;
        const char* scores;
        const char* ratings;
        s32 maxUnlocked;
        const char* bought;
        GPurchaseResult expected;
    } cases[] = {
        {"RapidMaterialsDelivery", "", "1000", "", 3, "", GPurchaseResult::Bought}, // money exactly the price
        {"RapidMaterialsDelivery", "", "999", "", 3, "", GPurchaseResult::TooExpensive},
        {"RapidMaterialsDelivery", "", "9000", "", 2, "", GPurchaseResult::Unreachable}, // Level 4, max 2
        {"RapidMaterialsDelivery", "", "9000", "", 3, "RapidMaterialsDelivery", GPurchaseResult::AlreadyBought},
        {"UniqUpgrade1", "", "9000", "60;39", 3, "", GPurchaseResult::RankTooLow},
        {"UniqUpgrade1", "", "9000", "60;40", 3, "", GPurchaseResult::Bought},
        {"SteakHouse3", "SteakHouse2", "9000", "", 3, "SteakHouse2", GPurchaseResult::AlreadyBought},
        {"SteakHouse3", "SteakHouse2", "9000", "", 3, "", GPurchaseResult::Bought},
        {"Ghost", "", "9000", "", 3, "", GPurchaseResult::UnknownUpgrade},
        {"OpenSteakHouse", "", "9000", "", 3, "", GPurchaseResult::AlreadyBought}, // free: always bought
    };
    for (const Case& c : cases) {
        RefPtr<Parameters> profile = player(c.scores, c.ratings, c.maxUnlocked, c.bought);
        // An empty partner text becomes a default NameId, which means the upgrade belongs to no
        // exclusive pair.
        const NameId partner = *c.partner ? NameId(c.partner) : none;
        // Comparing the texts of the results makes a failure print the names of both outcomes.
        EXPECT_STREQ(toString(shop.check(c.name, partner, profile.get())), toString(c.expected))
            << c.name << " scores " << c.scores << " ratings " << c.ratings << " max " << c.maxUnlocked;
    }
    EXPECT_EQ(shop.check("RapidMaterialsDelivery", none, nullptr), GPurchaseResult::NoProfile);

    // The rating total is 0, far below Rank_Manager, so this purchase passes only because the shop
    // has no ranks to compare with.
    RefPtr<Parameters> noRanks = player("9000", "", 3);
    EXPECT_EQ(GShopPurchases(upgrades.get(), nullptr).check("UniqUpgrade1", none, noRanks.get()),
              GPurchaseResult::Bought)
        << "without level scores no rank is required";
}

TEST(GShopPurchases, PurchaseWritesTheListsAndRefusesASecondOne)
{
    RefPtr<GUpgradesConfiguration> upgrades = shopCatalogue();
    const GShopPurchases shop(upgrades.get(), nullptr);
    RefPtr<Parameters> profile = player("4000", "", 3);
    profile->setString("JustBoughtUpgrades", "Camping2");

    // The lists are changed before the save is tried and are not rolled back, so SaveFailed means
    // bought in memory but not on disk. A caller must not treat it as a refusal and buy again.
    EXPECT_EQ(shop.buy("SteakHouse2", "SteakHouse3", profile.get()), GPurchaseResult::SaveFailed)
        << "a profile without a store cannot be saved, and says so";
    EXPECT_STREQ(profile->getString("BoughtUpgrades").c_str(), "SteakHouse2");
    EXPECT_STREQ(profile->getString("JustBoughtUpgrades").c_str(), "Camping2;SteakHouse2");
    // 4000 less the 1500 for SteakHouse2 leaves 2500.
    EXPECT_EQ(getShopMoney(*upgrades, *profile), 2500);

    // The remaining 2500 would cover the price of 2000, so the refusal comes from the owned
    // partner and not from the money. The next line tries the owned upgrade itself.
    EXPECT_EQ(shop.buy("SteakHouse3", "SteakHouse2", profile.get()), GPurchaseResult::AlreadyBought);
    EXPECT_EQ(shop.buy("SteakHouse2", "SteakHouse3", profile.get()), GPurchaseResult::AlreadyBought);
    EXPECT_STREQ(profile->getString("BoughtUpgrades").c_str(), "SteakHouse2") << "nothing paid twice";

    // The profile holds 2500 and the price is 1000, so the purchase goes through up to the save.
    // It joins BoughtUpgrades but leaves JustBoughtUpgrades alone.
    EXPECT_EQ(shop.buy("RapidMaterialsDelivery", NameId(), profile.get()), GPurchaseResult::SaveFailed);
    EXPECT_STREQ(profile->getString("BoughtUpgrades").c_str(), "SteakHouse2;RapidMaterialsDelivery");
    EXPECT_STREQ(profile->getString("JustBoughtUpgrades").c_str(), "Camping2;SteakHouse2")
        << "an upgrade the level does not announce is not marked as just bought";
}

TEST(GShopPurchases, APurchaseIsOnDiskAtOnce)
{
    // Declared before the stores so that it is destroyed after them, and the folder is still there
    // while they are in use.
    TempFolder folder("shop-purchases-test");
    RefPtr<GUpgradesConfiguration> upgrades = shopCatalogue();
    {
        RefPtr<VirtualFileSystem> files(new VirtualFileSystem);
        files->setUserFolder(folder.wide());
        RefPtr<ProfileStore> store(new ProfileStore(files.get(), nullptr));
        ASSERT_TRUE(store->addProfile(L"Ann"));
        ASSERT_TRUE(store->setActiveProfile(0));
        Parameters* profile = store->getActiveProfile();
        profile->setString("Scores", "5000");
        profile->setInt("MaxUnlockedLevelIndex", 3);
        // Writes the starting profile first, so that whatever the second store finds beyond it
        // must have been saved by the purchase.
        ASSERT_TRUE(store->saveUserProfiles());

        EXPECT_EQ(GShopPurchases(upgrades.get(), nullptr).buy("SteakHouse2", "SteakHouse3", profile),
                  GPurchaseResult::Bought);
        // The program is killed here: the store is dropped without another save.
    }
    // A leftover temporary file would mean that the save had not been completed by moving it into
    // place.
    EXPECT_FALSE(std::filesystem::exists(folder.path / "profile.dat.tmp"));
    RefPtr<VirtualFileSystem> files(new VirtualFileSystem);
    files->setUserFolder(folder.wide());
    // A second store with its own file system shares no memory with the first, so the values below
    // can only come from the disk.
    RefPtr<ProfileStore> reread(new ProfileStore(files.get(), nullptr));
    reread->load();
    Parameters* profile = reread->findProfile(L"Ann");
    ASSERT_NE(profile, nullptr);
    EXPECT_STREQ(profile->getString("BoughtUpgrades").c_str(), "SteakHouse2");
    EXPECT_STREQ(profile->getString("JustBoughtUpgrades").c_str(), "SteakHouse2");
    // The score of 5000 less 1500 shows that both the scores and the purchase were read back.
    EXPECT_EQ(getShopMoney(*upgrades, *profile), 3500);
}

TEST(GShopPurchases, ReachabilityAndAnnouncedNames)
{
    GUpgrade upgrade;
    // An upgrade is reachable when its level is at most one above the highest unlocked level: 4
    // with 3 passes, 4 with 2 does not. With -1 unlocked, only level 0 is within reach. The last
    // case uses the smallest integer on both sides, where subtracting 1 from the level would
    // overflow.
    struct Case {
        s32 level, maxUnlocked;
        bool reachable;
    } cases[] = {{4, 2, false}, {4, 3, true},
                 {0, -1, true}, {1, -1, false},
                 {1, 0, true},  {std::numeric_limits<s32>::min(), std::numeric_limits<s32>::min(), true}};
    for (const Case& c : cases) {
        upgrade.Level = c.level;
        EXPECT_EQ(isUpgradeReachable(upgrade, c.maxUnlocked), c.reachable) << c.level << " / " << c.maxUnlocked;
    }
    EXPECT_TRUE(isAnnouncedPurchase("UniqUpgrade3"));
    EXPECT_TRUE(isAnnouncedPurchase("AdditionalWorkersButton"));
    EXPECT_TRUE(isAnnouncedPurchase("AlleyOfStars3"));
    // This purchase is known to the shop but is not announced, so the answer depends on the name
    // and not on being an upgrade. An empty name is not announced either.
    EXPECT_FALSE(isAnnouncedPurchase("RapidMaterialsDelivery"));
    EXPECT_FALSE(isAnnouncedPurchase(NameId()));
}

TEST(GShopPurchases, BuildingPairsAreExclusive)
{
    RefPtr<GBuildingsConfiguration> buildings(new GBuildingsConfiguration);
    ASSERT_TRUE(buildings->load(enginetest::xmlReaderOn("<BuildingsConfiguration><Building><Properties>"
                                                        "<string Name=\"Name\" Value=\"SteakHouse1\"/>"
                                                        "<string Name=\"NextLevelName\" Value=\"SteakHouse2\"/>"
                                                        "<string Name=\"NextLevelName2\" Value=\"SteakHouse3\"/>"
                                                        "</Properties></Building></BuildingsConfiguration>")
                                    .get()));
    // The two next-level names of a building form the pair, and owning one of them closes the
    // other.
    const GUpgradePair pair = getBuildingUpgradePair(*buildings, "SteakHouse1");
    EXPECT_EQ(pair.first, NameId("SteakHouse2"));
    EXPECT_EQ(pair.second, NameId("SteakHouse3"));
    EXPECT_EQ(pair.partnerOf("SteakHouse3"), NameId("SteakHouse2"));
    EXPECT_EQ(pair.partnerOf("SteakHouse2"), NameId("SteakHouse3"));
    EXPECT_EQ(pair.partnerOf("Casino2"), NameId());
    // An empty name has no partner. This matters because an unknown building yields a pair of two
    // empty names, which must not match each other as partners.
    EXPECT_EQ(pair.partnerOf(NameId()), NameId());
    const GUpgradePair missing = getBuildingUpgradePair(*buildings, "Casino1");
    EXPECT_EQ(missing.first, NameId());
    EXPECT_EQ(missing.second, NameId());
}

TEST(GShopPurchases, NotMarkedUpgrades)
{
    RefPtr<Parameters> profile = player("", "", 3);
    // Spaces around names and the empty entry between two semicolons must vanish, leaving A, B, C
    // and D.
    profile->setString("NotMarkedUpgrades", " A;B ;;C;D ");
    GNotMarkedUpgrades list;
    list.read(profile.get());
    ASSERT_EQ(list.getNames().size(), 4u);
    EXPECT_TRUE(list.contains("B"));
    EXPECT_FALSE(list.contains("E"));

    // The tab first holds only a name that is not in the list, then gains one that is, so a single
    // match is enough.
    core::array<NameId> tab;
    tab.push_back("E");
    EXPECT_FALSE(list.containsAny(tab));
    tab.push_back("D");
    EXPECT_TRUE(list.containsAny(tab));

    // The flag chooses how the gap is closed. With false, A is replaced by the last entry and A,
    // B, C, D becomes D, B, C; with true, removing D moves the rest up to B, C.
    EXPECT_TRUE(list.remove("A", false));
    EXPECT_EQ(list.getNames()[0], NameId("D")) << "the last entry fills the gap";
    EXPECT_FALSE(list.remove("A", false));
    EXPECT_TRUE(list.remove("D", true));
    EXPECT_EQ(list.getNames()[0], NameId("B")) << "the order is kept";
    // The false result concerns the save alone; the text in the profile has already been updated,
    // as the next check shows.
    EXPECT_FALSE(list.write(profile.get())) << "a profile without a store is not saved";
    EXPECT_STREQ(profile->getString("NotMarkedUpgrades").c_str(), "B;C");

    GUpgradePair pair;
    pair.first = "C";
    pair.second = "Z";
    // Z is not in the list, so finding one half of the pair is enough for true. The second call
    // finds neither half, and only B is left.
    EXPECT_TRUE(list.removePair(pair, true));
    EXPECT_FALSE(list.removePair(pair, true));
    EXPECT_EQ(list.getNames().size(), 1u);

    // Reading from a null profile empties the list, so names of the previous player do not carry
    // over.
    list.read(nullptr);
    EXPECT_TRUE(list.getNames().empty());
    EXPECT_FALSE(list.write(nullptr));
}

TEST(GPlayStatistics, HooksSucceedAndPlayTimeStopsAtTheMaximum)
{
    RefPtr<GPlayStatistics> statistics(new GPlayStatistics);
    EXPECT_TRUE(statistics->init());
    statistics->onLevelCompleted("level1", "1:00");
    EXPECT_EQ(statistics->getPlayTime(), 0);
    statistics->addPlayTime(16);
    // A negative time is ignored, not subtracted, so the total stays at 16.
    statistics->addPlayTime(-5);
    EXPECT_EQ(statistics->getPlayTime(), 16);
    // Adding the maximum to 16 would overflow a signed integer. The total must stop at the maximum
    // and stay there when more is added.
    statistics->addPlayTime(std::numeric_limits<s32>::max());
    statistics->addPlayTime(1000);
    EXPECT_EQ(statistics->getPlayTime(), std::numeric_limits<s32>::max()) << "a long run must not wrap";
    EXPECT_TRUE(statistics->shutdown());
}
