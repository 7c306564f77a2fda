#pragma once
// The node factory the content tests read scenes with: the engine's, the
// start-up and the game's classes on the engine's factory, and plain
// stand-in nodes for classes the content names that the game may not
// register yet. The factory keeps the first creator of a name: the real
// classes, registered before, stay.

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/Unicode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/EngineClasses.h"
#include "game/app/GameClasses.h"

namespace enginetest {

// A plain node that keeps the class name it was made for (it draws
// nothing). The content manager hands out clones of what it read.
class StandInNode : public engine::BaseNode {
public:
    StandInNode(const engine::ContentId& id, engine::BaseNode* parent, engine::SceneManager* manager,
                const char* className)
        : BaseNode(id, parent, manager), name(className), wideName(engine::widen(className))
    {
    }
    const engine::core::stringc& getClassName() const override { return name; }
    const engine::core::stringw& getClassNameW() const override { return wideName; }
    engine::BaseNode* clone(engine::BaseNode* newParent, engine::SceneManager* manager) override
    {
        engine::SceneManager* target = manager ? manager : getSceneManager();
        auto* copy = new StandInNode(getContentId(), newParent, target, name.c_str());
        copy->copyFrom(this, target);
        copy->onLoaded();
        if (newParent)
            copy->drop();
        return copy;
    }

private:
    engine::core::stringc name;
    engine::core::stringw wideName;
};

// The engine's, the start-up and the game's classes.
inline engine::NodeFactory& gameNodeFactory()
{
    engine::NodeFactory& nodes = *engine::EngineServices::getInstance()->getNodeFactory();
    engine::registerEngineClasses(nodes);
    game::registerStartUpClasses(nodes);
    game::registerGameClasses(nodes);
    return nodes;
}

// The classes the level's templates use besides the game's.
inline const char* const LevelStandInNames[] = {"GCounterTextNode", "GEllipseSectorNode", "GSelectGridNode"};

template <size_t I>
engine::BaseNode* createLevelStandIn(const engine::ContentId& id)
{
    return new StandInNode(id, nullptr, nullptr, LevelStandInNames[I]);
}

// The game's classes with stand-ins for those of LevelStandInNames.
inline engine::NodeFactory& levelNodeFactory()
{
    engine::NodeFactory& nodes = gameNodeFactory();
    nodes.registerNodeClass(L"GCounterTextNode", &createLevelStandIn<0>);
    nodes.registerNodeClass(L"GEllipseSectorNode", &createLevelStandIn<1>);
    nodes.registerNodeClass(L"GSelectGridNode", &createLevelStandIn<2>);
    return nodes;
}

} // namespace enginetest
