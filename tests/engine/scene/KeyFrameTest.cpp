#include "engine/scene/KeyFrame.h"

#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// A node in a scene with one state "Play" whose timeline holds the item
// element given.
struct Stage {
    explicit Stage(const std::string& itemXml, const char* state = "Play")
        : node(new RecordingNode(noContent(), nullptr, nullptr))
    {
        scene.add(node.get());
        addState(node.get(), std::string("<State Name=\"") + state + "\">" + itemXml + "</State>");
        animator = node->getStateAnimator(NameId(state));
        item = static_cast<KeyFrame*>(animator->getItem(0));
    }
    void play() { node->playStateAnimator(NameId("Play")); }
    f32 x() const { return node->getPosition().X; }
    bool registered() const { return item->getTimerManager() != nullptr; }
    std::vector<SeenEvent> finished() const
    {
        std::vector<SeenEvent> result;
        for (const SeenEvent& e : node->seen_) {
            if (e.type == EET_ANIMATOR_ITEM_FINISHED)
                result.push_back(e);
        }
        return result;
    }

    TestScene scene;
    RefPtr<RecordingNode> node;
    Animator* animator;
    KeyFrame* item;
};

std::string moveX(const std::string& keys, const std::string& attributes = "")
{
    return "<Animator Type=\"KeyFrame\"" + attributes +
           "><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>" + keys + "</Animator>";
}

std::string key(u32 t, f32 x, s32 i = -1, s32 g = -1)
{
    std::string text = "<KeyFrame t=\"" + std::to_string(t) + "\"";
    if (g != -1)
        text += " g=\"" + std::to_string(g) + "\"";
    if (i != -1)
        text += " i=\"" + std::to_string(i) + "\"";
    return text + " Value0=\"" + std::to_string(x) + ";0;0\" />";
}

} // namespace

TEST(KeyFrame, PlaysTheTimelineOnTheScenesTimerManager)
{
    // Linear to key 1, quadratic in-out to key 2.
    Stage stage(moveX(key(0, 0.f) + key(500, 100.f, 0) + key(500, 200.f, 3), " Period=\"25\""));
    stage.play();
    EXPECT_EQ(stage.x(), 0.f);
    stage.scene.advance(250, 25);
    EXPECT_FLOAT_EQ(stage.x(), 50.f) << "at 250 ms halfway between key 0 and key 1";
    stage.scene.advance(375, 25);
    EXPECT_FLOAT_EQ(stage.x(), 112.5f) << "at 625 ms one eighth of the way from key 1 to key 2";
    EXPECT_TRUE(stage.registered());
    EXPECT_TRUE(stage.finished().empty());
    stage.scene.advance(375, 25);
    EXPECT_FLOAT_EQ(stage.x(), 200.f) << "at 1000 ms key 2";
    EXPECT_FALSE(stage.registered()) << "the item unregisters at its last key";
    EXPECT_EQ(stage.finished().size(), 1u) << "and reports its end";
    EXPECT_EQ(stage.item->getDuration(), 1000);
}

TEST(KeyFrame, ALoopBackReportsOnceAndNeverRestsOnTheLastKey)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f, 0) + key(100, 200.f, 0, 0)));
    stage.play();
    std::set<f32> seen;
    for (u32 step = 0; step < 40; ++step) {
        stage.scene.advance(20, 20);
        seen.insert(stage.x());
    }
    EXPECT_EQ(seen.count(200.f), 0u) << "the values never rest on the last key";
    EXPECT_TRUE(stage.registered()) << "the loop goes on";
    ASSERT_EQ(stage.finished().size(), 1u) << "event 73 comes once, at the first pass through the last key";
    EXPECT_FALSE(stage.item->isPlaying());
}

TEST(KeyFrame, AHeldSegmentSwitchesAtItsKey)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 50.f) + key(100, 80.f, 0)));
    stage.play();
    stage.scene.advance(80, 20);
    EXPECT_EQ(stage.x(), 0.f) << "i -1 keeps the previous key's values for the whole segment";
    stage.scene.advance(20, 20);
    EXPECT_EQ(stage.x(), 50.f) << "and sets the key's at once";
}

