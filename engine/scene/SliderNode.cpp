// SliderNode
//   - construction, identity and reflection
//   - value and knob
//   - mouse, keys and step buttons
//   - templates and copying

#include "engine/scene/SliderNode.h"

#include "engine/core/KeyCodes.h"
#include "engine/scene/ControlParts.h"

#include <cmath>

namespace engine {

namespace {

// A page-sized knob is never shorter than this, in pixels.
const f32 MinimumPageKnob = 25.f;


} // namespace

// ---- Construction, identity and reflection ------------------------------------

SliderNode::SliderNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

SliderNode::~SliderNode() = default;

// The table extends the control's own. The three range values load through separate functions and
// are marked as copied by the class, which copyFrom does by taking the range whole; deltaValue and
// knobType are bound straight to their fields.
const PropertyTable& SliderNode::getClassPropertyTable()
{
    // The range as a file or a copy holds it, unchecked.
    static const PropertyTable table = PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
                                           .add<&SliderNode::setMinValue, &SliderNode::getMinValue>("MinValue", 0.f)
                                           .loadedThrough<&SliderNode::loadMinValue>()
                                           .copiedByClass()
                                           .add<&SliderNode::setMaxValue, &SliderNode::getMaxValue>("MaxValue", 100.f)
                                           .loadedThrough<&SliderNode::loadMaxValue>()
                                           .copiedByClass()
                                           .add<&SliderNode::setValue, &SliderNode::getValue>("Value", 50.f)
                                           .loadedThrough<&SliderNode::loadValue>()
                                           .copiedByClass()
                                           .add<&SliderNode::deltaValue>("DeltaValue", 5.f)
                                           .add<&SliderNode::knobType>("KnobType", 0);
    return table;
}

const EventMap& SliderNode::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(ControlNode::getEventMap())
                                    .on<&SliderNode::onButtonPressPreview>()
                                    .on<&SliderNode::onButtonPressed>();
    return map;
}

// ---- Value and knob -------------------------------------------------------------

void SliderNode::setMinValue(f32 x)
{
    // The knob is placed again only when the range reports a change.
    if (range.setMin(x))
        updateKnob();
}

void SliderNode::setMaxValue(f32 x)
{
    if (range.setMax(x))
        updateKnob();
}

void SliderNode::setValue(f32 x)
{
    // Posts no event: only the input handlers below report a change, so a value set by code moves
    // the knob silently.
    range.set(x);
    updateKnob();
}

void SliderNode::setPageSize(f32 size)
{
    pageSize = size;
    updateKnob();
}

bool SliderNode::isHorizontal() const
{
    // A square area counts as horizontal. Without an area the answer is false, so a caller must
    // test slidingArea before taking false to mean vertical.
    return slidingArea && slidingArea->getBounds().Y <= slidingArea->getBounds().X;
}

namespace {

// The part of the range one page covers, at most 1.
f32 pageFraction(const ValueRange& range, f32 pageSize)
{
    // An empty or reversed range, or a bound that is no number, ends here, which keeps the
    // division below from dividing by zero.
    if (!(range.maxValue > range.minValue))
        return 0.f;
    // A page of 25 in a range from 0 to 100 gives 0.25; a page of 150 gives 1.5 and is cut to 1.
    const f32 p = pageSize / (range.maxValue - range.minValue);
    return p < 1.f ? p : 1.f;
}

} // namespace

// Places the knob for the current value, in one of three ways by knobType. It is called after
// every change of range, page or template and does nothing while the area or the knob is missing.
void SliderNode::updateKnob()
{
    if (!slidingArea || !knob)
        return;
    const core::vector3df& areaAt = slidingArea->getPosition();
    const core::vector3df& area = slidingArea->getBounds();
    const core::vector3df& knobAt = knob->getPosition();
    const core::vector3df& size = knob->getBounds();
    const f32 t = range.fraction();
    const f32 p = pageFraction(range, pageSize);
    const bool horizontal = area.Y <= area.X;
    f32 kx = knobAt.X;
    f32 ky = knobAt.Y;
    f32 kw = size.X;
    f32 kh = size.Y;
    switch (knobType) {
    // The knob keeps its size and slides. In an area 200 long with a knob of 20, no page and t
    // 0.5, it is put (200 - 20) * 0.5 = 90 past the start. A page covering the whole range (p of
    // 1) would divide by zero, so the knob then rests at the start.
    case 0:
        // With a page, t runs up to 1 - p: the knob still travels over the
        // whole free length.
        if (horizontal)
            kx = p == 1.f ? areaAt.X : areaAt.X + (area.X - kw) * t / (1.f - p);
        else
            ky = p == 1.f ? areaAt.Y : areaAt.Y + (area.Y - kh) * t / (1.f - p);
        break;
    // The knob works as a filling bar: it starts at the area's edge and its length follows t, so
    // an area of 200 with t 0.25 shows 50.
    case 1:
        if (horizontal) {
            kx = areaAt.X;
            kw = area.X * t;
        } else {
            ky = areaAt.Y;
            kh = area.Y * t;
        }
        break;
    // The knob's length shows the page: with p 0.25 an area of 200 gives 50, while p 0.1 gives 20
    // and is raised to the minimum of 25.
    case 2:
        if (horizontal) {
            kx = areaAt.X + area.X * t;
            kw = std::max(p * area.X, MinimumPageKnob);
        } else {
            ky = areaAt.Y + area.Y * t;
            kh = std::max(p * area.Y, MinimumPageKnob);
        }
        break;
    // Any other type leaves the knob where the template put it, at its own size.
    default:
        return;
    }
    // The position is rounded to the nearest whole number, 90.5 to 91; the size is not.
    knob->setPosition(core::vector3df(std::floor(kx + 0.5f), std::floor(ky + 0.5f), knobAt.Z));
    knob->setBounds(core::vector3df(kw, kh, size.Z));
}

