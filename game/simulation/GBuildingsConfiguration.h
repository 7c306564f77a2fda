#pragma once
// The buildings catalogue ("levels/common/BuildingsConfiguration.xml"): the
// description of every building kind and level a level can contain, and of
// every unique upgrade a working building can get.
//
//   <BuildingsConfiguration>
//     <Building>
//       <Properties> typed entries: "Name", "Level", "BuildTime" ... </Properties>
//       <LevelModifiers> <Modifier Type="..." Value="..."/> ... </LevelModifiers>
//       <ActiveFeature ButtonName=".." FeatureName=".." DurationTime="..">
//         <Feature Type=".." Value=".."/> <LevelModifiers>...</LevelModifiers>
//       </ActiveFeature>
//       <ServeArea Name=".." IncomeBonus=".."> <Area Value="1;0"/> </ServeArea>
//       (also <Feature1ServeArea>, <Feature2ServeArea>)
//       <OccupiedBuildingsArray> <OccupiedBuildingPoint Value="1;0"/> </OccupiedBuildingsArray>
//     </Building>
//     <UniqUpgrade> <Name Value=".."/> <Type Value=".."/> ... </UniqUpgrade>
//   </BuildingsConfiguration>
//
// Element names are compared exactly; unknown elements are passed over.
// The first record of a name is kept. Numeric properties take their value
// only from an entry of the matching kind ("int", "float", "vector2d");
// another kind sets 0. Points and offsets are (column, row) on the level's
// grid of places, 6 columns wide. Times are milliseconds.
//
// The catalogue holds one reference per record; lookups lend them. Building
// nodes take copies of descriptions, so a reload changes only what later
// lookups return. Nothing writes a record after loading; a level start
// takes a copy and removes there the active features its upgrades do not
// allow.

#include "game/simulation/GLevelModifiers.h"

#include "engine/core/NameId.h"
#include "engine/core/TreeMap.h"

namespace engine {
class XmlReader;
}

namespace game {

class GLevelConfiguration;

// One serve area: the places around a building that it serves, and what it
// gives them. The Broken values apply while the serving building is broken.
struct GServeAreaDescription {
    core::array<core::vector2df> area; // (column offset, row offset) per <Area>
    f32 serveIncome = 0.f;
    f32 incomeBonus = 0.f;
    f32 brokenIncomeBonus = 0.f;
    s32 guestsAddBonus = 0;
    f32 guestsMulBonus = 0.f;
    s32 brokenGuestsAddBonus = 0;
    f32 brokenGuestsMulBonus = 0.f;
    s32 ratingBonus = 0;
    s32 brokenRatingBonus = 0;
    f32 sellPriceBonus = 0.f;
    f32 brokenSellPriceBonus = 0.f;
    f32 jackpotBonus = 0.f;
    NameId name; // key under which the building economy counts the bonus

    // The reader stands on the area's element (named elementName): reads its
    // attributes (missing ones are 0), then its <Area> children.
    void read(XmlReader* reader, const wchar_t* elementName);
};

struct GFeatureEffect {
    NameId type; // "DisableBroken", "InstantUpgrade", "AllForSale", "InstantMaterialsDelivery" ...
    f32 value = 0.f;
};

// A feature the player can start on a building: it runs DurationTime ms,
// then recharges RechargeTime ms.
struct GActiveFeatureDescription {
    NameId buttonName;
    NameId featureName;
    s32 durationTime = 15000;
    s32 rechargeTime = 15000;
    f32 moneyCost = 0.f;
    core::stringw name;
    core::stringw infoText;
    core::stringw buttonInfoText;
    core::array<GFeatureEffect> effects;
    // Applied while the feature runs; null when it has none.
    RefPtr<GLevelModifiers> levelModifiers;

    // The reader stands on <ActiveFeature>: reads its attributes (a missing
    // RechargeTime equals the DurationTime), then its children.
    void read(XmlReader* reader);
};

// One unique upgrade a building can get. Counted.
class GUniqUpgradeDescription : public ReferenceCounted {
public:
    // The reader stands on <UniqUpgrade>: each child of a known name sets
    // its field from its "Value" attribute (missing: 0, the empty name).
    void read(XmlReader* reader);

