/*
 * Drives building nodes through their rules without the game: upgrades, timed features, sales,
 * neighbour effects, saving, money letters and the serve area outline. Descriptions come from
 * small XML texts, and places are put into a test level whose receiver keeps the events the
 * buildings deliver, while two tests use bare nodes. Time passes only through update, mostly in
 * steps of 50 ms, so every expected moment follows from a count of ticks. Neighbour effects are
 * not refreshed by the tests' changes themselves, so recompute runs before they are read.
 */
#include "BuildingTestLevel.h"

#include "game/level/BuildingContentNames.h"
#include "game/simulation/GGameEvents.h"

#include "engine/core/Properties.h"
#include "engine/scene/SceneManager.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

// Builds an upgrade from the XML form that the description reads, with its bonuses in the order
// income, rating, guests. That order matters to the tests, because a building takes the first
// nonzero one and leaves the rest.
RefPtr<GUniqUpgradeDescription> upgrade(const char* name, s32 income, s32 rating, s32 guests)
{
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(
        "<UniqUpgrade><Name Value=\"" + std::string(name) + "\"/><UniqUpIncomeBonus Value=\"" +
        std::to_string(income) + "\"/><UniqUpRatingBonus Value=\"" + std::to_string(rating) +
        "\"/><UniqUpGuestsBonus Value=\"" + std::to_string(guests) + "\"/></UniqUpgrade>");
    // read expects the reader to stand on the opening element, so everything before it is skipped.
    // The loop also ends at the end of the text, so a misspelt element cannot hang the test.
    while (reader->read() && reader->getNodeName() != L"UniqUpgrade") {
    }
    RefPtr<GUniqUpgradeDescription> u(new GUniqUpgradeDescription);
    u->read(reader.get());
    return u;
}

// The three upgrade sums of a building, compared together, so that a bonus landing in the wrong
// sum fails a check as surely as a wrong amount.
struct Sums {
    s32 income, rating, guests;
    bool operator==(const Sums& o) const { return income == o.income && rating == o.rating && guests == o.guests; }
};

Sums sumsOf(const GBuildingNode& b) { return Sums{b.getUniqUpIncome(), b.getUniqUpRating(), b.getUniqUpGuests()}; }

// A feature that runs DurationTime ms, recharges RechargeTime ms and pays
// serve income ("Feature1").
std::string payingFeature(s32 duration, s32 recharge)
{
    // A duration of 3000 gives an income period of 750 ms, a quarter of the run. The Feature1
    // entry is what makes the feature pay; without one it would only run and recharge.
    return "<ActiveFeature FeatureName=\"Party\" DurationTime=\"" + std::to_string(duration) + "\" RechargeTime=\"" +
           std::to_string(recharge) + "\"><Feature Type=\"Feature1\" Value=\"1\"/></ActiveFeature>";
}

} // namespace

