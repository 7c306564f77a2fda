// The scene manager's render pass per node, on the Null video driver:
// moving sprite nodes (frames of one 64 x 64 atlas) under a scene manager
// that sorts its render items, as the game's managers do. One frame per
// iteration: every node is moved (setPosition), then SceneManager::draw
// collects the items, sorts them by depth and texture and hands the quads
// to the quad batch.
//
// Beside it, the floor: a plain loop that moves the same sprites with the
// same arithmetic and feeds the same quads (the nodes' material, depth
// order) to the quad batch, with no nodes. Each case at 1,000, 10,000 and
// 100,000 sprites, all at depth 0 or spread over 16 depths; every iteration
// times one frame of each, so that a busy machine slows both alike:
// nanoseconds per node per frame and their ratio. Heap allocations are
// counted in the warm frames; the benchmark fails if a frame allocates.

#include "engine/core/Logger.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include "bench/AllocationCounting.h"
#include "tests/support/SizeOnlyTexture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace engine;
using enginebench::allocationCount;

constexpr f32 ScreenWidth = 1024.f;
constexpr f32 ScreenHeight = 768.f;
constexpr f32 SpriteSize = 32.f;

struct Sprite {
    f32 x, y, dx, dy, z;
};

// Positions and speeds from a fixed linear congruential sequence; sprite i
// lies at depth i % layers.
std::vector<Sprite> makeSprites(u32 count, u32 layers)
{
    std::vector<Sprite> sprites(count);
    u32 state = 12345;
    const auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return f32(state >> 8) / f32(1u << 24);
    };
    for (u32 i = 0; i < count; ++i) {
        Sprite& s = sprites[i];
        s.x = next() * (ScreenWidth - SpriteSize);
        s.y = next() * (ScreenHeight - SpriteSize);
        s.dx = (next() - 0.5f) * 8.f;
        s.dy = (next() - 0.5f) * 8.f;
        s.z = f32(i % layers);
    }
    return sprites;
}

inline void moveSprite(Sprite& s)
{
    s.x += s.dx;
    s.y += s.dy;
    if (s.x < 0.f || s.x > ScreenWidth - SpriteSize) {
        s.dx = -s.dx;
        s.x += 2.f * s.dx;
    }
    if (s.y < 0.f || s.y > ScreenHeight - SpriteSize) {
        s.dy = -s.dy;
        s.y += 2.f * s.dy;
    }
}

// The normalised rectangle of quarter k of the atlas.
core::rectf atlasQuarter(u32 k)
{
    const f32 u = f32(k % 2) * 0.5f;
    const f32 v = f32(k / 2 % 2) * 0.5f;
    return core::rectf(u, v, u + 0.5f, v + 0.5f);
}

struct Atlas {
    Atlas()
    {
        RefPtr<enginetest::SizeOnlyTexture> device(new enginetest::SizeOnlyTexture({64, 64}));
        image = RefPtr<CImageTexture>(new CImageTexture(ContentId(), device.get(), L"atlas.png", false));
        for (u32 k = 0; k < 4; ++k)
            frames.push_back(RefPtr<CAtlasTexture>(new CAtlasTexture(ContentId(), image.get(), atlasQuarter(k))));
    }
    RefPtr<CImageTexture> image;
    std::vector<RefPtr<CAtlasTexture>> frames;
};

// The engine's side: a scene manager over one group of sprite nodes.
struct NodeScene {
    NodeScene(NullVideoDriver* driver, const Atlas& atlas, u32 count, u32 layers)
        : driver(driver), sprites(makeSprites(count, layers)),
          manager(new SceneManager(ContentId(), nullptr, nullptr)), group(new BaseNode(ContentId(), nullptr, nullptr))
    {
        manager->setSortRenderItems(true);
        manager->addChild(group.get());
        for (u32 i = 0; i < count; ++i) {
            SpriteNode* node = new SpriteNode(ContentId(), group.get(), nullptr);
            node->drop();
            node->setAtlasTexture(atlas.frames[i % 4].get());
            node->setPosition(core::vector3df(sprites[i].x, sprites[i].y, sprites[i].z));
            nodes.push_back(node);
        }
    }
    ~NodeScene() { manager->removeAllChildren(); }

    void frame()
    {
        for (u32 i = 0; i < sprites.size(); ++i) {
            Sprite& s = sprites[i];
            moveSprite(s);
            nodes[i]->setPosition(core::vector3df(s.x, s.y, s.z));
        }
        driver->beginScene(true, true, video::SColor(0), SExposedVideoData(), nullptr);
        manager->draw(driver, nullptr);
        driver->endScene();
    }

