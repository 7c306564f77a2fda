#pragma once
// The events of controls and scenes (category EEC_NODE, kind EET_NODE).
//
// Controls (ControlNode.h) tell each other and their scene what the player
// did: requests that climb to the parent at once (CEventNodeHover,
// CEventNodeFocus) or go down to the children (CEventNodeUnhover,
// CEventNodeUnfocus), and notifications that a control posts to itself in
// phase 3, so that they climb parent by parent up to the scene at the scene
// manager's next tick (CEventNodePressedOn and CEventNodePressedOff,
// CEventNodeHovered, CEventNodeUnhovered, CEventNodeFocused,
// CEventNodeUnfocused, CEventNodePressedPreview, CEventNodePressed).
// CEventNodePress is delivered at once when a control's "Press" state has
// been reached; CEventValueChanged tells a control's parent that the player
// changed its value. EET_NODE_PRESS_REQUEST, EET_NODE_UNPRESS_REQUEST and
// EET_NODE_PRESS_PREVIEW are kinds only: no event has them as its type id.
//
// Scenes hear of their changes from the scene manager (SceneManager.h):
// CEventSceneSwitch and CEventSceneSwitchStarted when a change starts,
// CEventSceneSwitchFinished once the scene has reached its state of the
// change, and CEventMessageBoxResult at the scene that opened the box.
//
// Tabbed scenes (TabSceneNode.h) tell their pages of a switch
// (CEventTabSwitch, given to the pages at once) and post its start
// (CEventTabSwitchStarted) and end (CEventTabSwitchFinished) to them. Lists
// (ListNode.h) post what happened to their items to their parent: the
// selection changed (CEventListSelectionChanged), an item was pressed
// (CEventListItemPressed), its check box pressed (CEventListItemChecked),
// hovered (CEventListItemHovered) and no longer hovered
// (CEventListItemUnhovered).
//
// Payload pointers are not counted: the events live only while they are
// delivered or queued, and the scene manager's queue keeps the receivers.

#include "engine/core/Event.h"

