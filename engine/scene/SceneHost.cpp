#include "engine/scene/SceneHost.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventPool.h"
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
    static EventPool<CEventSystemFlowUpdate> pool;
    const RefPtr<CEventSystemFlowUpdate> event = pool.take(elapsedMs);
    // Handlers may add and remove receivers: walk a copy, and call only
    // those still registered. The outermost update keeps its copy's room
    // for the next one; an update from inside a handler makes its own.
    core::array<ReceiverEntry> nestedSnapshot;
    core::array<ReceiverEntry>& walked = updating ? nestedSnapshot : snapshot;
    // Copied entry by entry: the array's assignment would free and
    // allocate the room again.
    walked.set_used(0);
    for (u32 i = 0; i < receivers.size(); ++i)
        walked.push_back(receivers[i]);
    const bool outermost = !updating;
    updating = true;
    bool taken = false;
    for (u32 i = 0; i < walked.size() && !taken; ++i) {
        EventReceiver* receiver = walked[i].receiver;
        if (findReceiver(receiver) < 0 || !receiver->acceptsCategory(event.get()))
            continue;
        taken = receiver->deliver(EEP_SELF_THEN_DOWN, event.get());
    }
    if (outermost) {
        updating = false;
        snapshot.set_used(0);
    }
    return taken;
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
