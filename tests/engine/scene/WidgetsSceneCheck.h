#pragma once
// The widgets scene of tests/data/scene/widgets (an edit field with the
// focus, a list of ten items showing four, a slider; 320 x 240 pixels)
// worked as a player would: text typed and edited with the keys, the caret
// placed by clicks, the list
// scrolled with the wheel, the slider's knob dragged; beside them a framed
// panel and a progress bar at a quarter. The same check runs
// headless, with events made by the test, and in real windows, with input
// from a platform's tool.

#include "engine/scene/EditNode.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/NineGridSpriteNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SliderNode.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/ControlsScene.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

// The X keyboard's key beside the left shift, as the window tests map it
// for the accented letter and back.
#define WIDGETS_ACCENT_KEY "eacute Eacute"
#define WIDGETS_ISO_KEY "less greater less greater bar brokenbar bar"

namespace enginetest {

// The player's hands on the scene's window, in the scene's pixels.
class WidgetsInput {
public:
    virtual ~WidgetsInput() = default;
    virtual bool moveTo(engine::s32 x, engine::s32 y) = 0;
    virtual bool leftButton(bool down) = 0;
    // Notches towards the player (the list scrolls down).
    virtual bool wheelDown(engine::u32 notches) = 0;
    // Letters as typed (UTF-8).
    virtual bool type(const std::string& text) = 0;
    // One of "BackSpace", "Delete", "Home", "End", "Left", "Right".
    virtual bool key(const std::string& name) = 0;
};

// until(done) runs frames until done holds (or a few seconds have passed)
// and says whether it holds.
inline void checkWidgetsScene(ControlsScene& widgets, WidgetsInput& input,
                              const std::function<bool(const std::function<bool()>&)>& until)
{
    using namespace engine;
    EditNode* edit = widgets.find<EditNode>("Name");
    ListNode* list = widgets.find<ListNode>("Items");
    SliderNode* slider = widgets.find<SliderNode>("Volume");
    ASSERT_TRUE(edit && list && slider) << "the scene has its edit field, list and slider";
    ProgressBarNode* bar = widgets.find<ProgressBarNode>("Loading");
    ASSERT_TRUE(bar && bar->getKnob());
    EXPECT_EQ(bar->getKnob()->getBounds().X, 25.f) << "the bar's fill covers a quarter of its track";
    ASSERT_TRUE(widgets.find<NineGridSpriteNode>("Panel"));
    ASSERT_TRUE(until([&] { return edit->isFocused(); })) << "the edit field has the scene's first focus";
    ASSERT_NE(edit->getTextNode(), nullptr);
    ASSERT_NE(edit->getCursorNode(), nullptr);
    EXPECT_TRUE(edit->getCursorNode()->isVisible()) << "the caret shows while the field has the focus";
    // Keys within the first 100 ms of the field's text are swallowed.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));

    EXPECT_TRUE(input.type("hello"));
    EXPECT_TRUE(until([&] { return edit->getText() == core::stringw(L"hello"); })) << "typed letters";
    EXPECT_EQ(edit->getCaretColumn(), 4);
    // "hel|lo", Backspace "he|lo", Delete "he|o", Home, "x|heo", End,
    // "xheoé|", Left "xheo|é", Backspace "xhe|é".
    for (const char* name : {"Left", "Left", "BackSpace", "Delete", "Home"})
        EXPECT_TRUE(input.key(name));
    EXPECT_TRUE(until([&] { return edit->getText() == core::stringw(L"heo") && edit->getCaretColumn() == -1; }))
        << "backspace and delete on both sides of the caret, home";
    EXPECT_TRUE(input.type("x"));
    EXPECT_TRUE(until([&] { return edit->getText() == core::stringw(L"xheo"); }));
    EXPECT_TRUE(input.key("End"));
    EXPECT_TRUE(input.type("\xC3\xA9"));
    EXPECT_TRUE(until([&] { return edit->getText() == core::stringw(L"xheo\u00E9"); })) << "a non-ASCII letter";
    EXPECT_TRUE(input.key("Right"));
    EXPECT_TRUE(input.key("Left"));
    EXPECT_TRUE(input.key("BackSpace"));
    EXPECT_TRUE(until([&] { return edit->getText() == core::stringw(L"xhe\u00E9"); }))
        << "the text is " << toUtf8(edit->getText());
    EXPECT_EQ(edit->getCaretLine(), 0);
    EXPECT_EQ(edit->getCaretColumn(), 2);
    TextNode* text = edit->getTextNode();
    EXPECT_EQ(text->getText(), edit->getText()) << "the text node shows the text";
    EXPECT_EQ(edit->getCursorNode()->getPosition().X, text->getCharRect(0, 2).LowerRightCorner.X)
        << "the caret stands after the third character";
    EXPECT_GT(edit->getCursorNode()->getPosition().X, 0.f);

    // A click on the right half of the second letter puts the caret after
    // it, one on its left half before it.
    const core::rectf second = text->getCharRect(0, 1);
    const core::vector3df origin = text->getAbsolutePosition();
    const s32 y = s32(origin.Y + 4.f);
    EXPECT_TRUE(input.moveTo(s32(origin.X + second.UpperLeftCorner.X + 4.f), y));
    EXPECT_TRUE(input.leftButton(true));
    EXPECT_TRUE(input.leftButton(false));
    EXPECT_TRUE(until([&] { return edit->getCaretColumn() == 1; })) << "the caret is at " << edit->getCaretColumn();
    EXPECT_TRUE(input.moveTo(s32(origin.X + second.UpperLeftCorner.X + 1.f), y));
    EXPECT_TRUE(input.leftButton(true));
    EXPECT_TRUE(input.leftButton(false));
    EXPECT_TRUE(until([&] { return edit->getCaretColumn() == 0; })) << "the caret is at " << edit->getCaretColumn();
    EXPECT_EQ(edit->getText(), core::stringw(L"xhe\u00E9")) << "clicks change no text";

    ASSERT_EQ(list->getElementCount(), 4u) << "four rows fit into the list";
    EXPECT_EQ(list->getTopItem(), 0);
    EXPECT_TRUE(input.moveTo(100, 90));
    EXPECT_TRUE(input.wheelDown(2));
    EXPECT_TRUE(until([&] { return list->getTopItem() == 2; })) << "two notches scroll two lines";
    BaseNode* first = list->getElement(0);
    TextNode* row = first ? nodeCast<TextNode>(first->findChild(NameId("Text"), 1)) : nullptr;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getText(), core::stringw(L"three")) << "the first row shows the third item";
    EXPECT_TRUE(input.wheelDown(10));
    EXPECT_TRUE(until([&] { return list->getTopItem() == 6; })) << "the list stops at its end";

