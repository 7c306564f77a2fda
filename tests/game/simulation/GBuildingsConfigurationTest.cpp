/*
 * Reads building catalogues from XML and checks the records, lookups and cost calculations that
 * result. Most tests hand a fragment to readCatalogue, which adds the root element and expects a
 * complete load, or to readBuilding, which also adds the Building element and returns the one
 * record inside. The fixture and truncation tests call load themselves, because they need a real
 * file or a failed result. Lookups return raw pointers, so a test holds its catalogue in a RefPtr
 * for as long as it reads the records.
 */
#include "game/simulation/GBuildingsConfiguration.h"

#include "game/simulation/GLevelConfiguration.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;
using enginetest::xmlReaderOn;

namespace {

const char* const kFixture = "game/simulation/BuildingsConfiguration.xml";

// Callers pass only the records, since the root element is added here. A failed load is reported
// but the catalogue still comes back: an ASSERT macro returns from the function without a value,
// so it cannot be used in one that returns something.
RefPtr<GBuildingsConfiguration> readCatalogue(const std::string& body)
{
    RefPtr<GBuildingsConfiguration> catalogue(new GBuildingsConfiguration);
    EXPECT_TRUE(catalogue->load(xmlReaderOn("<BuildingsConfiguration>" + body + "</BuildingsConfiguration>").get()))
        << "the catalogue should be complete";
    return catalogue;
}

// The one building of the text.
RefPtr<GBuildingDescription> readBuilding(const std::string& content)
{
    RefPtr<GBuildingsConfiguration> catalogue = readCatalogue("<Building>" + content + "</Building>");
    EXPECT_EQ(catalogue->getBuildings().size(), 1u);
    // The size check above does not stop the function, so an empty catalogue has to be handled
    // here before the iterator is read; the caller then gets null and asserts on it. The returned
    // RefPtr keeps the record alive after the local catalogue is gone.
    return catalogue->getBuildings().size() ? catalogue->getBuildings().getIterator().getValue() : nullptr;
}

} // namespace