// Adding and removing must be exact opposites. Pool carries 10, 3 and 5 but gives only its income
// of 10, and Spa carries 0, 4 and 2 but gives only its rating of 4. A removal must therefore take
// back what was given, not everything the description lists.
TEST(GBuildingNode, UniqueUpgradesAddAndRemoveExactlyTheirOwnBonusAnyNumberOfTimes)
{
    BuildingTestLevel level;
    GBuildingNode& hotel = level.addPlace(0, building("Hotel", 0, 1));
    RefPtr<GUniqUpgradeDescription> pool = upgrade("Pool", 10, 3, 5);
    RefPtr<GUniqUpgradeDescription> spa = upgrade("Spa", 0, 4, 2);
    RefPtr<GUniqUpgradeDescription> nothing = upgrade("Nothing", 0, 0, 0);

    hotel.addUniqUpgrade(spa.get());
    const Sums bought = sumsOf(hotel);
    EXPECT_TRUE(bought == (Sums{0, 4, 0})) << "only the first nonzero bonus counts";
    // Repeated so that a small error on each pass would add up. With only Spa bought, the sums go
    // from 0, 4, 0 to 10, 4, 0 and back each time, and the second removal must not take the 10
    // away again.
    for (int i = 0; i < 50; ++i) {
        // The hover preview of the panel adds and removes another upgrade.
        hotel.addUniqUpgrade(pool.get());
        EXPECT_TRUE(sumsOf(hotel) == (Sums{10, 4, 0}));
        hotel.removeUniqUpgrade(pool.get());
        EXPECT_TRUE(sumsOf(hotel) == bought) << "a preview leaves the sums exactly as they were";
        hotel.removeUniqUpgrade(pool.get());
        EXPECT_TRUE(sumsOf(hotel) == bought) << "removing an upgrade not applied changes nothing";
    }
    hotel.addUniqUpgrade(spa.get());
    EXPECT_TRUE(sumsOf(hotel) == bought) << "an upgrade applied twice counts once";
    // The list now receives Nothing and then Pool behind Spa. The second Spa added no entry, so
    // three names are expected, not four.
    hotel.addUniqUpgrade(nothing.get());
    hotel.addUniqUpgrade(pool.get());
    EXPECT_TRUE(sumsOf(hotel) == (Sums{10, 4, 0})) << "an upgrade without bonuses adds nothing";
    ASSERT_EQ(hotel.getUniqUpgrades().size(), 3u) << "but is recorded";

    // Removes the middle entry of Spa, Nothing, Pool, which shows both that the right name goes
    // and that the later one moves up without being reordered.
    hotel.removeUniqUpgrade(nothing.get());
    ASSERT_EQ(hotel.getUniqUpgrades().size(), 2u);
    EXPECT_EQ(hotel.getUniqUpgrades()[0], NameId("Spa")) << "the entry of the removed upgrade goes, the order stays";
    EXPECT_EQ(hotel.getUniqUpgrades()[1], NameId("Pool"));
    EXPECT_TRUE(hotel.hasUniqUpgrade() && hotel.hasUniqUpgrade(NameId("Pool")) && !hotel.hasUniqUpgrade(NameId("Nothing")));
    hotel.removeUniqUpgrade(spa.get());
    hotel.removeUniqUpgrade(pool.get());
    EXPECT_TRUE(sumsOf(hotel) == (Sums{0, 0, 0}));
    EXPECT_FALSE(hotel.hasUniqUpgrade());
}

// Covers a change of building that the player starts and then cancels. The restore state is taken
// at 10, 3, 7 with three names; whatever is added after it must be gone when the first description
// returns.
TEST(GBuildingNode, ACancelledChangeRestoresEveryUpgradeSumAndTheList)
{
    BuildingTestLevel level;
    RefPtr<GBuildingDescription> first = building("Hotel1", 0, 1);
    RefPtr<GBuildingDescription> second = building("Hotel2", 0, 2);
    GBuildingNode& hotel = level.addPlace(0, first);
    hotel.addUniqUpgrade(upgrade("Pool", 10, 0, 0).get());
    hotel.addUniqUpgrade(upgrade("Bar", 0, 3, 0).get());
    hotel.addUniqUpgrade(upgrade("Garden", 0, 0, 7).get());
    hotel.saveRestoreState();
    // Spa would raise the guests from 7 to 9 and the list to four names, so the checks below can
    // tell a real restore from sums that were merely left alone.
    hotel.addUniqUpgrade(upgrade("Spa", 0, 0, 2).get());
    hotel.setDescription(second.get(), false, false);
    // The second argument asks for the saved state to be brought back, so saveRestoreState has to
    // come before it. Going back is a change of description too, which is why Hotel2 becomes the
    // previous one.
    hotel.setDescription(first.get(), true, false);

    EXPECT_TRUE(sumsOf(hotel) == (Sums{10, 3, 7})) << "all three sums come back";
    ASSERT_EQ(hotel.getUniqUpgrades().size(), 3u) << "and the names, so none can be bought twice";
    EXPECT_EQ(hotel.getUniqUpgrades()[2], NameId("Garden"));
    EXPECT_EQ(hotel.getPreviousDescription()->getName(), NameId("Hotel2"));
}

