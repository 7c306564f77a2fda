// Dispatching events from the device to 20 receivers with mixed event masks:
// each receiver answers through its class's event map and handles nothing,
// so every event visits every receiver whose mask meets its category. Cost
// per dispatched event.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventMap.h"
#include "engine/core/Logger.h"
#include "engine/device/EngineDevice.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;

class CountingReceiver : public EventReceiver {
public:
    explicit CountingReceiver(u32 mask) { eventMask = mask; }

    static const EventMap& getEventMap()
    {
        static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                        .on<&CountingReceiver::onUpdate>()
                                        .on<&CountingReceiver::onMouseMove>();
        return map;
    }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    virtual bool onUpdate(CEventSystemFlowUpdate* event)
    {
        seen += event->getElapsed();
        return false;
    }
    virtual bool onMouseMove(CEventInputMouseMove*)
    {
        ++seen;
        return false;
    }

    u64 seen = 0;
};

void BM_DispatchThroughTwentyReceivers(benchmark::State& state)
{
    EngineDevice* device = getDevice();
    // Masks mix the categories the engine's receivers take: system flow,
    // input, node and game events.
    const u32 masks[] = {EEC_SYSTEM_FLOW, EEC_SYSTEM_FLOW | EEC_DEVICE, EEC_KEYBOARD | EEC_MOUSE,
                         EEC_NODE, EEC_DEVICE | EEC_SYSTEM_FLOW | EEC_KEYBOARD | EEC_MOUSE};
    CountingReceiver* receivers[20];
    for (int i = 0; i < 20; ++i) {
        receivers[i] = new CountingReceiver(masks[i % 5]);
        device->addEventReceiver(receivers[i], (i * 7) % 5 - 1);
    }
    CEvent* events[3] = {new CEventSystemFlowUpdate(16), new CEventInputMouseMove(10, 20),
                         new CEventInputKeyDown(L'a', 65, false, false, false)};

    u64 dispatched = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(device->dispatchEvent(1, events[i % 3]));
        dispatched += 1000000;
    }
    state.counters["ns_per_event"] =
        benchmark::Counter(static_cast<double>(dispatched), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

    for (CEvent* e : events)
        e->drop();
    for (CountingReceiver* r : receivers) {
        device->removeEventReceiver(r);
        r->drop();
    }
    device->drop();
}
BENCHMARK(BM_DispatchThroughTwentyReceivers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