    NameId getName() const { return name; }
    NameId getType() const { return type; }
    s32 getIncomeBonus() const { return incomeBonus; }
    s32 getRatingBonus() const { return ratingBonus; }
    s32 getGuestsBonus() const { return guestsBonus; }
    f32 getUpgradeTime() const { return upgradeTime; }
    const core::array<NameId>& getBuildingTypes() const { return buildingTypes; }
    f32 getBuildMoneyCost() const { return buildMoneyCost; }
    f32 getBuildMaterialsCost() const { return buildMaterialsCost; }
    // The stored cost less the level's WorkersCostA, at least 1, truncated.
    s32 getBuildWorkersCost(const GLevelConfiguration* configuration) const;

private:
    NameId name;
    NameId type;
    s32 incomeBonus = 0;
    s32 ratingBonus = 0;
    s32 guestsBonus = 0;
    f32 upgradeTime = 10000.f;
    core::array<NameId> buildingTypes;
    f32 buildMoneyCost = 0.f;
    f32 buildMaterialsCost = 0.f;
    s32 buildWorkersCost = 0;
};

// One building kind and level. Counted; a copy shares the level-modifier
// lists and starts with a count of 1.
class GBuildingDescription : public ReferenceCounted {
public:
    GBuildingDescription() = default;
    GBuildingDescription(const GBuildingDescription& other) = default;
    GBuildingDescription& operator=(const GBuildingDescription&) = delete;

    // A new copy (count 1).
    GBuildingDescription* clone() const { return new GBuildingDescription(*this); }

    // The reader stands on <Building>; reads up to </Building>.
    void read(XmlReader* reader);
    // The reader stands on <OccupiedBuildingsArray>; appends one point per
    // <OccupiedBuildingPoint> ("Value" x;y).
    void readOccupiedPoints(XmlReader* reader);

    const core::stringc& getDisplayName() const { return displayName; }
    const core::stringw& getDescription() const { return description; }
    const core::stringw& getFullDescription() const { return fullDescription; }
    f32 getPreviewScale() const { return previewScale; }
    NameId getBuiltSound() const { return builtSound; }
    NameId getSelectedSound() const { return selectedSound; }
    NameId getName() const { return name; }
    NameId getServeName() const { return serveName; }
    NameId getNextLevelName() const { return nextLevelName; }
    NameId getNextLevelName2() const { return nextLevelName2; }
    // 0 marks a description that is neither upgraded nor counted.
    s32 getLevel() const { return level; }
    // Building kind code: 0 hotel, 3 decoration, 4 and above special buildings.
    s32 getType() const { return type; }
    const core::vector2df& getPlacesOccupiedByUniq() const { return placesOccupiedByUniq; }
    NameId getButtonTemplate() const { return buttonTemplate; }
    f32 getBuildTime() const { return buildTime; }
    f32 getRepairTime() const { return repairTime; }
    f32 getDestroyTime() const { return destroyTime; }
    const core::vector2df& getJackPotMoneyRange() const { return jackPotMoneyRange; }
    const core::vector2df& getJackPotTimeRange() const { return jackPotTimeRange; }
    const core::vector2df& getJackPotWaitTimeRange() const { return jackPotWaitTimeRange; }
    // 4, 5 or 0 (none).
    s32 getProvidedService() const { return providedService; }
    const core::array<core::vector2df>& getOccupiedPoints() const { return occupiedPoints; }
    const core::array<GServeAreaDescription>& getServeAreas() const { return serveAreas; }
    const core::array<GServeAreaDescription>& getFeature1ServeAreas() const { return feature1ServeAreas; }
    const core::array<GServeAreaDescription>& getFeature2ServeAreas() const { return feature2ServeAreas; }
    const core::array<NameId>& getAffectedBuildings() const { return affectedBuildings; }
    f32 getServeTime() const { return serveTime; }
    f32 getServeBoostedIncome() const { return serveBoostedIncome; }
    f32 getIncome() const { return income; }
    f32 getRating() const { return rating; }
    f32 getSellPrice() const { return sellPrice; }
    // Null when the building carries no modifiers.
    GLevelModifiers* getLevelModifiers() const { return levelModifiers.get(); }
    const core::array<GActiveFeatureDescription>& getActiveFeatures() const { return activeFeatures; }
    // The level start removes the features the level's upgrades do not allow.
    core::array<GActiveFeatureDescription>& getActiveFeatures() { return activeFeatures; }
    f32 getBuildRequiredRating() const { return buildRequiredRating; }
    f32 getBuildMoneyCost() const { return buildMoneyCost; }
    f32 getBuildMaterialsCost() const { return buildMaterialsCost; }
    f32 getRepairMaterialsCost() const { return repairMaterialsCost; }
    s32 getRepairWorkersCost() const { return repairWorkersCost; }
    s32 getGuestsCount() const { return guestsCount; }
    // The stored costs less the level's WorkersCostA, at least 1, truncated;
    // without a configuration nothing is taken off.
    s32 getBuildWorkersCost(const GLevelConfiguration* configuration) const;
    s32 getDestroyWorkersCost(const GLevelConfiguration* configuration) const;
    s32 getStoredBuildWorkersCost() const { return buildWorkersCost; }
    s32 getStoredDestroyWorkersCost() const { return destroyWorkersCost; }

private:
    void readProperties(XmlReader* reader);

