#include "engine/scene/EditNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/TextNode.h"

#include "engine/scene/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace engine;
using namespace enginetest;

namespace {

const std::string Templates = "<SceneNode Type=\"TemplateCollectionNode\">"
                              "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Edit\" />"
                              "</Properties><SceneNode Type=\"TextNode\"><Properties>"
                              "<string Name=\"Name\" Value=\"Text\" /><vector3d Name=\"Bounds\" Value=\"200;20;0\" />"
                              "</Properties><SceneNode Type=\"BaseNode\"><Properties>"
                              "<string Name=\"Name\" Value=\"Cursor\" /></Properties></SceneNode>"
                              "</SceneNode></SceneNode></SceneNode>";

// Keys within the first 100 ms after a text was set are swallowed.
void pastInputDelay()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

struct EditStage {
    EditStage()
    {
        stage.useTemplates(Templates);
        scene = stage.showScene();
    }
    // A new field in the scene, styled, with its text set.
    RefPtr<EditNode> add(const wchar_t* text = L"", const char* mask = "", s32 maxLength = -1)
    {
        RefPtr<EditNode> edit(new EditNode(noContent(), nullptr, nullptr));
        edit->setInputMask(mask);
        edit->setMaxTextLength(maxLength);
        edit->setText(text);
        scene->addChild(edit.get());
        edit->setTemplateName(NameId("Edit"));
        return edit;
    }
    // The key's result; the events it posted reach the scene.
    bool key(EditNode* edit, s32 virtualKey, wchar_t character = 0)
    {
        RefPtr<CEventInputKeyDown> event(new CEventInputKeyDown(u16(character), virtualKey, false, false, false));
        const bool handled = edit->onKeyDown(event.get());
        stage.tick();
        return handled;
    }
    u32 changes() const { return scene->count(EET_NODE_VALUE_CHANGED); }

    Stage stage;
    RefPtr<RecordingScene> scene;
};

} // namespace

TEST(EditNode, KeysEditAtTheCaretAndReportEveryEditButNotCaretMoves)
{
    EditStage stage;
    RefPtr<EditNode> edit = stage.add(L"ab\ncd");
    ASSERT_NE(edit->getTextNode(), nullptr);
    ASSERT_NE(edit->getCursorNode(), nullptr);
    EXPECT_EQ(edit->getTextNode()->getText(), core::stringw(L"ab\ncd")) << "the template's text node shows the text";
    pastInputDelay();
    struct Step {
        s32 key;
        wchar_t character;
        const wchar_t* text;
        s32 line;
        s32 column;
        bool reported;
        bool handled;
    };
    const Step steps[] = {
        {35, 0, L"ab\ncd", 0, 1, false, true},     // End
        {39, 0, L"ab\ncd", 1, -1, false, true},    // Right at the end of a line: the next one
        {8, 0, L"abcd", 0, 1, true, true},         // Backspace at a line's start joins the lines
        {46, 0, L"abd", 0, 1, true, true},         // Delete: the character after the caret
        {36, 0, L"abd", 0, -1, false, true},       // Home
        {8, 0, L"abd", 0, -1, false, true},        // Backspace at the very start: nothing
        {37, 0, L"abd", 0, -1, false, true},       // Left at the start stays
        {0, L'x', L"xabd", 0, 0, true, true},      // a character after the caret
        {35, 0, L"xabd", 0, 3, false, true},       // End
        {46, 0, L"xabd", 0, 3, true, true},        // Delete at the end removes nothing but is reported
        {13, 0, L"xabd\n", 1, -1, true, true},     // Enter
        {38, 0, L"xabd\n", 0, -1, false, true},    // Up
        {38, 0, L"xabd\n", 0, -1, false, false},   // Up on the first line: focus navigation
        {39, 0, L"xabd\n", 0, 0, false, true},     // Right
        {40, 0, L"xabd\n", 1, -1, false, true},    // Down: an empty line
        {40, 0, L"xabd\n", 1, -1, false, false},   // Down on the last line: focus navigation
        {37, 0, L"xabd\n", 0, 3, false, true},     // Left from a line's start: the end of the one above
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.key << " character " << int(step.character));
        const u32 before = stage.changes();
        EXPECT_EQ(stage.key(edit.get(), step.key, step.character), step.handled);
        EXPECT_EQ(edit->getText(), core::stringw(step.text));
        EXPECT_EQ(edit->getTextNode()->getText(), edit->getText()) << "the text node holds the text";
        EXPECT_EQ(edit->getCaretLine(), step.line);
        EXPECT_EQ(edit->getCaretColumn(), step.column);
        EXPECT_EQ(stage.changes(), before + (step.reported ? 1u : 0u)) << "event 66 for edits only";
    }
    TextNode* text = edit->getTextNode();
    EXPECT_EQ(edit->getCursorNode()->getPosition().X, text->getCharRect(0, 3).LowerRightCorner.X);
    EXPECT_EQ(edit->getCursorNode()->getPosition().Y, text->getLineOffsetY(0)) << "the caret stands at its line";
}

