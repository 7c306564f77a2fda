#pragma once
// The game's events: one family of engine events (category 4096, type ids
// 4096 to 4121) through which the running level, its buildings and tasks,
// the tutorial and the gameplay screen tell each other what happened or ask
// for something. This header is the one place where their ids are defined.
//
// Every game event answers the class name "#thisClassName" and is a kind of
// its own id, 4096 and 0; the building requests (4113 to 4117) also of
// 4112. A handler that needs the kind reads the type id: a handler of 4096
// sees only the objectives-met event although every game event is a kind
// of 4096. Events are made with count 1 by their sender, which drops them
// after sending; the arrays belong to the event.
//
// Buildings and descriptions in a payload are counted references: a queued
// event keeps the building it names alive until it is delivered, even when
// the level that owned the building has gone meanwhile (the level's scene
// manager outlives the level).
//
// Ways of sending (each id uses exactly one, see the table):
//   post     BaseNode::postEventToParent in phase 3: queued on the sender's
//            scene manager for its parent, delivered at the next tick;
//            dropped when the sender is detached or the parent's mask does
//            not take category 4096;
//   deliver  deliverGameEvent: the receiver's onEvent at once, and on to its
//            parent in phase 3 when it does not take the event;
//   handler  the gameplay screen calls its own handler directly.
//
//   id    class                            way      sent by
//   4096  GGameEvent                       post     the level: every goal met
//   4097  GNewDayEvent                     post     the level: a day ended
//   4098  GBuildingChangedEvent            deliver  a building about itself (to its parent)
//                                          post     the level: selection moved, destroy done
//                                          handler  the gameplay screen after its own actions
//   4099  (no class; nothing sends it, the gameplay screen answers it handled)
//   4100  GLevelStatsChangedEvent          post     the level after any change of its stores
//   4101  GFeatureEffectEvent              post     the level; handler: the screen's preview
//   4102  GInstantMaterialsDeliveryEvent   post     the level
//   4103  GBuildingCompletedEvent          deliver  the building task, to the level
//   4104  GRepairFinishedEvent             deliver  the repair task
//   4105  GCleaningFinishedEvent           deliver  the cleaning task
//   4106  GSteakHouseServedEvent           deliver  the steak-house task
//   4107  GFeatureRechargedEvent           deliver  a building's feature timer, the recharge task
//   4108  GFeatureIncomeEvent              deliver  a building's feature timer
//   4109  GFeatureFinishedEvent            deliver  a building's feature timer
//   4110  GDestroyFinishedEvent            deliver  the destroy task
//   4111  GTaskEndedEvent                  deliver  the building, destroy and service tasks
//   4112  GBuildingRequestEvent            (abstract)
//   4113  GSellBuildingRequestEvent        deliver  random requests, tutorial
//   4114  GBrokenBuildingRequestEvent      deliver  random requests, tutorial, developer key
//   4115  GDirtyBuildingRequestEvent       deliver  random requests, tutorial, developer key
//   4116  GSteakHouseRequestEvent          deliver  random requests
//   4117  GMoneyLetterRequestEvent         deliver  random requests, tutorial
//   4118  GPauseRequestEvent               deliver  tutorial, the screen's skip button
//   4119  GBuildingExistsQueryEvent        deliver  tutorial (reads the answer afterwards)
//   4120  GWeatherRequestEvent             deliver  random requests, developer key
//   4121  GUniqUpgradeCompletedEvent       deliver  the building task

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GameTypes.h"

#include "engine/core/Event.h"
#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"

#include <cstddef>

