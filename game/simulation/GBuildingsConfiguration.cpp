// The buildings catalogue and its records:
//   - points and the workers-cost rule
//   - serve areas and active features
//   - unique upgrades
//   - building descriptions
//   - the catalogue

#include "game/simulation/GBuildingsConfiguration.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/NumberParsing.h"
#include "engine/core/Properties.h"
#include "engine/core/Unicode.h"

namespace game {

namespace {

// Up to two numbers, each starting at '-' or a digit; missing ones are 0.
core::vector2df readPoint(const XmlReader* reader)
{
    return parseVector2dW(reader->getAttributeValue(L"Value").c_str());
}

// Without a configuration the stored cost is returned as it is, even 0. With one the result is at
// least 1: 5 reduced by 2 gives 3, 2 reduced by 3 gives 1, and a stored 0 also becomes 1.
s32 reducedWorkersCost(s32 stored, const GLevelConfiguration* configuration)
{
    if (!configuration)
        return stored;
    const f64 cost = static_cast<f64>(stored) - configuration->getModifiers().workersCostReduction;
    return truncateToS32(cost > 1.0 ? cost : 1.0);
}

} // namespace

// ---- serve areas and active features -------------------------------------

void GServeAreaDescription::read(XmlReader* reader, const wchar_t* elementName)
{
    // The attributes belong to the opening tag, so they are all read before readElementContent
    // moves the reader on to the children.
    serveIncome = reader->getAttributeValueAsFloat(L"ServeIncome", 0.f);
    incomeBonus = reader->getAttributeValueAsFloat(L"IncomeBonus", 0.f);
    brokenIncomeBonus = reader->getAttributeValueAsFloat(L"BrokenIncomeBonus", 0.f);
    guestsAddBonus = reader->getAttributeValueAsInt(L"GuestsAddBonus", 0);
    guestsMulBonus = reader->getAttributeValueAsFloat(L"GuestsMulBonus", 0.f);
    brokenGuestsAddBonus = reader->getAttributeValueAsInt(L"BrokenGuestsAddBonus", 0);
    brokenGuestsMulBonus = reader->getAttributeValueAsFloat(L"BrokenGuestsMulBonus", 0.f);
    ratingBonus = reader->getAttributeValueAsInt(L"RatingBonus", 0);
    brokenRatingBonus = reader->getAttributeValueAsInt(L"BrokenRatingBonus", 0);
    sellPriceBonus = reader->getAttributeValueAsFloat(L"SellPriceBonus", 0.f);
    brokenSellPriceBonus = reader->getAttributeValueAsFloat(L"BrokenSellPriceBonus", 0.f);
    jackpotBonus = reader->getAttributeValueAsFloat(L"JackpotBonus", 0.f);
    // GNeighbourEffects counts a record once per building and kind under this name, so records
    // that should add up need different names.
    name = attributeNameId(reader, L"Name");
    // The caller passes the tag because three kinds of serve area share this reader, and the
    // content must be read against the element that is really open.
    readElementContent(reader, elementName, [&] {
        // Each Area child appends one offset in columns and rows. Nothing empties the list first,
        // so reading into a filled record would add to its points.
        if (reader->getNodeName() == L"Area")
            area.push_back(readPoint(reader));
    });
}

void GActiveFeatureDescription::read(XmlReader* reader)
{
    buttonName = attributeNameId(reader, L"ButtonName");
    featureName = attributeNameId(reader, L"FeatureName");
    // Must be read before the recharge time, which takes it as its default: a DurationTime of
    // 20000 without a RechargeTime gives 20000 for both, and with neither attribute both are
    // 15000.
    durationTime = reader->getAttributeValueAsInt(L"DurationTime", 15000);
    rechargeTime = reader->getAttributeValueAsInt(L"RechargeTime", durationTime);
    moneyCost = reader->getAttributeValueAsFloat(L"MoneyCost", 0.f);
    name = reader->getAttributeValue(L"Name");
    infoText = reader->getAttributeValue(L"InfoText");
    buttonInfoText = reader->getAttributeValue(L"ButtonInfoText");
    readElementContent(reader, L"ActiveFeature", [&] {
        const core::stringw& element = reader->getNodeName();
        // Effects keep the order of the document, and a repeated type is kept as a further entry.
        if (element == L"Feature") {
            GFeatureEffect effect;
            effect.type = attributeNameId(reader, L"Type");
            effect.value = reader->getAttributeValueAsFloat(L"Value", 0.f);
            effects.push_back(effect);
        } else if (element == L"LevelModifiers") {
            // A second LevelModifiers element replaces the first one and frees it; the two are not
            // merged.
            levelModifiers.reset(new GLevelModifiers);
            levelModifiers->load(reader);
        }
    });
}

// ---- unique upgrades ----------------------------------------------------

void GUniqUpgradeDescription::read(XmlReader* reader)
{
    // An upgrade keeps its data in child elements with a Value attribute, not in attributes of its
    // own tag. The order of the children does not matter, a repeated one overwrites the earlier
    // value, and an unknown one is passed over.
    readElementContent(reader, L"UniqUpgrade", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Name")
            name = attributeNameId(reader, L"Value");
        else if (element == L"Type")
            type = attributeNameId(reader, L"Value");
        else if (element == L"UniqUpIncomeBonus")
            incomeBonus = reader->getAttributeValueAsInt(L"Value", 0);
        else if (element == L"UniqUpRatingBonus")
            ratingBonus = reader->getAttributeValueAsInt(L"Value", 0);
        else if (element == L"UniqUpGuestsBonus")
            guestsBonus = reader->getAttributeValueAsInt(L"Value", 0);
        else if (element == L"UpgradeTime")
            upgradeTime = static_cast<f32>(reader->getAttributeValueAsInt(L"Value", 0));
        else if (element == L"BuildingTypes")
            buildingTypes = attributeNameIds(reader, L"Value");
        else if (element == L"BuildMoneyCost")
            buildMoneyCost = reader->getAttributeValueAsFloat(L"Value", 0.f);
        else if (element == L"BuildMaterialsCost")
            buildMaterialsCost = reader->getAttributeValueAsFloat(L"Value", 0.f);
        else if (element == L"BuildWorkersCost")
            buildWorkersCost = reader->getAttributeValueAsInt(L"Value", 0);
    });
}

