// The path-moving node: laying out a path, following it segment by segment
// with depth and perspective scale, the direction and size states, the end
// event and looping; the direction sectors and spread points.

#include "game/nodes/GPathMovableNode.h"

#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace game;
using namespace enginetest;

namespace {

// The scale comes before the depth in the arguments, so point(40, 0, 1, 30) has scale 1 and depth
// 30. The other fields of PathPoint keep their defaults, among them the spread d2.
PathPoint point(f32 x, f32 y, f32 s = 1.f, f32 z = 0.f)
{
    PathPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.s = s;
    return p;
}

core::array<PathPoint> path(std::initializer_list<PathPoint> points)
{
    core::array<PathPoint> result;
    for (const PathPoint& p : points)
        result.push_back(p);
    return result;
}

// Records the directions it is told of and the states set on it.
class RecordingMover : public GPathMovableNode {
public:
    RecordingMover() : GPathMovableNode(ContentId(), nullptr, nullptr) {}

    // Notes the direction first and then lets the base class act on it, so the mover still plays
    // its direction states as a plain one would.
    void onMoveDirectionChanged(const core::vector2df& direction) override
    {
        directions.push_back(direction);
        GPathMovableNode::onMoveDirectionChanged(direction);
    }
    bool onEvent(CEvent* event) override
    {
        // The type is checked before the cast, as only a state event carries a state. Size,
        // direction, start and stop states all arrive here, so states holds them in the order they
        // were set.
        if (event->getTypeId() == EET_NODE_STATE_SET)
            states.push_back(static_cast<CEventNodeState*>(event)->getState().getString().c_str());
        return GPathMovableNode::onEvent(event);
    }

    std::vector<core::vector2df> directions;
    std::vector<std::string> states;
};

struct MoverOnParent {
    MoverOnParent() : parent(makeRecorder("Parent")), mover(new RecordingMover())
    {
        parent->addChild(mover.get());
    }
    // The end events (78) the parent saw, with the value they carried.
    std::vector<s32> endValues() const
    {
        std::vector<s32> result;
        for (const SeenEvent& e : parent->seen_) {
            // The parent may see other events too, so both the type and the sender have to match.
            // The recorder keeps the state as text, and NameId turns it back into the id that was
            // given to setPath.
            if (e.type == EET_NODE_STATE_FINISHED && e.node == mover.get())
                result.push_back(NameId(e.state.c_str()).getId());
        }
        return result;
    }
    RefPtr<RecordingNode> parent;
    RefPtr<RecordingMover> mover;
};

void expectAt(BaseNode* node, f32 x, f32 y, const char* why)
{
    EXPECT_NEAR(node->getPosition().X, x, 0.001f) << why;
    EXPECT_NEAR(node->getPosition().Y, y, 0.001f) << why;
}

} // namespace

TEST(GPathMovableNode, StartsOnTheFirstPointWithItsScaleDepthAndDirection)
{
    RefPtr<RecordingMover> mover(new RecordingMover());
    // After the points come the value the end event carries, whether to run from the last point to
    // the first, and whether to loop. Most tests here do not look at the value and pass -1.
    mover->setPath(path({point(10, 20, 0.5f, 7), point(110, 20)}), -1, false, false);
    expectAt(mover.get(), 10, 20, "on the first point");
    EXPECT_EQ(mover->getPosition().Z, 7.f) << "the point's depth";
    EXPECT_EQ(mover->getScale(), core::vector3df(0.5f, 0.5f, 1.f));
    ASSERT_EQ(mover->directions.size(), 1u);
    // The direction is the difference of the two points, 110 - 10 across and 0 down, not brought
    // to unit length.
    EXPECT_EQ(mover->directions[0], core::vector2df(100, 0));
    EXPECT_EQ(mover->states, (std::vector<std::string>{"Start", "Right"}));
    // The count includes the point the current segment starts from, so 2 means one segment is left
    // and less than 2 means the path is finished.
    EXPECT_EQ(mover->getRemainingPointCount(), 2u);

    RefPtr<RecordingMover> untouched(new RecordingMover());
    untouched->setPosition(core::vector3df(5, 5, 5));
    untouched->setPath(path({point(10, 20)}), -1, false, false);
    EXPECT_FALSE(untouched->hasPath()) << "one point is no path";
    expectAt(untouched.get(), 5, 5, "the node stays where it was");
    EXPECT_TRUE(untouched->states.empty());
}

