// The state protocol of nodes: setState on a node, its children's animators
// and the events that report how far a state has got.

#include "engine/scene/BaseNode.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace enginetest;

namespace {

// The node is part of the expected record, so a comparison checks who reported a state as well as
// what was reported.
SeenEvent ev(u32 type, BaseNode* node, const char* state)
{
    return SeenEvent{type, node, state};
}

// A state that ends as soon as it starts and sets the tint as it does.
std::string instantState(const std::string& name, const std::string& next = "", const char* color = "ff0000ff")
{
    // NextState is left out when next is empty, so the state then ends without a follower. The
    // colour is alpha, red, green, blue in hex: the default is opaque blue.
    return "<State Name=\"" + name + "\"" + (next.empty() ? "" : " NextState=\"" + next + "\"") +
           "><StartAnimator Type=\"SetProps\"><color Name=\"TintColor\" Value=\"" + color +
           "\" /></StartAnimator></State>";
}

// Press leads to Focus and Focus to the empty name, which ends the chain.
NameId toFocus(NameId state)
{
    return state == NameId("Press") ? NameId("Focus") : NameId();
}

// Gives a name for whatever it is asked, so a search that waits for the empty name would never
// end.
NameId roundAndRound(NameId state)
{
    return state == NameId("X") ? NameId("Y") : NameId("X");
}

// A parent in a scene whose one child animates "S" for 100 ms; the parent
// has set "S".
struct AnimatingChild {
    // The child gets its animator before the parent sets "S". Otherwise the state would be reached
    // at once and nothing would be pending.
    AnimatingChild() : parent(makeRecorder("Parent")), child(makeRecorder("Child", parent.get()))
    {
        scene.add(parent.get());
        addState(child.get(), timedState("S", 100));
        parent->setState(NameId("S"));
    }
    TestScene scene;
    // The parent is declared before the child because members are built in this order and the
    // child's constructor call uses it.
    RefPtr<RecordingNode> parent;
    RefPtr<RecordingNode> child;
};

} // namespace

TEST(BaseNodeStates, ANodeWithoutChildrenReachesAStateAtOnce)
{
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    RefPtr<RecordingNode> leaf = makeRecorder("Leaf", parent.get());
    leaf->setState(NameId("S"));
    EXPECT_EQ(leaf->stateEvents(), (std::vector<SeenEvent>{ev(EET_NODE_STATE_SET, leaf.get(), "S"),
                                                           ev(EET_NODE_STATE_REACHED, leaf.get(), "S")}));
    // This differs from a node with children: in the next test a state-reached does arrive one
    // level up.
    EXPECT_TRUE(parent->seen_.empty()) << "the node's own events are not passed on";
}

TEST(BaseNodeStates, ChildrenWithoutAnimatorsFinishAtOnceAndTheStateIsReached)
{
    RefPtr<RecordingNode> top = makeRecorder("Top");
    RefPtr<RecordingNode> parent = makeRecorder("Parent", top.get());
    RefPtr<RecordingNode> a = makeRecorder("A", parent.get());
    RefPtr<RecordingNode> b = makeRecorder("B", parent.get());
    // No scene and no time step are involved: the whole sequence below is sent during this call.
    // The parent's state-reached comes last, after the second child has finished.
    parent->setState(NameId("S"));
    EXPECT_EQ(parent->stateEvents(),
              (std::vector<SeenEvent>{ev(EET_NODE_STATE_SET, parent.get(), "S"),
                                      ev(EET_NODE_STATE_NOT_ANIMATED, a.get(), "S"),
                                      ev(EET_NODE_STATE_FINISHED, a.get(), "S"),
                                      ev(EET_NODE_STATE_NOT_ANIMATED, b.get(), "S"),
                                      ev(EET_NODE_STATE_FINISHED, b.get(), "S"),
                                      ev(EET_NODE_STATE_REACHED, parent.get(), "S")}));
    EXPECT_EQ(top->stateEvents(), (std::vector<SeenEvent>{ev(EET_NODE_STATE_REACHED, parent.get(), "S")}))
        << "an unhandled state-reached goes on to the parent";
    EXPECT_TRUE(a->stateEvents().empty()) << "setState plays the children's animators, not their setState";
}