TEST(GBuildingsConfiguration, ReadsTheCatalogueFile)
{
    enginetest::expectCatalogueReadsCleanly<GBuildingsConfiguration>(enginetest::fixturePath(kFixture));

    RefPtr<GBuildingsConfiguration> catalogue(new GBuildingsConfiguration);
    ASSERT_TRUE(catalogue->load(enginetest::openFixture(kFixture).get()));
    EXPECT_EQ(catalogue->getBuildings().size(), 2u);

    const GBuildingDescription* camping = catalogue->findBuilding("Camping1");
    ASSERT_NE(camping, nullptr);
    EXPECT_EQ(camping->getLevel(), 1) << "the first of two records of one name should be kept";
    EXPECT_STREQ(camping->getDisplayName().c_str(), "%Building_Camping%");
    EXPECT_TRUE(camping->getDescription() == L"A field of tents \x2013 pr\xe8s du lac");
    EXPECT_EQ(camping->getNextLevelName(), NameId("Camping2"));
    EXPECT_EQ(camping->getBuiltSound(), NameId("Building"));
    EXPECT_FLOAT_EQ(camping->getBuildTime(), 4000.f);
    EXPECT_FLOAT_EQ(camping->getIncome(), 1200.5f);
    EXPECT_EQ(camping->getGuestsCount(), 12);
    EXPECT_FLOAT_EQ(camping->getJackPotMoneyRange().Y, 500.f);
    EXPECT_EQ(camping->getProvidedService(), 4);
    ASSERT_EQ(camping->getServeAreas().size(), 1u);
    const GServeAreaDescription& area = camping->getServeAreas()[0];
    EXPECT_EQ(area.name, NameId("CampingBonus"));
    EXPECT_FLOAT_EQ(area.incomeBonus, 5.f);
    EXPECT_FLOAT_EQ(area.brokenIncomeBonus, -3.f);
    EXPECT_EQ(area.ratingBonus, 2);
    ASSERT_EQ(area.area.size(), 3u);
    EXPECT_FLOAT_EQ(area.area[1].X, -1.f);
    EXPECT_EQ(camping->getLevelModifiers(), nullptr);

    const GBuildingDescription* casino = catalogue->findBuilding("Casino1");
    ASSERT_NE(casino, nullptr);
    EXPECT_EQ(casino->getProvidedService(), 0) << "a service other than 4 or 5 should become none";
    const core::array<NameId>& affected = casino->getAffectedBuildings();
    ASSERT_EQ(affected.size(), 2u);
    EXPECT_EQ(affected[1], NameId("Camping1"));
    ASSERT_NE(casino->getLevelModifiers(), nullptr);
    EXPECT_EQ(casino->getLevelModifiers()->getCount(), 2u);
    ASSERT_EQ(casino->getActiveFeatures().size(), 2u);
    const GActiveFeatureDescription& roulette = casino->getActiveFeatures()[0];
    EXPECT_EQ(roulette.featureName, NameId("Roulette"));
    EXPECT_EQ(roulette.durationTime, 8000);
    EXPECT_EQ(roulette.rechargeTime, 8000);
    EXPECT_FLOAT_EQ(roulette.moneyCost, 2500.f);
    EXPECT_TRUE(roulette.name == L"Roulette night");
    ASSERT_EQ(roulette.effects.size(), 1u);
    EXPECT_EQ(roulette.effects[0].type, NameId("AllForSale"));
    ASSERT_TRUE(roulette.levelModifiers);
    EXPECT_EQ(roulette.levelModifiers->getCount(), 1u);
    EXPECT_EQ(casino->getActiveFeatures()[1].durationTime, 15000);
    EXPECT_EQ(casino->getActiveFeatures()[1].rechargeTime, 15000);
    EXPECT_EQ(casino->getFeature1ServeAreas().size(), 1u);
    EXPECT_EQ(casino->getFeature1ServeAreas()[0].guestsAddBonus, 4);
    EXPECT_EQ(casino->getOccupiedPoints().size(), 2u);

    const GUniqUpgradeDescription* pool = catalogue->findUniqUpgrade("UniqUpgrade1");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getType(), NameId("Pool"));
    EXPECT_EQ(pool->getIncomeBonus(), 15);
    EXPECT_EQ(pool->getRatingBonus(), 2) << "whole numbers should be truncated";
    EXPECT_FLOAT_EQ(pool->getUpgradeTime(), 12000.f);
    EXPECT_EQ(pool->getBuildingTypes().size(), 2u);
    EXPECT_FLOAT_EQ(pool->getBuildMoneyCost(), 30000.f);
    EXPECT_EQ(catalogue->findBuilding("Hostel1"), nullptr);
}

