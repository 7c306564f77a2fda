#pragma once
// GLevelScore: the medal values of one level, as the level scores catalogue
// keeps them and as a level configuration holds its copy. Times are whole
// seconds; money is the score credited for a medal, rating the rating
// points credited for it. There is no bronze time: bronze is the medal for
// any longer time.
//
// A silver time of 0 or less means the level has no silver time (a
// "Silver" element without "Time"): nothing may divide by it; ask
// hasSilverTime first.

#include "game/simulation/GameTypes.h"

namespace game {

struct GLevelScore {
    s32 silverTime = 360;
    s32 goldTime = 360;
    s32 bronzeMoney = 0;
    s32 silverMoney = 0;
    s32 goldMoney = 0;
    s32 bronzeRating = 0;
    s32 silverRating = 0;
    s32 goldRating = 0;

    bool hasSilverTime() const { return silverTime > 0; }

    bool operator==(const GLevelScore& other) const
    {
        return silverTime == other.silverTime && goldTime == other.goldTime && bronzeMoney == other.bronzeMoney &&
               silverMoney == other.silverMoney && goldMoney == other.goldMoney && bronzeRating == other.bronzeRating &&
               silverRating == other.silverRating && goldRating == other.goldRating;
    }
    bool operator!=(const GLevelScore& other) const { return !(*this == other); }
};

} // namespace game
