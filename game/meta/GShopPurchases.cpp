/*
 * Decides and carries out shop purchases using nothing but the catalogue, the rank scores and the
 * texts in the player's profile. Money and the bought list are derived again from the profile on
 * every call, so there is no balance to keep in step: appending a name to "BoughtUpgrades" is what
 * spends the money. buy relies on check for every refusal and touches the profile only after it
 * agrees. The list of upgrades not looked at yet is separate: it is read into memory, edited
 * there, and reaches the profile only through write.
 */
#include "game/meta/GShopPurchases.h"

#include "game/meta/GLevelScores.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/Logger.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"

#include <limits>

namespace game {

namespace {

s32 clampToS32(s64 value)
{
    if (value > std::numeric_limits<s32>::max())
        return std::numeric_limits<s32>::max();
    if (value < std::numeric_limits<s32>::min())
        return std::numeric_limits<s32>::min();
    return static_cast<s32>(value);
}

s32 sumOfList(const Parameters& profile, const char* key)
{
    const core::array<s32> numbers = parseNumberList(profile.getString(key));
    // Adding in 64 bits and clamping only at the end lets later negative entries count in full,
    // even if the running sum has passed the s32 range.
    s64 sum = 0;
    for (u32 i = 0; i < numbers.size(); ++i)
        sum += numbers[i];
    return clampToS32(sum);
}

bool contains(const core::array<NameId>& list, NameId name)
{
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == name)
            return true;
    }
    return false;
}

void appendToList(Parameters& profile, const char* key, NameId name)
{
    core::stringc text = profile.getString(key);
    // The separator goes in only between names: an empty text becomes "A", and then "A;B". Nothing
    // here looks for duplicates, so the caller has to.
    if (!text.empty())
        text += ";";
    text += name.getString();
    profile.setString(key, text);
}

// buy adds a name to "JustBoughtUpgrades" only if it stands in this table, and the whole name must
// match.
const char* const kAnnounced[] = {
    "AdditionalMaterialsButton",
    "AdditionalWorkersButton",
    "UniqUpgrade1",
    "UniqUpgrade2",
    "UniqUpgrade3",
    "SteakHouse2",
    "SteakHouse3",
    "WeddingChapel2",
    "WeddingChapel3",
    "Casino2",
    "Casino3",
    "Fountain2",
    "Fountain3",
    "NeonStatue2",
    "NeonStatue3",
    "RollerCoaster2",
    "RollerCoaster3",
    "AlleyOfStars2",
    "AlleyOfStars3",
};

} // namespace

s32 getTotalScore(const Parameters& profile) { return sumOfList(profile, "Scores"); }

s32 getTotalRating(const Parameters& profile) { return sumOfList(profile, "Ratings"); }

core::array<NameId> getBoughtUpgrades(const GUpgradesConfiguration& catalogue, const Parameters& profile)
{
    core::array<NameId> bought = splitNameIds(profile.getString("BoughtUpgrades"), true);
    const GUpgradesConfiguration::UpgradeMap& upgrades = catalogue.getUpgrades();
    for (GUpgradesConfiguration::UpgradeMap::ConstIterator it = upgrades.getIterator(); !it.atEnd(); ++it) {
        // Free upgrades count as bought, which makes check answer AlreadyBought for them; their
        // price of 0 leaves the money unchanged.
        if (it.getValue()->Price == 0)
            bought.push_back(it.getValue()->Name);
    }
    return bought;
}

s32 getSpentOnUpgrades(const GUpgradesConfiguration& catalogue, const Parameters& profile)
{
    const core::array<NameId> bought = getBoughtUpgrades(catalogue, profile);
    s64 spent = 0;
    for (u32 i = 0; i < bought.size(); ++i) {
        // A bought name that is no longer in the catalogue costs nothing, and a name stored twice
        // is charged twice.
        if (const GUpgrade* upgrade = catalogue.find(bought[i]))
            spent += upgrade->Price;
    }
    return clampToS32(spent);
}

s32 getShopMoney(const GUpgradesConfiguration& catalogue, const Parameters& profile)
{
    // With "Scores" of 1000 and 2500 and one bought upgrade at 1500, 2000 is left. The result is
    // negative when the prices exceed the scores.
    return clampToS32(static_cast<s64>(getTotalScore(profile)) - getSpentOnUpgrades(catalogue, profile));
}

s32 getMaxUnlockedLevelIndex(const Parameters& profile)
{
    const CPropertyDataInt* value = propertyDataAs<CPropertyDataInt>(profile.get("MaxUnlockedLevelIndex"));
    return value ? value->value : -1;
}

bool isUpgradeReachable(const GUpgrade& upgrade, s32 maxUnlockedLevelIndex)
{
    // Level 3 needs a highest passed index of at least 2, and Level 0 is reachable even at -1, the
    // value for a profile without the number. The 64-bit subtraction cannot overflow, whatever
    // Level the file gave.
    return static_cast<s64>(upgrade.Level) - 1 <= static_cast<s64>(maxUnlockedLevelIndex);
}

bool isRankReached(const GUpgrade& upgrade, const GLevelScores* scores, s32 totalRating)
{
    return !scores || scores->getRankRating(upgrade.RequiredRank) <= totalRating;
}

