#pragma once
// The level scores catalogue ("levels/common/LevelScores.xml"): what each
// level's medals are worth, and the ranks a player climbs with the rating
// earned over all levels.
//
//   <LevelScores>
//     <Score Name="level3"> <Bronze Money=".." Rating=".."/>
//       <Silver Time="240" Money=".." Rating=".."/> <Gold Time="180" .../> </Score>
//     <GameRanks> <Rank Name="Rank_Novice" Rating="0"/> ... </GameRanks>
//   </LevelScores>
//
// Numbers are read as floating-point and truncated toward zero; a missing
// attribute is 0, so a "Silver" without "Time" gives a silver time of 0,
// which stands for "no silver time" (GLevelScore::hasSilverTime), while a
// Score without "Silver" keeps 360. A later Score of the same Name replaces
// the earlier one whole. Every load replaces the scores; the ranks are
// replaced only by a "GameRanks" element. The player's total rating is the
// sum of the profile's "Ratings".
//
// Counted; the game application owns the one catalogue. Main thread only.

#include "game/simulation/GLevelScore.h"

#include "engine/core/ReferenceCounted.h"
#include "engine/core/TreeMap.h"

namespace engine {
class XmlReader;
}

namespace game {

struct GRank {
    s32 Rating = 0;     // total rating from which the rank holds
    core::stringw Name; // dictionary tag without percent signs
    s32 ratingFrom = 0; // equals rating
    s32 ratingTo = 0;   // the next rank's rating - 1; -1 for the highest rank
    core::stringw currentName;
    core::stringw nextName; // "YouHaveMaxRank" for the highest rank
};

class GLevelScores : public virtual ReferenceCounted {
public:
    // The one file the loading step and the developer reload both read.
    static constexpr const char* FILE_NAME = "levels/common/LevelScores.xml";

    GLevelScores() = default;
    ~GLevelScores() override = default;
    GLevelScores(const GLevelScores&) = delete;
    GLevelScores& operator=(const GLevelScores&) = delete;

    // Clears the scores, then reads the file from wherever the reader
    // stands; true when </LevelScores> was reached (or the root closes
    // itself), false when the file ended first (what was read stays).
    bool load(XmlReader* reader);

    // The values of a level key ("level" + the level's Name); an unknown key
    // is added with the defaults (360, 360, six zeros).
    GLevelScore& getScore(const core::stringc& levelKey);
    // A copy of the rank with the highest rating not above totalRating; the
    // empty rank when there is none.
    GRank getRank(s32 totalRating) const;
    core::stringw getRankName(s32 totalRating) const;
    // Rating of the first rank (in sorted order) of exactly that name; 0
    // when none has it.
    s32 getRankRating(const core::stringw& name) const;
    // The ranks sorted by ascending rating.
    core::array<GRank> getRanks() const { return ranks; }

    const TreeMap<core::stringc, GLevelScore>& getScores() const { return scores; }

private:
    void readScore(XmlReader* reader);
    void readRanks(XmlReader* reader);

    TreeMap<core::stringc, GLevelScore> scores;
    core::array<GRank> ranks;
};

} // namespace game
