/*
 * Builds lists from templates held in strings and checks which items their elements show, what is
 * selected and which events reach the scene. Lists are configured first, then added to the scene,
 * and given their template name last, which is when the elements appear. Presses, hovers and
 * slider moves are handed to the list as events made by the test, and the scene is ticked before
 * its recorded events are counted. Elements form a small window over the items, so most
 * expectations follow from the item count, the top item and the number of elements that fit.
 */
#include "engine/scene/ListNode.h"

#include "engine/core/Properties.h"
#include "engine/core/Unicode.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/SliderNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/ControlTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Elements of 100 x 20 with a text, a scroll button each way and a slider
// whose keys are recorded.
const std::string Templates =
    "<SceneNode Type=\"TemplateCollectionNode\">"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"List\" /></Properties>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"Element\" />"
    "<vector3d Name=\"Bounds\" Value=\"100;20;0\" /></Properties>"
    "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\" /></Properties></SceneNode>"
    "</SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"PrevButton\" /></Properties></SceneNode>"
    "<SceneNode Type=\"ButtonNode\"><Properties><string Name=\"Name\" Value=\"NextButton\" /></Properties></SceneNode>"
    "<SceneNode Type=\"SliderNode\"><Properties><string Name=\"Name\" Value=\"Slider\" /></Properties></SceneNode>"
    "</SceneNode></SceneNode>";

struct ListStage {
    ListStage()
    {
        // The templates must be in place before a list asks for "List" by name in add().
        stage.useTemplates(Templates);
        scene = stage.showScene();
    }
    // A list of items "0" to "count - 1" in the scene, width x height.
    RefPtr<ListNode> add(s32 count, bool circular, s32 orientation = 0, f32 width = 100.f, f32 height = 80.f)
    {
        RefPtr<ListNode> list(new ListNode(noContent(), nullptr, nullptr));
        list->setBounds(point3(width, height));
        list->setCircular(circular);
        list->setOrientation(orientation);
        core::array<core::stringw> strings;
        // The text of an item is its own index, so the string made by shown() reads directly as
        // item numbers.
        for (s32 i = 0; i < count; ++i)
            strings.push_back(core::stringw(i));
        list->setStrings(strings);
        scene->addChild(list.get());
        // Comes last because the number of elements depends on the bounds: 80 / 20 = 4 rows with
        // the default size. The tests read the elements straight after this call, without a tick.
        list->setTemplateName(NameId("List"));
        return list;
    }
    Stage stage;
    RefPtr<RecordingScene> scene;
};

// What element e shows: its text, or "-" when it is hidden.
std::string shown(ListNode* list)
{
    std::string out;
    for (u32 e = 0; e < list->getElementCount(); ++e) {
        // Elements are reused as the list scrolls, so element e is a place in the window and not
        // item e. A hidden element and one without a "Text" child both come out as "-", which
        // keeps one entry per element.
        BaseNode* element = list->getElement(s32(e));
        TextNode* text = nodeCast<TextNode>(element->findChild(NameId("Text"), 1));
        out += out.empty() ? "" : " ";
        out += element->isVisible() && text ? toUtf8(text->getText()) : std::string("-");
    }
    return out;
}

} // namespace

TEST(ListNode, TheTopItemStopsAtTheEndsOrWrapsRound)
{
    ListStage stage;
    struct Case {
        s32 items;
        bool circular;
        s32 top;
        s32 expectedTop;
        const char* elements;
    };
    // Without wrapping, the last top that fills the window is 10 - 4 = 6, so 9 becomes 6. With
    // wrapping, 9 is a valid top and the items after it begin again at 0. A circular list of 3
    // does not wrap, or four elements would show an item twice.
    const Case cases[] = {
        {10, false, 9, 6, "6 7 8 9"},
        {10, true, 9, 9, "9 0 1 2"},
        {10, true, -1, 9, "9 0 1 2"},
        {10, false, -3, 0, "0 1 2 3"},
        {3, false, 2, 0, "0 1 2 -"},  // every item fits: the top stays 0
        {3, true, 2, 0, "0 1 2 -"},
        {0, false, 5, 0, "- - - -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, circular " << c.circular << ", top " << c.top);
        RefPtr<ListNode> list = stage.add(c.items, c.circular);
        ASSERT_EQ(list->getElementCount(), 4u) << "four 20-pixel elements fit into 80 pixels";
        list->setTopItem(c.top);
        EXPECT_EQ(list->getTopItem(), c.expectedTop);
        EXPECT_EQ(shown(list.get()), std::string(c.elements));
        EXPECT_EQ(list->getElementPosition(3), point3(0.f, 60.f)) << "a column of elements";
    }
}

