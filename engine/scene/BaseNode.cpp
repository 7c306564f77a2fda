// BaseNode
//   - construction, identity and reflection
//   - tree
//   - events
//   - states
//   - placement and drawing
//   - properties, copying and cloning
//   - scene files (reading and writing)

#include "engine/scene/BaseNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/EventPool.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/Properties.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/Animator.h"
#include "engine/scene/RenderListSorter.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneXml.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

namespace {

const f32 DegreesToRadians = 0.017453292f;
// Absolute tolerance per axis: a scale of 1.0000005 still counts as 1 and needs no scaling matrix.
const f32 PlacementTolerance = 0.000001f;

// Scene files are read recursively, child by child and file by file; a
// deeper tree is cut there, so that no file can exhaust the stack.
const u32 MaxReadingDepth = 256;
// Child elements and included files raise the same counter, so a mix of both is limited as one
// depth.
u32 readingDepth = 0;

// The node count of the open scene load (SceneLoadBudget).
u32 loadNesting = 0;
u32 loadNodeCount = 0;
bool loadReported = false;

// NextState plays that end at once (no timeline) chain within one call; a
// loop of such states is cut there.
const u32 MaxStateChain = 32;
u32 stateChainDepth = 0;

// Fallback tables are plain functions of the caller's; a table that maps
// round in a circle is cut after this many replacements.
const u32 MaxFallbackSteps = 32;

// Raises a counter for the length of a scope and lowers it on every way out, early returns
// included. It keeps a reference, so the counter has to outlive the guard, as the file-level
// counters do.
class DepthGuard {
public:
    DepthGuard(u32& counterRef) : counter(counterRef) { ++counter; }
    ~DepthGuard() { --counter; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    u32& counter;
};

// One axis apart by more than the tolerance is enough: (1, 1, 2) differs from the default scale.
bool differs(const core::vector3df& a, const core::vector3df& b)
{
    return !core::equals(a.X, b.X, PlacementTolerance) || !core::equals(a.Y, b.Y, PlacementTolerance) ||
           !core::equals(a.Z, b.Z, PlacementTolerance);
}

const core::vector3df DefaultScale(1.f, 1.f, 1.f);
const core::vector3df DefaultBounds(100.f, 100.f, 0.f);

// A state list's own Properties hold the DefaultState.
const core::stringc& defaultStateKey()
{
    static const core::stringc key("DefaultState");
    return key;
}

void reportTooDeep(const core::stringw& what)
{
    logError(core::stringw(L"Scene file nests nodes more than 256 levels deep; skipped: ") + what);
}

// Every node of a scene file reads its "Properties" element into a
// collection of its own and drops it once the values are set. The emptied
// collection is kept for the next node of the same content manager, unless
// someone else still holds it; while it is lent (setting a node's values
// may load another scene file) a node that reads one makes a new one.
Properties* spareProperties = nullptr;

// Hands over the spare collection when it belongs to this manager. The slot's reference moves into
// the result and the slot becomes null, which is how a nested reading notices that the spare is
// lent. A spare of another manager stays where it is until giveBackProperties replaces it.
RefPtr<Properties> lendProperties(CContentManager* manager)
{
    if (spareProperties && spareProperties->getContentManager() == manager)
        return RefPtr<Properties>(std::exchange(spareProperties, nullptr));
    return RefPtr<Properties>(new Properties(manager));
}

// Clears the collection and puts it into the slot. A count above 1 means that someone else still
// reads the values, so it is then neither cleared nor kept.
void giveBackProperties(RefPtr<Properties>& properties)
{
    if (properties->getReferenceCount() != 1)
        return;
    properties->clear();
    // A nested reading may have filled the slot in the meantime; the collection given back last
    // replaces that one, so no more than one lies idle.
    if (spareProperties)
        spareProperties->drop();
    spareProperties = properties.release();
}

} // namespace

// core::heapsort's algorithm, comparison for comparison, so that equal items
// end up in the same order.
void sortRenderList(RenderList& list)
{
    heapSortItems(list.pointer(), s32(list.size()));
}

// ---- The node count of a scene load -------------------------------------------

SceneLoadBudget::SceneLoadBudget()
{
    // The outermost budget resets the count; budgets opened inside it add to the same total.
    if (loadNesting++ == 0) {
        loadNodeCount = 0;
        loadReported = false;
    }
}

SceneLoadBudget::~SceneLoadBudget() { --loadNesting; }

// Outside a load the answer is false, whatever count the last load left behind.
bool SceneLoadBudget::isExceeded() { return loadNesting > 0 && loadNodeCount > MaxNodes; }

// True at the first call after the limit is passed and false from then on until a new outermost
// load begins, so one load yields one report.
bool SceneLoadBudget::takeReport()
{
    if (!isExceeded() || loadReported)
        return false;
    loadReported = true;
    return true;
}

void SceneLoadBudget::countNode()
{
    // The count stops at MaxNodes + 1, the first value for which isExceeded is true, so it cannot
    // wrap however many nodes follow.
    if (loadNesting > 0 && loadNodeCount <= MaxNodes)
        ++loadNodeCount;
}

// ---- Construction, identity and reflection ----------------------------------

BaseNode::BaseNode(const ContentId& contentId, BaseNode* parentNode, SceneManager* manager)
    : IContent(contentId, ECFL_COPIED),
      scale(DefaultScale),
      bounds(DefaultBounds),
      absoluteColor(0xFFFFFFFF),
      tintColor(0xFFFFFFFF),
      sceneManager(manager)
{
    // Counted in the constructor, so nodes of derived classes and nodes made outside readChild
    // weigh on the load's limit as well.
    SceneLoadBudget::countNode();
    eventMask |= EEC_DEVICE | EEC_SYSTEM_FLOW | EEC_NODE | EEC_GAME;
    // The default state is still unset at this point, so joining a parent in a live scene plays
    // nothing yet. Virtual calls on this node still reach BaseNode's versions, as the derived part
    // is not built.
    if (parentNode)
        parentNode->addChild(this);
}

BaseNode::~BaseNode()
{
    removeAllChildren();
    // The pointer carries no reference of its own; it is cleared before the map's references go,
    // so that it cannot dangle while the drops below run.
    currentStateAnimator = nullptr;
    // Taken out first: nothing a last drop frees may change the array
    // being walked.
    const StateMap released(std::move(stateAnimators));
    for (StateMap::ConstIterator it = released.getIterator(); !it.atEnd(); ++it) {
        // An animator that someone else still holds must not keep pointing
        // here (a shared image points nowhere).
        if (!it.getValue()->isSharedImage())
            it.getValue()->setNode(nullptr);
        it.getValue()->drop();
    }
    pendingStateCounts.clear();
    if (userData)
        userData->drop();
    delete clippedItems;
}

BaseNode* BaseNode::clone(BaseNode* newParent, SceneManager* manager)
{
    return cloneAs<BaseNode>(newParent, manager);
}

const core::stringc& BaseNode::getClassName() const
{
    static const core::stringc className("BaseNode");
    return className;
}

const core::stringw& BaseNode::getClassNameW() const
{
    static const core::stringw className(L"BaseNode");
    return className;
}

const PropertyTable& BaseNode::getClassPropertyTable()
{
    // Entries whose change calls for a recomputation name a setter beside the field, because the
    // setter raises the dirty flag. The plain fields, such as visible, have no such follow-up.
    static const PropertyTable table =
        PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable())
            .add<&BaseNode::name>("Name", NameId())
            .add<&BaseNode::setPosition, &BaseNode::position>("Position", core::vector3df())
            .add<&BaseNode::setRotation, &BaseNode::rotation>("Rotation", core::vector3df())
            .add<&BaseNode::setScale, &BaseNode::scale>("Scale", DefaultScale)
            .add<&BaseNode::setBounds, &BaseNode::bounds>("Bounds", DefaultBounds)
            .add<&BaseNode::setPivotPoint, &BaseNode::pivotPoint>("PivotPoint", core::vector2df())
            .add<&BaseNode::setTintColor, &BaseNode::tintColor>("TintColor", video::SColor(0xFFFFFFFF))
            .add<&BaseNode::visible>("Visible", true)
            .add<&BaseNode::defaultState>("DefaultState", NameId())
            .add<&BaseNode::childrenClipped>("ChildrenClipped", false)
            .add<&BaseNode::hittable>("CanBeHit", true);
    return table;
}

