// The shield's look on a test timer: the shield's circling, heading
// pictures, ray and layout over its building, its cancelling; the sparkle's
// eased flight, wait and fade; the star's flight, accelerations, spin,
// fade and life; what reaches their files.

#include "game/nodes/GShieldEffects.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace game;
using namespace enginetest;

namespace {

// Tests three animated nodes, the shield, its sparkle and its star, on a timer stepped by hand in
// updates of 30 ms. A node is mostly read from a short piece of scene XML, added to a test scene,
// rendered once and then advanced, with its state compared to figures worked out for that number
// of updates. The shield also needs its child parts in place before it is told that it has loaded.
// Sparkle and star draw their random start at the first render, so the shared generator is
// restarted just before it, and a copy replays the same draws in the test.
RandomGenerator& restartRandom()
{
    RandomGenerator* generator = EngineServices::getInstance()->getRandomGenerator();
    *generator = RandomGenerator();
    // Returned by reference, but a caller that stores it in a plain variable gets a separate copy:
    // it yields the same numbers as the shared generator without using them up.
    return *generator;
}

// Maps the type names in scene files to the three classes. readNode runs this ahead of each load,
// because the loader cannot create them otherwise.
void registerShieldClasses()
{
    NodeFactory& factory = engineFactory();
    factory.registerNodeClass(L"GGameShieldEffect",
                              [](const ContentId& id) -> BaseNode* { return new GGameShieldEffect(id, nullptr, nullptr); });
    factory.registerNodeClass(L"GShieldEffectNode",
                              [](const ContentId& id) -> BaseNode* { return new GShieldEffectNode(id, nullptr, nullptr); });
    factory.registerNodeClass(L"GShieldStarNode",
                              [](const ContentId& id) -> BaseNode* { return new GShieldStarNode(id, nullptr, nullptr); });
}

// A node of the class read from its scene-file element (a new reference).
template <class Node>
RefPtr<Node> readNode(const std::string& element)
{
    registerShieldClasses();
    SceneFiles files;
    files.add("node.vscn", "<?xml version=\"1.0\"?>\n" + element);
    RefPtr<BaseNode> node(files.load("node.vscn"));
    // A fatal assertion cannot be used in a function that returns a value. On failure the result
    // is therefore null, and the callers assert on it.
    EXPECT_TRUE(node && node->isKindOf(Node::TYPE_ID)) << "the file reads as " << Node::CLASS_NAME;
    // Takes a reference of its own, since the local pointer gives up its reference on return.
    return RefPtr<Node>::share(node && node->isKindOf(Node::TYPE_ID) ? static_cast<Node*>(node.get()) : nullptr);
}

std::string element(const char* type, const std::string& properties, const std::string& children = "")
{
    return std::string("<SceneNode Type=\"") + type + "\"><Properties>" + properties + "</Properties>" + children +
           "</SceneNode>";
}

// The value is the text of both components, separated by a semicolon.
std::string vector2d(const char* name, const char* value)
{
    return std::string("<vector2d Name=\"") + name + "\" Value=\"" + value + "\" />";
}

// The list is thrown away undrawn. What counts is the render itself, in which a sparkle or star
// takes its random start.
void renderOnce(BaseNode* node)
{
    RenderList list;
    node->render(list);
}

// The heading's state on the Heli sprite: 36 keys of 10 ms whose Position
// x is the key's index, so that the position shows the frame chosen.
std::string headingState()
{
    std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />";
    // Starts at 1 because key 0 is written above: 36 keys, one for each ten degrees of a turn.
    for (int i = 1; i < 36; ++i)
        keys += "<KeyFrame t=\"10\" i=\"-1\" Value0=\"" + std::to_string(i) + ";0;0\" />";
    return "<State Name=\"Rotation\"><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Position\" "
           "Value=\"0;0;0\" /></Properties>" +
           keys + "</Animator></State>";
}

// A shield with its four parts (and the Heli sprite), in a test scene.
struct ShieldParts {
    explicit ShieldParts(GGameShieldEffect* effect) : shield(effect)
    {
        SpriteNode* dome = new SpriteNode(noContent(), effect, nullptr);
        // The constructor has attached the part to its parent, so dropping the creating reference
        // leaves the tree as its owner. The same goes for the parts below.
        dome->drop();
        dome->setName(NameId("Shield"));
        dome->setPosition(point3(60.f, 90.f));
        BaseNode* holder = new BaseNode(noContent(), effect, nullptr);
        holder->drop();
        holder->setName(NameId("HelicopterHolder"));
        BaseNode* heli = new BaseNode(noContent(), holder, nullptr);
        heli->drop();
        heli->setName(NameId("Heli"));
        // Has the same name as its parent. The outer node is the one moved round the ellipse, and
        // this sprite inside it shows the heading.
        SpriteNode* picture = new SpriteNode(noContent(), heli, nullptr);
        picture->drop();
        picture->setName(NameId("Heli"));
        addState(picture, headingState());
        SpriteNode* beam = new SpriteNode(noContent(), heli, nullptr);
        beam->drop();
        beam->setName(NameId("Ray"));
        // Relative to the moving node, so the foot of the ray is this offset plus the place on the
        // ellipse.
        beam->setPosition(point3(10.f, 5.f));
    }
    // Holds no reference; the caller keeps the effect alive.
    GGameShieldEffect* shield;
};

// A building plot as the shield sees it.
class FakeBuilding : public BaseNode, public IShieldHost {
public:
    FakeBuilding() : BaseNode(ContentId(), nullptr, nullptr) {}
    u32 getTypeId() const override { return GCI_BUILDING_NODE; }
    // Answers to the building's id as well as to those of the base, so that a shield placed under
    // it takes it for its building.
    bool isKindOf(u32 id) const override { return id == GCI_BUILDING_NODE || BaseNode::isKindOf(id); }
    bool isEmptyIdlePlot() const override { return empty; }
    // Switched by the test to turn the plot into an empty idle one while the shield is running.
    bool empty = false;
};

} // namespace