TEST(KeyFrame, AppliedKeysLeaveTheKeysAndEveryTurnOfALoopAlike)
{
    // Held to key 1, linear to key 2, then back to key 1: the keys are
    // applied into the working values, which the interpolation then moves.
    Stage stage(moveX(key(0, 0.f) + key(100, 50.f) + key(100, 150.f, 0, 1)));
    stage.play();
    std::vector<f32> turns[2];
    stage.scene.advance(100, 20);
    for (std::vector<f32>& turn : turns)
        for (u32 step = 0; step < 5; ++step) {
            stage.scene.advance(20, 20);
            turn.push_back(stage.x());
        }
    const std::vector<f32> expected = {70.f, 90.f, 110.f, 130.f, 50.f};
    EXPECT_EQ(turns[0], expected) << "from key 1 to key 2, then back at key 1";
    EXPECT_EQ(turns[1], expected) << "the second turn moves as the first";
    const core::array<KeyFrameKey>& keys = stage.item->getKeys();
    const f32 stored[] = {0.f, 50.f, 150.f};
    for (u32 k = 0; k < 3; ++k) {
        const auto* value = propertyDataAs<CPropertyDataVector3d>(keys[k].values[0]);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->value.X, stored[k]) << "key " << k << " keeps its value";
        EXPECT_NE(keys[k].values[0].get(), stage.item->getTemplate()->getValueAt(0).get())
            << "no key's value is the working value";
    }
}

TEST(KeyFrame, OneKeyOrNoneEndAtTheFirstTick)
{
    for (const std::string& keys : {key(0, 7.f), std::string()}) {
        Stage stage(moveX(keys));
        stage.node->setPosition(point3(-1.f, 0.f));
        stage.play();
        const f32 atStart = keys.empty() ? -1.f : 7.f;
        EXPECT_EQ(stage.x(), atStart) << "a single key applies at start; no keys apply nothing";
        stage.scene.advance(20, 20);
        EXPECT_EQ(stage.x(), atStart);
        EXPECT_FALSE(stage.registered());
        EXPECT_EQ(stage.finished().size(), 1u) << (keys.empty() ? "no keys" : "one key") << ": reported";
    }
}

TEST(KeyFrame, TimeShiftMovesTheStart)
{
    Stage fixed(moveX(key(0, 0.f) + key(1000, 1000.f, 0), " TimeShift=\"200\""));
    fixed.item->start(0.f, true);
    EXPECT_FLOAT_EQ(fixed.x(), 200.f);
    EXPECT_FLOAT_EQ(fixed.item->getTime(), 200.f);

    Stage random(moveX(key(0, 0.f) + key(600, 600.f, 0) + key(400, 1000.f, 0), " TimeShift=\"-1\""));
    std::set<f32> starts;
    for (u32 i = 0; i < 300; ++i) {
        random.item->start(0.f, true);
        const f32 time = random.item->getTime();
        EXPECT_GE(time, 1.f);
        EXPECT_LE(time, 1000.f);
        EXPECT_FLOAT_EQ(random.x(), time) << "the values of the random start time";
        starts.insert(time);
    }
    EXPECT_GT(starts.size(), 100u) << "a random millisecond of the animation";
}

TEST(KeyFrame, AnimatesEveryKindTheTargetPublishesAndSkipsTheRest)
{
    Stage stage("<Animator Type=\"KeyFrame\"><Properties><float Name=\"Sparkle\" Value=\"0\" />"
                "<vector3d Name=\"Position\" Value=\"0;0;0\" /><color Name=\"TintColor\" Value=\"ff000000\" />"
                "<vector2d Name=\"PivotPoint\" Value=\"0;0\" /></Properties>"
                "<KeyFrame t=\"0\" Value0=\"0\" Value1=\"0;0;0\" Value2=\"ff000000\" Value3=\"0;0\" />"
                "<KeyFrame t=\"100\" i=\"0\" Value0=\"1\" Value1=\"100;0;0\" Value2=\"ffc8c8c8\" "
                "Value3=\"10;20\" /></Animator>");
    stage.play();
    stage.scene.advance(60, 20);
    EXPECT_FLOAT_EQ(stage.x(), 60.f) << "the name the class lacks is skipped, the others animate";
    EXPECT_FLOAT_EQ(stage.node->getPivotPoint().Y, 12.f);
    const video::SColor tint = stage.node->getTintColor();
    EXPECT_NEAR(tint.getRed(), 120, 1) << "colours move channel by channel";
    EXPECT_EQ(tint.getAlpha(), 255u);
}

TEST(KeyFrame, StoppingJumpsToTheEndOnlyWhenAsked)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f, 0)));
    stage.play();
    stage.scene.advance(40, 20);
    stage.item->stop(false, false);
    EXPECT_FLOAT_EQ(stage.x(), 40.f) << "stop without jump leaves the values";
    stage.play();
    stage.scene.advance(40, 20);
    stage.item->stop(true, false);
    EXPECT_FLOAT_EQ(stage.x(), 100.f) << "stop with jump sets the last key";
    EXPECT_FALSE(stage.registered());
}

