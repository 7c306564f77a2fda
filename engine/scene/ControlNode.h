#pragma once
// ControlNode: the interactive node: everything the player can point at,
// press or move the focus to (buttons, check boxes, lists, sliders, every
// scene). It turns the mouse and key events that the scene manager routes
// into the top scene into five flags (hovered, focused, pressed, press
// pending, enabled), shows each combination by a named visual state set on
// itself (played by its children and by its template), tells its scene what
// happened through the events of ControlEvents.h, and restyles itself from
// a named template of the scene manager's template collection.
//
// A press is a two-step action: the control plays its "Press" state, and
// only once that state has been reached does the action event (CEventNodePressed) go out
// towards the scene. PressMode says which button moves start a press:
//   0  down over the control holds it, up over it presses (the default);
//   1  down presses, up is ignored;
//   2  up over the control presses, down is only taken;
//   3  down and up both press (the second is refused while the first runs).
//
// Hover and focus: a control that becomes hovered (or focused) makes every
// control above it hovered (focused) and takes the flag from their other
// children, so at most one child of a control holds it. Keys reach a
// control only while it is focused; the arrow keys move the focus from the
// focused child to the sibling that child names (NavLeftObjectName ...).
//
// The template root is an unlisted child (created by the first
// applyTemplate that finds a template collection) holding a copy of the
// template named TemplateName; it takes part in states, drawing and hit
// tests like one more child drawn first, and the control itself is hit only
// where its template is. The control holds the root through the parent's
// reference and releases it when it dies. The focused child is the
// descendant that last took the focus below this control; it is not
// counted, and one that has left the subtree is forgotten. Name fields are
// -1 (none) by default; WantFocus, Enabled and HoverTrack start true. Class
// name "ControlNode", type id 5. Main thread only.

#include "engine/core/DeviceEvents.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlEvents.h"

namespace engine {

class TemplateCollectionNode;

// The visual states of controls, interned on first use.
struct ControlStateNames {
    NameId normal{"Normal"};
    NameId normalHover{"NormalHover"};
    NameId normalKillHover{"NormalKillHover"};
    NameId focus{"Focus"};
    NameId focusHover{"FocusHover"};
    NameId focusKillHover{"FocusKillHover"};
    NameId killFocus{"KillFocus"};
    NameId normalDisable{"NormalDisable"};
    NameId focusDisable{"FocusDisable"};
    NameId press{"Press"};
    NameId pressed{"Pressed"};
    NameId killPressed{"KillPressed"};
};
const ControlStateNames& controlStates();

// The replacement of a control's visual state for a child that has no
// animator for it ("Focus" for "Press", "Normal" for "Focus" ...).
NameId controlStateFallback(NameId state);

class ControlNode : public NodeClass<ControlNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = ENT_CONTROL_NODE;
    static constexpr char CLASS_NAME[] = "ControlNode";

    ControlNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~ControlNode() override;

    // ---- BaseNode's slots -------------------------------------------------
    // The template root's items before the children's; a clipped control
    // adds one item for itself when it has a template root or children.
    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    // Only where the template's nodes are.
    bool hitTest(const core::vector2df& point) override;
    // The template root (when it has children) plays the state like one
    // more child.
    void setState(NameId state, StateFallback fallback = nullptr) override;
    void stopChildrenAnimators(bool jumpToEnd) override;
    void updateAbsoluteTransform() override;
    void updateAbsoluteColor() override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    bool onAttached(CEventNodeAttached* event) override;
    bool onTemplatesChanged(CEventTemplatesChanged* event) override;
    bool onLanguageChanged(CEventLanguageChanged* event) override;
    bool onAnimatorStarted(CEventAnimatorStarted* event) override { return true; }
    bool onStateReached(CEventStateReached* event) override;

