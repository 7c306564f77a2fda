// The level's ambient nodes on the Null video driver: 200 movers and 20
// particle effects in one level scene, one frame per iteration: the
// scene's timer manager updates them by 30 ms (each on its own interval:
// 30 ms, the lake waves 60 ms), then the render items are collected, sorted
// and drawn through the quad batch. Each mover draws one sprite (the lake
// waves two), each effect its particles in one call.
//
//   34 gulls crossing the screen (slowed to 1 pixel per second, so that
//      none arrives during a run), 34 walkers on long footpaths (walking,
//      standing, looking round), 33 circling gulls, 33 balloons, 33 leaves
//      on spirals (both living longer than any run), 33 lake waves with
//      their glints (a glint every 5 to 10 s), and 20 rings of hint
//      sparkles (4 bursts of 12 a second, each living 1 s: about 48 live
//      particles apiece).
//
// Beside it, the floor: a plain loop over the same movers' values that
// moves them with the same arithmetic (straight steps, the two ellipses,
// the balloons' swing and rise, the spirals' turn, the sparkles' flight,
// age and rebirth) and writes one quad per sprite and sparkle into a mesh
// in the engine's vertex layout, drawn with one call,
// with no nodes, timer manager, states or scene. Both in one run, each
// iteration timing one frame of each: the cost per node per frame and the
// ratio of the two. Heap allocations per frame are counted once the scene
// is warm: there must be none, not even when a mover flaps, turns or
// glints (the state protocol's events come from pools).
//
// The scene is made from one table of populations (name, count, the
// function that adds one node and its floor record): more kinds of nodes
// join it as rows of that table.

#include "game/nodes/GAmbientFreeMovers.h"
#include "game/nodes/GAmbientPathMovers.h"
#include "game/nodes/GHOHintParticlesNode.h"
#include "game/nodes/GLakeWaveNode.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/core/FileObjects.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/CMeshBuffer.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include "bench/AllocationCounting.h"
#include "tests/support/SizeOnlyTexture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace game;
using enginebench::allocationCount;

constexpr u32 FrameMs = 30;
constexpr f32 FrameSeconds = 0.03f;
constexpr f32 Rad = 0.017453292f;

// ---- The floor's records ------------------------------------------------------

struct PlainStraight { // crossing gulls and walkers
    f32 x, y, dx, dy, speed;
};
struct PlainCircler {
    f32 cx, cy, a1, a2, e1x, e1y, e2x, e2y, v1, v2;
};
struct PlainBalloon {
    f32 x, y, startX, width, vx, vy, accel;
    s32 life, accelEnd;
};
struct PlainSpiral {
    f32 cx, cy, radius, radiusVelocity, angle, angleVelocity, rotation, rotationVelocity;
};
struct PlainWave {
    f32 x, y, vx, vy;
    s32 countdown;
};
// One sparkle of a ring: reborn where it started when its second is over.
struct PlainSparkle {
    f32 cx, cy, startX, startY, x, y, vx, vy, age, ageRate;
};
constexpr u32 SparklesPerEffect = 48;

struct PlainFloor {
    std::vector<PlainStraight> straights;
    std::vector<PlainCircler> circlers;
    std::vector<PlainBalloon> balloons;
    std::vector<PlainSpiral> spirals;
    std::vector<PlainWave> waves;
    std::vector<PlainSparkle> sparkles;
    RefPtr<CMeshBuffer> mesh;
    SMaterial material;

