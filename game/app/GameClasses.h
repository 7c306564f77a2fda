#pragma once
// The game's registration lists of reflected classes: the classes that
// scene files name, made known to a node factory in a fixed order. Two
// lists: the classes the start-up needs before anything is loaded (the
// logos and loading scenes, the dialogs, the debug overlay and the
// rectangle node), and the rest, registered by the loading screen's first
// step before the first scene that uses them is read. Registering a name
// twice changes nothing (the factory keeps the first creator), so the
// rectangle node, which stands in both, keeps its first registration.
//
// Each list is one table in the order of the game's class registration;
// a class takes its row there when it is built.

namespace engine {
class NodeFactory;
}

namespace game {

void registerStartUpClasses(engine::NodeFactory& factory);
void registerGameClasses(engine::NodeFactory& factory);

} // namespace game