TEST(ListNode, SelectionIndicesComeBackIntoTheItems)
{
    ListStage stage;
    struct Case {
        bool circular;
        s32 index;
        s32 selected;
    };
    // A circular index is taken modulo 10, so 12 gives 2 and -10 gives 0. -1 is the delicate one:
    // % in C++ keeps the sign and yields -1, so the count has to be added to reach 9. Without
    // wrapping, the index stops at 0 or 9.
    for (const Case& c : {Case{true, -1, 9}, Case{false, -1, 0}, Case{true, -10, 0}, Case{true, 12, 2},
                          Case{false, 12, 9}, Case{true, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << "circular " << c.circular << ", index " << c.index);
        RefPtr<ListNode> list = stage.add(10, c.circular);
        list->setSelectedItem(c.index);
        EXPECT_EQ(list->getSelectedItem(), c.selected);
        EXPECT_GE(list->getElementIndex(c.selected), 0) << "scrolled into the window";
    }
    // Delivers what the lists above still had pending and then drops it, so that the count of one
    // at the end belongs to the key press alone.
    stage.stage.tick();
    stage.scene->forget();
    // 200 x 60 holds two columns and three rows of 100 x 20. Filling runs down a column first, so
    // element 4 is in column 4 / 3 = 1 and row 4 % 3 = 1, at (100, 20). One step to the right is
    // therefore 3 items, from 0 to 3.
    RefPtr<ListNode> grid = stage.add(12, false, ListNode::ELO_GRID_BY_COLUMNS, 200.f, 60.f);
    EXPECT_EQ(grid->getColumns(), 2);
    EXPECT_EQ(grid->getRows(), 3);
    EXPECT_EQ(grid->getElementPosition(4), point3(100.f, 20.f)) << "filled column by column";
    RefPtr<CEventInputKeyDown> right(new CEventInputKeyDown(0, 39, false, false, false));
    EXPECT_TRUE(grid->onKeyDown(right.get()));
    EXPECT_EQ(grid->getSelectedItem(), 3) << "right moves a whole column of three";
    stage.stage.tick();
    EXPECT_EQ(stage.scene->count(EET_LIST_SELECTION_CHANGED), 1u) << "the key's change of the selection";
}

TEST(ListNode, PressesHoversAndScrollButtonsAreReportedToTheParent)
{
    ListStage stage;
    RefPtr<ListNode> list = stage.add(10, false);
    list->setTopItem(2);
    // The scroll to item 2 is part of the setup; forgetting its events lets the counts below start
    // from zero.
    stage.stage.tick();
    stage.scene->forget();
    // Returns whether the list took the press, and ticks first so that what the list reported is
    // already recorded when the caller counts.
    const auto pressed = [&](BaseNode* sender) {
        RefPtr<CEvent> press(new CEventNodePressed(nodeCast<ControlNode>(sender)));
        const bool handled = list->onEvent(press.get());
        stage.stage.tick();
        return handled;
    };
    // Element 1 under a top item of 2 shows item 2 + 1 = 3.
    EXPECT_TRUE(pressed(list->getElement(1)));
    EXPECT_EQ(list->getSelectedItem(), 3);
    EXPECT_EQ(stage.scene->count(EET_LIST_ITEM_PRESSED), 1u);
    EXPECT_EQ(stage.scene->count(EET_NODE_VALUE_CHANGED), 1u) << "the selection changed";
    EXPECT_EQ(stage.scene->count(EET_LIST_SELECTION_CHANGED), 0u) << "a press selects without event 67";
    EXPECT_TRUE(pressed(list->getElement(1)));
    EXPECT_EQ(stage.scene->count(EET_NODE_VALUE_CHANGED), 1u) << "the same item again changes nothing";

    EXPECT_TRUE(pressed(list->getNextButton()));
    EXPECT_EQ(list->getTopItem(), 3);
    EXPECT_TRUE(pressed(list->getPrevButton()));
    EXPECT_TRUE(pressed(list->getPrevButton()));
    EXPECT_EQ(list->getTopItem(), 1);
    // One change from the selection plus one for each of the three scrolls, 2 to 3, 3 to 2 and 2
    // to 1, makes 4. Scrolling is reported with the same event as selecting.
    EXPECT_EQ(stage.scene->count(EET_NODE_VALUE_CHANGED), 4u);
    EXPECT_FALSE(pressed(stage.scene.get())) << "a press from elsewhere is not the list's";

    RefPtr<CEvent> hovered(new CEventNodeHovered(nullptr, list->getElement(0)));
    EXPECT_TRUE(list->onEvent(hovered.get()));
    stage.stage.tick();
    EXPECT_EQ(stage.scene->count(EET_LIST_ITEM_HOVERED), 1u);

    // The slider works in lines, one item each in a single column: its value is the top item and
    // its page is the 4 visible lines.
    SliderNode* slider = list->getSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getMaxValue(), 10.f) << "the slider spans the lines";
    EXPECT_EQ(slider->getValue(), 1.f);
    EXPECT_EQ(slider->getPageSize(), 4.f);
    // The slider's value and the event are given separately, since this test hands the list the
    // event itself. 5 stays below the last top of 6, so it is not cut.
    slider->setValue(5.f);
    RefPtr<CEvent> moved(new CEventValueChanged(slider));
    EXPECT_TRUE(list->onEvent(moved.get()));
    EXPECT_EQ(list->getTopItem(), 5) << "the slider scrolls the list";
    RefPtr<CEventInputKeyDown> key(new CEventInputKeyDown(0, 36, false, false, false));
    // With the focus set, a key that reached the slider could take effect. The value must also
    // differ from 0 beforehand, or a key that moves the slider to its start would go unnoticed.
    slider->setFocused(true);
    const f32 before = slider->getValue();
    ASSERT_NE(before, 0.f);
    list->routeToChildren(EEP_DOWN_THEN_SELF, key.get());
    EXPECT_EQ(slider->getValue(), before) << "keys never reach the slider through the list";
}

