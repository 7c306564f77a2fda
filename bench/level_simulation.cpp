// The running level simulated without drawing (a null video driver):
// level 1 of the default content grown to 60 building places, 30 running
// tasks of the game's kinds and the neutral traffic beside the level (see
// bench/LevelBench.h). After a warm-up of one game minute, each run
// simulates 10 game minutes in 20 ms ticks, the scene collected for drawing
// after each tick as a frame collects it (so that new cars start).
//
// BM_LevelTenGameMinutes: the wall time per game second and per game
// minute of the ticks (the collection timed apart, as it belongs to the
// drawing), and the heap allocations per tick, collection included.
// BM_LevelWarmTickAllocations: the same 10 minutes, each tick sorted by
// whether something began or ended in it (a work started, a task ended, a
// node made or removed anywhere in the level, a car made, a request fired,
// a state begun on any node, a place's state, service state, building,
// look, buy request or sale changed, the money, materials or free workers
// changed (a new day, a delivery), an entry in the actions history or a
// money letter); a tick in which nothing did is a quiet tick and must not
// allocate: the benchmark fails if one does.

#include "bench/AllocationCounting.h"
#include "bench/LevelBench.h"

#include "game/simulation/GLevelRequests.h"

#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/NullVideoDriver.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdio>
#include <cstring>

