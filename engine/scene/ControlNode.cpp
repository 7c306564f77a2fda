// ControlNode
//   - visual states and their fallback
//   - construction, identity and reflection
//   - drawing, hit tests and states with the template root
//   - hover, focus and press protocols
//   - visual state selection
//   - mouse and keys
//   - templates
//   - copying

#include "engine/scene/ControlNode.h"

#include "engine/core/EventPool.h"
#include "engine/core/KeyCodes.h"
#include "engine/core/Properties.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace engine {

// ---- Visual states and their fallback ------------------------------------------

const ControlStateNames& controlStates()
{
    static const ControlStateNames names;
    return names;
}

// Gives one step of the chain and ends with an empty name. "FocusDisable" leads to
// "NormalDisable", then "Normal", then nothing. No state leads back to itself, so repeated lookups
// end after three steps at most. "NormalHover" has no replacement, unlike "NormalKillHover".
NameId controlStateFallback(NameId state)
{
    const ControlStateNames& s = controlStates();
    if (state == s.normalKillHover || state == s.focus || state == s.killFocus || state == s.normalDisable)
        return s.normal;
    if (state == s.focusHover)
        return s.normalHover;
    if (state == s.focusKillHover || state == s.press || state == s.pressed || state == s.killPressed)
        return s.focus;
    if (state == s.focusDisable)
        return s.normalDisable;
    return NameId();
}

namespace {

// Posts a notification to the control itself, to climb from it to its scene.
void postToSelf(ControlNode* control, CEvent* event)
{
    // Callers pass a bare new expression and keep no pointer, so this holder keeps the event alive
    // through the call and lets it go on return.
    RefPtr<CEvent> held(event);
    control->postEvent(control, EEP_SELF_THEN_UP, event);
}

} // namespace

// ---- Construction, identity and reflection -----------------------------------

ControlNode::ControlNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // Keyboard input is left out here on purpose: setFocused adds that bit with the focus and
    // takes it away again.
    eventMask |= EEC_MOUSE | EEC_NODE;
}

ControlNode::~ControlNode()
{
    releaseTemplateRoot();
}

const PropertyTable& ControlNode::getClassPropertyTable()
{
    // Entries with a setter go through it, so a loaded PressMode gets the same range check as one
    // set in code. The two entries marked copiedByClass are the ones copyFrom assigns by hand; a
    // further entry marked that way needs a line there too.
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&ControlNode::defaultFocusObject>("DefaultFocusObject")
            // The same field as files name it.
            .add<&ControlNode::defaultFocusObject>("DefaultFocusObjectName", NameId())
            .add<&ControlNode::navLeftObjectName>("NavLeftObjectName", NameId())
            .add<&ControlNode::navRightObjectName>("NavRightObjectName", NameId())
            .add<&ControlNode::navDownObjectName>("NavDownObjectName", NameId())
            .add<&ControlNode::navUpObjectName>("NavUpObjectName", NameId())
            // Applied once the control holds everything else; a copy takes
            // the source's template root instead.
            .add<&ControlNode::setTemplateName, &ControlNode::templateName>("TemplateName", NameId())
            .loadedLast()
            .copiedByClass()
            // A copy takes the flag without playing the visual state it selects.
            .add<&ControlNode::setEnabled, &ControlNode::enabled>("Enabled", true)
            .copiedByClass()
            .add<&ControlNode::setPressMode, &ControlNode::pressMode>("PressMode", 0)
            .add<&ControlNode::wantFocus>("WantFocus", true)
            .add<&ControlNode::isFocusOnHoverSet>("IsFocusOnHover", false)
            .savedAlways()
            .add<&ControlNode::hoverTrack>("HoverTrack", true);
    return table;
}

const EventMap& ControlNode::getEventMap()
{
    // The two press requests name their event type because their handlers take a plain CEvent,
    // which doesn't tell the map what to match.
    static const EventMap map = EventMap::derivedFrom(BaseNode::getEventMap())
                                    .on<&ControlNode::onHoverRequest>()
                                    .on<&ControlNode::onUnhoverRequest>()
                                    .on<&ControlNode::onFocusRequest>()
                                    .on<&ControlNode::onUnfocusRequest>()
                                    .on<&ControlNode::onPressRequest>(EET_NODE_PRESS_REQUEST)
                                    .on<&ControlNode::onUnpressRequest>(EET_NODE_UNPRESS_REQUEST)
                                    .on<&ControlNode::onPress>()
                                    .on<&ControlNode::onMouseMove>()
                                    .on<&ControlNode::onMouseDown>()
                                    .on<&ControlNode::onMouseUp>()
                                    .on<&ControlNode::onKeyDown>()
                                    .on<&ControlNode::onKeyUp>();
    return map;
}

