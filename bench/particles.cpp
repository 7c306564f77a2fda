// Particle systems on the Null video driver: 100 particle system nodes with
// 500 live particles each (a rectangle emitter whose rate keeps the pools
// full), one frame per iteration: the scene's timer manager updates the
// nodes and their emitters by 30 ms (particles age, move, turn, fade, grow,
// die and are born; the quads are rewritten), then the render items are
// collected and drawn through the quad batch.
//
// Beside it, the floor: a plain loop over copies of the same particles that
// moves them with the same arithmetic and writes their quads into a mesh
// per system in the same vertex layout, drawn with one call per system,
// with no emitter, no timer manager and no scene (and no deaths or
// births). Both in one run,
// each iteration timing one frame of each: the cost per particle per frame
// and the ratio of the two. Heap allocations per frame are counted once the
// scene is warm; the benchmark fails if a frame allocates.

#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ImageTexture.h"
#include "engine/resources/ParticleEmitterFactory.h"
#include "engine/resources/ParticleEmitters.h"
#include "engine/scene/ParticleSystemNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include "bench/AllocationCounting.h"
#include "tests/support/SizeOnlyTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace engine;
using enginebench::allocationCount;

constexpr u32 Systems = 100;
constexpr u32 FrameMs = 30;

const char* const EmitterXml =
    "<ParticleEmitter Type=\"RectangleEmitter\"><Properties>"
    "<string Name=\"Name\" Value=\"Bench\" />"
    "<vector2d Name=\"PPSRange\" Value=\"250;300\" />"
    "<vector2d Name=\"LifeTimeRange\" Value=\"2000;3000\" />"
    "<vector2d Name=\"XRange\" Value=\"10;40\" />"
    "<vector2d Name=\"YRange\" Value=\"5;20\" />"
    "<vector2d Name=\"VelocityXRange\" Value=\"-20;20\" />"
    "<vector2d Name=\"VelocityYRange\" Value=\"-60;-30\" />"
    "<vector2d Name=\"AccelerationYRange\" Value=\"10;20\" />"
    "<vector2d Name=\"AngleRange\" Value=\"0;360\" />"
    "<vector2d Name=\"AngVelocityRange\" Value=\"-180;180\" />"
    "<color Name=\"ColorStart\" Value=\"ffffe080\" />"
    "<color Name=\"ColorEnd\" Value=\"00ff8040\" />"
    "<vector2d Name=\"ScaleRange\" Value=\"1;0.5\" />"
    "<float Name=\"ScaleVariation\" Value=\"0.2\" />"
    "<vector2d Name=\"StartScaleTimeRange\" Value=\"100;200\" />"
    "</Properties></ParticleEmitter>";

// The scene: 100 nodes in a 10 x 10 grid, each with the emitter and the
// texture, pre-generated for 3 s and then run until every pool is full.
struct ParticleScene {
    ParticleScene()
        : driver(createNullDriver(DeviceCreationParameters(), nullptr)),
          content(new CContentManager(nullptr, nullptr, nullptr)), timers(new TimerManager()),
          scene(new SceneNode(ContentId(), nullptr, nullptr))
    {
        RefPtr<enginetest::SizeOnlyTexture> device(new enginetest::SizeOnlyTexture({16, 16}));
        imageTexture = RefPtr<CImageTexture>(new CImageTexture(ContentId(), device.get(), L"dot.png", false));
        atlas = RefPtr<CAtlasTexture>(new CAtlasTexture(ContentId(), imageTexture.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));

        std::string text = EmitterXml;
        RefPtr<MemoryFile> file(new MemoryFile(&text[0], s32(text.size()), L"bench.pemt", false));
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        reader->read();
        RefPtr<BaseEmitter> prototype(getParticleEmitterFactory()->create(L"RectangleEmitter", ContentId()));
        prototype->loadXml(reader.get());
        ContentId key;
        key.set(content.get(), L"Bench");
        content->addToCache(key, prototype.get());

        scene->setTimerManager(timers.get());
        scene->setSceneManager(nullptr, scene.get());
        ContentId nodeId;
        nodeId.manager = content.get();
        for (u32 i = 0; i < Systems; ++i) {
            ParticleSystemNode* node = new ParticleSystemNode(nodeId, scene.get(), nullptr);
            node->drop();
            node->setPosition(core::vector3df(f32(50 + (i % 10) * 100), f32(40 + (i / 10) * 75), 0.f));
            node->setTexture(atlas.get());
            node->setEmitterName("Bench");
            node->setPregenTime(3000);
            nodes.push_back(node);
        }
        for (u32 warm = 0; warm < 200 && liveParticles() < Systems * ParticleSystemNode::CAPACITY; ++warm)
            frame();
    }
    ~ParticleScene()
    {
        scene->removeAllChildren();
        scene->setTimerManager(nullptr);
        timers.reset();
        content->clearCache();
        driver->drop();
    }

    // One frame: update, then collect and draw the render items.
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
        u32 count = 0;
        for (ParticleSystemNode* node : nodes)
            count += node->getParticles().getCount();
        return count;
    }

    NullVideoDriver* driver;
    RefPtr<CContentManager> content;
    RefPtr<TimerManager> timers;
    RefPtr<SceneNode> scene;
    RefPtr<CImageTexture> imageTexture;
    RefPtr<CAtlasTexture> atlas;
    std::vector<ParticleSystemNode*> nodes;
    RenderList items;
};

