#pragma once
// SceneManager: the root node above the scenes. It keeps the scenes that
// are shown as its children and
// - runs every change of scene as a pair of named states, one played by the
//   scene that leaves and one by the scene that enters, and completes the
//   change when each has reached its state: the entering scene takes the
//   focus and gets a mouse move at the cursor (so that hover states follow
//   the new scene); a leaving scene is released, kept visible, or hidden
//   with the scenes before it, their timer managers paused;
// - opens modal message boxes over a scene and tells the scene which button
//   closed one (CEventMessageBoxResult);
// - gives every scene it attaches a TimerManager of its own, made by its
//   host (the device) and registered with it at priority 1000, on which the
//   scene's animations and timers run;
// - routes input only to the scene on top, once its change has completed;
// - owns the queue of events that nodes post to each other, delivered at
//   its next tick;
// - draws its scenes in one pass: render items collected, sorted by depth
//   and texture when sorting is on, drawn between a begin and an end of the
//   video driver's quad batch. A manager inside another manager's tree adds
//   one item for itself at its own depth and draws its scenes in a nested
//   pass when that item is drawn.
// Scenes leave the tree only at the tick after they were released, and
// their timer managers leave the host's receivers at the same moment.
//
// postEvent queues at the back; while the tick delivers the queue, at the
// front, so that an event posted by a handler arrives next, before the
// older entries (several such events arrive last-posted first). The queue
// holds a reference to each event and to each receiver until the event is
// delivered, so that a receiver closed meanwhile is still a live object
// when its event arrives.
//
// The host (ISceneHost) is the device that made the manager (EngineDevice::
// createSceneManager) or the one given to setHost; a manager made otherwise
// uses the host of the manager it stands in. A manager that finds no host
// when it attaches its first scene makes a SceneHost of its own and keeps
// it: its scenes' timer managers then run at the manager's own tick, after
// the posted events and the released scenes. Scenes, the current
// scene and the stack entries are not counted: the children list holds the
// scenes. The template collection is counted, as is each scene's timer
// manager (sceneTimers). Operations that cannot be done (a scene that is
// already changing, an unknown template, a target not on the chain of
// previous scenes) answer false or null and change nothing. Class name
// "SceneManager", type id 22; its updatable face has interval 0 (called at
// every update of its timer manager). Main thread only.

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/RenderListSorter.h"

#include <memory>

namespace engine {

class ISceneHost;
class MessageBoxNode;
class SceneHost;
class TemplateCollectionNode;

class SceneManager : public NodeClass<SceneManager, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = ENT_SCENE_MANAGER;
    static constexpr char CLASS_NAME[] = "SceneManager";

    SceneManager(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~SceneManager() override;

    // One item for the manager itself at its depth.
    void render(RenderList& renderList) override;
    // The render pass; nothing without a driver.
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    // Completes the change of a scene that reached its state; false.
    bool onStateReached(CEventStateReached* event) override;
    // Input only to the current scene; the rest to every scene in order.
    bool routeToChildren(u32 phase, CEvent* event) override;
    // Past the top of the tree an event counts as handled.
    bool routeToParent(u32 phase, CEvent* event) override;
    // The manager saves and loads no properties.
    void saveProperties(Properties* properties) override {}
    void loadProperties(Properties* properties) override {}

    // The tick: delivers the queue (also what handlers post meanwhile),
    // then removes the released scenes.
    bool update(u32 elapsedMs) override;

    // Moves the updatable face to the timer manager (not counted).
    void setTimerManager(TimerManager* manager);
    TimerManager* getTimerManager() const { return timerManager; }
    void setTemplateCollection(TemplateCollectionNode* collection);
    TemplateCollectionNode* getTemplateCollection() const { return templateCollection; }
    // The host is not owned; it outlives the manager.
    void setHost(ISceneHost* owner) { host = owner; }
    // The manager's own host when it made one, else the given host or the
    // one of the manager it stands in; null when there is none yet.
    ISceneHost* getHost() const;

    // Replaces every scene by this one (none for null); -1 means "NavTo".
    bool setScene(SceneNode* scene, NameId enterState = NameId());
    // Opens to over from (from may be null); -1 means "NavFrom" and "NavTo".
    bool switchScene(SceneNode* from, SceneNode* to, NameId leaveState = NameId(), NameId enterState = NameId(),
                     bool keepVisible = false);
    // Goes back from from to a scene on its chain of previous scenes,
    // releasing from and the scenes between; -1 means "NavBackFrom" and
    // "NavBackTo".
    bool navigateBack(SceneNode* from, SceneNode* to, NameId leaveState = NameId(), NameId enterState = NameId());
    // A message box styled by the named template, centred over owner; lent.
    MessageBoxNode* showMessageBox(SceneNode* owner, NameId templateName, const core::array<core::stringw>& buttons,
                                   const core::stringw& title, const core::stringw& body);
    bool isInTransition(const SceneNode* scene) const;
    SceneNode* getCurrentScene() const { return currentScene; }

    void postEvent(EventReceiver* receiver, u32 phase, CEvent* event);
    u32 getPostedEventCount() const { return eventQueue.size(); }

    void setSortRenderItems(bool sort) { sortRenderItems = sort; }
    bool isSortingRenderItems() const { return sortRenderItems; }
    // The timer manager made for a scene, or null.
    TimerManager* getTimerManagerOf(const SceneNode* scene) const;
    u32 getPendingChangeCount() const { return sceneStack.size(); }

private:
    // One pending part of a scene change; a change of two scenes has two
    // equal entries, one consumed by each scene when it reaches its state.
    struct SceneStackEntry {
        SceneNode* leavingScene;
        NameId leaveState;
        SceneNode* enteringScene;
        NameId enterState;
        bool keepLeaving;
        bool keepVisible;
    };

    struct PostedEvent {
        EventReceiver* receiver;
        u32 phase;
        CEvent* event;
    };

    void deliverPostedEvents();
    void releaseScenes();
    // A timer manager of the scene's own, made by the host and registered
    // at priority 1000 (the one it has already when it was attached before).
    void attachTimerManager(SceneNode* scene);
    void releaseTimerManager(BaseNode* scene);
    // The index of the first entry with the scene, or -1.
    s32 findEntry(const BaseNode* scene) const;
    void removeEntry(s32 index);
    // One entry, or two equal ones when both scenes of the change play.
    void pushChange(const SceneStackEntry& entry, bool forBothScenes);
    // Every scene in children order, until one handles the event.
    bool routeToScenes(u32 phase, CEvent* event);
    // Whether to is reached from from along the chain of previous scenes.
    bool isOnChain(const SceneNode* from, const SceneNode* to) const;
    bool isDirectChild(const BaseNode* node) const;
    void postMouseMoveAtCursor(SceneNode* scene);
    // The given host, or the one of the manager this one stands in.
    ISceneHost* findHost() const;

    TemplateCollectionNode* templateCollection = nullptr;
    TimerManager* timerManager = nullptr;
    TreeMap<const BaseNode*, TimerManager*> sceneTimers;
    SceneNode* currentScene = nullptr;
    core::array<SceneStackEntry> sceneStack;
    bool sortRenderItems = false;
    RenderList renderList;
    RenderListSorter renderSorter;
    core::array<BaseNode*> releaseList;
    u32 renderState = 4;
    core::list<PostedEvent> eventQueue;
    bool delivering = false;
    ISceneHost* host = nullptr;
    std::unique_ptr<SceneHost> ownHost;
};

} // namespace engine
