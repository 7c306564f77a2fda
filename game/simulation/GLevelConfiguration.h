#pragma once
// GLevelConfiguration: the record of a level's "LevelConfiguration.xml":
// the level's name and texts, its starting stores, day length, buildable
// kinds, place and station bonuses, sale and buy timing, six rule switches,
// goals and timed random events; besides, the two fixed tables of delivery
// offers, the fixed rating steps, the level's medal values (copied in from
// the level scores at level start) and the rule block of the level
// modifiers, so every rule of a running level is read from this one object.
//
// The file's root is <Level> with <Properties> (typed entries), <Objectives>
// (the goals) and <RandomEvents> (the requests). Values of <Properties> are
// taken by kind: "int" entries for the whole numbers, "float" for the
// amounts, "vector2d" (text "min;max") for the ranges, "bool" for the
// switches; an entry of another kind sets its field to 0 or false. "Name"
// and "Description" take the text of any kind.
//
// Times are milliseconds except the day length (seconds). Counted; the goal
// and request lists exist from construction. After loading only the rule
// block changes (the level resets and refills it on every recomputation).

#include "game/simulation/GLevelModifiers.h"
#include "game/simulation/GLevelScore.h"

#include "engine/core/NameId.h"

namespace engine {
class XmlReader;
}

namespace game {

class GLevelGoals;
class GLevelRequests;

// One offer of the materials or workers purchase panel: the amount
// delivered, its price and the delivery time (ms).
class GDeliveryOffer : public ReferenceCounted {
public:
    GDeliveryOffer(f32 offerAmount, f32 offerPrice, f32 offerDeliveryTime)
        : amount(offerAmount), price(offerPrice), deliveryTime(offerDeliveryTime)
    {
    }

    f32 amount;
    f32 price;
    f32 deliveryTime;
};

class GLevelConfiguration : public ReferenceCounted {
public:
    // In the level's folder.
    static constexpr const char* FILE_NAME = "LevelConfiguration.xml";

    GLevelConfiguration();
    ~GLevelConfiguration() override;
    GLevelConfiguration(const GLevelConfiguration&) = delete;
    GLevelConfiguration& operator=(const GLevelConfiguration&) = delete;

    // Reads <Level> from wherever the reader stands; true when </Level> was
    // reached (or <Level/> closes itself), false when the file ended first.
    // Reading the record again replaces what the file sets and leaves the
    // fixed offer tables as they are.
    bool load(XmlReader* reader);

    // Step index of the rating steps (0, 50), the last one past the end and
    // the first one for a negative index.
    s32 getRatingThreshold(s32 index) const;

    const core::stringw& getName() const { return name; }
    const core::stringw& getDescription() const { return description; }
    // The name read as a decimal integer; 0 when it does not start with one.
    s32 getNumber() const { return number; }
    s32 getSettingIndex() const { return settingIndex; }
    const core::array<core::stringc>& getUnlockLevels() const { return unlockLevels; }
    const core::array<NameId>& getAvailableBuildings() const { return availableBuildings; }
    GLevelGoals* getGoals() const { return goals; }
    GLevelRequests* getRandomEvents() const { return randomEvents; }
    const GLevelScore& getMedalThresholds() const { return medalThresholds; }
    void setMedalThresholds(const GLevelScore& score) { medalThresholds = score; }
    s32 getDayLength() const { return dayLength; }
    f32 getInitMoney() const { return initMoney; }
    f32 getInitRating() const { return initRating; }
    f32 getInitMaterials() const { return initMaterials; }
    s32 getInitWorkers() const { return initWorkers; }
    f32 getLuckyPlaceBonus() const { return luckyPlaceBonus; }
    f32 getUnluckyPlaceBonus() const { return unluckyPlaceBonus; }
    const core::array<NameId>& getPyramidPlaces() const { return pyramidPlaces; }
    f32 getStationBonus1() const { return stationBonus1; }
    f32 getStationBonus2() const { return stationBonus2; }
    const core::array<NameId>& getStation1Types() const { return station1Types; }
    const core::array<NameId>& getStation2Types() const { return station2Types; }
    // (min, max) in X and Y.
    const core::vector2df& getSellTimeRange() const { return sellTimeRange; }
    const core::vector2df& getBuyRequestTimeRange() const { return buyRequestTimeRange; }
    const core::vector2df& getBuyRequestWaitingRange() const { return buyRequestWaitingRange; }
    const core::vector2df& getBuyRequestPriceMultiplierRange() const { return buyRequestPriceMultiplierRange; }
    const core::array<RefPtr<GDeliveryOffer>>& getMaterialsOffers() const { return materialsOffers; }
    const core::array<RefPtr<GDeliveryOffer>>& getWorkersOffers() const { return workersOffers; }
    bool isRatingOn() const { return ratingOn; }
    bool isClockOn() const { return clockOn; }
    bool isBuildingLevelOn() const { return buildingLevelOn; }
    bool isPlaceLuckinessOn() const { return placeLuckinessOn; }
    bool isSellOn() const { return sellOn; }
    bool isNotOwnedDecorationsDirty() const { return notOwnedDecorationsDirty; }
    GModifierAccumulator& getModifiers() { return modifiers; }
    const GModifierAccumulator& getModifiers() const { return modifiers; }
    const core::array<s32>& getRatingSteps() const { return ratingSteps; }

private:
    void readProperties(XmlReader* reader);
    void appendOfferTables();

    core::stringw name;
    core::stringw description;
    s32 number = 0;
    s32 settingIndex = 1;
    core::array<core::stringc> unlockLevels;
    core::array<NameId> availableBuildings;
    GLevelGoals* goals;
    GLevelRequests* randomEvents;
    GLevelScore medalThresholds;
    s32 dayLength = 60;
    f32 initMoney = 0.f;
    f32 initRating = 0.f;
    f32 initMaterials = 0.f;
    s32 initWorkers = 0;
    f32 luckyPlaceBonus = 0.f;
    f32 unluckyPlaceBonus = 0.f;
    core::array<NameId> pyramidPlaces;
    f32 stationBonus1 = 0.f;
    f32 stationBonus2 = 0.f;
    core::array<NameId> station1Types;
    core::array<NameId> station2Types;
    core::vector2df sellTimeRange{10000.f, 60000.f};
    core::vector2df buyRequestTimeRange{10000.f, 60000.f};
    core::vector2df buyRequestWaitingRange{10000.f, 20000.f};
    core::vector2df buyRequestPriceMultiplierRange{0.8f, 1.0f};
    core::array<RefPtr<GDeliveryOffer>> materialsOffers;
    core::array<RefPtr<GDeliveryOffer>> workersOffers;
    bool ratingOn = true;
    bool clockOn = true;
    bool buildingLevelOn = true;
    bool placeLuckinessOn = true;
    bool sellOn = true;
    bool notOwnedDecorationsDirty = false;
    GModifierAccumulator modifiers;
    core::array<s32> ratingSteps;
};

} // namespace game
