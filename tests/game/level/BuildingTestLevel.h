#pragma once
// A level of a few building places for the building tests: the places in
// order on the 6-column grid, a pause switch, a receiver that keeps the
// events the buildings deliver, and the money letters they add.
// Descriptions are read from small XML texts, as the catalogue reads them.

#include "game/level/GBuildingNode.h"
#include "game/level/IBuildingLevel.h"
#include "game/simulation/GLevelConfiguration.h"

#include "engine/core/EventReceiver.h"

#include "support/GameDataFiles.h"

#include <string>
#include <vector>

namespace gametest {

using namespace game;

// A description read from its <Building> element.
inline RefPtr<GBuildingDescription> readBuilding(const std::string& xml)
{
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(xml);
    while (reader->read() && reader->getNodeName() != L"Building") {
    }
    RefPtr<GBuildingDescription> description(new GBuildingDescription);
    description->read(reader.get());
    return description;
}

// A description of that Name, Type and Level with more typed properties
// and elements (serve areas, features).
inline RefPtr<GBuildingDescription> building(const char* name, s32 type, s32 level, const std::string& properties = "",
                                             const std::string& elements = "")
{
    return readBuilding("<Building><Properties><string Name=\"Name\" Value=\"" + std::string(name) +
                        "\"/><int Name=\"Type\" Value=\"" + std::to_string(type) + "\"/><int Name=\"Level\" Value=\"" +
                        std::to_string(level) + "\"/>" + properties + "</Properties>" + elements + "</Building>");
}

inline std::string floatProperty(const char* name, f32 value)
{
    return "<float Name=\"" + std::string(name) + "\" Value=\"" + std::to_string(value) + "\"/>";
}

inline std::string intProperty(const char* name, s32 value)
{
    return "<int Name=\"" + std::string(name) + "\" Value=\"" + std::to_string(value) + "\"/>";
}

class EventLog : public EventReceiver {
public:
    bool onEvent(CEvent* event) override
    {
        events.push_back(RefPtr<CEvent>::share(event));
        return true;
    }
    // The events of that type id, in order.
    template <class Event>
    std::vector<const Event*> of(u32 typeId) const
    {
        std::vector<const Event*> found;
        for (const RefPtr<CEvent>& e : events)
            if (e->getTypeId() == typeId)
                found.push_back(static_cast<const Event*>(e.get()));
        return found;
    }

    std::vector<RefPtr<CEvent>> events;
};

class BuildingTestLevel : public IBuildingLevel {
public:
    BuildingTestLevel() : receiver(new EventLog) {}

    u32 getBuildingCount() const override { return static_cast<u32>(buildings.size()); }
    GBuildingNode* getBuilding(u32 index) const override
    {
        return index < buildings.size() ? buildings[index].get() : nullptr;
    }
    GBuildingNode* getOccupyingBuilding() const override { return occupier; }
    bool isPaused() const override { return paused; }
    EventReceiver* getEventReceiver() override { return receiver.get(); }
    SoundManager* getSoundManager() const override { return nullptr; }
    void addMoneyLetter(GMoneyLetter* letter) override { letters.push_back(RefPtr<GMoneyLetter>::share(letter)); }

    // A place at that grid index holding the description, owned or not.
    GBuildingNode& addPlace(s32 placeIndex, const RefPtr<GBuildingDescription>& description, bool owned = true)
    {
        RefPtr<GBuildingNode> node(new GBuildingNode(ContentId(), nullptr, nullptr));
        node->setName(NameId(("Place" + std::to_string(buildings.size() + 1)).c_str()));
        node->setLevel(this);
        node->setPlaceIndex(placeIndex);
        node->setOwned(owned);
        node->setLevelConfiguration(configuration.get());
        node->setDescription(description.get(), false, false);
        buildings.push_back(node);
        return *node;
    }
    void recompute()
    {
        for (const RefPtr<GBuildingNode>& b : buildings)
            b->updateNeighbourEffects();
    }

    RefPtr<GLevelConfiguration> configuration;
    std::vector<RefPtr<GBuildingNode>> buildings;
    GBuildingNode* occupier = nullptr;
    bool paused = false;
    RefPtr<EventLog> receiver;
    std::vector<RefPtr<GMoneyLetter>> letters;
};

} // namespace gametest
