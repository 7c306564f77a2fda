// The scene graph on a tree of 5,000 nodes as the game's scene files hold
// them (names, placements, tints, some states with key frames), written by
// our writer as UTF-16:
// - loading it through the scene processor (read, build the nodes, set the
//   properties and states), beside pugixml parsing the same bytes into its
//   DOM in the same run; the two in turn also at 1,000, 10,000 and 100,000
//   nodes, for the cost per node as the tree grows;
// - cloning the loaded tree (the content cache hands out clones);
// - cloning and freeing a look of 40 nodes with two states each, as a
//   building's change of look does, with the heap allocations counted;
// - collecting and sorting the render items of 10,000 drawing nodes per
//   frame, with the heap allocations per frame counted (there must be none
//   once the render list has grown: the benchmark fails if the loop
//   allocates).

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneNodeProcessor.h"

#include "bench/AllocationCounting.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace engine;
using enginebench::allocationCount;

constexpr u32 SceneNodes = 5000;
constexpr u32 RenderNodes = 10000;

NodeFactory& factory()
{
    static NodeFactory* f = [] {
        Logger::getLogger()->setMinLevel(ELL_WARNING);
        NodeFactory* made = EngineServices::getInstance()->getNodeFactory();
        registerEngineClasses(*made);
        return made;
    }();
    return *f;
}

// One node of the test tree; every tenth one has a state with a key frame.
void describe(BaseNode* node, u32 index)
{
    node->setName(NameId(core::stringc("Node") + core::stringc(index)));
    node->setPosition(core::vector3df(f32(index % 1024), f32((index * 7) % 768), f32(index % 13)));
    node->setBounds(core::vector3df(f32(32 + index % 64), f32(16 + index % 48), 0.f));
    if (index % 4 == 0)
        node->setTintColor(video::SColor(0xFF000000u | ((index * 2654435761u) & 0xFFFFFFu)));
}

const char* const StateXml =
    "<States><State Name=\"NavTo\" NextState=\"Idle\">"
    "<StartAnimator Type=\"SetProps\"><bool Name=\"Visible\" Value=\"true\" /></StartAnimator>"
    "<Animator Type=\"KeyFrame\" Name=\"Fade\"><Properties><color Name=\"TintColor\" Value=\"ffffffff\" />"
    "</Properties><KeyFrame t=\"0\" Value0=\"00ffffff\" /><KeyFrame t=\"300\" i=\"2\" Value0=\"ffffffff\" />"
    "</Animator></State></States>";

// A tree of count nodes (5,000 unless the benchmark says): a root and
// groups of 99 nodes (50 for 5,000); written out by our writer after the
// states were read into the nodes that have them. Made once per size.
const std::string& sceneBytes(u32 count = SceneNodes)
{
    static std::map<u32, std::string> made;
    std::string& bytes = made[count];
    if (!bytes.empty())
        return bytes;
    bytes = [count] {
        factory();
        std::string stateText = StateXml;
        RefPtr<MemoryFile> stateFile(new MemoryFile(&stateText[0], s32(stateText.size()), L"state.xml", false));
        RefPtr<BaseNode> root(new BaseNode(ContentId(), nullptr, nullptr));
        describe(root.get(), 0);
        u32 index = 1;
        for (u32 g = 0; g < count / 100; ++g) {
            BaseNode* group = new BaseNode(ContentId(), root.get(), nullptr);
            group->drop();
            describe(group, index++);
            for (u32 c = 0; c < 99 && index < count; ++c) {
                BaseNode* child = new BaseNode(ContentId(), group, nullptr);
                child->drop();
                describe(child, index);
                if (index % 10 == 0) {
                    stateFile->seek(0);
                    RefPtr<XmlReader> reader(new XmlReader(stateFile.get()));
                    while (reader->read() && reader->getNodeName() != L"State") {
                    }
                    RefPtr<Animator> animator(new Animator(NameId("NavTo")));
                    animator->setNextState(NameId("Idle"));
                    animator->readXml(reader.get(), nullptr, child, nullptr);
                    animator->setNode(child);
                    child->addStateAnimator(NameId("NavTo"), animator.get());
                }
                ++index;
            }
        }
        RefPtr<ChunkedMemoryFile> out(new ChunkedMemoryFile(L"scene.vscn", 1 << 16));
        {
            RefPtr<XmlWriter> writer(new XmlWriter(out.get()));
            writer->writeXMLHeader();
            root->writeXml(writer.get());
        }
        std::string text(size_t(out->getSize()), '\0');
        out->seek(0);
        out->read(&text[0], u32(text.size()));
        return text;
    }();
    return bytes;
}