TEST(EditNode, TheMaskAndTheLengthLimitWhatTypingAdds)
{
    EditStage stage;
    struct Case {
        const char* mask;
        s32 maxLength;
        const wchar_t* text;
        s32 key;
        wchar_t character;
        const wchar_t* expected;
        bool handled;
    };
    const Case cases[] = {
        {"0", -1, L"", 0, L'a', L"", false},       // a letter is left to the control
        {"0", -1, L"", 0, L'5', L"5", true},
        {"", -1, L"", 0, L'\a', L"\a", true},      // an empty mask takes control characters
        {"", -1, L"", 0, 0, L"", false},           // no character: not consumed
        {"A", -1, L"", 13, 0, L"", true},          // Enter without R is swallowed
        {"r", -1, L"", 13, 0, L"\n", true},
        {"a0", 3, L"abc", 0, L'd', L"abc", true},  // full: swallowed
        {"", 3, L"abc", 13, 0, L"abc", true},
        {"", 3, L"abc", 8, 0, L"ab", true},        // Backspace still works
        {"s", -1, L"", 0, L' ', L" ", true},
        {"t", -1, L"", 0, L'\t', L"\t", true},
        {"xyz", -1, L"", 0, L'a', L"", false},     // a mask without letters of its own admits nothing
        {"A", -1, L"", 0, L'\u00E9', L"\u00E9", true},  // accented letters are letters on every platform
        {"A", -1, L"", 0, L'\u0416', L"\u0416", true},
        {"A", -1, L"", 0, L'\u00F7', L"", false},       // the division sign is none
        {"A", -1, L"", 0, L'7', L"", false},
        {"0", -1, L"", 0, L'\u0663', L"", false},       // digits are 0 to 9
    };
    std::vector<RefPtr<EditNode>> edits;
    for (const Case& c : cases) {
        edits.push_back(stage.add(c.text, c.mask, c.maxLength));
        stage.key(edits.back().get(), 35);
    }
    EXPECT_EQ(edits[1]->getMaskFlags(), s32(EditNode::EIM_DIGITS));
    EXPECT_EQ(edits[2]->getMaskFlags(), -1);
    EXPECT_EQ(edits[11]->getMaskFlags(), 0) << "\"xyz\" names no class";
    EXPECT_EQ(edits[0]->getText(), core::stringw(L"")) << "keys within 100 ms of the text are swallowed";
    EXPECT_EQ(edits[8]->getCaretColumn(), -1) << "End itself was swallowed";
    pastInputDelay();
    for (u32 i = 0; i < edits.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << "mask \"" << c.mask << "\" limit " << c.maxLength << " case " << i);
        stage.key(edits[i].get(), 35);
        EXPECT_EQ(stage.key(edits[i].get(), c.key, c.character), c.handled);
        EXPECT_EQ(edits[i]->getText(), core::stringw(c.expected));
    }
}

TEST(EditNode, SavesItsLimitAgainstTheRealDefaultAndShowsTheCaretOnlyWithTheFocus)
{
    struct Case {
        s32 maxLength;
        bool written;
    };
    for (const Case& c : {Case{-1, false}, Case{64, true}, Case{3, true}}) {
        SCOPED_TRACE(c.maxLength);
        RefPtr<EditNode> edit(new EditNode(noContent(), nullptr, nullptr));
        edit->setMaxTextLength(c.maxLength);
        edit->setText(L"Tom");
        edit->setInputMask("A0");
        RefPtr<Properties> saved(new Properties());
        edit->saveProperties(saved.get());
        EXPECT_EQ(saved->findIndex("MaxTextLength") >= 0, c.written);
        RefPtr<EditNode> loaded(new EditNode(noContent(), nullptr, nullptr));
        loaded->loadProperties(saved.get());
        EXPECT_EQ(loaded->getMaxTextLength(), c.maxLength) << "a limit of 64 comes back as 64";
        EXPECT_EQ(loaded->getText(), core::stringw(L"Tom"));
        EXPECT_EQ(loaded->getMaskFlags(), s32(EditNode::EIM_LETTERS | EditNode::EIM_DIGITS));
    }

    EditStage stage;
    RefPtr<EditNode> edit = stage.add(L"x");
    EXPECT_FALSE(edit->getCursorNode()->isVisible()) << "without the focus, no caret";
    edit->setFocused(true);
    EXPECT_TRUE(edit->getCursorNode()->isVisible());
    edit->setFocused(false);
    EXPECT_FALSE(edit->getCursorNode()->isVisible());
    RefPtr<EditNode> bare(new EditNode(noContent(), nullptr, nullptr));
    EXPECT_TRUE(stage.key(bare.get(), 0, L'a')) << "without a text node keys are consumed";
    EXPECT_EQ(bare->getText(), core::stringw(L""));
}