const EventMap& BaseNode::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&BaseNode::onAttached>()
                                    .on<&BaseNode::onTemplatesChanged>()
                                    .on<&BaseNode::onLanguageChanged>()
                                    .on<&BaseNode::onReservedNodeEvent>(EET_NODE_RESERVED)
                                    .on<&BaseNode::onAnimatorItemFinished>()
                                    .on<&BaseNode::onAnimatorStarted>()
                                    .on<&BaseNode::onAnimatorEnded>()
                                    .on<&BaseNode::onChildStateFinished>()
                                    .on<&BaseNode::onStateReached>();
    return map;
}

IContent* BaseNode::createInstance()
{
    // The instance has no parent and no scene. It first gets a timer manager for its states when
    // it is added to a node that stands in a scene.
    return clone(nullptr, nullptr);
}

void BaseNode::setUserData(ReferenceCounted* object)
{
    // The new object is grabbed before the old one is dropped, so setting the same object again
    // cannot free it.
    if (object)
        object->grab();
    if (userData)
        userData->drop();
    userData = object;
}

// ---- Tree ----------------------------------------------------------------------

void BaseNode::addChild(BaseNode* node)
{
    if (!node || node == this)
        return;
    // Grabbed before it leaves its old parent, whose removeChild drops a reference that may be the
    // last one.
    node->grab();
    if (node->parent)
        node->parent->removeChild(node);
    // An unlisted node gets a parent and a scene but no place in children, so the walks over that
    // list (drawing, events, searching, saving) pass it by.
    if (!node->unlisted)
        children.push_back(node);
    node->parent = this;
    // Comes last: joining a scene can play default states, and their events travel up through the
    // parent set above.
    node->setSceneManager(sceneManager, owningScene);
}

void BaseNode::insertChild(BaseNode* node, BaseNode* after)
{
    if (!node || node == this)
        return;
    node->grab();
    if (node->parent)
        node->parent->removeChild(node);
    node->parent = this;
    node->setSceneManager(sceneManager, owningScene);
    // Joining the scene may have played a default state whose handlers moved the node to another
    // parent; it must not be listed here then.
    if (node->unlisted || node->parent != this)
        return;
    // Null puts the node first, a child of this node puts it right behind that child, and a node
    // that is not found puts it last. With children A and B, after = A gives A, node, B.
    if (!after) {
        children.insert(node, 0);
        return;
    }
    for (u32 i = 0; i < children.size(); ++i) {
        if (children[i] == after) {
            children.insert(node, i + 1);
            return;
        }
    }
    children.push_back(node);
}

bool BaseNode::removeChild(BaseNode* node)
{
    if (!node)
        return false;
    for (u32 i = 0; i < children.size(); ++i) {
        if (children[i] != node)
            continue;
        node->parent = nullptr;
        node->sceneManager = nullptr;
        node->owningScene = nullptr;
        // With a null scene, setSceneManager passes the null pointers down and plays no default
        // state on the way out.
        for (u32 c = 0; c < node->children.size(); ++c)
            node->children[c]->setSceneManager(nullptr, nullptr);
        // The gap closes before the release, which may run destructors.
        children.erase(i);
        // This may be the last reference: a caller that goes on using the node after removeChild
        // needs one of its own.
        node->drop();
        return true;
    }
    return false;
}

void BaseNode::removeAllChildren()
{
    // The list is emptied before the first drop, so code run by a child's destructor finds no
    // children here.
    core::array<BaseNode*> removed;
    removed.swap(children);
    for (u32 i = 0; i < removed.size(); ++i) {
        removed[i]->parent = nullptr;
        removed[i]->sceneManager = nullptr;
        removed[i]->drop();
    }
}

void BaseNode::setParent(BaseNode* newParent)
{
    // The old parent may hold the last reference, and its removeChild would then free this node in
    // the middle of the call.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    if (parent)
        parent->removeChild(this);
    // addChild now finds newParent as the present parent and asks it to remove the node; it is not
    // in that list any more, so nothing is dropped and the reference just grabbed stands.
    parent = newParent;
    if (newParent)
        newParent->addChild(this);
}