    // ---- The control's own slots, in order ------------------------------
    virtual void setFocused(bool focus);
    virtual void setEnabled(bool enable);
    virtual void setHoverTrack(bool track);
    virtual void setHovered(bool hover);
    // The held look of a button kept down over the control.
    virtual void setPressed(bool press);
    // Starts a press; false while one is pending.
    virtual bool press();
    virtual void applyTemplate();
    virtual void playPressState();
    virtual void playCurrentState();
    virtual void playPressedState();
    virtual void playHoverState();
    virtual void playFocusState();
    // The state ControlNode::playFocusState plays for the control's flags;
    // none while a press is under way.
    NameId focusLook() const;
    virtual void updateVisualState();
    virtual void focusDefaultObject();
    virtual bool onHoverRequest(CEventNodeHover* event);
    virtual bool onUnhoverRequest(CEventNodeUnhover* event);
    virtual bool onFocusRequest(CEventNodeFocus* event);
    virtual bool onUnfocusRequest(CEventNodeUnfocus* event);
    // Events of the kinds 50 and 52 (PressedOn and PressedOff are their
    // only members).
    virtual bool onPressRequest(CEvent* event);
    virtual bool onUnpressRequest(CEvent* event);
    virtual bool onPress(CEventNodePress* event);
    virtual bool onMouseMove(CEventInputMouseMove* event);
    virtual bool onMouseDown(CEventInputMouseLeftButtonDown* event);
    virtual bool onMouseUp(CEventInputMouseLeftButtonUp* event);
    virtual bool onKeyDown(CEventInputKeyDown* event);
    virtual bool onKeyUp(CEventInputKeyUp* event) { return false; }

    // ---- Receiver and serializer faces ------------------------------------
    // A disabled or invisible control keeps input events from its children.
    bool routeToChildren(u32 phase, CEvent* event) override;

    static const PropertyTable& getClassPropertyTable();
    static const EventMap& getEventMap();

    // Stores the name and restyles the control.
    void setTemplateName(NameId name);
    // Values 0 to 3; others are ignored.
    void setPressMode(s32 mode);

    NameId getTemplateName() const { return templateName; }
    s32 getPressMode() const { return pressMode; }
    NameId getDefaultFocusObject() const { return defaultFocusObject; }
    void setDefaultFocusObject(NameId name) { defaultFocusObject = name; }
    NameId getNavLeftObjectName() const { return navLeftObjectName; }
    NameId getNavRightObjectName() const { return navRightObjectName; }
    NameId getNavDownObjectName() const { return navDownObjectName; }
    NameId getNavUpObjectName() const { return navUpObjectName; }
    void setNavObjectNames(NameId left, NameId right, NameId down, NameId up);
    ControlNode* getTemplateRoot() const { return templateRoot; }
    // The focused descendant, or null when it has left this subtree.
    BaseNode* getFocusedChild() const;
    bool isWantFocus() const { return wantFocus; }
    void setWantFocus(bool value) { wantFocus = value; }
    bool isFocused() const { return focused; }
    bool isEnabled() const { return enabled; }
    bool isHoverTrack() const { return hoverTrack; }
    bool isHovered() const { return hovered; }
    bool isFocusOnHover() const { return isFocusOnHoverSet; }
    void setFocusOnHover(bool value) { isFocusOnHoverSet = value; }
    bool isPressed() const { return pressed; }
    bool isPressPending() const { return pressPending; }

protected:
    // setState with the control's fallback table.
    void setControlState(NameId state) { setState(state, &controlStateFallback); }
    // Whether a point of a mouse event is over the control or one of its
    // hittable nodes.
    bool isOver(const CEventInputMouse* event);
    // Whether the event is input that a disabled or invisible control keeps
    // from its children (and from the parts of its template).
    bool keepsInputFromChildren(const CEvent* event) const;
    // Whether node stands below this control (also inside its template).
    bool isAncestorOf(const BaseNode* node) const;
    // Removes the template root and lets it go.
    void releaseTemplateRoot();
    // A new, empty template root on the given scene manager.
    void createTemplateRoot(SceneManager* manager);

private:
    // The end of a press: its "Press" state was reached.
    void completePress();
    bool subtreeContains(const BaseNode* node) const;

    NameId defaultFocusObject;
    NameId navLeftObjectName;
    NameId navRightObjectName;
    NameId navDownObjectName;
    NameId navUpObjectName;
    NameId templateName;
    ControlNode* templateRoot = nullptr;
    BaseNode* focusedChild = nullptr;
    bool wantFocus = true;
    bool focused = false;
    bool enabled = true;
    bool hoverTrack = true;
    bool hovered = false;
    bool isFocusOnHoverSet = false;
    bool pressed = false;
    bool pressPending = false;
    s32 pressMode = 0;
};

} // namespace engine