TEST(ListNode, ASavedSelectionAndItemCountComeBack)
{
    ListStage stage;
    struct Case {
        s32 selected;
        s32 top;
        s32 items;
        bool circular;
    };
    // The last case needs the circular flag restored before the top item counts: 8 is a valid top
    // when wrapping, showing 8 9 0 1, but would be cut to 6 otherwise. Selections of 5 and 9 would
    // likewise show an index that was limited before the items were there. With three items all
    // fit, so the top is 0.
    for (const Case& c : {Case{5, 0, 10, false}, Case{5, 3, 10, false}, Case{0, 4, 10, false}, Case{2, 0, 3, false},
                          Case{5, 0, 10, true}, Case{9, 8, 10, true}}) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << ", top " << c.top << ", circular " << c.circular);
        RefPtr<ListNode> list = stage.add(c.items, c.circular);
        list->setTopItem(c.top);
        list->setSelectedItem(c.selected, false);
        list->setItemText(1, 0, L"one");
        RefPtr<Properties> saved(new Properties());
        list->saveProperties(saved.get());
        EXPECT_EQ(saved->getInt("ItemsCount"), c.items) << "the count is written whatever the top item";

        RefPtr<ListNode> loaded(new ListNode(noContent(), nullptr, nullptr));
        // The state is checked here, before the list joins the scene, and again after its template
        // is set, because making the elements must not reset the selection or the top item.
        loaded->loadProperties(saved.get());
        EXPECT_EQ(loaded->getItemsCount(), c.items);
        EXPECT_EQ(loaded->getSelectedItem(), c.selected) << "the selection is read after the items";
        EXPECT_EQ(loaded->getItemText(1, 0), core::stringw(L"one"));
        EXPECT_EQ(loaded->isCircular(), c.circular);
        stage.scene->addChild(loaded.get());
        loaded->setTemplateName(NameId("List"));
        // Compared with the live list and not with c.top, so the test asks for a faithful copy of
        // whatever top the calls above produced.
        EXPECT_EQ(loaded->getTopItem(), list->getTopItem()) << "the top item comes back as it was";
        EXPECT_EQ(loaded->getSelectedItem(), c.selected);
    }

    RefPtr<ListNode> list = stage.add(3, false);
    // The count is set once through the setter and once as a property by name, so both ways in
    // have to turn a negative number into 0.
    list->setItemsCount(-4);
    EXPECT_EQ(list->getItemsCount(), 0) << "a negative count is no items";
    list->setProperty("ItemsCount", RefPtr<CPropertyData>(new CPropertyDataInt(-1)));
    EXPECT_EQ(list->getItemsCount(), 0);
    EXPECT_EQ(shown(list.get()), "- - - -");
    EXPECT_EQ(list->getItemText(7, 0), core::stringw()) << "items past the end read as empty";
    list->setItemText(7, 0, L"x");
    EXPECT_EQ(list->getItemsCount(), 0) << "and are not made by a setter";
}

