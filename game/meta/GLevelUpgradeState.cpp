/*
 * Works out what the player's upgrades open in a level, then answers membership questions from the
 * resulting lists. init builds the bought list from the profile and the free catalogue records,
 * filters it by level index into the active list, and gathers buildings, features and modifier
 * lists from the active records alone. The query methods search those lists linearly and need init
 * to have run. The profile's "JustBoughtUpgrades" is the one thing written outside the object.
 */
#include "game/meta/GLevelUpgradeState.h"

#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"

namespace game {

namespace {

template <class T>
bool contains(const core::array<T>& list, const T& item)
{
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == item)
            return true;
    }
    return false;
}

template <class T>
void appendOnce(core::array<T>& list, const T& item)
{
    if (!contains(list, item))
        list.push_back(item);
}

// The highest level index passed; -1 when the profile holds no such number.
s32 maxUnlockedLevelIndex(const Parameters& profile)
{
    const CPropertyDataInt* value = propertyDataAs<CPropertyDataInt>(profile.get("MaxUnlockedLevelIndex"));
    return value ? value->value : -1;
}

} // namespace

void GLevelUpgradeState::init(const GUpgradesConfiguration* configuration,
                              const GLevelConfiguration* levelConfiguration, s32 levelIndex, Parameters* profile)
{
    boughtUpgrades.clear();
    activeUpgrades.clear();
    s32 maxUnlocked = -1;
    core::array<NameId> justBought;
    if (profile) {
        boughtUpgrades = splitNameIds(profile->getString("BoughtUpgrades"), true);
        maxUnlocked = maxUnlockedLevelIndex(*profile);
        justBought = splitNameIds(profile->getString("JustBoughtUpgrades"), true);
    }

    if (configuration) {
        const GUpgradesConfiguration::UpgradeMap& upgrades = configuration->getUpgrades();
        for (GUpgradesConfiguration::UpgradeMap::ConstIterator it = upgrades.getIterator(); !it.atEnd(); ++it) {
            const GUpgrade& upgrade = *it.getValue();
            if (upgrade.Price != 0)
                continue;
            boughtUpgrades.push_back(upgrade.Name);
            // A free upgrade is news only when its Level directly follows the highest level
            // passed: with maxUnlocked 4, Level 5 matches while 4 and 6 do not. Without a stored
            // number, -1 makes Level 0 match. The sum is made in 64 bits because maxUnlocked may
            // be the s32 maximum.
            if (static_cast<s64>(upgrade.Level) == static_cast<s64>(maxUnlocked) + 1) {
                for (u32 i = 0; i < upgrade.AllowsBuilding.size(); ++i)
                    appendOnce(justBought, upgrade.AllowsBuilding[i]);
            }
        }
    }
    if (profile)
        profile->setString("JustBoughtUpgrades", narrow(joinNameIds(justBought)));

    // A missing level configuration restricts nothing; one that is present with an empty list
    // shuts out buildings only, so features and modifiers still come through below.
    const bool buildingsOpen = !levelConfiguration || !levelConfiguration->getAvailableBuildings().empty();
    for (u32 b = 0; b < boughtUpgrades.size(); ++b) {
        const NameId name = boughtUpgrades[b];
        const GUpgrade* upgrade = configuration ? configuration->find(name) : nullptr;
        // A name the catalogue does not know stays in the bought list but cannot become active.
        if (!upgrade || upgrade->Level > levelIndex)
            continue;
        activeUpgrades.push_back(name);
        if (buildingsOpen) {
            for (u32 i = 0; i < upgrade->AllowsBuilding.size(); ++i)
                appendOnce(allowedBuildings, upgrade->AllowsBuilding[i]);
        }
        for (u32 i = 0; i < upgrade->AllowsBuildingFeature.size(); ++i)
            allowedFeatures.push_back(upgrade->AllowsBuildingFeature[i]);
        appendOnce(modifierSets, upgrade->LevelModifiers);
    }
}

bool GLevelUpgradeState::isBuildingAllowed(NameId building) const { return contains(allowedBuildings, building); }

bool GLevelUpgradeState::isFeatureAllowed(NameId building, NameId feature) const
{
    return contains(allowedFeatures, GBuildingFeature{building, feature});
}

bool GLevelUpgradeState::isUpgradeBought(NameId upgrade) const { return contains(boughtUpgrades, upgrade); }

bool GLevelUpgradeState::isUpgradeActive(NameId upgrade) const { return contains(activeUpgrades, upgrade); }

} // namespace game