// Uses the same reduction rule as the buildings, so an upgrade too costs at least one worker once
// a configuration is given.
s32 GUniqUpgradeDescription::getBuildWorkersCost(const GLevelConfiguration* configuration) const
{
    return reducedWorkersCost(buildWorkersCost, configuration);
}

// ---- building descriptions -----------------------------------------------

void GBuildingDescription::read(XmlReader* reader)
{
    // Properties fills the scalar members, while the other elements append to lists or set the
    // level modifiers. They may come in any order, since none of the branches uses what another
    // has read.
    readElementContent(reader, L"Building", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Properties") {
            readProperties(reader);
        } else if (element == L"LevelModifiers") {
            levelModifiers.reset(new GLevelModifiers);
            levelModifiers->load(reader);
        } else if (element == L"ActiveFeature") {
            // The empty record is appended first and then filled in place, so the filled one, with
            // its lists and modifiers, need not be copied. The place in the document fixes the
            // feature's index.
            activeFeatures.push_back(GActiveFeatureDescription());
            activeFeatures.getLast().read(reader);
        } else if (element == L"ServeArea") {
            serveAreas.push_back(GServeAreaDescription());
            serveAreas.getLast().read(reader, L"ServeArea");
        } else if (element == L"Feature1ServeArea") {
            // Kept apart from the plain serve areas, though the record format is the same; only
            // the tag and the target list differ.
            feature1ServeAreas.push_back(GServeAreaDescription());
            feature1ServeAreas.getLast().read(reader, L"Feature1ServeArea");
        } else if (element == L"Feature2ServeArea") {
            feature2ServeAreas.push_back(GServeAreaDescription());
            feature2ServeAreas.getLast().read(reader, L"Feature2ServeArea");
        } else if (element == L"OccupiedBuildingsArray") {
            readOccupiedPoints(reader);
        }
    });
}