// Looks at all direct children before going deeper, so a direct child wins over a namesake further
// down; below that the search goes branch by branch. A depth of 1 stops at the direct children, 3
// reaches their grandchildren by way of 2 and 1, and 0 and -1 search without a limit.
BaseNode* BaseNode::findChild(NameId nameId, s32 depth) const
{
    for (u32 i = 0; i < children.size(); ++i) {
        if (children[i]->name == nameId)
            return children[i];
    }
    if (depth == 1 || depth < -1)
        return nullptr;
    const s32 deeper = depth > 1 ? depth - 1 : -1;
    for (u32 i = 0; i < children.size(); ++i) {
        if (BaseNode* found = children[i]->findChild(nameId, deeper))
            return found;
    }
    return nullptr;
}

// The node is tested before its children and the children in list order; the first hit is
// returned. A node that is invisible or cannot be hit shuts out its whole subtree, even where a
// child in it would be hit.
BaseNode* BaseNode::getHitNode(const core::vector2df& point)
{
    if (!visible || !hittable)
        return nullptr;
    if (hitTest(point))
        return this;
    for (u32 i = 0; i < children.size(); ++i) {
        BaseNode* child = children[i];
        if (!child->visible || !child->hittable)
            continue;
        if (BaseNode* hit = child->getHitNode(point))
            return hit;
    }
    return nullptr;
}

// Sets the two pointers down the subtree and plays nothing, so no handler can change the tree
// while it is walked.
void BaseNode::assignScene(SceneManager* manager, SceneNode* scene)
{
    sceneManager = manager;
    owningScene = scene;
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->assignScene(manager, scene);
}

// A node plays before its children. Handlers of the played states may release this node or change
// its children, hence the held reference and the size read anew at every step.
void BaseNode::playDefaultStates()
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    // Asked again for each node: a state played earlier in the walk may have led to this node
    // leaving the scene.
    if (owningScene)
        playDefaultState();
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->playDefaultStates();
}

void BaseNode::setSceneManager(SceneManager* manager, SceneNode* scene)
{
    // The whole subtree first, so that a default state played below finds
    // its scene's timer manager on every node it touches.
    assignScene(manager, scene);
    if (scene)
        playDefaultStates();
}

// ---- Events -----------------------------------------------------------------------

bool BaseNode::routeToParent(u32 phase, CEvent* event)
{
    // The parent's mask decides. An event of a category it does not take ends its way here, so the
    // grandparents do not get it either.
    if (!parent || !event || !parent->acceptsCategory(event))
        return false;
    return parent->deliver(phase, event);
}

// Asks the children from last to first and ends at the first one that answers true. A child whose
// mask leaves out the event's category is passed over together with all below it.
bool BaseNode::routeToChildren(u32 phase, CEvent* event)
{
    if (!event)
        return false;
    // Children may leave during delivery: the index is checked again at
    // every step and moves on downwards.
    for (u32 i = children.size(); i > 0; --i) {
        // If the fifth of five children removes three of them, two are left: 4 and 3 are skipped
        // here and the walk goes on at 2.
        if (i > children.size())
            continue;
        BaseNode* child = children[i - 1];
        if (!child->acceptsCategory(event))
            continue;
        RefPtr<BaseNode> held = RefPtr<BaseNode>::share(child);
        if (child->deliver(phase, event))
            return true;
    }
    return false;
}

void BaseNode::postEventToParent(u32 phase, CEvent* event)
{
    postEvent(parent, phase, event);
}

void BaseNode::postEvent(EventReceiver* receiver, u32 phase, CEvent* event)
{
    // A node without a scene manager posts nothing, as there is no queue to take the event.
    if (sceneManager && receiver && event && receiver->acceptsCategory(event))
        sceneManager->postEvent(receiver, phase, event);
}

// ---- States -------------------------------------------------------------------------

namespace {

// Chooses in copyChildrenAndStates between handing out shared images and cloning every animator.
// It holds for all nodes; images handed out before it is turned off stay shared until their state
// is used.
bool stateSharing = true;

} // namespace

void BaseNode::setStateSharing(bool on)
{
    stateSharing = on;
}

// Returns the node's own animator for an entry. A shared image is first replaced by a copy bound
// to this node, because an image may be held by other clones and must be neither bound nor
// changed. Whatever plays, stops or hands out a state goes through here.
Animator* BaseNode::ownAnimator(StateMap::Iterator entry) const
{
    Animator* animator = entry.getValue();
    if (!animator->isSharedImage())
        return animator;
    BaseNode* self = const_cast<BaseNode*>(this);
    // Copying the items adds and drops no state here, so the entry stays
    // where it is.
    Animator* copy = animator->clone(self, sceneManager);
    copy->setNode(self);
    // The map takes over the clone's one reference and gives up its reference to the image, so no
    // grab is needed.
    entry.getValue() = copy;
    animator->drop();
    return copy;
}

// Asking is enough to replace a shared image by a copy, since the caller may change what it gets.
// The pointer is not counted for the caller.
Animator* BaseNode::getStateAnimator(NameId state) const
{
    StateMap::Iterator it = stateAnimators.find(state);
    return it.atEnd() ? nullptr : ownAnimator(it);
}

// The first animator of a name wins: a second one is refused with false and not grabbed. The
// caller keeps its own reference in both cases.
bool BaseNode::addStateAnimator(NameId state, Animator* animator)
{
    if (!animator || !stateAnimators.insert(state, animator).inserted)
        return false;
    animator->grab();
    return true;
}

void BaseNode::stopStateAnimator(NameId state, bool jumpToEnd)
{
    StateMap::Iterator it = stateAnimators.find(state);
    // An image has not been played by this node; where stopping its copy would show no effect, the
    // copy is spared.
    if (it.atEnd() || (it.getValue()->isSharedImage() && it.getValue()->isStopUnseenWhenIdle(jumpToEnd)))
        return;
    // The reference keeps the animator alive through its own stop, whose handlers may clear this
    // node's states.
    RefPtr<Animator>::share(ownAnimator(it))->stop(jumpToEnd);
}

