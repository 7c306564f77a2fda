#pragma once
// The running level of the benchmarks: level 1 of the default content (its
// scene, its paths and configuration, the levels' catalogue and template
// collection, read from the built content folder) grown to 60 building
// places, with 30 running tasks of the game's own kinds and the neutral
// traffic beside it. The scene's twelve places are cloned four times more,
// each clone a little below and right of its original; half the places hold
// a working building, the other half take turns at being built on and
// demolished, so that 30 tasks keep running. The level's stores are large
// and its goal far, so that nothing is refused and it never completes.
//
// One tick is the game's: the scene manager's timer manager (the level, its
// tasks and its traffic) 20 ms on, the scene's own timer manager (its
// animations and vehicles) 20 ms on, then the posted events delivered.
// After each tick the scene is collected for drawing as a frame collects it
// (render into a render list, nothing drawn): a car or any other node that
// drives itself starts at its first drawing, as in the game.

#include "bench/ContentBench.h"
#include "game/app/GameClasses.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/level/GNeutralCarSpawner.h"
#include "game/nodes/GCarNode.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/Unicode.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace enginebench {

inline std::string levelContentFolder() { return builtContentFolder(); }

inline std::string readContentText(const std::string& name)
{
    std::ifstream in(levelContentFolder() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline engine::RefPtr<engine::XmlReader> readerOver(std::vector<char>& bytes)
{
    using namespace engine;
    RefPtr<MemoryFile> file(new MemoryFile(bytes.data(), static_cast<s32>(bytes.size()), L"bench.xml", false));
    return RefPtr<XmlReader>(new XmlReader(file.get()));
}

// The device's part for the scene manager: it makes the scenes' timer
// managers and runs them at the game's tick (the device delivers its
// update event to them; this calls them directly, with nothing made per
// tick).
class BenchSceneHost : public engine::ISceneHost {
public:
    engine::TimerManager* createTimerManager() override { return new engine::TimerManager(); }
    bool addEventReceiver(engine::EventReceiver* receiver, engine::s32) override
    {
        for (engine::EventReceiver* known : receivers)
            if (known == receiver)
                return false;
        if (!receiver)
            return false;
        receivers.push_back(receiver);
        return true;
    }
    void removeEventReceiver(engine::EventReceiver* receiver) override
    {
        for (size_t i = 0; i < receivers.size(); ++i)
            if (receivers[i] == receiver) {
                receivers.erase(receivers.begin() + long(i));
                return;
            }
    }
    bool getCursorPosition(engine::core::vector2d<engine::s32>&) const override { return false; }
    engine::SoundManager* getSoundManager() const override { return nullptr; }
    engine::Timer* getTimer() const override { return nullptr; }
    void update(engine::u32 elapsedMs)
    {
        for (size_t i = 0; i < receivers.size(); ++i)
            static_cast<engine::TimerManager*>(receivers[i])->update(elapsedMs);
    }

    std::vector<engine::EventReceiver*> receivers;
};

class BenchLevel {
public:
    static constexpr engine::u32 Places = 60;
    static constexpr engine::u32 RunningTasks = 30;
    static constexpr engine::u32 TickMs = 20;

    // False (with the reason in error) when the content does not load.
    bool open(engine::IVideoDriver* driver, std::string& error)
    {
        using namespace engine;
        using namespace game;
        EngineServices::getInstance()->getRandomGenerator()->seed(7);
        if (!loadBuiltContent(driver, files, processors, content, atlases, error))
            return false;
        collection.reset(static_cast<TemplateCollectionNode*>(
            content->getSceneNode(L"levels/common/TemplateCollection.vscn")));
        RefPtr<BaseNode> scene(content->getSceneNode(L"levels/level1/Level.vscn"));
        if (!collection || !scene || !scene->isKindOf(GGameLevelScene::TYPE_ID)) {
            error = "level 1 or the template collection does not load";
            return false;
        }
        manager.reset(new SceneManager(ContentId(), nullptr, nullptr));
        manager->setSortRenderItems(true);
        manager->setHost(&host);
        timers.reset(new TimerManager());
        manager->setTimerManager(timers.get());
        manager->setTemplateCollection(collection.get());
        level = static_cast<GGameLevelScene*>(scene.get());

        // 60 places: the scene's twelve and four clones of each.
        BaseNode* layer = level->findChild(NameId("Buildings"), 1);
        if (!layer) {
            error = "level 1 has no Buildings layer";
            return false;
        }
        const u32 own = layer->getChildCount();
        for (u32 copy = 1; copy * own < Places; ++copy)
            for (u32 i = 0; i < own && layer->getChildCount() < Places; ++i) {
                BaseNode* source = layer->getChild(i);
                BaseNode* clone = source->clone(layer, manager.get());
                clone->setPosition(source->getPosition() +
                                   core::vector3df(f32(copy) * 6.f, f32(copy) * 4.f, f32(copy) * 0.01f));
            }
        level->onLoaded();

        std::string catalogueText = readContentText("levels/common/BuildingsConfiguration.xml");
        std::vector<char> bytes(catalogueText.begin(), catalogueText.end());
        catalogue.reset(new GBuildingsConfiguration);
        catalogue->load(readerOver(bytes).get());
        // The first level's rules with stores that refuse nothing and a goal
        // never met.
        std::string rules = readContentText("levels/level1/LevelConfiguration.xml");
        rules = std::regex_replace(rules, std::regex("\"InitMoney\" Value=\"[^\"]*\""),
                                   "\"InitMoney\" Value=\"100000000\"");
        rules = std::regex_replace(rules, std::regex("\"InitMaterialsCount\" Value=\"[^\"]*\""),
                                   "\"InitMaterialsCount\" Value=\"10000000\"");
        rules = std::regex_replace(rules, std::regex("\"InitWorkersCount\" Value=\"[^\"]*\""),
                                   "\"InitWorkersCount\" Value=\"1000\"");
        rules = std::regex_replace(rules, std::regex("<Objectives>[^]*</Objectives>"),
                                   "<Objectives><Objective Type=\"Money\" Value=\"1e30\"/></Objectives>");
        bytes.assign(rules.begin(), rules.end());
        configuration.reset(new GLevelConfiguration);
        configuration->load(readerOver(bytes).get());
        std::string pathsText = readContentText("levels/level1/LevelPaths.xml");
        bytes.assign(pathsText.begin(), pathsText.end());
        paths.reset(new GLevelPaths);
        paths->load(readerOver(bytes).get());

        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());
        level->setLevelPaths(paths.get());
        level->setPaused(false);

        // The working half: campings, hostels and fountains of neighbours and
        // of the player.
        const char* kinds[] = {"Camping1", "Hostel1", "Camping1", "Fountain1", "Camping1", "Hostel1"};
        for (u32 i = 0; i < Places / 2; ++i) {
            GBuildingNode* place = level->getBuilding(i);
            place->setOwned(i % 3 != 0);
            place->setDescription(catalogue->findBuilding(NameId(kinds[i % 6])), false, false);
        }
        camping = catalogue->findBuilding(NameId("Camping1"));
        const GBuildingDescription* lot = catalogue->findBuilding(NameId("BuildingPlace"));
        if (!camping || !lot) {
            error = "the catalogue has no Camping1 or no BuildingPlace";
            return false;
        }
        for (u32 i = Places / 2; i < Places; ++i) {
            GBuildingNode* place = level->getBuilding(i);
            place->setOwned(true);
            place->setDescription(lot, false, false);
        }
        // Entered as the game enters it: the scene gets its own timer
        // manager, the level starts its tick, its clouds and its requests.
        manager->setScene(level);
        manager->update(0);
        traffic = level->getTraffic();
        if (!traffic) {
            error = "level 1 has no traffic";
            return false;
        }
        keepTasksRunning();
        return true;
    }

    void close()
    {
        traffic = nullptr;
        if (manager) {
            manager->setScene(nullptr);
            manager->update(0);
            manager->setTimerManager(nullptr);
        }
        level = nullptr;
        manager.reset();
        timers.reset();
        collection.reset();
        releaseBuiltContent(files, processors, content, atlases);
    }

    ~BenchLevel() { close(); }

    // Builds on the idle empty lots of the turning half and demolishes its
    // idle buildings; returns how many works it started.
    engine::u32 keepTasksRunning()
    {
        engine::u32 started = 0;
        for (engine::u32 i = Places / 2; i < Places; ++i) {
            game::GBuildingNode* place = level->getBuilding(i);
            if (place->getTask() || place->getState() != game::EBS_IDLE)
                continue;
            const game::GBuildingDescription* here = place->getDescription();
            const bool empty = !here || here->getName() == engine::NameId("BuildingPlace");
            started += empty ? level->buildBuilding(place, camping) : level->destroyBuilding(place);
        }
        return started;
    }

    // One tick; returns how many works the turning half started.
    engine::u32 tick()
    {
        timers->update(TickMs);
        host.update(TickMs);
        manager->update(TickMs);
        return keepTasksRunning();
    }

    // The scene collected for drawing, as a frame collects it before it
    // draws: what is first drawn here (a new car) starts driving.
    void collect()
    {
        drawn.set_used(0);
        level->render(drawn);
    }

    // The running tasks on places (the clouds' task is on none).
    engine::u32 placeTasks() const
    {
        engine::u32 n = 0;
        for (engine::u32 i = 0; i < Places; ++i)
            n += level->getBuilding(i)->getTask() != nullptr;
        return n;
    }

    BenchSceneHost host;
    engine::RefPtr<engine::VirtualFileSystem> files;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> content;
    std::vector<engine::RefPtr<engine::CAtlasTextureCollection>> atlases;
    engine::RefPtr<engine::TemplateCollectionNode> collection;
    engine::RefPtr<engine::SceneManager> manager;
    engine::RefPtr<engine::TimerManager> timers;
    engine::RefPtr<game::GBuildingsConfiguration> catalogue;
    engine::RefPtr<game::GLevelConfiguration> configuration;
    engine::RefPtr<game::GLevelPaths> paths;
    // The level's own traffic.
    game::GNeutralCarSpawner* traffic = nullptr;
    game::GGameLevelScene* level = nullptr;
    engine::RenderList drawn;
    const game::GBuildingDescription* camping = nullptr;
};

} // namespace enginebench
