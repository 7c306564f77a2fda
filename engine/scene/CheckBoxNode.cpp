/*
 * Keeps a checked flag and turns it, together with the enabled, focused and hovered flags, into
 * the name of one visual state. Presses, property writes and template changes end in
 * playCheckState, which reads the flags afresh, so a flag has to change before the state is
 * played. Hover changes go through playHoverState, which has separate states for the moment the
 * hover ends.
 */
#include "engine/scene/CheckBoxNode.h"

namespace engine {

const CheckBoxStateNames& checkBoxStates()
{
    static const CheckBoxStateNames names;
    return names;
}

// Gives one step of the chain per call: FocusCheckKillHover leads to FocusCheck, then NormalCheck,
// then an empty name. A checked state thus never falls back to an unchecked look.
NameId checkBoxStateFallback(NameId state)
{
    const CheckBoxStateNames& s = checkBoxStates();
    if (state == s.normalCheck)
        return NameId();
    if (state == s.focusCheck || state == s.normalCheckDisable || state == s.normalCheckHover ||
        state == s.normalCheckKillHover)
        return s.normalCheck;
    if (state == s.focusCheckDisable || state == s.focusCheckKillHover)
        return s.focusCheck;
    // Gives up the focus before the hover, unlike the other focused states, which lead to
    // FocusCheck.
    if (state == s.focusCheckHover)
        return s.normalCheckHover;
    return controlStateFallback(state);
}

CheckBoxNode::CheckBoxNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    setFocusOnHover(true);
}

const PropertyTable& CheckBoxNode::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(ButtonNode::getClassPropertyTable())
                                           .add<&CheckBoxNode::setChecked, &CheckBoxNode::checkedFlag>("IsChecked", false)
                                           // A copy takes the flag without playing its state.
                                           .copiedByClass();
    return table;
}

// Plays the state even when the flag keeps its value, and posts no event; press does that.
void CheckBoxNode::setChecked(bool checked)
{
    checkedFlag = checked;
    playCheckState();
}

bool CheckBoxNode::press()
{
    RefPtr<CheckBoxNode> self = RefPtr<CheckBoxNode>::share(this);
    // A press the base refuses leaves the flag as it was and posts nothing.
    if (!ControlNode::press())
        return false;
    checkedFlag = !checkedFlag;
    playCheckState();
    RefPtr<CEvent> changed(new CEventValueChanged(this));
    postEventToParent(EEP_SELF_THEN_UP, changed.get());
    return true;
}

void CheckBoxNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    ButtonNode::applyTemplate();
    playCheckState();
}

// Checked and unchecked boxes share this state; the flag shows again once playCheckState runs.
void CheckBoxNode::playPressState()
{
    setCheckState(controlStates().press);
}

void CheckBoxNode::playHoverState()
{
    // A disabled box keeps the state it has when the hover changes.
    if (!isEnabled())
        return;
    const CheckBoxStateNames& c = checkBoxStates();
    const ControlStateNames& s = controlStates();
    const bool focus = isFocused();
    if (isHovered()) {
        if (checkedFlag)
            setCheckState(focus ? c.focusCheckHover : c.normalCheckHover);
        else
            setCheckState(focus ? s.focusHover : s.normalHover);
    } else if (checkedFlag) {
        setCheckState(focus ? c.focusCheckKillHover : c.normalCheckKillHover);
    } else {
        setCheckState(focus ? s.focusKillHover : s.normalKillHover);
    }
}

// Serves both gaining and losing the focus, as the flag is read at the time of the call.
void CheckBoxNode::playFocusState()
{
    playCheckState();
}

// Disabled is tested first and ignores the hover: a checked, focused, hovered but disabled box
// gets FocusCheckDisable, and FocusCheckHover once enabled.
void CheckBoxNode::playCheckState()
{
    const CheckBoxStateNames& c = checkBoxStates();
    const ControlStateNames& s = controlStates();
    const bool focus = isFocused();
    const bool hover = isHovered();
    if (!isEnabled()) {
        if (checkedFlag)
            setCheckState(focus ? c.focusCheckDisable : c.normalCheckDisable);
        else
            setCheckState(focus ? s.focusDisable : s.normalDisable);
    } else if (checkedFlag) {
        if (focus)
            setCheckState(hover ? c.focusCheckHover : c.focusCheck);
        else
            setCheckState(hover ? c.normalCheckHover : c.normalCheck);
    } else if (focus) {
        setCheckState(hover ? s.focusHover : s.focus);
    } else {
        setCheckState(hover ? s.normalHover : s.normal);
    }
}

void CheckBoxNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    // The source is read again after the base copy, so it is held until then.
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    ButtonNode::copyFrom(source, sceneManager);
    // A source of another type leaves the flag unchanged.
    if (CheckBoxNode* box = nodeCast<CheckBoxNode>(source))
        checkedFlag = box->checkedFlag;
}

} // namespace engine
