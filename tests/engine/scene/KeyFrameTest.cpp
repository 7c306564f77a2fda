/*
 * Plays short XML timelines on a node and compares what reaches the node's properties with values
 * worked out by hand. moveX and key write the markup, Stage loads it into a state of a
 * RecordingNode, and the tests start the item and push simulated time through the scene in fixed
 * steps. Results are read from the node's properties, the events it recorded, and the item's own
 * keys and template. The last test instead plays the same timelines with typed interpolation off
 * and then on, and compares the logs of a node whose setters write down what they receive.
 */
#include "engine/scene/KeyFrame.h"

#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// A node in a scene with one state "Play" whose timeline holds the item
// element given.
struct Stage {
    // The state has to be added before getStateAnimator can find it by name. getItem(0) is cast
    // without a check, so itemXml must begin with an item of Type KeyFrame. animator and item are
    // borrowed pointers, to be used no longer than the Stage lives.
    explicit Stage(const std::string& itemXml, const char* state = "Play")
        : node(new RecordingNode(noContent(), nullptr, nullptr))
    {
        scene.add(node.get());
        addState(node.get(), std::string("<State Name=\"") + state + "\">" + itemXml + "</State>");
        animator = node->getStateAnimator(NameId(state));
        item = static_cast<KeyFrame*>(animator->getItem(0));
    }
    // Names "Play" itself, so it fits a Stage built with the default state name and not one given
    // another.
    void play() { node->playStateAnimator(NameId("Play")); }
    f32 x() const { return node->getPosition().X; }
    // Holding a timer manager is the sign that the item still ticks. It is a separate matter from
    // having reported an end: a looping item has reported and stays registered.
    bool registered() const { return item->getTimerManager() != nullptr; }
    std::vector<SeenEvent> finished() const
    {
        // Copies the events in the order they came, so a result already taken does not grow as
        // time advances. Tests check its size to tell one report from a report at each tick or
        // turn.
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
    // attributes is pasted straight after the closing quote of the type, so it must start with a
    // space, as in " Period=\"25\"".
    return "<Animator Type=\"KeyFrame\"" + attributes +
           "><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" /></Properties>" + keys + "</Animator>";
}

std::string key(u32 t, f32 x, s32 i = -1, s32 g = -1)
{
    // t is the length of the segment leading to this key, not a time on the whole timeline: t of
    // 0, 500 and 500 puts three keys at 0, 500 and 1000 ms. i picks the curve of that same
    // segment, and g is the index of the key to jump to on arrival. At -1 both attributes are left
    // out, so these keys also exercise the defaults of the reader.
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
    // 125 ms into a segment of 500 is 0.25 of it. The first half of a quadratic in-out curve gives
    // 2 * 0.25 * 0.25 = 0.125, so x is 100 + 0.125 * 100 = 112.5. A linear segment would stand at
    // 125, so the number also proves which curve is used.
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
    // Forty steps of 20 ms are four turns of 200 ms, and x is sampled after each step. Steps 10,
    // 20, 30 and 40 land exactly on the last key, where a value of 200 would show if the jump to
    // key 0 were left to the following tick.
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
    // A linear segment would already stand at 40 here, so 0 can come only from a held one.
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
    // The first 100 ms end at key 1, where both turns begin. A turn is the 100 ms segment to key 2
    // in five steps that add 20 each: 70, 90, 110, 130. The fifth step reaches key 2 and jumps in
    // the same tick, so it reads 50 and not 150.
    stage.scene.advance(100, 20);
    for (std::vector<f32>& turn : turns)
        for (u32 step = 0; step < 5; ++step) {
            stage.scene.advance(20, 20);
            turn.push_back(stage.x());
        }
    const std::vector<f32> expected = {70.f, 90.f, 110.f, 130.f, 50.f};
    EXPECT_EQ(turns[0], expected) << "from key 1 to key 2, then back at key 1";
    EXPECT_EQ(turns[1], expected) << "the second turn moves as the first";
    // Were a key's value and the working value one object, the first turn would overwrite key 1,
    // and the second would start from wherever the first had left it. Comparing both the numbers
    // and the pointers catches such sharing even where the numbers happen to agree.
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
        // The template holds 0, so a start at -1 tells "nothing applied" from "the template's
        // value applied".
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
    // The values equal the times in ms, so x can be compared directly with getTime(). start()
    // alone must already place the item at 200 and set the values there, since no time is
    // advanced.
    Stage fixed(moveX(key(0, 0.f) + key(1000, 1000.f, 0), " TimeShift=\"200\""));
    fixed.item->start(0.f, true);
    EXPECT_FLOAT_EQ(fixed.x(), 200.f);
    EXPECT_FLOAT_EQ(fixed.item->getTime(), 200.f);

    // A shift of -1 asks for a new random start each time. Two segments of 600 and 400 ms are used
    // so that starts fall on either side of an inner key. Drawn evenly, 300 starts out of 1000
    // would give about 259 different times, so the bound of 100 leaves room for chance.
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
    // Sparkle stands first on purpose: skipping it must not shift the pairing of the others, so
    // Position still reads Value1 and PivotPoint Value3. After 60 of 100 ms, Y is 0.6 * 20 = 12
    // and red is 0.6 * 0xc8 = 0.6 * 200 = 120, with one unit allowed for rounding. Alpha is ff in
    // both keys and has to stay 255.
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
    // The second play starts over from key 0, so the jump to 100 comes from stop and not from time
    // left over from the first play.
    stage.play();
    stage.scene.advance(40, 20);
    stage.item->stop(true, false);
    EXPECT_FLOAT_EQ(stage.x(), 100.f) << "stop with jump sets the last key";
    EXPECT_FALSE(stage.registered());
}

TEST(KeyFrame, WritesTheKeysItReadAndTheValuesLastApplied)
{
    // 31 and -2 lie just outside the two ends of the accepted curve range. Key 1 then gets curve 0
    // through getKeys(), because a held segment would keep x at 0 and the saved template could not
    // show a moved value.
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f, 31) + key(50, 50.f, -2, 1), " Period=\"40\" TimeShift=\"5\""));
    EXPECT_EQ(stage.item->getKeys()[1].i, -1) << "a curve outside -1 to 30 is read as -1";
    EXPECT_EQ(stage.item->getKeys()[2].i, -1);
    stage.item->getKeys()[1].i = 0;
    stage.play();
    // The shift counts towards the position: 5 + 80 = 85 of 100 ms, which the linear segment turns
    // into 85.
    stage.scene.advance(80, 40);
    const std::string text = asciiOf(sceneText(stage.node.get()));
    EXPECT_NE(text.find("<Animator Type=\"KeyFrame\" Period=\"40\" TimeShift=\"5\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<vector3d Name=\"Position\" Value=\"85.000000;0.000000;0.000000\" />"), std::string::npos)
        << "the template holds the values last applied: " << text;
    // Attributes at their default are left out: key 1 has no g, and key 2 below has a g but no i.
    // The searches cover whole elements, so they also fix the order of the attributes.
    EXPECT_NE(text.find("<KeyFrame t=\"100\" i=\"0\" Value0=\"100.000000;0.000000;0.000000\" />"), std::string::npos)
        << text;
    EXPECT_NE(text.find("<KeyFrame t=\"50\" g=\"1\" Value0=\"50.000000;0.000000;0.000000\" />"), std::string::npos)
        << text;
}