    NullVideoDriver* driver;
    std::vector<Sprite> sprites;
    RefPtr<SceneManager> manager;
    RefPtr<BaseNode> group;
    std::vector<SpriteNode*> nodes;
};

// The floor: the same sprites moved and their quads fed to the batch in
// depth order, with the nodes' material.
struct PlainSprites {
    PlainSprites(NullVideoDriver* driver, const NodeScene& scene)
        : driver(driver), sprites(scene.sprites), material(scene.nodes[0]->getMaterial())
    {
        for (u32 i = 0; i < sprites.size(); ++i)
            order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [this](u32 a, u32 b) { return sprites[a].z < sprites[b].z; });
    }

    void frame()
    {
        for (Sprite& s : sprites)
            moveSprite(s);
        driver->beginScene(true, true, video::SColor(0), SExposedVideoData(), nullptr);
        QuadBatch* batch = driver->getQuadBatch();
        batch->begin();
        SQuad quad;
        quad.material = &material;
        for (S2DVertex& v : quad.vertices)
            v.color = video::SColor(0xFFFFFFFF);
        for (u32 i : order) {
            const Sprite& s = sprites[i];
            const core::rectf uv = atlasQuarter(i % 4);
            const f32 x1 = s.x + SpriteSize, y1 = s.y + SpriteSize;
            quad.vertices[0].position.set(s.x, s.y, 1.f);
            quad.vertices[1].position.set(x1, s.y, 1.f);
            quad.vertices[2].position.set(x1, y1, 1.f);
            quad.vertices[3].position.set(s.x, y1, 1.f);
            quad.vertices[0].texCoord = uv.UpperLeftCorner;
            quad.vertices[1].texCoord.set(uv.LowerRightCorner.X, uv.UpperLeftCorner.Y);
            quad.vertices[2].texCoord = uv.LowerRightCorner;
            quad.vertices[3].texCoord.set(uv.UpperLeftCorner.X, uv.LowerRightCorner.Y);
            batch->addQuad(quad);
        }
        batch->end();
        driver->endScene();
    }

    NullVideoDriver* driver;
    std::vector<Sprite> sprites;
    SMaterial material;
    std::vector<u32> order;
};

NullVideoDriver* nullDriver()
{
    static NullVideoDriver* driver = [] {
        Logger::getLogger()->setMinLevel(ELL_WARNING);
        return createNullDriver(DeviceCreationParameters(), nullptr);
    }();
    return driver;
}

const Atlas& atlas()
{
    static const Atlas* made = new Atlas;
    return *made;
}

// Arguments: sprites, depth layers.
void BM_RenderPass_RatioToFloor(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    const u32 layers = u32(state.range(1));
    NodeScene nodes(nullDriver(), atlas(), count, layers);
    PlainSprites plain(nullDriver(), nodes);
    for (int warm = 0; warm < 3; ++warm) {
        nodes.frame();
        plain.frame();
    }
    double engineSeconds = 0.0, floorSeconds = 0.0;
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        const auto start = std::chrono::steady_clock::now();
        nodes.frame();
        const auto middle = std::chrono::steady_clock::now();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        plain.frame();
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double frames = double(state.iterations());
    const double engineNs = 1e9 * engineSeconds / (frames * count);
    const double floorNs = 1e9 * floorSeconds / (frames * count);
    state.counters["nodes_ns_per_node"] = engineNs;
    state.counters["floor_ns_per_node"] = floorNs;
    state.counters["ratio"] = engineNs / floorNs;
    state.counters["allocations_per_frame"] = double(allocations) / frames;
    if (allocations != 0)
        state.SkipWithError("a warm frame of the render pass allocated");
}

// The nodes alone, for profiles.
void BM_RenderPass_Nodes(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    NodeScene nodes(nullDriver(), atlas(), count, u32(state.range(1)));
    for (auto _ : state)
        nodes.frame();
    state.SetItemsProcessed(s64(state.iterations()) * count);
}

} // namespace

BENCHMARK(BM_RenderPass_RatioToFloor)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 16}})
    ->ArgNames({"nodes", "layers"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderPass_Nodes)
    ->ArgsProduct({{10000, 100000}, {1, 16}})
    ->ArgNames({"nodes", "layers"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
