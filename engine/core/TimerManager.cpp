#include "engine/core/TimerManager.h"

#include <initializer_list>

namespace engine {

namespace {

const u32 ReservedEntries = 1024;

} // namespace

// ---- IUpdatable ----------------------------------------------------------

IUpdatable::~IUpdatable()
{
    if (manager)
        manager->removeTimer(this);
}

void IUpdatable::setTimerManager(ITimerManager* newManager)
{
    if (newManager == manager)
        return;
    if (manager)
        manager->removeTimer(this);
    if (newManager)
        newManager->addTimer(this);
}

// ---- TimerManager --------------------------------------------------------

TimerManager::TimerManager()
{
    eventMask |= EEC_SYSTEM_FLOW;
    entries.reallocate(ReservedEntries);
}

TimerManager::~TimerManager()
{
    // Taken from the end, one at a time: releasing an object may remove
    // others from this manager.
    for (core::array<Entry>* list : {&entries, &pendingAdditions}) {
        while (list->size() != 0) {
            IUpdatable* object = list->getLast().object;
            list->set_used(list->size() - 1);
            // An entry left behind by an object that has since joined
            // another manager must not cut it loose from that one.
            if (managerOf(object) == this)
                setManagerOf(object, nullptr);
            object->drop();
        }
    }
}

const EventMap& TimerManager::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(ITimerManager::getEventMap()).on<&TimerManager::onUpdateEvent>();
    return map;
}

void TimerManager::addTimer(IUpdatable* object)
{
    if (!object)
        return;
    setManagerOf(object, this);

    // Removed earlier in this pass: it simply stays registered.
    for (u32 i = 0; i < pendingRemovals.size(); ++i) {
        if (pendingRemovals[i] == object) {
            pendingRemovals[i] = pendingRemovals.getLast();
            pendingRemovals.set_used(pendingRemovals.size() - 1);
            return;
        }
    }

    object->grab();
    const Entry entry = {object, getNow()};
    if (updating)
        pendingAdditions.push_back(entry);
    else
        entries.push_back(entry);
}

void TimerManager::removeTimer(IUpdatable* object)
{
    if (!object)
        return;
    setManagerOf(object, nullptr);
    if (updating) {
        pendingRemovals.push_back(object);
        return;
    }
    for (u32 i = 0; i < entries.size(); ++i) {
        if (entries[i].object == object) {
            // Close the gap before dropping: the object's destruction may
            // remove further objects from this manager.
            entries[i] = entries.getLast();
            entries.set_used(entries.size() - 1);
            object->drop();
            return;
        }
    }
}

void TimerManager::update(u32 elapsedMs)
{
    updating = true;

    if (isEnabled()) {
        // A negative or undefined speed does not run the clock backwards.
        const f64 step = static_cast<f64>(speed) * static_cast<f64>(elapsedMs);
        if (step > 0.0)
            time += step;
        const u64 now = getNow();

        // The count is read again at every step; entries are not held across
        // a call, which may run a pass of its own.
        for (u32 i = 0; i < entries.size(); ++i) {
            IUpdatable* object = entries[i].object;
            if (managerOf(object) != this)
                continue;
            const u64 lastTime = entries[i].lastTime;
            if (now < lastTime || now - lastTime < object->getInterval())
                continue;
            const u64 sinceLast = now - lastTime;
            const u32 elapsed = sinceLast > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(sinceLast);
            if (object->update(elapsed)) {
                if (i < entries.size() && entries[i].object == object)
                    entries[i].lastTime = now;
            } else if (managerOf(object) == this) {
                setManagerOf(object, nullptr);
            }
        }
    }

    sweep();
    // Emptied, not freed: the next pass reuses their room.
    pendingRemovals.set_used(0);
    for (u32 i = 0; i < pendingAdditions.size(); ++i)
        entries.push_back(pendingAdditions[i]);
    pendingAdditions.set_used(0);

    updating = false;
}

bool TimerManager::onUpdateEvent(CEventSystemFlowUpdate* event)
{
    update(event->getElapsed());
    return false;
}

u64 TimerManager::getNow() const
{
    // 2^64: beyond it the time no longer fits the integer clock.
    const f64 limit = 18446744073709551616.0;
    return time < limit ? static_cast<u64>(time) : ~0ull;
}

void TimerManager::sweep()
{
    for (u32 i = 0; i < entries.size();) {
        IUpdatable* object = entries[i].object;
        const bool registered = managerOf(object) == this;
        if (registered && object->getReferenceCount() != 1) {
            ++i;
            continue;
        }
        // The index stays: the entry moved into this place is examined next.
        entries[i] = entries.getLast();
        entries.set_used(entries.size() - 1);
        if (registered)
            setManagerOf(object, nullptr);
        object->drop();
    }
}

} // namespace engine
