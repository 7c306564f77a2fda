// Loads arbitrary bytes as a level's scene file (Level.vscn) through the
// content manager with the game's classes, and, when its root is a running
// level, sets it up as the gameplay screen does (a small catalogue,
// configuration and roads), enters it on a scene manager and plays it for
// a few seconds: every action on every place, the requests the level
// answers, a pause, a save. A damaged or hostile scene is refused or
// clamped: the stores never go negative or stop being numbers, and the
// level neither crashes nor hangs.

#include "game/app/GameClasses.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"

#include "fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace game;

namespace {

const char* const Catalogue =
    "<BuildingsConfiguration>"
    "<Building><Properties><string Name=\"Name\" Value=\"BuildingPlace\"/><float Name=\"SellPrice\" Value=\"600\"/>"
    "</Properties></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Hotel1\"/><int Name=\"Level\" Value=\"1\"/>"
    "<float Name=\"BuildMoneyCost\" Value=\"100\"/><float Name=\"BuildMaterialsCost\" Value=\"5\"/>"
    "<int Name=\"BuildWorkersCost\" Value=\"1\"/><float Name=\"BuildTime\" Value=\"300\"/>"
    "<float Name=\"Income\" Value=\"100\"/><int Name=\"GuestsCount\" Value=\"10\"/><float Name=\"Rating\" Value=\"1\"/>"
    "<float Name=\"RepairMaterialsCost\" Value=\"2\"/><int Name=\"RepairWorkersCost\" Value=\"1\"/>"
    "<int Name=\"DestroyWorkersCost\" Value=\"1\"/><float Name=\"SellPrice\" Value=\"70\"/>"
    "<string Name=\"NextLevelName\" Value=\"Hotel2\"/></Properties>"
    "<ActiveFeature FeatureName=\"Party\" DurationTime=\"100\" RechargeTime=\"100\" MoneyCost=\"10\">"
    "<Feature Type=\"Feature1\"/></ActiveFeature></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Hotel2\"/><int Name=\"Level\" Value=\"2\"/>"
    "<float Name=\"BuildMoneyCost\" Value=\"200\"/><int Name=\"BuildWorkersCost\" Value=\"1\"/>"
    "<float Name=\"Income\" Value=\"200\"/></Properties></Building>"
    "<Building><Properties><string Name=\"Name\" Value=\"Casino\"/><int Name=\"Level\" Value=\"1\"/>"
    "<int Name=\"Type\" Value=\"4\"/></Properties></Building>"
    "</BuildingsConfiguration>";

const char* const Configuration =
    "<Level><Properties><int Name=\"DayLength\" Value=\"1\"/><float Name=\"InitMoney\" Value=\"1000\"/>"
    "<float Name=\"InitMaterialsCount\" Value=\"20\"/><int Name=\"InitWorkersCount\" Value=\"3\"/>"
    "<string Name=\"AvailableBuildingsForBuild\" Value=\"Hotel1;Casino\"/></Properties>"
    "<Objectives><Objective Type=\"Money\" Value=\"1000000000\"/></Objectives></Level>";

const char* const Paths =
    "<LevelPaths><CarPaths>"
    "<Path ID=\"NeutralCar\" v=\"80,120\" Time=\"100,300\" Cars=\"Car1\"><p p=\"0;0\"/><p p=\"500;0\"/></Path>"
    "<Path ID=\"Place1\" v=\"90,110\"><p p=\"0;10\"/><p p=\"40;250\"/></Path>"
    "<Path ID=\"Helicopter\" v=\"300,300\"><p p=\"0;0\"/><p p=\"300;300\"/></Path>"
    "</CarPaths></LevelPaths>";

template <class Thing>
RefPtr<Thing> readText(const char* text)
{
    RefPtr<MemoryFile> file(new MemoryFile(const_cast<char*>(text), static_cast<s32>(strlen(text)), L"text.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    RefPtr<Thing> thing(new Thing);
    thing->load(reader.get());
    return thing;
}

// The input under "Level.vscn"; any other name is missing.
class InputFileSystem : public VirtualFileSystem {
public:
    explicit InputFileSystem(const std::string& input) : bytes(input) {}

    IReadFile* createAndOpenFile(const core::stringw& name) override
    {
        if (name != L"Level.vscn")
            return nullptr;
        char* copy = new char[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        return new MemoryFile(copy, s32(bytes.size()), name, true);
    }

    std::string bytes;
};

void check(const GGameLevelScene& level)
{
    if (!std::isfinite(level.getMoney()) || !(level.getMaterials() >= 0.f) || level.getFreeWorkers() < 0 ||
        level.getHiredWorkers() < 0 || !std::isfinite(level.getPlayTime()) || !std::isfinite(level.getRating()))
        __builtin_trap();
}

void run(GGameLevelScene& level, SceneManager& manager, TimerManager& timers, u32 ticks)
{
    for (u32 tick = 0; tick < ticks; ++tick) {
        timers.update(20);
        manager.update(20);
        check(level);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static NodeFactory* factory = [] {
        NodeFactory* f = EngineServices::getInstance()->getNodeFactory();
        registerEngineClasses(*f);
        registerStartUpClasses(*f);
        registerGameClasses(*f);
        return f;
    }();
    static RefPtr<GBuildingsConfiguration> catalogue = readText<GBuildingsConfiguration>(Catalogue);
    EngineServices::getInstance()->getRandomGenerator()->seed(5);

    RefPtr<InputFileSystem> files(new InputFileSystem(std::string(reinterpret_cast<const char*>(data), size)));
    RefPtr<CContentProcessorsManager> processors(new CContentProcessorsManager(nullptr, files.get(), factory));
    addSceneContentProcessors(*processors);
    RefPtr<CContentManager> content(new CContentManager(nullptr, files.get(), processors.get()));
    RefPtr<BaseNode> root(content->getSceneNode(L"Level.vscn"));
    GGameLevelScene* level = nodeCast<GGameLevelScene>(root.get());
    if (!level)
        return 0;

    RefPtr<GLevelConfiguration> configuration = readText<GLevelConfiguration>(Configuration);
    RefPtr<GLevelPaths> paths = readText<GLevelPaths>(Paths);
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    RefPtr<TimerManager> timers(new TimerManager());
    manager->setTimerManager(timers.get());
    level->setBuildingsConfiguration(catalogue.get());
    level->setLevelConfiguration(configuration.get());
    level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());
    level->setLevelPaths(paths.get());
    level->setPaused(false);
    manager->setScene(level);
    check(*level);
    run(*level, *manager, *timers, 50);

    // Every action on every place (at most 64), each refused or done.
    const NameId hotel("Hotel1");
    for (u32 i = 0; i < level->getBuildingCount() && i < 64; ++i) {
        GBuildingNode* b = level->getBuilding(i);
        level->buildBuilding(b, catalogue->findBuilding(hotel));
        level->upgradeBuilding(b, false);
        level->instantUpgradeBuilding(b);
        level->repairBuilding(b);
        level->cleanBuilding(b);
        level->restoreBuilding(b);
        level->activateFeature(b, 0);
        level->sellBuilding(b);
        level->buyBuilding(b);
        level->lowBallBuilding(b, 2.f);
        level->acceptBuyRequest(b);
        check(*level);
        run(*level, *manager, *timers, 2);
        level->destroyBuilding(b);
        check(*level);
    }
    RefPtr<GBrokenBuildingRequestEvent> broken(new GBrokenBuildingRequestEvent);
    level->onBrokenRequest(broken.get());
    RefPtr<GDirtyBuildingRequestEvent> dirty(new GDirtyBuildingRequestEvent);
    level->onDirtyRequest(dirty.get());
    RefPtr<GSellBuildingRequestEvent> sale(new GSellBuildingRequestEvent);
    level->onSellRequest(sale.get());
    RefPtr<GPauseRequestEvent> pause(new GPauseRequestEvent(true));
    level->onPauseRequest(pause.get());
    run(*level, *manager, *timers, 10);
    pause->pause = 0;
    level->onPauseRequest(pause.get());
    run(*level, *manager, *timers, 100);

    RefPtr<ChunkedMemoryFile> out(new ChunkedMemoryFile(L"Progress.xml", 512));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(out.get()));
        level->saveProgress(writer.get());
    }
    manager->setScene(nullptr);
    manager->update(0);
    manager->setTimerManager(nullptr);
    return 0;
}