void ControlNode::setTemplateName(NameId name)
{
    // The name is stored first because applyTemplate reads it from the field. There is no test for
    // an equal name, so setting the same one again restyles the control.
    templateName = name;
    applyTemplate();
}

void ControlNode::setPressMode(s32 mode)
{
    if (mode >= 0 && mode <= 3)
        pressMode = mode;
}

void ControlNode::setNavObjectNames(NameId left, NameId right, NameId down, NameId up)
{
    navLeftObjectName = left;
    navRightObjectName = right;
    navDownObjectName = down;
    navUpObjectName = up;
}

// Walks the subtree with an explicit stack, entering template roots through their own pointer as
// well as the child lists. The node passed in is only compared, never followed, so getFocusedChild
// can ask about a pointer whose node may be gone. The control itself doesn't count as part of its
// subtree.
bool ControlNode::subtreeContains(const BaseNode* node) const
{
    if (!node)
        return false;
    core::array<const BaseNode*> pending;
    pending.push_back(this);
    while (pending.size() != 0) {
        const BaseNode* current = pending.getLast();
        pending.set_used(pending.size() - 1);
        if (current->isKindOf(ENT_CONTROL_NODE)) {
            if (const ControlNode* root = static_cast<const ControlNode*>(current)->templateRoot) {
                if (root == node)
                    return true;
                pending.push_back(root);
            }
        }
        for (u32 i = 0; i < current->getChildCount(); ++i) {
            const BaseNode* child = current->getChild(i);
            if (child == node)
                return true;
            pending.push_back(child);
        }
    }
    return false;
}

BaseNode* ControlNode::getFocusedChild() const
{
    // The pointer is not counted: it is only followed while it still names
    // a node of this subtree.
    return focusedChild && subtreeContains(focusedChild) ? focusedChild : nullptr;
}

// Climbs from the node through its parents, so unlike subtreeContains it needs a live node. Null
// gives false, and so does the control itself.
bool ControlNode::isAncestorOf(const BaseNode* node) const
{
    for (const BaseNode* up = node ? node->getParent() : nullptr; up; up = up->getParent()) {
        if (up == this)
            return true;
    }
    return false;
}

// ---- Drawing, hit tests and states with the template root ----------------------

void ControlNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    // A clipped control puts only itself in the list; its template and children are gathered later
    // by draw, in the same order as below, so that they can be drawn as one clipped group.
    if (isChildrenClipped()) {
        if (templateRoot || getChildCount() != 0)
            renderList.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
        return;
    }
    if (templateRoot)
        templateRoot->render(renderList);
    collectChildren(renderList);
}

void ControlNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    if (!isChildrenClipped() || !driver)
        return;
    RenderList& items = clippedRenderList();
    if (templateRoot)
        templateRoot->render(items);
    collectChildren(items);
    drawClippedGroup(driver, items);
}

bool ControlNode::hitTest(const core::vector2df& point)
{
    return isVisible() && canBeHit() && templateRoot && templateRoot->getHitNode(point);
}

void ControlNode::setState(NameId state, StateFallback fallback)
{
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    // A template root without children has nothing to play and is left out of the count below.
    const bool templatePlays = templateRoot && templateRoot->getChildCount() != 0;
    sendStateEventToSelf(EET_NODE_STATE_SET, state);
    // With nothing to play, the state counts as reached at once. A press on such a control can
    // therefore complete before press() returns.
    if (getChildCount() == 0 && !templatePlays) {
        sendStateEventToSelf(EET_NODE_STATE_REACHED, state);
        return;
    }
    // The count is set before anything starts playing, because a player may finish at once. Two
    // children and a filled template root make 3.
    setPendingStateCount(state, getChildCount() + (templatePlays ? 1 : 0));
    if (templatePlays)
        RefPtr<ControlNode>::share(templateRoot)->setState(state, fallback);
    // Children may leave while they play: the index is checked every step.
    for (u32 i = 0; i < getChildCount(); ++i)
        RefPtr<BaseNode>::share(getChild(i))->playStateAnimator(state, fallback, NameId());
}

