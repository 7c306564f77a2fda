// Sprite throughput: 10,000 alpha-blended 32 x 32 sprites from one texture,
// all moving every frame, drawn into a 1024 x 768 window. On Linux: by the
// engine (its quad batch and OpenGL driver), by SDL2's renderer on its
// OpenGL back end and by SFML (one vertex array of quads), one after another
// in the same run on the same OpenGL implementation. On Windows (and under
// Wine): by the engine on its Direct3D 9 driver and on its OpenGL driver,
// each made from the table of video drivers over a window of its own, with
// the same quad batch and the same sprite material, and by Direct3D 9
// called by hand the way the engine calls it, with and without a depth
// buffer, to show where the Direct3D 9 driver's time goes. Every window is made
// without a depth or stencil buffer where the driver lets it choose, and
// without vertical sync. One iteration is one frame: clear, move, draw,
// present. A summary of frames per second and the ratios ends the run.
//
// On Linux the same run also draws the sprites as the game draws them:
// 10,000 sprite nodes showing frames of one atlas (four copies of the
// picture in a 64 x 64 texture), moved through their positions and drawn
// by the render pass of a scene manager that sorts (collect, sort, batch,
// draw each item); beside them the same nodes each drawing its quad with a
// draw call of its own, the quad batch fed with the same frames and the
// nodes' material (bilinear filtering, clamped, smooth shading: the
// reference), SFML's vertex array of quads over the same atlas, smoothed,
// and SFML's sf::Sprite drawn one by one from it.
//
// Needs a display (Mesa's software renderer under Xvfb gives comparable
// figures); on Linux without DISPLAY the program says so and exits
// successfully.

#include "engine/resources/Image.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include "bench/FrameBenchSupport.h"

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

#if defined(_WIN32)
#include "engine/device/VideoDriverTable.h"
#include "engine/video/IMaterialTexture.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/opengl/OpenGLContext.h"

#include <d3d9.h>
#include <windows.h>
#else
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"

#include "bench/OpenGLBenchWindow.h"

#include <SFML/Graphics.hpp>
#endif

using namespace engine;
using namespace enginebench;

namespace {


constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int SpriteSize = 32;
constexpr int SpriteCount = 10000;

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

// The same pixels as red, green, blue, alpha bytes (for SDL2 and SFML).
[[maybe_unused]] std::vector<u8> toRgbaBytes(const std::vector<u32>& argb)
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

// Queues every sprite as a quad of the material, white.
void queueSprites(QuadBatch* batch, const SMaterial* material, const std::vector<Sprite>& sprites)
{
    const video::SColor white(0xFFFFFFFF);
    for (const Sprite& s : sprites) {
        const f32 x1 = s.x + SpriteSize;
        const f32 y1 = s.y + SpriteSize;
        batch->addQuad(material, core::vector2df(s.x, s.y), core::vector2df(x1, s.y), core::vector2df(x1, y1),
                       core::vector2df(s.x, y1), core::vector2df(0.f, 0.f), core::vector2df(1.f, 0.f),
                       core::vector2df(1.f, 1.f), core::vector2df(0.f, 1.f), 0.f, white);
    }
}



// The ratios of one contender's median frame rate to others'.
void printRatios(const char* reference, std::initializer_list<const char*> others)
{
    const auto first = frameResults().find(reference);
    if (first == frameResults().end())
        return;
    const double fps = median(first->second);
    for (const char* other : others) {
        const auto it = frameResults().find(other);
        const double otherFps = it != frameResults().end() ? median(it->second) : 0.0;
        if (otherFps > 0.0)
            std::printf("  %s / %-18s %6.2f\n", reference, other, fps / otherFps);
    }
}

// Frames per second of each contender's runs, as the summary prints them.
void printSummary(const char* reference, std::initializer_list<const char*> others)
{
    std::printf("\n%d sprites of %d x %d, alpha-blended, %d x %d, median of each contender's runs:\n", SpriteCount,
                SpriteSize, SpriteSize, ScreenWidth, ScreenHeight);
    for (const auto& entry : frameResults())
        std::printf("  %-23s %8.1f frames per second (%zu runs)\n", entry.first.c_str(), median(entry.second),
                    entry.second.size());
    printRatios(reference, others);
}


} // namespace

