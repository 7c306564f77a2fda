#pragma once
// GLevelUpgradeState: what the player's upgrade history makes available in
// one running level: the building kinds and building features the active
// upgrades allow, the bought and the active upgrades, and the level-modifier
// lists of the active upgrades, which the level applies first on every
// recomputation.
//
// Built once at level start by init, then only queried. A free upgrade
// (Price 0) counts as bought in every profile; a bought upgrade is active
// in the levels whose index is at least its Level. An upgrade listed twice
// stands twice in the active list and gives its features twice, but its
// buildings and its modifier list once.
//
// Counted. The state holds one reference on each modifier list it keeps, so
// a reload of the catalogue leaves it working. Main thread only.

#include "game/meta/GUpgradesConfiguration.h"

namespace engine {
class Parameters;
}

namespace game {

class GLevelConfiguration;

class GLevelUpgradeState : public virtual ReferenceCounted {
public:
    GLevelUpgradeState() = default;
    ~GLevelUpgradeState() override = default;
    GLevelUpgradeState(const GLevelUpgradeState&) = delete;
    GLevelUpgradeState& operator=(const GLevelUpgradeState&) = delete;

    // Fills the lists for the level of index levelIndex from the catalogue
    // and the player's profile ("BoughtUpgrades", "MaxUnlockedLevelIndex",
    // "JustBoughtUpgrades"; none without a profile). The buildings of free
    // upgrades that open with the level just made reachable are added to
    // the profile's "JustBoughtUpgrades" (the profile is not saved here).
    // With a level configuration whose "AvailableBuildingsForBuild" is
    // empty, the upgrades allow no building kind.
    void init(const GUpgradesConfiguration* configuration, const GLevelConfiguration* levelConfiguration,
              s32 levelIndex, Parameters* profile);

    bool isBuildingAllowed(NameId building) const;
    bool isFeatureAllowed(NameId building, NameId feature) const;
    bool isUpgradeBought(NameId upgrade) const;
    bool isUpgradeActive(NameId upgrade) const;
    // A copy of the modifier lists of the active upgrades, in upgrade order.
    core::array<RefPtr<GLevelModifiers>> getLevelModifiers() const { return modifierSets; }

    const core::array<NameId>& getAllowedBuildings() const { return allowedBuildings; }
    const core::array<GBuildingFeature>& getAllowedFeatures() const { return allowedFeatures; }
    const core::array<NameId>& getBoughtUpgrades() const { return boughtUpgrades; }
    const core::array<NameId>& getActiveUpgrades() const { return activeUpgrades; }

private:
    core::array<RefPtr<GLevelModifiers>> modifierSets;
    core::array<NameId> allowedBuildings;
    core::array<GBuildingFeature> allowedFeatures;
    core::array<NameId> boughtUpgrades;
    core::array<NameId> activeUpgrades;
};

} // namespace game