TEST(GPathMovableNode, ConsumesSeveralSegmentsInOneStepAndSkipsZeroLengthOnes)
{
    RefPtr<RecordingMover> mover(new RecordingMover());
    // Segments of 10, 0, 10 and 100 pixels.
    mover->setPath(path({point(0, 0), point(10, 0), point(10, 0), point(10, 10), point(110, 10)}), -1, false, false);
    mover->moveAlongPath(250); // 25 pixels at 100 px/s, shown at the next step
    expectAt(mover.get(), 0, 0, "the step shows on the next call");
    // A step places the node by the progress made so far and then adds its own distance. A step of
    // 0 ms therefore shows the last move without adding to it. Here 25 pixels use up 10, 0 and 10,
    // and 5 remain from (10, 10).
    mover->moveAlongPath(0);
    expectAt(mover.get(), 15, 10, "5 pixels into the last segment");
    ASSERT_EQ(mover->directions.size(), 4u) << "one call per segment entered, the empty one too";
    EXPECT_EQ(mover->directions[1], core::vector2df(0, 0));
    EXPECT_EQ(mover->directions[2], core::vector2df(0, 10));
    EXPECT_EQ(mover->directions[3], core::vector2df(100, 0));
    EXPECT_EQ(mover->getRemainingPointCount(), 2u);

    RefPtr<RecordingMover> deep(new RecordingMover());
    deep->setPath(path({point(0, 0, 1, 0), point(40, 0, 1, 30), point(40, 100, 1, 30)}), -1, false, false);
    // 500 ms at 100 px/s are 50 pixels, exactly the first segment. If only the 40 pixels across
    // counted, 10 would be left over and the node would end at Y = 10 instead of 0.
    deep->moveAlongPath(500);
    deep->moveAlongPath(0);
    EXPECT_EQ(deep->directions.size(), 2u) << "the depth counts in a segment's length: 40 across and 30 deep is 50";
    EXPECT_NEAR(deep->getPosition().Y, 0.f, 0.001f);
    EXPECT_NEAR(deep->getPosition().Z, 30.f, 0.001f);
}

TEST(GPathMovableNode, ANewPathLaidOutWhileMovingIsFollowedFromItsStart)
{
    RefPtr<RecordingMover> mover(new RecordingMover());
    mover->setPath(path({point(0, 0), point(100, 0)}), -1, false, false);
    mover->moveAlongPath(200);
    mover->moveAlongPath(200);
    expectAt(mover.get(), 20, 0, "20 pixels along the first path");
    // The same number of points, another segment.
    mover->setPath(path({point(0, 50), point(0, 150)}), -1, false, false);
    // The first path had 40 pixels of progress, 20 of them not yet shown. Had they been kept, the
    // node would end at Y = 120 (50 + 40 + 30). With the point count unchanged, the new segment
    // cannot be recognised by the count alone.
    mover->moveAlongPath(300);
    mover->moveAlongPath(0);
    expectAt(mover.get(), 0, 80, "30 pixels down the new path");
}

TEST(GPathMovableNode, EndsOnceWithStopAndTheFinishValue)
{
    MoverOnParent f;
    const NameId finish("MovingTo");
    f.mover->setPath(path({point(0, 0), point(50, 0)}), finish.getId(), false, false);
    // 100 pixels on a path of 50: the surplus is dropped and the node is put on the end point, not
    // beyond it.
    f.mover->moveAlongPath(1000);
    f.mover->moveAlongPath(10);
    expectAt(f.mover.get(), 50, 0, "on the end point");
    EXPECT_EQ(f.endValues(), std::vector<s32>{finish.getId()}) << "the parent learns the end with the value";
    EXPECT_EQ(f.mover->states.back(), "Stop");
    EXPECT_LT(f.mover->getRemainingPointCount(), 2u);
    // Cleared so that a second Stop, or any other state set by a finished path, would show up.
    f.mover->states.clear();
    f.mover->moveAlongPath(1000);
    EXPECT_EQ(f.endValues().size(), 1u) << "a finished path sends nothing more";
    EXPECT_TRUE(f.mover->states.empty());
}

