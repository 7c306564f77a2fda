#pragma once
// The parts that standard controls bind among the direct children of their
// template root, by name, each time their template is applied.

#include "engine/scene/ControlNode.h"

namespace engine {

// The part names, interned on first use.
struct ControlPartNames {
    NameId element{"Element"};
    NameId prevButton{"PrevButton"};
    NameId nextButton{"NextButton"};
    NameId slider{"Slider"};
    NameId slidingArea{"SlidingArea"};
    NameId knob{"Knob"};
    NameId text{"Text"};
    NameId image{"Image"};
    NameId checkBox{"CheckBox"};
    NameId cursor{"Cursor"};
};
const ControlPartNames& controlParts();

// The direct child of that name of the control's template root, held; null
// without a template root or such a child.
RefPtr<BaseNode> findTemplatePart(const ControlNode& control, NameId name);

// Delivers the event to each part in order that takes its category, until
// one handles it; the parts are held meanwhile.
bool deliverToParts(u32 phase, CEvent* event, const core::array<BaseNode*>& parts);

} // namespace engine
