/*
 * Checks a slider in both directions, from a point or key to a value and from a value to the
 * knob's place and size, and then its range rules, change reports and saved properties.
 * SliderStage loads two templates, one lying and one upright, and builds a fresh slider in a
 * recording scene for each table row. The expected numbers follow from a track 200 long, a knob of
 * 20 and the default range of 0 to 100.
 */
#include "engine/scene/SliderNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/ButtonNode.h"

#include "engine/scene/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// A track of w x h at the slider's origin, a knob of 20 x 20 (or 20 wide
// and 20 high on a vertical track), and step buttons.
std::string sliderTemplate(const char* name, const char* track)
{
    return std::string("<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"") + name +
           "\" /></Properties>"
           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"SlidingArea\" />"
           "<vector3d Name=\"Bounds\" Value=\"" + track + "\" /></Properties></SceneNode>"
           "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Knob\" />"
           "<vector3d Name=\"Bounds\" Value=\"20;20;0\" /></Properties></SceneNode>"
           "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"PrevButton\" /></Properties></SceneNode>"
           "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"NextButton\" /></Properties></SceneNode>"
           "</SceneNode>";
}

// The looks differ in the track alone: the longer side decides whether the slider runs across or
// upright, as the key and knob cases show.
const std::string Templates = "<SceneNode Type=\"TemplateCollectionNode\">" + sliderTemplate("Across", "200;20;0") +
                              sliderTemplate("Upright", "20;200;0") + "</SceneNode>";

struct SliderStage {
    // The templates go in before any slider can ask for one by name.
    SliderStage()
    {
        stage.useTemplates(Templates);
        scene = stage.showScene();
    }
    // Knob type and page size are set before the template is applied, and the transforms are
    // updated here because no tick runs before the caller hands in points.
    RefPtr<SliderNode> add(const char* look = "Across", s32 knobType = 0, f32 page = 0.f)
    {
        RefPtr<SliderNode> slider(new SliderNode(noContent(), nullptr, nullptr));
        slider->setKnobType(knobType);
        slider->setPageSize(page);
        scene->addChild(slider.get());
        slider->setTemplateName(NameId(look));
        slider->updateAbsoluteTransform();
        return slider;
    }
    // Ticks before counting, so that reports still waiting for delivery are included.
    u32 changes()
    {
        stage.tick();
        return scene->count(EET_NODE_VALUE_CHANGED);
    }
    Stage stage;
    RefPtr<RecordingScene> scene;
};

} // namespace

TEST(SliderNode, APointInTheTrackGivesTheValueForTheKnobType)
{
    SliderStage stage;
    struct Case {
        s32 knobType;
        f32 page;
        f32 x;
        f32 value;
    };
    // Type 0 travels 200 - 20 = 180, with half the knob taken off the point: x 110 gives 100 / 180
    // of the range, about 55.6, and x 5 falls below zero and is held at 0. Type 1 has no knob
    // width to subtract, so x 50 is 50 / 200, or 25. Type 2 with a knob of 25 travels 175 from
    // 12.5. Rows that expect 50 for no change rely on 50 being the starting value.
    const Case cases[] = {
        {0, 0.f, 110.f, 100.f * 100.f / 180.f},  // the knob's centre at the point
        {0, 0.f, 200.f, 100.f},                  // the end of the track counts
        {0, 0.f, 201.f, 50.f},                   // a pixel beyond it does not
        {0, 0.f, 5.f, 0.f},
        {0, 50.f, 110.f, 50.f * 100.f / 180.f},  // with a page, the top value is max - page
        {1, 10.f, 200.f, 90.f},                  // a stretched knob stops a page before the end
        {1, 0.f, 50.f, 25.f},
        {2, 0.f, 110.f, 100.f * 97.5f / 175.f},   // a page-sized knob is at least 25 long
        {7, 0.f, 110.f, 50.f},                   // other types leave the value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.knobType << ", page " << c.page << ", x " << c.x);
        RefPtr<SliderNode> slider = stage.add("Across", c.knobType, c.page);
        slider->setValueFromPoint(core::vector2df(c.x, 10.f));
        EXPECT_NEAR(slider->getValue(), c.value, 0.001f);
    }
}

