/*
 * Turns what the map decides about a level into states of nested nodes: the button itself, the
 * marker's background with its inner layer, the number and the arrows. Two paths write those
 * states. The mark, rating and visibility methods are called from outside when the level's
 * standing changes, while hover and focus changes arrive through refreshLook, which derives the
 * look from the enabled, selected, hovered and current flags. Both paths write the button's own
 * state and the inner layer, so the later call decides what shows.
 */
#include "game/map/GMapLocationButton.h"

#include "engine/scene/Animator.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

struct LocationNames {
    NameId levelMarker{"LevelMarker"};
    NameId arrows{"Arrows"};
    NameId bg{"Bg"};
    NameId bg2{"Bg2"};
    NameId text{"Text"};
    NameId normal{"Normal"};
    NameId normalHover{"NormalHover"};
    NameId passed{"Passed"};
    NameId locked{"Locked"};
    NameId selected{"Selected"};
    NameId unableHover{"UnableHover"};
    NameId firstPassed{"FirstPassed"};
    NameId firstEnabled{"FirstEnabled"};
    NameId current{"Current"};
    NameId currentHover{"CurrentHover"};
    NameId ratingBronze{"RatingBronze"};
    NameId ratingSilver{"RatingSilver"};
    NameId ratingGold{"RatingGold"};
    NameId show{"Show"};
    NameId hide{"Hide"};
};

const LocationNames& names()
{
    static const LocationNames n;
    return n;
}

void setOn(BaseNode* node, NameId state)
{
    if (node)
        node->setState(state);
}

void playOn(BaseNode* node, NameId state)
{
    if (node)
        node->playStateAnimator(state);
}

// Plays "Show" or "Hide" on the node, unless it already runs that state; a
// running first-pass animation ends first and leads into it.
void showOrHide(BaseNode* node, bool hide)
{
    if (!node)
        return;
    const LocationNames& n = names();
    const NameId wanted = hide ? n.hide : n.show;
    Animator* running = node->getCurrentStateAnimator();
    if (running && running->getName() == n.firstPassed && running->getRunningCount() > 0) {
        running->setNextState(wanted);
        return;
    }
    // Highlighting repeats with mouse moves; replaying a state that is already on would restart
    // its animation.
    if (running && running->getName() == wanted)
        return;
    node->playStateAnimator(wanted);
}

} // namespace

s32 getLevelDistrict(s32 levelIndex)
{
    // Ends are exclusive: index 7 fails 7 < 7 and passes 7 < 15, so it lies in district 1. The
    // map's cloud thresholds repeat the first four values and have to change with them.
    static const s32 Ends[5] = {7, 15, 23, 31, 999};
    if (levelIndex < 0)
        return 0;
    for (s32 i = 0; i < 5; ++i) {
        if (levelIndex < Ends[i])
            return i;
    }
    return 0;
}

GMapLocationButton::GMapLocationButton(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

GMapLocationButton::~GMapLocationButton() = default;

const PropertyTable& GMapLocationButton::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(ButtonNode::getClassPropertyTable())
                                           .add<&GMapLocationButton::associatedLevelName>("AssociatedLevelName",
                                                                                           core::stringc());
    return table;
}

void GMapLocationButton::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    ButtonNode::copyFrom(source, sceneManager);
    if (GMapLocationButton* other = nodeCast<GMapLocationButton>(source))
        associatedLevelName = other->associatedLevelName;
}

void GMapLocationButton::setEnabled(bool enable)
{
    ButtonNode::setEnabled(enable);
}

void GMapLocationButton::applyTemplate()
{
    ButtonNode::applyTemplate();
    const LocationNames& n = names();
    // The base call may have filled the template anew, so the two children are looked up after it,
    // not before.
    levelMarker = nodeCast<ControlNode>(findChild(n.levelMarker, 1));
    arrows = findChild(n.arrows, 1);
}