TEST(BaseNodeStates, AFallbackStatePlaysInPlaceOfAMissingOne)
{
    TestScene scene;
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    scene.add(parent.get());
    RefPtr<RecordingNode> child = makeRecorder("Child", parent.get());
    addState(child.get(), instantState("Focus"));
    // The child has no "Press", so toFocus is asked and its "Focus" plays.
    parent->setState(NameId("Press"), &toFocus);
    EXPECT_EQ(child->getCurrentStateAnimator(), child->getStateAnimator(NameId("Focus")));
    EXPECT_EQ(child->getTintColor().color, 0xFF0000FFu);
    const std::vector<SeenEvent> events = parent->stateEvents();
    // State-set, finished and reached: a fallback that was found counts as an animation, so no
    // not-animated event is among them.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], ev(EET_NODE_STATE_FINISHED, child.get(), "Press")) << "the state first asked for is reported";
    EXPECT_EQ(events[2], ev(EET_NODE_STATE_REACHED, parent.get(), "Press"));

    // A fallback table that goes round in a circle ends the search.
    parent->forget();
    // The child has neither X nor Y, and the table leads from X to Y and back. That the call
    // returns at all is half of the check.
    parent->setState(NameId("X"), &roundAndRound);
    EXPECT_EQ(parent->stateEvents().back(), ev(EET_NODE_STATE_REACHED, parent.get(), "X"));

    // Fallbacks that run out play nothing, not a state kept under the empty name.
    RefPtr<RecordingNode> lone = makeRecorder("Lone", parent.get());
    addState(lone.get(), instantState("Any", "", "ff00ff00"));
    // The same animator is also kept under the empty name. A lookup that went on with the empty
    // name would find it and turn the node green, which the checks below rule out.
    ASSERT_TRUE(lone->addStateAnimator(NameId(), lone->getStateAnimator(NameId("Any"))));
    parent->forget();
    parent->setState(NameId("Press"), &toFocus);
    EXPECT_EQ(lone->getCurrentStateAnimator(), nullptr);
    EXPECT_NE(lone->getTintColor().color, 0xFF00FF00u);
    const std::vector<SeenEvent> after = parent->stateEvents();
    // The list is searched, not indexed, because the other child plays "Focus" and reports into it
    // as well.
    EXPECT_NE(std::find(after.begin(), after.end(), ev(EET_NODE_STATE_NOT_ANIMATED, lone.get(), "Press")), after.end());
    EXPECT_EQ(lone->resolvedState(NameId("Press"), &toFocus), NameId());
}

TEST(BaseNodeStates, SettingAStateAgainCountsTheInterruptedAnimations)
{
    TestScene scene;
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    scene.add(parent.get());
    RefPtr<RecordingNode> a = makeRecorder("A", parent.get());
    RefPtr<RecordingNode> b = makeRecorder("B", parent.get());
    for (RecordingNode* child : {a.get(), b.get()}) {
        // "S" takes 100 ms and leads to "After", which ends at once and leaves the node green as a
        // visible mark.
        addState(child, timedState("S", 100, "After"));
        addState(child, instantState("After", "", "ff00ff00"));
    }
    parent->setState(NameId("S"));
    // 60 of the 100 ms have passed, so both animations are still running when the state is set
    // again.
    scene.advance(60, 20);
    EXPECT_EQ(parent->getPendingStateCount(NameId("S")), 2u);
    parent->forget();

    parent->setState(NameId("S"));
    std::vector<SeenEvent> events = parent->stateEvents();
    // State-set, one finished from each of the two interrupted animations, then reached. Those two
    // reports bring the count from 2 to 0, although both children are started anew in the same
    // call.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1], ev(EET_NODE_STATE_FINISHED, a.get(), "S")) << "the running animation is stopped first";
    EXPECT_EQ(events[3], ev(EET_NODE_STATE_REACHED, parent.get(), "S"))
        << "the state is reached during the call, from the interrupted animations";
    EXPECT_NE(a->getTintColor().color, 0xFF00FF00u) << "a stopped animation does not go on to its NextState";

    parent->forget();
    // 200 ms covers the restarted 100 ms. Two children finish "S" and "After" once each, which
    // makes the four events.
    scene.advance(200, 20);
    events = parent->stateEvents();
    EXPECT_EQ(events.size(), 4u) << "each restarted animation finishes once, and then its NextState";
    for (const SeenEvent& e : events)
        EXPECT_EQ(e.type, u32(EET_NODE_STATE_FINISHED)) << "the count is at 0: no second state-reached";
    EXPECT_EQ(a->getTintColor().color, 0xFF00FF00u) << "an animation that ends by itself plays its NextState";
    EXPECT_EQ(a->getCurrentStateAnimator(), a->getStateAnimator(NameId("After")));
}

