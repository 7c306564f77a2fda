// Adding quads to the 2D quad batch of the Null video driver, which counts
// what it is asked to draw and draws nothing: quads per second, and the heap
// allocations made while adding (there must be none: the batch's buffers are
// allocated once).

#include "engine/core/Logger.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include "bench/AllocationCounting.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

using namespace engine;
using enginebench::allocationCount;

constexpr u32 QUADS = 1000000;

IMaterialTexture* fakeTexture(int n)
{
    static std::max_align_t storage[2];
    return reinterpret_cast<IMaterialTexture*>(&storage[n]);
}

// materialRun: quads in a row that share one material before it changes
// (0: never changes).
void addQuads(benchmark::State& state, u32 materialRun)
{
    // The driver's "Using renderer" line would only clutter the figures.
    Logger::getLogger()->setMinLevel(ELL_WARNING);
    const unsigned long long beforeSetup = allocationCount.load();
    NullVideoDriver* driver = createNullDriver(DeviceCreationParameters(), nullptr);
    QuadBatch* batch = driver->getQuadBatch();
    if (allocationCount.load() - beforeSetup < 4) {
        // The driver and the batch with its three buffers must have been seen.
        state.SkipWithError("allocations are not being counted");
    }
    SMaterial materials[2];
    for (int i = 0; i < 2; ++i) {
        materials[i].materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
        materials[i].layerCount = 1;
        materials[i].layers[0].texture = fakeTexture(i);
    }
    SQuad quad;
    quad.material = &materials[0];
    for (int i = 0; i < 4; ++i)
        quad.vertices[i] = S2DVertex(f32(i & 1) * 16.f, f32(i >> 1) * 16.f, 1.f, 0xFFFFFFFF, 0.f, 0.f);

    const SExposedVideoData noVideoData;
    unsigned long long allocations = 0;
    u64 triangles = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        driver->beginScene(true, true, video::SColor(0), noVideoData, nullptr);
        batch->begin();
        for (u32 q = 0; q < QUADS; ++q) {
            if (materialRun)
                quad.material = &materials[(q / materialRun) & 1];
            quad.vertices[0].position.X = f32(q & 1023);
            batch->addQuad(quad);
        }
        batch->end();
        driver->endScene();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        triangles += driver->getPrimitiveCountDrawn(0);
    }
    state.SetItemsProcessed(state.iterations() * QUADS);
    state.counters["allocations_per_quad"] = double(allocations) / double(state.iterations() * QUADS);
    state.counters["triangles_drawn"] = double(triangles) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("the quad batch allocated while quads were added");
    driver->drop();
    Logger::getLogger()->setMinLevel(ELL_INFORMATION);
}

void BM_QuadBatchOneMaterial(benchmark::State& state) { addQuads(state, 0); }
void BM_QuadBatchMaterialEvery16Quads(benchmark::State& state) { addQuads(state, 16); }

} // namespace

BENCHMARK(BM_QuadBatchOneMaterial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadBatchMaterialEvery16Quads)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