void BaseNode::stopStateAnimators(bool jumpToEnd)
{
    // Stopping reports to this node and further up: take the animators out
    // of the map's reach first (the usual few on the stack, more beyond).
    constexpr u32 OnStack = 16;
    Animator* held[OnStack];
    core::array<Animator*> more;
    u32 count = 0;
    // ownAnimator only copies items: the entries stay where they are.
    for (StateMap::Iterator it = stateAnimators.getIterator(); !it.atEnd(); ++it) {
        // A state a clone never played stays shared where stopping its copy
        // would change nothing.
        if (it.getValue()->isSharedImage() && it.getValue()->isStopUnseenWhenIdle(jumpToEnd))
            continue;
        Animator* animator = ownAnimator(it);
        // Taken for every animator before the first one stops, so a handler that clears the states
        // leaves the rest of the list valid. Each reference is dropped right after its stop.
        animator->grab();
        if (count < OnStack)
            held[count] = animator;
        else
            more.push_back(animator);
        ++count;
    }
    for (u32 i = 0; i < count; ++i) {
        // With 18 animators, 0 to 15 lie in held, and 16 and 17 are more[0] and more[1].
        Animator* animator = i < OnStack ? held[i] : more[i - OnStack];
        animator->stop(jumpToEnd);
        animator->drop();
    }
}

void BaseNode::clearStates()
{
    // As in the destructor, the map is emptied and the current pointer cleared before the first
    // drop, so code run by a drop finds no states here.
    const StateMap released(std::move(stateAnimators));
    currentStateAnimator = nullptr;
    for (StateMap::ConstIterator it = released.getIterator(); !it.atEnd(); ++it) {
        if (!it.getValue()->isSharedImage())
            it.getValue()->setNode(nullptr);
        it.getValue()->drop();
    }
}

u32 BaseNode::getPendingStateCount(NameId state) const
{
    FlatMap<NameId, u32>::ConstIterator it = pendingStateCounts.find(state);
    return it.atEnd() ? 0 : it.getValue();
}

void BaseNode::setPendingStateCount(NameId state, u32 count)
{
    // insert returns the entry whether it is new or was there before; setValue then also
    // overwrites a count that an earlier setState left unfinished.
    pendingStateCounts.insert(state, count).iterator->setValue(count);
}

TimerManager* BaseNode::getSceneTimerManager() const
{
    // Null outside a scene; Animator::start then applies the values of time 0 and ends there.
    return owningScene ? owningScene->getTimerManager() : nullptr;
}

namespace {

// The state protocol's events, one pool per class: nodes send them for
// every state they play.
template <class E>
RefPtr<CEvent> takeStateEvent(BaseNode* node, NameId state)
{
    static EventPool<E> pool;
    return pool.take(node, state);
}

// An event of the state protocol about node.
RefPtr<CEvent> makeStateEvent(u32 type, BaseNode* node, NameId state)
{
    // A type that is not listed gives null, which both senders below turn into false.
    switch (type) {
    case EET_NODE_STATE_NOT_ANIMATED:
        return takeStateEvent<CEventStateNotAnimated>(node, state);
    case EET_NODE_STATE_FINISHED:
        return takeStateEvent<CEventStateFinished>(node, state);
    case EET_NODE_STATE_SET:
        return takeStateEvent<CEventStateSet>(node, state);
    case EET_NODE_STATE_REACHED:
        return takeStateEvent<CEventStateReached>(node, state);
    default:
        return nullptr;
    }
}

} // namespace

bool BaseNode::sendStateEventToSelf(u32 type, NameId state)
{
    // Calls onEvent directly, so the node's own event mask is not asked.
    const RefPtr<CEvent> event = makeStateEvent(type, this, state);
    return event && onEvent(event.get());
}

bool BaseNode::sendStateEventToParent(u32 type, NameId state)
{
    const RefPtr<CEvent> event = makeStateEvent(type, this, state);
    // The event begins at the parent, with this node as its subject. Without a parent, or with one
    // whose mask refuses the category, the result is false.
    return event && routeToParent(EEP_SELF, event.get());
}

// Announces the state to this node and has each child play it. The children answer with finished
// events, which onChildStateFinished counts down until it reports the state as reached. A node
// without children has no answers to wait for and reports that at once. This node's own animator
// for the state is not played here.
void BaseNode::setState(NameId state, StateFallback fallback)
{
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    sendStateEventToSelf(EET_NODE_STATE_SET, state);
    if (children.size() == 0) {
        sendStateEventToSelf(EET_NODE_STATE_REACHED, state);
        return;
    }
    // Set before the first child plays, because a child without the state answers while the loop
    // still runs. With three such children the count goes 3, 2, 1, 0 inside the loop, and the
    // reached event is sent before setState returns.
    setPendingStateCount(state, children.size());
    for (u32 i = 0; i < children.size(); ++i) {
        RefPtr<BaseNode> child = RefPtr<BaseNode>::share(children[i]);
        child->playStateAnimator(state, fallback, NameId());
    }
}

// Follows the fallback table until a state has an entry: with no entry for A, fallback(A) = B and
// an entry for B, the result is B's entry. It gives up when the table answers with id -1 or the
// step limit is used up.
BaseNode::StateMap::Iterator BaseNode::findResolved(NameId state, StateFallback fallback) const
{
    StateMap::Iterator entry = stateAnimators.find(state);
    for (u32 step = 0; entry.atEnd() && fallback && step < MaxFallbackSteps; ++step) {
        const NameId next = fallback(state);
        if (next.getId() == -1)
            break;
        state = next;
        entry = stateAnimators.find(state);
    }
    // None: the failed look-up's end.
    return entry;
}

// Tells which state would really be played, or an unset name when none would. It reads just the
// key, so a shared image stays shared.
NameId BaseNode::resolvedState(NameId state, StateFallback fallback) const
{
    const StateMap::Iterator entry = findResolved(state, fallback);
    return entry.atEnd() ? NameId() : entry.getKey();
}

