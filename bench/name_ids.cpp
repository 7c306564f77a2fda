// Name-id interning and lookup with 100,000 names: interning new names into
// a fresh table, interning known names again (the path of every NameId made
// from a text) and resolving ids back to names. Figures are per operation.

#include "engine/core/NameId.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace engine;

namespace {

constexpr u32 kNameCount = 100000;

struct FreshTable : InternTable<core::stringc> {
};

// Names shaped like the engine's (CamelCase words and a number), shuffled.
const std::vector<core::stringc>& names()
{
    static const std::vector<core::stringc> list = [] {
        static const char* const words[] = {"Button", "Sprite", "Hotel", "Casino", "Fountain", "NavTo", "Text", "Panel"};
        std::vector<core::stringc> n;
        n.reserve(kNameCount);
        char buffer[64];
        for (u32 i = 0; i < kNameCount; ++i) {
            std::snprintf(buffer, sizeof buffer, "%s%sState%u", words[i % 8], words[(i / 8) % 8], i);
            n.push_back(buffer);
        }
        enginebench::shuffleWithLcg(n, 99, 1664525u, 1013904223u);
        return n;
    }();
    return list;
}

void InternNewNames(benchmark::State& state)
{
    const std::vector<core::stringc>& list = names();
    for (auto _ : state) {
        FreshTable* table = new FreshTable;
        for (const core::stringc& name : list)
            benchmark::DoNotOptimize(table->intern(name));
        // The table's destruction is not part of interning.
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

void InternKnownNames(benchmark::State& state)
{
    const std::vector<core::stringc>& list = names();
    FreshTable table;
    for (const core::stringc& name : list)
        table.intern(name);
    for (auto _ : state) {
        for (const core::stringc& name : list)
            benchmark::DoNotOptimize(table.intern(name));
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

void ResolveIds(benchmark::State& state)
{
    const std::vector<core::stringc>& list = names();
    FreshTable table;
    std::vector<s32> ids;
    for (const core::stringc& name : list)
        ids.push_back(table.intern(name));
    // Resolve in another order than the ids were handed out.
    std::vector<s32> order(ids.rbegin(), ids.rend());
    for (auto _ : state) {
        for (s32 id : order)
            benchmark::DoNotOptimize(table.getName(id).size());
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

void NameIdFromText(benchmark::State& state)
{
    const std::vector<core::stringc>& list = names();
    for (const core::stringc& name : list)
        NameId interned(name);
    for (auto _ : state) {
        for (const core::stringc& name : list)
            benchmark::DoNotOptimize(NameId(name).getId());
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

} // namespace

BENCHMARK(InternNewNames)->Unit(benchmark::kMillisecond);
BENCHMARK(InternKnownNames)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolveIds)->Unit(benchmark::kMillisecond);
BENCHMARK(NameIdFromText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
