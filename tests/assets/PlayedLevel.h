#pragma once
// A level of the default content played without a screen: the level's
// scene, its configuration, paths and the common buildings and templates
// as the game reads them, the real game tasks, a seeded random generator,
// on the engine's device with its Null drivers, the level's timer manager
// stepped in 20 ms by the device's update events, a frame drawn every
// 200 ms. The tests drive it through the level's own actions.

#include "tests/assets/ContentFolder.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/device/EngineDevice.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace playedlevel {

using namespace engine;
using namespace enginetest;
using namespace game;

// The level's scene manager; counts the completions its level posts.
class LevelManager : public SceneManager {
public:
    LevelManager() : SceneManager(ContentId(), nullptr, nullptr) {}
    bool onEvent(CEvent* event) override
    {
        if (event->getTypeId() == EGET_GAME)
            ++completions;
        if (event->getTypeId() == EGET_NEW_DAY)
            ++days;
        return SceneManager::onEvent(event);
    }
    s32 completions = 0;
    s32 days = 0;
};

inline std::string readContentText(const char* name)
{
    std::ifstream in(contentPath(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class T>
RefPtr<T> loadContent(const char* name)
{
    RefPtr<T> loaded(new T);
    RefPtr<XmlReader> reader = openXmlFile(contentPath(name));
    EXPECT_TRUE(reader && loaded->load(reader.get())) << name;
    return loaded;
}

// The level scene entered on its own manager, as the gameplay screen sets
// it up, on the engine's device with its Null drivers: the device's file
// system over the content folder, a content manager it makes, a timer
// manager of its own for the level's manager (the level ticks on it), and
// the scenes' timers run by the device's update events. The Null driver
// makes no textures: the pictures are left out, each logged as missing.
struct PlayedLevel {
    // Level 1. extraGoals: more objectives for the level's configuration;
    // bought: the upgrades of a player far in the game (none: a first
    // player's).
    explicit PlayedLevel(u32 seed, const std::string& extraGoals = "", const char* bought = "")
        : PlayedLevel(seed, 0, extraGoals, *bought ? farPlayer(bought).get() : nullptr, 20)
    {
    }

    // The level of index levelIndex (from 0), with the upgrades of the
    // player's profile when there is one (none: no upgrade at all) as they
    // stand in the level of index upgradesIndex (-1: this level).
    PlayedLevel(u32 seed, s32 levelIndex, const std::string& extraGoals, Parameters* profile, s32 upgradesIndex = -1)
        : device(getDevice()), manager(new LevelManager)
    {
        gameNodeFactory();
        EngineServices::getInstance()->getRandomGenerator()->seed(seed);
        EXPECT_TRUE(device->getFileSystem()->addFileArchive(fromUtf8(contentFolder().data(), contentFolder().size()),
                                                            nullptr));
        content.reset(device->createContentManager());
        timers.reset(device->createTimerManager());
        device->addEventReceiver(timers.get(), 2);
        manager->setHost(device);
        manager->setTimerManager(timers.get());
        RefPtr<BaseNode> collection(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        EXPECT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        if (collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE))
            manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(collection.get()));
        const std::string folder = "levels/level" + std::to_string(levelIndex + 1) + "/";
        const std::string sceneName = folder + "Level.vscn";
        scene.reset(content->getSceneNode(fromUtf8(sceneName.data(), sceneName.size())));
        level = nodeCast<GGameLevelScene>(scene.get());
        if (!level)
            return;
        catalogue = loadContent<GBuildingsConfiguration>("levels/common/BuildingsConfiguration.xml");
        std::string text = readContentText((folder + "LevelConfiguration.xml").c_str());
        const size_t end = text.find("</Objectives>");
        EXPECT_NE(end, std::string::npos);
        if (end != std::string::npos)
            text.insert(end, extraGoals);
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        EXPECT_TRUE(configuration->load(xmlReaderOn(text).get()));
        paths = loadContent<GLevelPaths>((folder + "LevelPaths.xml").c_str());
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        upgrades = RefPtr<GLevelUpgradeState>(new GLevelUpgradeState);
        if (profile) {
            shop = loadContent<GUpgradesConfiguration>("levels/common/UpgradesConfiguration.xml");
            upgrades->init(shop.get(), configuration.get(), upgradesIndex < 0 ? levelIndex : upgradesIndex, profile);
        }
        level->setLevelUpgradeState(upgrades.get());
        level->setLevelPaths(paths.get());
        level->setPaused(false);
        manager->setScene(level);
    }
    // The profile of a player far in the game who bought these upgrades.
    static RefPtr<Parameters> farPlayer(const char* bought)
    {
        RefPtr<Parameters> player(new Parameters(nullptr));
        player->setString("BoughtUpgrades", bought);
        player->setInt("MaxUnlockedLevelIndex", 20);
        return player;
    }

    ~PlayedLevel()
    {
        manager->setScene(nullptr);
        manager->update(0);
        manager->setTemplateCollection(nullptr);
        manager->setTimerManager(nullptr);
        device->removeEventReceiver(timers.get());
        scene.reset();
        manager.reset();
        timers.reset();
        content->clearCache();
        content.reset();
        device->drop();
    }

    // One 20 ms step of the device: its update event (the level's timer
    // manager and the scenes' own timers), the posted events, and a frame
    // drawn on the Null driver every tenth step (cars start driving once
    // they are drawn).
    void step()
    {
        RefPtr<CEvent> update(new CEventSystemFlowUpdate(20));
        device->dispatchEvent(EEP_SELF_THEN_DOWN, update.get());
        manager->update(20);
        if (++steps % 10 == 0)
            manager->draw(device->getVideoDriver(), nullptr);
    }

    const GBuildingDescription* kind(const char* name) const { return catalogue->findBuilding(NameId(name)); }

    LogCapture log;
    EngineDevice* device;
    RefPtr<LevelManager> manager;
    RefPtr<CContentManager> content;
    RefPtr<TimerManager> timers;
    RefPtr<BaseNode> scene;
    GGameLevelScene* level = nullptr;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GLevelPaths> paths;
    RefPtr<GUpgradesConfiguration> shop;
    RefPtr<GLevelUpgradeState> upgrades;
    u32 steps = 0;
};

// Every error the run logged is a picture or a texture (of the fonts) that
// the Null driver cannot make.
inline void expectOnlyMissingPictures(const std::string& log)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 4, "ERR:") == 0) {
            EXPECT_TRUE(line.find("(\"atex\")") != std::string::npos || line.find("(\"itex\")") != std::string::npos)
                << line;
        }
    }
}

} // namespace playedlevel