TEST(GShieldEffect, HeadingFramesAreTenDegreesApartWith27AroundNoughtDegrees)
{
    // A frame spans ten degrees, with its upper end included: 27 runs from above 355 through 0 to
    // 5. Frames fall as the heading grows: 90 is nine steps on, 27 - 9 = 18, and after frame 0,
    // which ends at 275, comes 35. Headings outside one turn are wrapped first, so -10 counts as
    // 350 and gives 28, and not a number gives 27.
    const struct {
        f32 heading;
        s32 frame;
    } cases[] = {
        {0.f, 27},   {3.f, 27},    {5.f, 27},     {5.5f, 26},   {10.f, 26},    {15.f, 26},  {15.5f, 25},
        {90.f, 18},  {265.5f, 0},  {275.f, 0},    {275.5f, 35}, {340.f, 29},   {350.f, 28}, {355.f, 28},
        {355.5f, 27}, {360.f, 27}, {-10.f, 28},   {725.f, 27},  {1e9f, shieldHeadingFrame(std::fmod(1e9f, 360.f))},
        {std::nanf(""), 27},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shieldHeadingFrame(c.heading), c.frame) << "heading " << c.heading;
}

TEST(GShieldEffect, FreeStandingItCirclesItsEllipseShowingItsHeadingAndTiltingTheRay)
{
    TestScene scene;
    RefPtr<GGameShieldEffect> effect = readNode<GGameShieldEffect>(element(
        "GGameShieldEffect", "<float Name=\"EllipseSizeX\" Value=\"100\" /><float Name=\"EllipseSizeY\" Value=\"40\" />"
                             "<float Name=\"AngularVelocity\" Value=\"90\" />"));
    ASSERT_TRUE(effect);
    EXPECT_TRUE(effect->isFreeStanding());
    ShieldParts parts(effect.get());
    // Must come after the parts are attached, as the shield is expected to have found all of them
    // by the end of this call.
    effect->onLoaded();
    ASSERT_TRUE(effect->hasAllParts());
    scene.add(effect.get());
    renderOnce(effect.get());
    EXPECT_EQ(effect->getEllipseSizeX(), 100.f) << "never laid out: the ellipse it was given";

    // 90 degrees a second: 2.7 degrees each 30 ms.
    const struct {
        u32 updates;
        // Wrapped to one turn: 150 updates make 405 degrees, which reads as 45.
        f32 heading;
    } table[] = {{1, 2.7f}, {10, 27.f}, {50, 135.f}, {100, 270.f}, {150, 45.f}};
    // The rows count updates from the start, so the loop advances by the difference: from row 1 to
    // row 10 that is 9 x 30 = 270 ms.
    u32 done = 0;
    for (const auto& row : table) {
        scene.advance((row.updates - done) * 30, 30);
        done = row.updates;
        EXPECT_NEAR(effect->getHeading(), row.heading, 0.01f) << "after " << row.updates << " updates";
        // Uses the heading the shield reports, so its small rounding error does not add to the
        // error of the position. At 135 degrees x is -70.7 + 50 = -20.7 and y is 28.3.
        const f32 a = effect->getHeading() * 3.1415927f / 180.f;
        const core::vector3df& at = effect->getHeliNode()->getPosition();
        EXPECT_NEAR(at.X, std::cos(a) * 100.f + 50.f, 0.01f) << "after " << row.updates << " updates";
        EXPECT_NEAR(at.Y, std::sin(a) * 40.f, 0.01f) << "after " << row.updates << " updates";
        EXPECT_EQ(effect->getHeliSprite()->getPosition().X, f32(shieldHeadingFrame(effect->getHeading())))
            << "the key of the heading's frame is shown, after " << row.updates << " updates";
        // From the dome (less 20 to the left) to the ray's foot.
        const core::vector2df d(10.f + at.X - 40.f, 5.f + at.Y - 90.f);
        // Keep the factor as it stands. It is not exactly the 57.29578 degrees of a radian, and at
        // 60 degrees the two would differ by about 0.03, more than the tolerance here.
        EXPECT_NEAR(effect->getRay()->getRotation().Z, std::asin(d.X / d.getLength()) * 57.32484f, 0.01f);
    }
}

