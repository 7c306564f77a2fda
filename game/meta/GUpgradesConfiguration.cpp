/*
 * Turns the upgrades XML into reference-counted records that are looked up by name. load drives
 * the document reader and hands it to a new GUpgrade for each record, whose read consumes the
 * child elements before the record is stored under its name's key. load and find must build that
 * key the same way, through catalogueKey.
 */
#include "game/meta/GUpgradesConfiguration.h"

#include "game/simulation/GConfigReading.h"

namespace game {

void GUpgrade::read(XmlReader* reader)
{
    // Only the two lists are emptied; a single value whose element is absent keeps what it held,
    // which is why load uses a new record each time.
    AllowsBuilding.clear();
    AllowsBuildingFeature.clear();
    readElementContent(reader, L"Upgrade", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Type") {
            Type = attributeNameId(reader, L"Value");
        } else if (element == L"Name") {
            Name = attributeNameId(reader, L"Value");
        } else if (element == L"Button") {
            Button = attributeNameId(reader, L"Value");
        } else if (element == L"Info") {
            Info = reader->getAttributeValue(L"Value");
        } else if (element == L"Price") {
            Price = reader->getAttributeValueAsInt(L"Value", 0);
        } else if (element == L"Level") {
            Level = reader->getAttributeValueAsInt(L"Value", 0);
        } else if (element == L"RequiredRank") {
            RequiredRank = reader->getAttributeValue(L"Value");
        } else if (element == L"AllowsBuilding") {
            AllowsBuilding.push_back(attributeNameId(reader, L"Value"));
        } else if (element == L"AllowsBuildingFeature") {
            AllowsBuildingFeature.push_back(
                GBuildingFeature{attributeNameId(reader, L"Building"), attributeNameId(reader, L"FeatureName")});
        } else if (element == L"LevelModifiers") {
            LevelModifiers->load(reader);
        }
    });
}

bool GUpgradesConfiguration::load(XmlReader* reader)
{
    // Clearing comes before the reader is tested, so a null reader leaves an empty catalogue.
    upgrades.clear();
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"UpgradesConfiguration", [&] {
        if (reader->getNodeName() != L"Upgrade")
            return;
        RefPtr<GUpgrade> upgrade(new GUpgrade);
        upgrade->read(reader);
        upgrades.insert(catalogueKey(upgrade->Name), upgrade);
    });
    if (!complete)
        logTruncatedDocument("Upgrades configuration", L"UpgradesConfiguration");
    return complete;
}

// The pointer is borrowed: a caller that needs the record beyond the next load must hold its own
// reference.
GUpgrade* GUpgradesConfiguration::find(NameId name) const
{
    UpgradeMap::ConstIterator it = upgrades.find(catalogueKey(name));
    return it.atEnd() ? nullptr : it.getValue().get();
}

} // namespace game
