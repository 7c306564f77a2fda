/*
 * Checks how upgrade records are read from XML into a catalogue keyed by name, and what happens
 * with incomplete, repeated or cut-off input. A record enters the catalogue once its element is
 * complete, and the first record of a name wins, while within a record the last of a repeated
 * single value wins. Loading again replaces the records, but their modifier lists are reference
 * counted and can outlive them.
 */
#include "game/meta/GUpgradesConfiguration.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

const char* const kFixture = "game/meta/UpgradesConfiguration.xml";

// With complete set to false the closing root tag is left out, and load is then expected to return
// false. The catalogue is returned in either case so that the test can see what was kept.
RefPtr<GUpgradesConfiguration> readUpgrades(const std::string& body, bool complete = true)
{
    RefPtr<GUpgradesConfiguration> upgrades(new GUpgradesConfiguration);
    EXPECT_EQ(upgrades->load(enginetest::xmlReaderOn("<UpgradesConfiguration>" + body +
                                                     (complete ? "</UpgradesConfiguration>" : ""))
                                 .get()),
              complete);
    return upgrades;
}

} // namespace

TEST(GUpgradesConfiguration, ReadsTheCatalogueFile)
{
    // Reads the fixture separately to check that it loads cleanly; the catalogue examined below is
    // a new one.
    enginetest::expectCatalogueReadsCleanly<GUpgradesConfiguration>(enginetest::fixturePath(kFixture));

    RefPtr<GUpgradesConfiguration> upgrades(new GUpgradesConfiguration);
    ASSERT_TRUE(upgrades->load(enginetest::openFixture(kFixture).get()));
    EXPECT_EQ(upgrades->getUpgrades().size(), 3u);

    const GUpgrade* steak = upgrades->find("SteakHouse2");
    ASSERT_NE(steak, nullptr);
    EXPECT_EQ(steak->Type, NameId("Commercial")) << "the first record of a name should be kept whole";
    EXPECT_EQ(steak->Button, NameId("ShopButtonCommercial"));
    EXPECT_TRUE(steak->Info == L"%Upgrade_SteakHouse2_Info%");
    EXPECT_EQ(steak->Price, 1500) << "a fractional price should be truncated";
    EXPECT_EQ(steak->Level, 3);
    EXPECT_TRUE(steak->RequiredRank == L"Rank_Manager");
    ASSERT_EQ(steak->AllowsBuilding.size(), 1u);
    ASSERT_TRUE(steak->LevelModifiers);
    EXPECT_EQ(steak->LevelModifiers->getCount(), 2u);

    const GUpgrade* plots = upgrades->find("CampingPlots");
    ASSERT_NE(plots, nullptr);
    EXPECT_EQ(plots->Price, 0);
    // AllowsBuilding collects its entries instead of keeping the last one, unlike the single
    // values such as Price or Info.
    EXPECT_EQ(plots->AllowsBuilding.size(), 2u);
    ASSERT_EQ(plots->AllowsBuildingFeature.size(), 1u);
    EXPECT_EQ(plots->AllowsBuildingFeature[0].building, NameId("TruckStation"));
    EXPECT_EQ(plots->AllowsBuildingFeature[0].feature, NameId("Delivery"));
    ASSERT_TRUE(plots->LevelModifiers) << "every record has a modifier list";
    EXPECT_EQ(plots->LevelModifiers->getCount(), 0u);

    const GUpgrade* casino = upgrades->find("CasinoDistrict");
    ASSERT_NE(casino, nullptr);
    EXPECT_EQ(casino->AllowsBuilding.size(), 2u) << "repeated AllowsBuilding entries should be kept";
    EXPECT_EQ(upgrades->find("Unknown"), nullptr);
}

TEST(GUpgradesConfiguration, MissingValuesAndRepeatedElements)
{
    // The first record has no Name, a Price without Value, two Info values and a Level nested one
    // element deeper. The third is unnamed as well, and its price of 5 must not replace the 0 of
    // the first.
    RefPtr<GUpgradesConfiguration> upgrades = readUpgrades("<Upgrade><Price/><Info Value=\"a\"/><Info Value=\"b\"/>"
                                                           "<Wrapper><Level Value=\"4.8\"/></Wrapper></Upgrade>"
                                                           "<Upgrade><Name Value=\"Second\"/></Upgrade>"
                                                           "<Upgrade><Price Value=\"5\"/></Upgrade>");
    const GUpgrade* unnamed = upgrades->find(NameId());
    ASSERT_NE(unnamed, nullptr) << "an upgrade without Name is stored under the empty name";
    EXPECT_EQ(unnamed->Price, 0);
    EXPECT_TRUE(unnamed->Info == L"b") << "a single value given twice keeps the last";
    EXPECT_EQ(unnamed->Level, 4) << "an element inside another element keeps its meaning";
    EXPECT_EQ(upgrades->getUpgrades().size(), 2u) << "a second unnamed upgrade is discarded";
}

TEST(GUpgradesConfiguration, SelfClosingUpgradeSwallowsNothing)
{
    // A self-closing element has no end tag to wait for. The empty record must be closed at once,
    // otherwise AfterEmpty would be read into it.
    RefPtr<GUpgradesConfiguration> upgrades =
        readUpgrades("<Upgrade/><Upgrade><Name Value=\"AfterEmpty\"/><Price Value=\"7\"/></Upgrade>");
    const GUpgrade* after = upgrades->find("AfterEmpty");
    ASSERT_NE(after, nullptr) << "the upgrade after a self-closing one should be its own record";
    EXPECT_EQ(after->Price, 7);
    EXPECT_NE(upgrades->find(NameId()), nullptr);
}

TEST(GUpgradesConfiguration, TruncatedFileKeepsCompleteRecordsAndReloadReplaces)
{
    // The capture has to exist before the load, since the error is logged while reading.
    enginetest::LogCapture log;
    RefPtr<GUpgradesConfiguration> upgrades = readUpgrades("<Upgrade><Name Value=\"Kept\"/></Upgrade>", false);
    EXPECT_TRUE(log.contains("ERR: Upgrades configuration: the file ends"));
    GUpgrade* kept = upgrades->find("Kept");
    ASSERT_NE(kept, nullptr);
    // Takes a second reference to the list. The record behind the raw pointer is gone after the
    // reload, so only this reference may be used from then on.
    RefPtr<GLevelModifiers> held = kept->LevelModifiers;
    EXPECT_TRUE(upgrades->load(enginetest::xmlReaderOn("<UpgradesConfiguration/>").get()));
    EXPECT_EQ(upgrades->getUpgrades().size(), 0u);
    // A count of 1 shows that the catalogue has released its own reference and the holder is the
    // sole owner.
    EXPECT_EQ(held->getReferenceCount(), 1) << "a holder of a record's list keeps it across a reload";
}