// Finds the state or its fallback, stops the running animator and starts the new one. reportId is
// the name the events carry, by default the state asked for: a parent waiting for A has its count
// under A and must hear of A even when the fallback B was played.
void BaseNode::playStateAnimator(NameId state, StateFallback fallback, NameId reportId)
{
    if (state.getId() == -1)
        return;
    if (reportId.getId() == -1)
        reportId = state;
    StateMap::Iterator entry = findResolved(state, fallback);
    if (entry.atEnd()) {
        RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
        // Nothing plays, but the finished event is sent all the same; without it the parent's
        // pending count would not reach 0.
        sendStateEventToParent(EET_NODE_STATE_NOT_ANIMATED, reportId);
        sendStateEventToParent(EET_NODE_STATE_FINISHED, reportId);
        return;
    }
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    // The key is copied and the animator held, because the iterator cannot be relied on once the
    // stop below has run handlers.
    const NameId played = entry.getKey();
    Animator* animator = ownAnimator(entry);
    RefPtr<Animator> held = RefPtr<Animator>::share(animator);
    // Also done when the state is the one running already, which restarts it. The end is reported
    // as stopped, so the old state's NextState is not played.
    if (currentStateAnimator)
        RefPtr<Animator>::share(currentStateAnimator)->stop(false);
    // The stop reports up the tree, whose handlers may have changed this
    // node's states meanwhile.
    entry = stateAnimators.find(played);
    // The state was removed or given another animator meanwhile; starting the old one would play
    // something the node no longer has.
    if (entry.atEnd() || entry.getValue() != animator)
        return;
    // Set before the start, because an animator without timeline items can end within start, and
    // onAnimatorEnded heeds just the current one.
    currentStateAnimator = animator;
    animator->start(getSceneTimerManager(), reportId);
}

void BaseNode::playDefaultState()
{
    if (defaultState.getId() == -1)
        return;
    // Stopped and cleared here, so that playStateAnimator does not stop the same animator a second
    // time.
    if (currentStateAnimator) {
        RefPtr<Animator> current = RefPtr<Animator>::share(currentStateAnimator);
        current->stop(false);
        if (currentStateAnimator == current.get())
            currentStateAnimator = nullptr;
    }
    playStateAnimator(defaultState, nullptr, NameId());
}

// Goes to the direct children and no deeper; this node's own animator runs on.
void BaseNode::stopChildrenAnimators(bool jumpToEnd)
{
    for (u32 i = 0; i < children.size(); ++i)
        RefPtr<BaseNode>::share(children[i])->stopCurrentStateAnimator(jumpToEnd);
}

void BaseNode::stopCurrentStateAnimator(bool jumpToEnd)
{
    if (Animator* current = currentStateAnimator) {
        RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
        RefPtr<Animator>::share(current)->stop(jumpToEnd);
        // A handler of the stop may have started another animator, which then has to remain the
        // current one.
        if (currentStateAnimator == current)
            currentStateAnimator = nullptr;
    }
}

// Reports the end of the state to the parent and then goes on to NextState, if there is one. Ends
// of animators other than the current one are ignored, such as that of a state stopped by its name
// while another plays.
bool BaseNode::onAnimatorEnded(CEventAnimatorEnded* event)
{
    if (!currentStateAnimator || event->getAnimator() != currentStateAnimator)
        return false;
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    // Read before the report goes out, as its handlers may change or clear the current animator.
    const NameId next = currentStateAnimator->getNextState();
    const bool handled = sendStateEventToParent(EET_NODE_STATE_FINISHED, event->getState());
    // NextState is left out when someone up the tree handled the report, when the animator was
    // stopped, when none is set, or when self is the last reference, that is, when the handlers
    // have released the node.
    if (getReferenceCount() <= 1 || handled || event->isStopped() || next.getId() == -1)
        return false;
    // States A and B without timelines that name each other as NextState run through start and
    // this handler again and again within one call, each round one level deeper. A state that
    // takes time ends in a later timer update, where the depth starts from 0 again, so an ordinary
    // endless loop of animations is not cut.
    if (stateChainDepth >= MaxStateChain) {
        logError(core::stringw(L"State \"") + widen(event->getState().getString()) +
                 L"\" goes on to NextState \"" + widen(next.getString()) +
                 L"\" in a loop of states that end at once; the loop is cut there");
        return false;
    }
    DepthGuard chain(stateChainDepth);
    playStateAnimator(next, nullptr, NameId());
    return false;
}

bool BaseNode::onChildStateFinished(CEventStateFinished* event)
{
    // Reports about nodes that are not children of this one do not count towards its states.
    if (!isChildOfThis(event->getNode()))
        return false;
    FlatMap<NameId, u32>::Iterator pending = pendingStateCounts.find(event->getState());
    // A count of 0 means that nobody waits: the state was reached already, or a child plays it on
    // its own account. It also keeps the unsigned count from wrapping.
    if (pending.atEnd() || pending.getValue() == 0)
        return false;
    const u32 left = pending.getValue() - 1;
    // Stored before any event is sent, because a handler of the reached event may call setState
    // again and set a new count.
    pending->setValue(left);
    if (left != 0)
        return false;
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    const RefPtr<CEvent> reached = makeStateEvent(EET_NODE_STATE_REACHED, this, event->getState());
    // Offered to this node first; the parent gets it when this node leaves it unhandled.
    if (!onEvent(reached.get()))
        routeToParent(EEP_SELF, reached.get());
    return false;
}

// ---- Placement and drawing ---------------------------------------------------------

void BaseNode::setTransformField(core::vector3df& field, const core::vector3df& value)
{
    field = value;
    // Marking this node is enough, since updateAbsoluteTransform walks down the whole subtree from
    // here.
    transformDirty = true;
}

void BaseNode::setPosition(const core::vector3df& value)
{
    setTransformField(position, value);
}

void BaseNode::setRotation(const core::vector3df& value)
{
    setTransformField(rotation, value);
}

void BaseNode::setScale(const core::vector3df& value)
{
    setTransformField(scale, value);
}

void BaseNode::setBounds(const core::vector3df& value)
{
    setTransformField(bounds, value);
}

void BaseNode::setPivotPoint(const core::vector2df& value)
{
    pivotPoint = value;
    transformDirty = true;
}

void BaseNode::setTintColor(const video::SColor& value)
{
    tintColor = value;
    // Colour has a flag of its own, so a new tint does not cause the matrices to be computed
    // again.
    colorDirty = true;
}

