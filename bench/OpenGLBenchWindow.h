#pragma once
// The engine's window and OpenGL driver for the benchmarks that draw (on
// Linux, through SDL2): made as the device makes them, 1024 x 768, no depth
// or stencil buffer, no vertical sync, mipmaps off for the textures the
// benchmark makes. runFrames times a contender's frames; runRenderPass draws
// a node tree the way the scene manager's render pass does.

#include "engine/resources/Image.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/opengl/COpenGLDriver.h"
#include "engine/video/ITexture.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "engine/video/opengl/OpenGLDriverFactory.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/opengl/posix/OpenGLContextSDL.h"

#include "bench/FrameBenchSupport.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace enginebench {

inline bool ensureSdlVideo(benchmark::State& state)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    state.SkipWithError((std::string("SDL video: ") + SDL_GetError()).c_str());
    return false;
}

class EngineWindow {
public:
    static constexpr int Width = 1024;
    static constexpr int Height = 768;

    EngineWindow() = default;
    EngineWindow(const EngineWindow&) = delete;
    EngineWindow& operator=(const EngineWindow&) = delete;
    ~EngineWindow()
    {
        if (driver) {
            driver->setMaterial(engine::SMaterial());
            driver->drop();
        }
        if (window)
            SDL_DestroyWindow(window);
    }

    // False, with the reason given to state, when there is no driver.
    bool open(benchmark::State& state, const char* title)
    {
        using namespace engine;
        if (!ensureSdlVideo(state))
            return false;
        DeviceCreationParameters params;
        params.driverType = EDT_OPENGL;
        params.width = Width;
        params.height = Height;
        params.bits = 32;
        params.depthBits = 0;
        params.vsync = false;
        window = createOpenGLWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, Width, Height,
                                    SDL_WINDOW_SHOWN, params);
        OpenGLContext* context = window ? createOpenGLContext(window, params) : nullptr;
        IVideoDriver* video = context ? createOpenGLDriver(params, nullptr, context) : nullptr;
        if (!video) {
            state.SkipWithError("the engine's OpenGL driver did not start");
            return false;
        }
        driver = static_cast<COpenGLDriver*>(video);
        // The window is made hidden until its owner shows it.
        SDL_ShowWindow(window);
        driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
        return true;
    }

    // A texture of a width x height picture of ARGB words (the caller's).
    engine::ITexture* makeTexture(const std::vector<engine::u32>& pixels, engine::u32 width, engine::u32 height)
    {
        using namespace engine;
        RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(width, height)));
        std::memcpy(image->getData(), pixels.data(), pixels.size() * 4);
        return driver->addTexture(image.get());
    }

    SDL_Window* window = nullptr;
    engine::COpenGLDriver* driver = nullptr;
};

// The root's items collected into items (emptied again) and sorted, the
// batch flushed and begun, each item's node drawn, the batch ended.
inline void runRenderPass(engine::BaseNode* root, engine::IVideoDriver* driver, engine::RenderList& items)
{
    root->render(items);
    engine::sortRenderList(items);
    engine::QuadBatch* batch = driver->getQuadBatch();
    batch->flush();
    batch->begin();
    for (engine::u32 i = 0; i < items.size(); ++i)
        items[i].node->draw(driver, nullptr);
    batch->end();
    items.set_used(0);
}

// Five frames to warm up, then the timed ones, reported under name with the
// GL renderer as the label.
template <class Frame>
void runFrames(benchmark::State& state, const char* name, Frame& frame)
{
    for (int i = 0; i < 5; ++i)
        frame();
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glRenderer ? glRenderer : "";
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    reportFrames(state, name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 rendererName.c_str());
}

} // namespace enginebench
