#pragma once
// CheckBoxNode: a button that toggles its checked flag on every press and
// shows the flag through a family of visual states of its own
// ("NormalCheck", "FocusCheck", "NormalCheckHover" ... for a checked box,
// the control's states for an unchecked one); a child without an animator
// for a check state tries the check-box fallback, then the control's. A
// press tells the parent of the change (CEventValueChanged) at the next tick, and
// completes like any button's: the check state that follows "Press" at once
// counts as finishing it. The held look ("Pressed") is not used. Unchecked
// by default. Class name "CheckBoxNode", type id 11.

#include "engine/scene/ButtonNode.h"

namespace engine {

// The check-box states, interned on first use.
struct CheckBoxStateNames {
    NameId normalCheck{"NormalCheck"};
    NameId focusCheck{"FocusCheck"};
    NameId normalCheckDisable{"NormalCheckDisable"};
    NameId focusCheckDisable{"FocusCheckDisable"};
    NameId normalCheckHover{"NormalCheckHover"};
    NameId normalCheckKillHover{"NormalCheckKillHover"};
    NameId focusCheckHover{"FocusCheckHover"};
    NameId focusCheckKillHover{"FocusCheckKillHover"};
};
const CheckBoxStateNames& checkBoxStates();

// The check-box fallback, then the control's.
NameId checkBoxStateFallback(NameId state);

class CheckBoxNode : public NodeClass<CheckBoxNode, ButtonNode> {
public:
    static constexpr u32 TYPE_ID = ENT_CHECK_BOX_NODE;
    static constexpr char CLASS_NAME[] = "CheckBoxNode";

    CheckBoxNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    // A press also toggles the flag and tells the parent.
    bool press() override;
    void applyTemplate() override;
    void playPressState() override;
    void playCurrentState() override {}
    void playPressedState() override {}
    void playHoverState() override;
    void playFocusState() override;

    // The state of the flags (checked, enabled, focused, hovered).
    virtual void playCheckState();

    static const PropertyTable& getClassPropertyTable();

    void setChecked(bool checked);
    bool isChecked() const { return checkedFlag; }

private:
    void setCheckState(NameId state) { setState(state, &checkBoxStateFallback); }

    bool checkedFlag = false;
};

} // namespace engine
