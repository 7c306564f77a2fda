#pragma once
// The engine's registration list of reflected classes: every engine node
// class that scene files name, and the animation item classes, registered
// with a node factory in one fixed order. The device calls it on the
// services hub's factory when it starts; tools and tests that make nodes
// without a device call it themselves. Registering twice changes nothing
// (the first registration of a name stays).

namespace engine {

class NodeFactory;

void registerEngineClasses(NodeFactory& factory);

} // namespace engine
