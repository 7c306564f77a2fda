#pragma once
// The tutorial's action kinds as they act on a screen: the records of the
// tutorial file (game/simulation/GTutorialActions.h) with the events each
// kind waits for or refuses, and the requests the generators send the
// running level. createGameplayTutorialAction makes them by their file
// names; the tutorial controller reads its files through it.
//
// While its hint is current an action is offered the events the controller
// sees. A kind that refuses a press plays the cue "ButtonMissed" through
// the sound manager it was given (none: silent) and takes the event, so the
// press never reaches its screen. Done flags are only ever set.
//
// The level receiver given to start is lent: the screen keeps its level
// alive for as long as a hint of its tutorial is current. The sound manager
// is lent as well.

#include "game/simulation/GTutorialActions.h"

#include "engine/scene/ControlEvents.h"

namespace engine {
class SoundManager;
}

namespace game {

class GBuildingCompletedEvent;
class GBuildingNode;
class GDirtyBuildingRequestEvent;
class GMoneyLetterRequestEvent;

// Makes a new action of the kind named by type, or null for an unknown type.
GTutorialAction* createGameplayTutorialAction(const core::stringc& type);

// Gives the action the sound manager its refusals play on; nothing for a
// kind that never refuses.
void setTutorialActionSound(GTutorialAction* action, SoundManager* sound);

// Sends the event to the level: its own handler, then its parent in the
// game events' phase. Nothing without a level.
void sendTutorialRequest(EventReceiver* level, CEvent* event);

// The refusal shared by the kinds that refuse presses.
class GTutorialRefusal {
public:
    void setSoundManager(SoundManager* manager) { sound = manager; }

protected:
    // Plays "ButtonMissed"; always true (the event is taken).
    bool refuse() const;

private:
    SoundManager* sound = nullptr;
};

// Whether the building matches the kinds (description names) and places
// (node names); an empty list matches every building.
bool tutorialBuildingMatches(const GBuildingNode* building, const core::array<NameId>& kinds,
                             const core::array<NameId>& places);

// "MouseClick": any press completes the hint and is refused.
class GTutorialMouseClick : public GTutorialActionWait, public GTutorialRefusal {
public:
    GTutorialMouseClick() : GTutorialActionWait(GTutorialActionKind::MouseClick) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onNodePressed(CEventNodePressed* event);
    bool onListItemPressed(CEventListItemPressed* event);
};

// "BuildingPress": a press of a matching building completes the hint and
// goes on; every other press is refused, list items without a sound.
class GTutorialBuildingPress : public GTutorialActionBuildings, public GTutorialRefusal {
public:
    GTutorialBuildingPress() : GTutorialActionBuildings(GTutorialActionKind::BuildingPress) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onNodePressed(CEventNodePressed* event);
    bool onListItemPressed(CEventListItemPressed* event);
};

// "ControlPress": a press of a listed control completes the hint and goes
// on; every other press is refused, list items without a sound.
class GTutorialControlPress : public GTutorialActionControlPress, public GTutorialRefusal {
public:
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onNodePressed(CEventNodePressed* event);
    bool onListItemPressed(CEventListItemPressed* event);
};

// "ListItemPress": a press of a matching item completes the hint and goes
// on; other items and every node press are refused.
class GTutorialListItemPress : public GTutorialActionListItem, public GTutorialRefusal {
public:
    GTutorialListItemPress() : GTutorialActionListItem(GTutorialActionKind::ListItemPress) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool matches(const CEventListItem* event) const;
    bool onNodePressed(CEventNodePressed* event);
    bool onListItemPressed(CEventListItemPressed* event);
};

// "ListItemHovered": hovering a matching item completes the hint; nothing
// is refused.
class GTutorialListItemHovered : public GTutorialActionListItem {
public:
    GTutorialListItemHovered() : GTutorialActionListItem(GTutorialActionKind::ListItemHovered) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onListItemHovered(CEventListItemHovered* event);
};

// "BuildingCompleted": a matching building's completion completes the
// hint; the abort button is refused meanwhile.
class GTutorialBuildingCompleted : public GTutorialActionBuildings, public GTutorialRefusal {
public:
    GTutorialBuildingCompleted() : GTutorialActionBuildings(GTutorialActionKind::BuildingCompleted) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onBuildingCompleted(GBuildingCompletedEvent* event);
    bool onNodePressed(CEventNodePressed* event);
};

// "BuildingCompletedOrExist": as "BuildingCompleted" without refusals, and
// also done when the level answers that the player owns a building of a
// listed kind (asked on every update while a level is kept).
class GTutorialBuildingCompletedOrExist : public GTutorialActionBuildings {
public:
    GTutorialBuildingCompletedOrExist() : GTutorialActionBuildings(GTutorialActionKind::BuildingCompletedOrExist) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onBuildingCompleted(GBuildingCompletedEvent* event);
    void update(s32 elapsed) override;
};

// "WaitDirty", "WaitLetter": done by the level's next request of the kind,
// which goes on to the level.
class GTutorialWaitDirty : public GTutorialActionWait {
public:
    GTutorialWaitDirty() : GTutorialActionWait(GTutorialActionKind::WaitDirty) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onDirtyRequest(GDirtyBuildingRequestEvent* event);
};

class GTutorialWaitLetter : public GTutorialActionWait {
public:
    GTutorialWaitLetter() : GTutorialActionWait(GTutorialActionKind::WaitLetter) {}
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    static const EventMap& getEventMap();
    bool onLetterRequest(GMoneyLetterRequestEvent* event);
};

// The sell, broken, dirty and letter generators: each update sends the
// level its request; done at once, so the hint is left at the update that
// sent it.
class GTutorialRequestGenerator : public GTutorialActionRequest {
public:
    explicit GTutorialRequestGenerator(GTutorialActionKind kind) : GTutorialActionRequest(kind) {}
    void update(s32 elapsed) override;
};

// "GeneratePauseRequest": pauses the level when its hint becomes current
// and resumes it when the hint is left. resume is also what the controller
// calls when the hint goes without being left (skip, stop): the level never
// stays paused by a tutorial that is over.
class GTutorialPauseGenerator : public GTutorialActionPauseRequest {
public:
    void start(EventReceiver* level) override;
    void finish() override { resume(); }
    // Sends the resume once for each pause sent; nothing otherwise.
    void resume();
    bool isPausing() const { return pausing; }

private:
    bool pausing = false;
};

} // namespace game