namespace engine {

class BaseNode;
class ControlNode;
class SceneNode;

enum EControlEventType : u32 {
    EET_NODE_PRESS_REQUEST = 50,
    EET_NODE_PRESSED_ON = 51,
    EET_NODE_UNPRESS_REQUEST = 52,
    EET_NODE_PRESSED_OFF = 53,
    EET_NODE_HOVER = 54,
    EET_NODE_HOVERED = 55,
    EET_NODE_UNHOVER = 56,
    EET_NODE_UNHOVERED = 57,
    EET_NODE_FOCUS = 58,
    EET_NODE_FOCUSED = 59,
    EET_NODE_UNFOCUS = 60,
    EET_NODE_UNFOCUSED = 61,
    EET_NODE_PRESS_PREVIEW = 62,
    EET_NODE_PRESSED_PREVIEW = 63,
    EET_NODE_PRESS = 64,
    EET_NODE_PRESSED = 65,
    EET_NODE_VALUE_CHANGED = 66,
    EET_LIST_SELECTION_CHANGED = 67,
    EET_LIST_ITEM_PRESSED = 68,
    EET_LIST_ITEM_CHECKED = 69,
    EET_LIST_ITEM_HOVERED = 70,
    EET_LIST_ITEM_UNHOVERED = 71,
};

enum ESceneEventType : u32 {
    EET_SCENE_SWITCH = 43,
    EET_SCENE_SWITCH_FINISHED = 44,
    EET_SCENE_SWITCH_STARTED = 45,
    EET_MESSAGE_BOX_RESULT = 46,
    EET_TAB_SWITCH = 47,
    EET_TAB_SWITCH_FINISHED = 48,
    EET_TAB_SWITCH_STARTED = 49,
};

// ---- Controls ------------------------------------------------------------

// A flag moving between two nodes: the node that loses it and the node
// that gains it (either may be null).
class CEventNodeFlagChange : public CEvent {
public:
    CEventNodeFlagChange(BaseNode* lostNode, BaseNode* gainedNode) : CEvent(EEC_NODE), lost(lostNode), gained(gainedNode)
    {
    }
    BaseNode* getLost() const { return lost; }
    BaseNode* getGained() const { return gained; }

private:
    BaseNode* lost;
    BaseNode* gained;
};

// One control as the payload.
class CEventControl : public CEvent {
public:
    explicit CEventControl(ControlNode* controlNode) : CEvent(EEC_NODE), control(controlNode) {}
    ControlNode* getControl() const { return control; }

private:
    ControlNode* control;
};

class CEventNodePressedOn : public EventType<CEventNodeFlagChange, EET_NODE_PRESSED_ON, EET_NODE_PRESS_REQUEST, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventNodePressedOff
    : public EventType<CEventNodeFlagChange, EET_NODE_PRESSED_OFF, EET_NODE_UNPRESS_REQUEST, EET_NODE> {
public:
    using EventType::EventType;
};

// A control became hovered (climbs to the first control above it).
class CEventNodeHover : public EventType<CEventNodeFlagChange, EET_NODE_HOVER, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventNodeHovered : public EventType<CEventNodeHover, EET_NODE_HOVERED> {
public:
    using EventType::EventType;
};

// Every child but the gained node's branch loses the hover.
class CEventNodeUnhover : public EventType<CEventNodeFlagChange, EET_NODE_UNHOVER, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventNodeUnhovered : public EventType<CEventNodeUnhover, EET_NODE_UNHOVERED> {
public:
    using EventType::EventType;
};

// A control took the focus (climbs to the first control above it); with a
// null gained node, a request to take it.
class CEventNodeFocus : public EventType<CEventNodeFlagChange, EET_NODE_FOCUS, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventNodeFocused : public EventType<CEventNodeFocus, EET_NODE_FOCUSED> {
public:
    using EventType::EventType;
};

class CEventNodeUnfocus : public EventType<CEventNodeFlagChange, EET_NODE_UNFOCUS, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventNodeUnfocused : public EventType<CEventNodeUnfocus, EET_NODE_UNFOCUSED> {
public:
    using EventType::EventType;
};

class CEventNodePressedPreview : public EventType<CEventControl, EET_NODE_PRESSED_PREVIEW, EET_NODE_PRESS_PREVIEW, EET_NODE> {
public:
    using EventType::EventType;
};

// The control's "Press" state was reached.
class CEventNodePress : public EventType<CEventControl, EET_NODE_PRESS, EET_NODE> {
public:
    using EventType::EventType;
};

// The action event that game code acts upon.
class CEventNodePressed : public EventType<CEventNodePress, EET_NODE_PRESSED> {
public:
    using EventType::EventType;
};

class CEventValueChanged : public EventType<CEventControl, EET_NODE_VALUE_CHANGED, EET_NODE> {
public:
    using EventType::EventType;
};

// ---- Lists ---------------------------------------------------------------

// The list that posts the event and the index of the item it is about.
class CEventListItem : public CEventControl {
public:
    CEventListItem(ControlNode* list, s32 itemIndex) : CEventControl(list), index(itemIndex) {}
    s32 getIndex() const { return index; }

private:
    s32 index;
};

// The index is the new selection.
class CEventListSelectionChanged : public EventType<CEventListItem, EET_LIST_SELECTION_CHANGED, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventListItemPressed : public EventType<CEventListItem, EET_LIST_ITEM_PRESSED, EET_NODE> {
public:
    using EventType::EventType;
};

// The item's check box was pressed; the flag is the item's new one.
class CEventListItemChecked : public EventType<CEventListItem, EET_LIST_ITEM_CHECKED, EET_NODE> {
public:
    CEventListItemChecked(ControlNode* list, s32 itemIndex, bool isChecked)
        : EventType(list, itemIndex), checked(isChecked)
    {
    }
    bool isChecked() const { return checked; }

private:
    bool checked;
};

class CEventListItemHovered : public EventType<CEventListItem, EET_LIST_ITEM_HOVERED, EET_NODE> {
public:
    using EventType::EventType;
};

class CEventListItemUnhovered : public EventType<CEventListItem, EET_LIST_ITEM_UNHOVERED, EET_NODE> {
public:
    using EventType::EventType;
};

// ---- Scenes --------------------------------------------------------------

// The two scenes of a change: the one that leaves and the one that enters
// (either may be null).
class CEventSceneChange : public CEvent {
public:
    CEventSceneChange(SceneNode* leavingScene, SceneNode* enteringScene)
        : CEvent(EEC_NODE), leaving(leavingScene), entering(enteringScene)
    {
    }
    SceneNode* getLeaving() const { return leaving; }
    SceneNode* getEntering() const { return entering; }

private:
    SceneNode* leaving;
    SceneNode* entering;
};

// forward: a new scene opens (false when the player goes back).
class CEventSceneSwitch : public EventType<CEventSceneChange, EET_SCENE_SWITCH, EET_NODE> {
public:
    CEventSceneSwitch(SceneNode* leavingScene, SceneNode* enteringScene, bool isForward)
        : EventType(leavingScene, enteringScene), forward(isForward)
    {
    }
    bool isForward() const { return forward; }

private:
    bool forward;
};

class CEventSceneSwitchStarted : public EventType<CEventSceneSwitch, EET_SCENE_SWITCH_STARTED> {
public:
    using EventType::EventType;
};

// The flags of the finished change: whether the leaving scene is kept and
// whether it stays visible.
class CEventSceneSwitchFinished : public EventType<CEventSceneChange, EET_SCENE_SWITCH_FINISHED, EET_SCENE_SWITCH, EET_NODE> {
public:
    CEventSceneSwitchFinished(SceneNode* leavingScene, SceneNode* enteringScene, bool keepsLeaving, bool keepsVisible)
        : EventType(leavingScene, enteringScene), keepLeaving(keepsLeaving), keepVisible(keepsVisible)
    {
    }
    bool isLeavingKept() const { return keepLeaving; }
    bool isLeavingVisible() const { return keepVisible; }

private:
    bool keepLeaving;
    bool keepVisible;
};

// The index of the button that closed a message box.
class CEventMessageBoxResult : public EventType<CEvent, EET_MESSAGE_BOX_RESULT, EET_NODE> {
public:
    explicit CEventMessageBoxResult(s32 buttonIndex) : EventType(EEC_NODE), result(buttonIndex) {}
    s32 getResult() const { return result; }

private:
    s32 result;
};

// ---- Tabs ---------------------------------------------------------------

// The pages of a switch: the one that was active (null on a first
// activation) and the one that becomes active.
class CEventTabSwitch : public EventType<CEvent, EET_TAB_SWITCH, EET_NODE> {
public:
    CEventTabSwitch(BaseNode* oldPage, BaseNode* newPage) : EventType(EEC_NODE), previous(oldPage), next(newPage) {}
    BaseNode* getOldPage() const { return previous; }
    BaseNode* getNewPage() const { return next; }

private:
    BaseNode* previous;
    BaseNode* next;
};

class CEventTabSwitchFinished : public EventType<CEventTabSwitch, EET_TAB_SWITCH_FINISHED> {
public:
    using EventType::EventType;
};

class CEventTabSwitchStarted : public EventType<CEventTabSwitch, EET_TAB_SWITCH_STARTED> {
public:
    using EventType::EventType;
};

} // namespace engine