namespace game {

class GBuildingNode;

enum EGameEventType : u32 {
    EGET_GAME = 4096,
    EGET_NEW_DAY = 4097,
    EGET_BUILDING_CHANGED = 4098,
    // No class has this id; a handler table maps it and answers handled.
    EGET_UNUSED = 4099,
    EGET_LEVEL_STATS_CHANGED = 4100,
    EGET_FEATURE_EFFECT = 4101,
    EGET_INSTANT_MATERIALS_DELIVERY = 4102,
    EGET_BUILDING_COMPLETED = 4103,
    EGET_REPAIR_FINISHED = 4104,
    EGET_CLEANING_FINISHED = 4105,
    EGET_STEAK_HOUSE_SERVED = 4106,
    EGET_FEATURE_RECHARGED = 4107,
    EGET_FEATURE_INCOME = 4108,
    EGET_FEATURE_FINISHED = 4109,
    EGET_DESTROY_FINISHED = 4110,
    EGET_TASK_ENDED = 4111,
    EGET_BUILDING_REQUEST = 4112,
    EGET_SELL_BUILDING_REQUEST = 4113,
    EGET_BROKEN_BUILDING_REQUEST = 4114,
    EGET_DIRTY_BUILDING_REQUEST = 4115,
    EGET_STEAK_HOUSE_REQUEST = 4116,
    EGET_MONEY_LETTER_REQUEST = 4117,
    EGET_PAUSE_REQUEST = 4118,
    EGET_BUILDING_EXISTS_QUERY = 4119,
    EGET_WEATHER_REQUEST = 4120,
    EGET_UNIQ_UPGRADE_COMPLETED = 4121,
};

// The phase in which game events travel: the receiver's event map, then up
// to the root.
constexpr u32 GAME_EVENT_PHASE = 3;

// The "deliver" way: the receiver's onEvent, and its parent in phase 3
// when the receiver does not take the event. The caller keeps its
// reference.
inline bool deliverGameEvent(EventReceiver* receiver, CEvent* event)
{
    if (!receiver || !event)
        return false;
    if (receiver->onEvent(event))
        return true;
    return receiver->routeToParent(GAME_EVENT_PHASE, event);
}

// A counted reference to a building node, or none. It is made where the
// node's class is complete (the level's code): the template constructor
// takes the node's count through its ReferenceCounted base, so this layer
// needs no more than the class's name.
class GBuildingRef {
public:
    GBuildingRef() = default;
    GBuildingRef(std::nullptr_t) {}
    template <class Node>
    GBuildingRef(Node* node) : building(node), counted(node)
    {
        if (counted)
            counted->grab();
    }
    GBuildingRef(const GBuildingRef& other) : building(other.building), counted(other.counted)
    {
        if (counted)
            counted->grab();
    }
    GBuildingRef& operator=(const GBuildingRef& other)
    {
        if (other.counted)
            other.counted->grab();
        if (counted)
            counted->drop();
        building = other.building;
        counted = other.counted;
        return *this;
    }
    ~GBuildingRef()
    {
        if (counted)
            counted->drop();
    }

    GBuildingNode* get() const { return building; }
    explicit operator bool() const { return building != nullptr; }

private:
    GBuildingNode* building = nullptr;
    const ReferenceCounted* counted = nullptr;
};

// The family's base, also sent as such when every goal of the level is
// met; its payload is the byte "objectives met", always 1.
class GGameEvent : public EventType<CEvent, EGET_GAME> {
public:
    GGameEvent() : EventType(EEC_GAME) {}

    u8 objectivesMet = 1;
};

// An event whose payload starts with one building.
template <u32 TypeId>
class GBuildingEvent : public EventType<GGameEvent, TypeId> {
public:
    GBuildingEvent() = default;
    explicit GBuildingEvent(GBuildingRef eventBuilding) : building(static_cast<GBuildingRef&&>(eventBuilding)) {}

    GBuildingRef building;
};

class GNewDayEvent : public EventType<GGameEvent, EGET_NEW_DAY> {};

// The building now selected or changed (may be none) and the one selected
// before; the same building twice when a building reports its own change.
class GBuildingChangedEvent : public EventType<GGameEvent, EGET_BUILDING_CHANGED> {
public:
    GBuildingChangedEvent() = default;
    GBuildingChangedEvent(GBuildingRef current, GBuildingRef previous)
        : building(static_cast<GBuildingRef&&>(current)), previousBuilding(static_cast<GBuildingRef&&>(previous))
    {
    }

    GBuildingRef building;
    GBuildingRef previousBuilding;
};

class GLevelStatsChangedEvent : public EventType<GGameEvent, EGET_LEVEL_STATS_CHANGED> {};

// Shows (show non-zero) or hides the feature-effect cursor node and plays
// the state on it.
class GFeatureEffectEvent : public EventType<GGameEvent, EGET_FEATURE_EFFECT> {
public:
    GFeatureEffectEvent() = default;
    GFeatureEffectEvent(bool showNode, NameId nodeState) : show(showNode ? 1 : 0), state(nodeState) {}

    u8 show = 0;
    NameId state;
};

class GInstantMaterialsDeliveryEvent : public EventType<GGameEvent, EGET_INSTANT_MATERIALS_DELIVERY> {
public:
    u32 value = 1; // not read
};

// A construction, an upgrade or (uniqUpgrade 1) a unique upgrade is
// complete. The description is the one built; no handler reads it.
class GBuildingCompletedEvent : public GBuildingEvent<EGET_BUILDING_COMPLETED> {
public:
    GBuildingCompletedEvent() = default;
    GBuildingCompletedEvent(GBuildingRef eventBuilding, GBuildingDescription* built, bool uniqueUpgrade)
        : GBuildingEvent(static_cast<GBuildingRef&&>(eventBuilding)),
          description(RefPtr<GBuildingDescription>::share(built)), uniqUpgrade(uniqueUpgrade ? 1 : 0)
    {
    }

