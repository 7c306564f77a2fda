#pragma once
// What the task kinds share: cloning templates into the level, letting the
// clones go, the buses of a route, the checked time values and the number
// forms of the saved strings. Internal to game/level.

#include "game/level/GGameTasks.h"
#include "game/level/LevelContentNames.h"

namespace engine {
class SoundManager;
}

namespace game {
namespace tasks {

// A clone of the template under parent (a reference for the caller), or
// null without the template; with moverOnly, only of a path mover.
BaseNode* cloneTemplate(TemplateCollectionNode* templates, NameId name, BaseNode* parent, bool moverOnly = false);
// Detaches the node from its parent and drops the caller's reference; the
// pointer becomes null. Null does nothing.
void releaseNode(BaseNode*& node);
template <class Node>
void releaseNode(Node*& node)
{
    BaseNode* base = node;
    releaseNode(base);
    node = nullptr;
}
// A bus leaves the traffic first.
void releaseBus(IGameTaskLevel* level, GPathMovableNode*& bus);

// Clones and starts the buses of a route for that many workers ("Bus",
// then "Bus2" above 3 and "Bus3" above 5 when many, else "Bus" only); each
// one follows the one before 70 units behind. Nothing without a route of
// two points or more.
void startBuses(const GGameTaskContext& context, GTaskVehicles& vehicles, s32 workers, bool many);
void releaseBuses(IGameTaskLevel* level, GTaskVehicles& vehicles);
bool hasUsableRoute(const GLevelPath* route);

// The level's time factor; 0 or less (or not a number) is logged and 1.
f32 timeFactor(const IGameTaskLevel* level);
// A time value from a description: 0 or less is logged and 1.
f32 checkedTime(f32 value, const char* what, const GBuildingDescription* of);

SoundManager* soundOf(const IGameTaskLevel* level);
bool isSelected(const IGameTaskLevel* level, const GBuildingNode* building);
void postEvent(IGameTaskLevel* level, CEvent* event);
void postTaskEnded(IGameTaskLevel* level, GBuildingNode* building, f32 materials, s32 workers);

// Number forms of the saved strings.
core::stringw formatFloat(f32 value);
core::stringw formatInt(s32 value);

// Listening to the nodes the task drives.
void listen(EventReceiver* task, BaseNode* cargosNode, GBuildingNode* building);
void stopListening(EventReceiver* task, BaseNode* cargosNode, GBuildingNode* building);

NameId suffixed(const char* prefix, s32 number);
NameId joined(NameId base, const char* suffix);
bool contains(NameId state, const char* part);

} // namespace tasks
} // namespace game