void ControlNode::stopChildrenAnimators(bool jumpToEnd)
{
    if (templateRoot && templateRoot->getChildCount() != 0)
        templateRoot->stopCurrentStateAnimator(jumpToEnd);
    BaseNode::stopChildrenAnimators(jumpToEnd);
}

void ControlNode::updateAbsoluteTransform()
{
    BaseNode::updateAbsoluteTransform();
    if (templateRoot)
        templateRoot->updateAbsoluteTransform();
}

void ControlNode::updateAbsoluteColor()
{
    BaseNode::updateAbsoluteColor();
    if (templateRoot)
        templateRoot->updateAbsoluteColor();
}

bool ControlNode::onStateReached(CEventStateReached* event)
{
    // setState counted the template root as one more player, so its "reached" is turned into a
    // "finished" report to this control, naming the root as the node that finished.
    if (templateRoot && event->getNode() == templateRoot) {
        static EventPool<CEventStateFinished> pool;
        const RefPtr<CEventStateFinished> finished = pool.take(templateRoot, event->getState());
        onEvent(finished.get());
        return true;
    }
    // Both tests matter: "Press" can also be set from outside without press(), and then there is
    // no action to complete.
    if (event->getState() == controlStates().press && pressPending) {
        completePress();
        return true;
    }
    return false;
}

// ---- Hover, focus and press protocols ---------------------------------------------

void ControlNode::setHovered(bool hover)
{
    // This guard also ends the recursion: the flag changes before any event goes out, so a request
    // that comes back to this control stops here.
    if (hover == hovered)
        return;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    hovered = hover;
    if (hover) {
        // The request goes up one level at a time. For control C in P in G, P receives C's
        // request, turns hovered and sends its own to G. G then clears P's siblings, and after
        // that P clears C's siblings.
        RefPtr<CEvent> request(new CEventNodeHover(nullptr, this));
        routeToParent(EEP_SELF_THEN_UP, request.get());
        postToSelf(this, new CEventNodeHovered(nullptr, this));
        // Focus is taken before playHoverState runs, so the look chosen there already takes the
        // new focus into account, such as "FocusHover" instead of "NormalHover".
        if (isFocusOnHoverSet)
            setFocused(true);
    } else {
        postToSelf(this, new CEventNodeUnhovered(this, nullptr));
    }
    playHoverState();
}

bool ControlNode::onHoverRequest(CEventNodeHover* event)
{
    BaseNode* gained = event->getGained();
    if (gained == this) {
        setHovered(true);
    } else if (isAncestorOf(gained)) {
        RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
        setHovered(true);
        RefPtr<CEvent> unhover(new CEventNodeUnhover(nullptr, gained));
        routeToChildren(EEP_SELF, unhover.get());
    }
    return true;
}

bool ControlNode::onUnhoverRequest(CEventNodeUnhover* event)
{
    // A request without a lost node is meant for every receiver except the gained one, which is
    // how onHoverRequest clears the siblings. One that names a lost node affects that node alone.
    if (event->getGained() != this && (!event->getLost() || event->getLost() == this))
        setHovered(false);
    return false;
}

void ControlNode::setFocused(bool focus)
{
    // Only taking the focus depends on wantFocus; a control can lose it whatever that flag says.
    if (focus == focused || (focus && !wantFocus))
        return;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    focused = focus;
    if (focus) {
        eventMask |= EEC_KEYBOARD;
        RefPtr<CEvent> request(new CEventNodeFocus(nullptr, this));
        routeToParent(EEP_SELF_THEN_UP, request.get());
        postToSelf(this, new CEventNodeFocused(nullptr, this));
        // If the remembered focused child is still a direct child, no default is chosen. The
        // pointer is only compared here, so it may be out of date.
        bool direct = false;
        for (u32 i = 0; focusedChild && i < getChildCount(); ++i)
            direct |= getChild(i) == focusedChild;
        if (!direct)
            focusDefaultObject();
    } else {
        eventMask &= ~u32(EEC_KEYBOARD);
        postToSelf(this, new CEventNodeUnfocused(this, nullptr));
    }
    playFocusState();
}