TEST(GShieldEffect, AnyAngularVelocityAFileGivesKeepsTheHeadingInOneTurn)
{
    LogCapture log;
    TestScene scene;
    // Finite, but close to the limit of a float: one update turns the shield by about -9e36
    // degrees. Adding 360 to such a number changes nothing, so the heading cannot be brought into
    // range by repeated steps of one turn.
    RefPtr<GGameShieldEffect> effect = readNode<GGameShieldEffect>(
        element("GGameShieldEffect", "<float Name=\"AngularVelocity\" Value=\"-3e38\" />"));
    ASSERT_TRUE(effect);
    ShieldParts parts(effect.get());
    effect->onLoaded();
    scene.add(effect.get());
    renderOnce(effect.get());
    scene.advance(300, 30);
    EXPECT_GE(effect->getHeading(), 0.f);
    EXPECT_LT(effect->getHeading(), 360.f);
    // A refused value leaves the previous one in force, as the next line checks.
    effect->setAngularVelocity(std::nanf(""));
    EXPECT_EQ(effect->getAngularVelocity(), -3e38f) << "not a number is refused";
    EXPECT_TRUE(log.contains("AngularVelocity is not a finite number"));
}

TEST(GShieldEffect, WithoutAllItsPartsItNeverUpdates)
{
    for (const char* missing : {"Shield", "HelicopterHolder", "Ray"}) {
        TestScene scene;
        RefPtr<GGameShieldEffect> effect(new GGameShieldEffect(ContentId(), nullptr, nullptr));
        effect->setEllipseSizeX(100.f);
        ShieldParts parts(effect.get());
        // A depth of -1 searches the whole tree, which the ray needs, as it lies three levels
        // below the effect.
        BaseNode* gone = effect->findChild(NameId(missing), -1);
        ASSERT_TRUE(gone);
        // Removed through its own parent, since the ray is not a direct child of the effect. The
        // pointer is not used after this, as the tree may have held the last reference.
        gone->getParent()->removeChild(gone);
        effect->onLoaded();
        EXPECT_FALSE(effect->hasAllParts()) << "without " << missing;
        scene.add(effect.get());
        renderOnce(effect.get());
        scene.advance(300, 30);
        // The velocity starts at 50 degrees a second, so a running shield would have reached 15
        // degrees in these 300 ms.
        EXPECT_EQ(effect->getHeading(), 0.f) << "without " << missing;
    }
}

