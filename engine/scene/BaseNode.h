#pragma once
// BaseNode: the root class of every node of the scene graph (scenes,
// controls, sprites, texts, particle systems, the game's nodes and the
// scene manager itself). A node owns:
// - its place in the tree: a parent (not counted) and ordered children (one
//   reference each); the tree operations keep every node of a subtree on
//   the same scene manager and owning scene;
// - its placement: Position (x, y in the parent's frame, z the depth that
//   orders drawing), Rotation (degrees about x, y, z), Scale, Bounds (width,
//   height, depth of its local box, 100 x 100 x 0 by default) and
//   PivotPoint (the local point placed at Position, about which rotation
//   and scale act); and its TintColor (ARGB, white by default). Both are
//   composed with the parent's lazily: setters only raise dirty flags,
//   render consumes them;
// - named states, each played by an Animator (one reference each), and the
//   protocol that reports how far a state has got (NodeEvents.h): setState
//   plays the children's animators for a state and reports it reached
//   when every child has finished it. A clone holds its source's shared
//   image of each state (Animator.h) and takes a copy of its own, bound to
//   itself, only when the state is first played, stopped or handed out
//   (getStateAnimator): until then a state costs the clone one reference;
// - its reflected properties, each bound once in its class's property
//   table with its default: loading, saving (only where a value differs
//   from its default) and copying walk the table; its cloning and its
//   scene-file element (readXml, writeXml).
//
// A node is also a content item ("snod"): a scene file loaded through the
// content manager is a node tree whose cached copy hands out clones. Reading
// a scene file treats an element written as an empty-element tag as
// complete, skips (and logs) children of unknown classes and nameless
// states, and cuts trees nested more than 256 levels deep, counted across
// included files. A NextState that ends at once and leads round to itself
// is cut after 32 steps within one call, with an error.
//
// One load of a scene file (SceneLoadBudget) makes at most
// SceneLoadBudget::MaxNodes nodes, those of its included files and their
// copies counted: a file that includes others that include others many
// times over would otherwise multiply without bound. Past that, no more
// children are read or copied and the scene processor refuses the load.
//
// Unlisted children: a node flagged unlisted before it is added to a parent
// gets the parent (and its reference) but stands in no children list, so
// the tree operations, drawing and hit testing do not reach it; a class
// that keeps such a child releases it itself. Flagged nodes are never
// written to a scene file and never cloned with their parent.
//
// Ownership: the creator holds the first reference; a parent given to the
// constructor or to addChild takes its own. clone hands the caller a new
// node unless a parent was given, which then holds the only reference. The
// user-data object is held with a reference. The scene manager and the
// owning scene are not counted. Main thread only.

#include "engine/core/ClassIdentity.h"
#include "engine/core/FlatMap.h"
#include "engine/core/IPropertiesSerializable.h"
#include "engine/core/PropertyTable.h"
#include "engine/core/TreeMap.h"
#include "engine/resources/IContent.h"
#include "engine/scene/NodeEvents.h"

#include <cstdint>

namespace engine {

class Animator;
class CImageTexture;
class IVideoDriver;
class NodeFactory;
class SceneManager;
class SceneNode;
class TimerManager;
class XmlReader;
class XmlWriter;

// The node type ids of the engine's classes.
enum ENodeTypeId : u32 {
    ENT_BASE_NODE = 0,
    ENT_TEXT_NODE = 2,
    ENT_SPRITE_NODE = 3,
    ENT_NINE_GRID_SPRITE_NODE = 4,
    ENT_CONTROL_NODE = 5,
    ENT_SCENE_NODE = 6,
    ENT_MESSAGE_BOX_NODE = 7,
    ENT_TAB_SCENE_NODE = 8,
    ENT_BUTTON_NODE = 9,
    ENT_BACK_BUTTON_NODE = 10,
    ENT_CHECK_BOX_NODE = 11,
    ENT_EDIT_NODE = 12,
    ENT_LIST_NODE = 13,
    ENT_BASE_PROGRESS_BAR_NODE = 14,
    ENT_PROGRESS_BAR_NODE = 15,
    ENT_SLIDER_NODE = 16,
    ENT_PARTICLE_SYSTEM_NODE = 17,
    ENT_SOUND_NODE = 18,
    ENT_SPAWNER_NODE = 19,
    ENT_TEMPLATE_COLLECTION_NODE = 20,
    ENT_SCENE_MANAGER = 22,
};

// One entry of a render list: the node to draw, the texture content it
// draws (a secondary sort key, so that equal-depth items of one atlas end up
// next to each other; null for nodes without one) and its depth, the z of
// the node's absolute transform. Items order by depth, then by texture
// address, both ascending; lists are sorted with core::heapsort, which does
// not keep the collection order of equal items.
struct RenderItem {
    BaseNode* node;
    CImageTexture* texture;
    f32 depth;

