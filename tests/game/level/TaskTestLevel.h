#pragma once
// A running level for the task tests: a seeded generator, a time factor
// and setting, the selected building, a traffic list, and the game events
// the tasks post; a stage with "CargosNode" and one building place, and a
// template collection with the tasks' templates (each may be left out).
// States of the templates have no animators, so each state is reached at
// once and a stage follows per 20 ms tick. The site has no children once
// its cargo is gone, nor has the star effect.

#include "BuildingTestLevel.h"

#include "game/level/GGameTasks.h"
#include "game/level/IGameTaskLevel.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/RandomGenerator.h"
#include "engine/scene/NodeEvents.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <set>
#include <string>
#include <vector>

namespace gametest {

class TaskTestLevel : public IGameTaskLevel {
public:
    TaskTestLevel() : random(new RandomGenerator), events(new EventLog) { random->seed(1234); }

    f32 getBuildTimeFactor() const override { return factor; }
    s32 getSettingIndex() const override { return settingIndex; }
    const GLevelConfiguration* getLevelConfiguration() const override { return nullptr; }
    GBuildingNode* getSelectedBuilding() const override { return selected; }
    SoundManager* getSoundManager() const override { return nullptr; }
    RandomGenerator* getRandomGenerator() const override { return random.get(); }
    void addMovingCar(GPathMovableNode* vehicle) override { cars.insert(vehicle); }
    void removeMovingCar(GPathMovableNode* vehicle) override { cars.erase(vehicle); }
    void postGameEvent(CEvent* event) override { events->onEvent(event); }

    f32 factor = 1.f;
    s32 settingIndex = 1;
    GBuildingNode* selected = nullptr;
    RefPtr<RandomGenerator> random;
    RefPtr<EventLog> events;
    std::set<GPathMovableNode*> cars;
};

// Records the states set on the node it listens to.
class StateLog : public EventReceiver {
public:
    bool onEvent(CEvent* event) override
    {
        if (event->getTypeId() == EET_NODE_STATE_SET)
            states.push_back(static_cast<CEventNodeState*>(event)->getState().getString().c_str());
        return false;
    }
    bool has(const std::string& state) const
    {
        for (const std::string& s : states)
            if (s == state)
                return true;
        return false;
    }
    std::vector<std::string> states;
};

inline BaseNode* namedNode(BaseNode* node, const char* name)
{
    node->setName(NameId(name));
    node->drop();
    return node;
}

inline RefPtr<TemplateCollectionNode> taskTemplates(const std::set<std::string>& leaveOut = {})
{
    RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    auto wanted = [&](const char* name) { return leaveOut.count(name) == 0; };
    auto mover = [&](const char* name) {
        if (wanted(name))
            namedNode(new GPathMovableNode(ContentId(), collection.get(), nullptr), name);
    };
    if (wanted("Helicopter")) {
        BaseNode* helicopter = namedNode(new GPathMovableNode(ContentId(), collection.get(), nullptr), "Helicopter");
        namedNode(new BaseNode(ContentId(), helicopter, nullptr), "Cargo");
        namedNode(new BaseNode(ContentId(), helicopter, nullptr), "CargoShadow");
    }
    for (const char* name : {"Bus", "Bus2", "Bus3", "Cloud1", "Cloud2", "Cloud3"})
        mover(name);
    if (wanted("Construction")) {
        BaseNode* site = namedNode(new BaseNode(ContentId(), collection.get(), nullptr), "Construction");
        namedNode(new ProgressBarNode(ContentId(), site, nullptr), "ProgressBar");
    }
    if (wanted("Cargo"))
        namedNode(new BaseNode(ContentId(), collection.get(), nullptr), "Cargo");
    if (wanted("ProgressBarOverBuilding"))
        namedNode(new ProgressBarNode(ContentId(), collection.get(), nullptr), "ProgressBarOverBuilding");
    if (wanted("LevelStarEffect"))
        namedNode(new BaseNode(ContentId(), collection.get(), nullptr), "LevelStarEffect");
    collection->onLoaded();
    return collection;
}

// A route of that many points, 100 units apart along x.
inline RefPtr<GLevelPath> route(u32 points)
{
    RefPtr<GLevelPath> path(new GLevelPath);
    for (u32 i = 0; i < points; ++i) {
        PathPoint p;
        p.x = 100.f + 100.f * static_cast<f32>(i);
        p.y = 400.f;
        path->getPoints().push_back(p);
    }
    return path;
}

struct TaskStage {
    explicit TaskStage(const std::set<std::string>& leaveOut = {})
        : manager(new SceneManager(ContentId(), nullptr, nullptr)), templates(taskTemplates(leaveOut))
    {
        root = namedNode(new BaseNode(ContentId(), manager.get(), nullptr), "Level");
        cargos = namedNode(new BaseNode(ContentId(), root, nullptr), "CargosNode");
        root->setSceneManager(manager.get(), nullptr);
    }
    ~TaskStage()
    {
        tasks.clear();
        for (const RefPtr<GBuildingNode>& b : buildings.buildings)
            b->removePostHandler(&stateLog);
    }

    GBuildingNode& place(const RefPtr<GBuildingDescription>& description, f32 x = 500.f, f32 y = 300.f)
    {
        GBuildingNode& b = buildings.addPlace(static_cast<s32>(buildings.buildings.size()), description);
        root->addChild(&b);
        b.setSceneManager(manager.get(), nullptr);
        b.setPosition(core::vector3df(x, y, 0.f));
        b.addPostHandler(&stateLog);
        return b;
    }
    GGameTaskContext context(GLevelPath* path = nullptr)
    {
        GGameTaskContext c;
        c.level = &level;
        c.cargosNode = cargos;
        c.templates = templates.get();
        c.route = path;
        return c;
    }
    // The tasks posted so far of that event type.
    template <class Event>
    std::vector<const Event*> posted(u32 typeId) const
    {
        return level.events->of<Event>(typeId);
    }

    BuildingTestLevel buildings;
    TaskTestLevel level;
    RefPtr<SceneManager> manager;
    RefPtr<TemplateCollectionNode> templates;
    BaseNode* root = nullptr;
    BaseNode* cargos = nullptr;
    StateLog stateLog;
    core::array<RefPtr<GGameTask>> tasks;
};

} // namespace gametest
