/*
 * Loads level files and checks defaults, conversions and the handling of empty or cut-off
 * elements. readLevel parses a whole document and expects it to be complete; readProperties wraps
 * entries in the Level and Properties elements and goes through readLevel. Settings keep their
 * defaults until an entry names them, while the delivery offers are there even after loading a
 * file without properties.
 */
#include "game/simulation/GLevelConfiguration.h"

#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelRequests.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;
using enginetest::LogCapture;
using enginetest::xmlReaderOn;

namespace {

RefPtr<GLevelConfiguration> readLevel(const std::string& xml)
{
    RefPtr<GLevelConfiguration> configuration(new GLevelConfiguration);
    // The temporary reader lives until the end of this expression, so the raw pointer stays valid
    // for the whole load.
    EXPECT_TRUE(configuration->load(xmlReaderOn(xml).get())) << "the file should be complete";
    return configuration;
}

RefPtr<GLevelConfiguration> readProperties(const std::string& entries)
{
    return readLevel("<Level><Properties>" + entries + "</Properties></Level>");
}

} // namespace

TEST(GLevelConfiguration, ReadsTheLevelFile)
{
    enginetest::expectCatalogueReadsCleanly<GLevelConfiguration>(
        enginetest::fixturePath("game/simulation/LevelConfiguration.xml"));

    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    ASSERT_TRUE(level->load(enginetest::openFixture("game/simulation/LevelConfiguration.xml").get()));
    EXPECT_TRUE(level->getName() == L"3");
    EXPECT_EQ(level->getNumber(), 3);
    // The literal is split before the final e because e is a hex digit: written together, the last
    // escape would take it in and become a different character.
    EXPECT_TRUE(level->getDescription() == L"%Level3_Description% \x2013 K\xfcstenstra\xdf"
                                           L"e");
    EXPECT_EQ(level->getSettingIndex(), 2);
    ASSERT_EQ(level->getUnlockLevels().size(), 2u);
    EXPECT_STREQ(level->getUnlockLevels()[1].c_str(), "5");
    const core::array<NameId>& available = level->getAvailableBuildings();
    ASSERT_EQ(available.size(), 3u);
    EXPECT_EQ(available[1], NameId("Hostel1")) << "names should be trimmed";
    EXPECT_EQ(level->getDayLength(), 90);
    EXPECT_FLOAT_EQ(level->getInitMoney(), 50000.f);
    EXPECT_FLOAT_EQ(level->getInitRating(), 10.f);
    EXPECT_FLOAT_EQ(level->getInitMaterials(), 250.f);
    EXPECT_EQ(level->getInitWorkers(), 4);
    EXPECT_FLOAT_EQ(level->getUnluckyPlaceBonus(), -10.f);
    EXPECT_EQ(level->getPyramidPlaces().size(), 2u);
    EXPECT_FLOAT_EQ(level->getSellTimeRange().X, 5000.f);
    EXPECT_FLOAT_EQ(level->getSellTimeRange().Y, 7000.f);
    EXPECT_FALSE(level->isClockOn());
    EXPECT_TRUE(level->isRatingOn());
    EXPECT_TRUE(level->isNotOwnedDecorationsDirty());
    EXPECT_EQ(level->getGoals()->getCount(), 4u) << "the unknown goal type should be skipped";
    EXPECT_EQ(level->getRandomEvents()->getCount(), 3u) << "the unknown request type should be skipped";
}

TEST(GLevelConfiguration, KeepsEveryDefaultForAnEmptyPropertiesElement)
{
    RefPtr<GLevelConfiguration> level = readProperties("");
    EXPECT_EQ(level->getDayLength(), 60);
    EXPECT_EQ(level->getSettingIndex(), 1);
    EXPECT_FLOAT_EQ(level->getInitMoney(), 0.f);
    EXPECT_TRUE(level->isRatingOn() && level->isClockOn() && level->isBuildingLevelOn() &&
                level->isPlaceLuckinessOn() && level->isSellOn());
    EXPECT_FALSE(level->isNotOwnedDecorationsDirty());
    EXPECT_FLOAT_EQ(level->getSellTimeRange().X, 10000.f);
    EXPECT_FLOAT_EQ(level->getSellTimeRange().Y, 60000.f);
    EXPECT_FLOAT_EQ(level->getBuyRequestWaitingRange().Y, 20000.f);
    EXPECT_FLOAT_EQ(level->getBuyRequestPriceMultiplierRange().X, 0.8f);
    // Both times are -1 when the file gives none; code that compares them has to tell that from a
    // real time.
    EXPECT_EQ(level->getMedalThresholds().silverTime, -1);
    EXPECT_EQ(level->getMedalThresholds().goldTime, -1);
    EXPECT_EQ(level->getGoals()->getCount(), 0u);
    EXPECT_EQ(level->getRandomEvents()->getCount(), 0u);

    const core::array<RefPtr<GDeliveryOffer>>& materials = level->getMaterialsOffers();
    const core::array<RefPtr<GDeliveryOffer>>& workers = level->getWorkersOffers();
    // Asserted because the checks below index up to the sixth material offer and the fifth worker
    // offer.
    ASSERT_EQ(materials.size(), 6u);
    ASSERT_EQ(workers.size(), 5u);
    EXPECT_FLOAT_EQ(materials[2]->amount, 500.f);
    EXPECT_FLOAT_EQ(materials[2]->price, 40000.f);
    EXPECT_FLOAT_EQ(materials[5]->deliveryTime, 12000.f);
    EXPECT_FLOAT_EQ(workers[4]->price, 200000.f);

    // An index outside the list still gets an answer: with these defaults 7 gives the same 50 as
    // 1, and -3 the same 0 as 0.
    EXPECT_EQ(level->getRatingThreshold(0), 0);
    EXPECT_EQ(level->getRatingThreshold(1), 50);
    EXPECT_EQ(level->getRatingThreshold(7), 50);
    EXPECT_EQ(level->getRatingThreshold(-3), 0);
}

