#pragma once
// The upgrades catalogue ("levels/common/UpgradesConfiguration.xml"):
// everything the player can buy in the shop with the score earned, and the
// free upgrades that open buildings and building features level by level.
//
//   <UpgradesConfiguration>
//     <Upgrade>
//       <Type Value="Commercial"/> <Name Value="SteakHouse2"/> <Button Value=".."/>
//       <Info Value="%..%"/> <Price Value="1500"/> <Level Value="3"/>
//       <RequiredRank Value=".."/> <AllowsBuilding Value="SteakHouse2"/> ...
//       <AllowsBuildingFeature Building=".." FeatureName=".."/> ...
//       <LevelModifiers> <Modifier Type=".." Value=".."/> </LevelModifiers>
//     </Upgrade>
//   </UpgradesConfiguration>
//
// Every value is an attribute of a child element; a missing attribute is
// the empty text, the empty name or 0; numbers are read as floating-point
// and truncated. A single-valued element given twice keeps the last value;
// "AllowsBuilding" and "AllowsBuildingFeature" append. Elements of other
// names are passed over, their children still read. The first record of a
// name is kept. A Price of 0 makes an upgrade free: bought in every
// profile. Level is the 0-based index of the first level in which it takes
// effect.
//
// Counted; the catalogue holds one reference per record and lends them;
// consumers that keep a record's modifier list hold their own reference on
// it, so a reload does not pull it from under a running level.

#include "game/simulation/GLevelModifiers.h"

#include "engine/core/NameId.h"
#include "engine/core/TreeMap.h"

namespace engine {
class XmlReader;
}

namespace game {

struct GBuildingFeature {
    NameId building; // building kind
    NameId feature;  // feature name

    bool operator==(const GBuildingFeature& other) const
    {
        return building == other.building && feature == other.feature;
    }
};

class GUpgrade : public ReferenceCounted {
public:
    GUpgrade() : LevelModifiers(new GLevelModifiers) {}

    // The reader stands on <Upgrade>; reads up to </Upgrade> (a self-closing
    // element is a record of defaults).
    void read(XmlReader* reader);

    NameId Type;                // "General", "Commercial", "Decoration", "Service", "Map", ...
    NameId Name;                // the record's key
    NameId Button;              // template of the shop's list item
    core::stringw Info;         // description, as a rule a dictionary tag
    s32 Price = 0;              // score points; 0: free
    s32 Level = 0;              // first level index in which it takes effect
    core::stringw RequiredRank; // rank name the total rating must reach
    core::array<NameId> AllowsBuilding;
    core::array<GBuildingFeature> AllowsBuildingFeature;
    RefPtr<GLevelModifiers> LevelModifiers; // never null
};

class GUpgradesConfiguration : public ReferenceCounted {
public:
    static constexpr const char* FILE_NAME = "levels/common/UpgradesConfiguration.xml";

    GUpgradesConfiguration() = default;
    ~GUpgradesConfiguration() override = default;
    GUpgradesConfiguration(const GUpgradesConfiguration&) = delete;
    GUpgradesConfiguration& operator=(const GUpgradesConfiguration&) = delete;

    // Releases every record, then reads the file from wherever the reader
    // stands; true when </UpgradesConfiguration> was reached (or the root
    // closes itself), false when the file ended first (what was read stays).
    bool load(XmlReader* reader);

    // The record of that name, or null.
    GUpgrade* find(NameId name) const;

    // Keyed by the Name id as an unsigned number: walked in the order in
    // which the names were first interned, the empty name last.
    using UpgradeMap = TreeMap<u32, RefPtr<GUpgrade>>;
    const UpgradeMap& getUpgrades() const { return upgrades; }

private:
    UpgradeMap upgrades;
};

} // namespace game