// Follows one feature through its states: 0 ready, 1 running, 2 recharging. The bar's area reaches
// one cell to the right, where the hotel has 20 guests, so each payment is 20 x 2 x 0.25 = 10 and
// the whole run brings 40.
TEST(GBuildingNode, APayingFeaturePaysFourQuartersThenRechargesAndIsReadyAgain)
{
    BuildingTestLevel level;
    GBuildingNode& bar = level.addPlace(0, building("Bar", 1, 1, floatProperty("ServeBoostedIncome", 2.f),
                                                    "<Feature1ServeArea Name=\"Drinks\"><Area Value=\"1;0\"/></Feature1ServeArea>" +
                                                        payingFeature(3000, 1000)));
    level.addPlace(1, building("Hotel", 0, 1, intProperty("GuestsCount", 20)));

    EXPECT_FALSE(bar.activateFeature(1)) << "no such feature";
    ASSERT_TRUE(bar.activateFeature(0));
    EXPECT_FALSE(bar.activateFeature(0)) << "a running feature does not start again";
    EXPECT_EQ(bar.getFeatureState(0), 1);
    // The fraction counts down from a full dial, so it is 1 before the first tick.
    EXPECT_FLOAT_EQ(bar.getFeatureTimeFraction(0), 1.f);

    // 60 ticks of 50 ms are exactly the 3000 ms of the run. The last tick ends it, so the final
    // payment and the finished event must both have arrived after this loop.
    for (int tick = 0; tick < 60; ++tick)
        bar.update(50);
    const auto paid = level.receiver->of<GFeatureIncomeEvent>(EGET_FEATURE_INCOME);
    ASSERT_EQ(paid.size(), 4u) << "a quarter in, then every third, and once at the end";
    for (const GFeatureIncomeEvent* e : paid) {
        EXPECT_FLOAT_EQ(e->money, 20 * 2.f * 0.25f) << "served guests x boosted income x 0.25";
        EXPECT_EQ(e->building.get(), &bar);
    }
    const auto finished = level.receiver->of<GFeatureFinishedEvent>(EGET_FEATURE_FINISHED);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]->featureKind, 0);
    EXPECT_EQ(bar.getFeatureState(0), 2) << "recharging after its run";

    // Another 20 ticks are exactly the 1000 ms of the recharge, counted from the end of the run.
    for (int tick = 0; tick < 20; ++tick)
        bar.update(50);
    EXPECT_EQ(bar.getFeatureState(0), 0) << "ready after its recharge";
    EXPECT_EQ(level.receiver->of<GFeatureRechargedEvent>(EGET_FEATURE_RECHARGED).size(), 1u);
}

// A broken building and a paused level must each stop the timers on their own. The run has no
// length, so a single tick that got through would end it and show up at once in the state and the
// events.
TEST(GBuildingNode, FeatureTimersStandStillWhileTheBuildingDoesNotWork)
{
    BuildingTestLevel level;
    GBuildingNode& bar = level.addPlace(0, building("Bar", 1, 1, "", payingFeature(0, 500)));
    ASSERT_TRUE(bar.activateFeature(0));
    bar.setServiceState(ESV_BROKEN);
    bar.update(50);
    EXPECT_EQ(bar.getFeatureState(0), 1) << "a broken building's feature does not advance";
    EXPECT_TRUE(level.receiver->events.empty());
    // The pause goes on as the building returns to service, so this tick has only the pause to
    // hold it back, as the one before had only the breakdown.
    level.paused = true;
    bar.setServiceState(ESV_IN_SERVICE);
    bar.update(50);
    EXPECT_EQ(bar.getFeatureState(0), 1) << "nor does anything while the level is paused";

    level.paused = false;
    bar.update(50);
    // The bar has no serve area and no boosted income, so the test counts the payments and leaves
    // their amounts aside. They are delivered all the same.
    EXPECT_EQ(level.receiver->of<GFeatureIncomeEvent>(EGET_FEATURE_INCOME).size(), 2u)
        << "a run of no length ends on the first working tick and pays two quarters";
    EXPECT_EQ(bar.getFeatureState(0), 2);
}