    RefPtr<GBuildingDescription> description;
    u32 uniqUpgrade = 0;
};

using GRepairFinishedEvent = GBuildingEvent<EGET_REPAIR_FINISHED>;
using GCleaningFinishedEvent = GBuildingEvent<EGET_CLEANING_FINISHED>;
using GSteakHouseServedEvent = GBuildingEvent<EGET_STEAK_HOUSE_SERVED>;
using GFeatureRechargedEvent = GBuildingEvent<EGET_FEATURE_RECHARGED>;
using GDestroyFinishedEvent = GBuildingEvent<EGET_DESTROY_FINISHED>;
using GUniqUpgradeCompletedEvent = GBuildingEvent<EGET_UNIQ_UPGRADE_COMPLETED>;

// One income payment of a running feature.
class GFeatureIncomeEvent : public GBuildingEvent<EGET_FEATURE_INCOME> {
public:
    GFeatureIncomeEvent() = default;
    GFeatureIncomeEvent(GBuildingRef eventBuilding, f32 amount)
        : GBuildingEvent(static_cast<GBuildingRef&&>(eventBuilding)), money(amount)
    {
    }

    f32 money = 0.f;
};

// A feature's run ended; the kind is the feature's index.
class GFeatureFinishedEvent : public GBuildingEvent<EGET_FEATURE_FINISHED> {
public:
    GFeatureFinishedEvent() = default;
    GFeatureFinishedEvent(GBuildingRef eventBuilding, s32 kind)
        : GBuildingEvent(static_cast<GBuildingRef&&>(eventBuilding)), featureKind(kind)
    {
    }

    s32 featureKind = 0;
};

// A task ended or was cancelled: what it gives back to the level's stores.
class GTaskEndedEvent : public GBuildingEvent<EGET_TASK_ENDED> {
public:
    GTaskEndedEvent() = default;
    GTaskEndedEvent(GBuildingRef eventBuilding, f32 materials, s32 workers)
        : GBuildingEvent(static_cast<GBuildingRef&&>(eventBuilding)), materialsReturned(materials),
          workersReturned(workers)
    {
    }

    f32 materialsReturned = 0.f;
    s32 workersReturned = 0;
};

// The payload of the building requests; never sent itself.
class GBuildingRequestEvent : public GGameEvent {
public:
    core::array<NameId> buildingTypes; // "BuildingTypes" of the request
    core::array<NameId> placeNames;    // "PlaceNames"
    core::array<s32> area;             // "AFArea": place indices

protected:
    GBuildingRequestEvent() = default;
};

class GSellBuildingRequestEvent
    : public EventType<GBuildingRequestEvent, EGET_SELL_BUILDING_REQUEST, EGET_BUILDING_REQUEST> {};

class GBrokenBuildingRequestEvent
    : public EventType<GBuildingRequestEvent, EGET_BROKEN_BUILDING_REQUEST, EGET_BUILDING_REQUEST> {};

class GDirtyBuildingRequestEvent
    : public EventType<GBuildingRequestEvent, EGET_DIRTY_BUILDING_REQUEST, EGET_BUILDING_REQUEST> {};

class GSteakHouseRequestEvent
    : public EventType<GBuildingRequestEvent, EGET_STEAK_HOUSE_REQUEST, EGET_BUILDING_REQUEST> {};

class GMoneyLetterRequestEvent
    : public EventType<GBuildingRequestEvent, EGET_MONEY_LETTER_REQUEST, EGET_BUILDING_REQUEST> {
public:
    core::vector2df moneyRange{0.f, 0.f};    // (from, to)
    core::vector2df waitTimeRange{0.f, 0.f}; // (from, to), ms
};

// Non-zero pauses the level, 0 resumes it (the level reads the low byte).
class GPauseRequestEvent : public EventType<GGameEvent, EGET_PAUSE_REQUEST> {
public:
    GPauseRequestEvent() = default;
    explicit GPauseRequestEvent(bool pauseLevel) : pause(pauseLevel ? 1u : 0u) {}

    u32 pause = 0;
};

// Asks whether an owned building of one of the types stands on the level;
// the level sets answer to 1, the sender reads it after delivering.
class GBuildingExistsQueryEvent : public EventType<GGameEvent, EGET_BUILDING_EXISTS_QUERY> {
public:
    core::array<NameId> buildingTypes;
    core::array<NameId> placeNames;
    u8 answer = 0;
};

class GWeatherRequestEvent : public EventType<GGameEvent, EGET_WEATHER_REQUEST> {
public:
    GWeatherRequestEvent() = default;
    GWeatherRequestEvent(s32 minMs, s32 maxMs) : durationRange(minMs, maxMs) {}

    core::vector2d<s32> durationRange{0, 0}; // (from, to), ms
};

} // namespace game
