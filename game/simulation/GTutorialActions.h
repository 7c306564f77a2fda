#pragma once
// The actions of a tutorial hint as the tutorial file gives them: the kind
// named by the "Action" element's "Type" and the attributes of that kind.
// Waiting kinds decide when the hint may be left; request generators make
// the running level do something the tutorial wants to show.
//
// The records here carry what the file says and what needs no screen: the
// timed wait counts down, the request generators keep the level receiver
// they are started with and are done at once (the pause request never).
// What a kind does with the events the tutorial sees is the business of the
// screen's tutorial, which may make its own kinds through a
// GTutorialActionFactory.
//
// Counted; the hint holds one reference per action. The level receiver kept
// by start is lent, never counted.

#include "game/simulation/GameTypes.h"

#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"

namespace engine {
class XmlReader;
}

namespace game {

enum class GTutorialActionKind : u8 {
    Timed,
    MouseClick,
    BuildingPress,
    ControlPress,
    ListItemPress,
    ListItemHovered,
    BuildingCompleted,
    BuildingCompletedOrExist,
    WaitDirty,
    WaitLetter,
    GenerateSellBuildingRequest,
    GenerateBrokenBuildingRequest,
    GenerateDirtyBuildingRequest,
    GenerateLetterRequest,
    GeneratePauseRequest,
};

// The file's "Type" text of a kind.
const char* tutorialActionTypeName(GTutorialActionKind kind);

class GTutorialAction : public EventReceiver {
public:
    explicit GTutorialAction(GTutorialActionKind kind) : kind(kind) {}

    GTutorialActionKind getKind() const { return kind; }

    // Called each time the action's hint becomes current; level may be null.
    virtual void start(EventReceiver* level) { (void)level; }
    // Called on every tutorial update while the hint is current, before
    // isDone; elapsed in ms.
    virtual void update(s32 elapsed) { (void)elapsed; }
    // True when the hint may be left.
    virtual bool isDone() const = 0;
    // Called when the tutorial leaves the hint on its own (not when skipped).
    virtual void finish() {}
    // Reads the kind's attributes from the "Action" element the reader
    // stands on; an absent attribute keeps its default.
    virtual void readXml(const XmlReader* reader) = 0;

    bool routeToParent(u32 phase, CEvent* event) override;
    bool routeToChildren(u32 phase, CEvent* event) override;

private:
    GTutorialActionKind kind;
};

// Makes a new action of the kind named by type, or null for an unknown type.
using GTutorialActionFactory = GTutorialAction* (*)(const core::stringc& type);

// The standard kinds below, by their file names.
GTutorialAction* createTutorialAction(const core::stringc& type);

// "Timed": done once the updates add up to "Time" ms (0 when absent: done at
// the first update).
class GTutorialActionTimed : public GTutorialAction {
public:
    GTutorialActionTimed() : GTutorialAction(GTutorialActionKind::Timed) {}
    void update(s32 elapsed) override;
    bool isDone() const override { return remaining <= 0; }
    void readXml(const XmlReader* reader) override;
    s32 getRemaining() const { return remaining; }

private:
    s32 remaining = 0;
};

// The waiting kinds that end on one event: done once set, for as long as the
// hint lives. "MouseClick", "WaitDirty", "WaitLetter" have no attributes.
class GTutorialActionWait : public GTutorialAction {
public:
    explicit GTutorialActionWait(GTutorialActionKind kind) : GTutorialAction(kind) {}
    bool isDone() const override { return done; }
    void readXml(const XmlReader* reader) override { (void)reader; }
    void setDone() { done = true; }

private:
    bool done = false;
};

// "BuildingPress", "BuildingCompleted", "BuildingCompletedOrExist": building
// kinds ("Buildings", description names) and places ("Places", building
// node names); an empty list matches every building.
class GTutorialActionBuildings : public GTutorialActionWait {
public:
    explicit GTutorialActionBuildings(GTutorialActionKind kind) : GTutorialActionWait(kind) {}
    void start(EventReceiver* level) override;
    void readXml(const XmlReader* reader) override;
    const core::array<NameId>& getBuildings() const { return buildings; }
    const core::array<NameId>& getPlaces() const { return places; }
    // The level given to start, kept by "BuildingCompletedOrExist" only.
    EventReceiver* getLevel() const { return level; }

private:
    core::array<NameId> buildings;
    core::array<NameId> places;
    EventReceiver* level = nullptr;
};

// "ControlPress": the node names ("Controls") that may be pressed; an empty
// list lets none through.
class GTutorialActionControlPress : public GTutorialActionWait {
public:
    GTutorialActionControlPress() : GTutorialActionWait(GTutorialActionKind::ControlPress) {}
    void readXml(const XmlReader* reader) override;
    const core::array<NameId>& getControls() const { return controls; }

private:
    core::array<NameId> controls;
};

// "ListItemPress", "ListItemHovered": the list node's name ("List", taken
// whole; the empty name when absent) and the item indices ("Indices"; an
// empty list matches no item).
class GTutorialActionListItem : public GTutorialActionWait {
public:
    explicit GTutorialActionListItem(GTutorialActionKind kind) : GTutorialActionWait(kind) {}
    void readXml(const XmlReader* reader) override;
    NameId getList() const { return list; }
    const core::array<s32>& getIndices() const { return indices; }

private:
    NameId list;
    core::array<s32> indices;
};

// The four request generators: the building types ("BuildingTypes") and
// place names ("PlaceNames") the level may choose from, an empty list
// matching every building. Done at once; the level receiver given to start
// is kept for sending the request.
class GTutorialActionRequest : public GTutorialAction {
public:
    explicit GTutorialActionRequest(GTutorialActionKind kind) : GTutorialAction(kind) {}
    void start(EventReceiver* level) override { this->level = level; }
    bool isDone() const override { return true; }
    void readXml(const XmlReader* reader) override;
    const core::array<NameId>& getBuildingTypes() const { return buildingTypes; }
    const core::array<NameId>& getPlaceNames() const { return placeNames; }
    EventReceiver* getLevel() const { return level; }

private:
    core::array<NameId> buildingTypes;
    core::array<NameId> placeNames;
    EventReceiver* level = nullptr;
};

// "GeneratePauseRequest": keeps the level paused while its hint is current;
// never done by itself.
class GTutorialActionPauseRequest : public GTutorialAction {
public:
    GTutorialActionPauseRequest() : GTutorialAction(GTutorialActionKind::GeneratePauseRequest) {}
    void start(EventReceiver* level) override { this->level = level; }
    bool isDone() const override { return false; }
    void readXml(const XmlReader* reader) override { (void)reader; }
    EventReceiver* getLevel() const { return level; }

private:
    EventReceiver* level = nullptr;
};

} // namespace game
