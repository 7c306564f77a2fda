#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;

namespace {

// Records its own handler and both routing steps, each answering as told.
class RoutingProbe : public EventReceiver {
public:
    bool selfResult = false;
    bool childrenResult = false;
    bool parentResult = false;
    std::string trace;

    bool onEvent(CEvent*) override
    {
        trace += "self ";
        return selfResult;
    }
    bool routeToChildren(u32 phase, CEvent*) override
    {
        trace += "down" + std::to_string(phase) + " ";
        return childrenResult;
    }
    bool routeToParent(u32 phase, CEvent*) override
    {
        trace += "up" + std::to_string(phase) + " ";
        return parentResult;
    }
};

// A handler whose onEvent runs a test's function and counts its calls.
class Listener : public EventReceiver {
public:
    std::function<bool(CEvent*)> action;
    u32 calls = 0;

    bool onEvent(CEvent* event) override
    {
        ++calls;
        return action ? action(event) : false;
    }
};

// Receivers with event maps, three levels deep. Base binds 17 and 18,
// Middle adds nothing, Top rebinds 18 and adds 2 (a parent kind only).
class MapBase : public EventReceiver {
public:
    std::string trace;
    bool result = false;

    static const EventMap& getEventMap()
    {
        static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                        .on<&MapBase::onUpdate>()
                                        .on<&MapBase::onRender>(EET_SYSTEM_FLOW_RENDER);
        return map;
    }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    virtual bool onUpdate(CEventSystemFlowUpdate* event)
    {
        trace += "base-update" + std::to_string(event->getElapsed()) + " ";
        return result;
    }
    virtual bool onRender(CEvent*)
    {
        trace += "base-render ";
        return result;
    }
};

class MapMiddle : public MapBase {
public:
    static const EventMap& getEventMap()
    {
        static const EventMap map = EventMap::derivedFrom(MapBase::getEventMap());
        return map;
    }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    bool onUpdate(CEventSystemFlowUpdate*) override
    {
        trace += "middle-update ";
        return result;
    }
};

class MapTop : public MapMiddle {
public:
    static const EventMap& getEventMap()
    {
        static const EventMap map = EventMap::derivedFrom(MapMiddle::getEventMap())
                                        .on<&MapTop::onOwnRender>(EET_SYSTEM_FLOW_RENDER)
                                        .on<&MapTop::onAnyFlow>(EET_SYSTEM_FLOW);
        return map;
    }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    virtual bool onOwnRender(CEvent*)
    {
        trace += "top-render ";
        return result;
    }
    virtual bool onAnyFlow(CEvent*)
    {
        trace += "top-flow ";
        return result;
    }
};

// A receiver reached through a virtual base, as classes with several
// receiver faces are.
class VirtualFace : public virtual EventReceiver {
public:
    u32 renders = 0;
    static const EventMap& getEventMap()
    {
        static const EventMap map =
            EventMap::derivedFrom(EventReceiver::getEventMap()).on<&VirtualFace::onRender>(EET_SYSTEM_FLOW_RENDER);
        return map;
    }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    bool onRender(CEvent*)
    {
        ++renders;
        return true;
    }
};

class DiamondReceiver : public VirtualFace, public virtual EventReceiver {};

} // namespace

TEST(EventReceiver, DeliversInTheOrderOfThePhase)
{
    struct Case {
        u32 phase;
        bool self;
        bool children;
        bool parent;
        const char* trace;
        bool result;
    };
    const Case cases[] = {
        {0, false, true, true, "self ", false},
        {0, true, false, false, "self ", true},
        {1, true, true, true, "self ", true},
        {1, false, true, false, "self down1 ", true},
        {1, false, false, false, "self down1 ", false},
        {2, false, true, false, "down2 ", true},
        {2, true, false, false, "down2 self ", true},
        {3, true, false, true, "self ", true},
        {3, false, false, true, "self up3 ", true},
        {4, false, false, true, "up4 ", true},
        {4, true, false, false, "up4 self ", true},
        {5, true, true, true, "", false},
        {0xFFFFFFFFu, true, true, true, "", false},
    };
    CEventSystemFlowRender event;
    for (const Case& c : cases) {
        RoutingProbe probe;
        probe.selfResult = c.self;
        probe.childrenResult = c.children;
        probe.parentResult = c.parent;
        EXPECT_EQ(probe.deliver(c.phase, &event), c.result) << "result of phase " << c.phase;
        EXPECT_EQ(probe.trace, c.trace) << "steps of phase " << c.phase << " and the phase passed on";
    }
}