TEST(KeyFrame, ALoopThatTakesNoTimeCannotHangAnUpdate)
{
    // Created before the Stage, so that messages from loading are caught as well as those from
    // playing.
    LogCapture log;
    // Going round these keys uses up none of a tick's time, so a loop that runs until the time is
    // spent would never finish.
    Stage stage(moveX(key(0, 0.f) + key(0, 5.f, 0) + key(0, 9.f, 0, 0)));
    stage.play();
    stage.scene.advance(100, 20);
    EXPECT_TRUE(stage.registered()) << "the animation stays where the loop begins";
    EXPECT_EQ(stage.item->getCurrentKey(), 0);
    EXPECT_NE(log.text().find("loops over keys that take no time"), std::string::npos) << log.text();
    // The inner search finds the first message and the outer one starts a character later, so npos
    // means there is no second one although five ticks passed.
    EXPECT_EQ(log.text().find("loops over keys", log.text().find("loops over keys") + 1), std::string::npos)
        << "said once";
}

TEST(KeyFrame, AJumpPastTheLastKeyEndsLikeTheLastKey)
{
    // There are four keys, so index 99 names none. Key 1 is reached at 100 ms and the jump ends
    // the item there and then, with the time set to 3 * 100 = 300 rather than left at 100.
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
    // 2^30 is exact in a float, but its neighbour below is 64 away, so taking 7 from it rounds
    // back to 2^30 and a loop of subtractions would make no progress. With whole turns removed at
    // once, 1 ms is left, one third of the way to key 1: 30 / 3 = 10.
    stage.item->start(0.f, true);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_EQ(stage.item->getCurrentKey(), 0) << "2^30 = 153391689 turns of 7 ms + 1 ms";
    EXPECT_FLOAT_EQ(stage.item->getSegmentTime(), 1.f);
    EXPECT_FLOAT_EQ(stage.x(), 10.f);
}