TEST(ListNode, ElementsShowTheItemsColumnsCheckMarksTemplatesAndEnabledFlags)
{
    Stage stage;
    // The template has two children named "Text" with an image between them. Columns are counted
    // per kind in child order, so the first Text is text column 0, Image is image column 0 and the
    // second Text is text column 1.
    stage.useTemplates(
        "<SceneNode Type=\"TemplateCollectionNode\">"
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Rows\" /></Properties>"
        "<SceneNode Type=\"ControlNode\"><Properties><string Name=\"Name\" Value=\"Element\" />"
        "<vector3d Name=\"Bounds\" Value=\"100;20;0\" /></Properties>"
        "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\" /></Properties></SceneNode>"
        "<SceneNode Type=\"SpriteNode\"><Properties><string Name=\"Name\" Value=\"Image\" /></Properties></SceneNode>"
        "<SceneNode Type=\"TextNode\"><Properties><string Name=\"Name\" Value=\"Text\" /></Properties></SceneNode>"
        "<SceneNode Type=\"CheckBoxNode\"><Properties><string Name=\"Name\" Value=\"CheckBox\" /></Properties></SceneNode>"
        "</SceneNode></SceneNode>"
        "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Special\" /></Properties></SceneNode>"
        "</SceneNode>");
    RefPtr<RecordingScene> scene = makeRecording<SceneNode>("Scene");
    stage.manager->setScene(scene.get());
    stage.tick();
    RefPtr<ListNode> list(new ListNode(noContent(), nullptr, nullptr));
    // Two elements of 20 fit into 40, one fewer than the three items, so the list can be scrolled
    // by one later on.
    list->setBounds(point3(100.f, 40.f));
    list->setItemsCount(3);
    // The textures serve as identities here: the checks compare pointers, and the one called other
    // is simply an object to store as user data.
    RefPtr<CAtlasTexture> frame(new CAtlasTexture(ContentId()));
    list->setItemText(0, 0, L"first");
    list->setItemText(0, 1, L"second");
    list->setItemImage(0, 0, frame.get());
    list->setItemChecked(0, true);
    list->setItemEnabled(1, false);
    list->setItemTemplate(1, NameId("Special"));
    RefPtr<CAtlasTexture> other(new CAtlasTexture(ContentId()));
    list->setItemUserData(2, other.get());
    EXPECT_EQ(list->getItemUserData(2), other.get());
    scene->addChild(list.get());
    list->setTemplateName(NameId("Rows"));
    ASSERT_EQ(list->getElementCount(), 2u);

    BaseNode* first = list->getElement(0);
    ASSERT_EQ(first->getChildCount(), 4u);
    EXPECT_EQ(static_cast<TextNode*>(first->getChild(0))->getText(), core::stringw(L"first")) << "text column 0";
    EXPECT_EQ(static_cast<SpriteNode*>(first->getChild(1))->getAtlasTexture(), frame.get()) << "image column 0";
    EXPECT_EQ(static_cast<TextNode*>(first->getChild(2))->getText(), core::stringw(L"second")) << "text column 1";
    EXPECT_TRUE(static_cast<CheckBoxNode*>(first->getChild(3))->isChecked());
    ControlNode* second = nodeCast<ControlNode>(list->getElement(1));
    EXPECT_FALSE(second->isEnabled()) << "the item's enabled flag";
    EXPECT_EQ(second->getTemplateName(), NameId("Special")) << "the item's template";
    EXPECT_EQ(static_cast<TextNode*>(second->getChild(0))->getText(), core::stringw()) << "no text: empty";

    RefPtr<CheckBoxNode> box = RefPtr<CheckBoxNode>::share(static_cast<CheckBoxNode*>(first->getChild(3)));
    // The event carries the box and no value, so the list has to read the new state from the box
    // itself. The box is changed first for that reason.
    box->setChecked(false);
    RefPtr<CEvent> press(new CEventNodePressed(box.get()));
    EXPECT_TRUE(list->onEvent(press.get()));
    EXPECT_FALSE(list->isItemChecked(0)) << "the check box's press sets the item's flag";
    stage.tick();
    EXPECT_EQ(scene->count(EET_LIST_ITEM_CHECKED), 1u);

    // Item 1 has no image, so the sprite that showed item 0's frame must be cleared. An element
    // that skipped missing values would keep the old picture.
    list->setTopItem(1);
    EXPECT_EQ(static_cast<SpriteNode*>(list->getElement(0)->getChild(1))->getAtlasTexture(), nullptr)
        << "scrolled, the element shows the next item";
    // The copy refers to the same texture object instead of duplicating it. It starts with no
    // elements because they are made from the template; copied ones would stand beside those made
    // later.
    RefPtr<BaseNode> copy(list->clone(nullptr, nullptr));
    ListNode* twin = nodeCast<ListNode>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getItemsCount(), 3);
    EXPECT_EQ(twin->getItemImage(0, 0), frame.get()) << "a copy holds the same items";
    EXPECT_EQ(twin->getElementCount(), 0u) << "but makes its own elements";
}