// The reverse of updateKnob: finds the value that belongs to a point given in the same space as
// the area's absolute transform. A point outside the area changes nothing, so a drag that leaves
// the area keeps the last value.
void SliderNode::setValueFromPoint(const core::vector2df& point)
{
    if (!slidingArea || !knob)
        return;
    // The inverse below is taken from the absolute transform, which would still describe the old
    // place if it were not renewed first.
    if (slidingArea->isTransformDirty())
        slidingArea->updateAbsoluteTransform();
    if (slidingArea->isColorDirty())
        slidingArea->updateAbsoluteColor();
    core::matrix4 inverse;
    // A transform without an inverse, such as a scale of zero, offers no way back to the area's
    // own space, so the value stays.
    if (!slidingArea->getAbsoluteTransform().getInverse(inverse))
        return;
    core::vector3df local(point.X, point.Y, 0.f);
    inverse.transformVect(local);
    const core::vector3df& area = slidingArea->getBounds();
    // Written so that a point made no number misses as well.
    if (!(local.X >= 0.f && local.X <= area.X && local.Y >= 0.f && local.Y <= area.Y))
        return;
    const bool horizontal = area.Y <= area.X;
    const f32 length = horizontal ? area.X : area.Y;
    const f32 knobLength = horizontal ? knob->getBounds().X : knob->getBounds().Y;
    const f32 at = horizontal ? local.X : local.Y;
    const f32 span = range.maxValue - range.minValue;
    // Starting from the current value means that an unknown knobType, or a bar in an area of no
    // length, sets the value it already has.
    f32 next = range.value;
    switch (knobType) {
    case 0:
    case 2: {
        const f32 p = pageFraction(range, pageSize);
        // The knob's middle goes to the point, so half its length is taken off to get its leading
        // edge.
        const f32 e = at - knobLength / 2.f;
        f32 f;
        // Both ends are tested before the division. When the knob is as long as the area or
        // longer, one of the two tests holds, so the divisor is never zero. With an area of 200, a
        // knob of 20, no page and a point at 100, the edge is 90 and f is 90 / 180 = 0.5, the
        // middle of the range.
        if (e <= 0.f)
            f = 0.f;
        else if (e >= length - knobLength)
            f = 1.f;
        else
            f = e * (1.f - p) / (length - knobLength);
        next = range.minValue + span * f;
        break;
    }
    case 1:
        // The bar's end goes straight to the point: 50 of 200 in a range from 0 to 100 gives 25.
        if (length > 0.f)
            next = range.minValue + span * at / length;
        if (next < range.minValue)
            next = range.minValue;
        // Leaves room for a full page: with a page of 20 and a maximum of 100, a point at 95 gives
        // 80.
        if (next + pageSize > range.maxValue)
            next = range.maxValue - pageSize;
        break;
    default:
        break;
    }
    setValue(next);
}

// ---- Mouse, keys and step buttons ------------------------------------------------

void SliderNode::reportChange(f32 before)
{
    // The handlers pass the value from before their change. Comparing it with the result means
    // that a move the range did not follow posts nothing.
    if (range.value == before)
        return;
    RefPtr<CEvent> changed(new CEventValueChanged(this));
    postEventToParent(EEP_SELF_THEN_UP, changed.get());
}

// The control must accept the press before the value moves. The slider holds itself because the
// posted change may lead a listener to release it; the other input handlers do so for the same
// reason.
bool SliderNode::onMouseDown(CEventInputMouseLeftButtonDown* event)
{
    RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    if (!ControlNode::onMouseDown(event))
        return false;
    const f32 before = range.value;
    setValueFromPoint(core::vector2df(f32(event->getX()), f32(event->getY())));
    reportChange(before);
    return true;
}

