#pragma once
// EditNode: the text input control. Its template gives it a TextNode child
// named "Text", which shows and stores the text, and inside that a child
// named "Cursor", the caret, shown only while the field has the focus. Both
// are bound again (and grabbed) each time the template is applied; until
// then Text is only stored.
//
// Keys edit the text at the caret: characters are inserted after it,
// Backspace removes the character before it (at the start of a line, the
// line break before it), Delete the one after it; Home, End and the arrows
// move it (Up on the first line and Down on the last move the focus as for
// any control). Every edit, also one that changes nothing (Delete at the
// end), is posted to the parent as CEventValueChanged; caret moves are not. A click
// places the caret at the character under the pointer.
//
// The caret stands after the character of caretColumn in caretLine (-1:
// before the first character of the line); every setText puts it at the
// start. Typing stops at MaxTextLength characters (-1, the default: no
// limit); loading a longer text does not shorten it. InputMask admits
// classes of characters by letters: 0 digits (0 to 9), A letters (Latin
// with its accented letters, Greek, Cyrillic), S blanks (space, tab,
// no-break space), R line breaks (and Enter), T tabs; the same on every
// platform. An empty mask admits everything, a mask without any of these
// letters nothing. Keys that arrive within 100 ms of a
// setText are swallowed (the key that opened the field must not type into
// it). Class name "EditNode", type id 12.

#include "engine/scene/ControlNode.h"

namespace engine {

class TextNode;

class EditNode : public NodeClass<EditNode, ControlNode> {
public:
    static constexpr u32 TYPE_ID = ENT_EDIT_NODE;
    static constexpr char CLASS_NAME[] = "EditNode";

    // The classes of characters the mask letters admit.
    enum EInputMaskFlag : s32 {
        EIM_DIGITS = 1,
        EIM_LETTERS = 2,
        EIM_BLANKS = 4,
        EIM_PUNCTUATION = 8,
        EIM_LINE_BREAKS = 16,
        EIM_TABS = 32,
    };

    EditNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~EditNode() override;

    // The caret shows while the field has the focus.
    void setFocused(bool focus) override;
    void applyTemplate() override;
    bool onMouseDown(CEventInputMouseLeftButtonDown* event) override;
    bool onKeyDown(CEventInputKeyDown* event) override;

    static const PropertyTable& getClassPropertyTable();

    // Also to the text node, with the caret at the start.
    void setText(const core::stringw& text);
    const core::stringw& getText() const { return text; }
    // -1: no limit.
    void setMaxTextLength(s32 length) { maxTextLength = length; }
    s32 getMaxTextLength() const { return maxTextLength; }
    void setInputMask(const core::stringc& mask);
    const core::stringc& getInputMask() const { return inputMask; }
    // The mask's flags; -1 admits everything.
    s32 getMaskFlags() const { return maskFlags; }
    // Whether the mask admits the character.
    bool accepts(wchar_t character) const;

    s32 getCaretLine() const { return caretLine; }
    s32 getCaretColumn() const { return caretColumn; }
    // Places the caret node at the caret.
    void updateCaret();

    TextNode* getTextNode() const;
    BaseNode* getCursorNode() const { return cursorNode.get(); }

private:
    // The scene host's real time, and whether it has a clock to read.
    bool readClock(u32& now) const;
    // Characters of a line of the text node.
    s32 lineLength(s32 line) const;
    // Text from the text node, the caret placed, CEventValueChanged posted.
    void textChanged();

    RefPtr<BaseNode> textNode;
    RefPtr<BaseNode> cursorNode;
    s32 caretLine = 0;
    s32 caretColumn = -1;
    u32 lastSetTime = 0;
    bool setTimeKnown = false;
    core::stringw text;
    s32 maxTextLength = -1;
    core::stringc inputMask;
    s32 maskFlags = -1;
    s32 inputDelay = 100;
};

} // namespace engine