void ControlNode::focusDefaultObject()
{
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    // A null gained node means "whoever receives this": onFocusRequest treats it as a request for
    // the receiver itself.
    RefPtr<CEvent> request(new CEventNodeFocus(nullptr, nullptr));
    BaseNode* named = defaultFocusObject.getId() != -1 ? findChild(defaultFocusObject, 1) : nullptr;
    if (named && RefPtr<BaseNode>::share(named)->onEvent(request.get()))
        return;
    routeToChildren(EEP_SELF, request.get());
}

bool ControlNode::onFocusRequest(CEventNodeFocus* event)
{
    BaseNode* gained = event->getGained();
    if (!gained || gained == this) {
        setFocused(true);
    } else if (isAncestorOf(gained)) {
        RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
        // Must be stored before setFocused, which looks for this child among the direct children.
        // Otherwise it would call focusDefaultObject and could move the focus away from the child
        // that just asked for it.
        focusedChild = gained;
        setFocused(true);
        RefPtr<CEvent> unfocus(new CEventNodeUnfocus(nullptr, gained));
        routeToChildren(EEP_SELF, unfocus.get());
    }
    return true;
}

bool ControlNode::onUnfocusRequest(CEventNodeUnfocus* event)
{
    if (event->getGained() != this && (!event->getLost() || event->getLost() == this))
        setFocused(false);
    return false;
}

void ControlNode::setEnabled(bool enable)
{
    // The focus, hover and press flags stay as they are, and only the look changes: a focused
    // control goes to "FocusDisable" when disabled. The look is played even if the flag already
    // had this value.
    enabled = enable;
    updateVisualState();
}

void ControlNode::setHoverTrack(bool track)
{
    hoverTrack = track;
}

void ControlNode::setPressed(bool press)
{
    if (press == pressed)
        return;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    pressed = press;
    if (press)
        postToSelf(this, new CEventNodePressedOn(nullptr, this));
    else
        postToSelf(this, new CEventNodePressedOff(this, nullptr));
    // Plays something only when the hold begins. Letting go changes no look here, because
    // playPressedState ignores a control that isn't pressed.
    playPressedState();
}

bool ControlNode::press()
{
    if (pressPending)
        return false;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    // Set before the state is played, because "Press" may be reached inside playPressState and
    // onStateReached completes the press only while this flag is up.
    pressPending = true;
    // The hold ends without a PressedOff event. With the flag down, playCurrentState picks a hover
    // or focus look after the press instead of "Pressed".
    pressed = false;
    postToSelf(this, new CEventNodePressedPreview(this));
    playPressState();
    return true;
}

void ControlNode::completePress()
{
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    // Cleared before the event goes out, so a handler of the press may start the next one with
    // press().
    pressPending = false;
    playCurrentState();
    RefPtr<CEvent> pressEvent(new CEventNodePress(this));
    // The control gets the event first, and onPress answers it by posting CEventNodePressed. The
    // event climbs to the parents only when the control doesn't handle it, for example when an
    // override of onPress returns false.
    if (!onEvent(pressEvent.get()))
        routeToParent(EEP_SELF_THEN_UP, pressEvent.get());
}

bool ControlNode::onPress(CEventNodePress* event)
{
    postToSelf(this, new CEventNodePressed(this));
    return true;
}

bool ControlNode::onPressRequest(CEvent* event)
{
    auto* change = dynamic_cast<CEventNodeFlagChange*>(event);
    if (change && change->getGained() == this)
        setPressed(true);
    return true;
}

bool ControlNode::onUnpressRequest(CEvent* event)
{
    auto* change = dynamic_cast<CEventNodeFlagChange*>(event);
    // Follows the same rule as onUnhoverRequest. An event that names a child as the lost node
    // leaves this control's own hold alone.
    if (change && change->getGained() != this && (!change->getLost() || change->getLost() == this))
        setPressed(false);
    return false;
}

// ---- Visual state selection -----------------------------------------------------

void ControlNode::playPressState()
{
    setControlState(controlStates().press);
}

