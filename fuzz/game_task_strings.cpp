// Resumes each kind of game task from an arbitrary saved string (the
// building's "StTaskStr"): the first byte chooses the kind, the second the
// level's time factor, the rest is the string. The task then runs on a
// small level with a bus route until it ends or for a bounded time; what
// it gives back is never negative and its progress stays within 0 and 1.

#include "game/level/GGameTasks.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/RandomGenerator.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

namespace {

const char* const Description =
    "<Building><Properties><string Name=\"Name\" Value=\"Hotel1\"/><int Name=\"Level\" Value=\"1\"/>"
    "<int Name=\"Type\" Value=\"4\"/><float Name=\"BuildTime\" Value=\"300\"/><float Name=\"RepairTime\" Value=\"200\"/>"
    "<float Name=\"DestroyTime\" Value=\"100\"/></Properties></Building>";

class Receiver : public EventReceiver {
public:
    bool onEvent(CEvent* event) override
    {
        if (event->getTypeId() == EGET_TASK_ENDED) {
            const GTaskEndedEvent* ended = static_cast<const GTaskEndedEvent*>(event);
            if (!(ended->materialsReturned >= 0.f) || ended->workersReturned < 0)
                __builtin_trap();
        }
        return true;
    }
};

class Level : public IGameTaskLevel {
public:
    f32 getBuildTimeFactor() const override { return factor; }
    s32 getSettingIndex() const override { return 1; }
    const GLevelConfiguration* getLevelConfiguration() const override { return nullptr; }
    GBuildingNode* getSelectedBuilding() const override { return nullptr; }
    SoundManager* getSoundManager() const override { return nullptr; }
    RandomGenerator* getRandomGenerator() const override { return random.get(); }
    void addMovingCar(GPathMovableNode*) override {}
    void removeMovingCar(GPathMovableNode*) override {}
    void postGameEvent(CEvent* event) override { receiver->onEvent(event); }

    f32 factor = 1.f;
    RefPtr<RandomGenerator> random{new RandomGenerator};
    RefPtr<Receiver> receiver{new Receiver};
};

RefPtr<GBuildingDescription> description()
{
    static RefPtr<GBuildingDescription> read = [] {
        RefPtr<MemoryFile> file(new MemoryFile(const_cast<char*>(Description), static_cast<s32>(strlen(Description)),
                                               L"Building.xml", false));
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        while (reader->read() && reader->getNodeName() != L"Building") {
        }
        RefPtr<GBuildingDescription> d(new GBuildingDescription);
        d->read(reader.get());
        return d;
    }();
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    if (size < 2)
        return 0;
    static const wchar_t* const kinds[] = {L"GGameTaskBuilding", L"GGameTaskClean",   L"GGameTaskRepair",
                                           L"GGameTaskServe",    L"GGameTaskDestroy", L"GGameTaskRestore"};
    static const f32 factors[] = {1.f, 0.5f, 2.f, 0.f, -1.f};
    Level level;
    level.factor = factors[data[1] % 5];
    core::stringw saved;
    for (size_t i = 2; i < size && i < 4096; ++i)
        saved += static_cast<wchar_t>(data[i]);

    RefPtr<TemplateCollectionNode> templates(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    BaseNode* bus = new GPathMovableNode(ContentId(), templates.get(), nullptr);
    bus->setName(NameId("Bus"));
    bus->drop();
    BaseNode* bar = new ProgressBarNode(ContentId(), templates.get(), nullptr);
    bar->setName(NameId("ProgressBarOverBuilding"));
    bar->drop();
    templates->onLoaded();
    RefPtr<BaseNode> cargos(new BaseNode(ContentId(), nullptr, nullptr));
    RefPtr<GLevelPath> route(new GLevelPath);
    for (int i = 0; i < 3; ++i) {
        PathPoint p;
        p.x = 100.f * static_cast<f32>(i);
        route->getPoints().push_back(p);
    }
    RefPtr<GBuildingNode> building(new GBuildingNode(ContentId(), nullptr, nullptr));
    building->setOwned(true);
    building->setDescription(description().get(), false, false);

    GGameTaskContext context;
    context.level = &level;
    context.cargosNode = cargos.get();
    context.templates = templates.get();
    context.route = route.get();
    core::array<RefPtr<GGameTask>> tasks;
    tasks.push_back(RefPtr<GGameTask>(createGameTaskForLoad(kinds[data[0] % 6], context, building.get())));
    if (!tasks[0])
        __builtin_trap();
    tasks[0]->loadFromString(saved);
    RefPtr<GGameTask> task = tasks[0];
    for (int tick = 0; tick < 200 && !tasks.empty(); ++tick) {
        runGameTasks(tasks, 20);
        const f32 progress = task->getProgress();
        if (!(progress >= 0.f && progress <= 1.f))
            __builtin_trap();
    }
    volatile u32 sink = readTaskNumbers(saved).size() + task->saveToString().size();
    (void)sink;
    tasks.clear();
    task = nullptr;
    building->setState(0, nullptr);
    return 0;
}