#if defined(_WIN32)

namespace {

// ---------------------------------------------------------------------------
// the engine on a driver of the table: Direct3D 9 and OpenGL

// The sprite texture as a material layer names it.
class SpriteTexture : public IMaterialTexture {
public:
    explicit SpriteTexture(ITexture* texture) : texture(texture) {}
    ITexture* getTexture() const override { return texture; }

private:
    ITexture* texture;
};

// A frameless window with a 1024 x 768 client area.
HWND makeWindow()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"EngineSpriteBench";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, L"EngineSpriteBench", L"engine sprites", WS_POPUP | WS_VISIBLE, 0, 0, ScreenWidth,
                           ScreenHeight, nullptr, nullptr, instance, nullptr);
}

void runEngine(benchmark::State& state, EDriverType type, const char* name)
{
    installImageFactory();
    HWND window = makeWindow();
    DeviceCreationParameters params;
    params.driverType = type;
    params.width = ScreenWidth;
    params.height = ScreenHeight;
    params.bits = 32;
    params.depthBits = 0;
    params.vsync = false;
    params.windowHandle = window;
    const VideoDriverEntry* entry = findVideoDriver(type);
    VideoDriverTarget target;
    target.params = params;
    if (type == EDT_OPENGL && window) {
        target.context = createOpenGLContext(window, params);
        if (target.context)
            target.params = target.context->getParameters();
    }
    IVideoDriver* driver = nullptr;
    if (window && entry && entry->isBuilt() && (type != EDT_OPENGL || target.context))
        driver = entry->create(target, nullptr);
    if (!driver) {
        if (window)
            DestroyWindow(window);
        state.SkipWithError((std::string("the engine's ") + name + " driver did not start").c_str());
        return;
    }

    const std::vector<u32> pixels = makeSpritePixels();
    CImage* image = new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(SpriteSize, SpriteSize));
    std::memcpy(image->getData(), pixels.data(), pixels.size() * 4);
    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);
    ITexture* texture = driver->addTexture(image);
    image->drop();
    SpriteTexture layerTexture(texture);

    SMaterial material;
    material.materialType = EMT_TRANSPARENT_ALPHA_CHANNEL_VERTEX_ALPHA;
    material.lighting = false;
    material.zBuffer = ECFN_NEVER;
    material.zWriteEnable = false;
    material.backfaceCulling = false;
    material.layers[0].texture = &layerTexture;
    material.layers[0].bilinearFilter = false;
    material.layerCount = 1;

    std::vector<Sprite> sprites = makeSprites();
    QuadBatch* batch = driver->getQuadBatch();
    const auto frame = [&]() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        moveSprites(sprites);
        driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
        batch->begin();
        queueSprites(batch, &material, sprites);
        batch->end();
        driver->endScene();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const std::string rendererName = core::stringc(driver->getName()).c_str();

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reportFrames(state, name, seconds, rendererName.c_str());

    if (texture)
        texture->drop();
    driver->drop();
    DestroyWindow(window);
}

// ---------------------------------------------------------------------------
// Direct3D 9 by hand: the engine's draw calls (user-memory triangle lists of
// 1023 quads, the sprite states set once), with and without the depth-stencil
// buffer that the engine's Direct3D 9 device always has

