/*
 * Keeps eight counters against fixed thresholds and reports the moment one is reached. Changes
 * stay in memory until save() writes them as text into the active profile, and load() rebuilds
 * them from such text. Icon paths and dictionary tags are derived from the same index.
 */
#include "game/meta/GAchievementsProgress.h"

#include "game/simulation/GNumberFormat.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/ProfileStore.h"

namespace game {

namespace {

// Thresholds are not part of the profile text, so resetCounters() restores them from here on
// construction and on every load().
const s32 kDefaultThresholds[GAchievementsProgress::COUNT] = {75, 250, 500, 2500000, 7500000, 10000000, 39, 30};

// The counters that hold the highest money reached take a value; the others
// count.
bool isSetCounter(u32 index) { return index >= 3 && index <= 5; }

// Index 2 with the suffix "Name%" gives "%Achievements_3Name%".
core::stringw tag(u32 index, const wchar_t* suffix)
{
    core::stringw text(L"%Achievements_");
    text += core::stringw(static_cast<s32>(index + 1));
    text += suffix;
    return text;
}

} // namespace

GAchievementsProgress::GAchievementsProgress(ProfileStore* store) : profileStore(store) { resetCounters(); }

void GAchievementsProgress::resetCounters()
{
    for (u32 i = 0; i < COUNT; ++i) {
        counters[i] = 0;
        thresholds[i] = kDefaultThresholds[i];
    }
}

s32 GAchievementsProgress::getValue(u32 index) const { return index < COUNT ? counters[index] : 0; }

s32 GAchievementsProgress::getThreshold(u32 index) const { return index < COUNT ? thresholds[index] : 0; }

bool GAchievementsProgress::update(u32 index, s32 value)
{
    if (index >= COUNT)
        return false;
    // Taken before the counter changes, so the result marks the crossing only: with threshold 75,
    // going from 74 to 75 returns true, and 75 to 76 returns false.
    const bool before = counters[index] >= thresholds[index];
    // The sum is formed in f64, where adding two s32 values cannot overflow.
    counters[index] =
        isSetCounter(index) ? value : truncateToS32(static_cast<f64>(counters[index]) + static_cast<f64>(value));
    return !before && counters[index] >= thresholds[index];
}

core::stringc GAchievementsProgress::toProfileText() const
{
    core::stringc text;
    for (u32 i = 0; i < COUNT; ++i) {
        if (i > 0)
            text += ';';
        text += core::stringc(counters[i]);
    }
    return text;
}

void GAchievementsProgress::save()
{
    // The active profile is looked up on each save, so the counters go to whichever profile is
    // active at that moment.
    Parameters* profile = profileStore ? profileStore->getActiveProfile() : nullptr;
    if (!profile)
        return;
    profile->setString("AchievementsProgress", toProfileText());
    profile->save();
}

void GAchievementsProgress::load(const core::stringc& text)
{
    // Resetting first leaves 0 in the counters a short text does not reach; numbers past the
    // eighth are dropped.
    resetCounters();
    const core::array<s32> numbers = parseNumberList(text);
    for (u32 i = 0; i < numbers.size() && i < COUNT; ++i)
        counters[i] = numbers[i];
}

core::stringc GAchievementsProgress::getIconPath(u32 index) const
{
    core::stringc path("scenes/images/Achievements/Icon");
    path += core::stringc(static_cast<s32>(index + 1));
    path += ".png";
    return path;
}

core::stringw GAchievementsProgress::getName(u32 index) const { return tag(index, L"Name%"); }

core::stringw GAchievementsProgress::getDescriptionBefore(u32 index) const { return tag(index, L"DescBefore%"); }

core::stringw GAchievementsProgress::getDescriptionAfter(u32 index) const { return tag(index, L"DescAfter%"); }

} // namespace game