// Builds translation * rotation * scale * pivot shift; the rightmost works on a point first, so
// the pivot ends up at position. With pivot (10, 0), scale 2 and position (100, 0), the local x 10
// goes to 0, 0 and 100, and the local x 15 goes to 5, 10 and 110. Factors that would change
// nothing are left out.
void BaseNode::computeRelativeTransform(core::matrix4& out) const
{
    out.makeIdentity();
    // Most nodes are not turned; the identity is their rotation, without a
    // sine and cosine per axis.
    if (rotation.X != 0.f || rotation.Y != 0.f || rotation.Z != 0.f)
        out.setRotationRadians(rotation * DegreesToRadians);
    out.setTranslation(position);
    if (differs(scale, DefaultScale)) {
        core::matrix4 scaling;
        scaling.setScale(scale);
        out *= scaling;
    }
    if (pivotPoint.X != 0.f || pivotPoint.Y != 0.f) {
        core::matrix4 shift;
        shift.setTranslation(core::vector3df(-pivotPoint.X, -pivotPoint.Y, 0.f));
        out *= shift;
    }
}

// Derives the absolute transform from the parent's, which has to be up to date, and then does the
// same for the subtree. An identity on either side lets the other matrix be taken as it is;
// otherwise the two are composed.
void BaseNode::updateAbsoluteTransform()
{
    // The flag spares the test of the matrix. It may be false for a matrix that is the identity
    // after all, so the matrix itself is asked then; a true flag has to be right.
    const bool parentIdentity =
        !parent || parent->absoluteIsIdentity || parent->absoluteTransform.isIdentity();
    // Only the plane part of r (entries 0, 1, 4, 5, 12, 13) is composed with
    // the parent's; depths add up.
    const auto composeWithParent = [this](f32 r0, f32 r1, f32 r4, f32 r5, f32 r12, f32 r13, f32 r14) {
        const core::matrix4& p = parent->absoluteTransform;
        core::matrix4& m = absoluteTransform;
        m[0] = p[0] * r0 + p[4] * r1;
        m[1] = p[1] * r0 + p[5] * r1;
        m[4] = p[0] * r4 + p[4] * r5;
        m[5] = p[1] * r4 + p[5] * r5;
        m[12] = p[0] * r12 + p[4] * r13 + p[12];
        m[13] = p[1] * r12 + p[5] * r13 + p[13];
        // A parent at depth 5 and a child at 2 give 7, whatever the parent's scale.
        m[14] = p[14] + r14;
        absoluteIsIdentity = false;
    };
    // The same tests as in computeRelativeTransform, rotation and pivot exact and scale with the
    // tolerance, so that both ways agree on what counts as no change.
    const bool moveOnly = rotation.X == 0.f && rotation.Y == 0.f && rotation.Z == 0.f &&
                          !differs(scale, DefaultScale) && pivotPoint.X == 0.f && pivotPoint.Y == 0.f;
    if (moveOnly) {
        // The relative transform is the translation by position (what
        // computeRelativeTransform makes of it), built in place.
        const bool relativeIdentity =
            core::equals(position.X, 0.f) && core::equals(position.Y, 0.f) && core::equals(position.Z, 0.f);
        if (parentIdentity) {
            absoluteTransform.makeIdentity();
            absoluteTransform.setTranslation(position);
            absoluteIsIdentity = relativeIdentity;
        } else if (relativeIdentity) {
            absoluteTransform = parent->absoluteTransform;
            absoluteIsIdentity = false;
        } else {
            // With a parent at (10, 20) scaled by 2 and position (3, 4), m[12] is 2 * 3 + 10 = 16
            // and m[13] is 2 * 4 + 20 = 28.
            composeWithParent(1.f, 0.f, 0.f, 1.f, position.X, position.Y, position.Z);
        }
    } else {
        core::matrix4 relative;
        computeRelativeTransform(relative);
        const bool relativeIdentity = relative.isIdentity();
        if (parentIdentity) {
            absoluteTransform = relative;
            absoluteIsIdentity = relativeIdentity;
        } else if (relativeIdentity) {
            absoluteTransform = parent->absoluteTransform;
            absoluteIsIdentity = false;
        } else {
            composeWithParent(relative[0], relative[1], relative[4], relative[5], relative[12], relative[13],
                              relative[14]);
        }
    }
    // The children compose with the matrix just finished, so they come after it. Each clears its
    // own flag here, and prepareRender does not repeat the work further down.
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->updateAbsoluteTransform();
    transformDirty = false;
}

void BaseNode::updateAbsoluteColor()
{
    // The parent's absolute colour has to be current; rendering from the top downwards sees to
    // that. A node without a parent shows its own tint.
    absoluteColor = parent ? video::SColor(multiplyColors(parent->absoluteColor.color, tintColor.color)) : tintColor;
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->updateAbsoluteColor();
    colorDirty = false;
}

// Brings transform and colour up to date just before they are needed, so several changes between
// two frames cost one computation. An invisible node answers false with its flags still set, and
// catches up when it is shown again.
bool BaseNode::prepareRender()
{
    if (!visible)
        return false;
    if (transformDirty)
        updateAbsoluteTransform();
    if (colorDirty)
        updateAbsoluteColor();
    return true;
}

void BaseNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    // A clipping group enters the list as a single item at its own depth. Its children are
    // collected in draw into a separate list, so they are ordered among themselves and not between
    // nodes outside the group. A group without children adds nothing.
    if (childrenClipped) {
        if (children.size() != 0)
            renderList.push_back(RenderItem{this, nullptr, absoluteTransform[14]});
        return;
    }
    collectChildren(renderList);
}

void BaseNode::collectChildren(RenderList& list)
{
    // The size is read once, so rendering a child must not add or remove children of this node.
    const u32 count = children.size();
    for (u32 i = 0; i < count; ++i) {
        // Asks for the node some places ahead while this one is handled; for the last few there is
        // none ahead.
        if (i + RenderPrefetchDistance < count)
            prefetchNode(children[i + RenderPrefetchDistance]);
        children[i]->render(list);
    }
}

// The list is made at first use and lives until the destructor. set_used(0) empties it without
// giving up its memory, so later frames can fill it without allocating. The next call empties the
// list returned before.
RenderList& BaseNode::clippedRenderList()
{
    if (!clippedItems)
        clippedItems = new RenderList();
    clippedItems->set_used(0);
    return *clippedItems;
}

void BaseNode::draw(IVideoDriver* driver, const core::rect<s32>* clip)
{
    // A node that does not clip put no item of its own into the list and has nothing to draw. The
    // clip argument is not used.
    if (!childrenClipped || !driver)
        return;
    RenderList& items = clippedRenderList();
    collectChildren(items);
    drawClippedGroup(driver, items);
}