bool isAnnouncedPurchase(NameId name)
{
    for (const char* announced : kAnnounced) {
        if (name == NameId(announced))
            return true;
    }
    return false;
}

NameId GUpgradePair::partnerOf(NameId name) const
{
    // One side of a pair may be empty, so an empty name has to be turned away first; otherwise it
    // would match that side and return the real upgrade as its partner.
    if (name == NameId())
        return NameId();
    if (name == first)
        return second;
    if (name == second)
        return first;
    return NameId();
}

GUpgradePair getBuildingUpgradePair(const GBuildingsConfiguration& buildings, NameId firstLevel)
{
    GUpgradePair pair;
    if (const GBuildingDescription* description = buildings.findBuilding(firstLevel)) {
        pair.first = description->getNextLevelName();
        pair.second = description->getNextLevelName2();
    }
    return pair;
}

const char* toString(GPurchaseResult result)
{
    switch (result) {
    case GPurchaseResult::Bought: return "bought";
    case GPurchaseResult::NoProfile: return "no player profile";
    case GPurchaseResult::UnknownUpgrade: return "unknown upgrade";
    case GPurchaseResult::AlreadyBought: return "already bought";
    case GPurchaseResult::Unreachable: return "not reachable yet";
    case GPurchaseResult::RankTooLow: return "rank too low";
    case GPurchaseResult::TooExpensive: return "not enough money";
    case GPurchaseResult::SaveFailed: return "profile not saved";
    }
    return "?";
}

// The first failing test gives the answer, so an upgrade that is both unreachable and too
// expensive is reported as Unreachable. The profile is only read, which lets a caller ask as often
// as it likes.
GPurchaseResult GShopPurchases::check(NameId name, NameId partner, const Parameters* profile) const
{
    if (!profile)
        return GPurchaseResult::NoProfile;
    // The empty name is refused before the lookup because a record without a Name is stored under
    // the empty key. A found record also proves that catalogue is not null, as the dereferences
    // below require.
    const GUpgrade* upgrade = catalogue && name != NameId() ? catalogue->find(name) : nullptr;
    if (!upgrade)
        return GPurchaseResult::UnknownUpgrade;
    const core::array<NameId> bought = getBoughtUpgrades(*catalogue, *profile);
    // An empty partner means there is no exclusive upgrade. It must not be searched for, since a
    // free record without a Name puts the empty name into the bought list.
    if (contains(bought, name) || (partner != NameId() && contains(bought, partner)))
        return GPurchaseResult::AlreadyBought;
    if (!isUpgradeReachable(*upgrade, getMaxUnlockedLevelIndex(*profile)))
        return GPurchaseResult::Unreachable;
    if (!isRankReached(*upgrade, scores, getTotalRating(*profile)))
        return GPurchaseResult::RankTooLow;
    // A price equal to the money left is still affordable.
    if (upgrade->Price > getShopMoney(*catalogue, *profile))
        return GPurchaseResult::TooExpensive;
    return GPurchaseResult::Bought;
}

GPurchaseResult GShopPurchases::buy(NameId name, NameId partner, Parameters* profile) const
{
    const GPurchaseResult result = check(name, partner, profile);
    if (result != GPurchaseResult::Bought)
        return result;
    if (isAnnouncedPurchase(name))
        appendToList(*profile, "JustBoughtUpgrades", name);
    appendToList(*profile, "BoughtUpgrades", name);
    // The names are already in the profile when the save fails and are not taken out again, so a
    // further check in the same run gives AlreadyBought.
    if (!profile->save()) {
        logError(("The shop could not save the purchase of " + name.getString()).c_str());
        return GPurchaseResult::SaveFailed;
    }
    return GPurchaseResult::Bought;
}

void GNotMarkedUpgrades::read(const Parameters* profile)
{
    names.clear();
    if (profile)
        names = splitNameIds(profile->getString("NotMarkedUpgrades"), true);
}

bool GNotMarkedUpgrades::write(Parameters* profile) const
{
    if (!profile)
        return false;
    profile->setString("NotMarkedUpgrades", narrow(joinNameIds(names)));
    return profile->save();
}

bool GNotMarkedUpgrades::contains(NameId name) const { return game::contains(names, name); }

bool GNotMarkedUpgrades::containsAny(const core::array<NameId>& candidates) const
{
    for (u32 i = 0; i < candidates.size(); ++i) {
        if (contains(candidates[i]))
            return true;
    }
    return false;
}

bool GNotMarkedUpgrades::remove(NameId name, bool keepOrder)
{
    for (u32 i = 0; i < names.size(); ++i) {
        if (names[i] != name)
            continue;
        if (keepOrder) {
            names.erase(i);
        } else {
            // Filling the gap from the end avoids shifting the rest: removing A from A, B, C
            // leaves C, B.
            names[i] = names.getLast();
            names.erase(names.size() - 1);
        }
        return true;
    }
    return false;
}

bool GNotMarkedUpgrades::removePair(const GUpgradePair& pair, bool keepOrder)
{
    // The two removals are separate statements so that the second runs even when the first
    // succeeds; joined directly by || it would be skipped.
    const bool first = pair.first != NameId() && remove(pair.first, keepOrder);
    const bool second = pair.second != NameId() && remove(pair.second, keepOrder);
    return first || second;
}

} // namespace game
