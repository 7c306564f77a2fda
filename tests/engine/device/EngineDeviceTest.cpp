#include "engine/device/EngineDevice.h"

#include "DeviceTestSupport.h"
#include "engine/core/Properties.h"
#include "engine/core/TimerManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::FrameStepDevice;
using enginetest::LogCapture;
using enginetest::ManualClock;
using enginetest::RecordingReceiver;

namespace {

// A device on the manual clock for the length of one test.
struct DeviceUnderTest {
    DeviceUnderTest()
    {
        ManualClock::now = 100000;
        LogCapture capture;
        device = new FrameStepDevice();
        versionLogged = capture.contains("INF: VRK Game Engine version 0.9.5");
    }
    ~DeviceUnderTest() { device->drop(); }

    // The receivers' names in list order.
    std::vector<std::string> order() const
    {
        std::vector<std::string> names;
        for (u32 i = 0; i < device->getReceiverCount(); ++i)
            names.push_back(static_cast<RecordingReceiver*>(device->getReceiver(i))->name);
        return names;
    }

    RefPtr<RecordingReceiver> makeReceiver(const char* name, u32 mask = EEC_ALL)
    {
        return RefPtr<RecordingReceiver>(new RecordingReceiver(name, &log, mask));
    }

    FrameStepDevice* device = nullptr;
    bool versionLogged = false;
    std::vector<std::string> log;
};

} // namespace

TEST(EngineDevice, OrdersReceiversByAscendingPriority)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    std::vector<std::string>& log = t.log;
    auto late = t.makeReceiver("late");
    auto early = t.makeReceiver("early");
    EXPECT_TRUE(device->addEventReceiver(late.get(), 2));
    EXPECT_TRUE(device->addEventReceiver(early.get(), -1));
    EXPECT_FALSE(device->addEventReceiver(late.get(), -5)) << "a receiver already in the list is refused";
    EXPECT_FALSE(device->addEventReceiver(nullptr, 0)) << "a null receiver is refused";

    EXPECT_EQ(t.order(), (std::vector<std::string>{"early", "late"})) << "priority -1 comes before 2, once each";
    EXPECT_EQ(device->getReceiverPriority(1), 2) << "a refused second addition keeps the first priority";

    const RefPtr<CEvent> render(new CEventSystemFlowRender());
    EXPECT_FALSE(device->dispatchEvent(EEP_SELF_THEN_DOWN, render.get())) << "nobody handled the event";
    EXPECT_EQ(log, (std::vector<std::string>{"early:18", "late:18"})) << "receivers are called in list order";
}

TEST(EngineDevice, ResortsEqualPrioritiesOnEveryInsertion)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    auto a = t.makeReceiver("A");
    auto b = t.makeReceiver("B");
    auto c = t.makeReceiver("C");
    auto d = t.makeReceiver("D");
    const struct {
        RecordingReceiver* receiver;
        s32 priority;
        std::vector<std::string> expected;
    } steps[] = {
        {a.get(), 1, {"A"}},
        {b.get(), -1, {"B", "A"}},
        {c.get(), 1, {"B", "C", "A"}},
        {d.get(), 0, {"B", "D", "A", "C"}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(device->addEventReceiver(step.receiver, step.priority));
        EXPECT_EQ(t.order(), step.expected) << "the heap sort leaves this order after adding " << step.receiver->name;
    }
}

TEST(EngineDevice, RemovesReceiversKeepingTheOrderOfTheRest)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    auto a = t.makeReceiver("A");
    auto b = t.makeReceiver("B");
    auto c = t.makeReceiver("C");
    auto stranger = t.makeReceiver("stranger");
    device->addEventReceiver(a.get(), 0);
    device->addEventReceiver(b.get(), 1);
    device->addEventReceiver(c.get(), 2);

    device->removeEventReceiver(stranger.get());
    device->removeEventReceiver(nullptr);
    EXPECT_EQ(t.order(), (std::vector<std::string>{"A", "B", "C"})) << "removing an absent receiver changes nothing";

    device->removeEventReceiver(a.get());
    EXPECT_EQ(t.order(), (std::vector<std::string>{"B", "C"})) << "the later entries move down in order";
}

TEST(EngineDevice, DispatchSkipsReceiversRemovedOrAddedMeanwhile)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    std::vector<std::string>& log = t.log;
    auto first = t.makeReceiver("first");
    auto self = t.makeReceiver("self");
    auto removed = t.makeReceiver("removed");
    auto added = t.makeReceiver("added");
    auto last = t.makeReceiver("last");
    device->addEventReceiver(first.get(), 0);
    device->addEventReceiver(self.get(), 1);
    device->addEventReceiver(removed.get(), 2);
    device->addEventReceiver(last.get(), 3);
    first->action = [&](CEvent*) {
        device->removeEventReceiver(removed.get());
        device->addEventReceiver(added.get(), 2);
    };
    self->action = [&](CEvent*) { device->removeEventReceiver(self.get()); };

    const RefPtr<CEvent> update(new CEventSystemFlowUpdate(10));
    EXPECT_FALSE(device->dispatchEvent(EEP_SELF_THEN_DOWN, update.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"first:17", "self:17", "last:17"}))
        << "a receiver removed by an earlier handler and one added during the dispatch are not called";

    log.clear();
    EXPECT_FALSE(device->dispatchEvent(EEP_SELF_THEN_DOWN, update.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"first:17", "added:17", "last:17"}))
        << "the next dispatch reaches the added receiver";
}