void BaseNode::drawClippedGroup(IVideoDriver* driver, RenderList& items)
{
    if (sceneManager && sceneManager->isSortingRenderItems())
        sortRenderList(items);
    if (items.size() == 0)
        return;
    core::vector3df topLeft(0.f, 0.f, 0.f);
    core::vector3df bottomRight(bounds);
    absoluteTransform.transformVect(topLeft);
    absoluteTransform.transformVect(bottomRight);
    // A turned or mirrored group maps its box corners the other way round.
    core::rect<s32> area(s32(topLeft.X), s32(topLeft.Y), s32(bottomRight.X), s32(bottomRight.Y));
    // A group 100 wide at x 200 with an X scale of -1 maps its corners to 200 and 100; repair
    // swaps them to 100 and 200.
    area.repair();
    QuadBatch* batch = driver->getQuadBatch();
    // Quads gathered before this group are drawn first, or the scissor would cut them as well.
    if (batch)
        batch->flush();
    driver->setScissorRect(area);
    driver->enableScissor(true);
    for (u32 i = 0; i < items.size(); ++i)
        items[i].node->draw(driver, nullptr);
    // What the children left in the batch is theirs: it is drawn while the
    // scissor still holds.
    if (batch)
        batch->flush();
    driver->enableScissor(false);
}

// Takes the point back into the node's own space and tests it against the box from 0 to bounds.
// The edges do not belong to the box: with a width of 100, x = 99.5 is inside while 0 and 100 are
// not, and a box without width or height contains no point.
bool BaseNode::isPointInside(const core::vector2df& point)
{
    core::matrix4 inverse;
    // A scale of 0 on an axis leaves no inverse; the point is then tested as if it were local
    // already.
    if (!absoluteTransform.getInverse(inverse))
        inverse.makeIdentity();
    core::vector3df local(point.X, point.Y, 0.f);
    inverse.transformVect(local);
    return local.X > 0.f && local.X < bounds.X && local.Y > 0.f && local.Y < bounds.Y;
}

bool BaseNode::hitTest(const core::vector2df& point)
{
    // A plain node has no area to hit, so getHitNode goes on to its children.
    return false;
}

// ---- Properties, copying and cloning --------------------------------------------

// Every stored entry of the class's table; a class adds what its table
// cannot say (a content name, a rebuild after loading) around these.
void BaseNode::saveProperties(Properties* properties)
{
    saveStoredProperties(getPropertyTable(), this, properties);
}

void BaseNode::loadProperties(Properties* properties)
{
    loadStoredProperties(getPropertyTable(), this, properties);
}

void BaseNode::copyFrom(BaseNode* source, SceneManager* manager)
{
    if (!source || source == this)
        return;
    // The table is that of this node's class, so the source has to have the same properties.
    getPropertyTable().copyStored(this, source);
    onPropertiesCopied();
    absoluteTransform = source->absoluteTransform;
    absoluteIsIdentity = source->absoluteIsIdentity;
    // Comes after the properties because it ends by playing the default state, whose name has just
    // been copied.
    copyChildrenAndStates(source, manager);
}

void BaseNode::copyChildrenAndStates(BaseNode* source, SceneManager* manager)
{
    if (!source || source == this)
        return;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    // The load's node count is checked before each child, since every clone adds to it; beyond the
    // limit the copy keeps the children it has.
    for (u32 i = 0; i < source->children.size() && !SceneLoadBudget::isExceeded(); ++i) {
        BaseNode* child = source->children[i];
        if (!child->unlisted)
            child->clone(this, manager);
    }
    // The source's states come in order: a node without states of its own
    // takes room for all of them at once and appends each.
    if (stateAnimators.empty())
        stateAnimators.reserve(source->stateAnimators.size());
    for (StateMap::Iterator it = source->stateAnimators.getIterator(); !it.atEnd(); ++it) {
        // A state this node has already is kept and the source's is passed over.
        if (hasState(it.getKey()))
            continue;
        if (stateSharing) {
            // shareImage does not count for the caller and addStateAnimator grabs, so there is
            // nothing to drop here.
            addStateAnimator(it.getKey(), it.getValue()->shareImage());
            continue;
        }
        Animator* copy = it.getValue()->clone(this, manager);
        copy->setNode(this);
        addStateAnimator(it.getKey(), copy);
        // Gives up the reference from clone; the map holds its own.
        copy->drop();
    }
    // Played once all states are in place. Of the shared images, this turns just the default
    // state's into a copy of the node's own.
    playDefaultState();
}

// ---- Scene files ---------------------------------------------------------------------

void BaseNode::readXml(XmlReader* reader, NodeFactory* factory)
{
    if (!reader)
        return;
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    if (!factory)
        factory = EngineServices::getInstance()->getNodeFactory();
    // A "SceneNode" written as an empty-element tag has no content.
    const bool empty = isElementStart(reader, L"SceneNode") && reader->isEmptyElement();
    // Nested nodes and their closing tags are consumed by readChild, so the first closing
    // SceneNode tag seen here is this node's own.
    while (!empty && reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd) {
            if (reader->getNodeName() == L"SceneNode")
                break;
            continue;
        }
        if (type != XmlNodeType::Element)
            continue;
        const core::stringw& element = reader->getNodeName();
        if (element == L"Uses") {
            readUses(reader);
        } else if (element == L"Properties") {
            RefPtr<Properties> properties = lendProperties(getContentManager());
            properties->readXml(reader, true, sceneXmlNames().properties);
            loadProperties(properties.get());
            giveBackProperties(properties);
        } else if (element == L"States") {
            readStates(reader);
        } else if (element == L"SceneNode") {
            readChild(reader, factory);
        }
    }
    // Runs when properties, states and children are in place, and for an empty element too.
    onLoaded();
}

void BaseNode::readUses(XmlReader* reader)
{
    // An empty tag has no closing tag; waiting for one would swallow the elements that follow.
    if (reader->isEmptyElement())
        return;
    while (reader->read()) {
        if (isElementEnd(reader, L"Uses"))
            return;
        if (!isElementStart(reader, L"AtlasTextureCollection"))
            continue;
        const core::stringw collection = reader->getAttributeValue(sceneXmlNames().value);
        CContentManager* manager = getContentManager();
        if (!manager || collection.empty())
            continue;
        // Only brought into the cache for the rest of the file.
        if (IContent* item = manager->getContent(ECT_ATLAS_TEXTURE_COLLECTION, collection, true))
            item->drop();
    }
}

