// The game's particle effects on the Null video driver: 20 effects, 19 hint
// particle nodes (rings of sparkles as the levels' hints throw them) and
// the rain (the weather node the running level makes), with the content's
// settings; one frame per iteration: the scene's timer manager updates the
// effects by 30 ms (particles age, move, turn, follow their timelines, die
// and are born; the quads are rewritten), then the render items are
// collected and drawn, one mesh-buffer call per effect.
//
// Beside it, the floor: a plain loop over copies of the same particles that
// ages and moves them with the same arithmetic, follows the same timelines
// and writes their quads into a mesh per effect in the same vertex layout,
// drawn with one call per effect, with no timer manager, no scene and no
// deaths or births. Both in one run, each iteration timing one frame of
// each: the cost per effect per frame and the ratio of the two. Heap
// allocations per frame are counted once the scene is warm; the benchmark
// fails if a frame allocates.

#include "game/nodes/GHOHintParticlesNode.h"
#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/resources/ParticleEmitters.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include "bench/AllocationCounting.h"
#include "tests/support/SizeOnlyTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace engine;
using namespace game;
using enginebench::allocationCount;

constexpr u32 Hints = 19;
constexpr u32 FrameMs = 30;

// levels/common/Effects/HintParticles.xml and Rain.xml.
const char* const HintXml = R"(<HintParticle>
  <EmitRadiusXRange Value="30;34" /><EmitRadiusYRange Value="14;16" /><ParticlesDensity Value="8;10" />
  <ParticlesVelRange Value="30;50" /><ParticlesLifetimeRange Value="700;900" /><PPS Value="3" />
  <ParticlesTimeline>
    <AngularVelocity><k T="0" V="180" /><k T="1" V="40" /></AngularVelocity>
    <Scale><k T="0" V="0.3" /><k T="0.3" V="1" /><k T="1" V="0.2" /></Scale>
    <ColorA><k T="0" V="0" /><k T="0.2" V="1" /><k T="1" V="0" /></ColorA>
  </ParticlesTimeline>
</HintParticle>)";

const char* const RainXml = R"(<WeatherParticle>
  <EmitRectangleXSize Value="-120;1300" /><EmitRectangleYSize Value="700;0" /><CenterPoint Value="380;6000" />
  <ParticleVelRange Value="760;900" /><ParticleNormalDeltaRange Value="0;2" />
  <ParticleNormalDeltaPeriodRange Value="600;900" /><ParticleLifetimeRange Value="900;1100" /><PPS Value="140" />
  <ParticleTimeline>
    <ScaleX><k T="0" V="1" /></ScaleX><ScaleY><k T="0" V="0.7" /><k T="1" V="1.1" /></ScaleY>
    <ColorA><k T="0" V="0" /><k T="0.15" V="0.7" /><k T="0.85" V="0.7" /><k T="1" V="0" /></ColorA>
  </ParticleTimeline>
</WeatherParticle>)";

