#pragma once
// A scene of the game drawn on the engine's OpenGL window against the quad
// batch's floor, the two contenders of a drawing benchmark (needs a display:
// run under Xvfb):
// - the scene: what a frame of the game draws (drawContents, between the
//   driver's beginScene and endScene);
// - "quad batch floor": the quads the sprites of the same pass gave,
//   captured once in the pass's order (a scene manager inside the scene
//   draws its own scene's pass in its place) and fed straight to the quad
//   batch.
// A benchmark program subclasses DrawnScene, registers its two contenders
// with openDrawn and runs them with runDrawingBenchmarks, which prints the
// frame times, their ratio and what the floor leaves out.

#include "bench/FrameBenchSupport.h"
#include "bench/OpenGLBenchWindow.h"

#include "engine/core/Logger.h"
#include "engine/scene/RenderListSorter.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace enginebench {

class DrawnScene {
public:
    virtual ~DrawnScene() = default;

    // The window, the scene (openScene), the passes that settle the nodes'
    // quads, then the floor's capture of captureRoot's pass; false, with
    // the reason given to state, when any of it fails.
    bool open(benchmark::State& state, const char* title, int settlingPasses)
    {
        if (!window.open(state, title))
            return false;
        engine::Logger::getLogger()->setMinLevel(engine::ELL_ERROR + 1);
        std::string error;
        if (!openScene(window.driver, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        for (int i = 0; i < settlingPasses; ++i)
            drawScene();
        capture(captureRoot());
        return true;
    }

    void drawScene()
    {
        SDL_PumpEvents();
        window.driver->beginScene(true, false, engine::video::SColor(255, 0, 0, 0), engine::SExposedVideoData(),
                                  nullptr);
        drawContents();
        window.driver->endScene();
    }

    void drawFloor()
    {
        SDL_PumpEvents();
        window.driver->beginScene(true, false, engine::video::SColor(255, 0, 0, 0), engine::SExposedVideoData(),
                                  nullptr);
        engine::QuadBatch* batch = window.driver->getQuadBatch();
        batch->begin();
        for (const engine::SQuad& quad : quads)
            batch->addQuad(quad);
        batch->end();
        window.driver->endScene();
    }

    // The frame times of the two contenders (the scene's under contender)
    // and what the floor leaves out.
    void printSummary(const char* contender) const
    {
        const double sceneFps = median(frameResults()[contender]);
        const double floorFps = median(frameResults()["quad batch floor"]);
        std::printf("\n%u render items, %zu sprite quads (the floor's), %u other items; median of each "
                    "contender's runs:\n",
                    renderItems, quads.size(), otherItems);
        if (sceneFps > 0.0 && floorFps > 0.0)
            std::printf("  %s %.2f ms, quad batch floor %.2f ms a frame: %.2f times the floor\n", contender,
                        1000.0 / sceneFps, 1000.0 / floorFps, floorFps / sceneFps);
    }

    EngineWindow window;
    std::vector<engine::SQuad> quads;
    engine::u32 renderItems = 0;
    engine::u32 otherItems = 0;

protected:
    // Opens the scene on the driver; false with the reason in error.
    virtual bool openScene(engine::IVideoDriver* driver, std::string& error) = 0;
    // What a frame draws of the scene.
    virtual void drawContents() = 0;
    // The node whose pass the floor takes.
    virtual engine::BaseNode* captureRoot() = 0;

private:
    // The sprites' quads of a scene's sorted pass.
    void capture(engine::BaseNode* scene)
    {
        using namespace engine;
        RenderList items;
        scene->render(items);
        RenderListSorter sorter;
        sorter.sort(items);
        for (u32 i = 0; i < items.size(); ++i) {
            if (auto* manager = dynamic_cast<SceneManager*>(items[i].node)) {
                if (manager->getCurrentScene())
                    capture(manager->getCurrentScene());
                continue;
            }
            ++renderItems;
            if (const auto* sprite = dynamic_cast<const SpriteNode*>(items[i].node))
                quads.push_back(sprite->getQuad());
            else
                ++otherItems;
        }
    }
};

// The one drawn scene of the program, kept between the contenders' runs.
template <class Drawn>
std::unique_ptr<Drawn>& drawnScene()
{
    static std::unique_ptr<Drawn> scene;
    return scene;
}

// The program's drawn scene, opened at the first call; null when it cannot
// be (the reason given to state).
template <class Drawn>
Drawn* openDrawn(benchmark::State& state, const char* title, int settlingPasses)
{
    std::unique_ptr<Drawn>& drawn = drawnScene<Drawn>();
    if (!drawn) {
        drawn.reset(new Drawn);
        if (!drawn->open(state, title, settlingPasses)) {
            drawn.reset();
            return nullptr;
        }
    }
    return drawn.get();
}

// Runs the registered contenders (without a display: says so and skips),
// then summary on the drawn scene when it opened; the program's exit code.
template <class Drawn, class Summary>
int runDrawingBenchmarks(int argc, char** argv, const char* program, const char* what, Summary summary)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("%s: skipped: DISPLAY is not set; %s is drawn into an X display (run under Xvfb)\n", program,
                    what);
        return 0;
    }
    if (!runBenchmarks(argc, argv))
        return 1;
    if (Drawn* drawn = drawnScene<Drawn>().get())
        summary(*drawn);
    drawnScene<Drawn>().reset();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}

} // namespace enginebench
