// SceneManager
//   - construction, identity and settings
//   - scene timer managers and the stack of changes
//   - changes of scene: setScene, switchScene, navigateBack
//   - message boxes
//   - completion of a change
//   - tick: posted events and released scenes
//   - routing
//   - render pass

#include "engine/scene/SceneManager.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include <vector>

namespace engine {

namespace {

// The per-scene timer managers run after every other receiver.
const s32 SceneTimerPriority = 1000;

// The same value that renderState starts with in the header, so a new manager counts as idle. Only
// draw changes the state, and it puts this value back at its end.
const u32 RenderIdle = 4;
const u32 RenderDrawing = 2;

// A NameId whose id is -1 stands for "not given". Callers pass their state names through here
// before storing them, so a stack entry holds the name that onStateReached will compare.
NameId orDefault(NameId state, NameId fallback)
{
    return state.getId() == -1 ? fallback : state;
}

// One pass over neighbours that lets draw skip the sort when the items are already in order. Equal
// neighbours count as in order, and a list of no or one item is sorted.
bool isSorted(const RenderList& list)
{
    for (u32 i = 1; i < list.size(); ++i) {
        if (list[i] < list[i - 1])
            return false;
    }
    return true;
}

// Both start events of a change to one scene: 43 through its onEvent only,
// 45 in phase 3 (also up to its parent) or, with onlySelf, through onEvent.
void announceSwitch(SceneNode* scene, CEvent* started, CEvent* switched, bool onlySelf)
{
    // A handler of the first event may take the scene out of the tree, which could drop its last
    // reference before the second event is sent.
    RefPtr<SceneNode> held = RefPtr<SceneNode>::share(scene);
    scene->onEvent(switched);
    if (onlySelf)
        scene->onEvent(started);
    else
        scene->deliver(EEP_SELF_THEN_UP, started);
}

} // namespace

// ---- Construction, identity and settings ----------------------------------------

SceneManager::SceneManager(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // Added to the categories that the base class has set, not put in their place.
    eventMask |= EEC_KEYBOARD | EEC_MOUSE | EEC_NODE;
    interval = 0;
}

// The scene lists hold plain pointers and are simply emptied, while queued events, the template
// collection and the timer managers each give back a counted reference. This must run while the
// children are still attached, because isDirectChild decides which scenes may still be touched.
SceneManager::~SceneManager()
{
    renderList.clear();
    releaseList.clear();
    sceneStack.clear();
    currentScene = nullptr;
    // Events that were never delivered: the two references that postEvent took are returned
    // without calling the receiver.
    for (core::list<PostedEvent>::Iterator it = eventQueue.begin(); it != eventQueue.end(); ++it) {
        it->event->drop();
        it->receiver->drop();
    }
    eventQueue.clear();
    if (templateCollection)
        templateCollection->drop();
    templateCollection = nullptr;
    ISceneHost* owner = sceneTimers.empty() ? nullptr : getHost();
    for (TreeMap<const BaseNode*, TimerManager*>::Iterator it = sceneTimers.getIterator(); !it.atEnd(); ++it) {
        // The key may be the address of a scene that left the tree some other way and no longer
        // exists, so it is compared with the children before it is used as an object.
        if (isDirectChild(it.getKey()))
            static_cast<SceneNode*>(const_cast<BaseNode*>(it.getKey()))->setTimerManager(nullptr);
        // Leaves the host's list before the drop below, because the host does not grab its
        // receivers and would be left with a dead pointer.
        if (owner)
            owner->removeEventReceiver(it.getValue());
        it.getValue()->drop();
    }
    sceneTimers.clear();
    IUpdatable::setTimerManager(nullptr);
}

// The pointer is kept here for getTimerManager, and the base class does the actual move. The call
// must stay qualified, or this method would call itself.
void SceneManager::setTimerManager(TimerManager* manager)
{
    timerManager = manager;
    IUpdatable::setTimerManager(manager);
}

// The new collection is grabbed before the old one is dropped, so setting the same collection
// again cannot destroy it in between. Null only removes the collection and sends no event.
void SceneManager::setTemplateCollection(TemplateCollectionNode* collection)
{
    if (collection)
        collection->grab();
    if (templateCollection)
        templateCollection->drop();
    templateCollection = collection;
    if (!collection)
        return;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    RefPtr<CEvent> changed(new CEventTemplatesChanged(collection));
    // Goes to routeToScenes directly, since routeToChildren holds back the templates-changed event
    // in a manager that stands inside another one.
    routeToScenes(EEP_DOWN_THEN_SELF, changed.get());
}

// A host of the manager's own wins even over one given later by setHost: the scenes' timer
// managers were registered with it and must be removed from that same list.
ISceneHost* SceneManager::getHost() const
{
    return ownHost ? ownHost.get() : findHost();
}

// Climbs from manager to manager until one has a given host. An outer manager's own SceneHost is
// not considered, so a manager nested in such a one makes another for itself. The comparison with
// this ends the climb at a manager that names itself as its manager.
ISceneHost* SceneManager::findHost() const
{
    if (host)
        return host;
    SceneManager* outer = getSceneManager();
    return outer && outer != this ? outer->findHost() : nullptr;
}

// Compares addresses only and never reads through node, so it may be asked about a scene that may
// already be destroyed. Grandchildren do not count, and null answers false.
bool SceneManager::isDirectChild(const BaseNode* node) const
{
    if (!node)
        return false;
    for (u32 i = 0; i < getChildCount(); ++i) {
        if (getChild(i) == node)
            return true;
    }
    return false;
}

// ---- Scene timer managers and the stack of changes ----------------------------------

void SceneManager::attachTimerManager(SceneNode* scene)
{
    // Looked up by address, so a scene that is shown again before its release gets its old timer
    // manager and its timers go on where they were.
    TreeMap<const BaseNode*, TimerManager*>::Iterator known = sceneTimers.find(scene);
    if (!known.atEnd()) {
        // A scene brought in again keeps its timer manager, running, and
        // is shown.
        known.getValue()->setEnabled(true);
        scene->setTimerManager(known.getValue());
        scene->setVisible(true);
        return;
    }
    ISceneHost* owner = getHost();
    if (!owner) {
        // No device runs this manager: it runs its scenes' timer managers
        // itself, at its own tick.
        ownHost.reset(new SceneHost);
        owner = ownHost.get();
    }
    // Comes with a count of 1, and sceneTimers takes over that reference without a grab.
    // releaseTimerManager or the destructor drops it.
    TimerManager* timers = owner->createTimerManager();
    scene->setTimerManager(timers);
    if (!timers) {
        logError(core::stringw(L"Scene manager: the host gives scene \"") + widen(scene->getName().getString()) +
                 L"\" no timer manager, so its animations do not run");
        return;
    }
    owner->addEventReceiver(timers, SceneTimerPriority);
    sceneTimers.insert(scene, timers);
    // The timer managers must leave this host's receivers again, also
    // after this manager has left the tree that led to the host.
    if (owner != ownHost.get())
        host = owner;
}

// Undoes attachTimerManager: out of the map, out of the host's receivers, off the scene, and only
// then dropped, so that nothing still points at the manager when it may be destroyed. Does nothing
// for a scene without an entry.
void SceneManager::releaseTimerManager(BaseNode* scene)
{
    TreeMap<const BaseNode*, TimerManager*>::Iterator it = sceneTimers.find(scene);
    if (it.atEnd())
        return;
    TimerManager* timers = it.getValue();
    sceneTimers.remove(it);
    if (ISceneHost* owner = getHost())
        owner->removeEventReceiver(timers);
    // The scene may have left the tree some other way: it is only touched
    // while it is still one of the children.
    if (isDirectChild(scene)) {
        SceneNode* shown = nodeCast<SceneNode>(scene);
        // The scene may have been given another timer manager since; that one is left in place.
        if (shown && shown->getTimerManager() == timers)
            shown->setTimerManager(nullptr);
    }
    timers->drop();
}

TimerManager* SceneManager::getTimerManagerOf(const SceneNode* scene) const
{
    TreeMap<const BaseNode*, TimerManager*>::ConstIterator it = sceneTimers.find(scene);
    return it.atEnd() ? nullptr : it.getValue();
}

s32 SceneManager::findEntry(const BaseNode* scene) const
{
    // Entries hold null for a side without a scene, as after setScene. Without this test a search
    // for null would match such an entry, and setScene(nullptr) would be refused during the
    // change.
    if (!scene)
        return -1;
    for (u32 i = 0; i < sceneStack.size(); ++i) {
        if (sceneStack[i].leavingScene == scene || sceneStack[i].enteringScene == scene)
            return s32(i);
    }
    return -1;
}

// Each entry waits for one scene to reach its state. A switch from A to B pushes two, while the
// first scene set, or a message box whose owner plays nothing, pushes one.
void SceneManager::pushChange(const SceneStackEntry& entry, bool forBothScenes)
{
    sceneStack.push_back(entry);
    if (forBothScenes)
        sceneStack.push_back(entry);
}

// Fills the gap with the last entry, so the order is not kept: removing index 0 from [a, b, c]
// leaves [c, b]. Indexes found earlier are invalid afterwards. An index out of range is ignored.
void SceneManager::removeEntry(s32 index)
{
    if (index < 0 || u32(index) >= sceneStack.size())
        return;
    sceneStack[u32(index)] = sceneStack.getLast();
    sceneStack.set_used(sceneStack.size() - 1);
}

bool SceneManager::isInTransition(const SceneNode* scene) const
{
    return findEntry(scene) >= 0;
}

// Starts at the scene before from, so from itself is not tested unless the chain loops back to it.
// The step limit ends the walk on such a loop. from must not be null.
bool SceneManager::isOnChain(const SceneNode* from, const SceneNode* to) const
{
    const SceneNode* scene = from->getPreviousScene();
    for (u32 i = 0; scene && i < SceneNode::MAX_CHAIN_LENGTH; ++i, scene = scene->getPreviousScene()) {
        if (scene == to)
            return true;
    }
    return false;
}

// ---- Changes of scene ----------------------------------------------------------------

bool SceneManager::setScene(SceneNode* scene, NameId enterState)
{
    // Null is never in transition, so a call that only clears the scenes gets past this test.
    if (isInTransition(scene))
        return false;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    RefPtr<SceneNode> held = RefPtr<SceneNode>::share(scene);
    enterState = orDefault(enterState, sceneStates().navTo);
    // Held while they hear of it: their handlers may change the tree.
    std::vector<RefPtr<BaseNode>> leaving;
    for (u32 i = 0; i < getChildCount(); ++i)
        leaving.push_back(RefPtr<BaseNode>::share(getChild(i)));
    for (const RefPtr<BaseNode>& child : leaving) {
        // The old children stay in the tree until releaseScenes runs at the next tick. Children
        // that are not scenes are released too, but hear no switch events.
        releaseList.push_back(child.get());
        if (SceneNode* old = nodeCast<SceneNode>(child.get())) {
            RefPtr<CEvent> switched(new CEventSceneSwitch(old, nullptr, true));
            RefPtr<CEvent> started(new CEventSceneSwitchStarted(old, nullptr, true));
            announceSwitch(old, started.get(), switched.get(), true);
        }
    }
    // Pending changes of the old scenes are forgotten here, so a state that one of them still
    // reaches finds no entry and completes nothing.
    sceneStack.clear();
    currentScene = nullptr;
    if (!scene)
        return true;
    // A scene set again over itself stays.
    for (u32 i = releaseList.size(); i > 0; --i) {
        // Walks from the end so that erasing does not shift the entries still to be checked. Left
        // in the list, the scene would be removed again at the next tick.
        if (releaseList[i - 1] == scene)
            releaseList.erase(i - 1);
    }
    attachTimerManager(scene);
    addChild(scene);
    // onStateReached ignores scenes whose scene manager is another, so without this the change
    // would never complete.
    scene->setSceneManager(this, scene);
    scene->setFocused(false);
    RefPtr<CEvent> attached(new CEventNodeAttached(this));
    scene->deliver(EEP_SELF_THEN_DOWN, attached.get());
    RefPtr<CEvent> switched(new CEventSceneSwitch(nullptr, scene, true));
    RefPtr<CEvent> started(new CEventSceneSwitchStarted(nullptr, scene, true));
    announceSwitch(scene, started.get(), switched.get(), false);
    currentScene = scene;
    // Pushed before setState, so that a state reached during that call already finds its entry.
    pushChange(SceneStackEntry{nullptr, NameId(), scene, enterState, true, false}, false);
    scene->setState(enterState);
    return true;
}

bool SceneManager::switchScene(SceneNode* from, SceneNode* to, NameId leaveState, NameId enterState, bool keepVisible)
{
    // Only to must be free of a pending change. A change that from is still part of is finished
    // below instead of blocking this one.
    if (!to || to == from || isInTransition(to))
        return false;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    RefPtr<SceneNode> heldFrom = RefPtr<SceneNode>::share(from);
    RefPtr<SceneNode> heldTo = RefPtr<SceneNode>::share(to);
    leaveState = orDefault(leaveState, sceneStates().navFrom);
    enterState = orDefault(enterState, sceneStates().navTo);

    // A change of from that is still running ends at once.
    s32 index = findEntry(from);
    if (index >= 0) {
        // A copy, because finishing the state can remove or overwrite the entry in the stack.
        const SceneStackEntry entry = sceneStack[u32(index)];
        from->finishStateOnChildren(entry.leavingScene == from ? entry.leaveState : entry.enterState);
        // When A to B is cut short by B to C, finishing B's enter state uses up one of the two
        // equal entries. If the other remains, it still names B and waits for A, so A's leave
        // state is finished as well.
        index = findEntry(from);
        if (index >= 0) {
            const SceneStackEntry still = sceneStack[u32(index)];
            if (still.enteringScene == from && still.leavingScene)
                RefPtr<SceneNode>::share(still.leavingScene)->finishStateOnChildren(still.leaveState);
        }
    }

    RefPtr<CEvent> switched(new CEventSceneSwitch(from, to, true));
    RefPtr<CEvent> started(new CEventSceneSwitchStarted(from, to, true));
    if (from) {
        // Read before the events go out, since a handler may detach from and the new scene would
        // then lose its place.
        BaseNode* parent = from->getParent();
        from->setFocused(false);
        // The pointer's moves go to the new scene now: what it hovered in
        // the old one, which may stay in sight below, looks so no longer.
        RefPtr<CEvent> unhover(new CEventNodeUnhover(nullptr, nullptr));
        from->deliver(EEP_SELF_THEN_DOWN, unhover.get());
        announceSwitch(from, started.get(), switched.get(), false);
        if (parent)
            parent->insertChild(to, from);
        else
            insertChild(to, getChildCount() ? getChild(getChildCount() - 1) : nullptr);
    } else {
        // Without a scene to leave, the new one is placed by the last child, or alone when there
        // is none. The current scene is not changed below in this case, so input routing stays
        // with it.
        insertChild(to, getChildCount() ? getChild(getChildCount() - 1) : nullptr);
    }
    attachTimerManager(to);
    // Builds the chain that navigateBack follows, and cuts it when from is null.
    to->setPreviousScene(from);
    to->setFocused(false);
    to->setSceneManager(this, to);
    RefPtr<CEvent> attached(new CEventNodeAttached(this));
    to->deliver(EEP_SELF_THEN_DOWN, attached.get());
    announceSwitch(to, started.get(), switched.get(), false);
    if (from)
        currentScene = to;

    // Both entries are in place before either scene starts its state, so whichever arrives first
    // finds one.
    pushChange(SceneStackEntry{from, leaveState, to, enterState, true, keepVisible}, from != nullptr);

    if (from)
        from->setState(leaveState);
    to->setState(enterState);
    return true;
}

bool SceneManager::navigateBack(SceneNode* from, SceneNode* to, NameId leaveState, NameId enterState)
{
    // Nothing has been changed yet when a refusal returns: both scenes must be at rest and to must
    // lie on from's chain.
    if (!from || !to || isInTransition(from) || isInTransition(to) || !isOnChain(from, to))
        return false;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    RefPtr<SceneNode> heldFrom = RefPtr<SceneNode>::share(from);
    RefPtr<SceneNode> heldTo = RefPtr<SceneNode>::share(to);
    leaveState = orDefault(leaveState, sceneStates().navBackFrom);
    enterState = orDefault(enterState, sceneStates().navBackTo);

    // With the chain D, C, B, A, going back from D to B releases C at the next tick. D is not
    // listed here: it plays its leave state first and is released in onStateReached.
    for (SceneNode* between = from->getPreviousScene(); between && between != to;
         between = between->getPreviousScene())
        releaseList.push_back(between);
    // Steps over the scenes that are about to go. Otherwise releaseScenes would clear this link
    // when it removes the nearest of them.
    from->setPreviousScene(to);
    from->setFocused(false);
    to->setFocused(false);
    // Together with the timers below, reverses what onStateReached did when it hid the scene and
    // paused it.
    to->setVisible(true);
    if (TimerManager* timers = getTimerManagerOf(to))
        timers->setEnabled(true);

    // The owner stayed in sight below its message box and never left, so closing the box sends no
    // switch events and plays no enter state on the owner. The single entry then waits for the box
    // alone.
    const bool box = from->isKindOf(ENT_MESSAGE_BOX_NODE);
    if (!box) {
        RefPtr<CEvent> switched(new CEventSceneSwitch(from, to, false));
        RefPtr<CEvent> started(new CEventSceneSwitchStarted(from, to, false));
        from->onEvent(switched.get());
        to->onEvent(switched.get());
        from->deliver(EEP_SELF_THEN_UP, started.get());
        to->deliver(EEP_SELF_THEN_UP, started.get());
    }
    currentScene = to;
    // keepLeaving is false only here, which makes onStateReached release from once its leave state
    // is reached.
    pushChange(SceneStackEntry{from, leaveState, to, enterState, false, false}, !box);
    from->setState(leaveState);
    if (!box)
        to->setState(enterState);
    return true;
}

// ---- Message boxes -----------------------------------------------------------------

MessageBoxNode* SceneManager::showMessageBox(SceneNode* owner, NameId templateName,
                                             const core::array<core::stringw>& buttons, const core::stringw& title,
                                             const core::stringw& body)
{
    if (!owner || isInTransition(owner) || !templateCollection)
        return nullptr;
    // Only the bounds are copied here; the box is given the template's name for the rest.
    BaseNode* pattern = templateCollection->getTemplate(templateName);
    if (!pattern)
        return nullptr;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    RefPtr<SceneNode> heldOwner = RefPtr<SceneNode>::share(owner);
    RefPtr<MessageBoxNode> box(new MessageBoxNode(ContentId(), nullptr, nullptr));
    box->setBounds(pattern->getBounds());
    box->setTemplateName(templateName);
    box->setButtonTexts(buttons);
    box->setTitleText(title);
    box->setBodyText(body);

    const core::vector3df& at = owner->getPosition();
    const core::vector3df& ownerSize = owner->getBounds();
    const core::vector3df& boxSize = box->getBounds();
    // Half the difference in size is added to the owner's position: an owner at 100 that is 800
    // wide and a box 300 wide give 100 + (800 - 300) * 0.5 = 350. A box larger than its owner gets
    // a negative offset and sticks out equally on both sides.
    box->setPosition(core::vector3df(at.X + (ownerSize.X - boxSize.X) * 0.5f, at.Y + (ownerSize.Y - boxSize.Y) * 0.5f,
                                     at.Z));

    owner->setFocused(false);
    attachTimerManager(box.get());
    // Makes the owner the scene that navigateBack can return to from the box.
    box->setPreviousScene(owner);
    BaseNode* parent = owner->getParent();
    (parent ? parent : this)->insertChild(box.get(), owner);
    box->setFocused(false);
    box->setSceneManager(this, box.get());
    RefPtr<CEvent> attached(new CEventNodeAttached(this));
    box->deliver(EEP_SELF_THEN_DOWN, attached.get());

    currentScene = box.get();
    // One entry with the owner as leaving scene and no leave state, as the owner plays nothing.
    // The owner still counts as in transition until the box has reached its state, which refuses a
    // second box over it meanwhile.
    pushChange(SceneStackEntry{owner, NameId(), box.get(), sceneStates().navTo, true, true}, false);
    box->setState(sceneStates().navTo);
    // The parent holds the box now.
    return box.get();
}

// ---- Completion of a change ----------------------------------------------------------

void SceneManager::postMouseMoveAtCursor(SceneNode* scene)
{
    ISceneHost* owner = getHost();
    core::vector2d<s32> at;
    if (!owner || !owner->getCursorPosition(at))
        return;
    RefPtr<CEvent> move(new CEventInputMouseMove(at.X, at.Y));
    // Addressed to the scene itself, so it does not pass the test for the current scene that
    // routeToChildren puts before input.
    postEvent(scene, EEP_DOWN_THEN_SELF, move.get());
}

// Finds the entry of the scene, uses it up and completes that scene's half of the change. The
// answer is false on every path, so the event is not reported as handled.
bool SceneManager::onStateReached(CEventStateReached* event)
{
    SceneNode* scene = nodeCast<SceneNode>(event->getNode());
    if (!scene || scene->getSceneManager() != this)
        return false;
    const s32 index = findEntry(scene);
    if (index < 0)
        return false;
    const SceneStackEntry entry = sceneStack[u32(index)];
    const bool leaving = entry.leavingScene == scene;
    // A scene may reach other states while its change is pending; only the one stored for its role
    // counts.
    if (event->getState() != (leaving ? entry.leaveState : entry.enterState))
        return false;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    RefPtr<SceneNode> held = RefPtr<SceneNode>::share(scene);
    // Only one of two equal entries goes. When B arrives before A in a change from A to B, the
    // entry left for A still names B, so isInTransition(B) stays true and B gets no input until A
    // has arrived too.
    removeEntry(index);
    if (!leaving) {
        RefPtr<CEvent> finished(
            new CEventSceneSwitchFinished(entry.leavingScene, scene, entry.keepLeaving, entry.keepVisible));
        postEvent(scene, EEP_SELF_THEN_UP, finished.get());
        scene->setFocused(true);
        postMouseMoveAtCursor(scene);
        return false;
    }
    if (MessageBoxNode* box = nodeCast<MessageBoxNode>(scene)) {
        // In navigateBack from a box the entering scene is the owner, so the pressed button is
        // reported there and no finished event is sent.
        RefPtr<CEvent> result(new CEventMessageBoxResult(box->getResult()));
        postEvent(entry.enteringScene, EEP_SELF, result.get());
    } else {
        RefPtr<CEvent> finished(
            new CEventSceneSwitchFinished(scene, entry.enteringScene, entry.keepLeaving, entry.keepVisible));
        postEvent(scene, EEP_SELF_THEN_UP, finished.get());
    }
    if (!entry.keepLeaving) {
        releaseList.push_back(scene);
    } else if (entry.keepVisible) {
        scene->setVisible(true);
    } else {
        // Hides the leaving scene first, then those before it: with A, B and C opened in turn, a
        // switch from C to D hides C, B and A. The step limit guards against a chain that loops.
        SceneNode* hidden = scene;
        for (u32 i = 0; hidden && i < SceneNode::MAX_CHAIN_LENGTH; ++i, hidden = hidden->getPreviousScene()) {
            hidden->setVisible(false);
            if (TimerManager* timers = getTimerManagerOf(hidden))
                timers->setEnabled(false);
        }
    }
    return false;
}

// ---- Tick: posted events and released scenes -----------------------------------------

bool SceneManager::update(u32 elapsedMs)
{
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    deliverPostedEvents();
    // After the queue, so that scenes released by the handlers just run go in the same tick, and
    // before the own host's update, so that their timers do not run once more.
    releaseScenes();
    if (ownHost)
        ownHost->update(elapsedMs);
    return true;
}

// Does nothing when either pointer is null, so callers may pass a scene that can be missing.
void SceneManager::postEvent(EventReceiver* receiver, u32 phase, CEvent* event)
{
    if (!receiver || !event)
        return;
    receiver->grab();
    event->grab();
    const PostedEvent entry = {receiver, phase, event};
    if (delivering)
        eventQueue.push_front(entry);
    else
        eventQueue.push_back(entry);
}

void SceneManager::deliverPostedEvents()
{
    delivering = true;
    // Runs until the queue is empty, including what handlers add, so a series of events that post
    // each other must come to an end.
    while (!eventQueue.empty()) {
        core::list<PostedEvent>::Iterator front = eventQueue.begin();
        // Copied and taken out before delivery, because a handler that posts puts its event at the
        // front. The references are held until the call returns.
        const PostedEvent entry = *front;
        eventQueue.erase(front);
        entry.receiver->deliver(entry.phase, entry.event);
        entry.event->drop();
        entry.receiver->drop();
    }
    delivering = false;
}

void SceneManager::releaseScenes()
{
    core::array<BaseNode*> released;
    // Swapped out first, so a scene released while this loop runs goes into the emptied list and
    // waits for the next tick.
    released.swap(releaseList);
    for (u32 i = 0; i < released.size(); ++i) {
        BaseNode* scene = released[i];
        // Has to come before removeChild, since the timer manager is only taken off a scene that
        // is still a child.
        releaseTimerManager(scene);
        // Nothing may keep pointing at a scene that is gone.
        if (currentScene == scene)
            currentScene = nullptr;
        for (u32 c = 0; c < getChildCount(); ++c) {
            if (SceneNode* other = nodeCast<SceneNode>(getChild(c))) {
                if (other->getPreviousScene() == scene)
                    other->setPreviousScene(nullptr);
            }
        }
        // Removes both entries of a pair, so a change ends for its other scene as well when one of
        // the two is released.
        for (s32 entry = findEntry(scene); entry >= 0; entry = findEntry(scene))
            removeEntry(entry);
        // Comes last because the tree may hold the last reference to the scene.
        removeChild(scene);
    }
}

// ---- Routing -------------------------------------------------------------------------

bool SceneManager::routeToScenes(u32 phase, CEvent* event)
{
    // The count is read anew at each step, as handlers may add or remove scenes.
    for (u32 i = 0; i < getChildCount(); ++i) {
        BaseNode* child = getChild(i);
        if (!child->acceptsCategory(event))
            continue;
        RefPtr<BaseNode> held = RefPtr<BaseNode>::share(child);
        if (child->deliver(phase, event))
            return true;
    }
    return false;
}

bool SceneManager::routeToChildren(u32 phase, CEvent* event)
{
    if (!event)
        return false;
    if (event->isKindOf(EET_INPUT)) {
        // The child test also covers null and a current scene that has been taken out of the tree
        // by other means. While a change is pending, input is dropped, not kept for later.
        if (!isDirectChild(currentScene) || isInTransition(currentScene))
            return false;
        RefPtr<SceneNode> scene = RefPtr<SceneNode>::share(currentScene);
        // Children are asked first and the scene itself only when none of them handled the event.
        return scene->routeToChildren(EEP_DOWN_THEN_SELF, event) || scene->onEvent(event);
    }
    // A manager standing inside another keeps these events from its scenes. They get the attached
    // and templates events from their own manager, in the scene changes and in
    // setTemplateCollection.
    if (getSceneManager() && (event->isKindOf(EET_NODE_ATTACHED) || event->isKindOf(EET_NODE_TEMPLATES_CHANGED) ||
                              event->isKindOf(EET_NODE_LANGUAGE_CHANGED)))
        return false;
    return routeToScenes(phase, event);
}

bool SceneManager::routeToParent(u32 phase, CEvent* event)
{
    BaseNode* parent = getParent();
    if (parent && event && parent->acceptsCategory(event))
        return parent->deliver(phase, event);
    // Also the answer when the event is null or the parent does not accept its category.
    return true;
}

// ---- Render pass ---------------------------------------------------------------------

void SceneManager::render(RenderList& list)
{
    if (!prepareRender())
        return;
    // The scenes add nothing to the outer list. When this item's turn comes, draw is called and
    // collects them into the manager's own list.
    list.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
}

void SceneManager::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    // A manager that stands in its own tree would draw itself for ever.
    if (!driver || renderState == RenderDrawing)
        return;
    RefPtr<SceneManager> self = RefPtr<SceneManager>::share(this);
    // Transform and colour are brought up to date before the children are collected.
    if (isTransformDirty())
        updateAbsoluteTransform();
    if (isColorDirty())
        updateAbsoluteColor();
    // Empties the list but keeps its storage for the next frame.
    renderList.set_used(0);
    collectChildren(renderList);
    renderState = RenderDrawing;
    if (sortRenderItems && renderList.size() >= 2 && !isSorted(renderList))
        renderSorter.sort(renderList);
    QuadBatch* batch = driver->getQuadBatch();
    if (batch) {
        // In a nested pass the outer one may have quads waiting in the batch; flushing them first
        // keeps them below what is drawn now.
        batch->flush();
        batch->begin();
    }
    for (u32 i = 0; i < renderList.size(); ++i) {
        // Prepares a node some places ahead while the current one draws. The bound keeps the last
        // items from reading past the end of the list.
        if (i + RenderPrefetchDistance < renderList.size())
            prefetchNode(renderList[i + RenderPrefetchDistance].node);
        // The clip given to draw is not passed on; the items are drawn without one.
        renderList[i].node->draw(driver, nullptr);
    }
    if (batch)
        batch->end();
    // The items hold plain node pointers, which must not outlive the pass because scenes can be
    // released before the next one.
    renderList.set_used(0);
    renderState = RenderIdle;
}

} // namespace engine
