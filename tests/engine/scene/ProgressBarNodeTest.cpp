/*
 * Tests a progress bar that keeps a value within a range and, for one knob type, stretches its
 * knob over the matching part of a sliding area. The first test drives the setters on a bar that
 * only counts its updates, so the range rules are checked without child nodes. The second loads
 * bars from properties, adds them to a recording scene and names a template. The template supplies
 * the area and the knob, whose position and bounds are then compared.
 */
#include "engine/scene/ProgressBarNode.h"

#include "engine/core/Properties.h"

#include "engine/scene/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The area starts at (4, 6) and the knob at (30, 40, 2), so a test can tell from each coordinate
// whether it was taken from the area or left as the knob had it. With knob false, only the area is
// made.
std::string barTemplate(const char* name, const char* area, bool knob = true)
{
    return std::string("<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"") + name +
           "\" /></Properties>"
           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"SlidingArea\" />"
           "<vector3d Name=\"Position\" Value=\"4;6;0\" /><vector3d Name=\"Bounds\" Value=\"" + area +
           "\" /></Properties></SceneNode>" +
           (knob ? "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Knob\" />"
                   "<vector3d Name=\"Position\" Value=\"30;40;2\" /><vector3d Name=\"Bounds\" Value=\"10;10;0\" />"
                   "</Properties></SceneNode>"
                 : "") +
           "</SceneNode>";
}

const std::string Templates = "<SceneNode Type=\"TemplateCollectionNode\">" + barTemplate("Across", "200;20;0") +
                              barTemplate("Upright", "20;200;0") + barTemplate("Knobless", "200;20;0", false) +
                              "</SceneNode>";

// Counts the calls of updateProgress.
class CountingBar : public BaseProgressBarNode {
public:
    CountingBar() : BaseProgressBarNode(noContent(), nullptr, nullptr) {}
    void updateProgress() override { ++updates; }
    int updates = 0;
};

} // namespace

TEST(ProgressBarNode, TheSettersKeepTheRangeAndUpdateAfterEveryAcceptedChange)
{
    struct Step {
        const char* what;
        f32 x;
        f32 min, max, value;
        int updates;
    };
    // The steps run in order on one bar, so each row starts from the state the row above expects.
    // The bar begins with 0 to 100 and a value of 50. A refused limit changes nothing and causes
    // no update, and a limit equal to the other one is refused as well. Lowering the maximum to 80
    // pulls the value down from 100.
    const Step steps[] = {
        {"min", 150.f, 0.f, 100.f, 50.f, 0},  // not below the maximum
        {"max", 0.f, 0.f, 100.f, 50.f, 0},    // not above the minimum
        {"min", 60.f, 60.f, 100.f, 60.f, 1},  // the value is raised
        {"value", 60.f, 60.f, 100.f, 60.f, 2},  // the same value still updates
        {"value", 500.f, 60.f, 100.f, 100.f, 3},
        {"max", 80.f, 60.f, 80.f, 80.f, 4},
    };
    RefPtr<CountingBar> bar(new CountingBar());
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.what << " " << step.x);
        const std::string what = step.what;
        if (what == "min")
            bar->setMinValue(step.x);
        else if (what == "max")
            bar->setMaxValue(step.x);
        else
            bar->setValue(step.x);
        EXPECT_EQ(bar->getMinValue(), step.min);
        EXPECT_EQ(bar->getMaxValue(), step.max);
        EXPECT_EQ(bar->getValue(), step.value);
        EXPECT_EQ(bar->updates, step.updates);
    }
    EXPECT_EQ(bar->clone(nullptr, nullptr), nullptr) << "a plain base bar makes no copies";
    RefPtr<ProgressBarNode> standard(new ProgressBarNode(noContent(), nullptr, nullptr));
    EXPECT_TRUE(standard->isKindOf(BaseProgressBarNode::TYPE_ID));
    RefPtr<BaseNode> copy(standard->clone(nullptr, nullptr));
    EXPECT_TRUE(nodeCast<ProgressBarNode>(copy.get()));
}

TEST(ProgressBarNode, AStretchedKnobCoversThePartOfTheAreaTheValueReaches)
{
    Stage stage;
    stage.useTemplates(Templates);
    RefPtr<RecordingScene> scene = makeRecording<SceneNode>("Scene");
    stage.manager->setScene(scene.get());
    struct Case {
        const char* look;
        s32 knobType;
        f32 min, max, value;
        core::vector3df position;
        core::vector3df bounds;
    };
    // A quarter of the range covers a quarter of the area's 200, so the stretched knob is 50 long.
    // Along the sliding direction it starts where the area does, at 4 or 6. Across it and in depth
    // it keeps its own 30 or 40 and 2, as well as its thickness of 10.
    const Case cases[] = {
        {"Across", 1, 0.f, 100.f, 25.f, point3(4.f, 40.f, 2.f), point3(50.f, 10.f)},
        {"Upright", 1, 0.f, 100.f, 25.f, point3(30.f, 6.f, 2.f), point3(10.f, 50.f)},
        {"Across", 1, 10.f, 5.f, 7.f, point3(4.f, 40.f, 2.f), point3(0.f, 10.f)},  // a loaded empty range shows 0
        {"Across", 0, 0.f, 100.f, 25.f, point3(30.f, 40.f, 2.f), point3(10.f, 10.f)},  // other types leave it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.look << " type " << c.knobType << " value " << c.value);
        RefPtr<Properties> values(new Properties());
        values->addFloat("MinValue", c.min);
        values->addFloat("MaxValue", c.max);
        values->addFloat("Value", c.value);
        values->addInt("KnobType", c.knobType);
        RefPtr<ProgressBarNode> bar(new ProgressBarNode(noContent(), nullptr, nullptr));
        // Loading does not apply the setters' rules, which is how a bar can come to have a minimum
        // of 10 above a maximum of 5.
        bar->loadProperties(values.get());
        EXPECT_EQ(bar->getMinValue(), c.min) << "loading keeps the values as written";
        EXPECT_EQ(bar->getMaxValue(), c.max);
        scene->addChild(bar.get());
        // The values are loaded before the template brings the knob, so the knob must be fitted
        // when the template is applied. No setter is called afterwards to do it.
        bar->setTemplateName(NameId(c.look));
        ASSERT_NE(bar->getKnob(), nullptr);
        EXPECT_EQ(bar->getKnob()->getPosition(), c.position);
        EXPECT_EQ(bar->getKnob()->getBounds(), c.bounds);
        RefPtr<Properties> saved(new Properties());
        bar->saveProperties(saved.get());
        EXPECT_EQ(saved->getInt("KnobType"), c.knobType);
    }
    RefPtr<ProgressBarNode> knobless(new ProgressBarNode(noContent(), nullptr, nullptr));
    // Type 1 is the one that stretches the knob, so setValue below takes the path that would use
    // the missing knob.
    knobless->setKnobType(1);
    scene->addChild(knobless.get());
    knobless->setTemplateName(NameId("Knobless"));
    EXPECT_NE(knobless->getSlidingArea(), nullptr);
    knobless->setValue(10.f);
    EXPECT_EQ(knobless->getValue(), 10.f) << "without a knob the value is kept and nothing is drawn";
    RefPtr<Properties> saved(new Properties());
    // The temporary bar lives until the end of this statement, long enough to write its
    // properties.
    RefPtr<ProgressBarNode>(new ProgressBarNode(noContent(), nullptr, nullptr))->saveProperties(saved.get());
    for (const char* key : {"MinValue", "MaxValue", "Value", "KnobType"})
        EXPECT_LT(saved->findIndex(key), 0) << "a default bar does not write " << key;
}