    bool operator<(const RenderItem& other) const
    {
        if (depth != other.depth)
            return depth < other.depth;
        return reinterpret_cast<std::uintptr_t>(texture) < reinterpret_cast<std::uintptr_t>(other.texture);
    }
};

using RenderList = core::array<RenderItem>;

// Sorts a render list in the order of RenderItem.
void sortRenderList(RenderList& list);

// How many items ahead the render pass asks for a node's memory, and how
// much of it: a drawing node's own data (its transform, quad and material)
// lies a few hundred bytes into the object, and the nodes of a sorted list
// lie anywhere, so a pass that waited for each node in turn would spend most
// of its time on memory. Reaching past the end of a smaller node is
// harmless: a prefetch never faults.
constexpr u32 RenderPrefetchDistance = 8;
constexpr u32 RenderPrefetchBytes = 768;

inline void prefetchNode(const BaseNode* node)
{
    const char* bytes = reinterpret_cast<const char*>(node);
    for (u32 offset = 0; offset < RenderPrefetchBytes; offset += 64)
        __builtin_prefetch(bytes + offset);
}

// The replacement state to try for a child that has no animator for a
// state, or the empty name for none.
using StateFallback = NameId (*)(NameId state);

// The count of the nodes made while a scene file loads. The outermost load
// opens it, the loads of included files share it; every node constructed
// meanwhile counts. Main thread only.
class SceneLoadBudget {
public:
    // Far above the few thousand nodes of the largest real screen.
    static const u32 MaxNodes = 100000;

    SceneLoadBudget();
    ~SceneLoadBudget();
    SceneLoadBudget(const SceneLoadBudget&) = delete;
    SceneLoadBudget& operator=(const SceneLoadBudget&) = delete;

    // True once the open load made more than MaxNodes nodes.
    static bool isExceeded();
    // True the first time it is asked after the limit was passed, within
    // one outermost load: only one refusal is logged.
    static bool takeReport();
    // Called by every node's constructor.
    static void countNode();
};

class BaseNode : public PropertyObject, public IContent, public IPropertiesSerializable {
public:
    static constexpr u32 TYPE_ID = ENT_BASE_NODE;

    // Adds itself to parent when one is given.
    BaseNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~BaseNode() override;
    BaseNode(const BaseNode&) = delete;
    BaseNode& operator=(const BaseNode&) = delete;

