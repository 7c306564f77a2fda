/*
 * Checks that scenes can run without a device, and how a host hands updates to its receivers. The
 * first test drives a scene manager in steps of 10 ms, once through a given host and once through
 * its own tick, and expects the same animation and timer results. The second test calls the host
 * directly with receivers that log, consume, remove each other or send a further update from
 * inside one. In both, the order and number of calls is the result, so the steps of a test can't
 * be rearranged.
 */
#include "engine/scene/SceneHost.h"

#include "engine/scene/ControlTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Counts its calls; every 50 ms of its timer manager's time.
class CountingTimer : public IUpdatable {
public:
    // The timer manager compares this interval with the time it has added up. Steps of 10 ms make
    // the first call due at the fifth step and the second at the tenth.
    CountingTimer() { interval = 50; }
    // After returning true the timer stays in its manager: the test sees a second call at 100 ms.
    bool update(u32 elapsedMs) override
    {
        ++calls;
        return true;
    }
    u32 calls = 0;
};

// A host of the test's own: the cursor stays where the test puts it.
class CursorHost : public SceneHost {
public:
    // Returning true tells the caller that there is a cursor. The plain host returns false and
    // leaves the position as it was.
    bool getCursorPosition(core::vector2d<s32>& position) const override
    {
        position = core::vector2d<s32>(40, 60);
        return true;
    }
};

} // namespace