    u32 sprites() const
    {
        return u32(straights.size() + circlers.size() + balloons.size() + spirals.size() + 2 * waves.size() +
                   sparkles.size());
    }
    void prepare()
    {
        const u32 quads = sprites();
        mesh = RefPtr<CMeshBuffer>(new CMeshBuffer);
        mesh->primitiveCount = quads * 2;
        mesh->vertices.set_used(quads * 4);
        mesh->indices.set_used(quads * 6);
        writeQuadIndices(mesh->indices.pointer(), 0, quads);
        S2DVertex* v = mesh->getVertices();
        for (u32 q = 0; q < quads; ++q, v += 4) {
            for (u32 k = 0; k < 4; ++k) {
                v[k].position.Z = 0.f;
                v[k].color = video::SColor(0xFFFFFFFF);
            }
            v[0].texCoord.set(0.f, 0.f);
            v[1].texCoord.set(1.f, 0.f);
            v[2].texCoord.set(1.f, 1.f);
            v[3].texCoord.set(0.f, 1.f);
        }
    }
    static S2DVertex* quad(S2DVertex* v, f32 x, f32 y, f32 c, f32 s)
    {
        const f32 h = 8.f;
        const f32 ax = -h * c + h * s, ay = -h * s - h * c;
        const f32 bx = h * c + h * s, by = h * s - h * c;
        v[0].position.X = x + ax;
        v[0].position.Y = y + ay;
        v[1].position.X = x + bx;
        v[1].position.Y = y + by;
        v[2].position.X = x - ax;
        v[2].position.Y = y - ay;
        v[3].position.X = x - bx;
        v[3].position.Y = y - by;
        return v + 4;
    }
    void frame(NullVideoDriver* driver)
    {
        S2DVertex* v = mesh->getVertices();
        for (PlainStraight& m : straights) {
            m.x += m.dx * m.speed * FrameSeconds;
            m.y += m.dy * m.speed * FrameSeconds;
            v = quad(v, m.x, m.y, 1.f, 0.f);
        }
        for (PlainCircler& m : circlers) {
            m.a1 += m.v1 * FrameSeconds;
            m.a2 += m.v2 * FrameSeconds;
            const f32 x = m.cx + m.e1x * std::cos(m.a1 * Rad) + m.e2x * std::cos(m.a2 * Rad);
            const f32 y = m.cy + m.e1y * std::sin(m.a1 * Rad) + m.e2y * std::sin(m.a2 * Rad);
            v = quad(v, x, y, 1.f, 0.f);
        }
        for (PlainBalloon& m : balloons) {
            m.life -= s32(FrameMs);
            if (std::fabs(m.x - m.startX) >= m.width)
                m.vx = -m.vx;
            if (m.life > m.accelEnd)
                m.vy += m.accel * FrameSeconds;
            m.x += m.vx * FrameSeconds;
            m.y += m.vy * FrameSeconds;
            v = quad(v, m.x, m.y, 1.f, 0.f);
        }
        for (PlainSpiral& m : spirals) {
            m.radius += m.radiusVelocity * FrameSeconds;
            m.angle += m.angleVelocity * FrameSeconds;
            m.rotation += m.rotationVelocity * FrameSeconds;
            const f32 x = m.cx + std::cos(m.angle) * m.radius;
            const f32 y = m.cy + std::sin(m.angle) * m.radius;
            v = quad(v, x, y, std::cos(m.rotation * Rad), std::sin(m.rotation * Rad));
        }
        for (PlainWave& m : waves) {
            m.x += m.vx * FrameSeconds;
            m.y += m.vy * FrameSeconds;
            if (m.countdown > s32(FrameMs))
                m.countdown -= s32(FrameMs);
            else
                m.countdown += 7500;
            v = quad(v, m.x, m.y, 1.f, 0.f);
            v = quad(v, m.x + 20.f, m.y + 8.f, 1.f, 0.f);
        }
        for (PlainSparkle& m : sparkles) {
            m.age += m.ageRate * FrameSeconds;
            if (!(m.age < 1.f)) {
                m.age = 0.f;
                m.x = m.startX;
                m.y = m.startY;
            }
            m.x += m.vx * FrameSeconds;
            m.y += m.vy * FrameSeconds;
            v = quad(v, m.cx + m.x, m.cy + m.y, 1.f, 0.f);
        }
        driver->beginScene(true, true, video::SColor(0), SExposedVideoData(), nullptr);
        QuadBatch* batch = driver->getQuadBatch();
        batch->begin();
        driver->setMaterial(material);
        driver->drawMeshBuffer(mesh.get());
        batch->end();
        driver->endScene();
    }
};

// ---- The engine's scene -------------------------------------------------------

// The level scene the walkers find three parents up.
class BenchLevel : public SceneNode, public ILevelPathsOwner {
public:
    BenchLevel() : SceneNode(ContentId(), nullptr, nullptr), paths(new GLevelPaths()) {}
    u32 getTypeId() const override { return GCI_GAME_LEVEL_SCENE; }
    bool isKindOf(u32 id) const override { return id == GCI_GAME_LEVEL_SCENE || SceneNode::isKindOf(id); }
    GLevelPaths* getLevelPaths() const override { return paths.get(); }
    RefPtr<GLevelPaths> paths;
};