namespace {

using namespace engine;
using namespace enginebench;

constexpr u32 WarmMs = 60000;
constexpr u32 RunMs = 600000;

struct WarmLevel {
    WarmLevel(benchmark::State& state)
    {
        Logger::getLogger()->setMinLevel(ELL_ERROR + 1);
        driver.reset(createNullDriver(DeviceCreationParameters(), nullptr, false));
        std::string error;
        if (!level.open(driver.get(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (u32 t = 0; t < WarmMs; t += BenchLevel::TickMs) {
            level.tick();
            level.collect();
        }
        ready = true;
    }
    RefPtr<NullVideoDriver> driver;
    BenchLevel level;
    bool ready = false;
};

// The nodes of the tree and the states they are playing.
u64 treeFingerprint(const BaseNode* node)
{
    u64 sum = 1;
    sum = sum * 31 + u64(reinterpret_cast<uintptr_t>(node));
    sum = sum * 31 + u64(reinterpret_cast<uintptr_t>(node->getCurrentStateAnimator()));
    for (u32 i = 0; i < node->getChildCount(); ++i)
        sum = sum * 31 + treeFingerprint(node->getChild(i));
    return sum;
}

u64 bitsOf(f32 value)
{
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// What changes when something begins or ends in a tick.
u64 fingerprint(const BenchLevel& bench)
{
    const game::GGameLevelScene* level = bench.level;
    u64 sum = treeFingerprint(level);
    sum = sum * 31 + level->getTaskCount();
    sum = sum * 31 + level->getActionsHistory().size();
    sum = sum * 31 + level->getMoneyLetterCount();
    sum = sum * 31 + bench.traffic->getVehicleCount();
    sum = sum * 31 + bitsOf(level->getMoney());
    sum = sum * 31 + bitsOf(level->getMaterials());
    sum = sum * 31 + u64(u32(level->getFreeWorkers()));
    for (u32 i = 0; i < level->getBuildingCount(); ++i) {
        const game::GBuildingNode* place = level->getBuilding(i);
        sum = sum * 31 + u64(place->getState());
        sum = sum * 31 + u64(place->getServiceState());
        sum = sum * 31 + u64(reinterpret_cast<uintptr_t>(place->getDescription()));
        sum = sum * 31 + u64(reinterpret_cast<uintptr_t>(place->getTask()));
        sum = sum * 31 + u64(u32(place->getTemplateName().getId()));
        sum = sum * 31 + u64(place->hasBuyRequest()) * 2 + u64(place->isOnSale());
    }
    return sum;
}

void BM_LevelTenGameMinutes(benchmark::State& state)
{
    WarmLevel warm(state);
    if (!warm.ready)
        return;
    BenchLevel& level = warm.level;
    unsigned long long ticks = 0, allocations = 0, placeTasks = 0, vehicles = 0;
    double seconds = 0.0, collectSeconds = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        Clock::duration ticking{}, collecting{};
        for (u32 t = 0; t < RunMs; t += BenchLevel::TickMs) {
            const auto start = Clock::now();
            level.tick();
            const auto ticked = Clock::now();
            level.collect();
            ticking += ticked - start;
            collecting += Clock::now() - ticked;
        }
        seconds += std::chrono::duration<double>(ticking).count();
        collectSeconds += std::chrono::duration<double>(collecting).count();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        ticks += RunMs / BenchLevel::TickMs;
        placeTasks += level.placeTasks();
        vehicles += level.level->getCargoLayer() ? level.level->getCargoLayer()->getChildCount() : 0;
    }
    const double gameSeconds = double(state.iterations()) * RunMs / 1000.0;
    state.counters["ms_per_game_second"] = 1000.0 * seconds / gameSeconds;
    state.counters["ms_per_game_minute"] = 60000.0 * seconds / gameSeconds;
    state.counters["collect_ms_per_game_second"] = 1000.0 * collectSeconds / gameSeconds;
    state.counters["allocations_per_tick"] = double(allocations) / double(ticks);
    state.counters["place_tasks_at_end"] = double(placeTasks) / double(state.iterations());
    state.counters["cargo_nodes_at_end"] = double(vehicles) / double(state.iterations());
}

void BM_LevelWarmTickAllocations(benchmark::State& state)
{
    WarmLevel warm(state);
    if (!warm.ready)
        return;
    BenchLevel& level = warm.level;
    unsigned long long quietTicks = 0, quietAllocating = 0, quietAllocations = 0, busyTicks = 0, busyAllocations = 0;
    // A road's countdown that does not go down drew a new wait: the road
    // made a car (whose node may take the place of one removed meanwhile).
    std::vector<s32> countdowns(level.traffic->getRoadCount());
    auto roadMadeACar = [&] {
        bool made = false;
        for (u32 r = 0; r < countdowns.size(); ++r) {
            made = made || level.traffic->getRoad(r).countdown >= countdowns[r];
            countdowns[r] = level.traffic->getRoad(r).countdown;
        }
        return made;
    };
    roadMadeACar();
    // A request whose countdown runs out or is drawn again fired.
    game::GLevelRequests* requests = level.configuration->getRandomEvents();
    std::vector<s32> requestCountdowns(requests ? requests->getCount() : 0);
    auto requestFired = [&] {
        bool fired = false;
        for (u32 r = 0; r < requestCountdowns.size(); ++r) {
            const s32 now = requests->get(r)->getCountdown();
            fired = fired || now > requestCountdowns[r] || (requestCountdowns[r] > 0 && now <= 0);
            requestCountdowns[r] = now;
        }
        return fired;
    };
    requestFired();
    for (auto _ : state) {
        for (u32 t = 0; t < RunMs; t += BenchLevel::TickMs) {
            const u64 before = fingerprint(level);
            const unsigned long long count = allocationCount.load(std::memory_order_relaxed);
            const u32 started = level.tick();
            level.collect();
            const unsigned long long allocated = allocationCount.load(std::memory_order_relaxed) - count;
            const bool made = roadMadeACar();
            const bool fired = requestFired();
            const bool busy = started != 0 || made || fired || fingerprint(level) != before;
            (busy ? busyTicks : quietTicks) += 1;
            (busy ? busyAllocations : quietAllocations) += allocated;
            quietAllocating += !busy && allocated != 0;
        }
    }
    const double runs = double(state.iterations());
    state.counters["quiet_ticks"] = double(quietTicks) / runs;
    state.counters["quiet_ticks_allocating"] = double(quietAllocating) / runs;
    state.counters["allocations_per_quiet_tick"] = quietTicks ? double(quietAllocations) / double(quietTicks) : 0.0;
    state.counters["busy_ticks"] = double(busyTicks) / runs;
    state.counters["allocations_per_busy_tick"] = busyTicks ? double(busyAllocations) / double(busyTicks) : 0.0;
    std::printf("per 10 game minutes: %.0f quiet ticks, %.0f of them allocating (%.1f allocations per quiet tick); "
                "%.0f busy ticks (%.1f allocations each)\n",
                double(quietTicks) / runs, double(quietAllocating) / runs,
                quietTicks ? double(quietAllocations) / double(quietTicks) : 0.0, double(busyTicks) / runs,
                busyTicks ? double(busyAllocations) / double(busyTicks) : 0.0);
    if (quietAllocations != 0)
        state.SkipWithError("a warm tick in which nothing began or ended allocated");
}

} // namespace

BENCHMARK(BM_LevelTenGameMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LevelWarmTickAllocations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