TEST(EngineDevice, DispatchFiltersByMaskAndStopsAtTheHandler)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    std::vector<std::string>& log = t.log;
    auto keyboardOnly = t.makeReceiver("keyboard", EEC_KEYBOARD);
    auto flow = t.makeReceiver("flow", EEC_SYSTEM_FLOW | EEC_DEVICE);
    auto later = t.makeReceiver("later");
    device->addEventReceiver(keyboardOnly.get(), 0);
    device->addEventReceiver(flow.get(), 1);
    device->addEventReceiver(later.get(), 2);
    keyboardOnly->handles = true;
    flow->handles = true;

    const RefPtr<CEvent> render(new CEventSystemFlowRender());
    EXPECT_TRUE(device->dispatchEvent(EEP_SELF_THEN_DOWN, render.get())) << "a receiver handled the event";
    EXPECT_EQ(log, (std::vector<std::string>{"flow:18"}))
        << "the keyboard receiver is skipped by its mask and delivery stops at the handler";

    log.clear();
    const RefPtr<CEvent> key(new CEventInputKeyDown(u16('a'), 65, false, false, false));
    EXPECT_TRUE(device->postEvent(key.get()));
    EXPECT_EQ(log, (std::vector<std::string>{"keyboard:35"})) << "posting goes to the receivers too";

    log.clear();
    const RefPtr<CEvent> mouse(new CEventInputMouseMove(1, 2));
    EXPECT_FALSE(device->dispatchEvent(EEP_SELF_THEN_DOWN, mouse.get())) << "nobody handled the mouse event";
    EXPECT_EQ(log, (std::vector<std::string>{"later:24"})) << "only the receiver whose mask takes mice sees it";
}

// Each row starts from a fresh device whose last update lies at the current
// time; the frame step runs after each advance in turn.
TEST(EngineDevice, FrameStepSendsUpdatesThenARender)
{
    std::vector<std::string> log;
    struct Frame {
        u32 advanceMs;
        std::vector<std::string> expected;
    };
    const struct {
        const char* what;
        u32 minInterval, step, maxLag;
        bool update, renderAlways;
        std::vector<Frame> frames;
    } cases[] = {
        {"game values: too early, one update, lag dropped, measured from there",
         10, 200, 200, true, false,
         {{7, {}}, {23, {"rx:17", "rx:18"}}, {5000, {"rx:17", "rx:18"}}, {30, {"rx:17", "rx:18"}}}},
        {"defaults: catch-up in 15 ms steps, remainder kept",
         5, 15, 200, true, false,
         {{50, {"rx:17", "rx:17", "rx:17", "rx:18"}}, {10, {"rx:17", "rx:18"}}}},
        {"inactive window running: renders every pass, updates in 200 ms steps",
         200, 200, 200, true, true,
         {{100, {"rx:18"}}, {150, {"rx:17", "rx:18"}}}},
        {"render only", 10, 200, 200, false, true, {{50, {"rx:18"}}}},
        {"neither", 10, 200, 200, false, false, {{50, {}}}},
    };
    const std::vector<std::vector<u32>> expectedElapsed[] = {
        {{}, {30}, {200}, {30}},
        {{15, 15, 15}, {15}},
        {{}, {200}},
        {{}},
        {{}},
    };

    for (u32 c = 0; c < sizeof(cases) / sizeof(cases[0]); ++c) {
        FrameStepDevice* stepper;
        {
            LogCapture quiet;
            stepper = new FrameStepDevice();
        }
        RecordingReceiver receiver("rx", &log);
        stepper->addEventReceiver(&receiver, 0);
        for (u32 f = 0; f < cases[c].frames.size(); ++f) {
            log.clear();
            receiver.events.clear();
            stepper->advance(cases[c].frames[f].advanceMs);
            stepper->tick(cases[c].update, cases[c].renderAlways, cases[c].minInterval, cases[c].step,
                          cases[c].maxLag);
            EXPECT_EQ(log, cases[c].frames[f].expected) << cases[c].what << ", frame " << f;
            std::vector<u32> elapsed;
            for (const RefPtr<CEvent>& event : receiver.events) {
                if (event->getTypeId() == EET_SYSTEM_FLOW_UPDATE)
                    elapsed.push_back(static_cast<CEventSystemFlowUpdate*>(event.get())->getElapsed());
            }
            EXPECT_EQ(elapsed, expectedElapsed[c][f]) << cases[c].what << ", elapsed ms of frame " << f;
        }
        stepper->removeEventReceiver(&receiver);
        stepper->drop();
    }
}

