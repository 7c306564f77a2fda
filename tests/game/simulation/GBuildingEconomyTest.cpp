/*
 * Checks the rules that turn a building's description, the level's modifiers and its neighbours
 * into income, guests, rating, price and similar figures. Small helpers put together XML text and
 * load it through read() and load(), so a case names only the properties it needs. The tests then
 * set modifier fields directly on the loaded configuration, call a function with its terms and
 * compare the result with a number worked out by hand. Neighbour effects work differently: one
 * GNeighbourEffects object gathers sums over several calls, so the order of calls matters there
 * and reset() has to separate the cases.
 */
#include "game/simulation/GBuildingEconomy.h"

#include "game/simulation/GLevelConfiguration.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace game;
using enginetest::xmlReaderOn;

namespace {

// A description read from its <Building> element.
RefPtr<GBuildingDescription> building(const std::string& xml)
{
    RefPtr<XmlReader> reader = xmlReaderOn(xml);
    // Moves the reader onto the element before the description reads from it. The loop also ends
    // when the input does, so the text has to contain a Building element for the result to mean
    // anything.
    while (reader->read() && reader->getNodeName() != L"Building") {
    }
    RefPtr<GBuildingDescription> description(new GBuildingDescription);
    description->read(reader.get());
    return description;
}

// A description with the named typed properties and serve areas.
RefPtr<GBuildingDescription> building(const char* name, s32 type, s32 level, const std::string& properties = "",
                                      const std::string& areas = "")
{
    // The extra texts are pasted in unescaped and must be whole XML elements: properties go inside
    // the Properties element, areas after it as direct children of Building. The one-argument
    // overload then parses the result.
    return building("<Building><Properties><string Name=\"Name\" Value=\"" + std::string(name) +
                    "\"/><int Name=\"Type\" Value=\"" + std::to_string(type) + "\"/><int Name=\"Level\" Value=\"" +
                    std::to_string(level) + "\"/>" + properties + "</Properties>" + areas + "</Building>");
}

// std::to_string() writes six decimals, so 5 becomes 5.000000 and anything finer than a millionth
// is lost.
std::string floatProperty(const char* name, f32 value)
{
    return "<float Name=\"" + std::string(name) + "\" Value=\"" + std::to_string(value) + "\"/>";
}

RefPtr<GLevelConfiguration> configuration(const std::string& properties = "")
{
    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    RefPtr<XmlReader> reader = xmlReaderOn("<Level><Properties>" + properties + "</Properties></Level>");
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void. A failed load is reported and the test goes on with the configuration as it
    // is.
    EXPECT_TRUE(level->load(reader.get()));
    return level;
}

} // namespace