// A running feature is not resumed by a restore; it comes back recharging for the share of the run
// already used. For 1000 ms of 4000 that is a quarter of the 2000 ms recharge, or 500. A duration
// of zero or less gives no share to work out and leaves 0.
TEST(GBuildingNode, RestoringARunningFeatureLeavesTheRechargeOfThePartUsed)
{
    struct Case {
        s32 duration, recharge, ranMs, expectedRecharge;
    } cases[] = {
        {4000, 2000, 1000, 500},
        {-1, 2000, 1000, 0},
        {0, 2000, 0, 0},
    };
    for (const Case& c : cases) {
        BuildingTestLevel level;
        RefPtr<GBuildingDescription> bar =
            building("Bar", 1, 1, "",
                     "<ActiveFeature FeatureName=\"Party\" DurationTime=\"" + std::to_string(c.duration) +
                         "\" RechargeTime=\"" + std::to_string(c.recharge) + "\"/>");
        GBuildingNode& b = level.addPlace(0, bar);
        ASSERT_TRUE(b.activateFeature(0));
        // The run of no length gets no tick, because a working tick would end it and there would
        // be no running feature left to save.
        if (c.ranMs > 0)
            b.update(static_cast<u32>(c.ranMs));
        b.saveRestoreState();
        // Bar2 has no active feature, so the building passes through a state without any feature
        // record before the first description and its one record return.
        b.setDescription(building("Bar2", 1, 2).get(), false, false);
        b.setDescription(bar.get(), true, false);
        ASSERT_EQ(b.getFeatureStates().size(), 1u);
        EXPECT_EQ(b.getFeatureState(0), 2) << "a running feature comes back recharging";
        EXPECT_EQ(b.getFeatureStates()[0].remaining, c.expectedRecharge) << "duration " << c.duration;
        EXPECT_EQ(b.getFeatureStates()[0].paysIncome, 0);
    }
}

// Runs an owned and a foreign building side by side, because the same sale timer means different
// things for them: for the owner a buyer calls when it runs out, for the other the offer ends.
TEST(GBuildingNode, SaleTimersBringBuyersAndEndOffers)
{
    BuildingTestLevel level;
    level.configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
    // Both numbers of each pair are equal, so the times and the price factor are known in advance
    // and the test does not depend on chance.
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(
        "<Level><Properties><vector2d Name=\"BuildingsBuyRequestTime\" Value=\"1000;1000\"/>"
        "<vector2d Name=\"BuildingsBuyRequestTimeWaiting\" Value=\"500;500\"/>"
        "<vector2d Name=\"BuildingsBuyRequestPriceMultiplier\" Value=\"0.9;0.9\"/>"
        "<vector2d Name=\"BuildingsSellTime\" Value=\"700;700\"/></Properties></Level>");
    ASSERT_TRUE(level.configuration->load(reader.get()));
    // The price times 0.9 is 11 249.1, which shows that the offer is rounded to thousands: 11 000
    // is expected.
    GBuildingNode& mine = level.addPlace(0, building("Hotel", 0, 1, floatProperty("SellPrice", 12499.f)));
    GBuildingNode& theirs = level.addPlace(1, building("Hotel", 0, 1, floatProperty("SellPrice", 1000.f)), false);

    EXPECT_FLOAT_EQ(mine.getSaleProgress(), 1.f) << "no sale time: the dial is full, nothing divides by 0";
    mine.setOnSale(true, 0, 1.f, false);
    theirs.setOnSale(true, 0, 1.f, false);
    EXPECT_EQ(mine.getSaleTime(), 1000);
    EXPECT_EQ(theirs.getSaleTime(), 700);
    // 21 ticks make 1050 ms, one tick past the 1000 ms request time and well past the 700 ms sale
    // time of the foreign building.
    for (int i = 0; i < 21; ++i) {
        mine.update(50);
        theirs.update(50);
    }
    EXPECT_TRUE(mine.hasBuyRequest()) << "a buyer calls after the request time";
    EXPECT_EQ(mine.getSaleTime(), 500);
    EXPECT_FLOAT_EQ(mine.getOfferFactor(), 0.9f);
    EXPECT_EQ(mine.getOfferPrice(), 11000) << "12 499 x 0.9 to the nearest thousand";
    EXPECT_FALSE(theirs.isOnSale()) << "somebody else's offer ends after its sale time";
    // 11 ticks make 550 ms, past the 500 ms a buyer waits. Only the request ends; the building
    // stays on sale and can be called about again.
    for (int i = 0; i < 11; ++i)
        mine.update(50);
    EXPECT_FALSE(mine.hasBuyRequest()) << "an unanswered buyer goes away";
    EXPECT_TRUE(mine.isOnSale());

    // Counts 60, 10, -40. The third update must leave -40 as it is, so the step below zero happens
    // once and can be noticed once.
    mine.setPurchaseCountdown(60);
    mine.update(50);
    mine.update(50);
    mine.update(50);
    EXPECT_EQ(mine.getPurchaseCountdown(), -40) << "the countdown stops at its first negative value";
}

