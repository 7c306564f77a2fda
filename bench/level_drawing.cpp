// The running level of bench/LevelBench.h (level 1 of the default content
// grown to 60 building places, 30 running tasks, the neutral traffic)
// simulated for one game minute and then drawn on the engine's OpenGL
// driver at 1024 x 768 (needs a display: run under Xvfb). Two contenders
// draw the same frozen moment, interleaved in one run:
// - "level": the scene manager's render pass over the level (collect the
//   render items, sort them by depth and texture, each node draws);
// - "quad batch floor": the quads the level's sprites gave that pass,
//   captured once in the pass's order and fed straight to the quad batch.
// The summary prints the frame times and their ratio (goal: the level
// within 1.3 times the floor), and what the floor leaves out: the render
// items that are not sprites (texts, particles and the like).

#include "bench/LevelBench.h"
#include "bench/OpenGLBenchWindow.h"

#include "engine/scene/RenderListSorter.h"
#include "engine/scene/SpriteNode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace engine;
using namespace enginebench;

struct DrawnLevel {
    bool open(benchmark::State& state)
    {
        if (!window.open(state, "level"))
            return false;
        Logger::getLogger()->setMinLevel(ELL_ERROR + 1);
        std::string error;
        if (!level.open(window.driver, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        for (u32 t = 0; t < 60000; t += BenchLevel::TickMs) {
            level.tick();
            level.collect();
        }
        // One pass to settle the nodes' quads, then the capture, in the
        // order the manager's pass draws them.
        drawLevel();
        RenderList items;
        level.level->render(items);
        RenderListSorter sorter;
        sorter.sort(items);
        for (u32 i = 0; i < items.size(); ++i) {
            if (const auto* sprite = dynamic_cast<const SpriteNode*>(items[i].node))
                quads.push_back(sprite->getQuad());
            else
                ++otherItems;
        }
        renderItems = items.size();
        return true;
    }

    void drawLevel()
    {
        SDL_PumpEvents();
        window.driver->beginScene(true, false, video::SColor(255, 0, 0, 0), SExposedVideoData(), nullptr);
        level.manager->draw(window.driver, nullptr);
        window.driver->endScene();
    }

    void drawFloor()
    {
        SDL_PumpEvents();
        window.driver->beginScene(true, false, video::SColor(255, 0, 0, 0), SExposedVideoData(), nullptr);
        QuadBatch* batch = window.driver->getQuadBatch();
        batch->begin();
        for (const SQuad& quad : quads)
            batch->addQuad(quad);
        batch->end();
        window.driver->endScene();
    }

    // The level goes before the window and its driver.
    ~DrawnLevel() { level.close(); }

    EngineWindow window;
    BenchLevel level;
    std::vector<SQuad> quads;
    u32 renderItems = 0;
    u32 otherItems = 0;
};

std::unique_ptr<DrawnLevel>& drawn()
{
    static std::unique_ptr<DrawnLevel> level;
    return level;
}

DrawnLevel* openLevel(benchmark::State& state)
{
    if (!drawn()) {
        drawn().reset(new DrawnLevel);
        if (!drawn()->open(state)) {
            drawn().reset();
            return nullptr;
        }
    }
    return drawn().get();
}

void BM_LevelFrame(benchmark::State& state)
{
    DrawnLevel* level = openLevel(state);
    if (!level)
        return;
    const auto frame = [&]() { level->drawLevel(); };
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
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_level_drawing: skipped: DISPLAY is not set; the level is drawn into an X display "
                    "(run under Xvfb)\n");
        return 0;
    }
    if (!runBenchmarks(argc, argv))
        return 1;
    if (DrawnLevel* level = drawn().get()) {
        const double levelFps = median(frameResults()["level"]);
        const double floorFps = median(frameResults()["quad batch floor"]);
        std::printf("\n%u render items, %zu sprite quads (the floor's), %u other items; median of each "
                    "contender's runs:\n",
                    level->renderItems, level->quads.size(), level->otherItems);
        if (levelFps > 0.0 && floorFps > 0.0)
            std::printf("  level %.2f ms, quad batch floor %.2f ms a frame: %.2f times the floor\n",
                        1000.0 / levelFps, 1000.0 / floorFps, floorFps / levelFps);
    }
    drawn().reset();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}
