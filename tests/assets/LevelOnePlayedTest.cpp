// Level 1 of the default content played to its end without a screen: the
// level's scene, its configuration, paths and the common buildings and
// templates as the game reads them, the real game tasks, a seeded random
// generator, and the level's timer manager stepped in 20 ms as the device
// steps it. A small script plays as a player would: it builds campings on
// the player's empty lots, upgrades them, adds a fountain for the rating,
// orders materials and workers when they run short and mends what the
// random requests break, until every goal is met and the level posts its
// completion.

#include "tests/assets/ContentOnDisk.h"

#include "game/app/GameClasses.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;
using namespace game;

namespace {

NodeFactory& levelFactory()
{
    NodeFactory& nodes = *EngineServices::getInstance()->getNodeFactory();
    registerEngineClasses(nodes);
    registerStartUpClasses(nodes);
    registerGameClasses(nodes);
    return nodes;
}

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

template <class T>
RefPtr<T> loadContent(const char* name)
{
    RefPtr<T> loaded(new T);
    RefPtr<XmlReader> reader = openXmlFile(contentPath(name));
    EXPECT_TRUE(reader && loaded->load(reader.get())) << name;
    return loaded;
}

// The level scene entered on its own manager, as the gameplay screen sets
// it up.
struct PlayedLevel {
    explicit PlayedLevel(u32 seed) : content(&levelFactory()), manager(new LevelManager), timers(new TimerManager)
    {
        EngineServices::getInstance()->getRandomGenerator()->seed(seed);
        content.loadAllAtlases();
        manager->setTimerManager(timers.get());
        RefPtr<BaseNode> collection(content.content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        EXPECT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        if (collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE))
            manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(collection.get()));
        scene.reset(content.content->getSceneNode(L"levels/level1/Level.vscn"));
        level = nodeCast<GGameLevelScene>(scene.get());
        if (!level)
            return;
        catalogue = loadContent<GBuildingsConfiguration>("levels/common/BuildingsConfiguration.xml");
        configuration = loadContent<GLevelConfiguration>("levels/level1/LevelConfiguration.xml");
        paths = loadContent<GLevelPaths>("levels/level1/LevelPaths.xml");
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        level->setLevelUpgradeState(RefPtr<GLevelUpgradeState>(new GLevelUpgradeState).get());
        level->setLevelPaths(paths.get());
        level->setPaused(false);
        manager->setScene(level);
    }
    ~PlayedLevel()
    {
        manager->setScene(nullptr);
        manager->update(0);
        manager->setTemplateCollection(nullptr);
        manager->setTimerManager(nullptr);
    }

    // One 20 ms step of the device: the level's timer manager, then the
    // scenes' own timers and the posted events.
    void step()
    {
        timers->update(20);
        manager->update(20);
    }

    const GBuildingDescription* kind(const char* name) const { return catalogue->findBuilding(NameId(name)); }

    ContentOnDisk content;
    RefPtr<LevelManager> manager;
    RefPtr<TimerManager> timers;
    RefPtr<BaseNode> scene;
    GGameLevelScene* level = nullptr;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GLevelPaths> paths;
};

bool isCamping(const GBuildingNode* b)
{
    const GBuildingDescription* d = b->getDescription();
    const std::string name = d ? d->getName().getString().c_str() : "";
    return name.compare(0, 7, "Camping") == 0;
}

bool isEmptyLot(const GBuildingNode* b)
{
    return b->getDescription() && b->getDescription()->getName() == NameId("BuildingPlace");
}

