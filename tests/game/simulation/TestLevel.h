/*
 * Implements the level and place interfaces over public fields: a test writes a field, and the
 * code under test sees the new value through the const getters at its next call. addPlace makes a
 * description with makeDescription, wraps it in a TestPlace and returns that place for further
 * changes, while addHistory appends entries in call order. The level owns its places and hands
 * them out as plain pointers, so these are valid only while the level lives.
 */
#pragma once
// A level for the goals to count: stores, totals, building places and an
// actions history set directly by the test. Descriptions are read from
// small XML texts, as the catalogue reads them.

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/IGameLevel.h"

#include "support/GameDataFiles.h"

#include <memory>
#include <string>
#include <vector>

namespace gametest {

using namespace game;

// A description of that name, Type and Level with featureCount active
// features.
inline RefPtr<GBuildingDescription> makeDescription(const char* name, s32 type, s32 level, u32 featureCount = 0)
{
    // The name goes into the XML as it is, so it must not contain characters with a meaning there,
    // such as a quote or an ampersand.
    std::string xml = "<Building><Properties><string Name=\"Name\" Value=\"" + std::string(name) +
                      "\"/><int Name=\"Type\" Value=\"" + std::to_string(type) + "\"/><int Name=\"Level\" Value=\"" +
                      std::to_string(level) + "\"/></Properties>";
    for (u32 i = 0; i < featureCount; ++i)
        xml += "<ActiveFeature></ActiveFeature>";
    xml += "</Building>";
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(xml);
    // Moves the reader onto the opening Building element, from which the description reads on.
    reader->read();
    RefPtr<GBuildingDescription> description(new GBuildingDescription);
    description->read(reader.get());
    return description;
}

// The defaults describe an owned, visible, idle building in service, so a test changes only what
// it is about.
class TestPlace : public IBuildingPlace {
public:
    TestPlace(const char* placeName, RefPtr<GBuildingDescription> current)
        : name(placeName), description(std::move(current))
    {
    }

    NameId getPlaceName() const override { return name; }
    bool isVisibleAndEnabled() const override { return visibleAndEnabled; }
    bool isOwned() const override { return owned; }
    bool isOnSale() const override { return onSale; }
    EBuildingState getState() const override { return state; }
    EServiceState getServiceState() const override { return serviceState; }
    const GBuildingDescription* getDescription() const override { return description.get(); }
    // Null until the test sets previous.
    const GBuildingDescription* getPreviousDescription() const override { return previous.get(); }
    f32 getIncomeBonusPercent() const override { return incomeBonus; }
    s32 getServedGuests() const override { return servedGuests; }
    bool isFeatureRunning(s32 index) const override
    {
        // The sign is checked before the cast, since a negative index would become a huge size_t.
        // An index past the end counts as not running, so running may stay empty or be shorter
        // than the number of features.
        return index >= 0 && static_cast<size_t>(index) < running.size() && running[static_cast<size_t>(index)];
    }

    NameId name;
    RefPtr<GBuildingDescription> description;
    RefPtr<GBuildingDescription> previous;
    bool visibleAndEnabled = true;
    bool owned = true;
    bool onSale = false;
    EBuildingState state = EBS_IDLE;
    EServiceState serviceState = ESV_IN_SERVICE;
    f32 incomeBonus = 0.f;
    s32 servedGuests = 0;
    std::vector<bool> running;
};

class TestLevel : public IGameLevel {
public:
    f32 getMoney() const override { return money; }
    f32 getDailyIncome() const override { return dailyIncome; }
    s32 getHiredWorkers() const override { return hiredWorkers; }
    s32 getGuests() const override { return guests; }
    f32 getRating() const override { return rating; }
    u32 getPlaceCount() const override { return static_cast<u32>(places.size()); }
    const IBuildingPlace* getPlace(u32 index) const override
    {
        // An index past the end gives null instead of reading outside the vector.
        return index < places.size() ? places[index].get() : nullptr;
    }
    const core::array<GActionsHistoryEntry>& getActionsHistory() const override { return history; }

    // A place named "Place" + its number (from 1) holding a building of
    // that kind.
    TestPlace& addPlace(const char* kind, s32 type = 0, s32 level = 1, u32 featureCount = 0)
    {
        const std::string name = "Place" + std::to_string(places.size() + 1);
        places.push_back(std::make_unique<TestPlace>(name.c_str(), makeDescription(kind, type, level, featureCount)));
        return *places.back();
    }
    void addHistory(s32 action, const char* building, const char* place)
    {
        GActionsHistoryEntry entry;
        entry.action = action;
        entry.buildingName = NameId(building);
        entry.placeName = NameId(place);
        history.push_back(entry);
    }

    f32 money = 0.f;
    f32 dailyIncome = 0.f;
    s32 hiredWorkers = 0;
    s32 guests = 0;
    f32 rating = 0.f;
    // Held by pointer so that a reference returned by addPlace stays valid when later calls make
    // the vector grow.
    std::vector<std::unique_ptr<TestPlace>> places;
    core::array<GActionsHistoryEntry> history;
};

} // namespace gametest
