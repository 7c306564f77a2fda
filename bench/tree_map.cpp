// TreeMap beside std::map: inserting and finding 1,000,000 s32 keys in a
// shuffled order, the same keys for every container in the same run.
// TreeMap takes its nodes from a pool of its own; std::map is measured on
// the global heap (one malloc per node) and on two pooled allocators made
// and freed with the map: std::pmr::unsynchronized_pool_resource, which
// reuses freed nodes as TreeMap's pool does, and
// std::pmr::monotonic_buffer_resource, an arena whose allocation is a
// pointer bump, so that the last figure is the map's own work alone. Every
// insert figure includes freeing the map.

#include "engine/core/TreeMap.h"

#include "bench/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory_resource>
#include <vector>

using namespace engine;

namespace {

constexpr s32 kKeyCount = 1000000;

const std::vector<s32>& shuffledKeys()
{
    static const std::vector<s32> keys = [] {
        std::vector<s32> k(kKeyCount);
        for (s32 i = 0; i < kKeyCount; ++i)
            k[i] = i * 7 + 3;
        enginebench::shuffleWithLcg(k, 12345, 1664525u, 1013904223u);
        return k;
    }();
    return keys;
}

// Lookups in another shuffled order than the inserts.
const std::vector<s32>& lookupKeys()
{
    static const std::vector<s32> keys = [] {
        std::vector<s32> k = shuffledKeys();
        enginebench::shuffleWithLcg(k, 777, 22695477u, 1u);
        return k;
    }();
    return keys;
}

// The three contenders behind one face: a map made on its allocator, an
// insert and a find.
struct OwnTreeMap {
    TreeMap<s32, s32> map;
    void insert(s32 key) { map.insert(key, key); }
    s32 find(s32 key) const { return map.find(key).getValue(); }
    u32 size() const { return map.size(); }
};

struct StdMap {
    std::map<s32, s32> map;
    void insert(s32 key) { map.insert({key, key}); }
    s32 find(s32 key) const { return map.find(key)->second; }
    size_t size() const { return map.size(); }
};

template <class Resource>
struct PmrMap {
    Resource resource;
    std::pmr::map<s32, s32> map{&resource};
    void insert(s32 key) { map.insert({key, key}); }
    s32 find(s32 key) const { return map.find(key)->second; }
    size_t size() const { return map.size(); }
};
using PoolMap = PmrMap<std::pmr::unsynchronized_pool_resource>;
using ArenaMap = PmrMap<std::pmr::monotonic_buffer_resource>;

template <class Map>
void Insert(benchmark::State& state)
{
    const std::vector<s32>& keys = shuffledKeys();
    for (auto _ : state) {
        Map map;
        for (s32 key : keys)
            map.insert(key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

template <class Map>
void Find(benchmark::State& state)
{
    Map map;
    for (s32 key : shuffledKeys())
        map.insert(key);
    const std::vector<s32>& keys = lookupKeys();
    for (auto _ : state) {
        s64 sum = 0;
        for (s32 key : keys)
            sum += map.find(key);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}

} // namespace

BENCHMARK(Insert<OwnTreeMap>)->Name("TreeMapInsert")->Unit(benchmark::kMillisecond);
BENCHMARK(Insert<StdMap>)->Name("StdMapInsert")->Unit(benchmark::kMillisecond);
BENCHMARK(Insert<PoolMap>)->Name("PmrPoolMapInsert")->Unit(benchmark::kMillisecond);
BENCHMARK(Insert<ArenaMap>)->Name("PmrArenaMapInsert")->Unit(benchmark::kMillisecond);
BENCHMARK(Find<OwnTreeMap>)->Name("TreeMapFind")->Unit(benchmark::kMillisecond);
BENCHMARK(Find<StdMap>)->Name("StdMapFind")->Unit(benchmark::kMillisecond);
BENCHMARK(Find<PoolMap>)->Name("PmrPoolMapFind")->Unit(benchmark::kMillisecond);
BENCHMARK(Find<ArenaMap>)->Name("PmrArenaMapFind")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