// The floor: copies of the scene's particles, moved by the same step as the
// engine's and written into a mesh of their own per system in the engine's
// vertex layout (texture coordinates and indices written once, positions
// and colours every frame), each mesh drawn with one call at its system's
// place.
struct PlainParticles {
    explicit PlainParticles(const ParticleScene& from) : material(from.nodes[0]->getMaterial())
    {
        for (ParticleSystemNode* node : from.nodes) {
            const ParticleArray& particles = node->getParticles();
            systems.emplace_back(particles.getRecords(), particles.getRecords() + particles.getCount());
            origins.push_back(core::vector2df(node->getPosition().X, node->getPosition().Y));
            const u32 quads = particles.getCount();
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
            meshes.push_back(mesh);
        }
    }

    u32 count() const
    {
        u32 total = 0;
        for (const std::vector<SParticle>& system : systems)
            total += u32(system.size());
        return total;
    }

    static u32 channel(f32 value)
    {
        const f32 scaled = value * 255.f;
        return scaled > 0.f ? (scaled < 255.f ? u32(scaled) : 255u) : 0u;
    }

    void frame(NullVideoDriver* driver)
    {
        const f32* sines = getDegreeSines();
        driver->beginScene(true, true, video::SColor(0), SExposedVideoData(), nullptr);
        QuadBatch* batch = driver->getQuadBatch();
        batch->begin();
        for (size_t n = 0; n < systems.size(); ++n) {
            S2DVertex* v = meshes[n]->getVertices();
            for (SParticle& p : systems[n]) {
                advanceParticle(p, FrameMs);
                const f32 w = 16.f * p.scale * 0.5f;
                const f32 h = 16.f * p.scale * 0.5f;
                const s32 whole = s32(p.angle) % 360;
                const u32 degree = u32(whole < 0 ? whole + 360 : whole);
                const f32 sn = sines[degree];
                const f32 cs = sines[degree + 90];
                const f32 ax = -w * cs + h * sn, ay = -w * sn - h * cs;
                const f32 bx = w * cs + h * sn, by = w * sn - h * cs;
                const video::SColor colour((channel(p.color[3]) << 24) | (channel(p.color[0]) << 16) |
                                           (channel(p.color[1]) << 8) | channel(p.color[2]));
                const f32 x = p.positionX, y = p.positionY;
                v[0].position.X = x + ax;
                v[0].position.Y = y + ay;
                v[1].position.X = x + bx;
                v[1].position.Y = y + by;
                v[2].position.X = x - ax;
                v[2].position.Y = y - ay;
                v[3].position.X = x - bx;
                v[3].position.Y = y - by;
                for (u32 k = 0; k < 4; ++k)
                    v[k].color = colour;
                v += 4;
            }
            core::matrix4 world;
            world.setTranslation(core::vector3df(origins[n].X, origins[n].Y, 0.f));
            driver->setTransform(ETS_WORLD, world);
            driver->setMaterial(material);
            driver->drawMeshBuffer(meshes[n].get());
        }
        driver->setTransform(ETS_WORLD, core::matrix4());
        batch->end();
        driver->endScene();
    }

    SMaterial material;
    std::vector<std::vector<SParticle>> systems;
    std::vector<core::vector2df> origins;
    std::vector<RefPtr<CMeshBuffer>> meshes;
};

ParticleScene& scene()
{
    static ParticleScene* made = [] {
        Logger::getLogger()->setMinLevel(ELL_WARNING);
        return new ParticleScene;
    }();
    return *made;
}

void BM_ParticleSystems_Engine(benchmark::State& state)
{
    ParticleScene& particles = scene();
    unsigned long long allocations = 0;
    u64 drawn = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        particles.frame();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        drawn += particles.liveParticles();
    }
    state.SetItemsProcessed(s64(drawn));
    state.counters["particles_per_frame"] = double(drawn) / double(state.iterations());
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("a warm frame of the particle systems allocated");
}

void BM_ParticleSystems_Floor(benchmark::State& state)
{
    PlainParticles plain(scene());
    const u32 count = plain.count();
    for (auto _ : state)
        plain.frame(scene().driver);
    state.SetItemsProcessed(s64(state.iterations()) * count);
    state.counters["particles_per_frame"] = double(count);
}

// One frame of each in every iteration, so that a busy machine slows both
// alike: nanoseconds per particle per frame and their ratio.
void BM_ParticleSystems_RatioToFloor(benchmark::State& state)
{
    ParticleScene& particles = scene();
    PlainParticles plain(particles);
    const u32 plainCount = plain.count();
    double engineSeconds = 0.0, floorSeconds = 0.0;
    u64 engineParticles = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        particles.frame();
        const auto middle = std::chrono::steady_clock::now();
        plain.frame(particles.driver);
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        engineParticles += particles.liveParticles();
    }
    const double engineNs = 1e9 * engineSeconds / double(engineParticles);
    const double floorNs = 1e9 * floorSeconds / (double(plainCount) * double(state.iterations()));
    state.counters["engine_ns_per_particle"] = engineNs;
    state.counters["floor_ns_per_particle"] = floorNs;
    state.counters["ratio"] = engineNs / floorNs;
}

} // namespace

BENCHMARK(BM_ParticleSystems_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleSystems_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleSystems_RatioToFloor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
