#pragma once
// SliderNode: a value between MinValue and MaxValue (0 and 100, 50 at the
// start) shown by a knob inside a sliding area, both direct children of
// the template root ("SlidingArea", "Knob"), with step buttons beside them
// ("PrevButton", "NextButton"): bound again (and grabbed) each time the
// template is applied. The slider is horizontal when its sliding area is
// at least as wide as high, else vertical.
//
// The player changes the value by pressing or dragging in the sliding area
// (the point maps to a value along the axis), by the step buttons and by
// the keys Home, End and the arrows of the slider's axis (DeltaValue per
// step, 5 by default; up adds on a vertical slider); every such change is
// posted to the parent as CEventValueChanged. Setting the value from code posts
// nothing. The setters keep MinValue < MaxValue and the value between them;
// loading and copying store what they are given.
//
// KnobType says how the knob shows the value: 0 it keeps its size and
// moves over the free length, 1 it is stretched from the area's start to
// the value, 2 it is sized to the page (at least 25 pixels) and moves;
// other values leave the knob alone. The page size (0 by default) is the
// part of the range one page covers: the list that uses the slider as its
// scroll bar sets it to its visible lines. Class name "SliderNode", type
// id 16.

#include "engine/scene/ControlNode.h"
#include "engine/scene/ValueRange.h"

namespace engine {

class SliderNode : public NodeClass<SliderNode, ControlNode> {
public:
    static constexpr u32 TYPE_ID = ENT_SLIDER_NODE;
    static constexpr char CLASS_NAME[] = "SliderNode";

    SliderNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~SliderNode() override;

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    void applyTemplate() override;
    bool onMouseMove(CEventInputMouseMove* event) override;
    bool onMouseDown(CEventInputMouseLeftButtonDown* event) override;
    bool onKeyDown(CEventInputKeyDown* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override { return ControlNode::onKeyUp(event); }

    // The press preview of a step button goes on to the parent.
    virtual bool onButtonPressPreview(CEventNodePressedPreview* event) { return false; }
    // A step button's press moves the value; the event goes on to the
    // parent too.
    virtual bool onButtonPressed(CEventNodePressed* event);

    // The control's children, then the step buttons, then the sliding area
    // (which cannot take mouse moves and presses from the slider).
    bool routeToChildren(u32 phase, CEvent* event) override;

    static const PropertyTable& getClassPropertyTable();
    static const EventMap& getEventMap();

    // Ignored unless below MaxValue; raises the value to it.
    void setMinValue(f32 value);
    // Ignored unless above MinValue; lowers the value to it.
    void setMaxValue(f32 value);
    // Clamped to the range.
    void setValue(f32 value);
    void setPageSize(f32 size);
    f32 getMinValue() const { return range.minValue; }
    f32 getMaxValue() const { return range.maxValue; }
    f32 getValue() const { return range.value; }
    f32 getPageSize() const { return pageSize; }
    f32 getDeltaValue() const { return deltaValue; }
    void setDeltaValue(f32 delta) { deltaValue = delta; }
    s32 getKnobType() const { return knobType; }
    void setKnobType(s32 type) { knobType = type; }

    // Places and sizes the knob for the value; nothing without both the
    // sliding area and the knob.
    void updateKnob();
    // Sets the value for a point in scene coordinates inside the sliding
    // area (its edges included); a point outside changes nothing.
    void setValueFromPoint(const core::vector2df& point);

    BaseNode* getSlidingArea() const { return slidingArea.get(); }
    BaseNode* getKnob() const { return knob.get(); }
    BaseNode* getPrevButton() const { return prevButton.get(); }
    BaseNode* getNextButton() const { return nextButton.get(); }

private:
    void loadMinValue(f32 x) { range.minValue = x; }
    void loadMaxValue(f32 x) { range.maxValue = x; }
    void loadValue(f32 x) { range.value = x; }
    bool isHorizontal() const;
    // Posts CEventValueChanged to the parent when the value differs from before.
    void reportChange(f32 before);

    RefPtr<BaseNode> slidingArea;
    RefPtr<BaseNode> knob;
    RefPtr<BaseNode> nextButton;
    RefPtr<BaseNode> prevButton;
    ValueRange range;
    f32 pageSize = 0.f;
    f32 deltaValue = 5.f;
    s32 knobType = 0;
};

} // namespace engine
