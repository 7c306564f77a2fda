#pragma once
// What the level's goals read of the running level: its stores and totals,
// its building places and its actions history. The level play state
// implements IGameLevel and its building nodes implement IBuildingPlace;
// the goals see nothing else of them.

#include "game/simulation/GBuildingCodes.h"

#include "engine/core/NameId.h"

namespace game {

class GBuildingDescription;

// One finished action of the player, in the order the actions finished.
// The action is an EHistoryAction code, kept as the number the goals'
// "Action" attribute is compared with.
struct GActionsHistoryEntry {
    s32 action = EHA_BUILT;
    NameId buildingName; // Name of the building description concerned
    NameId placeName;    // node name of the building place
    bool flag = false;   // always false
};

// A building place of the level as the goals see it.
class IBuildingPlace {
public:
    virtual ~IBuildingPlace() = default;

    // The place's node name.
    virtual NameId getPlaceName() const = 0;
    virtual bool isVisibleAndEnabled() const = 0;
    virtual bool isOwned() const = 0;
    virtual bool isOnSale() const = 0;
    virtual EBuildingState getState() const = 0;
    virtual EServiceState getServiceState() const = 0;
    // The current description, and the one before the last change; either
    // may be null.
    virtual const GBuildingDescription* getDescription() const = 0;
    virtual const GBuildingDescription* getPreviousDescription() const = 0;
    // Neighbour and level income bonus, percent.
    virtual f32 getIncomeBonusPercent() const = 0;
    // Guests of the buildings this one serves with its current description.
    virtual s32 getServedGuests() const = 0;
    // Whether the active feature with that index (0-based, in the
    // description's order) is running; false for an index it does not have.
    virtual bool isFeatureRunning(s32 index) const = 0;
};

class IGameLevel {
public:
    virtual ~IGameLevel() = default;

    virtual f32 getMoney() const = 0;
    virtual f32 getDailyIncome() const = 0;
    // All workers of the level, busy or not.
    virtual s32 getHiredWorkers() const = 0;
    virtual s32 getGuests() const = 0;
    virtual f32 getRating() const = 0;
    // The building places in place order; getPlace lends one (null when the
    // index is not below the count).
    virtual u32 getPlaceCount() const = 0;
    virtual const IBuildingPlace* getPlace(u32 index) const = 0;
    virtual const core::array<GActionsHistoryEntry>& getActionsHistory() const = 0;
};

} // namespace game
