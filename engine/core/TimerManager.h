#pragma once
// Timed updates. A TimerManager turns update events (CEventSystemFlowUpdate)
// into calls of its registered IUpdatable objects, each at most once per
// update and only when the object's interval has passed in the manager's
// scaled time.
//
// IUpdatable: an object called every `interval` ms (set by the implementing
// class). update returns false to detach itself. An object knows the
// manager that holds it; destroying it while it is registered removes it.
// A copy starts unregistered.
//
// TimerManager: holds one counted reference per entry. Entries lie in an
// unsorted array (removal moves the last entry into the gap). Adding and
// removing are safe at any time, also from inside an update call: during a
// pass they are deferred to its end. An object whose only reference is the
// manager's is released at the end of the next pass. The manager's time is
// kept in double-precision milliseconds, so short steps keep counting
// however long the game runs. Enabled, speed 1.0 and time 0 at construction;
// event mask: system flow.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"

namespace engine {

class ITimerManager;

class IUpdatable : public virtual ReferenceCounted {
public:
    IUpdatable() = default;
    IUpdatable(const IUpdatable& other) : ReferenceCounted(), interval(other.interval) {}
    IUpdatable& operator=(const IUpdatable& other)
    {
        interval = other.interval;
        return *this;
    }
    ~IUpdatable() override;

    // elapsedMs: time since this object's last call (or its registration).
    // True keeps it registered, false detaches it.
    virtual bool update(u32 elapsedMs) = 0;

    // Moves the object from its current manager (if any) to newManager
    // (may be null); nothing when it is already there.
    void setTimerManager(ITimerManager* newManager);
    ITimerManager* getTimerManager() const { return manager; }

    u32 getInterval() const { return interval; }

protected:
    // Milliseconds between calls.
    u32 interval = 0;

private:
    friend class ITimerManager;
    ITimerManager* manager = nullptr;
};

class ITimerManager : public EventReceiver {
public:
    // A null object is ignored. Adding an object twice makes two entries.
    virtual void addTimer(IUpdatable* object) = 0;
    virtual void removeTimer(IUpdatable* object) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // The factor between event milliseconds and the manager's time.
    virtual void setSpeed(f32 speed) = 0;
    virtual f32 getSpeed() const = 0;

protected:
    static ITimerManager* managerOf(const IUpdatable* object) { return object->manager; }
    static void setManagerOf(IUpdatable* object, ITimerManager* manager) { object->manager = manager; }
};

class TimerManager : public ITimerManager {
public:
    TimerManager();
    ~TimerManager() override;

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    void addTimer(IUpdatable* object) override;
    void removeTimer(IUpdatable* object) override;
    void setEnabled(bool on) override { enabled = on; }
    bool isEnabled() const override { return enabled; }
    void setSpeed(f32 factor) override { speed = factor; }
    f32 getSpeed() const override { return speed; }

    // One pass: advances the time by speed x elapsedMs (when enabled), calls
    // the objects that are due, then releases detached objects and those
    // whose only reference is the manager's, and applies deferred changes.
    virtual void update(u32 elapsedMs);
    // Runs a pass and returns false, so that the update event goes on to
    // the other receivers.
    virtual bool onUpdateEvent(CEventSystemFlowUpdate* event);

    // Event 17 -> onUpdateEvent.
    static const EventMap& getEventMap();

private:
    struct Entry {
        IUpdatable* object;
        u64 lastTime;
    };

    u64 getNow() const;
    void sweep();

    bool enabled = true;
    f32 speed = 1.0f;
    bool updating = false;
    core::array<Entry> entries;
    core::array<Entry> pendingAdditions;
    core::array<IUpdatable*> pendingRemovals;
    f64 time = 0.0;
};

} // namespace engine