TEST(GShieldEffect, UnderABuildingItLaysItselfOutAndCancelsOnAnEmptyIdlePlot)
{
    TestScene scene;
    // Never enters the scene itself. It is given its parts once and serves as the source of the
    // clone below.
    RefPtr<GGameShieldEffect> shieldTemplate(new GGameShieldEffect(ContentId(), nullptr, nullptr));
    ShieldParts parts(shieldTemplate.get());
    // Added before cloning so that the copy has it too; the layout under a building is expected to
    // start it on the dome.
    addState(shieldTemplate->findChild(NameId("Shield"), 1),
             "<State Name=\"Appear\"><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Scale\" "
             "Value=\"0;0;1\" /></Properties><KeyFrame t=\"0\" Value0=\"0;0;1\" /><KeyFrame t=\"90\" i=\"0\" "
             "Value0=\"1;1;1\" /></Animator></State>");
    RefPtr<FakeBuilding> building(new FakeBuilding());
    building->setBounds(point3(200.f, 120.f));
    scene.add(building.get());

    // The building already has its bounds and place in the scene, and the checks below find the
    // layout finished before any render or update.
    BaseNode* copy = shieldTemplate->clone(building.get(), nullptr);
    ASSERT_TRUE(copy && copy->isKindOf(GCI_GAME_SHIELD_EFFECT));
    GGameShieldEffect* effect = static_cast<GGameShieldEffect*>(copy);
    EXPECT_FALSE(effect->isFreeStanding());
    EXPECT_EQ(effect->getBuilding(), building.get());
    EXPECT_EQ(effect->getEllipseSizeX(), 100.f) << "half the building's width";
    EXPECT_EQ(effect->getEllipseSizeY(), 30.f) << "a quarter of its height";
    EXPECT_EQ(effect->getPosition(), point3(0.f, -120.f)) << "moved up by the building's height";
    // The effect is shifted up by 120, so y 180 within it is y 60 in the building, half of its
    // 120, and x 100 is half of its 200.
    EXPECT_EQ(effect->getShield()->getPosition(), point3(100.f, 180.f)) << "over the building's middle";
    // The ellipse is centred 50 to the right of its holder, so a holder at 50 puts the centre at x
    // 100, the middle of the building.
    EXPECT_EQ(effect->findChild(NameId("HelicopterHolder"), 1)->getPosition().X, 50.f);
    ASSERT_TRUE(effect->getShield()->getCurrentStateAnimator());
    EXPECT_EQ(effect->getShield()->getCurrentStateAnimator()->getName(), NameId("Appear"));

    renderOnce(building.get());
    scene.advance(60, 30);
    EXPECT_GT(effect->getHeading(), 0.f);
    EXPECT_EQ(effect->getTimerManager(), scene.timers.get());

    // Keeps the effect readable after cancelling, when the building may no longer hold it.
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(effect);
    building->empty = true;
    // A single update is enough for the shield to notice the emptied plot and cancel.
    scene.advance(30, 30);
    EXPECT_EQ(effect->getChildCount(), 0u) << "cancelled: its children are gone";
    EXPECT_FALSE(effect->hasAllParts());
    EXPECT_EQ(effect->getTimerManager(), nullptr) << "and it no longer updates";
    EXPECT_EQ(effect->getProgress(), 1.f);
    EXPECT_EQ(effect->getTaskClassName(), core::stringc("GGameTaskShield"));
    EXPECT_TRUE(effect->saveToString().empty());
}

TEST(GShieldEffect, AngularVelocityIsWrittenUnlessNought)
{
    RefPtr<GGameShieldEffect> effect(new GGameShieldEffect(ContentId(), nullptr, nullptr));
    std::string text = asciiOf(sceneText(effect.get()));
    // A new shield writes its starting velocity, 50, although it was never set; the ellipse sizes
    // stay out of the file.
    EXPECT_NE(text.find("Name=\"AngularVelocity\" Value=\"50"), std::string::npos) << text;
    EXPECT_EQ(text.find("EllipseSize"), std::string::npos) << text;
    effect->setAngularVelocity(0.f);
    text = asciiOf(sceneText(effect.get()));
    EXPECT_EQ(text.find("AngularVelocity"), std::string::npos) << text;
}