// Collects the offsets one by one in document order. Children with another name are ignored.
void GBuildingDescription::readOccupiedPoints(XmlReader* reader)
{
    readElementContent(reader, L"OccupiedBuildingsArray", [&] {
        if (reader->getNodeName() == L"OccupiedBuildingPoint")
            occupiedPoints.push_back(readPoint(reader));
    });
}

void GBuildingDescription::readProperties(XmlReader* reader)
{
    // The whole block is parsed into a temporary set of properties, from which each member is then
    // taken by its key and type. The set is released on return, so nothing may keep a reference
    // into it.
    RefPtr<Properties> properties(new Properties);
    properties->readXml(reader, false, L"Properties");
    const Properties& p = *properties;

    takeText(p, "DisplayName", displayName);
    takeTextW(p, "Description", description);
    takeTextW(p, "FullDescription", fullDescription);
    takeFloat(p, "PreviewScale", previewScale);
    takeNameId(p, "BuiltSoundCueName", builtSound);
    takeNameId(p, "SelectedSoundCueName", selectedSound);
    takeNameId(p, "Name", name);
    // Separate from Name: neighbours with the same ServeName compete for a building in its
    // served-by maps, so different buildings can stand in for each other as servers.
    takeNameId(p, "ServeName", serveName);
    takeNameId(p, "NextLevelName", nextLevelName);
    takeNameId(p, "NextLevelName2", nextLevelName2);
    // A Level of 0 or below means nothing is built: computeIncome then gives 0 and computeRating
    // leaves out the description's rating.
    takeInt(p, "Level", level);
    // The rules compare this number by order as well as by equality: kinds from EBT_SPECIAL up are
    // special buildings, and computeRating asks those above EBT_DECORATION to be working.
    takeInt(p, "Type", type);
    takeRange(p, "PlacesOccupiedByUniq", placesOccupiedByUniq.X, placesOccupiedByUniq.Y);
    takeNameId(p, "ButtonTemplate", buttonTemplate);
    takeFloat(p, "BuildTime", buildTime);
    takeFloat(p, "RepairTime", repairTime);
    takeFloat(p, "DestroyTime", destroyTime);
    takeRange(p, "JackPotMoneyRange", jackPotMoneyRange.X, jackPotMoneyRange.Y);
    takeRange(p, "JackPotTimeRange", jackPotTimeRange.X, jackPotTimeRange.Y);
    takeRange(p, "JackPotWaitTimeRange", jackPotWaitTimeRange.X, jackPotWaitTimeRange.Y);
    takeInt(p, "ProvidedService", providedService);
    // Only 4 and 5 are accepted; any other number, such as 3, is stored as 0, so later code need
    // not handle unknown services.
    if (providedService != 4 && providedService != 5)
        providedService = 0;
    // GNeighbourEffects::finishNeighbour looks up the receiver's Name in this list to decide who
    // gets the wedding palace guests.
    takeNameIds(p, "AffectedBuildings", affectedBuildings);
    takeFloat(p, "ServeTime", serveTime);
    takeFloat(p, "ServeBoostedIncome", serveBoostedIncome);
    takeFloat(p, "Income", income);
    takeFloat(p, "Rating", rating);
    takeFloat(p, "SellPrice", sellPrice);
    takeFloat(p, "BuildRequiredRating", buildRequiredRating);
    takeFloat(p, "BuildMoneyCost", buildMoneyCost);
    takeFloat(p, "BuildMaterialsCost", buildMaterialsCost);
    // Stored as written in the catalogue. The level's reduction is applied only when the cost is
    // asked for, so the same record serves levels with different modifiers.
    takeInt(p, "BuildWorkersCost", buildWorkersCost);
    takeFloat(p, "RepairMaterialsCost", repairMaterialsCost);
    takeInt(p, "RepairWorkersCost", repairWorkersCost);
    takeInt(p, "DestroyWorkersCost", destroyWorkersCost);
    takeInt(p, "GuestsCount", guestsCount);
}

// Computes the reduction anew from the stored cost at each call, so repeated calls do not add up
// and a changed modifier takes effect at once.
s32 GBuildingDescription::getBuildWorkersCost(const GLevelConfiguration* configuration) const
{
    return reducedWorkersCost(buildWorkersCost, configuration);
}