// A missing entry and an entry of the wrong kind end differently. Without an entry PreviewScale
// stays 0.75; with an int entry of 2 it becomes 0, so the value is neither converted nor ignored.
TEST(GBuildingsConfiguration, KeepsDefaultsAndReadsOtherKindsAsZero)
{
    RefPtr<GBuildingDescription> empty = readBuilding("<Properties></Properties>");
    ASSERT_TRUE(empty);
    EXPECT_FLOAT_EQ(empty->getPreviewScale(), 0.75f);
    EXPECT_EQ(empty->getName(), NameId()) << "a record without Name should be keyed by the empty name";
    EXPECT_FLOAT_EQ(empty->getBuildTime(), 5000.f);
    EXPECT_FLOAT_EQ(empty->getRepairTime(), 2000.f);
    EXPECT_FLOAT_EQ(empty->getDestroyTime(), 1500.f);
    EXPECT_FLOAT_EQ(empty->getServeTime(), 2000.f);
    EXPECT_FLOAT_EQ(empty->getBuildMaterialsCost(), 10.f);
    EXPECT_FLOAT_EQ(empty->getRepairMaterialsCost(), 10.f);
    // This getter gives the stored cost. getBuildWorkersCost takes a level as well and applies its
    // reduction, as the workers cost test below shows.
    EXPECT_EQ(empty->getStoredBuildWorkersCost(), 1);
    EXPECT_EQ(empty->getRepairWorkersCost(), 1);
    EXPECT_EQ(empty->getStoredDestroyWorkersCost(), 1);

    // The first four entries name known properties under a kind their field does not accept; the
    // last one, Name, takes text from any kind.
    RefPtr<GBuildingDescription> wrong = readBuilding("<Properties>"
                                                      "<int Name=\"PreviewScale\" Value=\"2\"/>"
                                                      "<float Name=\"Level\" Value=\"3\"/>"
                                                      "<string Name=\"JackPotTimeRange\" Value=\"100;200\"/>"
                                                      "<double Name=\"Income\" Value=\"5\"/>"
                                                      "<float Name=\"Name\" Value=\"7\"/>"
                                                      "</Properties>");
    ASSERT_TRUE(wrong);
    EXPECT_FLOAT_EQ(wrong->getPreviewScale(), 0.f) << "an int PreviewScale should read as 0";
    EXPECT_EQ(wrong->getLevel(), 0);
    EXPECT_FLOAT_EQ(wrong->getJackPotTimeRange().X, 0.f);
    EXPECT_FLOAT_EQ(wrong->getJackPotTimeRange().Y, 0.f);
    EXPECT_FLOAT_EQ(wrong->getIncome(), 0.f) << "an entry of an unknown kind should read as 0";
    // The float is turned back into text with six decimals, so the key is 7.000000 and a lookup
    // under 7 would miss this record.
    EXPECT_EQ(wrong->getName(), NameId("7.000000")) << "a name should take the text of any kind";
}

TEST(GBuildingsConfiguration, ReadsBareServeAreasAndFeatures)
{
    RefPtr<GBuildingDescription> building = readBuilding("<ServeArea></ServeArea>"
                                                         "<ActiveFeature DurationTime=\"8000\"></ActiveFeature>"
                                                         "<ActiveFeature></ActiveFeature>");
    ASSERT_TRUE(building);
    ASSERT_EQ(building->getServeAreas().size(), 1u);
    const GServeAreaDescription& area = building->getServeAreas()[0];
    EXPECT_TRUE(area.area.empty());
    EXPECT_EQ(area.name, NameId());
    EXPECT_FLOAT_EQ(area.serveIncome + area.incomeBonus + area.guestsMulBonus + area.jackpotBonus, 0.f);
    EXPECT_EQ(area.guestsAddBonus + area.ratingBonus + area.brokenRatingBonus, 0);
    ASSERT_EQ(building->getActiveFeatures().size(), 2u);
    // Without RechargeTime the duration is used: 8000 gives 8000. The second feature has neither
    // attribute and gets 15000 for both.
    EXPECT_EQ(building->getActiveFeatures()[0].rechargeTime, 8000);
    EXPECT_FLOAT_EQ(building->getActiveFeatures()[0].moneyCost, 0.f);
    EXPECT_EQ(building->getActiveFeatures()[1].durationTime, 15000);
    EXPECT_EQ(building->getActiveFeatures()[1].rechargeTime, 15000);
    EXPECT_FALSE(building->getActiveFeatures()[1].levelModifiers);
}