TEST(GPathMovableNode, RunsBackwardsAndLoopsWithoutEnding)
{
    RefPtr<RecordingMover> backwards(new RecordingMover());
    backwards->setPath(path({point(0, 0), point(100, 0)}), -1, true, false);
    expectAt(backwards.get(), 100, 0, "backwards starts on the last point");
    EXPECT_EQ(backwards->directions[0], core::vector2df(-100, 0));

    MoverOnParent f;
    f.mover->setPath(path({point(0, 0), point(100, 0), point(100, 100)}), 5, false, true);
    f.mover->moveAlongPath(2500); // 250 of the 200 pixels plus the way back
    f.mover->moveAlongPath(0);
    // The way back runs straight from (100, 100) to (0, 0): 50 pixels along it.
    const f32 along = 50.f / std::sqrt(2.f);
    // The corner points give 200 pixels, and the remaining 50 lie on the diagonal back to the
    // start. That is about 35.36 on each axis, so the node stands near (64.64, 64.64).
    expectAt(f.mover.get(), 100 - along, 100 - along, "on the straight way back to the start");
    EXPECT_EQ(f.mover->directions.back(), core::vector2df(-100, -100));
    // Another 10000 pixels are about 29 laps of 341.4 pixels, so the loop has to refill its points
    // many times within one step.
    f.mover->moveAlongPath(100000);
    f.mover->moveAlongPath(0);
    EXPECT_TRUE(f.endValues().empty()) << "a loop never ends";
    EXPECT_GE(f.mover->getRemainingPointCount(), 2u);
}

TEST(GPathMovableNode, ALoopOfNoLengthStaysAndAShortLoopTakesALongStep)
{
    // Each call ends: the first would go round its empty loop for ever, the
    // second take its millimetre segments one by one until f32 could no
    // longer subtract them.
    MoverOnParent still;
    still.mover->setPath(path({point(40, 30), point(40, 30), point(40, 30)}), 5, false, true);
    still.mover->moveAlongPath(30);
    still.mover->moveAlongPath(30);
    expectAt(still.mover.get(), 40, 30, "a loop whose points lie in one place keeps the node there");
    EXPECT_TRUE(still.endValues().empty()) << "and never ends";
    // The share of a segment already covered is progress over length, which is 0 / 0 here.
    // Unguarded, that would give a scale that is not a number.
    EXPECT_TRUE(std::isfinite(still.mover->getScale().X));

    MoverOnParent tiny;
    tiny.mover->setPath(path({point(0, 0), point(0.001f, 0), point(0.001f, 0.001f)}), 5, false, true);
    tiny.mover->setSpeed(1e9f);
    // 4000 s at 1e9 px/s are 4e12 pixels. Neighbouring f32 values lie 262144 apart there, so
    // taking off a segment of 0.001 would change nothing.
    tiny.mover->moveAlongPath(4000000);
    tiny.mover->moveAlongPath(30);
    // The second step adds 3e7 pixels of its own after the node is placed. The limit leaves room
    // for that and a remainder of less than a lap, but not for the 4e12 of the first step.
    EXPECT_LE(tiny.mover->getProgress(), 3.1e7f) << "whole laps are skipped";
    EXPECT_NEAR(tiny.mover->getPosition().X, 0.0005f, 0.0006f) << "the node stays on its loop";
    EXPECT_TRUE(tiny.endValues().empty());
}

TEST(GPathMovableNode, ScalesAlongTheSegmentWithinLimitsAndSlowsWithIt)
{
    RefPtr<RecordingMover> mover(new RecordingMover());
    mover->setPath(path({point(0, 0, 0.f), point(100, 0, 0.f)}), -1, false, false);
    // The speed is multiplied by the scale after it has been raised to 0.01: 1000 ms x 100 px/s x
    // 0.01 is 1 pixel. With a plain 0 the node would be stuck for good.
    mover->moveAlongPath(1000);
    EXPECT_EQ(mover->getScale().X, 0.01f) << "a scale of 0 is shown as 0.01";
    mover->moveAlongPath(0);
    EXPECT_NEAR(mover->getPosition().X, 1.f, 0.001f) << "at scale 0.01 a second covers a hundredth";

    RefPtr<RecordingMover> big(new RecordingMover());
    big->setPath(path({point(0, 0, 3.f), point(100, 0, 3.f)}), -1, false, false);
    big->moveAlongPath(0);
    EXPECT_EQ(big->getScale().X, 1.f) << "a scale above 1 is shown as 1";

    RefPtr<RecordingMover> growing(new RecordingMover());
    growing->setPath(path({point(0, 0, 0.5f), point(100, 0, 1.f)}), -1, false, false);
    // Progress is counted in pixels along the current segment: 50 of 100 is half, and 0.5 + 0.5 x
    // 0.5 gives 0.75.
    growing->setProgress(50.f);
    growing->moveAlongPath(0);
    EXPECT_FLOAT_EQ(growing->getScale().X, 0.75f) << "halfway, halfway between the scales";
}

