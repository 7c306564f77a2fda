#pragma once
// GPlayStatistics: where the game reports the moments at which play
// statistics would be collected (the first loading, every level end, the
// end of the program), and the total play time of the run in milliseconds
// (the time of every update event; it stops at the s32 maximum, some 24
// days, instead of wrapping). The hooks record nothing and report success.
// Counted; the application owns one for the whole run.

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"

#include <limits>

namespace game {

class GPlayStatistics : public virtual ReferenceCounted {
public:
    bool init() { return true; }
    void onLevelCompleted(const core::stringc& levelName, const core::stringc& time) {}
    bool shutdown() { return true; }

    // A negative elapsed time adds nothing.
    void addPlayTime(s32 ms)
    {
        if (ms > 0)
            playTime =
                ms > std::numeric_limits<s32>::max() - playTime ? std::numeric_limits<s32>::max() : playTime + ms;
    }
    s32 getPlayTime() const { return playTime; }

private:
    s32 playTime = 0;
};

} // namespace game
