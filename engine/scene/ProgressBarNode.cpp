// BaseProgressBarNode and ProgressBarNode
//   - the base bar: identity, range and copying
//   - the standard bar: identity, template and knob

#include "engine/scene/ProgressBarNode.h"

#include "engine/scene/ControlParts.h"

namespace engine {

// ---- The base bar ------------------------------------------------------------------

BaseProgressBarNode::BaseProgressBarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : ClassIdentity(contentId, parent, sceneManager)
{
}

const PropertyTable& BaseProgressBarNode::getClassPropertyTable()
{
    // Loading goes around the setters because they check each end against the other: a file's
    // range of 200 to 300 would have its minimum refused while the maximum is still 100.
    static const PropertyTable table =
        PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
            // The range as a file or a copy holds it, unchecked.
            .add<&BaseProgressBarNode::setMinValue, &BaseProgressBarNode::getMinValue>("MinValue", 0.f)
            .loadedThrough<&BaseProgressBarNode::loadMinValue>()
            .copiedByClass()
            .add<&BaseProgressBarNode::setMaxValue, &BaseProgressBarNode::getMaxValue>("MaxValue", 100.f)
            .loadedThrough<&BaseProgressBarNode::loadMaxValue>()
            .copiedByClass()
            .add<&BaseProgressBarNode::setValue, &BaseProgressBarNode::getValue>("Value", 50.f)
            .loadedThrough<&BaseProgressBarNode::loadValue>()
            .copiedByClass();
    return table;
}

void BaseProgressBarNode::setMinValue(f32 x)
{
    // setMin reports whether the minimum was accepted; a refused one leaves the visuals alone.
    if (range.setMin(x))
        updateProgress();
}

void BaseProgressBarNode::setMaxValue(f32 x)
{
    if (range.setMax(x))
        updateProgress();
}

void BaseProgressBarNode::setValue(f32 x)
{
    range.set(x);
    // A virtual call, so a derived bar moves its own visuals.
    updateProgress();
}

void BaseProgressBarNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    // Keeps the source alive until its range has been read, whatever the base copy releases.
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    ControlNode::copyFrom(source, sceneManager);
    // Taken over whole, so no end is checked against the old range. A source that is not a
    // progress bar leaves the range as it was.
    if (BaseProgressBarNode* bar = nodeCast<BaseProgressBarNode>(source))
        range = bar->range;
}


// ---- The standard bar ------------------------------------------------------------------

ProgressBarNode::ProgressBarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

const PropertyTable& ProgressBarNode::getClassPropertyTable()
{
    // KnobType is a plain field: a change shows only at the next updateProgress.
    static const PropertyTable table = PropertyTable::derivedFrom(BaseProgressBarNode::getClassPropertyTable())
                                           .add<&ProgressBarNode::knobType>("KnobType", 0);
    return table;
}

void ProgressBarNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    // Holds the node itself, so that it outlives the call even if applying the template drops
    // other references to it.
    RefPtr<ProgressBarNode> self = RefPtr<ProgressBarNode>::share(this);
    // Must come before the search below, which looks for the parts among the children this
    // template brings.
    ControlNode::applyTemplate();
    const ControlPartNames& parts = controlParts();
    slidingArea = findTemplatePart(*this, parts.slidingArea);
    knob = findTemplatePart(*this, parts.knob);
    // The newly bound knob does not reflect the current value yet.
    updateProgress();
}

void ProgressBarNode::updateProgress()
{
    // The setters may call this before a template is applied, or with one that lacks a part.
    if (!slidingArea || !knob || knobType != 1)
        return;
    const f32 t = getRange().fraction();
    const core::vector3df& areaAt = slidingArea->getPosition();
    const core::vector3df& area = slidingArea->getBounds();
    // Starts from the knob's own place and size, so that the other axis keeps what the template
    // gave it.
    core::vector3df at = knob->getPosition();
    core::vector3df size = knob->getBounds();
    // A square area counts as horizontal. With an area 200 wide and 20 high and a value of 25
    // between 0 and 100, the knob becomes 50 wide.
    if (area.Y <= area.X) {
        size.X = area.X * t;
        at.X = areaAt.X;
    } else {
        size.Y = area.Y * t;
        at.Y = areaAt.Y;
    }
    knob->setBounds(size);
    knob->setPosition(at);
}

} // namespace engine