TEST(EventReceiver, HandlerListsRunInOrderUntilOneHandles)
{
    EventReceiver owner;
    Listener first;
    Listener second;
    Listener third;
    second.action = [](CEvent*) { return true; };
    owner.addPreHandler(&first);
    owner.addPreHandler(&second);
    owner.addPreHandler(&third);
    owner.addPreHandler(nullptr);

    CEventSystemFlowRender event;
    EXPECT_TRUE(owner.dispatchToPreHandlers(&event)) << "the second handler handles the event";
    EXPECT_EQ(first.calls, 1u) << "handlers before the one that handles run";
    EXPECT_EQ(third.calls, 0u) << "handlers after the one that handles do not run";

    owner.removePreHandler(&second);
    owner.removePreHandler(&second);
    EXPECT_FALSE(owner.dispatchToPreHandlers(&event)) << "no handler left handles the event";
    EXPECT_EQ(third.calls, 1u) << "the rest keep their order after a removal";
    EXPECT_FALSE(owner.dispatchToPostHandlers(&event)) << "the post list is separate and empty";

    owner.addPostHandler(&first);
    owner.addPostHandler(&first);
    owner.dispatchToPostHandlers(&event);
    EXPECT_EQ(first.calls, 4u) << "a handler added twice runs twice";
    owner.removePostHandler(&first);
    owner.dispatchToPostHandlers(&event);
    EXPECT_EQ(first.calls, 5u) << "a removal takes only the first equal entry";
}

TEST(EventReceiver, HandlerRemovingItselfSkipsTheNextInThatPass)
{
    EventReceiver owner;
    Listener leaving;
    Listener skipped;
    Listener last;
    leaving.action = [&](CEvent*) {
        owner.removePreHandler(&leaving);
        return false;
    };
    owner.addPreHandler(&leaving);
    owner.addPreHandler(&skipped);
    owner.addPreHandler(&last);

    CEventSystemFlowRender event;
    EXPECT_FALSE(owner.dispatchToPreHandlers(&event)) << "nobody handles the event";
    EXPECT_EQ(skipped.calls, 0u) << "the handler that moved into the removed place is skipped in this pass";
    EXPECT_EQ(last.calls, 1u) << "the pass goes on after the skipped handler";
    owner.dispatchToPreHandlers(&event);
    EXPECT_EQ(leaving.calls, 1u) << "a handler that removed itself is not called again";
    EXPECT_EQ(skipped.calls, 1u) << "the next pass reaches every remaining handler";
}

TEST(EventReceiver, StandardOnEventRunsPreHandlersMapAndPostHandlers)
{
    CEventSystemFlowUpdate update(16);

    MapBase receiver;
    EXPECT_FALSE(receiver.onEvent(&update)) << "an unhandled event gives false";
    EXPECT_EQ(receiver.trace, "base-update16 ") << "the map calls the handler with the typed event";

    Listener pre;
    Listener post;
    receiver.addPreHandler(&pre);
    receiver.addPostHandler(&post);
    pre.action = [](CEvent*) { return true; };
    receiver.trace.clear();
    EXPECT_TRUE(receiver.onEvent(&update)) << "a pre-handler that handles ends the dispatch";
    EXPECT_EQ(receiver.trace, "") << "the map is not reached after a pre-handler handled";
    EXPECT_EQ(post.calls, 0u) << "the post-handlers are not reached after a pre-handler handled";

    pre.action = nullptr;
    receiver.result = true;
    EXPECT_TRUE(receiver.onEvent(&update)) << "the map's handler handles";
    EXPECT_EQ(post.calls, 0u) << "the post-handlers are not reached after the map handled";

    receiver.result = false;
    post.action = [](CEvent*) { return true; };
    EXPECT_TRUE(receiver.onEvent(&update)) << "the post-handlers' result is the result";
    EXPECT_EQ(post.calls, 1u) << "the post-handlers run after an unhandled map handler";

    CEventSystemFlowDestroyed unmapped;
    EXPECT_TRUE(receiver.onEvent(&unmapped)) << "an id without a handler still reaches the post-handlers";
    EXPECT_FALSE(receiver.onEvent(nullptr)) << "no event, nothing handled";
    receiver.removePreHandler(&pre);
    receiver.removePostHandler(&post);
}