    // ---- The node's own slots, in order -------------------------------
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    // A new node of the same class: see the class comment for who owns it.
    // A null scene manager means this node's.
    virtual BaseNode* clone(BaseNode* parent, SceneManager* sceneManager);
    virtual const core::stringc& getClassName() const;
    virtual const core::stringw& getClassNameW() const;
    virtual u32 getTypeId() const { return ENT_BASE_NODE; }
    // True for the class's own id, each ancestor's id and 0.
    virtual bool isKindOf(u32 typeId) const { return typeId == ENT_BASE_NODE; }
    // Collects render items; a BaseNode adds one only for a clipped group.
    virtual void render(RenderList& renderList);
    // Draws a collected item: a BaseNode draws its clipped group.
    virtual void draw(IVideoDriver* driver, const core::rect<s32>* clip);
    // Strictly inside the local box (0, 0) to Bounds.
    virtual bool isPointInside(const core::vector2df& point);
    // Whether the node itself is under the point; false for a BaseNode.
    virtual bool hitTest(const core::vector2df& point);
    virtual void setState(NameId state, StateFallback fallback = nullptr);
    // Plays this node's own animator for the state (or a fallback's);
    // reportId (the state itself when empty) is the state reported.
    virtual void playStateAnimator(NameId state, StateFallback fallback = nullptr, NameId reportId = NameId());
    virtual void stopChildrenAnimators(bool jumpToEnd);
    virtual void updateAbsoluteTransform();
    virtual void updateAbsoluteColor();
    // Reads the content of the node's "SceneNode" element, the reader
    // standing right after its start tag; creates children through factory.
    virtual void readXml(XmlReader* reader, NodeFactory* factory);
    virtual void writeXml(XmlWriter* writer);
    // Called after readXml and after clone.
    virtual void onLoaded() {}
    // Copies properties, children and states of source.
    virtual void copyFrom(BaseNode* source, SceneManager* sceneManager);
    // Called by copyFrom once every stored property is copied, before the
    // children and states: a node that defers work its setters would each
    // do does it here once.
    virtual void onPropertiesCopied() {}
    virtual bool onAttached(CEventNodeAttached* event) { return false; }
    virtual bool onTemplatesChanged(CEventTemplatesChanged* event) { return false; }
    virtual bool onLanguageChanged(CEventLanguageChanged* event) { return false; }
    virtual bool onReservedNodeEvent(CEvent* event) { return false; }
    virtual bool onAnimatorItemFinished(CEventAnimatorItemFinished* event) { return false; }
    virtual bool onAnimatorStarted(CEventAnimatorStarted* event) { return false; }
    virtual bool onAnimatorEnded(CEventAnimatorEnded* event);
    virtual bool onChildStateFinished(CEventStateFinished* event);
    virtual bool onStateReached(CEventStateReached* event) { return false; }

    // ---- Receiver, content and serializer faces -------------------------
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    // At once to the parent, when its mask takes the event's category.
    bool routeToParent(u32 phase, CEvent* event) override;
    // To the children from the last to the first, each whose mask takes the
    // category, until one handles it.
    bool routeToChildren(u32 phase, CEvent* event) override;
    IContent* createInstance() override;
    u32 getContentType() const override { return ECT_SCENE_NODE; }
    void saveProperties(Properties* properties) override;
    void loadProperties(Properties* properties) override;

    static const PropertyTable& getClassPropertyTable();
    static const EventMap& getEventMap();

    // ---- Tree -------------------------------------------------------------
    // Ignored for null and for the node itself.
    void addChild(BaseNode* node);
    // Right after the sibling after; first when after is null, last when it
    // is not a child.
    void insertChild(BaseNode* node, BaseNode* after);
    // False when node is not in the children list.
    bool removeChild(BaseNode* node);
    void removeAllChildren();
    void setParent(BaseNode* newParent);
    // The first direct child of that name, else the first hit in each
    // child's subtree in children order. depth: 1 direct children only, n
    // that many levels, 0 and -1 the whole subtree, other negatives direct
    // children only.
    BaseNode* findChild(NameId nameId, s32 depth = -1) const;
    // The deepest hit in children order (see hitTest); null when none.
    BaseNode* getHitNode(const core::vector2df& point);
    // Sets both on the node and its whole subtree; each node that gets an
    // owning scene plays its DefaultState.
    void setSceneManager(SceneManager* manager, SceneNode* scene);

    BaseNode* getParent() const { return parent; }
    u32 getChildCount() const { return children.size(); }
    BaseNode* getChild(u32 index) const { return index < children.size() ? children[index] : nullptr; }
    const core::array<BaseNode*>& getChildren() const { return children; }
    SceneManager* getSceneManager() const { return sceneManager; }
    SceneNode* getOwningScene() const { return owningScene; }
    CContentManager* getContentManager() const { return contentId.manager; }

    // ---- Events -------------------------------------------------------
    // Queued on the scene manager for the parent (when its mask takes the
    // event); dropped without a scene manager or parent.
    void postEventToParent(u32 phase, CEvent* event);
    void postEvent(EventReceiver* receiver, u32 phase, CEvent* event);