void GMapLocationButton::bindMarkerParts()
{
    const LocationNames& n = names();
    levelMarker = nodeCast<ControlNode>(findChild(n.levelMarker, 1));
    arrows = findChild(n.arrows, 1);
}

BaseNode* GMapLocationButton::getMarkerBg() const
{
    // Marker, template root, Bg: a null at one step ends the chain in null, and the getters for
    // Bg2 and the text build on this one.
    ControlNode* root = levelMarker ? levelMarker->getTemplateRoot() : nullptr;
    return root ? root->findChild(names().bg, 1) : nullptr;
}

BaseNode* GMapLocationButton::getMarkerBg2() const
{
    BaseNode* bg = getMarkerBg();
    return bg ? bg->findChild(names().bg2, 1) : nullptr;
}

TextNode* GMapLocationButton::getMarkerText() const
{
    BaseNode* bg = getMarkerBg();
    return bg ? nodeCast<TextNode>(bg->findChild(names().text, 1)) : nullptr;
}

void GMapLocationButton::setLocationText(const core::stringw& value)
{
    setText(value);
    if (TextNode* markerText = getMarkerText())
        markerText->setText(value);
}

// ---- The states the map drives -----------------------------------------------------

void GMapLocationButton::markPassed()
{
    setState(names().passed);
    playOn(getMarkerText(), names().normal);
}

void GMapLocationButton::markFirstPassed()
{
    setState(names().firstPassed);
    playOn(getMarkerBg(), names().firstPassed);
    playOn(getMarkerText(), names().normal);
}

void GMapLocationButton::markFirstEnabled()
{
    // The button itself takes Locked even though the level has just opened; the opening shows on
    // the inner layer and the number.
    setState(names().locked);
    playOn(getMarkerBg2(), names().firstEnabled);
    playOn(getMarkerText(), names().firstEnabled);
}

// Writes the inner layer's state, so a medal or a first-enabled animation has to be set after this
// call to show.
void GMapLocationButton::setCurrent(bool flag)
{
    current = flag;
    setState(names().locked);
    const NameId state = flag ? names().current : names().passed;
    playOn(getMarkerBg2(), state);
    setOn(getMarkerBg2(), state);
    playOn(getMarkerText(), names().normal);
}

void GMapLocationButton::markLocked()
{
    setState(names().locked);
    setOn(getMarkerBg(), names().locked);
    playOn(getMarkerText(), names().locked);
}

void GMapLocationButton::setRatingBronze() { setOn(getMarkerBg2(), names().ratingBronze); }
void GMapLocationButton::setRatingSilver() { setOn(getMarkerBg2(), names().ratingSilver); }
void GMapLocationButton::setRatingGold() { setOn(getMarkerBg2(), names().ratingGold); }

void GMapLocationButton::setMarkerVisibility(bool hideMarker, bool hideArrowsWhenSelected)
{
    showOrHide(getMarkerBg(), hideMarker);
    // The second flag can only add hiding: (false, true) shows the marker without its arrows,
    // (true, false) hides both.
    showOrHide(arrows, hideArrowsWhenSelected ? true : hideMarker);
}

// ---- The look from the control's flags -----------------------------------------------

void GMapLocationButton::playHoverState() { refreshLook(); }
void GMapLocationButton::playFocusState() { refreshLook(); }

void GMapLocationButton::refreshLook()
{
    if (inHiddenDistrict)
        return;
    const LocationNames& n = names();
    const bool hover = isHovered();
    // A disabled button changes its own state alone, so the marker keeps the look it was given by
    // markLocked.
    if (!isEnabled()) {
        setState(hover ? n.unableHover : n.normal);
        return;
    }
    // Selection without the mouse gives the button Selected, yet the inner layer takes the hover
    // state in both cases.
    if (selected || hover) {
        setState(hover ? n.normalHover : n.selected);
        setOn(getMarkerBg2(), current ? n.currentHover : n.normalHover);
        return;
    }
    setState(n.normal);
    setOn(getMarkerBg2(), current ? n.current : n.normal);
}

} // namespace game