// A self-closing element has no closing tag. A loader that kept reading for one would consume the
// elements after it, such as the Properties of Hostel1 or the records that follow the empty
// Building.
TEST(GBuildingsConfiguration, SelfClosingElementsSwallowNothing)
{
    RefPtr<GBuildingsConfiguration> catalogue =
        readCatalogue("<Building>"
                      "  <ServeArea IncomeBonus=\"3\"/><ActiveFeature DurationTime=\"100\"/><LevelModifiers/>"
                      "  <OccupiedBuildingsArray/><Feature2ServeArea/>"
                      "  <Properties><string Name=\"Name\" Value=\"Hostel1\"/></Properties>"
                      "</Building>"
                      "<Building/>"
                      "<UniqUpgrade/>"
                      "<UniqUpgrade><Name Value=\"UniqUpgrade3\"/></UniqUpgrade>"
                      "<Building><Properties><string Name=\"Name\" Value=\"Casino1\"/></Properties></Building>");
    const GBuildingDescription* hostel = catalogue->findBuilding("Hostel1");
    ASSERT_NE(hostel, nullptr) << "the properties after the empty elements should be read";
    // An empty ServeArea still adds a record, and its attribute is kept: the income bonus is 3.
    EXPECT_EQ(hostel->getServeAreas().size(), 1u);
    EXPECT_FLOAT_EQ(hostel->getServeAreas()[0].incomeBonus, 3.f);
    EXPECT_EQ(hostel->getActiveFeatures().size(), 1u);
    EXPECT_EQ(hostel->getFeature2ServeAreas().size(), 1u);
    EXPECT_NE(catalogue->findBuilding(NameId()), nullptr) << "the empty building is a record of its own";
    EXPECT_NE(catalogue->findBuilding("Casino1"), nullptr);
    EXPECT_NE(catalogue->findUniqUpgrade("UniqUpgrade3"), nullptr);
}

// findUniqUpgradeFor goes through the upgrades by ascending name id and takes the first one that
// has the wanted type and lists the building. An empty type matches every upgrade. The order comes
// from when a name was interned, not from its spelling or its place in the text.
TEST(GBuildingsConfiguration, FindsUniqueUpgradesByTypeInAscendingNameOrder)
{
    // Names interned in this order, so Zeta sorts before Alpha.
    const NameId zeta("FindUniqZeta");
    const NameId alpha("FindUniqAlpha");
    // Both ids must exist before this parse. FindUniqAlpha comes first in the text, so interning
    // during the parse would give it the smaller id and the first lookup below would find the
    // other record. The last list has spaces around its semicolon, so Hostel1 is found there only
    // if names are trimmed.
    RefPtr<GBuildingsConfiguration> catalogue =
        readCatalogue("<UniqUpgrade><Type Value=\"Pool\"/><BuildingTypes Value=\"Hostel1\"/></UniqUpgrade>"
                      "<UniqUpgrade><Name Value=\"FindUniqAlpha\"/><Type Value=\"Garden\"/><BuildingTypes "
                      "Value=\"Hostel1;Casino1\"/></UniqUpgrade>"
                      "<UniqUpgrade><Name Value=\"FindUniqZeta\"/><Type Value=\"Pool\"/><BuildingTypes Value=\"Casino1 "
                      "; Hostel1\"/></UniqUpgrade>");
    // All three records list Hostel1. In id order they are Zeta, Alpha and the unnamed one, so
    // Zeta is returned although it stands last in the text.
    EXPECT_EQ(catalogue->findUniqUpgradeFor(NameId(), "Hostel1"), catalogue->findUniqUpgrade(zeta))
        << "any type: the smallest name id that lists the building";
    EXPECT_EQ(catalogue->findUniqUpgradeFor("Garden", "Hostel1"), catalogue->findUniqUpgrade(alpha));
    EXPECT_EQ(catalogue->findUniqUpgradeFor("Pool", "Camping1"), nullptr);
    // The unnamed record sorts last.
    RefPtr<GBuildingsConfiguration> unnamedOnly =
        readCatalogue("<UniqUpgrade><Type Value=\"Pool\"/><BuildingTypes Value=\"Hostel1\"/></UniqUpgrade>");
    EXPECT_NE(unnamedOnly->findUniqUpgradeFor("Pool", "Hostel1"), nullptr);
}