TEST(KeyFrame, AClonesChangedKeysStayItsOwn)
{
    Stage stage(moveX(key(0, 0.f) + key(100, 100.f)));
    // Keys are changed on both sides in turn: first on the clone, then on the source after a
    // second clone was made. Testing one direction alone would miss storage that is shared until
    // the other side writes.
    RefPtr<Base> copy(stage.item->clone(nullptr, nullptr));
    auto* clone = static_cast<KeyFrame*>(copy.get());
    clone->getKeys()[1].t = 400;
    // Puts a new value object in the slot instead of editing the old one, so this line checks that
    // the list of values is separate, not the objects in it.
    clone->getKeys()[1].values[0] = RefPtr<CPropertyData>(new CPropertyDataVector3d(point3(-7.f, 0.f, 0.f)));
    EXPECT_EQ(stage.item->getDuration(), 100) << "the source keeps its keys";
    EXPECT_EQ(clone->getDuration(), 400);
    RefPtr<RecordingNode> other(new RecordingNode(noContent(), nullptr, nullptr));
    // A target of its own keeps the clone's jump to its last key away from the node of the source.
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
    // The source's segment now lasts 250 ms and is held, so 100 appears at this very tick,
    // unaffected by the -7 in the clone.
    stage.scene.advance(250, 50);
    EXPECT_FLOAT_EQ(stage.x(), 100.f) << "the source plays its own last value";
}

namespace {

// A node that publishes a property of each kind and logs every value its
// setters receive, bit for bit.
class KindsNode : public BaseNode {
public:
    // The setters only log and never store, so the fields keep their initial values and the
    // getters bound to them in the table report the same thing in both runs that are compared.
    KindsNode() : BaseNode(noContent(), nullptr, nullptr) {}
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    static const PropertyTable& getClassPropertyTable()
    {
        // Starts from the base class's table so the inherited properties stay available beside the
        // seven added here. The table is static and built at the first call.
        static const PropertyTable table = PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
                                               .add<&KindsNode::setF, &KindsNode::f>("F")
                                               .add<&KindsNode::setI, &KindsNode::i>("I")
                                               .add<&KindsNode::setC, &KindsNode::c>("C")
                                               .add<&KindsNode::setV2, &KindsNode::v2>("V2")
                                               .add<&KindsNode::setV3, &KindsNode::v3>("V3")
                                               .add<&KindsNode::setR, &KindsNode::r>("R")
                                               .add<&KindsNode::setB, &KindsNode::b>("B");
        return table;
    }
    void setF(f32 value) { note("F", {value}); }
    void setI(s32 value) { log.push_back("I " + std::to_string(value)); }
    // The packed 32-bit colour is logged as one integer, so a difference of one in a single
    // channel changes the text.
    void setC(const video::SColor& value) { log.push_back("C " + std::to_string(value.color)); }
    void setV2(const core::vector2df& value) { note("V2", {value.X, value.Y}); }
    void setV3(const core::vector3df& value) { note("V3", {value.X, value.Y, value.Z}); }
    void setR(const core::rectf& value)
    {
        note("R", {value.UpperLeftCorner.X, value.UpperLeftCorner.Y, value.LowerRightCorner.X,
                   value.LowerRightCorner.Y});
    }
    void setB(bool value) { log.push_back(value ? "B 1" : "B 0"); }