// Follows the same rule as the building cost, including the minimum of one worker.
s32 GBuildingDescription::getDestroyWorkersCost(const GLevelConfiguration* configuration) const
{
    return reducedWorkersCost(destroyWorkersCost, configuration);
}

// ---- the catalogue --------------------------------------------------------

bool GBuildingsConfiguration::load(XmlReader* reader)
{
    // Both maps are emptied before the reader is checked, so a load without a reader leaves an
    // empty catalogue, not the former one. Pointers got from the find methods must not be used
    // across a load unless a reference is held.
    buildings.clear();
    uniqUpgrades.clear();
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"BuildingsConfiguration", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Building") {
            RefPtr<GBuildingDescription> description(new GBuildingDescription);
            // The record is read before it is inserted because its key comes from the Name found
            // while reading.
            description->read(reader);
            buildings.insert(catalogueKey(description->getName()), description);
        } else if (element == L"UniqUpgrade") {
            RefPtr<GUniqUpgradeDescription> upgrade(new GUniqUpgradeDescription);
            upgrade->read(reader);
            uniqUpgrades.insert(catalogueKey(upgrade->getName()), upgrade);
        }
    });
    // A truncated document is logged and reported as false, but the records read up to that point
    // stay in the catalogue. The caller decides whether to use them.
    if (!complete)
        logTruncatedDocument("Buildings configuration", L"BuildingsConfiguration");
    return complete;
}

// Buildings are cloned while unique upgrades are shared. Changing a building in the copy leaves
// this catalogue's record alone, but changing an upgrade would show in both. Nothing here keeps
// the new catalogue, so the caller has to take it over.
GBuildingsConfiguration* GBuildingsConfiguration::copy() const
{
    GBuildingsConfiguration* result = new GBuildingsConfiguration;
    for (BuildingMap::ConstIterator it = buildings.getIterator(); !it.atEnd(); ++it) {
        RefPtr<GBuildingDescription> description(it.getValue()->clone());
        // The key is carried over from the source map, so the copy finds its buildings under the
        // same names.
        result->buildings.insert(it.getKey(), description);
    }
    for (UniqUpgradeMap::ConstIterator it = uniqUpgrades.getIterator(); !it.atEnd(); ++it)
        result->uniqUpgrades.insert(it.getKey(), it.getValue());
    return result;
}

GBuildingDescription* GBuildingsConfiguration::findBuilding(NameId name) const
{
    // The name must go through catalogueKey as it did on insertion, or the keys would not match.
    BuildingMap::ConstIterator it = buildings.find(catalogueKey(name));
    // Null for an unknown name. The pointer is borrowed from the map, so a caller that keeps it
    // beyond the entry's life needs its own reference.
    return it.atEnd() ? nullptr : it.getValue().get();
}

GUniqUpgradeDescription* GBuildingsConfiguration::findUniqUpgrade(NameId name) const
{
    UniqUpgradeMap::ConstIterator it = uniqUpgrades.find(catalogueKey(name));
    return it.atEnd() ? nullptr : it.getValue().get();
}

// Searches by what an upgrade applies to, not by its name, so it goes through the whole map
// instead of using a key. The first match in the map's iteration order wins, which need not be the
// order of the document.
GUniqUpgradeDescription* GBuildingsConfiguration::findUniqUpgradeFor(NameId type, NameId building) const
{
    for (UniqUpgradeMap::ConstIterator it = uniqUpgrades.getIterator(); !it.atEnd(); ++it) {
        GUniqUpgradeDescription* upgrade = it.getValue().get();
        // A default NameId as type means any type; otherwise the type must be equal.
        if (type != NameId() && upgrade->getType() != type)
            continue;
        const core::array<NameId>& types = upgrade->getBuildingTypes();
        // The building must be listed by name, so an upgrade with an empty list matches no
        // building.
        for (u32 i = 0; i < types.size(); ++i) {
            if (types[i] == building)
                return upgrade;
        }
    }
    return nullptr;
}

} // namespace game