TEST(GBuildingsConfiguration, WorkersCostsTakeTheLevelsReductionDownToOne)
{
    RefPtr<GBuildingsConfiguration> catalogue =
        readCatalogue("<Building><Properties><string Name=\"Name\" Value=\"Hostel1\"/>"
                      "<int Name=\"BuildWorkersCost\" Value=\"2\"/><int Name=\"DestroyWorkersCost\" "
                      "Value=\"4\"/></Properties></Building>"
                      "<UniqUpgrade><Name Value=\"UniqUpgrade1\"/><BuildWorkersCost Value=\"3\"/></UniqUpgrade>");
    const GBuildingDescription* hostel = catalogue->findBuilding("Hostel1");
    const GUniqUpgradeDescription* upgrade = catalogue->findUniqUpgrade("UniqUpgrade1");
    ASSERT_TRUE(hostel && upgrade);
    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    // The cost is the stored value minus the reduction, truncated to a whole number and never
    // below 1. With 0.5, a cost of 4 gives 3.5 and so 3; with 5, it gives -1 and so 1. A negative
    // reduction raises the cost: 2 with -1 becomes 3.
    struct Case {
        f32 reduction;
        s32 build;
        s32 destroy;
        s32 unique;
    } cases[] = {{0.f, 2, 4, 3}, {5.f, 1, 1, 1}, {0.5f, 1, 3, 2}, {-1.f, 3, 5, 4}};
    for (const Case& c : cases) {
        level->getModifiers().workersCostReduction = c.reduction;
        EXPECT_EQ(hostel->getBuildWorkersCost(level.get()), c.build) << "reduction " << c.reduction;
        EXPECT_EQ(hostel->getDestroyWorkersCost(level.get()), c.destroy) << "reduction " << c.reduction;
        EXPECT_EQ(upgrade->getBuildWorkersCost(level.get()), c.unique) << "reduction " << c.reduction;
    }
    // Without a level nothing is subtracted and the stored cost comes back.
    EXPECT_EQ(hostel->getBuildWorkersCost(nullptr), 2);
}

TEST(GBuildingDescription, CopiesShareTheModifierListsAndStartWithOneReference)
{
    RefPtr<GBuildingDescription> original =
        readBuilding("<Properties><string Name=\"Name\" Value=\"Casino1\"/></Properties>"
                     "<LevelModifiers><Modifier Type=\"RatingInc\" Value=\"1\"/></LevelModifiers>"
                     "<ActiveFeature><Feature Type=\"AllForSale\"/><LevelModifiers></LevelModifiers></ActiveFeature>");
    ASSERT_TRUE(original);
    RefPtr<GBuildingDescription> copy(original->clone());
    // The RefPtr is the only holder, so 1 shows that clone leaves no extra reference, which would
    // keep the copy from ever being freed.
    EXPECT_EQ(copy->getReferenceCount(), 1);
    EXPECT_EQ(copy->getName(), original->getName());
    // These compare addresses, not contents: original and copy point to one list, so a change made
    // through either would show in both.
    EXPECT_EQ(copy->getLevelModifiers(), original->getLevelModifiers());
    EXPECT_EQ(copy->getActiveFeatures()[0].levelModifiers, original->getActiveFeatures()[0].levelModifiers);
    EXPECT_EQ(copy->getActiveFeatures()[0].effects.size(), 1u);
    // The feature array is copied by value even though its entries share their modifier lists, so
    // removing an entry here leaves the original alone.
    copy->getActiveFeatures().erase(0);
    EXPECT_EQ(original->getActiveFeatures().size(), 1u) << "the copy's feature list should be its own";
}

TEST(GBuildingsConfiguration, TruncatedFileKeepsWhatWasRead)
{
    RefPtr<GBuildingsConfiguration> catalogue(new GBuildingsConfiguration);
    enginetest::LogCapture log;
    // The second Building is never closed, so load returns false, yet the first record was
    // complete and stays.
    EXPECT_FALSE(catalogue->load(xmlReaderOn("<BuildingsConfiguration><Building><Properties>"
                                             "<string Name=\"Name\" Value=\"Hostel1\"/></Properties></Building>"
                                             "<Building>")
                                     .get()));
    EXPECT_TRUE(log.contains("ERR: Buildings configuration: the file ends"));
    EXPECT_NE(catalogue->findBuilding("Hostel1"), nullptr);
    // load empties the catalogue even when it gets no reader, so Hostel1 from the call before is
    // gone.
    EXPECT_FALSE(catalogue->load(nullptr));
    EXPECT_EQ(catalogue->getBuildings().size(), 0u);
}
