#pragma once
// SceneManager: the root node above the scenes. This is the part of it that
// the node tree relies on: the queue of posted events, through which nodes
// send events that arrive at the manager's next tick, and the switch that
// makes render passes sort their items.
//
// postEvent queues at the back; while the tick delivers the queue, at the
// front, so that an event posted by a handler arrives next, before the
// older entries (several such events arrive last-posted first). The queue
// holds a reference to each event and to each receiver until the event is
// delivered, so that a receiver closed meanwhile is still a live object
// when its event arrives. Class name "SceneManager", type id 22; its
// updatable face has interval 0 (called at every update of its timer
// manager).

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace engine {

class SceneManager : public BaseNode, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = ENT_SCENE_MANAGER;

    SceneManager(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~SceneManager() override;

    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override;
    const core::stringc& getClassName() const override;
    const core::stringw& getClassNameW() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    bool isKindOf(u32 typeId) const override { return typeId == TYPE_ID || BaseNode::isKindOf(typeId); }

    // The tick: delivers the queue, also what handlers post meanwhile.
    bool update(u32 elapsedMs) override;

    void postEvent(EventReceiver* receiver, u32 phase, CEvent* event);
    u32 getPostedEventCount() const { return eventQueue.size(); }

    void setSortRenderItems(bool sort) { sortRenderItems = sort; }
    bool isSortingRenderItems() const { return sortRenderItems; }

private:
    struct PostedEvent {
        EventReceiver* receiver;
        u32 phase;
        CEvent* event;
    };

    void deliverPostedEvents();

    bool sortRenderItems = false;
    core::list<PostedEvent> eventQueue;
    bool delivering = false;
};

} // namespace engine