bool SliderNode::onMouseMove(CEventInputMouseMove* event)
{
    RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    if (!ControlNode::onMouseMove(event))
        return false;
    // Only a move with the press still held drags the knob; plain hovering goes no further than
    // the control.
    if (isPressed()) {
        const f32 before = range.value;
        setValueFromPoint(core::vector2df(f32(event->getX()), f32(event->getY())));
        reportChange(before);
    }
    return true;
}

bool SliderNode::onKeyDown(CEventInputKeyDown* event)
{
    RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    const f32 before = range.value;
    const s32 key = event->getVirtualKey();
    bool handled = false;
    // Home and End count as handled even when the value is already at that bound, unlike the
    // arrows.
    if (key == KEY_HOME || key == KEY_END) {
        setValue(key == KEY_HOME ? range.minValue : range.maxValue);
        handled = true;
    } else if (slidingArea) {
        // Each arrow of the slider's axis moves towards one bound; at that
        // bound the key is left to the focus navigation.
        const bool horizontal = isHorizontal();
        f32 step = 0.f;
        if (horizontal && key == KEY_LEFT)
            step = -deltaValue;
        else if (horizontal && key == KEY_RIGHT)
            step = deltaValue;
        else if (!horizontal && key == KEY_UP)
            step = deltaValue;
        else if (!horizontal && key == KEY_DOWN)
            step = -deltaValue;
        // The sign of the step picks the bound, not the key, so a negative deltaValue is checked
        // against the right end too. At value 100 of 100 a step of 5 is at the bound, and the key
        // goes on to the control.
        const bool atBound = step < 0.f ? range.value <= range.minValue : range.value >= range.maxValue;
        // An arrow across the axis, or a deltaValue of 0, leaves step at 0 and the key unhandled.
        if (step != 0.f && !atBound) {
            setValue(range.value + step);
            handled = true;
        }
    }
    reportChange(before);
    return handled || ControlNode::onKeyDown(event);
}

bool SliderNode::onButtonPressed(CEventNodePressed* event)
{
    RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    const f32 before = range.value;
    const ControlNode* sender = event->getControl();
    // The sender is tested for null first, since a missing button would otherwise match an event
    // without a control.
    if (sender && prevButton == sender)
        setValue(range.value - deltaValue);
    else if (sender && nextButton == sender)
        setValue(range.value + deltaValue);
    reportChange(before);
    // False even after a step, so the press is not used up here and others can still react to it.
    return false;
}

// Offers the event in a fixed order: the control's own routing, then the two step buttons, then
// the sliding area. The first two end the routing when they handle it, so a press on a button does
// not reach the area.
bool SliderNode::routeToChildren(u32 phase, CEvent* event)
{
    if (!event || keepsInputFromChildren(event))
        return false;
    RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    if (ControlNode::routeToChildren(phase, event))
        return true;
    core::array<BaseNode*> buttons;
    buttons.push_back(prevButton.get());
    buttons.push_back(nextButton.get());
    if (deliverToParts(phase, event, buttons))
        return true;
    core::array<BaseNode*> area;
    area.push_back(slidingArea.get());
    // Moves and presses over the area are the slider's own.
    const u32 type = event->getTypeId();
    // The area receives the event whatever its type, because the call stands first. For moves and
    // left presses its answer is dropped and false returned, which leaves them to onMouseMove and
    // onMouseDown.
    return deliverToParts(phase, event, area) && type != EET_INPUT_MOUSE_MOVE &&
           type != EET_INPUT_MOUSE_LEFT_BUTTON_DOWN;
}

// ---- Templates and copying -----------------------------------------------------------

void SliderNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    RefPtr<SliderNode> self = RefPtr<SliderNode>::share(this);
    ControlNode::applyTemplate();
    const ControlPartNames& parts = controlParts();
    // The parts can be looked up only after the control has applied its template, and they replace
    // those of the former one.
    slidingArea = findTemplatePart(*this, parts.slidingArea);
    knob = findTemplatePart(*this, parts.knob);
    nextButton = findTemplatePart(*this, parts.nextButton);
    prevButton = findTemplatePart(*this, parts.prevButton);
    // Comes last because it needs the new area and knob; until then the knob stands where the
    // template drew it.
    updateKnob();
}

void SliderNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    // Held for the whole copy, since the range is read from the source only after the control's
    // part is done.
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    ControlNode::copyFrom(source, sceneManager);
    // Bounds and value are taken together, so no setter checks one against an old other. A source
    // that is no slider leaves the range as it is.
    if (SliderNode* slider = nodeCast<SliderNode>(source))
        range = slider->range;
}


} // namespace engine