// What a player does every half second: mend, restock, build, upgrade;
// then save up.
void playHalfASecond(PlayedLevel& played)
{
    GGameLevelScene& level = *played.level;
    s32 campings = 0, fountains = 0;
    for (u32 i = 0; i < level.getBuildingCount(); ++i) {
        GBuildingNode* b = level.getBuilding(i);
        if (!b->isOwned())
            continue;
        if (b->getServiceState() == ESV_BROKEN)
            level.repairBuilding(b);
        else if (b->getServiceState() == ESV_DIRTY)
            level.cleanBuilding(b);
        campings += isCamping(b);
        fountains += b->getDescription() && b->getDescription()->getType() == EBT_DECORATION;
    }
    // Once the campings and the rating are there, the money is saved.
    const bool building = campings < 3 || level.getRating() < 20.f;
    const GLevelConfiguration& rules = *played.configuration;
    if (building && level.getMaterials() < 100.f && level.getMaterialsDeliveryLeft() < 0.f && !rules.getMaterialsOffers().empty() &&
        level.getMoney() > rules.getMaterialsOffers()[0]->price + 15000.f)
        level.buyMaterials(rules.getMaterialsOffers()[0].get());
    if (building && level.getFreeWorkers() == 0 && level.getHiredWorkers() < 6 && level.getWorkersDeliveryLeft() < 0.f &&
        !rules.getWorkersOffers().empty() && level.getMoney() > rules.getWorkersOffers()[0]->price + 15000.f)
        level.buyWorkers(rules.getWorkersOffers()[0].get());
    for (u32 i = 0; i < level.getBuildingCount(); ++i) {
        GBuildingNode* b = level.getBuilding(i);
        if (!b->isOwned())
            continue;
        if (isEmptyLot(b) && campings < 3) {
            campings += level.buildBuilding(b, played.kind("Camping1"));
        } else if (isEmptyLot(b) && fountains == 0 && level.getRating() < 20.f) {
            fountains += level.buildBuilding(b, played.kind("Fountain1"));
        } else if (building && isCamping(b) && b->isWorking() && level.getMoney() > 30000.f) {
            level.upgradeBuilding(b, false);
        }
    }
}

} // namespace

TEST(LevelOnePlayed, AScriptedPlayerMeetsEveryGoalAndTheLevelPostsItsCompletion)
{
    PlayedLevel played(20261227);
    ASSERT_TRUE(played.level) << "level 1's scene is the running level";
    GGameLevelScene& level = *played.level;
    ASSERT_GT(level.getBuildingCount(), 0u);
    EXPECT_EQ(level.getMoney(), played.configuration->getInitMoney());

    // An hour of game time at most.
    const u32 limitMs = 60u * 60u * 1000u;
    u32 t = 0;
    for (; t < limitMs && !level.isCompleted(); t += 20) {
        if (t % 500 == 0)
            playHalfASecond(played);
        played.step();
    }
    ASSERT_TRUE(level.isCompleted()) << "after " << t / 1000 << " s: money " << level.getMoney() << ", rating "
                                     << level.getRating() << ", hint " << core::stringc(level.getCompletionHint()).c_str();
    played.step();
    EXPECT_EQ(played.manager->completions, 1) << "the completion is posted once";
    EXPECT_TRUE(level.getCompletionHint().empty());
    GLevelGoals* goals = played.configuration->getGoals();
    for (u32 i = 0; i < goals->getCount(); ++i)
        EXPECT_TRUE(goals->get(i)->isDone(level)) << "goal " << i;
    EXPECT_GE(level.getMoney(), 60000.f);
    EXPECT_GE(level.getRating(), 20.f);
    s32 campings = 0;
    for (u32 i = 0; i < level.getBuildingCount(); ++i)
        campings += level.getBuilding(i)->isOwned() && isCamping(level.getBuilding(i));
    EXPECT_GE(campings, 3);
    EXPECT_GT(played.manager->days, 0);
    EXPECT_FALSE(level.getActionsHistory().empty());

    // The clock stands still once the level is over; the traffic drives on.
    const f32 endedAt = level.getPlayTime();
    for (u32 s = 0; s < 500; ++s)
        played.step();
    EXPECT_EQ(level.getPlayTime(), endedAt);
    EXPECT_EQ(played.manager->completions, 1);
}