TEST(GShieldEffectNode, FliesEasedToItsTargetWaitsFadesAndLeaves)
{
    TestScene scene;
    RefPtr<GShieldEffectNode> sparkle = readNode<GShieldEffectNode>(element(
        "GShieldEffectNode", vector2d("Area1Rect1Size", "200;100") + vector2d("Area1Rect2Size", "100;50") +
                                 vector2d("Area2RectSize", "40;20") + "<float Name=\"VelocityPower\" Value=\"2\" />"
                                 "<int Name=\"MovingTime\" Value=\"300\" /><int Name=\"DisappearWaitTime\" Value=\"90\" />"
                                 "<int Name=\"DisappearTime\" Value=\"300\" />"));
    ASSERT_TRUE(sparkle);
    scene.add(sparkle.get());
    // Copied by value before the render, so the sparkle's draws leave it untouched. The replay
    // below must ask for the same ranges in the same order, since one draw more or less would
    // shift all that follow.
    RandomGenerator replay = restartRandom();
    renderOnce(sparkle.get());

    // The draws: the side, the start point on that side's band, the target.
    core::vector2df start;
    // The two low bits pick the side: 0 and 2 are left and right, 1 and 3 the sides of negative
    // and positive y. The start lies between the two rectangles of the first area, so for side 0 x
    // runs from -100 to -50, half of 200 and half of 100. In each case x is drawn before y.
    switch (replay.nextFast() & 3u) {
    case 0:
        start.X = replay.randomFloatRange(-100.f, -50.f);
        start.Y = replay.randomFloatRange(-50.f, 50.f);
        break;
    case 1:
        start.X = replay.randomFloatRange(-50.f, 50.f);
        start.Y = replay.randomFloatRange(-50.f, -25.f);
        break;
    case 2:
        start.X = replay.randomFloatRange(50.f, 100.f);
        start.Y = replay.randomFloatRange(-50.f, 50.f);
        break;
    default:
        start.X = replay.randomFloatRange(-50.f, 50.f);
        start.Y = replay.randomFloatRange(25.f, 50.f);
        break;
    }
    // Drawn in two statements, because the order in which function arguments are evaluated is not
    // fixed and x has to come first. The ranges are half of 40 and half of 20 either way.
    const f32 tx = replay.randomFloatRange(-20.f, 20.f);
    const f32 ty = replay.randomFloatRange(-10.f, 10.f);
    EXPECT_EQ(sparkle->getStartPoint(), point3(start.X, start.Y, 0.f));
    EXPECT_EQ(sparkle->getTargetPoint(), point3(tx, ty, tx + 100.f + ty));
    EXPECT_EQ(sparkle->getPosition(), sparkle->getStartPoint());
    EXPECT_EQ(sparkle->getPhase(), GShieldEffectNode::EP_MOVING);

    // Eased by the square of the time: a quarter of the way at half time.
    scene.advance(150, 30);
    const f32 x = start.X + (tx - start.X) * 0.25f;
    const f32 y = start.Y + (ty - start.Y) * 0.25f;
    EXPECT_NEAR(sparkle->getPosition().X, x, 0.001f);
    EXPECT_NEAR(sparkle->getPosition().Y, y, 0.001f);
    // The depth follows the current x and y. Easing it from the start's 0 would give a quarter of
    // the target's depth instead.
    EXPECT_NEAR(sparkle->getPosition().Z, x + 100.f + y, 0.001f);
    scene.advance(150, 30);
    // Compared exactly: on arrival the sparkle stands on the target itself, with no remainder from
    // the easing.
    EXPECT_EQ(sparkle->getPosition(), sparkle->getTargetPoint());
    EXPECT_EQ(sparkle->getPhase(), GShieldEffectNode::EP_WAITING);
    scene.advance(90, 30);
    EXPECT_EQ(sparkle->getPhase(), GShieldEffectNode::EP_DISAPPEARING);
    scene.advance(30, 30);
    EXPECT_EQ(sparkle->getTintColor().getAlpha(), 229u) << "255 - 30 x 255 / 300, rounded";
    scene.advance(240, 30);
    EXPECT_EQ(sparkle->getParent(), scene.scene.get()) << "still there 30 ms before its end";
    scene.advance(30, 30);
    EXPECT_EQ(sparkle->getParent(), nullptr) << "gone once the fade is over";
    EXPECT_EQ(sparkle->getTimerManager(), nullptr);
}

