// The running level of bench/LevelBench.h (level 1 of the default content
// grown to 60 building places, 30 running tasks, the neutral traffic)
// simulated for one game minute and then drawn on the engine's OpenGL
// driver at 1024 x 768 (needs a display: run under Xvfb). Two contenders
// draw the same frozen moment, interleaved in one run (bench/SceneDrawingBench.h):
// - "level": the scene manager's render pass over the level (collect the
//   render items, sort them by depth and texture, each node draws);
// - "quad batch floor": the quads the level's sprites gave that pass,
//   captured once in the pass's order and fed straight to the quad batch.
// The summary prints the frame times and their ratio (goal: the level
// within 1.3 times the floor), and what the floor leaves out: the render
// items that are not sprites (texts, particles and the like).

#include "bench/LevelBench.h"
#include "bench/SceneDrawingBench.h"

#include <benchmark/benchmark.h>

namespace {

using namespace engine;
using namespace enginebench;

class DrawnLevel : public DrawnScene {
public:
    // The level goes before the window and its driver.
    ~DrawnLevel() override { level.close(); }

    BenchLevel level;

protected:
    bool openScene(IVideoDriver* driver, std::string& error) override
    {
        if (!level.open(driver, error))
            return false;
        for (u32 t = 0; t < 60000; t += BenchLevel::TickMs) {
            level.tick();
            level.collect();
        }
        return true;
    }
    void drawContents() override { level.manager->draw(window.driver, nullptr); }
    BaseNode* captureRoot() override { return level.level; }
};

// One pass settles the nodes' quads before the capture.
DrawnLevel* openLevel(benchmark::State& state) { return openDrawn<DrawnLevel>(state, "level", 1); }

void BM_LevelFrame(benchmark::State& state)
{
    DrawnLevel* level = openLevel(state);
    if (!level)
        return;
    const auto frame = [&]() { level->drawScene(); };
    runFrames(state, "level", frame);
}

void BM_QuadBatchFloor(benchmark::State& state)
{
    DrawnLevel* level = openLevel(state);
    if (!level)
        return;
    const auto frame = [&]() { level->drawFloor(); };
    runFrames(state, "quad batch floor", frame);
}

BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_QuadBatchFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    return runDrawingBenchmarks<DrawnLevel>(argc, argv, "bench_level_drawing", "the level",
                                            [](const DrawnLevel& level) { level.printSummary("level"); });
}