    // ---- States -------------------------------------------------------
    // This node's own animator for the state (a shared one is copied
    // first: the sharing does not show, so this stays a const look-up),
    // or null.
    Animator* getStateAnimator(NameId state) const;
    bool hasState(NameId state) const { return !stateAnimators.find(state).atEnd(); }
    // The state playStateAnimator(state, fallback) plays: state when the
    // node has an animator for it, else the first of its fallbacks that
    // has one; none (-1) when none has.
    NameId resolvedState(NameId state, StateFallback fallback) const;
    void stopStateAnimator(NameId state, bool jumpToEnd);
    void stopStateAnimators(bool jumpToEnd);
    // Stops the current state animator and forgets it.
    void stopCurrentStateAnimator(bool jumpToEnd);
    void clearStates();
    // Registers the animator for its state (grabbing it); a state that has
    // one keeps it (false).
    bool addStateAnimator(NameId state, Animator* animator);
    Animator* getCurrentStateAnimator() const { return currentStateAnimator; }
    // The states by name, in ascending order of the names' ids; a state not
    // yet played on a clone holds the shared image (Animator::isSharedImage),
    // which is not to be changed.
    using StateMap = FlatMap<NameId, Animator*>;
    const StateMap& getStateAnimators() const { return stateAnimators; }
    // Whether clones share their sources' states until first use (the
    // default); off, a clone copies and binds every state at once. For
    // comparisons of the two.
    static void setStateSharing(bool on);
    // How many children have not yet finished a state given to setState.
    u32 getPendingStateCount(NameId state) const;
    // The timer manager of the owning scene, or null.
    TimerManager* getSceneTimerManager() const;

    // ---- Placement, tint and flags ------------------------------------
    void setPosition(const core::vector3df& value);
    void setRotation(const core::vector3df& value);
    void setScale(const core::vector3df& value);
    void setBounds(const core::vector3df& value);
    void setPivotPoint(const core::vector2df& value);
    void setTintColor(const video::SColor& value);
    const core::vector3df& getPosition() const { return position; }
    const core::vector3df& getRotation() const { return rotation; }
    const core::vector3df& getScale() const { return scale; }
    const core::vector3df& getBounds() const { return bounds; }
    const core::vector2df& getPivotPoint() const { return pivotPoint; }
    const video::SColor& getTintColor() const { return tintColor; }
    const core::matrix4& getAbsoluteTransform() const { return absoluteTransform; }
    bool isAbsoluteTransformIdentity() const { return absoluteIsIdentity; }
    video::SColor getAbsoluteColor() const { return absoluteColor; }
    core::vector3df getAbsolutePosition() const { return absoluteTransform.getTranslation(); }
    // Marks the absolute transform or colour for recomputation at the next
    // render (for code that changes the fields through a subclass).
    void markTransformDirty() { transformDirty = true; }
    void markColorDirty() { colorDirty = true; }
    bool isTransformDirty() const { return transformDirty; }
    bool isColorDirty() const { return colorDirty; }

    NameId getName() const { return name; }
    void setName(NameId value) { name = value; }
    NameId getDefaultState() const { return defaultState; }
    void setDefaultState(NameId value) { defaultState = value; }
    bool isVisible() const { return visible; }
    void setVisible(bool value) { visible = value; }
    bool canBeHit() const { return hittable; }
    void setCanBeHit(bool value) { hittable = value; }
    bool isChildrenClipped() const { return childrenClipped; }
    void setChildrenClipped(bool value) { childrenClipped = value; }
    bool isUnlisted() const { return unlisted; }
    void setUnlisted(bool value) { unlisted = value; }

    // Clones of the children (not the unlisted ones) and of the state
    // animators of source, then the DefaultState played: the part of
    // copyFrom that a template root takes from its template as well.
    // Present states keep their animators.
    void copyChildrenAndStates(BaseNode* source, SceneManager* manager);
    // Stops and forgets the current state animator, then plays DefaultState
    // (nothing for the empty DefaultState).
    void playDefaultState();