TEST(GPathMovableNode, PlaysSizeStatesByScaleAndHeading)
{
    struct Case {
        f32 dx, dy, scale;
        const char* state;
    };
    // The numbers fit bands a sixth wide, counted from full size: 0.84 is just above 5/6 and gives
    // 1, 0.7 gives 2, 0.5 gives 3 and 0.1 gives 6. Headings down the screen use Down, while level
    // ones share Up with those going up.
    for (const Case& c : {Case{0, 100, 1.f, "Down1"}, Case{0, 100, 0.1f, "Down6"}, Case{5, 100, 0.5f, "Down3"},
                          Case{100, 0, 1.f, "Up1"}, Case{0, -100, 0.7f, "Up2"}, Case{-100, 0, 0.84f, "Up1"}}) {
        RefPtr<RecordingMover> mover(new RecordingMover());
        mover->setPath(path({point(0, 0, c.scale), point(c.dx, c.dy, c.scale)}), -1, false, false);
        // setPath sets only Start and the direction state; the size state comes with the first
        // step, so one of 0 ms is needed.
        mover->moveAlongPath(0);
        EXPECT_EQ(mover->states.back(), c.state) << "heading " << c.dx << "," << c.dy << " at scale " << c.scale;
    }
}

TEST(GPathMovableNode, PlaysItsSizeAndDirectionStatesOnlyWhenTheyChange)
{
    RefPtr<RecordingMover> mover(new RecordingMover());
    // Right, right again (a new segment, the same heading), then down.
    mover->setPath(path({point(0, 0), point(10, 0), point(20, 1), point(20, 100)}), -1, false, false);
    // Each step is 3 pixels. Five of them make 15, past the corner at 10; four more make 27, past
    // the one at about 20.05 where the path turns down.
    for (u32 step = 0; step < 5; ++step)
        mover->moveAlongPath(30);
    EXPECT_EQ(mover->states, (std::vector<std::string>{"Start", "Right", "Up1"}))
        << "steps on the same heading and size set nothing more";
    for (u32 step = 0; step < 4; ++step)
        mover->moveAlongPath(30);
    EXPECT_EQ(mover->states, (std::vector<std::string>{"Start", "Right", "Up1", "Down", "Down1"}));

    // Another state in between: the size state follows on the next step,
    // the direction state on the next segment.
    mover->setState(NameId("Wave"));
    mover->moveAlongPath(30);
    EXPECT_EQ(mover->states.back(), "Down1");
    mover->states.clear();
    mover->setPath(path({point(0, 0), point(0, 10), point(1, 20), point(1, 100)}), -1, false, false);
    mover->setState(NameId("Wave"));
    // Six steps are 18 pixels, and the fourth passes the corner at 10. The heading is still Down
    // there, but Wave came in between, so the state is set once more, and the size state follows
    // it on the next step.
    for (u32 step = 0; step < 6; ++step)
        mover->moveAlongPath(30);
    EXPECT_EQ(mover->states, (std::vector<std::string>{"Start", "Down", "Wave", "Down1", "Down", "Down1"}));
}

TEST(GPathMovableNode, StepsDoNotRestartTheSizeStateAnimation)
{
    TestScene scene;
    RefPtr<GPathMovableNode> mover(new GPathMovableNode(ContentId(), nullptr, nullptr));
    scene.add(mover.get());
    RefPtr<RecordingNode> body = makeRecorder("Body", mover.get());
    RefPtr<Animator> spin(readAnimator("<State Name=\"Up1\"><Animator Type=\"KeyFrame\">"
                                       "<Properties><vector3d Name=\"Rotation\" Value=\"0;0;0\" /></Properties>"
                                       "<KeyFrame t=\"0\" Value0=\"0;0;0\" />"
                                       "<KeyFrame t=\"1000\" g=\"0\" i=\"0\" Value0=\"0;0;360\" />"
                                       "</Animator></State>",
                                       body.get()));
    ASSERT_TRUE(body->addStateAnimator(NameId("Up1"), spin.get()));
    mover->setPath(path({point(0, 0), point(1000, 0)}), -1, false, false);
    // The mover sets Up1 in its first step, before the scene plays 30 ms of it. Setting it again
    // on each step would restart the animator ten times and hold the turn near its beginning.
    for (u32 step = 0; step < 10; ++step) {
        mover->moveAlongPath(30);
        scene.advance(30, 30);
    }
    u32 starts = 0;
    for (u32 type : body->types())
        starts += type == EET_ANIMATOR_STARTED ? 1u : 0u;
    EXPECT_EQ(starts, 1u) << "the size state's animator starts once";
    // 0.3 of a full turn is 108 degrees. One step of 30 ms is 10.8 degrees, so the tolerance of 12
    // allows the animator to be one step early or late.
    EXPECT_NEAR(body->getRotation().Z, 108.f, 12.f) << "300 of its 1000 ms played";
}