TEST(GBuildingEconomy, IncomeIsAreaIncomePlusTheBonusedIncomeAndNeverNegative)
{
    // The bonus is a percentage on the building's own income only: 100 + 200 x 1.5 = 400 in the
    // first case. A bonus of -150 would give -100 and stops at 0. At level 0 or below nothing is
    // earned, not even the area income of 100.
    struct Case {
        s32 level;
        f32 income, area, bonus, expected;
    } cases[] = {
        {1, 200.f, 100.f, 50.f, 400.f}, {2, 200.f, 0.f, -25.f, 150.f}, {1, 200.f, 0.f, -150.f, 0.f},
        {0, 200.f, 100.f, 50.f, 0.f},   {-1, 200.f, 0.f, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        RefPtr<GBuildingDescription> d = building("Hotel", 0, c.level, floatProperty("Income", c.income));
        EXPECT_FLOAT_EQ(computeIncome(d.get(), c.area, c.bonus), c.expected) << "level " << c.level << " bonus " << c.bonus;
    }
    EXPECT_EQ(computeIncome(nullptr, 100.f, 0.f), 0.f) << "no description earns nothing";
}

TEST(GBuildingEconomy, GuestsTakeTheUpgradeTheMultiplierTheAddedAndTheLevelFactor)
{
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1, "<int Name=\"GuestsCount\" Value=\"10\"/>");
    RefPtr<GBuildingDescription> shop = building("Shop", 1, 1, "<int Name=\"GuestsCount\" Value=\"10\"/>");
    RefPtr<GLevelConfiguration> plain = configuration();
    RefPtr<GLevelConfiguration> factor = configuration();
    // The two configurations with a factor differ only in onlyOurHotelsGuests, so the calls below
    // can tell the factor itself from the ownership condition.
    factor->getModifiers().guestsFactor = 1.5f;
    RefPtr<GLevelConfiguration> ours = configuration();
    ours->getModifiers().guestsFactor = 1.5f;
    ours->getModifiers().onlyOurHotelsGuests = true;

    GGuestsTerms terms;
    terms.uniqUpGuests = 2;
    terms.guestsMulPercent = 50.f;
    terms.guestsAdd = 3;
    GGuestsTerms minus;
    minus.guestsAdd = -40;

    // Both the configuration and the terms may be null; each then adds nothing to the count.
    EXPECT_EQ(computeGuestsCount(*hotel, nullptr, nullptr), 10) << "the catalogue's count alone";
    EXPECT_EQ(computeGuestsCount(*hotel, plain.get(), &terms), 21) << "(10 + 2) x 1.5 rounded, plus 3";
    // The factor works on the finished count, added guests included: 21 x 1.5 = 31.5, rounded up
    // to 32.
    EXPECT_EQ(computeGuestsCount(*hotel, factor.get(), &terms), 32) << "21 x 1.5 rounded for a hotel";
    EXPECT_EQ(computeGuestsCount(*shop, factor.get(), &terms), 21) << "the level factor is for hotels only";
    EXPECT_EQ(computeGuestsCount(*hotel, ours.get(), &terms), 21) << "only the player's hotels get the factor";
    // The same terms gave 21 a line above, so ownership alone brings the factor in.
    terms.owned = true;
    EXPECT_EQ(computeGuestsCount(*hotel, ours.get(), &terms), 32);
    // 10 - 40 would be -30.
    EXPECT_EQ(computeGuestsCount(*hotel, plain.get(), &minus), 0) << "never below 0";
}

