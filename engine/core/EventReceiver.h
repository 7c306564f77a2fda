#pragma once
// EventReceiver: the base of every object that receives events (nodes,
// managers, drivers, scenes, game tasks). ReferenceCounted is a virtual base
// so that one count serves classes with several bases.
//
// The event mask is the set of categories that the device and the node tree
// offer to this receiver; it is 0 after construction and each class ORs in
// what it wants in its own constructor. Nothing here tests the mask: events
// passed directly (deliver, handler lists, event maps) always arrive.
//
// Pre- and post-handlers are other receivers that see the events of this
// one before and after its own event map. The lists do not grab what they
// hold: whoever adds a handler removes it before the handler dies. A copy of
// a receiver takes the mask but starts with empty handler lists, since the
// handlers subscribed to the original.
//
// A class with an event map overrides onEvent with the standard form:
//   bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
// (see EventMap.h).

#include "engine/core/Event.h"
#include "engine/core/EventMap.h"

namespace engine {

// Delivery orders of deliver.
enum EEventPhase : u32 {
    EEP_SELF = 0,            // onEvent only
    EEP_SELF_THEN_DOWN = 1,  // onEvent, then routeToChildren
    EEP_DOWN_THEN_SELF = 2,  // routeToChildren, then onEvent
    EEP_SELF_THEN_UP = 3,    // onEvent, then routeToParent
    EEP_UP_THEN_SELF = 4,    // routeToParent, then onEvent
};

class EventReceiver : public virtual ReferenceCounted {
public:
    EventReceiver() = default;
    EventReceiver(const EventReceiver& other) : ReferenceCounted(), eventMask(other.eventMask) {}
    EventReceiver& operator=(const EventReceiver& other)
    {
        eventMask = other.eventMask;
        return *this;
    }
    ~EventReceiver() override = default;

    // True when the event was handled; delivery stops there.
    virtual bool onEvent(CEvent* event);
    virtual bool routeToParent(u32 phase, CEvent* event);
    virtual bool routeToChildren(u32 phase, CEvent* event);

    // Runs onEvent and the routing in the order of the phase (EEventPhase);
    // the phase goes on unchanged to the routing. Any other phase does
    // nothing and gives false.
    bool deliver(u32 phase, CEvent* event);

    void addPreHandler(EventReceiver* handler);
    void removePreHandler(EventReceiver* handler);
    void addPostHandler(EventReceiver* handler);
    void removePostHandler(EventReceiver* handler);

    // Offers the event to each handler in order until one returns true. A
    // handler may remove itself or another while it runs: the pass goes on
    // at the next index of the shortened list.
    bool dispatchToPreHandlers(CEvent* event);
    bool dispatchToPostHandlers(CEvent* event);

    u32 getEventMask() const { return eventMask; }
    // The category filter of the device's and the nodes' routing: whether
    // the event's category is one this receiver takes.
    bool acceptsCategory(const CEvent* event) const { return (eventMask & event->getCategory()) != 0; }

    // The root map: empty.
    static const EventMap& getEventMap();

protected:
    // The standard onEvent: pre-handlers, then the handler that the map
    // binds to the event's exact type id, then (only if there were any
    // after the pre-handlers ran) the post-handlers.
    bool dispatchThroughEventMap(const EventMap& map, CEvent* event);

    u32 eventMask = 0;

private:
    static bool dispatchTo(core::array<EventReceiver*>& handlers, CEvent* event);
    static void removeFrom(core::array<EventReceiver*>& handlers, EventReceiver* handler);

    core::array<EventReceiver*> preHandlers;
    core::array<EventReceiver*> postHandlers;
};

} // namespace engine