// Both parks reach the hotel between them, A with the cell to its right and B with the cell to its
// left. They share the record name Park and the serve name Green, so their bonuses of 10 and 30
// compete and are never added to 40.
TEST(GBuildingNode, NeighbourEffectsFollowTheLevelsOrderAndTheServers)
{
    BuildingTestLevel level;
    const std::string park = "<ServeArea Name=\"Park\" IncomeBonus=\"10\" RatingBonus=\"2\" ServeIncome=\"1\">"
                             "<Area Value=\"1;0\"/></ServeArea>";
    GBuildingNode& parkA = level.addPlace(0, building("ParkA", 3, 1, "<string Name=\"ServeName\" Value=\"Green\"/>", park));
    GBuildingNode& hotel = level.addPlace(1, building("Hotel", 0, 1, floatProperty("Income", 100.f) +
                                                                      intProperty("GuestsCount", 30)));
    GBuildingNode& parkB = level.addPlace(2, building("ParkB", 3, 1, "<string Name=\"ServeName\" Value=\"Green\"/>",
                                                      "<ServeArea Name=\"Park\" IncomeBonus=\"30\"><Area Value=\"-1;0\"/></ServeArea>"));
    // Effects are worked out for all buildings at once, after the last place exists. A comes first
    // in the level, so the hotel's income is 100 plus 10 percent, and A earns 30 guests x 1.
    level.recompute();
    EXPECT_FLOAT_EQ(hotel.getIncomeBonusPercent(), 10.f) << "a record name counts once: the first in the level's order";
    EXPECT_FLOAT_EQ(hotel.getIncome(), 110.f);
    EXPECT_FLOAT_EQ(parkA.getAreaIncome(parkA.getDescription()), 30.f) << "the hotel's guests x ServeIncome";
    EXPECT_EQ(parkA.getServedGuests(parkA.getDescription()), 30);

    // A claim sets which building serves the hotel under that serve name and overrides the level's
    // order. It shows in the bonuses only after the next recompute, and the release below is its
    // exact opposite.
    parkB.claimServedNeighbours();
    level.recompute();
    EXPECT_FLOAT_EQ(hotel.getIncomeBonusPercent(), 30.f) << "park B serves the hotel with Green now: only its record counts";
    EXPECT_EQ(parkA.getAreaIncome(parkA.getDescription()), 0.f) << "nor does it earn from the hotel's guests";
    parkB.releaseServedNeighbours();
    level.recompute();
    EXPECT_FLOAT_EQ(hotel.getIncomeBonusPercent(), 10.f);

    parkA.setServiceState(ESV_DIRTY);
    level.recompute();
    EXPECT_FLOAT_EQ(hotel.getIncomeBonusPercent(), 30.f) << "a dirty park gives its broken value (0) and B's counts";
}