TEST(BaseNodeStates, FinishedReportsFromStrangersChangeNothing)
{
    AnimatingChild t;
    RecordingNode* parent = t.parent.get();
    RecordingNode* child = t.child.get();
    RefPtr<RecordingNode> stranger = makeRecorder("Stranger");
    // The first report has the right state but the wrong node, the second the right node but the
    // wrong state. Either mismatch must leave the pending count alone.
    RefPtr<CEvent> fromStranger(new CEventStateFinished(stranger.get(), NameId("S")));
    RefPtr<CEvent> otherState(new CEventStateFinished(child, NameId("Other")));
    parent->onEvent(fromStranger.get());
    parent->onEvent(otherState.get());
    EXPECT_EQ(parent->getPendingStateCount(NameId("S")), 1u);
    EXPECT_EQ(parent->getPendingStateCount(NameId("Other")), 0u);
}

TEST(BaseNodeStates, NextStatesThatEndAtOnceCannotLoopForEver)
{
    TestScene scene;
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    scene.add(parent.get());
    RefPtr<RecordingNode> child = makeRecorder("Child", parent.get());
    addState(child.get(), instantState("Ping", "Pong"));
    addState(child.get(), instantState("Pong", "Ping"));
    // The capture has to exist before the state is played, since the chain runs and is cut inside
    // that one call.
    LogCapture log;
    child->playStateAnimator(NameId("Ping"));
    EXPECT_TRUE(log.contains("in a loop of states that end at once")) << log.text();
    size_t finished = 0;
    for (const SeenEvent& e : parent->stateEvents())
        finished += e.type == EET_NODE_STATE_FINISHED;
    // The limits are wide on purpose: the test asks that the chain is followed for a while and
    // then ends, not at which step.
    EXPECT_GT(finished, 2u) << "the chain runs until it is cut";
    EXPECT_LT(finished, 100u);
}

TEST(BaseNodeStates, StoppingTheChildrenReportsTheirStatesFinished)
{
    AnimatingChild t;
    RecordingNode* parent = t.parent.get();
    RecordingNode* child = t.child.get();
    parent->forget();
    // A stopped state still reports itself finished. That takes the parent's count from 1 to 0,
    // and so the parent reaches "S" without any time passing.
    parent->stopChildrenAnimators(true);
    EXPECT_EQ(child->getCurrentStateAnimator(), nullptr);
    EXPECT_EQ(child->getPosition(), point3(10.f, 0.f)) << "jumping to the end applies the last key";
    EXPECT_EQ(parent->stateEvents(), (std::vector<SeenEvent>{ev(EET_NODE_STATE_FINISHED, child, "S"),
                                                             ev(EET_NODE_STATE_REACHED, parent, "S")}));
}

TEST(BaseNodeStates, AStateThatNamesItselfNextPlaysAgainAndAgain)
{
    TestScene scene;
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    scene.add(parent.get());
    RefPtr<RecordingNode> child = makeRecorder("Child", parent.get());
    addState(child.get(), timedState("Roll", 100, "Roll"));
    child->playStateAnimator(NameId("Roll"));
    // Starting half a round in puts the later checks, each 100 ms apart, in the middle of a round
    // and away from the restart.
    scene.advance(50, 10);
    for (int round = 0; round < 3; ++round) {
        scene.advance(100, 10);
        EXPECT_EQ(child->getCurrentStateAnimator(), child->getStateAnimator(NameId("Roll"))) << "round " << round;
        // The position runs to 10 in 100 ms, so half way is 5. The margin of 1.5 stands for 15 ms,
        // which leaves room for one 10 ms step.
        EXPECT_NEAR(child->getPosition().X, 5.f, 1.5f) << "round " << round << ": half way again";
    }
}
