#pragma once
// Animator: the animation of one node state. It holds three ordered lists
// of animator items (AnimatorItem.h), one reference to each item:
// - start items, applied once at time 0 when the Animator starts;
// - timeline items, started at time 0 and then played over time by the
//   timer manager given to start (the one of the node's scene);
// - end items, applied once at time 0 when every timeline item has
//   reported its end, or when the Animator is stopped before that.
// It tells its node that it started (CEventAnimatorStarted) and that it
// ended (CEventAnimatorEnded, with the stopped flag when stop cut it
// short); each timeline item reports its end to it
// (CEventAnimatorItemFinished), which it passes on to the node. The node keeps
// one Animator per state name and decides which one runs (BaseNode).
//
// NextState is the state the node plays when this Animator has ended by
// itself; -1 for none. A start without a timer manager applies the time-0
// values of the start and timeline items and ends there (CEventAnimatorStarted,
// no CEventAnimatorEnded). Events are delivered synchronously, so a node's
// handler of CEventAnimatorEnded may
// stop this Animator and start another one while an item's update is still
// running; the Animator updates its counts before it sends the event.
//
// In a scene file an Animator is one "State" element inside a node's
// "States" (its items are "Animator", "StartAnimator" and "EndAnimator"
// elements, each with the item's class as "Type" and an optional "Name").
// The node is not counted. clone hands the caller a new Animator.
//
// Sharing with clones: a node cloned from another takes each state's
// shared image (shareImage) instead of a copy of its own, and copies the
// image only when it first plays, stops or hands out the state (BaseNode),
// so that the states a clone never enters cost neither a copy nor a free.
// An image is what clone would give at the moment it was made: it is never
// bound to a node, never played and never changed, and it lives as long as
// a node or its source holds it. The source forgets its image at every
// change that clone would copy (its lists, name and NextState, a start or
// stop, and each item's own changes: AnimatorItem.h), so the next clone
// takes a new one; clones made before keep the old.

#include "engine/core/PropertyTable.h"
#include "engine/scene/AnimatorItem.h"

namespace engine {

class Animator : public PropertyObject, public EventReceiver, public IPropertiesSerializable {
public:
    explicit Animator(NameId stateName);
    ~Animator() override;
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    // To the node (when its mask takes the event's category) in the phase.
    bool routeToParent(u32 phase, CEvent* event) override;

    // Gives every item the node as its target.
    void setNode(BaseNode* target);
    BaseNode* getNode() const { return node; }

    // Starts every item at time 0; state is the state reported (the
    // Animator's name when empty).
    void start(ITimerManager* timers, NameId state);
    void stop(bool jumpToEnd);

    // Event 73: counts the timeline items that have ended.
    bool onItemFinished(CEventAnimatorItemFinished* event);
    // Event 72: passed on to the node.
    bool onReservedEvent(CEvent* event);

    // The first timeline item of that name, or null.
    Base* findAnimator(NameId itemName) const;
    // Timeline item index, or null.
    Base* getItem(u32 index) const { return index < timelineItems.size() ? timelineItems[index] : nullptr; }
    u32 getItemCount() const { return timelineItems.size(); }
    Base* getStartItem(u32 index) const { return index < startItems.size() ? startItems[index] : nullptr; }
    u32 getStartItemCount() const { return startItems.size(); }
    Base* getEndItem(u32 index) const { return index < endItems.size() ? endItems[index] : nullptr; }
    u32 getEndItemCount() const { return endItems.size(); }
    // Each grabs the item and appends it; null is ignored.
    void addTimelineItem(Base* item);
    void addStartItem(Base* item);
    void addEndItem(Base* item);
    // Stops the timeline items and releases every item.
    void clearItems();

    // Reads the "State" element the reader is on (its items); the node's
    // reader sets the name and NextState and calls setNode afterwards.
    void readXml(XmlReader* reader, SceneManager* sceneManager, BaseNode* target, CContentManager* contentManager);
    void writeXml(XmlWriter* writer, SceneManager* sceneManager, CContentManager* contentManager);
    // A copy with clones of every item; the copy has no node yet.
    Animator* clone(BaseNode* target, SceneManager* sceneManager);

    // The image that clones of this Animator's node share (not counted for
    // the caller), made by the first call after a change. An image's own
    // image is itself.
    Animator* shareImage();
    bool isSharedImage() const { return sharedImage; }
    // Whether stopping a copy of this Animator that never started would
    // leave its node as it is: no end items, and only the engine's items
    // in the timeline (without jumpToEnd, whose stop then only leaves a
    // timer manager; with it, none but key frames of fewer than two keys).
    bool isStopUnseenWhenIdle(bool jumpToEnd) const;
    // Drops the image: called by every change that clone would copy.
    void forgetImage()
    {
        if (image)
            image.reset();
    }

    NameId getName() const { return name; }
    void setName(NameId value)
    {
        forgetImage();
        name = value;
    }
    NameId getNextState() const { return nextState; }
    void setNextState(NameId value)
    {
        forgetImage();
        nextState = value;
    }
    NameId getCurrentState() const { return currentState; }
    u32 getRunningCount() const { return runningCount; }
    bool haveEndItemsStarted() const { return endItemsStarted; }

    static const PropertyTable& getClassPropertyTable();
    static const EventMap& getEventMap();

private:
    void addItem(core::array<Base*>& list, Base* item);
    void startEndItems();
    void sendEnded(bool stopped);

    BaseNode* node = nullptr;
    NameId name;
    NameId nextState;
    NameId currentState;
    u32 runningCount = 0;
    bool endItemsStarted = false;
    core::array<Base*> timelineItems;
    core::array<Base*> startItems;
    core::array<Base*> endItems;
    // The image shared by the clones made since the last change.
    RefPtr<Animator> image;
    bool sharedImage = false;
};

} // namespace engine