TEST(GShieldEffectNode, NoughtTimesJumpAndLeaveAtOnce)
{
    const struct {
        s32 moving, wait, disappear;
        // Each phase takes at least one update, even with a time of 0. A time of 90 takes three
        // updates to arrive, then one to wait and one to fade, five in all.
        u32 updatesToLeave;
    } cases[] = {
        {0, 0, 0, 3},     // jump, stop waiting, leave: one update each
        {0, 60, 0, 4},    // two updates of waiting
        {90, 0, 0, 5},    // three updates to arrive
        {0, 0, 60, 4},    // one update of fading, gone at the second
    };
    for (const auto& c : cases) {
        TestScene scene;
        RefPtr<GShieldEffectNode> sparkle(new GShieldEffectNode(ContentId(), nullptr, nullptr));
        sparkle->setArea2RectSize(core::vector2df(40.f, 40.f));
        sparkle->setMovingTime(c.moving);
        sparkle->setDisappearWaitTime(c.wait);
        sparkle->setDisappearTime(c.disappear);
        scene.add(sparkle.get());
        renderOnce(sparkle.get());
        scene.advance(30, 30);
        if (c.moving == 0)
            EXPECT_EQ(sparkle->getPosition(), sparkle->getTargetPoint()) << "MovingTime 0 jumps at the first update";
        // One update is already done and one is kept for the last step, so the sparkle is checked
        // both just before and just after it leaves. For a count of 5 this advances three updates.
        scene.advance((c.updatesToLeave - 2) * 30, 30);
        EXPECT_TRUE(sparkle->getParent()) << c.moving << ", " << c.wait << ", " << c.disappear;
        scene.advance(30, 30);
        EXPECT_FALSE(sparkle->getParent()) << c.moving << ", " << c.wait << ", " << c.disappear;
    }
}

TEST(GShieldStarNode, FliesAcceleratesSpinsFadesAndLeavesAtFixedTimes)
{
    TestScene scene;
    // Both ends of a range are equal, so a draw can give just one value and the whole flight can
    // be computed by hand.
    RefPtr<GShieldStarNode> star = readNode<GShieldStarNode>(element(
        "GShieldStarNode", vector2d("VelocityRange", "100;100") + vector2d("Accel1Range", "1000;1000") +
                               vector2d("Accel1StartTimeRange", "300;300") + vector2d("Accel1EndTimeRange", "600;600") +
                               vector2d("AngleRange", "10;10") + vector2d("AngularVelocityRange", "90;90") +
                               "<int Name=\"LifeTime\" Value=\"1500\" />"));
    ASSERT_TRUE(star);
    scene.add(star.get());
    restartRandom();
    renderOnce(star.get());
    EXPECT_EQ(star->getDirection(), point3(1.f, 0.f)) << "the angle range 0;0 flies right";
    EXPECT_EQ(star->getRemainingLife(), 1500);

    // 100 px/s, then from 300 ms to 600 ms (remaining life strictly between
    // 1200 and 900: updates 11 to 19) 1000 px/s² more; fading below 1000 ms.
    const struct {
        u32 updates;
        // The speed is raised before the move: at update 11 it goes from 100 to 130, and 130 x
        // 0.03 s = 3.9 takes x from 30 to 33.9. Nine such updates add 270, so the speed settles at
        // 370. The spin starts at 10 degrees and gains 2.7 an update.
        f32 x, speed, spin;
        // Below 1000 ms of remaining life the alpha is that life x 255 / 1000, rounded. After 17
        // updates 990 ms are left, giving 252; after 49 updates 30 ms are left, giving 8.
        u32 alpha;
    } table[] = {
        {10, 30.f, 100.f, 37.f, 255},
        {11, 33.9f, 130.f, 39.7f, 255},
        {17, 76.2f, 310.f, 55.9f, 252},
        {21, 119.7f, 370.f, 66.7f, 222},
        {41, 341.7f, 370.f, 120.7f, 69},
        {49, 430.5f, 370.f, 142.3f, 8},
    };
    u32 done = 0;
    for (const auto& row : table) {
        scene.advance((row.updates - done) * 30, 30);
        done = row.updates;
        EXPECT_NEAR(star->getPosition().X, row.x, 0.01f) << "after " << row.updates << " updates";
        EXPECT_EQ(star->getPosition().Y, 0.f);
        EXPECT_NEAR(star->getSpeed(), row.speed, 0.01f) << "after " << row.updates << " updates";
        EXPECT_NEAR(star->getRotation().Z, row.spin, 0.01f) << "after " << row.updates << " updates";
        EXPECT_EQ(star->getTintColor().getAlpha(), row.alpha) << "after " << row.updates << " updates";
        EXPECT_EQ(star->getParent(), scene.scene.get());
    }
    scene.advance(30, 30);
    EXPECT_EQ(star->getParent(), nullptr) << "gone after its 1500 ms";
}