u32 countNodes(BaseNode* node)
{
    u32 count = 1;
    for (u32 i = 0; i < node->getChildCount(); ++i)
        count += countNodes(node->getChild(i));
    return count;
}

BaseNode* loadScene(CSceneNodeProcessor& processor, std::string& bytes)
{
    RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], s32(bytes.size()), L"scene.vscn", false));
    ContentId id;
    id.set(nullptr, L"scene.vscn");
    return dynamic_cast<BaseNode*>(processor.load(nullptr, file.get(), id));
}

void BM_SceneLoad_Engine(benchmark::State& state)
{
    std::string bytes = sceneBytes();
    RefPtr<CSceneNodeProcessor> processor(new CSceneNodeProcessor(nullptr, &factory()));
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        RefPtr<BaseNode> root(loadScene(*processor, bytes));
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        if (!root || countNodes(root.get()) != SceneNodes) {
            state.SkipWithError("the scene did not load whole");
            return;
        }
        benchmark::DoNotOptimize(root.get());
    }
    state.counters["allocations_per_node"] = double(allocations) / double(state.iterations() * SceneNodes);
    state.SetItemsProcessed(state.iterations() * SceneNodes);
    state.SetBytesProcessed(state.iterations() * s64(bytes.size()));
    state.counters["file_bytes"] = double(bytes.size());
}

void BM_SceneLoad_PugixmlParse(benchmark::State& state)
{
    const std::string& bytes = sceneBytes();
    for (auto _ : state) {
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
        if (!result) {
            state.SkipWithError("pugixml could not parse the scene");
            return;
        }
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetItemsProcessed(state.iterations() * SceneNodes);
    state.SetBytesProcessed(state.iterations() * s64(bytes.size()));
}

// Both loads in turn, each iteration timing one of each, so that a busy
// machine slows both alike: the ratio of the engine's whole load to
// pugixml's bare parse. The ratio of processor time ("cpu_ratio") leaves
// out the time either side waited for a core the machine's other work held.
void BM_SceneLoad_RatioToPugixml(benchmark::State& state)
{
    const u32 count = u32(state.range(0));
    std::string bytes = sceneBytes(count);
    RefPtr<CSceneNodeProcessor> processor(new CSceneNodeProcessor(nullptr, &factory()));
    double engineSeconds = 0.0;
    double pugixmlSeconds = 0.0;
    std::clock_t engineClock = 0;
    std::clock_t pugixmlClock = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t startClock = std::clock();
        {
            RefPtr<BaseNode> root(loadScene(*processor, bytes));
            benchmark::DoNotOptimize(root.get());
        }
        const auto middle = std::chrono::steady_clock::now();
        const std::clock_t middleClock = std::clock();
        {
            pugi::xml_document document;
            document.load_buffer(bytes.data(), bytes.size());
            benchmark::DoNotOptimize(document.first_child());
        }
        const auto end = std::chrono::steady_clock::now();
        const std::clock_t endClock = std::clock();
        engineSeconds += std::chrono::duration<double>(middle - start).count();
        pugixmlSeconds += std::chrono::duration<double>(end - middle).count();
        engineClock += middleClock - startClock;
        pugixmlClock += endClock - middleClock;
    }
    state.counters["engine_ms"] = 1000.0 * engineSeconds / double(state.iterations());
    state.counters["pugixml_ms"] = 1000.0 * pugixmlSeconds / double(state.iterations());
    state.counters["engine_ns_per_node"] = 1e9 * engineSeconds / (double(state.iterations()) * count);
    state.counters["pugixml_ns_per_node"] = 1e9 * pugixmlSeconds / (double(state.iterations()) * count);
    state.counters["ratio"] = engineSeconds / pugixmlSeconds;
    state.counters["cpu_ratio"] = pugixmlClock > 0 ? double(engineClock) / double(pugixmlClock) : 0.0;
}