    f32 f = 0.f;
    s32 i = 0;
    video::SColor c;
    core::vector2df v2;
    core::vector3df v3;
    core::rectf r;
    bool b = false;
    std::vector<std::string> log;

private:
    void note(const char* name, std::initializer_list<f32> components)
    {
        std::string text = name;
        for (f32 component : components) {
            char bits[32];
            // %a prints the exact binary value in hexadecimal. Decimal text with six places would
            // make two floats that differ in their last bit look alike, and the comparison of the
            // two paths would miss it.
            std::snprintf(bits, sizeof(bits), " %a", double(component));
            text += bits;
        }
        log.push_back(text);
    }
};

// What the setters received at each tick of a key frame item played for
// totalMs in steps of stepMs.
std::vector<std::vector<std::string>> playKinds(const std::string& itemXml, u32 totalMs, u32 stepMs)
{
    TestScene scene;
    RefPtr<KindsNode> node(new KindsNode());
    scene.add(node.get());
    addState(node.get(), "<State Name=\"Play\">" + itemXml + "</State>");
    node->playStateAnimator(NameId("Play"));
    // The first entry is what was set up to and including the start, before any time passes. One
    // entry per step follows, so 300 ms in steps of 20 give 1 + 15 = 16 entries, and entry t
    // belongs to time t * stepMs.
    std::vector<std::vector<std::string>> ticks(1, node->log);
    for (u32 t = 0; t < totalMs; t += stepMs) {
        node->log.clear();
        scene.advance(stepMs, stepMs);
        ticks.push_back(node->log);
    }
    return ticks;
}

std::string kindsItem(const std::string& attributes, const std::string& keys)
{
    // The order of these properties fixes the meaning of Value0 to Value6 in kindsKey; a property
    // moved or added here must be moved or added there too.
    return "<Animator Type=\"KeyFrame\"" + attributes +
           "><Properties><float Name=\"F\" Value=\"0\" /><int Name=\"I\" Value=\"0\" />"
           "<color Name=\"C\" Value=\"ff000000\" /><vector2d Name=\"V2\" Value=\"0;0\" />"
           "<vector3d Name=\"V3\" Value=\"0;0;0\" /><rect Name=\"R\" Value=\"0;0;0;0\" />"
           "<bool Name=\"B\" Value=\"false\" /></Properties>" +
           keys + "</Animator>";
}

// One key of kindsItem: the same n spread over every kind.
std::string kindsKey(u32 t, s32 i, s32 g, f32 n)
{
    const std::string v = std::to_string(n);
    char color[16];
    // For n = 41 the alpha part is 41 % 16 = 9 and the rest is 41 * 0x030507, which gives
    // 907bce1f. The limit of 80 keeps the lower part within 24 bits, so it cannot spill into
    // alpha, and %08x keeps the leading zeros.
    std::snprintf(color, sizeof(color), "%08x", 0x10000000u * (u32(n) % 16u) + 0x030507u * (u32(n) % 80u));
    std::string text = "<KeyFrame t=\"" + std::to_string(t) + "\"";
    if (i != -1)
        text += " i=\"" + std::to_string(i) + "\"";
    if (g != -1)
        text += " g=\"" + std::to_string(g) + "\"";
    // Dividing by 7 gives fractions that do not fall on round floats, and taking 40 away lets the
    // integers cross zero: n = 3 gives -31 and n = 41 gives 83. The bool is true for odd whole
    // parts.
    return text + " Value0=\"" + std::to_string(n / 7.f) + "\" Value1=\"" + std::to_string(s32(n * 3.f) - 40) +
           "\" Value2=\"" + color + "\" Value3=\"" + v + ";-" + v + "\" Value4=\"" + v + ";0.3;-" + v +
           "\" Value5=\"" + v + ";1;2;" + v + "\" Value6=\"" + (u32(n) % 2 ? "true" : "false") + "\" />";
}

} // namespace