TEST(GShieldStarNode, DrawsItsStartInOrderAndLivesTwoSecondsUnlessToldOtherwise)
{
    TestScene scene;
    // The ranges that are drawn and compared all differ, so that values drawn in the wrong order
    // would not match.
    RefPtr<GShieldStarNode> star = readNode<GShieldStarNode>(element(
        "GShieldStarNode", vector2d("VelocityAngleRange", "0;360") + vector2d("VelocityRange", "10;20") +
                               vector2d("Accel1Range", "5;6") + vector2d("Accel2Range", "-3;-1") +
                               vector2d("AngleRange", "0;90") + vector2d("AngularVelocityRange", "30;60") +
                               vector2d("Accel2StartTimeRange", "100;900")));
    ASSERT_TRUE(star);
    EXPECT_EQ(star->getLifeTime(), GShieldStarNode::DefaultLifeTime);
    scene.add(star.get());
    RandomGenerator replay = restartRandom();
    renderOnce(star.get());
    const f32 angle = replay.randomFloatRange(0.f, 360.f) * 3.1415927f / 180.f;
    EXPECT_EQ(star->getDirection(), point3(std::cos(angle), std::sin(angle)));
    EXPECT_EQ(star->getSpeed(), replay.randomFloatRange(10.f, 20.f));
    // The two accelerations are drawn here and thrown away to keep the replay in step; without
    // these lines the spin angle would be compared with the wrong number.
    replay.randomFloatRange(5.f, 6.f);
    replay.randomFloatRange(-3.f, -1.f);
    EXPECT_EQ(star->getSpinAngle(), replay.randomFloatRange(0.f, 90.f));
    EXPECT_EQ(star->getSpinSpeed(), replay.randomFloatRange(30.f, 60.f));

    // 66 updates leave 20 ms of life. As 2000 is not a multiple of 30, the star goes at update 67,
    // after 2010 ms.
    scene.advance(1980, 30);
    EXPECT_EQ(star->getParent(), scene.scene.get());
    scene.advance(30, 30);
    EXPECT_EQ(star->getParent(), nullptr) << "gone after the 2000 ms it lives by default";
}

TEST(GShieldStarNode, WithoutAccelerationTimesOrWithTimesBeyondItsLifeItNeverAccelerates)
{
    // No times, and spans wholly before its start or after its end, at times
    // no whole number of milliseconds holds.
    for (const std::string& times :
         {std::string(), vector2d("Accel1StartTimeRange", "-4e20;-4e20") + vector2d("Accel1EndTimeRange", "-3e9;-3e9") +
                             vector2d("Accel2StartTimeRange", "3e9;3e9") + vector2d("Accel2EndTimeRange", "4e9;4e9")}) {
        TestScene scene;
        RefPtr<GShieldStarNode> star = readNode<GShieldStarNode>(element(
            "GShieldStarNode",
            vector2d("VelocityRange", "50;50") + vector2d("Accel1Range", "1000;1000") + vector2d("Accel2Range", "1000;1000") +
                times));
        ASSERT_TRUE(star);
        scene.add(star.get());
        renderOnce(star.get());
        scene.advance(600, 30);
        // One accelerated update would add 1000 x 0.03 = 30 to the speed, so even a single wrong
        // one would show. At a steady 50 a second, 600 ms give the 30 expected below.
        EXPECT_EQ(star->getSpeed(), 50.f) << times;
        EXPECT_NEAR(star->getPosition().X, 30.f, 0.001f) << times;
    }
}