// Saves a building and loads it into a new place of another level, so nothing can come back except
// through the properties. The save holds names of descriptions, not their contents, which is why
// loading needs the catalogue.
TEST(GBuildingNode, SavedProgressKeepsEveryUpgradeAndReadsOldSaves)
{
    RefPtr<GBuildingsConfiguration> catalogue(new GBuildingsConfiguration);
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(
        "<BuildingsConfiguration><Building><Properties><string Name=\"Name\" Value=\"Hotel1\"/>"
        "<int Name=\"Level\" Value=\"1\"/></Properties>" +
        payingFeature(3000, 1000) +
        "</Building><Building><Properties><string Name=\"Name\" Value=\"BuildingPlace\"/></Properties></Building>"
        "</BuildingsConfiguration>");
    ASSERT_TRUE(catalogue->load(reader.get()));
    BuildingTestLevel level;
    GBuildingNode& hotel = level.addPlace(0, building("BuildingPlace", 0, 0));
    hotel.setDescription(catalogue->findBuilding(NameId("Hotel1")), false, false);
    hotel.addUniqUpgrade(upgrade("Pool", 10, 0, 0).get());
    hotel.addUniqUpgrade(upgrade("Bar", 0, 3, 0).get());
    // Taken after both upgrades and before the feature starts, so the restore copies hold the sums
    // 10, 3, 0 that the end of the round trip checks.
    hotel.saveRestoreState();
    ASSERT_TRUE(hotel.activateFeature(0));
    hotel.setCanBeBroken(false);

    RefPtr<Properties> saved(new Properties);
    hotel.saveProgress(*saved);
    EXPECT_EQ(saved->getString("B"), "Hotel1");
    EXPECT_EQ(saved->getString("OB"), "BuildingPlace");
    // State 1 for running, 3000 ms left, 750 ms between payments, and 1 because it pays income.
    EXPECT_EQ(saved->getString("AF1"), "1;3000;750;1");
    EXPECT_EQ(saved->getInt("UniqUpIncome"), 10);
    EXPECT_EQ(saved->getInt("UniqUpRating"), 3) << "every nonzero sum is saved";
    EXPECT_EQ(saved->getString("UniqUpgrades"), "Pool;Bar");
    EXPECT_EQ(saved->getString("CanBeBroken"), "0");
    // A negative index means the key is absent: a building that is not on sale writes no sale
    // entry.
    EXPECT_LT(saved->findIndex("SaleMode"), 0);

    BuildingTestLevel resumed;
    GBuildingNode& again = resumed.addPlace(0, building("BuildingPlace", 0, 0));
    again.loadProgress(*saved, *catalogue);
    EXPECT_EQ(again.getDescription()->getName(), NameId("Hotel1"));
    EXPECT_TRUE(sumsOf(again) == (Sums{10, 3, 0}));
    EXPECT_TRUE(again.hasUniqUpgrade(NameId("Bar")));
    EXPECT_EQ(again.getFeatureState(0), 1);
    EXPECT_EQ(again.getFeatureStates()[0].incomePeriod, 750);
    EXPECT_FALSE(again.getCanBeBroken());
    // Leaves Hotel1 and returns with a restore. The second building never called saveRestoreState,
    // so the sums can only come from the copies in the save.
    again.setDescription(catalogue->findBuilding(NameId("BuildingPlace")), false, false);
    again.setDescription(catalogue->findBuilding(NameId("Hotel1")), true, false);
    EXPECT_TRUE(sumsOf(again) == (Sums{10, 3, 0})) << "the restore copies were saved as well";

    // A save with a single sum and no list of names, plus two damaged entries. Each bad entry must
    // cost only itself: loading goes on, a default stands in, and the log names the problem.
    RefPtr<Properties> old(new Properties);
    old->addString("B", "Hotel1");
    old->addString("Own", "1");
    old->addString("UniqUpRating", "4");
    old->addString("St", "9");
    old->addString("AF1", "7;1;1;1");
    BuildingTestLevel oldLevel;
    GBuildingNode& fromOld = oldLevel.addPlace(0, building("BuildingPlace", 0, 0));
    enginetest::LogCapture log;
    fromOld.loadProgress(*old, *catalogue);
    EXPECT_TRUE(sumsOf(fromOld) == (Sums{0, 4, 0})) << "an old save with one sum loads as before";
    EXPECT_EQ(fromOld.getState(), EBS_IDLE) << "an unknown state keeps the default";
    EXPECT_EQ(fromOld.getFeatureState(0), 0) << "a bad feature record is left out";
    EXPECT_NE(log.text().find("unknown building state 9"), std::string::npos);
    EXPECT_NE(log.text().find("bad feature record"), std::string::npos);
}

