// The shop's content: every kind of unique upgrade of the buildings
// catalogue is opened by the shop upgrade the building panel asks for, and
// that upgrade is sold by the general tab at a rank the content has.

#include "tests/assets/ContentFolder.h"

#include "game/meta/GLevelScores.h"
#include "game/meta/GShopPurchases.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "support/GameDataFiles.h"

using namespace engine;
using namespace enginetest;

// Joins two catalogues that know nothing of each other's names: the kind is searched among the
// buildings' unique upgrades, the shop's name among the upgrades, and the table below is what
// pairs them. The scores supply the ranks that an upgrade may require.
TEST(ShopUpgradesContent, EveryUniqueUpgradeKindIsSoldInTheShop)
{
    RefPtr<game::GUpgradesConfiguration> upgrades(new game::GUpgradesConfiguration);
    // The loads are fatal: with an empty catalogue the checks below would report missing entries
    // instead of the file that failed.
    ASSERT_TRUE(upgrades->load(openXmlFile(contentPath(game::GUpgradesConfiguration::FILE_NAME)).get()));
    RefPtr<game::GBuildingsConfiguration> buildings(new game::GBuildingsConfiguration);
    ASSERT_TRUE(buildings->load(openXmlFile(contentPath(game::GBuildingsConfiguration::FILE_NAME)).get()));
    RefPtr<game::GLevelScores> scores(new game::GLevelScores);
    ASSERT_TRUE(scores->load(openXmlFile(contentPath(game::GLevelScores::FILE_NAME)).get()));

    // A further kind of unique upgrade is covered only when its pair is added here.
    const struct {
        const char* kind;
        const char* shopUpgrade;
    } kinds[] = {{"Up1", "UniqUpgrade1"}, {"Up2", "UniqUpgrade2"}, {"Up3", "UniqUpgrade3"}};
    for (const auto& kind : kinds) {
        bool inCatalogue = false;
        const game::GBuildingsConfiguration::UniqUpgradeMap& uniq = buildings->getUniqUpgrades();
        // The kind is a property of the entries and not taken from their keys, so the whole map is
        // walked; one match is enough and later entries cannot undo it.
        for (game::GBuildingsConfiguration::UniqUpgradeMap::ConstIterator it = uniq.getIterator(); !it.atEnd(); ++it)
            inCatalogue = inCatalogue || it.getValue()->getType() == NameId(kind.kind);
        EXPECT_TRUE(inCatalogue) << "the buildings catalogue has a unique upgrade of kind " << kind.kind;

        const game::GUpgrade* upgrade = upgrades->find(kind.shopUpgrade);
        // Fatal, because the checks that follow read the upgrade's fields.
        ASSERT_NE(upgrade, nullptr) << kind.shopUpgrade << " opens the unique upgrades of kind " << kind.kind;
        EXPECT_EQ(upgrade->Type, NameId("General")) << kind.shopUpgrade;
        EXPECT_GT(upgrade->Price, 0) << kind.shopUpgrade << " is sold, not given";
        EXPECT_TRUE(game::isAnnouncedPurchase(upgrade->Name)) << kind.shopUpgrade;
        EXPECT_TRUE(upgrade->AllowsBuilding.empty()) << "the building panel asks for the name itself";
        // An upgrade without a required rank passes at once. Otherwise its rank must equal the
        // name of one of the content's ranks exactly.
        bool rankKnown = upgrade->RequiredRank.empty();
        const core::array<game::GRank> ranks = scores->getRanks();
        for (u32 i = 0; i < ranks.size(); ++i)
            rankKnown = rankKnown || ranks[i].Name == upgrade->RequiredRank;
        EXPECT_TRUE(rankKnown) << kind.shopUpgrade << " requires a rank of the content";
    }
}

// The upgrades open over the whole campaign: every Level is a level index
// of the 39 levels, and the openings reach into the last district.
TEST(ShopUpgradesContent, TheUpgradesUnlockAcrossTheWholeCampaign)
{
    RefPtr<game::GUpgradesConfiguration> upgrades(new game::GUpgradesConfiguration);
    ASSERT_TRUE(upgrades->load(openXmlFile(contentPath(game::GUpgradesConfiguration::FILE_NAME)).get()));
    // Both start at 0, so an empty catalogue cannot pass: the loop would check nothing, but the
    // two final comparisons would fail.
    s32 lastOpening = 0, lastShop = 0;
    const game::GUpgradesConfiguration::UpgradeMap& all = upgrades->getUpgrades();
    for (auto it = all.getIterator(); !it.atEnd(); ++it) {
        const game::GUpgrade& upgrade = *it.getValue();
        EXPECT_GE(upgrade.Level, 0) << upgrade.Name.getString().c_str();
        EXPECT_LE(upgrade.Level, 38) << upgrade.Name.getString().c_str();
        // The reference picks which maximum this upgrade may raise: type "Map" counts as an
        // opening, every other type as the shop's. A "Map" upgrade of level 31 lifts lastOpening
        // from 20 to 31 and leaves lastShop alone.
        s32& last = upgrade.Type == NameId("Map") ? lastOpening : lastShop;
        last = core::max_(last, upgrade.Level);
    }
    // Levels are counted from 0, so 31 is the 32nd level and 23 below is the 24th.
    EXPECT_GE(lastOpening, 31) << "the last opening comes in the last district";
    EXPECT_GE(lastShop, 23) << "the shop still sells new upgrades in the fourth district";
}