void runRawDirect3D9(benchmark::State& state, bool depthBuffer, const char* name)
{
    using CreateFunction = IDirect3D9*(WINAPI*)(UINT);
    HMODULE module = LoadLibraryA("d3d9.dll");
    CreateFunction create = nullptr;
    FARPROC address = module ? GetProcAddress(module, "Direct3DCreate9") : nullptr;
    std::memcpy(&create, &address, sizeof create);
    IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
    HWND window = makeWindow();
    D3DDISPLAYMODE mode;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS present = {};
    if (d3d && window && SUCCEEDED(d3d->GetAdapterDisplayMode(0, &mode))) {
        present.BackBufferCount = 1;
        present.EnableAutoDepthStencil = depthBuffer;
        present.AutoDepthStencilFormat = D3DFMT_D24S8;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = window;
        present.BackBufferFormat = mode.Format;
        present.Windowed = TRUE;
        present.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &device);
    }
    if (!device) {
        if (d3d)
            d3d->Release();
        if (window)
            DestroyWindow(window);
        state.SkipWithError("no Direct3D 9 device");
        return;
    }
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(SpriteSize, SpriteSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    const std::vector<u32> pixels = makeSpritePixels();
    D3DLOCKED_RECT locked;
    if (texture && SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < SpriteSize; ++y)
            std::memcpy(static_cast<u8*>(locked.pBits) + y * locked.Pitch, &pixels[size_t(y) * SpriteSize],
                        SpriteSize * 4);
        texture->UnlockRect(0);
    }
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    core::matrix4 projection;
    projection.buildProjectionMatrixOrthoLH(f32(ScreenWidth), -f32(ScreenHeight), -10000.f, 10000.f);
    projection[12] = -1.f - 1.f / ScreenWidth;
    projection[13] = 1.f + 1.f / ScreenHeight;
    device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(projection.pointer()));

    const u32 batchQuads = 1023;
    std::vector<S2DVertex> vertices(batchQuads * 4);
    std::vector<u16> indices(batchQuads * 6);
    for (u32 q = 0; q < batchQuads; ++q) {
        const u16 pattern[6] = {0, 1, 2, 0, 2, 3};
        for (u32 i = 0; i < 6; ++i)
            indices[q * 6 + i] = u16(q * 4 + pattern[i]);
    }
    std::vector<Sprite> sprites = makeSprites();
    const video::SColor white(0xFFFFFFFF);
    const auto frame = [&]() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        moveSprites(sprites);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF141E28, 1.f, 0);
        device->BeginScene();
        for (size_t first = 0; first < sprites.size(); first += batchQuads) {
            const u32 count = u32(std::min(sprites.size() - first, size_t(batchQuads)));
            for (u32 q = 0; q < count; ++q) {
                const Sprite& sprite = sprites[first + q];
                const f32 x1 = sprite.x + SpriteSize;
                const f32 y1 = sprite.y + SpriteSize;
                vertices[q * 4 + 0] = S2DVertex(sprite.x, sprite.y, 0.f, white, 0.f, 0.f);
                vertices[q * 4 + 1] = S2DVertex(x1, sprite.y, 0.f, white, 1.f, 0.f);
                vertices[q * 4 + 2] = S2DVertex(x1, y1, 0.f, white, 1.f, 1.f);
                vertices[q * 4 + 3] = S2DVertex(sprite.x, y1, 0.f, white, 0.f, 1.f);
            }
            device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, count * 4, count * 2, indices.data(),
                                           D3DFMT_INDEX16, vertices.data(), sizeof(S2DVertex));
        }
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    for (int i = 0; i < 5; ++i)
        frame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reportFrames(state, name, seconds, depthBuffer ? "depth-stencil buffer" : "no depth buffer");

    if (texture)
        texture->Release();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
}

void BM_EngineDirect3D9(benchmark::State& state) { runEngine(state, EDT_DIRECT3D9, "Direct3D9"); }
void BM_RawDirect3D9(benchmark::State& state) { runRawDirect3D9(state, true, "raw D3D9"); }
void BM_RawDirect3D9NoDepth(benchmark::State& state) { runRawDirect3D9(state, false, "raw D3D9 no depth"); }
void BM_EngineOpenGL(benchmark::State& state) { runEngine(state, EDT_OPENGL, "OpenGL"); }

BENCHMARK(BM_EngineDirect3D9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_EngineOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_RawDirect3D9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_RawDirect3D9NoDepth)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    if (!runBenchmarks(argc, argv))
        return 1;
    printSummary("Direct3D9", {"OpenGL", "raw D3D9", "raw D3D9 no depth"});
    return 0;
}

