#pragma once
// Helpers of the device tests: a clock the test sets by hand, a device on
// it that opens the protected frame step, and a receiver that records what
// reaches it.

#include "engine/core/DeviceEvents.h"
#include "engine/core/Timer.h"
#include "engine/device/DeviceHeadless.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

// Real time in ms as the test sets it; no high-resolution counter.
struct ManualClock {
    static engine::u32 now;
    static const engine::TimerClockFunctions& functions()
    {
        static const engine::TimerClockFunctions table = {
            [](engine::s64*) { return false; },
            [](engine::s64*, bool) { return false; },
            []() { return now; },
        };
        return table;
    }
};
inline engine::u32 ManualClock::now = 0;

// A base device on the manual clock whose frame step the tests call.
class FrameStepDevice : public engine::EngineDevice {
public:
    FrameStepDevice() : EngineDevice(engine::DeviceCreationParameters(), ManualClock::functions()) {}

    // Moves the clock on and lets the timer sample it, as run does.
    void advance(engine::u32 ms)
    {
        ManualClock::now += ms;
        timer->tick();
    }

    using EngineDevice::postEvent;
    using EngineDevice::tick;
};

// Records the events it is offered as "<name>:<type id>" into a shared log;
// handles them when told to, and may run an action first.
class RecordingReceiver : public engine::EventReceiver {
public:
    RecordingReceiver(std::string receiverName, std::vector<std::string>* sharedLog,
                      engine::u32 mask = engine::EEC_ALL)
        : name(std::move(receiverName)), log(sharedLog)
    {
        eventMask = mask;
    }

    bool onEvent(engine::CEvent* event) override
    {
        log->push_back(name + ":" + std::to_string(event->getTypeId()));
        events.push_back(engine::RefPtr<engine::CEvent>::share(event));
        if (action)
            action(event);
        return handles;
    }

    std::string name;
    std::vector<std::string>* log;
    std::vector<engine::RefPtr<engine::CEvent>> events;
    std::function<void(engine::CEvent*)> action;
    bool handles = false;
};

} // namespace enginetest
