#pragma once
// CEvent: the base of every event. An event is a small counted object made
// by its sender with count 1; whoever keeps it for later (a posting queue)
// grabs it, and the sender drops its own reference after sending.
//
// Each event carries one category bit, matched against the event masks of
// receivers, and answers its type identity: a type id, a kind test that
// accepts its own id, the ids of its parent kinds and 0, and the class name
// "#thisClassName" that every event class shares.
//
// Category bits and parent ids are two different number spaces: mouse
// events have category EEC_MOUSE (8) but parent id EET_MOUSE (5), node
// events category EEC_NODE (32) but parent id EET_NODE (8). Parent ids are never the type id of an event object.
//
// Concrete event classes derive through EventType, which supplies the
// identity:
//
//   class CEventSystemFlowRender : public EventType<CEvent, EET_SYSTEM_FLOW_RENDER, EET_SYSTEM_FLOW> {
//   public:
//       CEventSystemFlowRender() : EventType(EEC_SYSTEM_FLOW) {}
//   };
//
// EventType<Base, ...> inherits Base's constructors and adds Base's kinds to
// its own, so an event derived from another concrete event (a parent kind
// that is itself an event) lists only the ids that are new to it.

#include "engine/core/ReferenceCounted.h"

namespace engine {

// Category bits of the event families.
enum EEventCategory : u32 {
    EEC_DEVICE = 1,
    EEC_SYSTEM_FLOW = 2,
    EEC_KEYBOARD = 4,
    EEC_MOUSE = 8,
    EEC_NODE = 32,
    EEC_SOUND = 64,
    EEC_GAME = 4096,
    EEC_ALL = 0xFFFFFFFFu,
};

// Abstract kinds of the type hierarchy: ids that isKindOf accepts but that
// no event object has as its type id (4112 for the building requests is the
// game's own).
enum EEventKind : u32 {
    EET_ROOT = 0,
    EET_DEVICE = 1,
    EET_SYSTEM_FLOW = 2,
    EET_INPUT = 3,
    EET_KEYBOARD = 4,
    EET_MOUSE = 5,
    EET_NODE = 8,
    EET_SOUND = 9,
    EET_GAME = 4096,
};

class CEvent : public ReferenceCounted {
public:
    explicit CEvent(u32 eventCategory) : category(eventCategory) {}

    virtual const core::stringw& getClassName() const;
    virtual u32 getTypeId() const = 0;
    // True for 0 only; concrete classes add their own ids (see EventType).
    virtual bool isKindOf(u32 id) const { return id == EET_ROOT; }

    u32 getCategory() const { return category; }

private:
    u32 category;
};

// The identity of a concrete event class: type id TypeId, kinds ParentIds
// besides those of Base, and a class-name string of its own.
template <class Base, u32 TypeId, u32... ParentIds>
class EventType : public Base {
public:
    static constexpr u32 TYPE_ID = TypeId;

    using Base::Base;

    const core::stringw& getClassName() const override
    {
        static const core::stringw name(L"#thisClassName");
        return name;
    }
    u32 getTypeId() const override { return TypeId; }
    bool isKindOf(u32 id) const override
    {
        return id == TypeId || ((id == ParentIds) || ...) || Base::isKindOf(id);
    }
};

} // namespace engine