    // Keeps a reference to object and releases the one held before.
    void setUserData(ReferenceCounted* object);
    ReferenceCounted* getUserData() const { return userData; }

protected:
    // The clone's construction for a class Node with BaseNode's constructor
    // arguments: construction, copyFrom and onLoaded, and the creation
    // reference dropped when a parent took its own.
    template <class Node>
    BaseNode* cloneAs(BaseNode* newParent, SceneManager* manager)
    {
        SceneManager* target = manager ? manager : sceneManager;
        Node* copy = new Node(contentId, newParent, target);
        copy->copyFrom(this, target);
        copy->onLoaded();
        if (newParent)
            copy->drop();
        return copy;
    }

    // Children in the list, and an unlisted child of this node that a
    // subclass keeps, both make a child for the state protocol.
    bool isChildOfThis(const BaseNode* node) const { return node && node->parent == this; }
    // Delivers a state event to this node's own onEvent.
    bool sendStateEventToSelf(u32 type, NameId state);
    // Sends a state event to the parent (routeToParent, phase 0).
    bool sendStateEventToParent(u32 type, NameId state);
    // Sets the pending count of a state.
    void setPendingStateCount(NameId state, u32 count);
    // The pieces of a clipped group's draw, for classes that collect more
    // than their children: the node's own render list (emptied), the
    // children's items added to a list, and the list drawn scissored to the
    // node's box (sorted when the scene manager sorts).
    RenderList& clippedRenderList();
    void collectChildren(RenderList& list);
    // The first steps of render: false for an invisible node, whose subtree
    // collects nothing; otherwise a dirty absolute transform and colour are
    // brought up to date.
    bool prepareRender();
    void drawClippedGroup(IVideoDriver* driver, RenderList& items);

private:
    // The node's reading of one child element (after its start tag).
    void assignScene(SceneManager* manager, SceneNode* scene);
    void playDefaultStates();
    void readChild(XmlReader* reader, NodeFactory* factory);
    void readUses(XmlReader* reader);
    void readStates(XmlReader* reader);
    // The entry's animator as this node's own: a shared image is replaced
    // by a copy bound to this node.
    Animator* ownAnimator(StateMap::Iterator entry) const;
    // The entry playStateAnimator(state, fallback) plays (at the end when
    // none has an animator).
    StateMap::Iterator findResolved(NameId state, StateFallback fallback) const;
    void computeRelativeTransform(core::matrix4& out) const;
    void setTransformField(core::vector3df& field, const core::vector3df& value);

    NameId name;
    core::matrix4 absoluteTransform;
    bool absoluteIsIdentity = true;
    core::vector3df position;
    core::vector3df rotation;
    core::vector3df scale;
    core::vector3df bounds;
    core::vector2df pivotPoint;
    video::SColor absoluteColor;
    video::SColor tintColor;
    bool transformDirty = true;
    bool colorDirty = true;
    BaseNode* parent = nullptr;
    core::array<BaseNode*> children;
    // Mutable: a const look-up may replace a shared image by a copy.
    // Most nodes have none or a few; a clone copies them in order.
    mutable StateMap stateAnimators;
    NameId defaultState;
    Animator* currentStateAnimator = nullptr;
    FlatMap<NameId, u32> pendingStateCounts;
    SceneManager* sceneManager;
    SceneNode* owningScene = nullptr;
    bool visible = true;
    bool hittable = true;
    bool unlisted = false;
    bool childrenClipped = false;
    ReferenceCounted* userData = nullptr;
    // The items of a clipped group, kept between frames.
    RenderList* clippedItems = nullptr;
};

// The identity block of a node class (ClassIdentity) with its clone, a new
// Derived made by cloneAs, and its event dispatch through the event map
// that Derived's scope names (its own getEventMap, else the nearest
// base's). A class that cannot be cloned derives through ClassIdentity and
// keeps a clone of its own.
template <class Derived, class Base>
class NodeClass : public ClassIdentity<Derived, Base> {
public:
    using ClassIdentity<Derived, Base>::ClassIdentity;

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override
    {
        return this->template cloneAs<Derived>(parent, sceneManager);
    }
    bool onEvent(CEvent* event) override { return this->dispatchThroughEventMap(Derived::getEventMap(), event); }
};

// The node as the class of that type id (isKindOf), or null.
template <class Node>
Node* nodeCast(BaseNode* node)
{
    return node && node->isKindOf(Node::TYPE_ID) ? static_cast<Node*>(node) : nullptr;
}

} // namespace engine