#else

namespace {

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

// The atlas: the sprite picture in each quarter of a 64 x 64 texture.
constexpr int AtlasSize = 2 * SpriteSize;

std::vector<u32> makeAtlasPixels()
{
    const std::vector<u32> sprite = makeSpritePixels();
    std::vector<u32> atlas(AtlasSize * AtlasSize);
    for (int y = 0; y < AtlasSize; ++y)
        for (int x = 0; x < AtlasSize; ++x)
            atlas[y * AtlasSize + x] = sprite[(y % SpriteSize) * SpriteSize + x % SpriteSize];
    return atlas;
}

// The normalised rectangle of quarter k of the atlas.
core::rectf atlasQuarter(size_t k)
{
    const f32 u = f32(k % 2) * 0.5f;
    const f32 v = f32(k / 2 % 2) * 0.5f;
    return core::rectf(u, v, u + 0.5f, v + 0.5f);
}

// The atlas as the texture item that materials and frames name.
RefPtr<CImageTexture> makeAtlas(EngineWindow& engineWindow)
{
    RefPtr<ITexture> texture(engineWindow.makeTexture(makeAtlasPixels(), AtlasSize, AtlasSize));
    return RefPtr<CImageTexture>(new CImageTexture(ContentId(), texture.get(), L"atlas", false));
}

void BM_EngineQuadBatch(benchmark::State& state)
{
    EngineWindow engineWindow;
    if (!engineWindow.open(state, "engine sprites"))
        return;
    COpenGLDriver* driver = engineWindow.driver;
    ITexture* texture = engineWindow.makeTexture(makeSpritePixels(), SpriteSize, SpriteSize);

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
    const auto frame = [&]() {
        SDL_PumpEvents();
        moveSprites(sprites);
        driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
        batch->begin();
        queueSprites(batch, &material, sprites);
        batch->end();
        driver->endScene();
    };
    runFrames(state, "engine", frame);
    if (texture)
        texture->drop();
}

// The quad batch fed as the sprite nodes feed it: frames of the atlas, the
// nodes' material.
void BM_EngineQuadBatchSpriteMaterial(benchmark::State& state)
{
    EngineWindow engineWindow;
    if (!engineWindow.open(state, "engine sprites, sprite material"))
        return;
    COpenGLDriver* driver = engineWindow.driver;
    RefPtr<CImageTexture> atlas = makeAtlas(engineWindow);
    RefPtr<SpriteNode> model(new SpriteNode(ContentId(), nullptr, nullptr));
    SMaterial material = model->getMaterial();
    material.layers[0].texture = atlas.get();

    std::vector<Sprite> sprites = makeSprites();
    QuadBatch* batch = driver->getQuadBatch();
    const video::SColor white(0xFFFFFFFF);
    const auto frame = [&]() {
        SDL_PumpEvents();
        moveSprites(sprites);
        driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
        batch->begin();
        for (size_t i = 0; i < sprites.size(); ++i) {
            const Sprite& s = sprites[i];
            const core::rectf uv = atlasQuarter(i);
            const f32 x1 = s.x + SpriteSize;
            const f32 y1 = s.y + SpriteSize;
            batch->addQuad(&material, core::vector2df(s.x, s.y), core::vector2df(x1, s.y), core::vector2df(x1, y1),
                           core::vector2df(s.x, y1), uv.UpperLeftCorner,
                           core::vector2df(uv.LowerRightCorner.X, uv.UpperLeftCorner.Y), uv.LowerRightCorner,
                           core::vector2df(uv.UpperLeftCorner.X, uv.LowerRightCorner.Y), 1.f, white);
        }
        batch->end();
        driver->endScene();
    };
    runFrames(state, "batch, node material", frame);
}

// A sprite node that draws its quad on its own, as a triangle fan after
// flushing the batch (what sprite nodes do between clip planes), for every
// item: the cost of one draw call per sprite.
class OwnDrawSpriteNode : public SpriteNode {
public:
    using SpriteNode::SpriteNode;
    void draw(IVideoDriver* driver, const core::rect<s32>*) override
    {
        driver->getQuadBatch()->flush();
        driver->setMaterial(getMaterial());
        driver->drawVertexPrimitiveList(getQuad().vertices, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_FAN);
    }
};

// 10,000 sprite nodes in one group under a scene manager that sorts its
// render items (as the game's do), moved through their positions and drawn
// by the manager's render pass: every node adds its item, the items are
// sorted by depth and texture, the batch is begun and each item's node
// draws.
template <class Node>
void runSpriteNodes(benchmark::State& state, const char* name)
{
    EngineWindow engineWindow;
    if (!engineWindow.open(state, "engine sprite nodes"))
        return;
    COpenGLDriver* driver = engineWindow.driver;
    RefPtr<CImageTexture> atlas = makeAtlas(engineWindow);
    std::vector<RefPtr<CAtlasTexture>> frames;
    for (size_t k = 0; k < 4; ++k)
        frames.push_back(RefPtr<CAtlasTexture>(new CAtlasTexture(ContentId(), atlas.get(), atlasQuarter(k))));

    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    manager->setSortRenderItems(true);
    RefPtr<BaseNode> root(new BaseNode(ContentId(), manager.get(), nullptr));
    std::vector<Sprite> sprites = makeSprites();
    std::vector<SpriteNode*> nodes;
    for (size_t i = 0; i < sprites.size(); ++i) {
        SpriteNode* node = new Node(ContentId(), root.get(), nullptr);
        node->drop();
        node->setAtlasTexture(frames[i % 4].get());
        nodes.push_back(node);
    }
    const auto frame = [&]() {
        SDL_PumpEvents();
        moveSprites(sprites);
        for (size_t i = 0; i < sprites.size(); ++i)
            nodes[i]->setPosition(core::vector3df(sprites[i].x, sprites[i].y, 0.f));
        driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
        manager->draw(driver, nullptr);
        driver->endScene();
    };
    runFrames(state, name, frame);
    manager->removeAllChildren();
}

void BM_EngineSpriteNodes(benchmark::State& state)
{
    runSpriteNodes<SpriteNode>(state, "sprite nodes");
}

void BM_EngineSpriteNodesOwnDraws(benchmark::State& state)
{
    runSpriteNodes<OwnDrawSpriteNode>(state, "sprite nodes, own draws");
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
    runFrames(state, "SDL2", frame);

    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

// ---------------------------------------------------------------------------
// SFML: one vertex array of quads

// Opens the screen-sized window without vertical sync; false, with the
// benchmark skipped, when SFML could not open it.
bool openSfmlWindow(benchmark::State& state, sf::RenderWindow& window, const char* title)
{
    window.create(sf::VideoMode(ScreenWidth, ScreenHeight), title, sf::Style::Titlebar, sf::ContextSettings(0, 0, 0));
    if (!window.isOpen()) {
        state.SkipWithError("SFML could not open a window");
        return false;
    }
    window.setVerticalSyncEnabled(false);
    return true;
}

// Loads square ARGB pixels, size pixels a side, into the texture.
void loadSfmlTexture(sf::Texture& texture, const std::vector<u32>& pixels, int size, bool smooth)
{
    const std::vector<u8> bytes = toRgbaBytes(pixels);
    sf::Image image;
    image.create(size, size, bytes.data());
    texture.loadFromImage(image);
    texture.setSmooth(smooth);
}

// Takes the window's pending events, as a game's loop does every frame.
void drainSfmlEvents(sf::RenderWindow& window)
{
    sf::Event event;
    while (window.pollEvent(event)) {
    }
}

// SFML's vertex array of quads over a texture of the given pixels (side
// pixels square, smoothed or not), sprite i showing the frame frameOf(i)
// gives as the top left of its texture coordinates.
template <typename FrameOf>
void runSfmlVertexArray(benchmark::State& state, const char* title, const char* name,
                        const std::vector<u32>& pixels, int side, bool smooth, FrameOf frameOf)
{
    sf::RenderWindow window;
    if (!openSfmlWindow(state, window, title))
        return;
    sf::Texture texture;
    loadSfmlTexture(texture, pixels, side, smooth);

    std::vector<Sprite> sprites = makeSprites();
    sf::VertexArray quads(sf::Quads, SpriteCount * 4);
    const float size = float(SpriteSize);
    for (int i = 0; i < SpriteCount; ++i) {
        const sf::Vector2f uv = frameOf(i);
        quads[i * 4 + 0].texCoords = sf::Vector2f(uv.x, uv.y);
        quads[i * 4 + 1].texCoords = sf::Vector2f(uv.x + size, uv.y);
        quads[i * 4 + 2].texCoords = sf::Vector2f(uv.x + size, uv.y + size);
        quads[i * 4 + 3].texCoords = sf::Vector2f(uv.x, uv.y + size);
    }
    const sf::RenderStates states(sf::BlendAlpha, sf::Transform::Identity, &texture, nullptr);
    const auto frame = [&]() {
        drainSfmlEvents(window);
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
    runFrames(state, name, frame);
}

void BM_SFMLVertexArray(benchmark::State& state)
{
    runSfmlVertexArray(state, "SFML sprites", "SFML", makeSpritePixels(), SpriteSize, false,
                       [](int) { return sf::Vector2f(0.f, 0.f); });
}

// SFML's vertex array of quads over the sprite nodes' atlas, smoothed, each
// sprite showing the frame its node shows: the nodes' pixels, the way SFML
// draws them fastest.
void BM_SFMLVertexArrayAtlas(benchmark::State& state)
{
    const float size = float(SpriteSize);
    runSfmlVertexArray(state, "SFML atlas vertex array", "SFML atlas vertex array", makeAtlasPixels(), AtlasSize,
                       true, [size](int i) { return sf::Vector2f(float(i % 2) * size, float(i / 2 % 2) * size); });
}

// SFML's sprites, drawn one by one as SFML's games draw them.
void BM_SFMLSprites(benchmark::State& state)
{
    sf::RenderWindow window;
    if (!openSfmlWindow(state, window, "SFML sprite objects"))
        return;
    sf::Texture texture;
    loadSfmlTexture(texture, makeAtlasPixels(), AtlasSize, true);

    std::vector<Sprite> sprites = makeSprites();
    std::vector<sf::Sprite> shapes(sprites.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        const int k = int(i % 4);
        shapes[i].setTexture(texture);
        shapes[i].setTextureRect(sf::IntRect((k % 2) * SpriteSize, (k / 2) * SpriteSize, SpriteSize, SpriteSize));
    }
    const auto frame = [&]() {
        drainSfmlEvents(window);
        moveSprites(sprites);
        window.clear(sf::Color(20, 30, 40));
        for (size_t i = 0; i < shapes.size(); ++i) {
            shapes[i].setPosition(sprites[i].x, sprites[i].y);
            window.draw(shapes[i]);
        }
        window.display();
    };
    runFrames(state, "SFML sprites", frame);
}

BENCHMARK(BM_EngineQuadBatch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SDLRenderer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SFMLVertexArray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_EngineQuadBatchSpriteMaterial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_EngineSpriteNodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_EngineSpriteNodesOwnDraws)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SFMLSprites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SFMLVertexArrayAtlas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_sprites: skipped: DISPLAY is not set; the sprites are drawn into an X display "
                    "(run under Xvfb)\n");
        return 0;
    }
    if (!runBenchmarks(argc, argv))
        return 1;
    printSummary("engine", {"SDL2", "SFML"});
    printRatios("sprite nodes", {"batch, node material", "SFML atlas vertex array", "SFML sprites"});
    printRatios("sprite nodes, own draws", {"batch, node material", "SFML sprites"});
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}

#endif
