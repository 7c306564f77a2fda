#pragma once
// The shop's purchase rules over the player's profile, without a scene:
// what the player can spend, whether an upgrade is reachable, offered at
// the player's rank, exclusive with another, and the purchase itself; and
// the player's "new item" list ("NotMarkedUpgrades"), the upgrades the
// player has not looked at yet.
//
// Money is the sum of the profile's "Scores" less the price of every bought
// upgrade. An upgrade is reachable once the level before its Level has been
// passed (Level - 1 <= "MaxUnlockedLevelIndex"). The two next-level
// upgrades of a building kind, and the two upgrades of a service entry,
// are exclusive: once one is bought the other cannot be.
//
// A purchase appends the name to "BoughtUpgrades" (and, for the upgrades a
// level announces as new, to "JustBoughtUpgrades") and saves the profile
// at once, so the money spent is on disk before anything else happens.
//
// Sums are clamped to the s32 range. Main thread only.

#include "game/meta/GUpgradesConfiguration.h"

namespace engine {
class Parameters;
}

namespace game {

class GBuildingsConfiguration;
class GLevelScores;

// Sum of the numbers of "Scores" (of "Ratings").
s32 getTotalScore(const Parameters& profile);
s32 getTotalRating(const Parameters& profile);
// The names of "BoughtUpgrades", then every free upgrade of the catalogue
// in catalogue order.
core::array<NameId> getBoughtUpgrades(const GUpgradesConfiguration& catalogue, const Parameters& profile);
// Sum of the prices of the bought names the catalogue knows.
s32 getSpentOnUpgrades(const GUpgradesConfiguration& catalogue, const Parameters& profile);
s32 getShopMoney(const GUpgradesConfiguration& catalogue, const Parameters& profile);
// "MaxUnlockedLevelIndex"; -1 when the profile holds no such number.
s32 getMaxUnlockedLevelIndex(const Parameters& profile);

bool isUpgradeReachable(const GUpgrade& upgrade, s32 maxUnlockedLevelIndex);
// True without level scores or when the rating of the upgrade's
// RequiredRank (0 for an unknown rank) is at most totalRating.
bool isRankReached(const GUpgrade& upgrade, const GLevelScores* scores, s32 totalRating);
// One of the upgrades that the game screen marks as new once bought.
bool isAnnouncedPurchase(NameId name);

// The two next-level upgrades of the building kind whose first level is
// firstLevel (NextLevelName, NextLevelName2); empty names when the
// catalogue has no such building.
struct GUpgradePair {
    NameId first;
    NameId second;
    // The other name of the pair; the empty name when name is neither.
    NameId partnerOf(NameId name) const;
};
GUpgradePair getBuildingUpgradePair(const GBuildingsConfiguration& buildings, NameId firstLevel);

enum class GPurchaseResult : u8 {
    Bought,
    NoProfile,
    UnknownUpgrade,
    AlreadyBought, // this upgrade or its exclusive partner
    Unreachable,
    RankTooLow,
    TooExpensive,
    SaveFailed, // bought in memory, but the profile could not be written
};
const char* toString(GPurchaseResult result);

class GShopPurchases {
public:
    // Neither is grabbed; both must outlive the object. scores may be null
    // (no rank requirement then).
    GShopPurchases(const GUpgradesConfiguration* catalogue, const GLevelScores* scores)
            : catalogue(catalogue), scores(scores)
    {
    }

    // Whether name can be bought now; partner is the other upgrade of its
    // exclusive pair, or the empty name.
    GPurchaseResult check(NameId name, NameId partner, const Parameters* profile) const;
    // check, then the purchase written into the profile and saved.
    GPurchaseResult buy(NameId name, NameId partner, Parameters* profile) const;

private:
    const GUpgradesConfiguration* catalogue;
    const GLevelScores* scores;
};

// The player's list of upgrades not looked at yet.
class GNotMarkedUpgrades {
public:
    // The names of "NotMarkedUpgrades" (split at ";", trimmed, empty pieces
    // dropped); an empty list without a profile.
    void read(const Parameters* profile);
    // Stores the names joined by ";" and saves the profile; false without a
    // profile or when the save fails.
    bool write(Parameters* profile) const;

    bool contains(NameId name) const;
    // True when any of the names is in the list.
    bool containsAny(const core::array<NameId>& names) const;
    // Removes the first occurrence; keepOrder false moves the last entry
    // into the gap. False when the name was not there.
    bool remove(NameId name, bool keepOrder);
    // Removes both names of the pair (each when present); true when either
    // was there.
    bool removePair(const GUpgradePair& pair, bool keepOrder);

    const core::array<NameId>& getNames() const { return names; }

private:
    core::array<NameId> names;
};

} // namespace game