TEST(KeyFrame, TypedInterpolationSetsWhatTheValuesOwnInterpolationSets)
{
    struct Case {
        const char* what;
        std::string item;
        u32 totalMs;
        u32 stepMs;
    };
    // Most times are chosen so that ticks miss the keys and the rest of a step must carry over.
    // With keys at 15 and 25 ms and steps of 20, the first tick already lies 5 ms into the second
    // segment. The loop at period 25 first turns at 110 + 95 = 205 ms and then repeats 95 ms from
    // key 1, so its ticks meet the segment at shifting places.
    const Case cases[] = {
        {"linear, every kind", kindsItem("", kindsKey(0, -1, -1, 3.f) + kindsKey(170, 0, -1, 41.f) +
                                                 kindsKey(90, 0, -1, -12.5f)),
         300, 20},
        {"eased curves (the colour, rect and bool ignore them)",
         kindsItem("", kindsKey(0, -1, -1, 0.f) + kindsKey(230, 3, -1, 77.f) + kindsKey(110, 7, -1, 5.f) +
                           kindsKey(130, 30, -1, 60.f) + kindsKey(70, 12, -1, 1.f)),
         600, 20},
        {"held keys between moving ones", kindsItem("", kindsKey(0, -1, -1, 9.f) + kindsKey(60, -1, -1, 30.f) +
                                                            kindsKey(100, 0, -1, 2.f) + kindsKey(40, -1, -1, 71.f)),
         260, 20},
        {"a loop by a jump back, at another period",
         kindsItem(" Period=\"25\"", kindsKey(0, -1, -1, 1.f) + kindsKey(110, 0, -1, 50.f) +
                                         kindsKey(95, 5, 1, 20.f)),
         1300, 25},
        {"a jump forward past a key and a jump past the end",
         kindsItem("", kindsKey(0, -1, -1, 4.f) + kindsKey(50, 0, 3, 18.f) + kindsKey(50, 0, -1, 99.f) +
                           kindsKey(80, 2, 9, 33.f) + kindsKey(50, 0, -1, 7.f)),
         300, 10},
        {"a time shift into the second segment",
         kindsItem(" TimeShift=\"130\"", kindsKey(0, -1, -1, 6.f) + kindsKey(100, 0, -1, 26.f) +
                                             kindsKey(100, 4, -1, 65.f)),
         200, 20},
        {"steps longer than a segment", kindsItem("", kindsKey(0, -1, -1, 2.f) + kindsKey(15, 0, -1, 44.f) +
                                                          kindsKey(10, 9, -1, 8.f) + kindsKey(45, 0, 0, 70.f)),
         500, 20},
    };
    for (const Case& c : cases) {
        // The switch is static and therefore holds for all items, so it has to be set before the
        // item is played. The order off, then on also leaves it on for whatever runs afterwards.
        KeyFrame::setTypedInterpolation(false);
        const std::vector<std::vector<std::string>> expected = playKinds(c.item, c.totalMs, c.stepMs);
        KeyFrame::setTypedInterpolation(true);
        const std::vector<std::vector<std::string>> typed = playKinds(c.item, c.totalMs, c.stepMs);
        ASSERT_EQ(typed.size(), expected.size()) << c.what;
        for (size_t t = 0; t < expected.size(); ++t)
            EXPECT_EQ(typed[t], expected[t]) << c.what << ", tick " << t;
        // Two empty logs would compare as equal. Asking for more setter calls than there are ticks
        // shows that the runs had something to compare.
        size_t moving = 0;
        for (const std::vector<std::string>& tick : expected)
            moving += tick.size();
        EXPECT_GT(moving, expected.size()) << c.what << ": the values reach the setters";
    }
}
