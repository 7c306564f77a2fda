#pragma once
// EventMap: a receiver class's table from event type id to the handler that
// its onEvent calls for that id. Each receiver class owns one, built on the
// first call of its static getEventMap and kept until process exit; it
// starts as a copy of the base class's map, and an own entry for an id that
// the base already binds replaces the inherited handler. Lookup is by the
// exact type id: a handler bound to a parent kind does not see the events of
// its child kinds.
//
// A handler is a small adapter that turns the receiver back into its class
// and calls one virtual handler operation of the class, so a derived class
// overrides a handler by overriding the operation. The adapters are made
// from member pointers:
//
//   // in the class
//   static const EventMap& getEventMap();
//   bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
//   virtual bool onUpdateEvent(CEventSystemFlowUpdate* event);
//
//   // in the .cpp
//   const EventMap& TimerManager::getEventMap()
//   {
//       static const EventMap map = EventMap::derivedFrom(ITimerManager::getEventMap())
//           .on<&TimerManager::onUpdateEvent>();
//       return map;
//   }
//
// on<&Class::handler>() takes the id from the handler's event class
// (its TYPE_ID); on<&Class::handler>(id) binds a handler that takes a plain
// CEvent* to any id.

#include "engine/core/Event.h"
#include "engine/core/FlatMap.h"

#include <type_traits>
#include <utility>

namespace engine {

class EventReceiver;

// Returns true when the event was handled.
using EventHandler = bool (*)(EventReceiver* receiver, CEvent* event);

namespace eventmapdetail {

template <class Method>
struct HandlerTraits;

template <class Class, class Event>
struct HandlerTraits<bool (Class::*)(Event*)> {
    using ClassType = Class;
    using EventClass = Event;
};

// Whether EventReceiver* reaches Class* by static_cast (it does not when
// EventReceiver is a virtual base on the way).
template <class Class, class = void>
struct HasStaticDowncast : std::false_type {};
template <class Class>
struct HasStaticDowncast<Class, std::void_t<decltype(static_cast<Class*>(std::declval<EventReceiver*>()))>>
    : std::true_type {};

template <class Class>
Class* receiverAs(EventReceiver* receiver)
{
    if constexpr (HasStaticDowncast<Class>::value)
        return static_cast<Class*>(receiver);
    else
        return dynamic_cast<Class*>(receiver);
}

template <auto Method>
bool callHandler(EventReceiver* receiver, CEvent* event)
{
    using Traits = HandlerTraits<decltype(Method)>;
    using Class = typename Traits::ClassType;
    using Event = typename Traits::EventClass;
    Class* object = receiverAs<Class>(receiver);
    if (!object)
        return false;
    return (object->*Method)(static_cast<Event*>(event));
}

} // namespace eventmapdetail

class EventMap {
public:
    EventMap() = default;

    // A new map holding every entry of base.
    static EventMap derivedFrom(const EventMap& base)
    {
        EventMap map;
        map.handlers.reserve(base.handlers.size());
        for (Handlers::ConstIterator it = base.handlers.getIterator(); !it.atEnd(); ++it)
            map.handlers.insert(it.getKey(), it.getValue());
        return map;
    }

    // Binds id to handler, replacing what the map held for id.
    EventMap& bind(u32 id, EventHandler handler) &
    {
        handlers.insert(id, nullptr).iterator->setValue(handler);
        return *this;
    }
    EventMap&& bind(u32 id, EventHandler handler) && { return std::move(bind(id, handler)); }

    // Binds the event class's own type id to Method, a member
    // bool (Class::*)(SomeEvent*) where SomeEvent has a TYPE_ID.
    template <auto Method>
    EventMap& on() &
    {
        using Traits = eventmapdetail::HandlerTraits<decltype(Method)>;
        static_assert(std::is_base_of<EventReceiver, typename Traits::ClassType>::value,
                      "event handlers are members of receiver classes");
        static_assert(std::is_base_of<CEvent, typename Traits::EventClass>::value, "handlers take events");
        return bind(Traits::EventClass::TYPE_ID, &eventmapdetail::callHandler<Method>);
    }
    template <auto Method>
    EventMap&& on() &&
    {
        return std::move(on<Method>());
    }

    // Binds id to Method, a member bool (Class::*)(CEvent*).
    template <auto Method>
    EventMap& on(u32 id) &
    {
        checkHandler<Method>();
        return bind(id, &eventmapdetail::callHandler<Method>);
    }
    template <auto Method>
    EventMap&& on(u32 id) &&
    {
        return std::move(on<Method>(id));
    }

    // The handler bound to exactly this id, or null.
    EventHandler find(u32 id) const
    {
        Handlers::ConstIterator it = handlers.find(id);
        return it.atEnd() ? nullptr : it.getValue();
    }

    u32 size() const { return handlers.size(); }

    // Ascending by id.
    FlatMap<u32, EventHandler>::ConstIterator getIterator() const { return handlers.getIterator(); }

private:
    template <auto Method>
    static void checkHandler()
    {
        using Traits = eventmapdetail::HandlerTraits<decltype(Method)>;
        static_assert(std::is_base_of<EventReceiver, typename Traits::ClassType>::value,
                      "event handlers are members of receiver classes");
        static_assert(std::is_same<typename Traits::EventClass, CEvent>::value,
                      "a handler bound to an explicit id takes a plain CEvent*; "
                      "bind a typed handler with on<&Class::handler>()");
    }

    // A sorted array: the maps are made once and searched at every event.
    using Handlers = FlatMap<u32, EventHandler>;
    Handlers handlers;
};

} // namespace engine