void BM_SceneClone(benchmark::State& state)
{
    std::string bytes = sceneBytes();
    RefPtr<CSceneNodeProcessor> processor(new CSceneNodeProcessor(nullptr, &factory()));
    RefPtr<BaseNode> root(loadScene(*processor, bytes));
    for (auto _ : state) {
        RefPtr<BaseNode> copy(root->clone(nullptr, nullptr));
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetItemsProcessed(state.iterations() * SceneNodes);
}

// A look as the buildings' templates make them: a root and 39 children,
// every node with two states (a key frame and a start item each), cloned
// and the clone freed again (its states shared with the look until played).
void BM_LookCloneAndFree(benchmark::State& state)
{
    factory();
    std::string stateText = StateXml;
    RefPtr<MemoryFile> stateFile(new MemoryFile(&stateText[0], s32(stateText.size()), L"state.xml", false));
    const NameId names[] = {NameId("Shown"), NameId("Hidden")};
    const auto addStates = [&](BaseNode* node) {
        for (const NameId& name : names) {
            stateFile->seek(0);
            RefPtr<XmlReader> reader(new XmlReader(stateFile.get()));
            while (reader->read() && reader->getNodeName() != L"State") {
            }
            RefPtr<Animator> animator(new Animator(name));
            animator->readXml(reader.get(), nullptr, node, nullptr);
            animator->setNode(node);
            node->addStateAnimator(name, animator.get());
        }
    };
    RefPtr<BaseNode> look(new BaseNode(ContentId(), nullptr, nullptr));
    describe(look.get(), 0);
    addStates(look.get());
    for (u32 i = 1; i < 40; ++i) {
        BaseNode* child = new BaseNode(ContentId(), look.get(), nullptr);
        child->drop();
        describe(child, i);
        addStates(child);
    }
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        RefPtr<BaseNode> copy(look->clone(nullptr, nullptr));
        benchmark::DoNotOptimize(copy.get());
        copy.reset();
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
    }
    state.SetItemsProcessed(state.iterations() * 40);
    state.counters["allocations_per_look"] = double(allocations) / double(state.iterations());
}

// A node that draws one atlas texture: it adds an item for itself.
class SpriteLike : public BaseNode {
public:
    SpriteLike(BaseNode* parent, CImageTexture* atlasTexture) : BaseNode(ContentId(), parent, nullptr), texture(atlasTexture)
    {
    }
    void render(RenderList& list) override
    {
        if (!prepareRender())
            return;
        list.push_back(RenderItem{this, texture, getAbsoluteTransform()[14]});
        BaseNode::render(list);
    }

private:
    CImageTexture* texture;
};

CImageTexture* fakeTexture(u32 n)
{
    static std::max_align_t storage[8];
    return reinterpret_cast<CImageTexture*>(&storage[n % 8]);
}

void BM_RenderItemsCollectAndSort(benchmark::State& state)
{
    // 100 panels of 99 sprites: 10,000 nodes that draw, depths in 16 layers.
    RefPtr<BaseNode> root(new BaseNode(ContentId(), nullptr, nullptr));
    u32 made = 0;
    for (u32 p = 0; p < 100; ++p) {
        SpriteLike* panel = new SpriteLike(root.get(), fakeTexture(p));
        panel->drop();
        panel->setPosition(core::vector3df(f32(p * 10), 0.f, f32(p % 16)));
        ++made;
        for (u32 s = 0; s < 99; ++s) {
            SpriteLike* sprite = new SpriteLike(panel, fakeTexture(s * 7 + p));
            sprite->drop();
            sprite->setPosition(core::vector3df(f32(s * 3), f32(s), f32((s * 5) % 16) - 8.f));
            ++made;
        }
    }
    RenderList list;
    // Warm: the list grows to its size and the transforms are computed.
    for (int i = 0; i < 2; ++i) {
        list.set_used(0);
        root->render(list);
        sortRenderList(list);
    }
    unsigned long long allocations = 0;
    for (auto _ : state) {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        list.set_used(0);
        root->render(list);
        sortRenderList(list);
        allocations += allocationCount.load(std::memory_order_relaxed) - before;
        benchmark::DoNotOptimize(list.pointer());
    }
    if (list.size() != made || made != RenderNodes) {
        state.SkipWithError("not every node was collected");
        return;
    }
    state.SetItemsProcessed(state.iterations() * RenderNodes);
    state.counters["time_per_node"] =
        benchmark::Counter(double(RenderNodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    if (allocations != 0)
        state.SkipWithError("collecting and sorting the render items allocated");
}

} // namespace

BENCHMARK(BM_SceneLoad_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneLoad_PugixmlParse)->Unit(benchmark::kMillisecond);
// 5,000 nodes, then the growth: 1,000, 10,000 and 100,000.
BENCHMARK(BM_SceneLoad_RatioToPugixml)->Arg(SceneNodes)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneClone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookCloneAndFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderItemsCollectAndSort)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
