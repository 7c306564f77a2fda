#pragma once
// NodeFactory: creates scene nodes and animation items from their class
// names, as scene files name them. It holds two tables, class name to node
// creator and class name to item creator; names are compared exactly (case
// and every character count). Registration never replaces: the first
// creator registered under a name stays.
//
// The factory starts empty. The engine's own node and item classes live in
// the scene library above this one, whose registration list fills the
// factory in its fixed order right after the factory is made; the game then
// registers its classes through the same operations, and from then on the
// engine creates game objects by name without knowing their types.
//
// A creator hands back a new object with count 1 (or null); createNode and
// createAnimatorItem pass that reference on to the caller. The factory is an
// EventReceiver that takes no events (mask 0).

#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"
#include "engine/core/TreeMap.h"

namespace engine {

class BaseNode;
// The common base class of animator items.
class Base;

// Makes a node belonging to the given content, with no parent and no scene
// manager.
using NodeCreator = BaseNode* (*)(const ContentId& contentId);
using AnimatorItemCreator = Base* (*)();

class NodeFactory : public EventReceiver {
public:
    NodeFactory() = default;
    ~NodeFactory() override;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;

    // A name registered already keeps its first creator.
    void registerNodeClass(const core::stringw& className, NodeCreator creator);
    void registerAnimatorItemClass(const core::stringw& className, AnimatorItemCreator creator);

    // Null, without a log line, for a name nobody registered.
    BaseNode* createNode(const core::stringw& className, const ContentId& contentId) const;
    Base* createAnimatorItem(const core::stringw& className) const;

private:
    TreeMap<core::stringw, NodeCreator> nodeCreators;
    TreeMap<core::stringw, AnimatorItemCreator> itemCreators;
};

} // namespace engine
