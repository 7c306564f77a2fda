#pragma once
// BaseProgressBarNode: the control base of everything that shows a value
// between a minimum and a maximum (0, 100 and 50 at the start). Its setters
// keep the range in order (ValueRange.h) and call updateProgress after
// every accepted change, also when the value stays the same; loading and
// copying store the values as given, without it. It draws nothing itself
// and cannot be cloned: only classes derived from it make copies. Type id
// 14; it is not registered by name.
//
// ProgressBarNode: the standard bar. Its template's direct children
// "SlidingArea" (the full extent of the bar) and "Knob" are bound again
// (and grabbed) each time the template is applied; with KnobType 1 the knob
// is stretched from the area's start over the part the value covers, along
// the area's longer side (horizontal when it is at least as wide as high).
// Other knob types leave the knob alone. Class name "ProgressBarNode",
// type id 15.

#include "engine/scene/ControlNode.h"
#include "engine/scene/ValueRange.h"

namespace engine {

class BaseProgressBarNode : public ClassIdentity<BaseProgressBarNode, ControlNode> {
public:
    static constexpr u32 TYPE_ID = ENT_BASE_PROGRESS_BAR_NODE;
    static constexpr char CLASS_NAME[] = "BaseProgressBarNode";

    BaseProgressBarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    // Null: a plain base bar cannot be cloned.
    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override { return nullptr; }
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;

    // Moves or resizes the bar's visuals for the value; nothing here.
    virtual void updateProgress() {}

    static const PropertyTable& getClassPropertyTable();

    // Ignored unless below the maximum.
    void setMinValue(f32 value);
    // Ignored unless above the minimum.
    void setMaxValue(f32 value);
    // Clamped to the range.
    void setValue(f32 value);
    f32 getMinValue() const { return range.minValue; }
    f32 getMaxValue() const { return range.maxValue; }
    f32 getValue() const { return range.value; }

protected:
    const ValueRange& getRange() const { return range; }

private:
    void loadMinValue(f32 x) { range.minValue = x; }
    void loadMaxValue(f32 x) { range.maxValue = x; }
    void loadValue(f32 x) { range.value = x; }

    ValueRange range;
};

class ProgressBarNode : public NodeClass<ProgressBarNode, BaseProgressBarNode> {
public:
    static constexpr u32 TYPE_ID = ENT_PROGRESS_BAR_NODE;
    static constexpr char CLASS_NAME[] = "ProgressBarNode";

    ProgressBarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void applyTemplate() override;
    void updateProgress() override;

    static const PropertyTable& getClassPropertyTable();

    s32 getKnobType() const { return knobType; }
    void setKnobType(s32 type) { knobType = type; }
    BaseNode* getSlidingArea() const { return slidingArea.get(); }
    BaseNode* getKnob() const { return knob.get(); }

private:
    RefPtr<BaseNode> slidingArea;
    RefPtr<BaseNode> knob;
    s32 knobType = 0;
};

} // namespace engine