TEST(GPathMovableNode, DirectionSectorsCountCounterClockwiseOnScreen)
{
    struct Case {
        f32 degrees;
        const char* state;
    };
    // 14.9 and 15.1 bracket the border between two sectors without landing on it, where rounding
    // would decide. Right lies on both sides of 0, which is why 350 belongs to it as well.
    for (const Case& c : {Case{0, "Right"}, Case{14.9f, "Right"}, Case{15.1f, "RightUp"}, Case{90, "Up"},
                          Case{135, "LeftUp"}, Case{180, "Left"}, Case{225, "LeftDown"}, Case{270, "Down"},
                          Case{300, "RightDown"}, Case{350, "Right"}}) {
        const f32 radians = c.degrees * core::DEGTORAD;
        // Screen y grows downwards.
        const core::vector2df direction(std::cos(radians), -std::sin(radians));
        EXPECT_EQ(getDirectionStateId(direction), NameId(c.state)) << c.degrees << " degrees";
    }
    EXPECT_EQ(getDirectionStateId(core::vector2df(1.f, 1e-8f)).getId(), -1)
        << "a hair below pointing right rounds to 360 degrees: no state";

    RefPtr<RecordingMover> mover(new RecordingMover());
    mover->setPath(path({point(0, 0), point(100, 0)}), -1, false, false);
    // The remembered direction state becomes -1, but no state is set on the node, so the last one
    // recorded is still that of the path.
    mover->onMoveDirectionChanged(core::vector2df(1.f, 1e-8f));
    EXPECT_EQ(mover->getDirectionState().getId(), -1);
    EXPECT_EQ(mover->states.back(), "Right") << "no direction state: the node keeps its look";
}

TEST(GPathMovableNode, SpreadsPointsSidewaysToTheRightWithinTheirRange)
{
    const core::array<PathPoint> plain = path({point(0, 0), point(100, 0)});
    EXPECT_EQ(getSpreadPathPoint(plain, 0), core::vector2df(0, 0)) << "no spread: the point itself";

    core::array<PathPoint> spread = path({point(0, 0), point(100, 0), point(200, 0)});
    for (u32 i = 0; i < spread.size(); ++i)
        spread[i].d2 = 10.f;
    // The offset is drawn at random on each call, so the limits are tried 50 times for each point.
    // The first and the last point are included, which have a segment on one side only.
    for (u32 round = 0; round < 50; ++round) {
        for (u32 i = 0; i < spread.size(); ++i) {
            const core::vector2df moved = getSpreadPathPoint(spread, i);
            EXPECT_EQ(moved.X, spread[i].x) << "heading right, the spread is across the path";
            // Right of the direction of travel is down the screen.
            EXPECT_GE(moved.Y, 0.f);
            EXPECT_LE(moved.Y, 10.f);
        }
    }
}

TEST(GPathMovableNode, CopiesStartWithoutAPathAndWithTheDefaultSpeed)
{
    RefPtr<GPathMovableNode> mover(new GPathMovableNode(ContentId(), nullptr, nullptr));
    mover->setName(NameId("Bus"));
    mover->setSpeed(180.f);
    mover->setPath(path({point(0, 0), point(100, 0)}), -1, false, false);
    RefPtr<BaseNode> copy(mover->clone(nullptr, nullptr));
    GPathMovableNode* clone = nodeCast<GPathMovableNode>(copy.get());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->getName(), NameId("Bus"));
    // The speed and the path belong to a running move and are not copied, while the name is.
    // Whoever clones a moving node has to give the copy both again.
    EXPECT_EQ(clone->getSpeed(), 100.f);
    EXPECT_FALSE(clone->hasPath());
    EXPECT_TRUE(clone->isKindOf(2042));
    EXPECT_TRUE(clone->isKindOf(0));
    EXPECT_FALSE(clone->isKindOf(ENT_SCENE_NODE));
}
