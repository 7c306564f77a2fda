/*
 * Builds the record of one level from its XML document, along with the rules that the document
 * does not set. The constructor creates the goal and request lists, the rating steps and the offer
 * tables, so they exist before anything is read. load() then walks the sections of the Level
 * element: the properties go through a temporary set into the fields, while goals and random
 * events are read by their own lists.
 */
#include "game/simulation/GLevelConfiguration.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelRequests.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/NumberParsing.h"
#include "engine/core/Properties.h"

namespace game {

namespace {

struct OfferRow {
    f32 amount;
    f32 price;
    f32 deliveryTime;
};

// Larger deliveries cost less per unit but take longer: 125 units at 12500 are 100 each, 5000
// units at 250000 are 50 each.
const OfferRow kMaterialsOffers[] = {
    {125.f, 12500.f, 5000.f},  {250.f, 22500.f, 6000.f},    {500.f, 40000.f, 7000.f},
    {1000.f, 75000.f, 9000.f}, {2500.f, 150000.f, 10000.f}, {5000.f, 250000.f, 12000.f},
};

const OfferRow kWorkersOffers[] = {
    {1.f, 50000.f, 5000.f},   {2.f, 90000.f, 7000.f},   {3.f, 125000.f, 10000.f},
    {4.f, 150000.f, 12000.f}, {5.f, 200000.f, 12000.f},
};

void takeRange(const Properties& properties, const char* key, core::vector2df& range)
{
    // The game:: prefix selects the four-argument function; unqualified lookup would stop at this
    // three-argument one.
    game::takeRange(properties, key, range.X, range.Y);
}

} // namespace

GLevelConfiguration::GLevelConfiguration() : goals(new GLevelGoals), randomEvents(new GLevelRequests)
{
    // Filled at level start from the level scores.
    medalThresholds.silverTime = -1;
    medalThresholds.goldTime = -1;
    ratingSteps.push_back(0);
    ratingSteps.push_back(50);
    // The offer tables are fixed: part of every record, whatever its file
    // holds and however often it is read.
    appendOfferTables();
}

GLevelConfiguration::~GLevelConfiguration()
{
    // Gives back the references that the constructor obtained with new.
    goals->drop();
    randomEvents->drop();
}

bool GLevelConfiguration::load(XmlReader* reader)
{
    if (!reader)
        return false;
    // At most one branch runs per element, so the name is not compared again after a branch has
    // moved the reader on.
    const bool complete = readDocument(reader, L"Level", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Properties")
            readProperties(reader);
        else if (element == L"Objectives")
            goals->load(reader);
        else if (element == L"RandomEvents")
            randomEvents->load(reader);
    });
    // Sections read before the document broke off stay in the record; nothing is rolled back when
    // false is returned.
    if (!complete)
        logTruncatedDocument("Level configuration", L"Level");
    return complete;
}

void GLevelConfiguration::readProperties(XmlReader* reader)
{
    RefPtr<Properties> properties(new Properties);
    properties->readXml(reader, false, L"Properties");
    const Properties& p = *properties;

    takeTextW(p, "Name", name);
    // Must follow the reading of the name, from which it is derived: "12b" gives 12.
    number = strtol10W(name.c_str());
    takeTextW(p, "Description", description);
    takeInt(p, "SettingIndex", settingIndex);
    // The list is replaced only when the entry exists; without it the current list stays.
    if (p.findIndex("UnlockLevels") >= 0)
        unlockLevels = splitKeepingEmpty(p.getString("UnlockLevels"));
    takeNameIds(p, "AvailableBuildingsForBuild", availableBuildings);
    takeInt(p, "DayLength", dayLength);
    takeFloat(p, "InitMoney", initMoney);
    takeFloat(p, "InitRating", initRating);
    takeFloat(p, "InitMaterialsCount", initMaterials);
    takeInt(p, "InitWorkersCount", initWorkers);
    takeFloat(p, "IncomeBonus1", luckyPlaceBonus);
    takeFloat(p, "IncomeBonus2", unluckyPlaceBonus);
    takeNameIds(p, "PyramidIncomeBonusPlaces", pyramidPlaces);
    takeFloat(p, "StationIncomeBonus1", stationBonus1);
    takeFloat(p, "StationIncomeBonus2", stationBonus2);
    takeNameIds(p, "StationIncomeBonus1BuildingTypes", station1Types);
    takeNameIds(p, "StationIncomeBonus2BuildingTypes", station2Types);
    takeRange(p, "BuildingsSellTime", sellTimeRange);
    takeRange(p, "BuildingsBuyRequestTime", buyRequestTimeRange);
    takeRange(p, "BuildingsBuyRequestTimeWaiting", buyRequestWaitingRange);
    takeRange(p, "BuildingsBuyRequestPriceMultiplier", buyRequestPriceMultiplierRange);
    takeBool(p, "IsRatingOn", ratingOn);
    takeBool(p, "IsClockOn", clockOn);
    takeBool(p, "IsBuildingLevelOn", buildingLevelOn);
    takeBool(p, "IsBuildingPlaceLuckinessOn", placeLuckinessOn);
    takeBool(p, "IsSellOn", sellOn);
    takeBool(p, "IsNotOwnedDecorationsDirty", notOwnedDecorationsDirty);
}

// Appends without clearing, so it may run only once per record: a second call would turn the six
// materials offers into twelve.
void GLevelConfiguration::appendOfferTables()
{
    for (const OfferRow& row : kMaterialsOffers)
        materialsOffers.push_back(RefPtr<GDeliveryOffer>(new GDeliveryOffer(row.amount, row.price, row.deliveryTime)));
    for (const OfferRow& row : kWorkersOffers)
        workersOffers.push_back(RefPtr<GDeliveryOffer>(new GDeliveryOffer(row.amount, row.price, row.deliveryTime)));
}

s32 GLevelConfiguration::getRatingThreshold(s32 index) const
{
    if (ratingSteps.empty())
        return 0;
    // Tested before the cast below, where -1 would become a huge unsigned value and select the
    // last step.
    if (index < 0)
        return ratingSteps[0];
    // The list is known to be non-empty here, so the unsigned subtraction cannot wrap. With steps
    // 0 and 50, last is 1 and index 5 yields 50.
    const u32 last = ratingSteps.size() - 1;
    return ratingSteps[static_cast<u32>(index) < last ? static_cast<u32>(index) : last];
}

} // namespace game