// No device: a scene manager given a host of the test's, or none (it then
// runs a host of its own at its tick), gives its scenes timer managers on
// which their animations and timers run in step with the time that passes.
TEST(SceneHost, AScenesAnimationsAndTimersRunWithoutADevice)
{
    struct Case {
        const char* name;
        bool givenHost;
    };
    const Case cases[] = {{"a host of the test's", true}, {"the manager's own host", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // Handed to the manager by address, so it is declared first and destroyed after it.
        CursorHost host;
        RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
        RefPtr<TimerManager> ticks(new TimerManager());
        manager->setTimerManager(ticks.get());
        if (c.givenHost) {
            manager->setHost(&host);
            // With a given host, its update is what reaches the tick manager. In the other case
            // nothing is added and the step function calls the tick manager itself.
            host.addEventReceiver(ticks.get(), 2);
        }
        // Both run at every step: the host's update, or the manager's tick.
        const auto step = [&](u32 ms) {
            if (c.givenHost)
                host.update(ms);
            else
                ticks->update(ms);
        };

        RefPtr<RecordingScene> scene = makeRecording<SceneNode>("Scene");
        RefPtr<RecordingControl> child = makeRecording("Child", scene.get());
        // The state moves the child to X = 10 over 100 ms, which gives the bounds checked below:
        // between 2 and 8 halfway, exactly 10 at the end.
        addTimedState(child.get(), "NavTo", 100);
        ASSERT_TRUE(manager->setScene(scene.get()));
        TimerManager* timers = scene->getTimerManager();
        ASSERT_NE(timers, nullptr) << "the scene gets a timer manager of its own";
        EXPECT_NE(manager->getHost(), nullptr);
        EXPECT_EQ(manager->getHost() == &host, c.givenHost) << "the given host, else one of the manager's own";
        RefPtr<CountingTimer> timer(new CountingTimer());
        timers->addTimer(timer.get());

        // Five steps make 50 ms, half the animation and one timer interval.
        for (u32 t = 0; t < 50; t += 10)
            step(10);
        EXPECT_TRUE(manager->isInTransition(scene.get())) << "the entering animation is still running";
        EXPECT_GT(child->getPosition().X, 2.f) << "halfway through its 100 ms the child has moved";
        EXPECT_LT(child->getPosition().X, 8.f) << "but not to its end";
        EXPECT_EQ(timer->calls, 1u) << "the timer ran once in 50 ms";

        // Seven more steps make 120 ms. The animation ends at 100, and the last two steps leave
        // room for the manager to complete the change.
        for (u32 t = 50; t < 120; t += 10)
            step(10);
        EXPECT_FALSE(manager->isInTransition(scene.get())) << "the animation ended and the change completed";
        EXPECT_FLOAT_EQ(child->getPosition().X, 10.f);
        EXPECT_TRUE(scene->isFocused());
        EXPECT_EQ(timer->calls, 2u) << "and twice in 120 ms";
        EXPECT_EQ(child->moves, c.givenHost ? std::vector<std::string>{"40,60"} : std::vector<std::string>{})
            << "the entered scene gets a mouse move at the host's cursor, when there is one";

        // The call only asks for the release. The scene goes at the following tick, hence the
        // single step of 1 ms.
        ASSERT_TRUE(manager->setScene(nullptr));
        step(1);
        EXPECT_EQ(scene->getTimerManager(), nullptr) << "the released scene's timer manager leaves with it";
        // The scene's timer manager must be gone from the host too, or updates would still reach
        // it. In the second case this host never had a receiver.
        EXPECT_EQ(host.getReceiverCount(), c.givenHost ? 1u : 0u) << "only the manager's tick stays with the host";
        EXPECT_EQ(log.text(), "") << "nothing is logged";
        // Undoes the links by hand while both ends are alive. In the second case ticks was never
        // added to the host, and the removal has nothing to do.
        manager->setTimerManager(nullptr);
        host.removeEventReceiver(ticks.get());
    }
}

// One set of four receivers goes through several rounds. The log is cleared before each round, and
// the flags set for one round are taken back before they would disturb the next.
TEST(SceneHost, SendsUpdatesByPriorityUntilOneIsHandledAndToleratesChangesMeanwhile)
{
    // Notes each update in the shared log; takes it when told to, and may
    // take another receiver out of the host meanwhile.
    struct Listener : EventReceiver {
        Listener(const char* name, std::vector<std::string>& log) : name(name), log(log)
        {
            // Updates are system flow events, and a receiver declares the categories it wants in
            // its mask.
            eventMask |= EEC_SYSTEM_FLOW;
        }
        bool onEvent(CEvent* event) override
        {
            // The cast relies on this listener being sent updates and nothing else.
            log.push_back(name + ":" + std::to_string(static_cast<CEventSystemFlowUpdate*>(event)->getElapsed()));
            if (removes)
                host->removeEventReceiver(removes);
            if (nested) {
                const u32 elapsed = nested;
                // Cleared before the nested call, because that update reaches this same listener
                // again and would otherwise recurse without end.
                nested = 0;
                host->update(elapsed);
            }
            // True ends the walk, so receivers further down don't see this update.
            return handles;
        }
        std::string name;
        std::vector<std::string>& log;
        bool handles = false;
        SceneHost* host = nullptr;
        EventReceiver* removes = nullptr;
        u32 nested = 0;
    };
    std::vector<std::string> log;
    SceneHost host;
    // Added as late, first, second, taken with priorities 5, 1, 1 and 3, so that the order of
    // adding can't pass for the right order.
    RefPtr<Listener> late(new Listener("late", log)), first(new Listener("first", log)),
        second(new Listener("second", log)), taken(new Listener("taken", log));
    EXPECT_TRUE(host.addEventReceiver(late.get(), 5));
    EXPECT_TRUE(host.addEventReceiver(first.get(), 1));
    EXPECT_TRUE(host.addEventReceiver(second.get(), 1));
    EXPECT_TRUE(host.addEventReceiver(taken.get(), 3));
    // The refused call must not change the priority either: first still comes before second in the
    // next round.
    EXPECT_FALSE(host.addEventReceiver(first.get(), 9)) << "a receiver is listed once";
    EXPECT_FALSE(host.addEventReceiver(nullptr, 0));

    EXPECT_FALSE(host.update(7));
    EXPECT_EQ(log, (std::vector<std::string>{"first:7", "second:7", "taken:7", "late:7"}))
        << "ascending priority, equal priorities in the order added";

    log.clear();
    // Were taken still called, it would handle the update, late would get nothing and the result
    // would be true. The log and the result both show that it was skipped.
    taken->handles = true;
    second->host = &host;
    second->removes = taken.get();
    EXPECT_FALSE(host.update(3)) << "a receiver taken out before its turn is skipped";
    EXPECT_EQ(log, (std::vector<std::string>{"first:3", "second:3", "late:3"}));

    log.clear();
    second->removes = nullptr;
    host.addEventReceiver(taken.get(), 3);
    EXPECT_TRUE(host.update(2)) << "the receiver that handles the update ends it";
    EXPECT_EQ(log, (std::vector<std::string>{"first:2", "second:2", "taken:2"}));

    // An update sent from inside an update walks the receivers on its own;
    // the outer one then goes on where it was.
    log.clear();
    taken->handles = false;
    first->host = &host;
    first->nested = 9;
    EXPECT_FALSE(host.update(4));
    // The nested 9 runs through all four receivers before the outer 4 reaches second. The outer
    // walk's place must therefore not be shared with the inner one.
    EXPECT_EQ(log, (std::vector<std::string>{"first:4", "first:9", "second:9", "taken:9", "late:9", "second:4",
                                             "taken:4", "late:4"}));

    // The listeners are declared after the host and so destroyed before it. Taking them out first
    // leaves the host no receiver that is gone.
    for (EventReceiver* receiver : {late.get(), first.get(), second.get(), taken.get()})
        host.removeEventReceiver(receiver);
    EXPECT_EQ(host.getReceiverCount(), 0u);
    RefPtr<TimerManager> timers(host.createTimerManager());
    EXPECT_EQ(timers->getReferenceCount(), 1) << "a new timer manager is the caller's";
    core::vector2d<s32> cursor(3, 4);
    EXPECT_FALSE(host.getCursorPosition(cursor)) << "the plain host has no cursor";
    EXPECT_EQ(cursor, core::vector2d<s32>(3, 4));
    EXPECT_EQ(host.getSoundManager(), nullptr);
    EXPECT_EQ(host.getTimer(), nullptr);
}