TEST(GLevelConfiguration, EntriesOfAnotherKindReadAsZero)
{
    // Two ranges carry the same text 5000;7000 but only the vector2d one is read. The string one
    // becomes 0 and 0, not its default of 10000 and 60000, so a wrong kind replaces a default.
    RefPtr<GLevelConfiguration> level =
        readProperties("<float Name=\"DayLength\" Value=\"90\"/>"
                       "<string Name=\"BuildingsSellTime\" Value=\"5000;7000\"/>"
                       "<vector2d Name=\"BuildingsBuyRequestTime\" Value=\"5000;7000\"/>"
                       "<int Name=\"InitMoney\" Value=\"100\"/>"
                       "<string Name=\"IsSellOn\" Value=\"true\"/>"
                       "<int Name=\"Name\" Value=\"12\"/>"
                       "<string Name=\"UnlockLevels\" Value=\"4; 5\"/>");
    EXPECT_EQ(level->getDayLength(), 0) << "a float DayLength should read as 0";
    EXPECT_FLOAT_EQ(level->getSellTimeRange().X, 0.f);
    EXPECT_FLOAT_EQ(level->getSellTimeRange().Y, 0.f);
    EXPECT_FLOAT_EQ(level->getBuyRequestTimeRange().X, 5000.f);
    EXPECT_FLOAT_EQ(level->getBuyRequestTimeRange().Y, 7000.f);
    EXPECT_FLOAT_EQ(level->getInitMoney(), 0.f);
    // The default is true, so false here comes from the entry, whose text true has no effect
    // because it is a string.
    EXPECT_FALSE(level->isSellOn());
    EXPECT_EQ(level->getNumber(), 12) << "Name should take the text of any kind";
    ASSERT_EQ(level->getUnlockLevels().size(), 2u);
    // These names are split at the semicolon without trimming, so the space stays; the available
    // buildings read from the level file are trimmed.
    EXPECT_STREQ(level->getUnlockLevels()[1].c_str(), " 5");
}

TEST(GLevelConfiguration, SelfClosingListsSwallowNothingAndOffersStayFixed)
{
    // If an empty Objectives or RandomEvents were read up to a closing tag, the Properties after
    // it would be lost and DayLength would stay 60, not 45.
    RefPtr<GLevelConfiguration> level =
        readLevel("<Level><Objectives/><RandomEvents/>"
                  "<Properties><int Name=\"DayLength\" Value=\"45\"/></Properties></Level>");
    EXPECT_EQ(level->getDayLength(), 45) << "the properties after the empty lists should be read";

    // The same object is loaded a second time: offers appended on each load would come to 12.
    EXPECT_TRUE(level->load(xmlReaderOn("<Level><Properties/></Level>").get()));
    EXPECT_EQ(level->getMaterialsOffers().size(), 6u) << "reading again should not repeat the offers";

    RefPtr<GLevelConfiguration> bare = readLevel("<Level/>");
    EXPECT_EQ(bare->getWorkersOffers().size(), 5u) << "a file without properties still has the offers";
}

TEST(GLevelConfiguration, TruncatedFileKeepsWhatWasReadAndSaysSo)
{
    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    LogCapture log;
    // Objectives and Level are left open, so the load fails, but Properties was closed before the
    // cut and its day length stays.
    EXPECT_FALSE(level->load(
        xmlReaderOn("<Level><Properties><int Name=\"DayLength\" Value=\"30\"/></Properties><Objectives>").get()));
    EXPECT_TRUE(log.contains("ERR: Level configuration: the file ends before its closing Level element"));
    EXPECT_EQ(level->getDayLength(), 30);
}