TEST(EngineDevice, FrameStepFreezesTimeWhileNothingRuns)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    std::vector<std::string>& log = t.log;
    RecordingReceiver receiver("rx", &log);
    device->addEventReceiver(&receiver, 0);
    device->advance(20);
    device->tick(true, false, 10, 200, 200);

    device->advance(3000);
    device->tick(false, false, 10, 200, 200);
    const u32 frozen = device->getTimer()->getTime();
    device->advance(3000);
    device->tick(false, true, 10, 200, 200);
    EXPECT_EQ(device->getTimer()->getTime(), frozen) << "a minimised or render-only pass keeps the time stopped";

    const auto elapsedOfNextStep = [&](u32 advanceMs) {
        receiver.events.clear();
        device->advance(advanceMs);
        device->tick(true, false, 10, 200, 200);
        std::vector<u32> elapsed;
        for (const RefPtr<CEvent>& event : receiver.events) {
            if (event->getTypeId() == EET_SYSTEM_FLOW_UPDATE)
                elapsed.push_back(static_cast<CEventSystemFlowUpdate*>(event.get())->getElapsed());
        }
        return elapsed;
    };
    EXPECT_EQ(elapsedOfNextStep(40), std::vector<u32>{200}) << "the backlog from before the stop is cut to 200 ms";
    EXPECT_EQ(device->getTimer()->getTime(), frozen) << "the time runs again from where it stopped";
    EXPECT_EQ(elapsedOfNextStep(30), std::vector<u32>{30}) << "and then moves with the clock";
    device->removeEventReceiver(&receiver);
}

TEST(EngineDevice, StoresStepLimitsOfAtLeastOne)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    EXPECT_EQ(device->getMinUpdateInterval(), 5u) << "default minimum update interval";
    EXPECT_EQ(device->getUpdateStep(), 15u) << "default update step";
    device->setMinUpdateInterval(0);
    device->setUpdateStep(0);
    EXPECT_EQ(device->getMinUpdateInterval(), 1u) << "0 is stored as 1";
    EXPECT_EQ(device->getUpdateStep(), 1u) << "0 is stored as 1";
    device->setMinUpdateInterval(10);
    device->setUpdateStep(200);
    EXPECT_EQ(device->getMinUpdateInterval(), 10u);
    EXPECT_EQ(device->getUpdateStep(), 200u);
}

TEST(EngineDevice, StartsWithItsSettingsAndBaseBehaviour)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    const struct {
        const char* name;
        const wchar_t* value;
    } defaults[] = {{"PublisherName", L"VRK"}, {"TitleName", L"VRK Title"}, {"TitleCaption", L"VRK Title"}};
    EXPECT_TRUE(t.versionLogged) << "the device logs its version line when it is built";
    ASSERT_NE(device->getSettings(), nullptr);
    EXPECT_EQ(device->getSettings()->getCount(), 3u) << "three settings";
    for (const auto& setting : defaults)
        EXPECT_EQ(device->getSettings()->getStringW(setting.name), core::stringw(setting.value)) << setting.name;

    EXPECT_NE(device->getTimer(), nullptr) << "the constructor creates the timer";
    EXPECT_NE(device->getVideoModeList(), nullptr) << "the constructor creates the display-mode list";
    EXPECT_EQ(device->getEventMask(), 0xFFFFFFFFu) << "the device takes every category";
    EXPECT_FALSE(device->run()) << "the base device has no main loop";
    EXPECT_FALSE(device->isWindowActive());
    EXPECT_FALSE(device->isFullscreen()) << "the default parameters are windowed";
    f32 r = 2, g = 2, b = 2, brightness = 2, contrast = 2;
    EXPECT_FALSE(device->getGammaRamp(r, g, b, brightness, contrast)) << "the base device has no screen";

    LogCapture capture;
    device->closeDevice();
    EXPECT_TRUE(capture.contains("INF: closeDevice() was called"));
}

TEST(EngineDevice, CreatesTimerManagersForTheCaller)
{
    DeviceUnderTest t;
    FrameStepDevice* device = t.device;
    TimerManager* manager = device->createTimerManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getReferenceCount(), 1) << "the caller holds the only reference";
    EXPECT_EQ(device->getReceiverCount(), 0u) << "the device does not register it";
    manager->drop();
}

TEST(DeviceCreationParameters, CopyingKeepsTheEngineVersion)
{
    DeviceCreationParameters params;
    EXPECT_STREQ(params.version, "0.9.5");
    params.version = "1.2.3";
    params.width = 1024;
    params.height = 768;
    params.audioDriverType = 1;
    params.audioThreaded = true;
    params.extraFlags[0] = 7;

    const DeviceCreationParameters copy(params);
    EXPECT_STREQ(copy.version, "0.9.5") << "a copy always carries the engine's version";
    EXPECT_EQ(copy.width, 1024);
    EXPECT_EQ(copy.height, 768);
    EXPECT_EQ(copy.audioDriverType, 1u) << "the audio fields are copied";
    EXPECT_TRUE(copy.audioThreaded);
    EXPECT_EQ(copy.extraFlags[0], 7) << "the carried flags are copied";
}