template <class Node>
void configure(Node* node, const char* text)
{
    std::string copy = text;
    RefPtr<MemoryFile> file(new MemoryFile(&copy[0], s32(copy.size()), L"effect.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    node->readConfiguration(reader.get());
}

// The scene: 19 hint nodes in a grid and the rain over the screen, run for
// 3 s so that every pool holds its steady count.
struct EffectScene {
    EffectScene()
        : driver(createNullDriver(DeviceCreationParameters(), nullptr)), timers(new TimerManager()),
          scene(new SceneNode(ContentId(), nullptr, nullptr))
    {
        RefPtr<enginetest::SizeOnlyTexture> device(new enginetest::SizeOnlyTexture({16, 16}));
        imageTexture = RefPtr<CImageTexture>(new CImageTexture(ContentId(), device.get(), L"sparkle.png", false));
        atlas = RefPtr<CAtlasTexture>(new CAtlasTexture(ContentId(), imageTexture.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));
        scene->setTimerManager(timers.get());
        scene->setSceneManager(nullptr, scene.get());
        for (u32 i = 0; i < Hints; ++i) {
            GHOHintParticlesNode* node = new GHOHintParticlesNode(ContentId(), scene.get(), nullptr);
            node->drop();
            configure(node, HintXml);
            node->setAtlasTexture(atlas.get());
            node->setPosition(core::vector3df(f32(80 + (i % 5) * 200), f32(90 + (i / 5) * 180), 1.f));
            hints.push_back(node);
        }
        rain = new GWeatherParticlesNode(ContentId(), scene.get(), nullptr);
        rain->drop();
        configure(rain, RainXml);
        rain->setAtlasTexture(atlas.get());
        rain->setPosition(core::vector3df(0.f, 0.f, 5000.f));
        for (u32 warm = 0; warm < 100; ++warm)
            frame();
    }
    ~EffectScene()
    {
        scene->removeAllChildren();
        scene->setTimerManager(nullptr);
        timers.reset();
        driver->drop();
    }

    void frame()
    {
        timers->update(FrameMs);
        items.set_used(0);
        scene->render(items);
        sortRenderList(items);
        driver->beginScene(true, true, video::SColor(0), SExposedVideoData(), nullptr);
        QuadBatch* batch = driver->getQuadBatch();
        batch->begin();
        for (u32 i = 0; i < items.size(); ++i)
            items[i].node->draw(driver, nullptr);
        batch->end();
        driver->endScene();
    }

    u32 liveParticles() const
    {
        u32 count = rain->getParticleCount();
        for (GHOHintParticlesNode* node : hints)
            count += node->getParticleCount();
        return count;
    }

    NullVideoDriver* driver;
    RefPtr<TimerManager> timers;
    RefPtr<SceneNode> scene;
    RefPtr<CImageTexture> imageTexture;
    RefPtr<CAtlasTexture> atlas;
    std::vector<GHOHintParticlesNode*> hints;
    GWeatherParticlesNode* rain = nullptr;
    RenderList items;
};

// A mesh per effect for quads particles, texture coordinates and indices
// written once.
RefPtr<CMeshBuffer> quadMesh(u32 quads)
{
    RefPtr<CMeshBuffer> mesh(new CMeshBuffer);
    mesh->primitiveCount = quads * 2;
    mesh->vertices.set_used(quads * 4);
    mesh->indices.set_used(quads * 6);
    writeQuadIndices(mesh->indices.pointer(), 0, quads);
    S2DVertex* v = mesh->getVertices();
    for (u32 q = 0; q < quads; ++q, v += 4) {
        for (u32 k = 0; k < 4; ++k)
            v[k].position.Z = 0.f;
        v[0].texCoord.set(0.f, 0.f);
        v[1].texCoord.set(1.f, 0.f);
        v[2].texCoord.set(1.f, 1.f);
        v[3].texCoord.set(0.f, 1.f);
    }
    return mesh;
}

void writeQuad(S2DVertex* v, f32 x, f32 y, f32 hw, f32 hh, f32 rotation, f32 opacity)
{
    core::vector2df a(-hw, -hh);
    core::vector2df b(hw, -hh);
    const s32 degrees = s32(wholeDegreeOf(rotation));
    rotateByDegrees(a, degrees);
    rotateByDegrees(b, degrees);
    const video::SColor colour(opacityColor(opacity));
    v[0].position.set(x + a.X, y + a.Y, 0.f);
    v[1].position.set(x + b.X, y + b.Y, 0.f);
    v[2].position.set(x - a.X, y - a.Y, 0.f);
    v[3].position.set(x - b.X, y - b.Y, 0.f);
    v[0].color = v[1].color = v[2].color = v[3].color = colour;
}

// The floor: copies of the scene's particles, aged, moved and turned by the
// same steps, on the same timelines, written into meshes of their own.
struct PlainEffects {
    explicit PlainEffects(const EffectScene& from)
        : material(from.rain->getQuads().getMaterial()), hint(*from.hints[0]), weather(*from.rain)
    {
        for (GHOHintParticlesNode* node : from.hints) {
            std::vector<GHOHintParticlesNode::Particle> copies;
            for (u32 i = 0; i < node->getParticleCount(); ++i)
                copies.push_back(node->getParticle(i));
            hintMeshes.push_back(quadMesh(u32(copies.size())));
            hintParticles.push_back(std::move(copies));
            origins.push_back(core::vector2df(node->getPosition().X, node->getPosition().Y));
        }
        for (u32 i = 0; i < from.rain->getParticleCount(); ++i)
            rainParticles.push_back(from.rain->getParticle(i));
        rainMesh = quadMesh(u32(rainParticles.size()));
    }

    u32 count() const
    {
        u32 total = u32(rainParticles.size());
        for (const auto& effect : hintParticles)
            total += u32(effect.size());
        return total;
    }

    void frame(NullVideoDriver* driver)
    {
        const f32 dt = f32(FrameMs) / 1000.f;
        driver->beginScene(true, true, video::SColor(0), SExposedVideoData(), nullptr);
        QuadBatch* batch = driver->getQuadBatch();
        batch->begin();
        core::matrix4 world;
        for (size_t n = 0; n < hintParticles.size(); ++n) {
            S2DVertex* v = hintMeshes[n]->getVertices();
            for (GHOHintParticlesNode::Particle& p : hintParticles[n]) {
                p.age += p.ageRate * dt;
                p.x += p.velocityX * dt;
                p.y += p.velocityY * dt;
                p.rotation += p.angularVelocity * dt;
                followTimeline(hint.angularVelocityKeys, p.age, p.angularVelocityKey, p.angularVelocity);
                followTimeline(hint.scaleKeys, p.age, p.scaleKey, p.scale);
                followTimeline(hint.colorAKeys, p.age, p.colorAKey, p.opacity);
                writeQuad(v, p.x, p.y, 8.f * p.scale, 8.f * p.scale, p.rotation, p.opacity);
                v += 4;
            }
            world.setTranslation(core::vector3df(origins[n].X, origins[n].Y, 0.f));
            driver->setTransform(ETS_WORLD, world);
            driver->setMaterial(material);
            driver->drawMeshBuffer(hintMeshes[n].get());
        }
        const f32* sines = getDegreeSines();
        S2DVertex* v = rainMesh->getVertices();
        for (GWeatherParticlesNode::Particle& p : rainParticles) {
            p.age += p.ageRate * dt;
            p.x += p.velocityX * dt;
            p.y += p.velocityY * dt;
            p.rotation += p.angularVelocity * dt;
            p.swayPhase += s32(FrameMs);
            if (p.swayPhase > p.swayPeriod)
                p.swayPhase = 0;
            followTimeline(weather.scaleXKeys, p.age, p.scaleXKey, p.scaleX);
            followTimeline(weather.scaleYKeys, p.age, p.scaleYKey, p.scaleY);
            followTimeline(weather.colorAKeys, p.age, p.colorAKey, p.opacity);
            f32 x = p.x, y = p.y;
            if (p.swayPeriod >= 1) {
                const s32 degree = (p.swayPhase * 360 / p.swayPeriod + 90) % 360;
                const f32 offset = p.scaleX * p.swayAmplitude * sines[degree];
                x += p.swayX * offset;
                y += p.swayY * offset;
            }
            writeQuad(v, x, y, 8.f * p.scaleX, 8.f * p.scaleY, p.rotation, p.opacity);
            v += 4;
        }
        driver->setTransform(ETS_WORLD, core::matrix4());
        driver->setMaterial(material);
        driver->drawMeshBuffer(rainMesh.get());
        batch->end();
        driver->endScene();
    }

    SMaterial material;
    const GHOHintParticlesNode& hint;
    const GWeatherParticlesNode& weather;
    std::vector<std::vector<GHOHintParticlesNode::Particle>> hintParticles;
    std::vector<RefPtr<CMeshBuffer>> hintMeshes;
    std::vector<core::vector2df> origins;
    std::vector<GWeatherParticlesNode::Particle> rainParticles;
    RefPtr<CMeshBuffer> rainMesh;
};

EffectScene& scene()
{
    static EffectScene* made = [] {
        Logger::getLogger()->setMinLevel(ELL_WARNING);
        return new EffectScene;
    }();
    return *made;
}

void BM_ParticleEffects_Engine(benchmark::State& state)
{
    EffectScene& effects = scene();
    unsigned long long allocations = 0;
    u64 drawn = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        effects.frame();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        drawn += effects.liveParticles();
    }
    state.SetItemsProcessed(s64(state.iterations()) * (Hints + 1));
    state.counters["particles_per_frame"] = double(drawn) / double(state.iterations());
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("a warm frame of the particle effects allocated");
}

void BM_ParticleEffects_Floor(benchmark::State& state)
{
    PlainEffects plain(scene());
    const u32 count = plain.count();
    for (auto _ : state)
        plain.frame(scene().driver);
    state.SetItemsProcessed(s64(state.iterations()) * (Hints + 1));
    state.counters["particles_per_frame"] = double(count);
}

// One frame of each in every iteration, so that a busy machine slows both
// alike: microseconds per effect per frame and their ratio.
void BM_ParticleEffects_RatioToFloor(benchmark::State& state)
{
    EffectScene& effects = scene();
    PlainEffects plain(effects);
    double engineSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        effects.frame();
        const auto middle = std::chrono::steady_clock::now();
        plain.frame(effects.driver);
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double perEffect = 1e6 / (double(Hints + 1) * double(state.iterations()));
    state.counters["engine_us_per_effect"] = engineSeconds * perEffect;
    state.counters["floor_us_per_effect"] = floorSeconds * perEffect;
    state.counters["ratio"] = engineSeconds / floorSeconds;
}

} // namespace

BENCHMARK(BM_ParticleEffects_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleEffects_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleEffects_RatioToFloor)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