// A place may leave the tree while an event about it still waits in the queue. The event must hold
// a reference of its own, or the parent would be handed a building that is already destroyed.
TEST(GBuildingNode, AQueuedEventKeepsItsBuildingAliveUntilItArrives)
{
    struct Parent : BaseNode {
        Parent() : BaseNode(ContentId(), nullptr, nullptr) {}
        bool onEvent(CEvent* event) override
        {
            // Other events are refused, so the values below can only come from the queued one.
            // They are copied here because the building may go as soon as the event does.
            if (event->getTypeId() != EGET_REPAIR_FINISHED)
                return false;
            const auto* repaired = static_cast<GRepairFinishedEvent*>(event);
            seenName = repaired->building.get()->getName();
            seenCount = repaired->building.get()->getReferenceCount();
            return true;
        }
        NameId seenName;
        s32 seenCount = 0;
    };
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    RefPtr<Parent> parent(new Parent);
    manager->addChild(parent.get());
    RefPtr<GBuildingNode> place(new GBuildingNode(ContentId(), parent.get(), nullptr));
    // The place was built without a manager. Setting it on the parent once the place is attached
    // lets the place post to the queue that update serves.
    parent->setSceneManager(manager.get(), nullptr);
    place->setName(NameId("Place7"));
    {
        // The local reference to the event ends with this block, so from there on the queue alone
        // keeps the event, and the event the building.
        RefPtr<CEvent> repaired(new GRepairFinishedEvent(place.get()));
        place->postEventToParent(GAME_EVENT_PHASE, repaired.get());
    }
    // The level goes: its places leave the tree before the queue is served.
    parent->removeChild(place.get());
    // The parent has let go, so the two references are the local one and the event's. After the
    // reset only the event's is left, which is the 1 seen on arrival.
    const s32 heldByEvent = place->getReferenceCount();
    place.reset();
    manager->update(0);
    EXPECT_EQ(heldByEvent, 2) << "the queued event holds its own reference";
    EXPECT_EQ(parent->seenName, NameId("Place7")) << "the building is alive when its event arrives";
    EXPECT_EQ(parent->seenCount, 1);
}

// What makes a child a letter is the money letter in its user data, not its name. The third child
// is called MoneyLetter but carries none, so it must stay although it reaches the same state.
TEST(GBuildingNode, LettersOfEveryTemplateAreRemovedWhenTheyDisappear)
{
    RefPtr<GBuildingNode> place(new GBuildingNode(ContentId(), nullptr, nullptr));
    struct Child {
        const char* name;
        bool letter;
        bool removed;
    } children[] = {{"MoneyLetter", true, true}, {"MoneyLetterUp", true, true}, {"MoneyLetter", false, false}};
    std::vector<BaseNode*> nodes;
    for (const Child& c : children) {
        BaseNode* child = new BaseNode(ContentId(), place.get(), nullptr);
        // The parent holds the child, so the reference from new is given up here and removal from
        // the place can really free it. The plain pointers in nodes are therefore used only before
        // their own child is removed.
        child->drop();
        child->setName(NameId(c.name));
        if (c.letter)
            child->setUserData(RefPtr<GMoneyLetter>(new GMoneyLetter(100.f, 1000, place.get())).get());
        nodes.push_back(child);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        // The second letter ends in the other vanishing state, so both state names are shown to
        // remove a letter.
        RefPtr<CEventStateReached> reached(new CEventStateReached(nodes[i], i == 1 ? NameId("DisappearHit") : NameId("Disappear")));
        EXPECT_EQ(place->onStateReached(reached.get()), children[i].removed) << children[i].name;
    }
    ASSERT_EQ(place->getChildCount(), 1u) << "a jackpot letter leaves like a plain one; other children stay";
    EXPECT_FALSE(GBuildingNode::isMoneyLetter(place->getChild(0)));
}