TEST(GBuildingEconomy, RatingCountsTheDescriptionOnlyForAnOwnedBuildingOffSale)
{
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1, floatProperty("Rating", 5.f));
    RefPtr<GBuildingDescription> special = building("Casino", 4, 1, floatProperty("Rating", 5.f));
    RefPtr<GBuildingDescription> empty = building("BuildingPlace", 0, 0, floatProperty("Rating", 5.f));
    RefPtr<GLevelConfiguration> level = configuration();
    level->getModifiers().ratingIncrease = 2.f;
    level->getModifiers().onlyOurHotelsRating = true;

    // Going by the cases, the terms are in order: place visible, upgrade rating, neighbours'
    // rating, owned, on sale, working. The first case adds up to 5 + 1 + 2 + 2 = 10. The working
    // special building gets 5 and not 7, because the level's 2 is for hotels. The last case would
    // be 5 - 30 + 2 = -23 and stops at 0.
    struct Case {
        const char* what;
        const GBuildingDescription* description;
        GRatingTerms terms;
        f32 expected;
    } cases[] = {
        {"owned hotel: own, upgrade, neighbours and the level", hotel.get(), {true, 1, 2, true, false, false}, 10.f},
        {"not owned: no own rating nor the owners' level rating", hotel.get(), {true, 1, 2, false, false, false}, 3.f},
        {"on sale: no own rating", hotel.get(), {true, 0, 0, true, true, false}, 2.f},
        {"special building not working: no own rating", special.get(), {true, 0, 0, true, false, false}, 0.f},
        {"special building working", special.get(), {true, 0, 0, true, false, true}, 5.f},
        {"empty place: only the sums", empty.get(), {true, 1, 1, true, false, false}, 2.f},
        {"hidden place: nothing", hotel.get(), {false, 1, 2, true, false, true}, 0.f},
        {"negative sums stop at 0", hotel.get(), {true, 0, -30, true, false, false}, 0.f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(computeRating(c.description, level.get(), c.terms), c.expected) << c.what;
}

TEST(GBuildingEconomy, PriceOwnedNotOwnedAndOnSaleAndTheOfferToTheNearestThousand)
{
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1, floatProperty("SellPrice", 1000.f));
    RefPtr<GLevelConfiguration> level = configuration();
    // A reference into the configuration, so the flags set further down also change what the later
    // computePrice() calls see.
    GModifierAccumulator& m = level->getModifiers();
    m.ownedPriceBonus = 10.f;
    m.buyPriceDiscount = 20.f;
    m.buyNotForSalePriceBonus = 30.f;

    // Percentages are summed before they are applied, not multiplied one after another. Owned:
    // 1000 x (1 + (10 + 5) / 100) = 1150. Not owned and not on sale: -20 + 30 leaves +10, so 1100,
    // and the neighbours' 5 does not count. The last term, 40, is the income bonus, which has no
    // effect until both flags below are set.
    struct Case {
        const char* what;
        GPriceTerms terms;
        f32 expected;
    } cases[] = {
        {"owned: owned bonus and neighbours", {true, true, false, 5.f, 40.f}, 1150.f},
        {"not owned, not on sale: discount and not-for-sale bonus", {true, false, false, 5.f, 40.f}, 1100.f},
        {"not owned, on sale: the discount", {true, false, true, 5.f, 40.f}, 800.f},
        {"another description: the catalogue's price", {false, true, false, 5.f, 40.f}, 1000.f},
        {"negative percent stops at 0", {true, true, false, -500.f, 0.f}, 0.f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(computePrice(*hotel, level.get(), c.terms), c.expected) << c.what;
    // Without a configuration the neighbours' 5 percent is left out too; otherwise this would be
    // 1050.
    EXPECT_FLOAT_EQ(computePrice(*hotel, nullptr, cases[0].terms), 1000.f) << "no configuration, no level terms";
    m.reAgencyOnTheLevel = true;
    m.incomeBonusAffectsSellPrice = true;
    // The percentages are now 10 + 5 + 40 = 55.
    EXPECT_FLOAT_EQ(computePrice(*hotel, level.get(), cases[0].terms), 1550.f) << "the income bonus counts as well";

    // The price is multiplied by the second argument and then rounded to thousands, with an exact
    // half going up: 12499 falls to 12000, 12500 rises to 13000.
    EXPECT_EQ(roundOfferPrice(12499.f, 1.f), 12000);
    EXPECT_EQ(roundOfferPrice(12500.f, 1.f), 13000);
    EXPECT_EQ(roundOfferPrice(20000.f, 0.8f), 16000);
    EXPECT_EQ(roundOfferPrice(400.f, 1.f), 0) << "below half a thousand nothing is offered";
}

TEST(GBuildingEconomy, WorkersCostsLoseTheLevelsReductionDownToOne)
{
    RefPtr<GBuildingDescription> d = building("Hotel", 0, 1,
                                              "<int Name=\"BuildWorkersCost\" Value=\"5\"/>"
                                              "<int Name=\"DestroyWorkersCost\" Value=\"0\"/>");
    RefPtr<GLevelConfiguration> level = configuration();
    EXPECT_EQ(d->getBuildWorkersCost(nullptr), 5);
    // The lower limit of 1 belongs to the reduction, so a cost of 0 stays 0 when no configuration
    // is given.
    EXPECT_EQ(d->getDestroyWorkersCost(nullptr), 0) << "without a configuration the cost itself";
    level->getModifiers().workersCostReduction = 1.5f;
    EXPECT_EQ(d->getBuildWorkersCost(level.get()), 3) << "5 - 1.5 truncated";
    // The limit can also raise a cost: 0 - 1.5 is below 1, so a free demolition costs one worker
    // here.
    EXPECT_EQ(d->getDestroyWorkersCost(level.get()), 1) << "never below 1 with a configuration";
    level->getModifiers().workersCostReduction = 9.f;
    EXPECT_EQ(d->getBuildWorkersCost(level.get()), 1);
}

TEST(GBuildingEconomy, ServeAreaPointsCoverPlacesOnTheSixColumnGrid)
{
    // Places are numbered row by row, six to a row, so place 7 is row 1, column 1, and (-1, -1)
    // from it reaches place 0. A step over the side must not wrap round: 5 is the last column of
    // row 0 and 6 the first of row 1, so neither covers the other. A point between places covers
    // nothing, and -1 is no place, even when server and target are both -1.
    struct Case {
        s32 server;
        core::vector2df point;
        s32 target;
        bool covers;
    } cases[] = {
        {7, {1.f, 0.f}, 8, true},   {7, {0.f, 1.f}, 13, true},  {7, {-1.f, -1.f}, 0, true},
        {5, {1.f, 0.f}, 6, false},  {6, {-1.f, 0.f}, 5, false}, {7, {0.5f, 0.f}, 8, false},
        {-1, {0.f, 0.f}, -1, false}, {7, {0.f, 0.f}, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serveAreaPointCovers(c.server, c.point, c.target), c.covers)
            << c.server << " + (" << c.point.X << ", " << c.point.Y << ") -> " << c.target;
}

TEST(GBuildingEconomy, NeighbourEffectsCountARecordNameOnceAndHonourTheServers)
{
    const std::string park = "<ServeArea Name=\"Park\" IncomeBonus=\"10\" BrokenIncomeBonus=\"-5\" RatingBonus=\"2\" "
                             "BrokenRatingBonus=\"-1\" GuestsAddBonus=\"3\" GuestsMulBonus=\"20\" "
                             "SellPriceBonus=\"4\" JackpotBonus=\"6\"/>";
    // Both parks carry the same record name, Park, and the same service name, Green. The first
    // decides what counts once, the second which neighbour serves.
    RefPtr<GBuildingDescription> parkA = building("ParkA", 3, 1, "<string Name=\"ServeName\" Value=\"Green\"/>", park);
    RefPtr<GBuildingDescription> parkB = building("ParkB", 3, 1, "<string Name=\"ServeName\" Value=\"Green\"/>", park);
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1);
    RefPtr<GBuildingDescription> station = building("Station", 18, 1);
    RefPtr<GBuildingDescription> lot = building("BuildingPlace", 0, 0);
    // Only the addresses of these are used, as the identities of the two neighbours.
    int a = 0, b = 0;
    const GNeighbourSource first{&a, parkA.get(), 0, 0, true};
    const GNeighbourSource second{&b, parkB.get(), 0, 0, true};
    // Refers into parkA's description, which has to stay alive as long as the record is used.
    const GServeAreaDescription& record = parkA->getServeAreas()[0];
    GNeighbourMaps noServers;

    GNeighbourEffects effects;
    const GEffectReceiver owned{hotel.get(), true};
    effects.applyRecord(record, first, owned, noServers, nullptr);
    effects.applyRecord(parkB->getServeAreas()[0], second, owned, noServers, nullptr);
    // Adding both parks would give 20.
    EXPECT_FLOAT_EQ(effects.incomeBonusPercent, 10.f) << "one record name counts once";
    EXPECT_EQ(effects.ratingAdd, 2);
    EXPECT_EQ(effects.guestsAdd, 3);
    EXPECT_FLOAT_EQ(effects.guestsMulPercent, 20.f);
    EXPECT_FLOAT_EQ(effects.sellPriceBonusPercent, 4.f);
    EXPECT_FLOAT_EQ(effects.jackpotBonus, 6.f);
    EXPECT_EQ(effects.countedRecords.find(ENE_INCOME, NameId("Park")), &a) << "the first visited neighbour counts";

    // Names the second park as the server of Green for every kind of effect, so the first park's
    // record must be passed over.
    GNeighbourMaps servedByB;
    for (u32 kind = 0; kind < ENE_COUNT; ++kind)
        servedByB.insertFirst(kind, NameId("Green"), &b);
    // Clears the sums and the counted names. Without it Park would still be counted, and the zeros
    // below would prove nothing about the servers.
    effects.reset();
    effects.applyRecord(record, first, owned, servedByB, nullptr);
    EXPECT_EQ(effects.incomeBonusPercent, 0.f) << "another neighbour serves this service";
    EXPECT_EQ(effects.ratingAdd, 0);

    // In the neighbour's terms the third value marks work in progress and the fourth a breakdown.
    // A broken park gives its Broken values, -5 and -1, and no sell price bonus, for which the
    // record has no broken value. The last two receivers are owned and still get neither rating
    // nor sell price, so it is their type or level that shuts them out.
    struct Case {
        const char* what;
        GNeighbourSource neighbour;
        GEffectReceiver receiver;
        f32 income;
        s32 rating;
        f32 sell;
    } cases[] = {
        {"broken neighbour: broken values", {&a, parkA.get(), 0, 1, false}, {hotel.get(), true}, -5.f, -1, 0.f},
        {"neighbour under work: nothing", {&a, parkA.get(), 1, 0, false}, {hotel.get(), true}, 0.f, 0, 0.f},
        {"not owned: no sell price", first, {hotel.get(), false}, 10.f, 2, 0.f},
        {"Type 18: only the income", first, {station.get(), true}, 10.f, 0, 0.f},
        {"empty hotel place: only the income", first, {lot.get(), true}, 10.f, 0, 0.f},
    };
    for (const Case& c : cases) {
        // One object serves all the cases, and the record has the same name in each; without a
        // reset only the first case would count.
        effects.reset();
        effects.applyRecord(record, c.neighbour, c.receiver, noServers, nullptr);
        EXPECT_FLOAT_EQ(effects.incomeBonusPercent, c.income) << c.what;
        EXPECT_EQ(effects.ratingAdd, c.rating) << c.what;
        EXPECT_FLOAT_EQ(effects.sellPriceBonusPercent, c.sell) << c.what;
    }
}

TEST(GBuildingEconomy, TheTruckStationClearsOnlyTheNegativesGatheredBeforeIt)
{
    RefPtr<GBuildingDescription> factory = building(
        "Factory", 8, 1, "", "<ServeArea Name=\"Smoke\" IncomeBonus=\"-10\"/>");
    RefPtr<GBuildingDescription> mill = building("Mill", 9, 1, "", "<ServeArea Name=\"Dust\" IncomeBonus=\"-4\"/>");
    RefPtr<GBuildingDescription> truck = building("TruckStation", 5, 1);
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1);
    GModifierAccumulator modifiers;
    modifiers.truckStationRemovesPollution = true;
    int f = 0, t = 0, m = 0;
    GNeighbourMaps servers;
    const GEffectReceiver receiver{hotel.get(), true};

    GNeighbourEffects effects;
    effects.applyRecord(factory->getServeAreas()[0], {&f, factory.get(), 0, 0, true}, receiver, servers, &modifiers);
    // Closes the visit to the truck station, which has no records of its own. The -10 gathered so
    // far is wiped here, but no flag is left behind to stop later negatives, so the result depends
    // on the order in which neighbours are visited.
    effects.finishNeighbour({&t, truck.get(), 0, 0, true}, receiver, &modifiers);
    EXPECT_EQ(effects.incomeBonusPercent, 0.f) << "the earlier pollution is cleared";
    effects.applyRecord(mill->getServeAreas()[0], {&m, mill.get(), 0, 0, true}, receiver, servers, &modifiers);
    EXPECT_FLOAT_EQ(effects.incomeBonusPercent, -4.f) << "a later one stays";

    // The station counts as a negative neighbour itself, although it removes pollution.
    EXPECT_TRUE(isNegativeNeighbour(*truck) && isNegativeNeighbour(*factory) && isNegativeNeighbour(*mill));
    EXPECT_FALSE(isNegativeNeighbour(*hotel));
}

TEST(GBuildingEconomy, LevelIncomeBonusTermsAndTheKillOfNegatives)
{
    RefPtr<GLevelConfiguration> level = configuration(
        "<float Name=\"IncomeBonus1\" Value=\"7\"/><float Name=\"IncomeBonus2\" Value=\"-9\"/>"
        "<string Name=\"PyramidIncomeBonusPlaces\" Value=\"Place1;Place2\"/>"
        "<float Name=\"StationIncomeBonus1\" Value=\"3\"/>"
        "<string Name=\"StationIncomeBonus1BuildingTypes\" Value=\"Hotel\"/>");
    // These fields are set after loading and add to the level's own properties instead of
    // replacing them: the station term for the hotel is 3 from the XML plus 1 from here.
    GModifierAccumulator& m = level->getModifiers();
    m.pyramidIncomeBonus = 5.f;
    m.stationIncomeBonus1 = 1.f;
    m.aquaParkIncomeBonus = 2.f;
    m.prIncomeBonus = 4.f;
    m.selfIncomeBonus = 11.f;
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1);
    RefPtr<GBuildingDescription> self = building("Self", 14, 1);
    RefPtr<GBuildingDescription> pool = building("Pool", 19, 1);

    // The terms are the place name, a sign and the unique upgrades' bonus. A sign of 1 picks
    // IncomeBonus1 (7), -1 picks IncomeBonus2 (-9) and 0 neither. Place1 is on the pyramid list
    // and brings 5, the station gives 4, the aqua park 2, the PR bonus 4 and the upgrades 6, 28 in
    // all.
    EXPECT_FLOAT_EQ(addLevelIncomeBonus(0.f, *hotel, level.get(), {NameId("Place1"), 1, 6}), 5 + 4 + 2 + 4 + 7 + 6);
    // Type 14 gets the self bonus of 11. Place9 is not on the pyramid list and the station term is
    // limited to Hotel, so neither counts.
    EXPECT_FLOAT_EQ(addLevelIncomeBonus(0.f, *self, level.get(), {NameId("Place9"), -1, 0}), 2 + 4 - 9 + 11);
    // Type 19 goes without the aqua park's 2, which leaves the PR bonus alone.
    EXPECT_FLOAT_EQ(addLevelIncomeBonus(0.f, *pool, level.get(), {NameId("Place9"), 0, 0}), 4.f) << "no aqua park";
    EXPECT_FLOAT_EQ(addLevelIncomeBonus(-3.f, *hotel, nullptr, {NameId("Place1"), 1, 2}), -1.f)
        << "without a configuration only the unique upgrades";
    m.killMinusIncomeBonus = 1;
    // The negative is removed from the final sum and not from the starting value: -30 + 4 + 2 + 4
    // = -20 becomes 0, while clearing -30 first would have left 10.
    EXPECT_EQ(addLevelIncomeBonus(-30.f, *hotel, level.get(), {NameId("Place9"), 0, 0}), 0.f);
}

TEST(GBuildingEconomy, JackpotLettersAndFeatureIncome)
{
    EXPECT_FLOAT_EQ(jackpotLetterMoney(1000.f, 0.5f), 600.f) << "100 x floor(1000 x 0.01 x 0.5 + 1)";
    // The 1 added before the floor guarantees one step of 100 even with no income.
    EXPECT_FLOAT_EQ(jackpotLetterMoney(0.f, 3.f), 100.f);
    // A quarter of the product: 30 x 2 / 4.
    EXPECT_FLOAT_EQ(featureIncomeQuarter(30, 2.f), 15.f);
    // 5 x 2.3 = 11.5 comes out as the whole number 12.
    EXPECT_FLOAT_EQ(featureServeIncome(5, 2.3f), 12.f);
}