void ControlNode::playCurrentState()
{
    // Without hover the "KillHover" states are used rather than plain "Focus" or "Normal". A child
    // without an animator for them gets there through the fallback: "FocusKillHover" gives
    // "Focus".
    const ControlStateNames& s = controlStates();
    if (pressed)
        setControlState(s.pressed);
    else if (hovered)
        setControlState(focused ? s.focusHover : s.normalHover);
    else
        setControlState(focused ? s.focusKillHover : s.normalKillHover);
}

void ControlNode::playPressedState()
{
    // While a press is pending the held look must not replace "Press", since reaching that state
    // is what completes the press.
    if (pressed && !pressPending)
        setControlState(controlStates().pressed);
}

void ControlNode::playHoverState()
{
    // The hover flag is still kept up to date in both cases; only the look waits. A disabled
    // control keeps its disabled look, and a pending press keeps "Press" until it is reached.
    if (!enabled || pressPending)
        return;
    const ControlStateNames& s = controlStates();
    if (hovered)
        setControlState(pressed ? s.pressed : focused ? s.focusHover : s.normalHover);
    else
        setControlState(pressed ? s.killPressed : focused ? s.focusKillHover : s.normalKillHover);
}

NameId ControlNode::focusLook() const
{
    // The order of the tests decides: disabled comes before a press, and a press before focus and
    // hover. With no flag but enabled set, the result is "KillFocus", which falls back to
    // "Normal". An empty name tells playFocusState to leave the current look alone.
    const ControlStateNames& s = controlStates();
    if (!enabled)
        return focused ? s.focusDisable : s.normalDisable;
    if (pressPending || pressed)
        return NameId();
    if (focused)
        return hovered ? s.focusHover : s.focus;
    return hovered ? s.normalHover : s.killFocus;
}

void ControlNode::playFocusState()
{
    const NameId look = focusLook();
    if (look.getId() != -1)
        setControlState(look);
}

void ControlNode::updateVisualState()
{
    playFocusState();
}

// ---- Mouse and keys ----------------------------------------------------------------

bool ControlNode::isOver(const CEventInputMouse* event)
{
    return getHitNode(core::vector2df(f32(event->getX()), f32(event->getY()))) != nullptr;
}

bool ControlNode::onMouseMove(CEventInputMouseMove* event)
{
    // With tracking off the hover flag is left as it stands, not cleared.
    if (!hoverTrack)
        return false;
    if (isOver(event)) {
        setHovered(true);
        return true;
    }
    setHovered(false);
    return false;
}

bool ControlNode::onMouseDown(CEventInputMouseLeftButtonDown* event)
{
    if (!enabled || !isOver(event))
        return false;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    if (pressMode != 2) {
        // The hold comes before the focus: with pressed set, focusLook returns no name, so taking
        // the focus doesn't overwrite the "Pressed" look. During a pending press no new hold
        // begins.
        if (!pressPending)
            setPressed(true);
        setFocused(true);
        if (pressMode == 1 || pressMode == 3)
            press();
    }
    return true;
}

bool ControlNode::onMouseUp(CEventInputMouseLeftButtonUp* event)
{
    if (pressMode == 1)
        return false;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    if (enabled && isOver(event)) {
        if (pressMode == 2 || pressMode == 3) {
            setPressed(true);
            setFocused(true);
            press();
            return true;
        }
        // In mode 0 the button must have gone down here as well. Releasing it over the control
        // after pressing it elsewhere finds pressed false and starts nothing.
        if (pressed)
            press();
        return false;
    }
    // Releasing outside the control, or after it was disabled, drops the hold without an action.
    // This is how a player backs out of a press in mode 0.
    setPressed(false);
    return false;
}

bool ControlNode::onKeyDown(CEventInputKeyDown* event)
{
    // The parent moves the focus, not the focused child: the child supplies the neighbour's name,
    // and this control looks that name up below itself.
    ControlNode* from = nodeCast<ControlNode>(getFocusedChild());
    if (!from)
        return false;
    NameId target;
    switch (event->getVirtualKey()) {
    case KEY_LEFT:
        target = from->navLeftObjectName;
        break;
    case KEY_UP:
        target = from->navUpObjectName;
        break;
    case KEY_RIGHT:
        target = from->navRightObjectName;
        break;
    case KEY_DOWN:
        target = from->navDownObjectName;
        break;
    default:
        return false;
    }
    if (target.getId() == -1)
        return false;
    ControlNode* next = nodeCast<ControlNode>(findChild(target, 1));
    if (!next || !next->wantFocus)
        return false;
    // Setting the focus on the neighbour is enough. Its request comes back up to onFocusRequest,
    // which records the new focused child and takes the focus from the others.
    RefPtr<ControlNode>::share(next)->setFocused(true);
    return true;
}

