#pragma once
// Helpers of the ambient movers' tests: a scene shown by a scene manager
// with a template collection, whose timer manager the test drives in fixed
// steps; a level scene that lends its paths to pedestrians; a node that
// logs the states played on it; the services' random generator restarted
// and seeded.

#include "game/nodes/GAmbientPathMovers.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneTestSupport.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "support/GameDataFiles.h"

#include <string>
#include <vector>

namespace ambienttest {

using namespace game;

// The services' generator as a fresh one seeded with seed; a replay is a
// second generator in the same state.
inline RandomGenerator& seedRandom(u32 seed)
{
    RandomGenerator* generator = EngineServices::getInstance()->getRandomGenerator();
    *generator = RandomGenerator();
    generator->seed(seed);
    return *generator;
}

inline RandomGenerator replayRandom(u32 seed)
{
    RandomGenerator replay;
    replay.seed(seed);
    return replay;
}

// Logs every state played on it, in order.
class StateLog : public BaseNode {
public:
    StateLog(const ContentId& id, BaseNode* parent, SceneManager* manager) : BaseNode(id, parent, manager) {}
    BaseNode* clone(BaseNode* parent, SceneManager* manager) override { return cloneAs<StateLog>(parent, manager); }
    void playStateAnimator(NameId state, StateFallback fallback, NameId reportId) override
    {
        played.push_back(state.getId() == -1 ? std::string() : std::string(state.getString().c_str()));
        BaseNode::playStateAnimator(state, fallback, reportId);
    }
    u32 count(const std::string& state) const
    {
        u32 n = 0;
        for (const std::string& s : played)
            n += s == state;
        return n;
    }
    std::vector<std::string> played;
};

// A level scene (of the level's class id) holding paths.
class FakeLevel : public SceneNode, public ILevelPathsOwner {
public:
    FakeLevel() : SceneNode(ContentId(), nullptr, nullptr), paths(new GLevelPaths()) {}
    u32 getTypeId() const override { return GCI_GAME_LEVEL_SCENE; }
    bool isKindOf(u32 id) const override { return id == GCI_GAME_LEVEL_SCENE || SceneNode::isKindOf(id); }
    GLevelPaths* getLevelPaths() const override { return paths.get(); }

    RefPtr<GLevelPaths> paths;
};

// A level scene shown by a scene manager with a template collection; the
// holder two levels below the scene is where movers go (a pedestrian finds
// the level three parents up).
struct Stage {
    Stage()
        : manager(new SceneManager(ContentId(), nullptr, nullptr)),
          templates(new TemplateCollectionNode(ContentId(), nullptr, nullptr)), scene(new FakeLevel())
    {
        manager->setTemplateCollection(templates.get());
        manager->setScene(scene.get());
        timers = scene->getTimerManager();
        RefPtr<BaseNode> layer(new BaseNode(ContentId(), scene.get(), nullptr));
        RefPtr<BaseNode> inner(new BaseNode(ContentId(), layer.get(), nullptr));
        holder = inner.get();
    }
    ~Stage()
    {
        holder->removeAllChildren();
        manager->setScene(nullptr);
        manager->setTemplateCollection(nullptr);
    }

    // Registers a template: a node of that name whose children are named
    // logs (their state logs).
    BaseNode* addTemplate(const char* name, std::initializer_list<const char*> children)
    {
        RefPtr<BaseNode> model(new BaseNode(ContentId(), nullptr, nullptr));
        model->setName(NameId(name));
        for (const char* child : children) {
            RefPtr<StateLog> log(new StateLog(ContentId(), model.get(), nullptr));
            log->setName(NameId(child));
        }
        templates->addChild(model.get());
        templates->onLoaded();
        return model.get();
    }
    void loadPaths(const std::string& xml)
    {
        RefPtr<XmlReader> reader = enginetest::xmlReaderOn(xml);
        EXPECT_TRUE(scene->paths->load(reader.get()));
    }
    // A mover of the class under the holder, with logging children of the
    // given names, loaded as a scene file would load it.
    template <class Node>
    RefPtr<Node> add(std::initializer_list<const char*> children = {})
    {
        RefPtr<Node> node(new Node(ContentId(), nullptr, nullptr));
        for (const char* child : children) {
            RefPtr<StateLog> log(new StateLog(ContentId(), node.get(), nullptr));
            log->setName(NameId(child));
        }
        holder->addChild(node.get());
        node->onLoaded();
        return node;
    }
    static StateLog* child(BaseNode* node, const char* name)
    {
        return static_cast<StateLog*>(node->findChild(NameId(name), 1));
    }
    void render(BaseNode* node)
    {
        RenderList list;
        node->render(list);
    }
    void advance(u32 totalMs, u32 stepMs)
    {
        for (u32 t = 0; t < totalMs; t += stepMs)
            timers->update(stepMs);
    }

    RefPtr<SceneManager> manager;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<FakeLevel> scene;
    TimerManager* timers = nullptr;
    BaseNode* holder = nullptr;
};

} // namespace ambienttest