void BaseNode::readStates(XmlReader* reader)
{
    // The file's states replace those the node had, even when the element is empty.
    clearStates();
    if (reader->isEmptyElement())
        return;
    while (reader->read()) {
        if (isElementEnd(reader, L"States"))
            return;
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        if (reader->getNodeName() == L"Properties") {
            RefPtr<Properties> properties(new Properties(getContentManager()));
            properties->readXml(reader, true, sceneXmlNames().properties);
            loadPropertyValue(properties.get(), defaultStateKey(), defaultState);
            continue;
        }
        if (reader->getNodeName() != L"State")
            continue;
        const core::stringc stateName = narrow(reader->getAttributeValue(sceneXmlNames().name));
        const core::stringc nextName = narrow(reader->getAttributeValue(sceneXmlNames().nextState));
        if (stateName.empty()) {
            logError(core::stringw(L"Scene file: a state of node \"") + widen(name.getString()) +
                     L"\" has no Name; it is skipped");
            // Moves the reader past the state's items, so that reading goes on with the next
            // state.
            skipSceneElement(reader);
            continue;
        }
        const NameId state(stateName);
        RefPtr<Animator> animator(new Animator(state));
        animator->setNextState(nextName.empty() ? NameId() : NameId(nextName));
        animator->readXml(reader, sceneManager, this, getContentManager());
        // After readXml, so that the items just read get this node as their target.
        animator->setNode(this);
        if (!addStateAnimator(state, animator.get())) {
            logWarning(core::stringw(L"Scene file: node \"") + widen(name.getString()) + L"\" has state \"" +
                       widen(stateName) + L"\" twice; the first one is kept");
            // The refused animator goes away with its RefPtr at the end of this round; it lets go
            // of the node first, in case someone else holds it.
            animator->setNode(nullptr);
        }
    }
}

void BaseNode::readChild(XmlReader* reader, NodeFactory* factory)
{
    // Beyond the load's limit the element is passed over with everything in it, and the reader
    // still stands where the caller expects it.
    if (SceneLoadBudget::isExceeded()) {
        skipSceneElement(reader);
        return;
    }
    const SceneXmlNames& names = sceneXmlNames();
    // The attribute texts live in the reader until it reads on.
    if (!reader->getAttributeValue(names.file).empty()) {
        const core::stringw file = reader->getAttributeValue(names.file);
        // Nothing inside an included child's element is read.
        skipSceneElement(reader);
        // The reader has left the element already, so the returns below need no skip of their own.
        CContentManager* manager = getContentManager();
        if (!manager) {
            logError(core::stringw(L"Scene file: no content manager to load the included file ") + file);
            return;
        }
        if (readingDepth >= MaxReadingDepth) {
            reportTooDeep(file);
            return;
        }
        IContent* content = nullptr;
        {
            // Held while the included file loads, so nodes read from it count on from this depth;
            // a file that includes itself comes to an end this way.
            DepthGuard depth(readingDepth);
            content = manager->getContent(ECT_SCENE_NODE, file, true);
        }
        // The content found may be of another kind than a node; its reference is then dropped and
        // no child is added.
        BaseNode* included = dynamic_cast<BaseNode*>(content);
        if (!included) {
            if (content)
                content->drop();
            return;
        }
        addChild(included);
        included->drop();
        return;
    }

    const core::stringw& classOverride = reader->getAttributeValue(names.classOverride);
    const core::stringw& type = reader->getAttributeValue(names.type);
    if (readingDepth >= MaxReadingDepth) {
        // Logged before the skip, which reads on and would change the text that type refers to.
        reportTooDeep(type);
        skipSceneElement(reader);
        return;
    }
    ContentId childId;
    childId.manager = getContentManager();
    BaseNode* child = nullptr;
    // The overriding class is tried first; if the factory does not know it, the node is made from
    // its plain type.
    if (!classOverride.empty())
        child = factory->createNode(classOverride, childId);
    if (!child)
        child = factory->createNode(type, childId);
    if (!child) {
        logError(core::stringw(L"Scene file: unknown node class \"") + type + L"\" under node \"" +
                 widen(name.getString()) + L"\"; the node and its children are skipped");
        skipSceneElement(reader);
        return;
    }
    // Added before it is read, so that its states and children find the scene manager and scene of
    // this tree.
    addChild(child);
    {
        DepthGuard depth(readingDepth);
        child->readXml(reader, factory);
    }
    // Gives up the factory's reference; the parent holds its own.
    child->drop();
}

void BaseNode::writeXml(XmlWriter* writer)
{
    if (unlisted || !writer)
        return;
    writer->writeElement(L"SceneNode", false, L"Type", getClassNameW().c_str());
    writer->writeLineBreak();
    RefPtr<Properties> properties(new Properties(getContentManager()));
    saveProperties(properties.get());
    if (properties->getCount() != 0)
        properties->writeXml(writer, false, L"Properties", true);
    if (!stateAnimators.empty()) {
        writer->writeElement(L"States", false);
        writer->writeLineBreak();
        // By name: the map's order follows the order in which the names
        // were first seen, which differs from run to run and between the
        // platforms' builds, and a saved scene must not.
        std::vector<std::pair<const core::stringc*, Animator*>> byName;
        byName.reserve(stateAnimators.size());
        // Shared images are written as they are: an image holds what a copy would, so saving a
        // clone makes no copies. The pointers stay good because the map does not change until they
        // are written.
        for (StateMap::Iterator it = stateAnimators.getIterator(); !it.atEnd(); ++it)
            byName.emplace_back(&it.getKey().getString(), it.getValue());
        // strcmp orders by character code, so "Zoom" comes before "appear".
        std::sort(byName.begin(), byName.end(),
                  [](const auto& a, const auto& b) { return std::strcmp(a.first->c_str(), b.first->c_str()) < 0; });
        for (const auto& state : byName)
            state.second->writeXml(writer, sceneManager, getContentManager());
        writer->writeClosingTag(L"States");
        writer->writeLineBreak();
    }
    for (u32 i = 0; i < children.size(); ++i)
        children[i]->writeXml(writer);
    writer->writeClosingTag(L"SceneNode");
    writer->writeLineBreak();
}

} // namespace engine
