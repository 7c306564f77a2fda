// Sprite throughput: 10,000 alpha-blended 32 x 32 sprites from one texture,
// all moving every frame, drawn into a 1024 x 768 window by the engine (its
// quad batch and OpenGL driver), by SDL2's renderer on its OpenGL back end
// and by SFML (one vertex array of quads), one after another in the same
// run on the same OpenGL implementation. Every window is made without a
// depth or stencil buffer and without vertical sync. One iteration is one
// frame: clear, move, draw, present. A summary of frames per second and the
// engine's ratios to the others ends the run.
//
// Needs an X display (Mesa's software renderer under Xvfb gives comparable
// figures); without DISPLAY the program says so and exits successfully.

#if defined(_WIN32)

#include <cstdio>

int main()
{
    std::printf("bench_sprites: skipped: the sprite comparison runs on Linux only\n");
    return 0;
}

#else

#include "engine/resources/Image.h"
#include "engine/video/COpenGLDriver.h"
#include "engine/video/ITexture.h"
#include "engine/video/OpenGLContext.h"
#include "engine/video/OpenGLDriverFactory.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/posix/OpenGLContextSDL.h"

#include <SDL.h>
#include <SFML/Graphics.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int SpriteSize = 32;
constexpr int SpriteCount = 10000;

// Frames per second of each run of each contender.
std::map<std::string, std::vector<double>>& results()
{
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

struct Sprite {
    float x, y, dx, dy;
};

// The same start for every contender: positions and speeds from a fixed
// linear congruential sequence.
std::vector<Sprite> makeSprites()
{
    std::vector<Sprite> sprites(SpriteCount);
    u32 state = 12345;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    };
    for (Sprite& s : sprites) {
        s.x = next() * float(ScreenWidth - SpriteSize);
        s.y = next() * float(ScreenHeight - SpriteSize);
        s.dx = (next() - 0.5f) * 8.f;
        s.dy = (next() - 0.5f) * 8.f;
    }
    return sprites;
}

void moveSprites(std::vector<Sprite>& sprites)
{
    for (Sprite& s : sprites) {
        s.x += s.dx;
        s.y += s.dy;
        if (s.x < 0.f || s.x > float(ScreenWidth - SpriteSize)) {
            s.dx = -s.dx;
            s.x += 2.f * s.dx;
        }
        if (s.y < 0.f || s.y > float(ScreenHeight - SpriteSize)) {
            s.dy = -s.dy;
            s.y += 2.f * s.dy;
        }
    }
}

// A soft disc: opaque in the middle, fading to transparent at the rim.
// Pixels as 32-bit ARGB words, top row first.
std::vector<u32> makeSpritePixels()
{
    std::vector<u32> pixels(SpriteSize * SpriteSize);
    const float centre = (SpriteSize - 1) * 0.5f;
    for (int y = 0; y < SpriteSize; ++y) {
        for (int x = 0; x < SpriteSize; ++x) {
            const float d = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / centre;
            const float a = d >= 1.f ? 0.f : 1.f - d * d;
            const u32 alpha = u32(a * 255.f + 0.5f);
            const u32 red = u32(96 + x * 4);
            const u32 green = u32(96 + y * 4);
            pixels[y * SpriteSize + x] = (alpha << 24) | (red << 16) | (green << 8) | 200u;
        }
    }
    return pixels;
}

// The same pixels as red, green, blue, alpha bytes.
std::vector<u8> toRgbaBytes(const std::vector<u32>& argb)
{
    std::vector<u8> bytes(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        bytes[i * 4 + 0] = u8(argb[i] >> 16);
        bytes[i * 4 + 1] = u8(argb[i] >> 8);
        bytes[i * 4 + 2] = u8(argb[i]);
        bytes[i * 4 + 3] = u8(argb[i] >> 24);
    }
    return bytes;
}

void reportFrames(benchmark::State& state, const char* name, double seconds, const char* renderer)
{
    const double fps = seconds > 0.0 ? double(state.iterations()) / seconds : 0.0;
    state.counters["fps"] = fps;
    state.SetLabel(renderer ? renderer : "");
    results()[name].push_back(fps);
}

bool ensureSdlVideo(benchmark::State& state)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    state.SkipWithError((std::string("SDL video: ") + SDL_GetError()).c_str());
    return false;
}

// ---------------------------------------------------------------------------
// the engine: quad batch and OpenGL driver

