#pragma once
// GAchievementsProgress: the eight achievements of the current player: one
// counter and one threshold each. An achievement is earned when its counter
// reaches its threshold.
//
//   0, 1, 2   buildings of Level 1 completed (75, 250, 500), added
//   3, 4, 5   highest money reached (2500000, 7500000, 10000000), set
//   6         levels passed for the first time (39), added
//   7         gold medals that beat the stored best score (30), added
//
// The counters live in the player's profile as "AchievementsProgress": the
// eight numbers in plain decimal joined by ";" (an empty text is all 0).
// Numbers shown to the player are index + 1. Indexes are 0 to 7; others are
// ignored (0 for getters, false for update).
//
// Counted; the application owns one for the whole run. The profile store
// is not held. Main thread only.

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"

namespace engine {
class ProfileStore;
}

namespace game {

class GAchievementsProgress : public virtual ReferenceCounted {
public:
    static const u32 COUNT = 8;

    // store gives the active player profile; it may be null (no saving).
    explicit GAchievementsProgress(ProfileStore* store = nullptr);
    ~GAchievementsProgress() override = default;
    GAchievementsProgress(const GAchievementsProgress&) = delete;
    GAchievementsProgress& operator=(const GAchievementsProgress&) = delete;

    void setProfileStore(ProfileStore* store) { profileStore = store; }

    s32 getValue(u32 index) const;
    s32 getThreshold(u32 index) const;
    // Indexes 3 to 5 take the value, the others add it. True exactly when
    // the counter was below its threshold before and is at or above it now.
    // Does not save.
    bool update(u32 index, s32 value);
    // Stores the counters in the active profile and saves its file; nothing
    // without an active profile.
    void save();
    // Counters 0, the thresholds their defaults, then the first eight numbers
    // of the text (each starting at '-' or a digit, read as a float and
    // truncated; everything else separates) into counters 0, 1, 2 ...
    void load(const core::stringc& text);
    // The profile text of the counters.
    core::stringc toProfileText() const;

    // "scenes/images/Achievements/Icon" + (index + 1) + ".png".
    core::stringc getIconPath(u32 index) const;
    // Dictionary tags: "%Achievements_" + (index + 1) + "Name%", "DescBefore%",
    // "DescAfter%".
    core::stringw getName(u32 index) const;
    core::stringw getDescriptionBefore(u32 index) const;
    core::stringw getDescriptionAfter(u32 index) const;

private:
    void resetCounters();

    s32 counters[COUNT];
    s32 thresholds[COUNT];
    ProfileStore* profileStore;
};

} // namespace game