// The palace stands at place 9, outside the park's three cells, and covers places 1 and 2 inside
// them. If each covered place stood for it, its 50 guests would count twice and the park would
// earn 110 instead of 60.
TEST(GBuildingNode, AreaSearchesCountTheOccupyingBuildingOnceForItsPlaces)
{
    BuildingTestLevel level;
    RefPtr<GBuildingDescription> lot = building("BuildingPlace", 0, 0);
    GBuildingNode& park = level.addPlace(0, building("Park", 3, 1, "",
                                                     "<ServeArea Name=\"Park\" ServeIncome=\"1\"><Area Value=\"1;0\"/>"
                                                     "<Area Value=\"2;0\"/><Area Value=\"3;0\"/></ServeArea>"));
    GBuildingNode& under1 = level.addPlace(1, lot);
    GBuildingNode& under2 = level.addPlace(2, lot);
    GBuildingNode& hotel = level.addPlace(3, building("Hotel", 0, 1, intProperty("GuestsCount", 10)));
    GBuildingNode& palace = level.addPlace(9, building("Palace", 0, 1, intProperty("GuestsCount", 50)));
    under1.setCoveredByOccupier(true);
    under2.setCoveredByOccupier(true);
    level.occupier = &palace;

    core::array<GBuildingNode*> area;
    park.getBuildingsInServeArea(park.getDescription(), area);
    ASSERT_EQ(area.size(), 3u);
    EXPECT_EQ(area[0], &palace) << "the first covered place counts the occupying building";
    EXPECT_EQ(area[1], &under2) << "later covered places are not replaced";
    EXPECT_EQ(area[2], &hotel);
    EXPECT_FLOAT_EQ(park.getAreaIncome(park.getDescription()), 60.f) << "the palace's 50 guests and the hotel's 10";
    // The same array is passed again and ends with 4 entries, not 7, so the search empties it
    // first. The fourth entry comes from the highlight mode, which adds the palace without giving
    // up a covered place.
    park.getBuildingsInServeArea(park.getDescription(), area, -1, true);
    EXPECT_EQ(area.size(), 4u) << "a highlight shows every place under the occupying building";
}

// The outline is meant to run around the whole area, so an edge between two neighbouring cells is
// dropped from both. Edges are matched by position with some tolerance, because places are not
// laid out on an exact grid.
TEST(GBuildingNode, TheServeAreaOutlineLeavesOutTheEdgesOfNeighbouringCells)
{
    BuildingTestLevel level;
    GBuildingNode& park = level.addPlace(0, building("Park", 3, 1, "",
                                                     "<ServeArea Name=\"Park\" IncomeBonus=\"5\"><Area Value=\"1;0\"/>"
                                                     "<Area Value=\"2;0\"/><Area Value=\"1;1\"/></ServeArea>"));
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1);
    const struct {
        s32 place;
        // Cells 1 and 2 meet exactly at x = 200. Cell 7 lies below cell 1, shifted by 5 and with a
        // gap of 10, which still counts as touching. Cells 2 and 7 meet only near a corner and
        // share no edge.
        f32 x, y;
    } cells[] = {{1, 100.f, 0.f}, {2, 200.f, 0.f}, {7, 105.f, 110.f}};
    for (const auto& c : cells) {
        GBuildingNode& b = level.addPlace(c.place, hotel);
        b.setPosition(core::vector3df(c.x, c.y, 0.f));
        b.setBounds(core::vector3df(100.f, 100.f, 0.f));
    }
    park.showServeAreaEffects(park.getDescription(), false, true, -1);
    EXPECT_EQ(park.getShownEffectsName(), NameId("Park"));
    EXPECT_EQ(park.getServeAreaOutline().size(), 12u - 4u)
        << "three cells give twelve edges; the two shared ones (within 20 units) leave, each pair";
    park.clearAllHighlights();
    EXPECT_TRUE(park.getServeAreaOutline().empty());

    // The configuration must be set before the truck station is added, because addPlace hands it
    // to the node at that moment; the places added earlier keep none.
    level.configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
    level.configuration->getModifiers().truckStationRemovesPollution = true;
    GBuildingNode& truck = level.addPlace(8, building("TruckStation", 5, 1));
    // Put in service so that the modifier, and not a building out of work, is the reason that
    // nothing is shown.
    truck.setServiceState(ESV_IN_SERVICE);
    truck.showServeAreaEffects(truck.getDescription(), false, true, -1);
    EXPECT_EQ(truck.getShownEffectsName(), NameId()) << "a truck station that removes pollution shows nothing";
}