// The sprite material's renderer (alpha channel times vertex alpha) with the
// benchmark's texture bound on unit 0.
class TexturedSpriteRenderer : public IMaterialRenderer {
public:
    TexturedSpriteRenderer(COpenGLDriver* driver, IMaterialRenderer* base, ITexture* texture)
        : driver(driver), base(base), texture(texture)
    {
    }
    void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial, bool reset,
                       IMaterialRendererServices* services) override
    {
        base->OnSetMaterial(material, lastMaterial, reset, services);
        driver->setActiveTexture(0, texture);
        // What the basic states do for a layer without bilinear filtering.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    void OnUnsetMaterial() override { base->OnUnsetMaterial(); }
    bool isTransparent() const override { return true; }

private:
    COpenGLDriver* driver;
    IMaterialRenderer* base;
    ITexture* texture;
};

void BM_EngineQuadBatch(benchmark::State& state)
{
    if (!ensureSdlVideo(state))
        return;
    DeviceCreationParameters params;
    params.driverType = EDT_OPENGL;
    params.width = ScreenWidth;
    params.height = ScreenHeight;
    params.bits = 32;
    params.depthBits = 0;
    params.vsync = false;
    SDL_Window* window = createOpenGLWindow("engine sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                            ScreenWidth, ScreenHeight, SDL_WINDOW_SHOWN, params);
    OpenGLContext* context = window ? createOpenGLContext(window, params) : nullptr;
    IVideoDriver* video = context ? createOpenGLDriver(params, nullptr, context) : nullptr;
    if (!video) {
        if (window)
            SDL_DestroyWindow(window);
        state.SkipWithError("the engine's OpenGL driver did not start");
        return;
    }
    COpenGLDriver* driver = static_cast<COpenGLDriver*>(video);
    // The window is made hidden until its owner shows it.
    SDL_ShowWindow(window);

    const std::vector<u32> pixels = makeSpritePixels();
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(SpriteSize, SpriteSize));
    std::memcpy(image->getData(), pixels.data(), pixels.size() * 4);
    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
    ITexture* texture = driver->addTexture(image);
    image->drop();

    const s32 spriteType = 40;
    TexturedSpriteRenderer* renderer = new TexturedSpriteRenderer(
        driver, driver->getMaterialRenderer(EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA), texture);
    driver->addMaterialRenderer(spriteType, renderer, "bench_sprite");
    renderer->drop();

    SMaterial material;
    material.materialType = u32(spriteType);
    material.lighting = false;
    material.zBuffer = ECFN_NEVER;
    material.zWriteEnable = false;
    material.backfaceCulling = false;
    material.layers[0].bilinearFilter = false;

    std::vector<Sprite> sprites = makeSprites();
    QuadBatch* batch = driver->getQuadBatch();
    const video::SColor white(0xFFFFFFFF);
    const auto frame = [&]() {
        SDL_PumpEvents();
        moveSprites(sprites);
        driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
        batch->begin();
        for (const Sprite& s : sprites) {
            const f32 x1 = s.x + SpriteSize;
            const f32 y1 = s.y + SpriteSize;
            batch->addQuad(&material, core::vector2df(s.x, s.y), core::vector2df(x1, s.y), core::vector2df(x1, y1),
                           core::vector2df(s.x, y1), core::vector2df(0.f, 0.f), core::vector2df(1.f, 0.f),
                           core::vector2df(1.f, 1.f), core::vector2df(0.f, 1.f), 0.f, white);
        }
        batch->end();
        driver->endScene();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glRenderer ? glRenderer : "";

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reportFrames(state, "engine", seconds, rendererName.c_str());

    if (texture)
        texture->drop();
    driver->drop();
    SDL_DestroyWindow(window);
}

// ---------------------------------------------------------------------------
// SDL2's renderer on its OpenGL back end

void BM_SDLRenderer(benchmark::State& state)
{
    if (!ensureSdlVideo(state))
        return;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    // Naming a back end turns SDL's batching off unless it is asked for.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_Window* window = SDL_CreateWindow("SDL sprites", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          ScreenWidth, ScreenHeight, SDL_WINDOW_SHOWN | SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0) {
        state.SkipWithError((std::string("SDL's OpenGL renderer: ") + SDL_GetError()).c_str());
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        return;
    }

    const std::vector<u8> bytes = toRgbaBytes(makeSpritePixels());
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, SpriteSize, SpriteSize);
    SDL_UpdateTexture(texture, nullptr, bytes.data(), SpriteSize * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

    std::vector<Sprite> sprites = makeSprites();
    const auto frame = [&]() {
        SDL_PumpEvents();
        moveSprites(sprites);
        SDL_SetRenderDrawColor(renderer, 20, 30, 40, 255);
        SDL_RenderClear(renderer);
        for (const Sprite& s : sprites) {
            const SDL_FRect dest{s.x, s.y, float(SpriteSize), float(SpriteSize)};
            SDL_RenderCopyF(renderer, texture, nullptr, &dest);
        }
        SDL_RenderPresent(renderer);
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glRenderer ? glRenderer : "";

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reportFrames(state, "SDL2", seconds, rendererName.c_str());

    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

// ---------------------------------------------------------------------------
// SFML: one vertex array of quads

void BM_SFMLVertexArray(benchmark::State& state)
{
    sf::ContextSettings settings(0, 0, 0);
    sf::RenderWindow window(sf::VideoMode(ScreenWidth, ScreenHeight), "SFML sprites", sf::Style::Titlebar,
                            settings);
    if (!window.isOpen()) {
        state.SkipWithError("SFML could not open a window");
        return;
    }
    window.setVerticalSyncEnabled(false);

    const std::vector<u8> bytes = toRgbaBytes(makeSpritePixels());
    sf::Image image;
    image.create(SpriteSize, SpriteSize, bytes.data());
    sf::Texture texture;
    texture.loadFromImage(image);
    texture.setSmooth(false);

    std::vector<Sprite> sprites = makeSprites();
    sf::VertexArray quads(sf::Quads, SpriteCount * 4);
    const float size = float(SpriteSize);
    for (int i = 0; i < SpriteCount; ++i) {
        quads[i * 4 + 0].texCoords = sf::Vector2f(0.f, 0.f);
        quads[i * 4 + 1].texCoords = sf::Vector2f(size, 0.f);
        quads[i * 4 + 2].texCoords = sf::Vector2f(size, size);
        quads[i * 4 + 3].texCoords = sf::Vector2f(0.f, size);
    }
    const sf::RenderStates states(sf::BlendAlpha, sf::Transform::Identity, &texture, nullptr);
    const auto frame = [&]() {
        sf::Event event;
        while (window.pollEvent(event)) {
        }
        moveSprites(sprites);
        for (int i = 0; i < SpriteCount; ++i) {
            const Sprite& s = sprites[size_t(i)];
            quads[i * 4 + 0].position = sf::Vector2f(s.x, s.y);
            quads[i * 4 + 1].position = sf::Vector2f(s.x + size, s.y);
            quads[i * 4 + 2].position = sf::Vector2f(s.x + size, s.y + size);
            quads[i * 4 + 3].position = sf::Vector2f(s.x, s.y + size);
        }
        window.clear(sf::Color(20, 30, 40));
        window.draw(quads, states);
        window.display();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const char* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string rendererName = glRenderer ? glRenderer : "";

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reportFrames(state, "SFML", seconds, rendererName.c_str());
}

BENCHMARK(BM_EngineQuadBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SDLRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SFMLVertexArray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_sprites: skipped: DISPLAY is not set; the sprites are drawn into an X display "
                    "(run under Xvfb)\n");
        return 0;
    }
    // The contenders share the machine with whatever else runs on it, so by
    // default each runs several times, in random order, and the medians count.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1) {
        args.push_back(repetitions);
        args.push_back(interleaving);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%d sprites of %d x %d, alpha-blended, %d x %d, median of each contender's runs:\n", SpriteCount,
                SpriteSize, SpriteSize, ScreenWidth, ScreenHeight);
    std::map<std::string, double> fps;
    for (const auto& entry : results()) {
        fps[entry.first] = median(entry.second);
        std::printf("  %-7s %8.1f frames per second (%zu runs)\n", entry.first.c_str(), fps[entry.first],
                    entry.second.size());
    }
    const auto engine = fps.find("engine");
    if (engine != fps.end()) {
        for (const char* other : {"SDL2", "SFML"}) {
            const auto it = fps.find(other);
            if (it != fps.end() && it->second > 0.0)
                std::printf("  engine / %-5s %6.2f\n", other, engine->second / it->second);
        }
    }
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}

#endif
