#pragma once
// What a building place asks of the running level it stands in: the other
// places (in the level's order, for the neighbour effects and the
// highlights), the building that occupies several places, whether the
// level is paused, where the building's feature events go, the sound, and
// the list of money letters that the level advances and pays out. The
// level play state implements it; tests implement it with a few places.
// Everything is lent. Main thread only.

#include "game/simulation/GameTypes.h"

namespace engine {
class EventReceiver;
class SoundManager;
}

namespace game {

class GBuildingNode;
class GMoneyLetter;

class IBuildingLevel {
public:
    virtual u32 getBuildingCount() const = 0;
    // Null when the index is not below the count.
    virtual GBuildingNode* getBuilding(u32 index) const = 0;
    // The building that stands over several places, or null.
    virtual GBuildingNode* getOccupyingBuilding() const = 0;
    virtual bool isPaused() const = 0;
    // The receiver of the building's feature events (the level itself).
    virtual EventReceiver* getEventReceiver() = 0;
    // Null without sound.
    virtual SoundManager* getSoundManager() const = 0;
    // Appends a letter (shown on the building) to the level's money
    // letters; the level takes its own reference.
    virtual void addMoneyLetter(GMoneyLetter* letter) = 0;

protected:
    ~IBuildingLevel() = default;
};

} // namespace game
