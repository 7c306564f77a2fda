#include "engine/core/EventReceiver.h"

namespace engine {

bool EventReceiver::onEvent(CEvent* event)
{
    return false;
}

bool EventReceiver::routeToParent(u32 phase, CEvent* event)
{
    return false;
}

bool EventReceiver::routeToChildren(u32 phase, CEvent* event)
{
    return false;
}

bool EventReceiver::deliver(u32 phase, CEvent* event)
{
    switch (phase) {
    case EEP_SELF:
        return onEvent(event);
    case EEP_SELF_THEN_DOWN:
        return onEvent(event) || routeToChildren(phase, event);
    case EEP_DOWN_THEN_SELF:
        return routeToChildren(phase, event) || onEvent(event);
    case EEP_SELF_THEN_UP:
        return onEvent(event) || routeToParent(phase, event);
    case EEP_UP_THEN_SELF:
        return routeToParent(phase, event) || onEvent(event);
    default:
        return false;
    }
}

void EventReceiver::addPreHandler(EventReceiver* handler)
{
    if (handler)
        preHandlers.push_back(handler);
}

void EventReceiver::removePreHandler(EventReceiver* handler)
{
    removeFrom(preHandlers, handler);
}

void EventReceiver::addPostHandler(EventReceiver* handler)
{
    if (handler)
        postHandlers.push_back(handler);
}

void EventReceiver::removePostHandler(EventReceiver* handler)
{
    removeFrom(postHandlers, handler);
}

bool EventReceiver::dispatchToPreHandlers(CEvent* event)
{
    return dispatchTo(preHandlers, event);
}

bool EventReceiver::dispatchToPostHandlers(CEvent* event)
{
    return dispatchTo(postHandlers, event);
}

const EventMap& EventReceiver::getEventMap()
{
    static const EventMap map;
    return map;
}

bool EventReceiver::dispatchThroughEventMap(const EventMap& map, CEvent* event)
{
    if (!event)
        return false;
    if (dispatchToPreHandlers(event))
        return true;
    const bool hadPostHandlers = postHandlers.size() != 0;
    if (EventHandler handler = map.find(event->getTypeId())) {
        if (handler(this, event))
            return true;
    }
    return hadPostHandlers && dispatchToPostHandlers(event);
}

bool EventReceiver::dispatchTo(core::array<EventReceiver*>& handlers, CEvent* event)
{
    // The size is read again at every step: handlers may leave the list
    // while it is being walked.
    for (u32 i = 0; i < handlers.size(); ++i) {
        if (handlers[i]->onEvent(event))
            return true;
    }
    return false;
}

void EventReceiver::removeFrom(core::array<EventReceiver*>& handlers, EventReceiver* handler)
{
    for (u32 i = 0; i < handlers.size(); ++i) {
        if (handlers[i] == handler) {
            handlers.erase(i);
            return;
        }
    }
}

} // namespace engine
