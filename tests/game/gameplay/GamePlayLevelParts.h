#pragma once
// The parts of a headless level that the gameplay fixtures share: the
// catalogue's XML text by properties, and a level's places in a row.

#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"

#include "engine/scene/ControlNode.h"

#include "tests/game/ui/GameScreenTestSupport.h"

#include <string>
#include <vector>

namespace gametest {

// <type Name="name" Value="value"/>, a property of a catalogue's text.
inline std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// A building of the catalogue: its name, type and level, the properties
// more and the elements after its properties.
inline std::string buildingXml(const char* name, s32 type, s32 level, const std::string& more = "",
                               const std::string& elements = "")
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", std::to_string(type)) +
           prop("int", "Level", std::to_string(level)) + more + "</Properties>" + elements + "</Building>";
}

// The level's "Buildings" layer with places Place1 and on, holding the kinds
// named (an empty name: an empty lot), all owned, 300 apart from first to
// the right, as the level file would give them, and its "CargosNode"; then
// the level is loaded.
inline void addPlaces(GGameLevelScene* level, SceneManager* manager, const std::vector<const char*>& kinds,
                      const core::vector3df& first = core::vector3df())
{
    ControlNode* layer = addNode<ControlNode>(level, "Buildings", manager);
    addNode<BaseNode>(level, "CargosNode", manager);
    for (u32 i = 0; i < kinds.size(); ++i) {
        GBuildingNode* place = addNode<GBuildingNode>(layer, ("Place" + std::to_string(i + 1)).c_str(), manager);
        place->setTemplateName(NameId(*kinds[i] ? kinds[i] : "BuildingPlace"));
        place->setOwned(true);
        place->setPosition(first + core::vector3df(static_cast<f32>(i) * 300.f, 0.f, 0.f));
    }
    level->onLoaded();
}

} // namespace gametest
