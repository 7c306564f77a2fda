#include "engine/scene/SceneHost.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"
#include "engine/core/TimerManager.h"

namespace engine {

TimerManager* SceneHost::createTimerManager()
{
    return new TimerManager();
}

bool SceneHost::addEventReceiver(EventReceiver* receiver, s32 priority)
{
    if (!receiver || findReceiver(receiver) >= 0)
        return false;
    u32 at = receivers.size();
    while (at > 0 && receivers[at - 1].priority > priority)
        --at;
    receivers.insert(ReceiverEntry{receiver, priority}, at);
    return true;
}

void SceneHost::removeEventReceiver(EventReceiver* receiver)
{
    const s32 index = findReceiver(receiver);
    if (index >= 0)
        receivers.erase(u32(index));
}

bool SceneHost::update(u32 elapsedMs)
{
    RefPtr<CEvent> event(new CEventSystemFlowUpdate(elapsedMs));
    // Handlers may add and remove receivers: walk a copy, and call only
    // those still registered.
    const core::array<ReceiverEntry> snapshot(receivers);
    for (u32 i = 0; i < snapshot.size(); ++i) {
        EventReceiver* receiver = snapshot[i].receiver;
        if (findReceiver(receiver) < 0 || !receiver->acceptsCategory(event.get()))
            continue;
        if (receiver->deliver(EEP_SELF_THEN_DOWN, event.get()))
            return true;
    }
    return false;
}

s32 SceneHost::findReceiver(const EventReceiver* receiver) const
{
    for (u32 i = 0; i < receivers.size(); ++i) {
        if (receivers[i].receiver == receiver)
            return s32(i);
    }
    return -1;
}

} // namespace engine
