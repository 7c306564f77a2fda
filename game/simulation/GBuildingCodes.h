#pragma once
// The codes of a building place's life: its building state (what work runs
// on it), its service state (what keeps it from working), the action codes
// of the level's actions history and the building kinds of the catalogue
// that the rules single out. Each is an enum over s32 because the codes are
// stored in saves and configuration files as plain numbers: a value that
// names no enumerator (a service need of a later version, a building kind
// only the catalogue knows) passes through unchanged.

#include "game/simulation/GameTypes.h"

namespace game {

// Building state: the work under way on a place.
enum EBuildingState : s32 {
    EBS_IDLE = 0,
    // Construction or an upgrade.
    EBS_CONSTRUCTION = 1,
    EBS_DEMOLITION = 2,
    // A repair, a cleaning or a restoration.
    EBS_SERVICE = 3,
    EBS_UNIQUE_UPGRADE = 6,
};

// Service state: why a building does not work. Any state but
// ESV_IN_SERVICE takes the building out of work.
enum EServiceState : s32 {
    ESV_IN_SERVICE = 0,
    ESV_BROKEN = 1,
    ESV_DIRTY = 2,
    // A special building (kind EBT_SPECIAL or above) not yet restored.
    ESV_IDLE_SPECIAL = 3,
};

// Action codes of the actions history, one per finished action.
enum EHistoryAction : s32 {
    // Construction or upgrade completed.
    EHA_BUILT = 0,
    EHA_DEMOLISHED = 1,
    EHA_BOUGHT = 2,
    EHA_SOLD = 3,
    // A repair or a restoration finished.
    EHA_REPAIRED = 4,
    // An active feature finished: feature index 1, index 2, any other.
    EHA_FEATURE_OTHER = 5,
    EHA_FEATURE_1 = 6,
    EHA_FEATURE_2 = 7,
    EHA_CLEANED = 8,
    EHA_UNIQUE_UPGRADED = 9,
};

// Building kinds (a description's "Type") that the rules name; the
// catalogue may use others, which are only compared.
enum EBuildingType : s32 {
    EBT_HOTEL = 0,
    EBT_DECORATION = 3,
    // The first kind of special building: this kind and every kind above
    // it must be restored before it works.
    EBT_SPECIAL = 4,
    // Its first active feature opens the area of the level's requests.
    EBT_REQUEST_AREA = 17,
    // Takes income bonuses from every serve area and no other neighbour
    // effect.
    EBT_ALL_AREAS_INCOME = 18,
};

// Whether a building of the kind is a special building.
inline bool isSpecialBuildingType(s32 type) { return type >= EBT_SPECIAL; }

} // namespace game