TEST(EventReceiver, PostHandlersAreNotedAfterThePreHandlersRan)
{
    CEventSystemFlowRender render;
    Listener post;
    post.action = [](CEvent*) { return true; };

    MapBase addedByPre;
    Listener pre;
    pre.action = [&](CEvent*) {
        addedByPre.addPostHandler(&post);
        return false;
    };
    addedByPre.addPreHandler(&pre);
    EXPECT_TRUE(addedByPre.onEvent(&render)) << "a post-handler added by a pre-handler is asked";

    struct AddsPostInHandler : MapBase {
        Listener* post = nullptr;
        bool onRender(CEvent*) override
        {
            addPostHandler(post);
            return false;
        }
    } addedByMap;
    addedByMap.post = &post;
    EXPECT_FALSE(addedByMap.onEvent(&render)) << "a post-handler added by the map's handler is not asked this time";
    EXPECT_EQ(post.calls, 1u) << "only the first receiver's post-handler ran";
}

TEST(EventMap, InheritsRebindsAndMatchesExactIds)
{
    EXPECT_EQ(EventReceiver::getEventMap().size(), 0u) << "the root map is empty";
    EXPECT_EQ(MapBase::getEventMap().size(), 2u) << "the base binds two ids";
    EXPECT_EQ(MapMiddle::getEventMap().size(), 2u) << "a class without own entries has its base's map";
    EXPECT_EQ(MapMiddle::getEventMap().find(EET_SYSTEM_FLOW_RENDER), MapBase::getEventMap().find(EET_SYSTEM_FLOW_RENDER))
        << "an inherited entry is the base's handler";
    EXPECT_EQ(MapTop::getEventMap().size(), 3u) << "a rebound id gives no second entry";
    EXPECT_EQ(MapBase::getEventMap().size(), 2u) << "a derived map leaves its base unchanged";
    EXPECT_EQ(MapTop::getEventMap().find(EET_SYSTEM_FLOW_CLOSE_REQUEST), nullptr) << "an unbound id finds nothing";

    CEventSystemFlowUpdate update(5);
    CEventSystemFlowRender render;
    CEventSystemFlowCloseRequest close;

    MapMiddle middle;
    middle.onEvent(&update);
    middle.onEvent(&render);
    EXPECT_EQ(middle.trace, "middle-update base-render ") << "an inherited entry calls the overriding handler";

    MapTop top;
    top.onEvent(&update);
    top.onEvent(&render);
    top.onEvent(&close);
    EXPECT_EQ(top.trace, "middle-update top-render ")
        << "an own entry replaces the inherited handler; a handler for a parent kind sees no child event";
}

TEST(EventMap, ReachesReceiversThroughAVirtualBase)
{
    DiamondReceiver* receiver = new DiamondReceiver();
    EventReceiver* face = receiver;
    CEventSystemFlowRender render;
    EXPECT_TRUE(face->onEvent(&render)) << "the handler is reached through the virtual base";
    EXPECT_EQ(receiver->renders, 1u) << "the handler ran once";
    face->drop();
}

TEST(EventReceiver, MaskFiltersOnlyWhereRoutingAsksForIt)
{
    struct Masked : EventReceiver {
        explicit Masked(u32 mask) { eventMask = mask; }
        u32 calls = 0;
        bool onEvent(CEvent*) override { return ++calls != 0; }
    };
    Masked none(0);
    Masked flowAndMouse(EEC_SYSTEM_FLOW | EEC_MOUSE);
    CEventSystemFlowRender render;
    CEventInputKeyDown key(0, 13, false, false, false);

    EXPECT_EQ(none.getEventMask(), 0u) << "a receiver's mask is what its class sets";
    EXPECT_FALSE(none.acceptsCategory(&render)) << "mask 0 takes no category";
    EXPECT_TRUE(flowAndMouse.acceptsCategory(&render)) << "a shared bit passes the filter";
    EXPECT_FALSE(flowAndMouse.acceptsCategory(&key)) << "keyboard is not in the mask";
    EXPECT_TRUE(none.deliver(EEP_SELF, &render)) << "deliver does not test the mask";
    EXPECT_EQ(none.calls, 1u) << "an event passed directly arrives despite mask 0";
}
