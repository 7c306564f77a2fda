#include "engine/core/TimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace engine;

namespace {

// Records the elapsed times it is called with; an optional action decides
// the result (true when there is none).
class Ticker : public IUpdatable {
public:
    explicit Ticker(u32 intervalMs, bool* destroyedFlag = nullptr) : destroyed(destroyedFlag) { interval = intervalMs; }
    ~Ticker() override
    {
        if (destroyed)
            *destroyed = true;
    }

    bool update(u32 elapsedMs) override
    {
        calls.push_back(elapsedMs);
        return action ? action(elapsedMs) : true;
    }

    std::vector<u32> calls;
    std::function<bool(u32)> action;

private:
    bool* destroyed;
};

// Runs passes of the given length and returns the pass numbers (from 1) in
// which the ticker was called.
std::vector<u32> passesCalled(TimerManager& manager, Ticker& ticker, u32 elapsedMs, u32 passes)
{
    std::vector<u32> result;
    for (u32 pass = 1; pass <= passes; ++pass) {
        const size_t before = ticker.calls.size();
        manager.update(elapsedMs);
        if (ticker.calls.size() != before)
            result.push_back(pass);
    }
    return result;
}

} // namespace

TEST(TimerManager, CallsObjectsWhenTheirIntervalHasPassed)
{
    struct Case {
        u32 interval;
        f32 speed;
        u32 step;
        u32 passes;
        std::vector<u32> calledIn;
        std::vector<u32> elapsed;
    };
    const Case cases[] = {
        {30, 1.0f, 10, 6, {3, 6}, {30, 30}},
        {30, 1.0f, 25, 4, {2, 4}, {50, 50}},
        {20, 2.0f, 10, 3, {1, 2, 3}, {20, 20, 20}},
        {25, 0.5f, 25, 4, {2, 4}, {25, 25}},
        {0, 1.0f, 0, 2, {1, 2}, {0, 0}},
        {10, -1.0f, 50, 3, {}, {}},
    };
    for (const Case& c : cases) {
        TimerManager* manager = new TimerManager();
        manager->setSpeed(c.speed);
        Ticker* ticker = new Ticker(c.interval);
        manager->addTimer(ticker);
        EXPECT_EQ(passesCalled(*manager, *ticker, c.step, c.passes), c.calledIn)
            << "passes with a call, interval " << c.interval << " speed " << c.speed << " step " << c.step;
        EXPECT_EQ(ticker->calls, c.elapsed) << "elapsed times, interval " << c.interval << " step " << c.step;
        ticker->drop();
        manager->drop();
    }
}

TEST(TimerManager, KeepsCountingShortStepsAfterLongPlay)
{
    TimerManager* manager = new TimerManager();
    Ticker* ticker = new Ticker(20);
    manager->addTimer(ticker);

    // Three days, then beyond what 32 bits of milliseconds hold.
    const u32 threeDays = 3u * 24 * 60 * 60 * 1000;
    manager->update(threeDays);
    manager->update(4000000000u);
    manager->update(4000000000u);
    ticker->calls.clear();

    // A long run of short frames: every second one is due.
    u64 total = 0;
    for (u32 i = 0; i < 100000; ++i)
        manager->update(10);
    for (u32 e : ticker->calls)
        total += e;
    EXPECT_EQ(ticker->calls.size(), 50000u) << "a 20 ms object is called every second 10 ms frame, also after days";
    EXPECT_EQ(total, 1000000u) << "no millisecond is lost or gained";
    EXPECT_EQ(ticker->calls.empty() ? 0u : ticker->calls.back(), 20u) << "each call still sees exactly its interval";

    ticker->drop();
    manager->drop();
}

TEST(TimerManager, DisabledManagerStandsStillButStillReleases)
{
    TimerManager* manager = new TimerManager();
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isEnabled()) << "the enabled flag reads back";

    Ticker* kept = new Ticker(10);
    bool releasedDestroyed = false;
    Ticker* released = new Ticker(10, &releasedDestroyed);
    manager->addTimer(kept);
    manager->addTimer(released);
    released->drop();
    EXPECT_FALSE(releasedDestroyed) << "the manager's reference keeps the object alive";

    manager->update(100);
    EXPECT_TRUE(kept->calls.empty()) << "a disabled manager calls nobody";
    EXPECT_TRUE(releasedDestroyed) << "an object whose only reference is the manager's is released even when disabled";

    manager->setEnabled(true);
    manager->update(10);
    EXPECT_EQ(kept->calls, std::vector<u32>{10}) << "the time did not advance while disabled";

    kept->drop();
    manager->drop();
}

