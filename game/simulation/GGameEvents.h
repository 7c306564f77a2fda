#pragma once
// The game's events (category 4096, type ids 4096 to 4121) that the
// simulation sends: the family's base and the events of the random
// requests. Every game event answers the class name "#thisClassName" and is
// a kind of its own id, 4096 and 0; the building requests (4113 to 4117)
// also of 4112. Events are made with count 1 by their sender, which drops
// them after sending; the arrays are owned by the event.

#include "game/simulation/GameTypes.h"

#include "engine/core/Event.h"
#include "engine/core/NameId.h"

namespace game {

enum EGameEventType : u32 {
    EGET_GAME = 4096,
    EGET_BUILDING_REQUEST = 4112,
    EGET_SELL_BUILDING_REQUEST = 4113,
    EGET_BROKEN_BUILDING_REQUEST = 4114,
    EGET_DIRTY_BUILDING_REQUEST = 4115,
    EGET_STEAK_HOUSE_REQUEST = 4116,
    EGET_MONEY_LETTER_REQUEST = 4117,
    EGET_WEATHER_REQUEST = 4120,
};

// The family's base, also sent as such when every goal of the level is
// met; its payload is the byte "objectives met", always 1.
class GGameEvent : public EventType<CEvent, EGET_GAME> {
public:
    GGameEvent() : EventType(EEC_GAME) {}

    u8 objectivesMet = 1;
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

class GWeatherRequestEvent : public EventType<GGameEvent, EGET_WEATHER_REQUEST> {
public:
    GWeatherRequestEvent() = default;
    GWeatherRequestEvent(s32 minMs, s32 maxMs) : durationRange(minMs, maxMs) {}

    core::vector2d<s32> durationRange{0, 0}; // (from, to), ms
};

} // namespace game