TEST(SliderNode, TheKnobShowsTheValue)
{
    SliderStage stage;
    struct Case {
        const char* look;
        s32 knobType;
        f32 page;
        f32 value;
        core::vector3df position;
        core::vector3df bounds;
    };
    // Type 0 at 50 stands at half of the 180 travel, which is 90; with a page as large as the
    // range there is no travel left and it stays at 0. Type 1 keeps its position and grows
    // instead, 25 percent of 200 being 50. Type 2 at 50 stands at 100, half of the full track,
    // even though its knob is 25 long. On the upright track the same figures move to y and height.
    const Case cases[] = {
        {"Across", 0, 0.f, 50.f, point3(90.f, 0.f), point3(20.f, 20.f)},
        {"Across", 0, 100.f, 50.f, point3(0.f, 0.f), point3(20.f, 20.f)},  // a page of the whole range
        {"Across", 1, 0.f, 25.f, point3(0.f, 0.f), point3(50.f, 20.f)},
        {"Upright", 1, 0.f, 25.f, point3(0.f, 0.f), point3(20.f, 50.f)},
        {"Across", 2, 200.f, 0.f, point3(0.f, 0.f), point3(200.f, 20.f)},  // page and range alike
        {"Across", 2, 1.f, 50.f, point3(100.f, 0.f), point3(25.f, 20.f)},  // a tiny page, a knob of 25
        {"Upright", 2, 10.f, 50.f, point3(0.f, 100.f), point3(20.f, 25.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.look << " type " << c.knobType << ", page " << c.page);
        RefPtr<SliderNode> slider = stage.add(c.look, c.knobType, c.page);
        slider->setValue(c.value);
        EXPECT_EQ(slider->getKnob()->getPosition(), c.position);
        EXPECT_EQ(slider->getKnob()->getBounds(), c.bounds);
    }
}

TEST(SliderNode, TheSettersKeepTheRangeAndOnlyThePlayersChangesAreReported)
{
    SliderStage stage;
    RefPtr<SliderNode> slider = stage.add();
    slider->setValue(500.f);
    EXPECT_EQ(slider->getValue(), 100.f);
    slider->setMinValue(100.f);
    EXPECT_EQ(slider->getMinValue(), 0.f) << "a minimum not below the maximum is ignored";
    slider->setMaxValue(-1.f);
    EXPECT_EQ(slider->getMaxValue(), 100.f);
    // This minimum is accepted and stays for the rest of the test, so the slider runs from 20 to
    // 100 and is saved that way at the end.
    slider->setMinValue(20.f);
    slider->setValue(-5.f);
    EXPECT_EQ(slider->getValue(), 20.f);
    EXPECT_EQ(stage.changes(), 0u) << "values set by code are not reported";

    // Hands the slider a press that names one of its own buttons, without a real click; the result
    // tells whether the slider kept the event.
    const auto pressed = [&](BaseNode* button) {
        RefPtr<CEvent> press(new CEventNodePressed(nodeCast<ControlNode>(button)));
        return slider->onEvent(press.get());
    };
    slider->setValue(100.f);
    EXPECT_FALSE(pressed(slider->getNextButton())) << "the press goes on to the parent";
    EXPECT_EQ(stage.changes(), 0u) << "at the maximum, next changes nothing";
    // One step down from 100 by the default delta of 5.
    pressed(slider->getPrevButton());
    EXPECT_EQ(slider->getValue(), 95.f);
    EXPECT_EQ(stage.changes(), 1u);

    // Calls the key handler directly, so neither focus nor event routing plays a part.
    const auto key = [&](SliderNode* node, s32 virtualKey) {
        RefPtr<CEventInputKeyDown> down(new CEventInputKeyDown(0, virtualKey, false, false, false));
        return node->onKeyDown(down.get());
    };
    struct KeyCase {
        const char* look;
        s32 key;
        f32 from;
        f32 to;
        bool handled;
    };
    // A key counts as handled exactly when the value moves. 37 and 39 step a lying slider, 40 and
    // 38 an upright one, and keys of the other axis are left alone. At 100, key 39 has nowhere to
    // go and is not handled either. 36 and 35 jump to the ends of the range.
    const KeyCase keys[] = {
        {"Across", 37, 50.f, 45.f, true},  {"Across", 39, 50.f, 55.f, true},  {"Across", 38, 50.f, 50.f, false},
        {"Upright", 38, 50.f, 55.f, true}, {"Upright", 40, 50.f, 45.f, true}, {"Upright", 37, 50.f, 50.f, false},
        {"Upright", 39, 50.f, 50.f, false}, {"Across", 39, 100.f, 100.f, false}, {"Across", 36, 50.f, 0.f, true},
        {"Upright", 35, 50.f, 100.f, true},
    };
    for (const KeyCase& c : keys) {
        SCOPED_TRACE(testing::Message() << c.look << " key " << c.key << " from " << c.from);
        RefPtr<SliderNode> each = stage.add(c.look);
        each->setValue(c.from);
        EXPECT_EQ(key(each.get(), c.key), c.handled);
        EXPECT_EQ(each->getValue(), c.to);
    }

    // Both sliders save into this one set; the untouched one goes first, so a missing Value can
    // only mean that defaults are left out.
    RefPtr<Properties> saved(new Properties());
    RefPtr<SliderNode> plain(new SliderNode(noContent(), nullptr, nullptr));
    plain->saveProperties(saved.get());
    EXPECT_LT(saved->findIndex("Value"), 0) << "defaults are not written";
    // Differs from the default step of 5, as 20 and 95 differ from the default minimum and value,
    // so the loaded slider can only have them from the saved set.
    slider->setDeltaValue(2.f);
    slider->saveProperties(saved.get());
    RefPtr<SliderNode> loaded(new SliderNode(noContent(), nullptr, nullptr));
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getMinValue(), 20.f);
    EXPECT_EQ(loaded->getValue(), 95.f);
    EXPECT_EQ(loaded->getDeltaValue(), 2.f);
}