TEST(TimerManager, ChangesDuringAPassTakeEffectAtItsEnd)
{
    TimerManager* manager = new TimerManager();

    // Removes itself: not called again, released in the same pass.
    bool selfRemoverDestroyed = false;
    Ticker* selfRemover = new Ticker(10, &selfRemoverDestroyed);
    selfRemover->action = [&](u32) {
        manager->removeTimer(selfRemover);
        return true;
    };
    // Returns false: detached and released at once.
    bool quitterDestroyed = false;
    Ticker* quitter = new Ticker(10, &quitterDestroyed);
    quitter->action = [](u32) { return false; };
    // Adds a newcomer, and removes and re-adds a later object.
    Ticker* adder = new Ticker(10);
    Ticker* newcomer = new Ticker(10);
    Ticker* readded = new Ticker(10);
    adder->action = [&](u32) {
        manager->addTimer(newcomer);
        manager->removeTimer(readded);
        manager->addTimer(readded);
        return true;
    };

    manager->addTimer(selfRemover);
    manager->addTimer(quitter);
    manager->addTimer(adder);
    manager->addTimer(readded);
    selfRemover->drop();
    quitter->drop();

    manager->update(10);
    EXPECT_TRUE(selfRemoverDestroyed) << "an object that removed itself is released by the sweep of that pass";
    EXPECT_TRUE(quitterDestroyed) << "an object that returned false is released in the same pass";
    EXPECT_TRUE(newcomer->calls.empty()) << "an object added during a pass is not called in it";
    EXPECT_EQ(readded->calls.size(), 1u) << "an object removed and added again in one pass stays registered";
    EXPECT_EQ(readded->getReferenceCount(), 2) << "re-adding a pending removal adds no reference";
    EXPECT_EQ(readded->getTimerManager(), manager) << "the re-added object knows its manager";

    adder->action = nullptr;
    manager->update(5);
    manager->update(5);
    EXPECT_EQ(newcomer->calls, std::vector<u32>{10}) << "a newcomer is timed from the moment it was added";
    EXPECT_EQ(readded->calls.size(), 2u) << "the re-added object is called once per due pass";

    adder->drop();
    newcomer->drop();
    readded->drop();
    manager->drop();
}

TEST(TimerManager, MovesObjectsBetweenManagersAndReleasesOnDestruction)
{
    TimerManager* first = new TimerManager();
    TimerManager* second = new TimerManager();
    Ticker* mover = new Ticker(10);
    Ticker* moved = new Ticker(10);

    first->addTimer(nullptr);
    mover->setTimerManager(first);
    moved->setTimerManager(first);
    EXPECT_EQ(moved->getReferenceCount(), 2) << "registration holds one reference";
    mover->action = [&](u32) {
        moved->setTimerManager(second);
        return true;
    };

    first->update(10);
    EXPECT_TRUE(moved->calls.empty()) << "an object moved away during a pass is not called by its old manager";
    EXPECT_EQ(moved->getTimerManager(), second) << "the moved object knows its new manager";
    EXPECT_EQ(moved->getReferenceCount(), 2) << "the old manager let go of its reference, the new one holds one";

    second->update(10);
    EXPECT_EQ(moved->calls, std::vector<u32>{10}) << "the new manager calls the moved object";

    moved->setTimerManager(second);
    EXPECT_EQ(moved->getReferenceCount(), 2) << "moving to the same manager changes nothing";
    moved->setTimerManager(nullptr);
    EXPECT_EQ(moved->getReferenceCount(), 1) << "leaving every manager drops the reference";
    EXPECT_EQ(moved->getTimerManager(), nullptr) << "a detached object has no manager";

    first->drop();
    EXPECT_EQ(mover->getTimerManager(), nullptr) << "a destroyed manager clears its objects' manager";
    EXPECT_EQ(mover->getReferenceCount(), 1) << "a destroyed manager drops its references";

    mover->drop();
    moved->drop();
    second->drop();
}

TEST(TimerManager, RunsAPassForEachUpdateEvent)
{
    TimerManager* manager = new TimerManager();
    EXPECT_NE(manager->getEventMask() & EEC_SYSTEM_FLOW, 0u) << "a timer manager takes system-flow events";
    Ticker* ticker = new Ticker(10);
    manager->addTimer(ticker);

    CEventSystemFlowUpdate* update = new CEventSystemFlowUpdate(10);
    CEventSystemFlowRender* render = new CEventSystemFlowRender();
    EXPECT_FALSE(manager->deliver(EEP_SELF_THEN_DOWN, update)) << "the update goes on to the other receivers";
    EXPECT_FALSE(manager->onEvent(render)) << "other events are not handled";
    EXPECT_EQ(ticker->calls, std::vector<u32>{10}) << "one update event runs one pass with its milliseconds";
    update->drop();
    render->drop();

    ticker->drop();
    manager->drop();
}
