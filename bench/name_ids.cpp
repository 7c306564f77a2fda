// Name-id interning and lookup with 100,000 names, beside
// std::unordered_map<std::string, int> on the same names in the same run:
// interning new names into a fresh table (the map: try_emplace of each name
// with the next number), interning known names again (the path of every
// NameId made from a text; the map: find), resolving ids back to names (the
// map has no way back) and NameId from a known text. Figures are per
// operation. Interning new names also runs with both sides in turn on a
// warmed heap, the fair comparison of the two.

#include "engine/core/NameId.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unordered_map>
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

// The same names, in the same order, as the peer's strings.
const std::vector<std::string>& stdNames()
{
    static const std::vector<std::string> list = [] {
        std::vector<std::string> n;
        n.reserve(kNameCount);
        for (const core::stringc& name : names())
            n.emplace_back(name.c_str(), name.size());
        return n;
    }();
    return list;
}

using StdTable = std::unordered_map<std::string, int>;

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

void StdInternNewNames(benchmark::State& state)
{
    const std::vector<std::string>& list = stdNames();
    for (auto _ : state) {
        StdTable* table = new StdTable;
        int next = 1;
        for (const std::string& name : list) {
            const auto result = table->try_emplace(name, next);
            next += result.second ? 1 : 0;
            benchmark::DoNotOptimize(result.first->second);
        }
        state.PauseTiming();
        delete table;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}

// New names into a fresh table of each kind in turn, every iteration (each
// side first every other time), on a heap warmed by one table of each made
// and freed first: what each side's
// figure above depends on (the heap as the benchmarks before left it) is the
// same for both. Nanoseconds per name for each and their ratio.
void InternNewNamesInTurn(benchmark::State& state)
{
    const std::vector<core::stringc>& list = names();
    const std::vector<std::string>& stdList = stdNames();
    const auto own = [&list]() {
        FreshTable* table = new FreshTable;
        for (const core::stringc& name : list)
            benchmark::DoNotOptimize(table->intern(name));
        return table;
    };
    const auto peer = [&stdList]() {
        StdTable* table = new StdTable;
        int next = 1;
        for (const std::string& name : stdList) {
            const auto result = table->try_emplace(name, next);
            next += result.second ? 1 : 0;
            benchmark::DoNotOptimize(result.first->second);
        }
        return table;
    };
    delete own();
    delete peer();
    double ownSeconds = 0.0, peerSeconds = 0.0;
    bool ownFirst = true;
    for (auto _ : state) {
        // Each goes first every other time, so that neither always finds the
        // heap as the other left it.
        FreshTable* table = nullptr;
        StdTable* stdTable = nullptr;
        const auto start = std::chrono::steady_clock::now();
        if (ownFirst)
            table = own();
        else
            stdTable = peer();
        const auto middle = std::chrono::steady_clock::now();
        if (ownFirst)
            stdTable = peer();
        else
            table = own();
        const auto end = std::chrono::steady_clock::now();
        const double first = std::chrono::duration<double>(middle - start).count();
        const double second = std::chrono::duration<double>(end - middle).count();
        ownSeconds += ownFirst ? first : second;
        peerSeconds += ownFirst ? second : first;
        ownFirst = !ownFirst;
        state.PauseTiming();
        delete table;
        delete stdTable;
        state.ResumeTiming();
    }
    const double names = double(state.iterations()) * kNameCount;
    state.counters["table_ns"] = 1e9 * ownSeconds / names;
    state.counters["unordered_map_ns"] = 1e9 * peerSeconds / names;
    state.counters["ratio"] = ownSeconds / peerSeconds;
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

void StdInternKnownNames(benchmark::State& state)
{
    const std::vector<std::string>& list = stdNames();
    StdTable table;
    int next = 1;
    for (const std::string& name : list)
        table.try_emplace(name, next++);
    for (auto _ : state) {
        for (const std::string& name : list)
            benchmark::DoNotOptimize(table.find(name)->second);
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
BENCHMARK(StdInternNewNames)->Unit(benchmark::kMillisecond);
BENCHMARK(InternNewNamesInTurn)->Unit(benchmark::kMillisecond);
BENCHMARK(InternKnownNames)->Unit(benchmark::kMillisecond);
BENCHMARK(StdInternKnownNames)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolveIds)->Unit(benchmark::kMillisecond);
BENCHMARK(NameIdFromText)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