    core::stringc displayName;
    core::stringw description;
    core::stringw fullDescription;
    f32 previewScale = 0.75f;
    NameId builtSound;
    NameId selectedSound;
    NameId name;
    NameId serveName;
    NameId nextLevelName;
    NameId nextLevelName2;
    s32 level = 0;
    s32 type = 0;
    core::vector2df placesOccupiedByUniq{0.f, 0.f};
    NameId buttonTemplate;
    f32 buildTime = 5000.f;
    f32 repairTime = 2000.f;
    f32 destroyTime = 1500.f;
    core::vector2df jackPotMoneyRange{0.f, 0.f};
    core::vector2df jackPotTimeRange{0.f, 0.f};
    core::vector2df jackPotWaitTimeRange{0.f, 0.f};
    s32 providedService = 0;
    core::array<core::vector2df> occupiedPoints;
    core::array<GServeAreaDescription> serveAreas;
    core::array<GServeAreaDescription> feature1ServeAreas;
    core::array<GServeAreaDescription> feature2ServeAreas;
    core::array<NameId> affectedBuildings;
    f32 serveTime = 2000.f;
    f32 serveBoostedIncome = 0.f;
    f32 income = 0.f;
    f32 rating = 0.f;
    f32 sellPrice = 0.f;
    RefPtr<GLevelModifiers> levelModifiers;
    core::array<GActiveFeatureDescription> activeFeatures;
    f32 buildRequiredRating = 0.f;
    f32 buildMoneyCost = 0.f;
    f32 buildMaterialsCost = 10.f;
    s32 buildWorkersCost = 1;
    f32 repairMaterialsCost = 10.f;
    s32 repairWorkersCost = 1;
    s32 destroyWorkersCost = 1;
    s32 guestsCount = 0;
};

class GBuildingsConfiguration : public ReferenceCounted {
public:
    static constexpr const char* FILE_NAME = "levels/common/BuildingsConfiguration.xml";

    GBuildingsConfiguration() = default;
    ~GBuildingsConfiguration() override = default;
    GBuildingsConfiguration(const GBuildingsConfiguration&) = delete;
    GBuildingsConfiguration& operator=(const GBuildingsConfiguration&) = delete;

    // Drops every record, then reads the file from wherever the reader
    // stands; true when </BuildingsConfiguration> was reached (or the root
    // closes itself), false when the file ended first (what was read stays).
    bool load(XmlReader* reader);

    // A new catalogue (count 1) with a copy of every building description
    // and the same unique upgrades: what one level may edit for itself.
    GBuildingsConfiguration* copy() const;

    GBuildingDescription* findBuilding(NameId name) const;
    GUniqUpgradeDescription* findUniqUpgrade(NameId name) const;
    // Among the unique upgrades in ascending Name id (the empty name last),
    // the first whose type is the given one (-1 matches every type) and
    // whose building types hold the building; null when none does.
    GUniqUpgradeDescription* findUniqUpgradeFor(NameId type, NameId building) const;

    // Keyed by the Name id as an unsigned number.
    using BuildingMap = TreeMap<u32, RefPtr<GBuildingDescription>>;
    using UniqUpgradeMap = TreeMap<u32, RefPtr<GUniqUpgradeDescription>>;
    const BuildingMap& getBuildings() const { return buildings; }
    const UniqUpgradeMap& getUniqUpgrades() const { return uniqUpgrades; }

private:
    BuildingMap buildings;
    UniqUpgradeMap uniqUpgrades;
};

} // namespace game