TEST(KeyFrame, WritesTheKeysItReadAndTheValuesLastApplied)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f, 31) + key(50, 50.f, -2, 1), " Period=\"40\" TimeShift=\"5\""));
    EXPECT_EQ(stage.item->getKeys()[1].i, -1) << "a curve outside -1 to 30 is read as -1";
    EXPECT_EQ(stage.item->getKeys()[2].i, -1);
    stage.item->getKeys()[1].i = 0;
    stage.play();
    stage.scene.advance(80, 40);
    const std::string text = asciiOf(sceneText(stage.node.get()));
    EXPECT_NE(text.find("<Animator Type=\"KeyFrame\" Period=\"40\" TimeShift=\"5\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<vector3d Name=\"Position\" Value=\"85.000000;0.000000;0.000000\" />"), std::string::npos)
        << "the template holds the values last applied: " << text;
    EXPECT_NE(text.find("<KeyFrame t=\"100\" i=\"0\" Value0=\"100.000000;0.000000;0.000000\" />"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<KeyFrame t=\"50\" g=\"1\" Value0=\"50.000000;0.000000;0.000000\" />"), std::string::npos)
        << text;
}

TEST(KeyFrame, ALoopThatTakesNoTimeCannotHangAnUpdate)
{
    LogCapture log;
    Stage stage(moveX(key(0, 0.f) + key(0, 5.f, 0) + key(0, 9.f, 0, 0)));
    stage.play();
    stage.scene.advance(100, 20);
    EXPECT_TRUE(stage.registered()) << "the animation stays where the loop begins";
    EXPECT_EQ(stage.item->getCurrentKey(), 0);
    EXPECT_NE(log.text().find("loops over keys that take no time"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("loops over keys", log.text().find("loops over keys") + 1), std::string::npos)
        << "said once";
}

TEST(KeyFrame, AJumpPastTheLastKeyEndsLikeTheLastKey)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f, 0, 99) + key(100, 200.f, 0) + key(100, 300.f, 0)));
    stage.play();
    stage.scene.advance(100, 20);
    EXPECT_EQ(stage.x(), 300.f) << "the last key is applied";
    EXPECT_FALSE(stage.registered());
    EXPECT_EQ(stage.finished().size(), 1u);
    EXPECT_FLOAT_EQ(stage.item->getTime(), 300.f) << "the time counts only the keys that exist";
}

TEST(KeyFrame, LongTimesThroughShortLoopsCostOneTurn)
{
    // A hundred and fifty million turns of 7 ms: walked one by one in float
    // steps this would not end.
    Stage stage(moveX(key(0, 0.f) + key(3, 30.f, 0) + key(4, 70.f, 0, 0), " TimeShift=\"1073741824\""));
    const auto before = std::chrono::steady_clock::now();
    stage.item->start(0.f, true);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(stage.item->getCurrentKey(), 0) << "2^30 = 153391689 turns of 7 ms + 1 ms";
    EXPECT_FLOAT_EQ(stage.item->getSegmentTime(), 1.f);
    EXPECT_FLOAT_EQ(stage.x(), 10.f);
}

TEST(KeyFrame, AClonesChangedKeysStayItsOwn)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f)));
    RefPtr<Base> copy(stage.item->clone(nullptr, nullptr));
    auto* clone = static_cast<KeyFrame*>(copy.get());
    clone->getKeys()[1].t = 400;
    clone->getKeys()[1].values[0] = RefPtr<CPropertyData>(new CPropertyDataVector3d(point3(-7.f, 0.f, 0.f)));
    EXPECT_EQ(stage.item->getDuration(), 100) << "the source keeps its keys";
    EXPECT_EQ(clone->getDuration(), 400);
    RefPtr<RecordingNode> other(new RecordingNode(noContent(), nullptr, nullptr));
    clone->setTarget(other.get());
    clone->stop(true, false);
    EXPECT_FLOAT_EQ(other->getPosition().X, -7.f);
    auto xOf = [](const KeyFrame* item) {
        return static_cast<const CPropertyDataVector3d*>(item->getTemplate()->getValueAt(0).get())->value.X;
    };
    EXPECT_FLOAT_EQ(xOf(clone), -7.f);
    EXPECT_FLOAT_EQ(xOf(stage.item), 0.f) << "a clone's played values stay its own";
    RefPtr<Base> later(stage.item->clone(nullptr, nullptr));
    stage.item->getKeys()[1].t = 250;
    EXPECT_EQ(static_cast<const KeyFrame*>(later.get())->getDuration(), 100) << "a clone keeps what it was made from";
    stage.play();
    stage.scene.advance(250, 50);
    EXPECT_FLOAT_EQ(stage.x(), 100.f) << "the source plays its own last value";
}