bool ControlNode::keepsInputFromChildren(const CEvent* event) const
{
    // Only input is held back. State, focus and template events still reach the children of a
    // disabled or hidden control.
    return event && event->isKindOf(EET_INPUT) && (!enabled || !isVisible());
}

bool ControlNode::routeToChildren(u32 phase, CEvent* event)
{
    if (keepsInputFromChildren(event))
        return false;
    return BaseNode::routeToChildren(phase, event);
}

// ---- Templates -----------------------------------------------------------------------

void ControlNode::createTemplateRoot(SceneManager* manager)
{
    ContentId id;
    id.set(getContentManager(), L"TemplateRoot");
    ControlNode* root = new ControlNode(id, nullptr, manager);
    // Must come before setParent, so that the root never joins the ordinary children. Render and
    // setState handle it separately and would otherwise draw and count it twice.
    root->setUnlisted(true);
    root->setParent(this);
    // The parent's reference is the one that keeps it.
    root->drop();
    templateRoot = root;
}

void ControlNode::releaseTemplateRoot()
{
    if (!templateRoot)
        return;
    ControlNode* root = templateRoot;
    // Cleared before the root is detached, so code that runs during setParent finds no template
    // root on this control.
    templateRoot = nullptr;
    root->setParent(nullptr);
    root->drop();
}

void ControlNode::applyTemplate()
{
    SceneManager* manager = getSceneManager();
    // Without a collection nothing is styled, but the name is kept, and onAttached or
    // onTemplatesChanged tries again later.
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    if (!templates)
        return;
    RefPtr<ControlNode> self = RefPtr<ControlNode>::share(this);
    if (!templateRoot)
        createTemplateRoot(manager);
    RefPtr<ControlNode> root = RefPtr<ControlNode>::share(templateRoot);
    templates->applyTemplate(templateName, root.get());
    // The template's nodes are new under this root, so their absolute transforms and colours are
    // worked out from this control before they are used.
    root->updateAbsoluteTransform();
    root->updateAbsoluteColor();
    // Controls inside the template have templates of their own and restyle themselves on this
    // event. It starts at the root's children, so the root doesn't apply a template to itself.
    RefPtr<CEvent> changed(new CEventTemplatesChanged(templates));
    root->routeToChildren(EEP_SELF_THEN_DOWN, changed.get());
}

bool ControlNode::onAttached(CEventNodeAttached* event)
{
    applyTemplate();
    return false;
}

bool ControlNode::onTemplatesChanged(CEventTemplatesChanged* event)
{
    applyTemplate();
    return false;
}

bool ControlNode::onLanguageChanged(CEventLanguageChanged* event)
{
    // The root isn't among the listed children, so the event is handed to it here. Returning false
    // afterwards leaves the event open for the ordinary children.
    if (templateRoot) {
        RefPtr<ControlNode> root = RefPtr<ControlNode>::share(templateRoot);
        if (!root->onEvent(event))
            root->routeToChildren(EEP_SELF_THEN_DOWN, event);
    }
    return false;
}

// ---- Copying ----------------------------------------------------------------------------

void ControlNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    BaseNode::copyFrom(source, sceneManager);
    ControlNode* control = nodeCast<ControlNode>(source);
    if (!control)
        return;
    // Assigned directly, since the setters would play a visual state and build a template that is
    // replaced just below.
    enabled = control->enabled;
    templateName = control->templateName;
    releaseTemplateRoot();
    // The copy gets the nodes the source has now, not a fresh build from the named template. A
    // source without a root leaves the copy without one until applyTemplate runs.
    if (control->templateRoot) {
        createTemplateRoot(sceneManager);
        templateRoot->copyChildrenAndStates(control->templateRoot, sceneManager);
    }
}

} // namespace engine
