#pragma once
// ISceneHost: what a scene manager needs of whatever runs its scenes: timer
// managers for them, the list of receivers that the host's update events
// reach (where those timer managers are registered), the cursor's position
// in client-area pixels, the sound manager and the real-time clock. The
// device is the host of the managers it makes; a test may implement the
// interface itself. A manager never owns its host: the host outlives the
// managers it serves. Receivers are not grabbed: whoever adds one removes
// it before it dies. createTimerManager hands the caller the new manager
// (count 1); the getters lend their objects.
//
// SceneHost: the host of scene managers run without a device (each such
// manager makes one of its own). Its timer managers are plain
// TimerManagers; update sends one update event (CEventSystemFlowUpdate) to
// its receivers in ascending priority, receivers of equal priority in the
// order they were added, and stops at the first that handles it, as the
// device's frame step does. It has no cursor, sound manager or clock (a
// class derived from it may give them). Main thread only.

#include "engine/core/Types.h"

namespace engine {

class EventReceiver;
class SoundManager;
class Timer;
class TimerManager;

class ISceneHost {
public:
    virtual ~ISceneHost() = default;

    virtual TimerManager* createTimerManager() = 0;
    // False for a null receiver or one already in the list.
    virtual bool addEventReceiver(EventReceiver* receiver, s32 priority) = 0;
    // Removes the receiver's entry; nothing when it has none.
    virtual void removeEventReceiver(EventReceiver* receiver) = 0;
    // False, with the position unchanged, when there is no cursor.
    virtual bool getCursorPosition(core::vector2d<s32>& position) const = 0;
    // Null when the host plays no sound.
    virtual SoundManager* getSoundManager() const = 0;
    // Null when the host has no clock.
    virtual Timer* getTimer() const = 0;
};

class SceneHost : public ISceneHost {
public:
    SceneHost() = default;
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;

    TimerManager* createTimerManager() override;
    bool addEventReceiver(EventReceiver* receiver, s32 priority) override;
    void removeEventReceiver(EventReceiver* receiver) override;
    bool getCursorPosition(core::vector2d<s32>& position) const override { return false; }
    SoundManager* getSoundManager() const override { return nullptr; }
    Timer* getTimer() const override { return nullptr; }

    // One update event of elapsedMs to the receivers; whether one took it.
    bool update(u32 elapsedMs);

    u32 getReceiverCount() const { return receivers.size(); }

private:
    struct ReceiverEntry {
        EventReceiver* receiver;
        s32 priority;
    };

    s32 findReceiver(const EventReceiver* receiver) const;

    core::array<ReceiverEntry> receivers;
    // The outermost update's copy of the receivers, kept between updates.
    core::array<ReceiverEntry> snapshot;
    bool updating = false;
};

} // namespace engine