struct AmbientScene;

struct Population {
    const char* name;
    u32 count;
    void (*add)(AmbientScene& scene, u32 index, PlainFloor& floor);
};

struct AmbientScene {
    AmbientScene();
    ~AmbientScene()
    {
        holder->removeAllChildren();
        manager->setScene(nullptr);
        manager->setTemplateCollection(nullptr);
        driver->drop();
    }

    SpriteNode* sprite(BaseNode* parent, const char* name)
    {
        SpriteNode* node = new SpriteNode(ContentId(), parent, nullptr);
        node->drop();
        node->setName(NameId(name));
        node->setAtlasTexture(atlas.get());
        node->setImagePivotPoint(core::vector2df(8.f, 8.f));
        return node;
    }
    // A place on the 1134 x 650 screen for the index-th node of a kind.
    static core::vector2df place(u32 index, u32 salt)
    {
        const u32 h = (index * 2654435761u) ^ (salt * 40503u);
        return core::vector2df(f32(40 + h % 1050), f32(40 + (h >> 11) % 570));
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

    NullVideoDriver* driver;
    RefPtr<SceneManager> manager;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<BenchLevel> scene;
    TimerManager* timers = nullptr;
    BaseNode* holder = nullptr;
    RefPtr<CImageTexture> imageTexture;
    RefPtr<CAtlasTexture> atlas;
    std::vector<BaseNode*> nodes;
    PlainFloor floor;
    RenderList items;
};

void addCrossingGull(AmbientScene& s, u32, PlainFloor& floor)
{
    GBirdNode* bird = new GBirdNode(ContentId(), s.holder, nullptr);
    bird->drop();
    s.sprite(bird, "Body");
    bird->onLoaded();
    RenderList started;
    bird->render(started);
    bird->setSpeed(1.f);
    const core::vector2df heading = bird->getSegmentDirection();
    const f32 length = std::sqrt(heading.X * heading.X + 2.f * heading.Y * heading.Y);
    floor.straights.push_back({bird->getPosition().X, bird->getPosition().Y, heading.X / length, heading.Y / length, 1.f});
    s.nodes.push_back(bird);
}

void addWalker(AmbientScene& s, u32, PlainFloor& floor)
{
    GPedestrianNode* walker = new GPedestrianNode(ContentId(), s.holder, nullptr);
    walker->drop();
    s.sprite(walker, "Body");
    walker->onLoaded();
    RenderList started;
    walker->render(started);
    floor.straights.push_back({walker->getPosition().X, walker->getPosition().Y, 1.f, 0.f, walker->getSpeed()});
    s.nodes.push_back(walker);
}

void addCirclingGull(AmbientScene& s, u32 index, PlainFloor& floor)
{
    GCircularBirdNode* circler = new GCircularBirdNode(ContentId(), s.holder, nullptr);
    circler->drop();
    const core::vector2df at = AmbientScene::place(index, 3);
    circler->setPosition(core::vector3df(at.X, at.Y, 0.f));
    circler->setBirdTemplateID(NameId("Gull"));
    const core::vector2df e1(60.f + f32(index % 7) * 10.f, 30.f), e2(12.f, 6.f);
    circler->setEllipse1Size(e1);
    circler->setEllipse2Size(e2);
    circler->setAngularVelocity1(12.f);
    circler->setAngularVelocity2(40.f);
    RenderList started;
    circler->render(started);
    floor.circlers.push_back({at.X, at.Y, circler->getAngle1(), circler->getAngle2(), e1.X, e1.Y, e2.X, e2.Y, 12.f, 40.f});
    s.nodes.push_back(circler);
}

void addBalloon(AmbientScene& s, u32 index, PlainFloor& floor)
{
    GBaloonNode* balloon = new GBaloonNode(ContentId(), nullptr, nullptr);
    const core::vector2df at = AmbientScene::place(index, 5);
    balloon->setPosition(core::vector3df(at.X, at.Y, 0.f));
    s.sprite(balloon, "Picture");
    balloon->setWidthRange(core::vector2df(8.f, 16.f));
    balloon->setXVelocityRange(core::vector2df(6.f, 10.f));
    balloon->setYVelocityRange(core::vector2df(-3.f, -2.f));
    balloon->setYAccelRange(core::vector2df(-0.4f, -0.2f));
    balloon->setYAccelTimeRange(core::vector2df(2000.f, 4000.f));
    balloon->setLifeTime(2000000000);
    s.holder->addChild(balloon);
    balloon->drop();
    floor.balloons.push_back({at.X, at.Y, at.X, 12.f, balloon->getXVelocity(), balloon->getYVelocity(), -0.3f,
                              balloon->getRemainingLife(), balloon->getAccelEnd()});
    s.nodes.push_back(balloon);
}

void addLeaf(AmbientScene& s, u32 index, PlainFloor& floor)
{
    GSpiralMovableNode* leaf = new GSpiralMovableNode(ContentId(), s.holder, nullptr);
    leaf->drop();
    const core::vector2df at = AmbientScene::place(index, 7);
    leaf->setPosition(core::vector3df(at.X, at.Y, 0.f));
    s.sprite(leaf, "Picture");
    leaf->setRRange(core::vector2df(10.f, 30.f));
    leaf->setRVelocityRange(core::vector2df(0.5f, 1.f));
    leaf->setRotVelocityRange(core::vector2df(60.f, 120.f));
    leaf->setAngleRange(core::vector2df(0.f, 6.283185f));
    leaf->setAngleVelocityRange(core::vector2df(1.f, 2.f));
    leaf->setLifeTime(2000000000);
    RenderList started;
    leaf->render(started);
    floor.spirals.push_back({at.X, at.Y, leaf->getRadius(), 0.75f, leaf->getAngle(), 1.5f, 0.f, 90.f});
    s.nodes.push_back(leaf);
}

void addLakeWave(AmbientScene& s, u32 index, PlainFloor& floor)
{
    GLakeWaveNode* lake = new GLakeWaveNode(ContentId(), s.holder, nullptr);
    lake->drop();
    const core::vector2df at = AmbientScene::place(index, 11);
    lake->setPosition(core::vector3df(at.X, at.Y, 0.f));
    lake->setBounds(core::vector3df(120.f, 40.f, 0.f));
    lake->setVelocity(core::vector3df(0.5f, 0.f, 0.f));
    s.sprite(lake, "Wave");
    s.sprite(lake, "Star");
    lake->onLoaded();
    RenderList started;
    lake->render(started);
    floor.waves.push_back({at.X, at.Y, 0.5f, 0.f, lake->getBlinkCountdown()});
    s.nodes.push_back(lake);
}

void addSparkles(AmbientScene& s, u32 index, PlainFloor& floor)
{
    GHOHintParticlesNode* sparkles = new GHOHintParticlesNode(ContentId(), s.holder, nullptr);
    sparkles->drop();
    const core::vector2df at = AmbientScene::place(index, 13);
    sparkles->setPosition(core::vector3df(at.X, at.Y, 0.f));
    sparkles->setAtlasTexture(s.atlas.get());
    sparkles->emitRadiusXRange = core::vector2df(8.f, 12.f);
    sparkles->emitRadiusYRange = core::vector2df(4.f, 6.f);
    sparkles->particlesDensity = core::vector2df(12.f, 12.f);
    sparkles->particlesVelRange = core::vector2df(20.f, 30.f);
    sparkles->particlesLifetimeRange = core::vector2df(1000.f, 1000.f);
    sparkles->pps = 4;
    RenderList started;
    sparkles->render(started);
    for (u32 i = 0; i < SparklesPerEffect; ++i) {
        const f32 angle = f32(i) * 6.283185f / f32(SparklesPerEffect);
        const f32 x = 10.f * std::cos(angle), y = 5.f * std::sin(angle);
        const f32 age = f32(i) / f32(SparklesPerEffect);
        floor.sparkles.push_back({at.X, at.Y, x, y, x, y, 25.f * std::cos(angle), 25.f * std::sin(angle), age, 1.f});
    }
    s.nodes.push_back(sparkles);
}

const Population Populations[] = {
    {"crossing gulls", 34, &addCrossingGull}, {"walkers", 34, &addWalker},    {"circling gulls", 33, &addCirclingGull},
    {"balloons", 33, &addBalloon},            {"leaves", 33, &addLeaf},        {"lake waves", 33, &addLakeWave},
    {"hint sparkles", 20, &addSparkles},
};

AmbientScene::AmbientScene()
    : driver(createNullDriver(DeviceCreationParameters(), nullptr)),
      manager(new SceneManager(ContentId(), nullptr, nullptr)),
      templates(new TemplateCollectionNode(ContentId(), nullptr, nullptr)), scene(new BenchLevel())
{
    EngineServices::getInstance()->getRandomGenerator()->seed(1);
    RefPtr<enginetest::SizeOnlyTexture> device(new enginetest::SizeOnlyTexture({16, 16}));
    imageTexture = RefPtr<CImageTexture>(new CImageTexture(ContentId(), device.get(), L"mover.png", false));
    atlas = RefPtr<CAtlasTexture>(new CAtlasTexture(ContentId(), imageTexture.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));

    // Footpaths far longer than any run, one per walker's row.
    std::string paths = "<LevelPaths><PedestrianPaths>";
    for (u32 i = 0; i < 8; ++i) {
        const std::string y = std::to_string(100 + i * 60);
        paths += "<Path><p p=\"20;" + y + "\"/><p p=\"1000000;" + y + "\"/></Path>";
    }
    paths += "</PedestrianPaths></LevelPaths>";
    RefPtr<MemoryFile> file(new MemoryFile(&paths[0], s32(paths.size()), L"paths.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    scene->paths->load(reader.get());

    BaseNode* gull = new BaseNode(ContentId(), templates.get(), nullptr);
    gull->drop();
    gull->setName(NameId("Gull"));
    sprite(gull, "Body");
    templates->onLoaded();
    manager->setTemplateCollection(templates.get());
    manager->setScene(scene.get());
    timers = scene->getTimerManager();
    BaseNode* layer = new BaseNode(ContentId(), scene.get(), nullptr);
    layer->drop();
    holder = new BaseNode(ContentId(), layer, nullptr);
    holder->drop();

    for (const Population& population : Populations)
        for (u32 i = 0; i < population.count; ++i)
            population.add(*this, i, floor);
    floor.prepare();
    floor.material = static_cast<SpriteNode*>(holder->getChild(0)->getChild(0))->getMaterial();
    // Warm: every node has started, flapped, looked round and glinted.
    for (u32 warm = 0; warm < 800; ++warm)
        frame();
}

AmbientScene& ambient()
{
    static AmbientScene* made = [] {
        Logger::getLogger()->setMinLevel(ELL_WARNING);
        return new AmbientScene;
    }();
    return *made;
}

void BM_AmbientNodes_Engine(benchmark::State& state)
{
    AmbientScene& scene = ambient();
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        scene.frame();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(s64(state.iterations()) * s64(scene.nodes.size()));
    state.counters["nodes"] = double(scene.nodes.size());
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("a warm frame allocated");
}

void BM_AmbientNodes_Floor(benchmark::State& state)
{
    AmbientScene& scene = ambient();
    PlainFloor plain = scene.floor;
    plain.prepare();
    for (auto _ : state)
        plain.frame(scene.driver);
    state.SetItemsProcessed(s64(state.iterations()) * s64(scene.nodes.size()));
}

// One frame of each in every iteration, so that a busy machine slows both
// alike: nanoseconds per node per frame and their ratio.
void BM_AmbientNodes_RatioToFloor(benchmark::State& state)
{
    AmbientScene& scene = ambient();
    PlainFloor plain = scene.floor;
    plain.prepare();
    double engineSeconds = 0.0, floorSeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.frame();
        const auto middle = std::chrono::steady_clock::now();
        plain.frame(scene.driver);
        const auto end = std::chrono::steady_clock::now();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double perFrame = double(scene.nodes.size()) * double(state.iterations());
    state.counters["engine_ns_per_node"] = 1e9 * engineSeconds / perFrame;
    state.counters["floor_ns_per_node"] = 1e9 * floorSeconds / perFrame;
    state.counters["ratio"] = engineSeconds / floorSeconds;
}

} // namespace

BENCHMARK(BM_AmbientNodes_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmbientNodes_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AmbientNodes_RatioToFloor)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