    // The track is 200 pixels from x 40, the knob 20 wide: a point c
    // pixels into the track gives (c - 10) / 180 of the range.
    EXPECT_TRUE(input.moveTo(140, 190));
    EXPECT_TRUE(input.leftButton(true));
    EXPECT_TRUE(input.moveTo(185, 190));
    EXPECT_TRUE(until([&] { return slider->getValue() == 75.f; })) << "the knob follows the drag";
    EXPECT_TRUE(input.moveTo(60, 190));
    EXPECT_TRUE(until([&] { return std::abs(slider->getValue() - 100.f / 18.f) < 0.01f; }))
        << "and back: the value is " << slider->getValue();
    EXPECT_TRUE(input.leftButton(false));
    EXPECT_TRUE(until([&] { return !slider->isPressed(); }));
    EXPECT_EQ(slider->getKnob()->getPosition().X, 10.f) << "the knob stands where the value is";
    // Reports reach the scene at the scene manager's next tick.
    EXPECT_TRUE(until([&] { return widgets.listener.has("change Volume"); })) << "the drag is reported to the scene";
    EXPECT_TRUE(widgets.listener.has("change Name")) << "the typing is reported to the scene";

    EXPECT_TRUE(input.moveTo(200, 120));
    const f32 before = slider->getValue();
    EXPECT_TRUE(input.key("Left"));
    EXPECT_TRUE(until([&] { return slider->getValue() == before - 5.f; })) << "the slider took the focus: Left steps down";
    EXPECT_EQ(edit->getText(), core::stringw(L"xhe\u00E9")) << "the field no longer takes the keys";
}

} // namespace enginetest
