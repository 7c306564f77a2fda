// EditNode
//   - construction, identity and reflection
//   - text, mask and caret
//   - mouse and keys
//   - templates

#include "engine/scene/EditNode.h"

#include "engine/core/KeyCodes.h"
#include "engine/core/Timer.h"
#include "engine/scene/ControlParts.h"
#include "engine/scene/SceneHost.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TextNode.h"

namespace engine {

namespace {

// Translates one mask letter into its flag, in either case. An unknown letter yields 0, so
// setInputMask can OR the result in without changing what the other letters admit.
s32 maskBit(char letter)
{
    switch (letter) {
    case '0':
        return EditNode::EIM_DIGITS;
    case 'A':
    case 'a':
        return EditNode::EIM_LETTERS;
    case 'S':
    case 's':
        return EditNode::EIM_BLANKS;
    case 'R':
    case 'r':
        return EditNode::EIM_LINE_BREAKS;
    case 'T':
    case 't':
        return EditNode::EIM_TABS;
    default:
        return 0;
    }
}

// The classes of characters the mask admits, the same on every platform
// and in every C locale (the C library's wide classes know no letter
// beyond ASCII in the "C" locale of some systems).
bool isDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Works by code point ranges rather than by locale. The cast to u32 turns a negative wchar_t,
// where that type is signed, into a huge value that falls outside every range. For example 0xE9 is
// a letter, while 0xD7 is cut out of the range around it.
bool isLetter(wchar_t c)
{
    const u32 u = u32(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return true;
    // Latin-1 and Latin Extended letters (without the multiplication and
    // division signs), Greek and Cyrillic.
    return (u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) || (u >= 0x370 && u <= 0x3FF && u != 0x37E) ||
           (u >= 0x400 && u <= 0x52F);
}

// The tab counts as a blank here, so a mask with S admits it even without T.
bool isBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || u32(c) == 0xA0;
}

// Covers printable ASCII only: 0x21 to 0x7E, less the digits and letters.
bool isPunctuation(wchar_t c)
{
    const u32 u = u32(c);
    return u > 0x20 && u < 0x7F && !isDigit(c) && !isLetter(c);
}

} // namespace

// ---- Construction, identity and reflection ------------------------------------

EditNode::EditNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

EditNode::~EditNode() = default;

const PropertyTable& EditNode::getClassPropertyTable()
{
    // Built once, on top of the control's own table. Text and InputMask go through their setters,
    // because the text node, the caret and maskFlags must follow a change; MaxTextLength is a
    // plain field, read at each key. The defaults here match the initial member values.
    static const PropertyTable table = PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
                                           .add<&EditNode::setText, &EditNode::getText>("Text", core::stringw())
                                           .add<&EditNode::maxTextLength>("MaxTextLength", -1)
                                           .add<&EditNode::setInputMask, &EditNode::getInputMask>("InputMask",
                                                                                                  core::stringc());
    return table;
}

// ---- Text, mask and caret -------------------------------------------------------------

TextNode* EditNode::getTextNode() const
{
    // The unchecked cast holds because applyTemplate stores a node here only after nodeCast has
    // confirmed its type. Null until then.
    return static_cast<TextNode*>(textNode.get());
}

// Leaves now untouched and returns false when the manager, the host or its timer is absent.
bool EditNode::readClock(u32& now) const
{
    SceneManager* manager = getSceneManager();
    ISceneHost* host = manager ? manager->getHost() : nullptr;
    Timer* timer = host ? host->getTimer() : nullptr;
    if (!timer)
        return false;
    now = timer->getRealTime();
    return true;
}

void EditNode::setText(const core::stringw& value)
{
    // Holds this control until the end, since members are still written after the calls into the
    // text node.
    RefPtr<EditNode> self = RefPtr<EditNode>::share(this);
    text = value;
    TextNode* shown = getTextNode();
    if (!shown)
        return;
    shown->setText(value);
    caretLine = 0;
    caretColumn = -1;
    updateCaret();
    // The time is taken only when a text node is bound. Without a clock setTimeKnown becomes
    // false, and onKeyDown then swallows no keys.
    setTimeKnown = readClock(lastSetTime);
}

void EditNode::setInputMask(const core::stringc& mask)
{
    inputMask = mask;
    // An empty mask is kept apart as -1, because 0 means that nothing is admitted. The mask "0A"
    // gives 1 | 2 = 3.
    if (mask.size() == 0) {
        maskFlags = -1;
        return;
    }
    maskFlags = 0;
    for (u32 i = 0; i < mask.size(); ++i)
        maskFlags |= maskBit(mask[i]);
}

bool EditNode::accepts(wchar_t c) const
{
    if (maskFlags == -1)
        return true;
    // Line breaks are decided by their own flag alone, before the other classes are tried. A tab
    // without EIM_TABS goes on to the test below, where EIM_BLANKS can still admit it.
    if (c == L'\r' || c == L'\n')
        return (maskFlags & EIM_LINE_BREAKS) != 0;
    if (c == L'\t' && (maskFlags & EIM_TABS) != 0)
        return true;
    return ((maskFlags & EIM_DIGITS) && isDigit(c)) || ((maskFlags & EIM_LETTERS) && isLetter(c)) ||
           ((maskFlags & EIM_BLANKS) && isBlank(c)) || ((maskFlags & EIM_PUNCTUATION) && isPunctuation(c));
}

// A line out of range, or no text node, counts as length 0. Callers take the length minus 1 as the
// last column, so an empty line gives -1, the place before its first character.
s32 EditNode::lineLength(s32 line) const
{
    TextNode* shown = getTextNode();
    if (!shown || line < 0 || u32(line) >= shown->getLineCount())
        return 0;
    return s32(shown->getLine(u32(line)).size());
}

void EditNode::updateCaret()
{
    TextNode* shown = getTextNode();
    if (!shown || !cursorNode)
        return;
    // The caret stands after its column's character, hence that character's right edge. Column -1
    // has no character, so the left edge of the line's first one is used.
    const f32 x = caretColumn == -1 ? shown->getCharRect(caretLine, 0).UpperLeftCorner.X
                                    : shown->getCharRect(caretLine, caretColumn).LowerRightCorner.X;
    const f32 y = shown->getLineOffsetY(caretLine);
    cursorNode->setPosition(core::vector3df(x, y, 0.f));
}

void EditNode::setFocused(bool focus)
{
    // The base call comes first because the caret's visibility follows isFocused() afterwards, not
    // the requested value.
    ControlNode::setFocused(focus);
    if (cursorNode)
        cursorNode->setVisible(isFocused());
}

// ---- Mouse and keys -----------------------------------------------------------------------

bool EditNode::onMouseDown(CEventInputMouseLeftButtonDown* event)
{
    RefPtr<EditNode> self = RefPtr<EditNode>::share(this);
    if (!ControlNode::onMouseDown(event))
        return false;
    TextNode* shown = getTextNode();
    if (!shown)
        return true;
    // The click is mapped through the inverse of the text node's absolute transform, so that
    // transform must be current. One that has no inverse leaves the caret where it was.
    if (shown->isTransformDirty())
        shown->updateAbsoluteTransform();
    core::matrix4 inverse;
    if (!shown->getAbsoluteTransform().getInverse(inverse))
        return true;
    core::vector3df local(f32(event->getX()), f32(event->getY()), 0.f);
    inverse.transformVect(local);
    s32 line = 0;
    s32 column = -1;
    shown->getCharIndexAt(core::vector2df(local.X, local.Y), line, column);
    caretLine = line;
    caretColumn = column;
    updateCaret();
    return true;
}

// Takes the text back from the text node, which the key handler has edited directly. The caret
// fields must already be final: they are placed here, before the event lets others react.
void EditNode::textChanged()
{
    if (TextNode* shown = getTextNode())
        text = shown->getText();
    updateCaret();
    RefPtr<CEvent> changed(new CEventValueChanged(this));
    postEventToParent(EEP_SELF_THEN_UP, changed.get());
}

bool EditNode::onKeyDown(CEventInputKeyDown* event)
{
    RefPtr<EditNode> self = RefPtr<EditNode>::share(this);
    TextNode* shown = getTextNode();
    if (!shown)
        return true;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it gives 32
    // ms, which is within the delay.
    u32 now = 0;
    // Wrap-safe: the keys of the first inputDelay ms after a setText.
    if (setTimeKnown && readClock(now) && now - lastSetTime <= u32(inputDelay))
        return true;
    // The position before the key. The cases below write the new one to the members while still
    // editing at the old one.
    const s32 line = caretLine;
    const s32 column = caretColumn;
    const bool full = maxTextLength != -1 && s32(text.size()) >= maxTextLength;
    switch (event->getVirtualKey()) {
    case KEY_BACK:
        if (line == 0 && column == -1)
            return true;
        // The new caret is worked out before removeChar. At column -1 it goes to the end of the
        // previous line, whose length must be read before the two lines join.
        if (column >= 0) {
            caretColumn = column - 1;
        } else {
            caretLine = line - 1;
            caretColumn = lineLength(line - 1) - 1;
        }
        shown->removeChar(line, column);
        textChanged();
        return true;
    case KEY_RETURN:
        if (full || !(maskFlags == -1 || (maskFlags & EIM_LINE_BREAKS) || accepts(L'\n')))
            return true;
        // Insertion is at column + 1 because the caret stands after column: with column -1 the
        // character goes to index 0.
        shown->insertChar(L'\n', line, column + 1);
        caretLine = line + 1;
        caretColumn = -1;
        textChanged();
        return true;
    case KEY_END:
        caretColumn = lineLength(line) - 1;
        break;
    case KEY_HOME:
        caretColumn = -1;
        break;
    case KEY_LEFT:
        caretColumn = column - 1;
        if (caretColumn < 0) {
            caretColumn = -1;
            if (line > 0) {
                caretLine = line - 1;
                caretColumn = lineLength(caretLine) - 1;
            }
        }
        break;
    case KEY_UP: {
        if (line == 0)
            return ControlNode::onKeyDown(event);
        caretLine = line - 1;
        const s32 last = lineLength(caretLine) - 1;
        if (caretColumn > last)
            caretColumn = last;
        break;
    }
    case KEY_RIGHT: {
        const s32 n = lineLength(line);
        caretColumn = column + 1;
        // Past the last character the caret goes to the start of the next line, or stays at the
        // end when there is none. On an empty last line n is 0, so -1 becomes 0 and is put back to
        // -1.
        if (caretColumn >= n) {
            caretColumn = n - 1;
            if (u32(line + 1) < shown->getLineCount()) {
                caretLine = line + 1;
                caretColumn = -1;
            }
        }
        break;
    }
    case KEY_DOWN: {
        if (u32(line + 1) >= shown->getLineCount())
            return ControlNode::onKeyDown(event);
        caretLine = line + 1;
        // The column is kept unless the new line is shorter: from column 5 to a line of 3
        // characters it becomes 2, and on an empty line -1.
        const s32 last = lineLength(caretLine) - 1;
        if (caretColumn >= 0 && caretColumn > last)
            caretColumn = last;
        break;
    }
    case KEY_DELETE:
        shown->removeChar(line, column + 1);
        textChanged();
        return true;
    default: {
        const wchar_t character = wchar_t(event->getCharacter());
        // Refused characters go to the base control, while an admitted one that finds the field
        // full is consumed below.
        if (character == 0 || !accepts(character))
            return ControlNode::onKeyDown(event);
        if (full)
            return true;
        shown->insertChar(character, line, column + 1);
        caretColumn = column + 1;
        textChanged();
        return true;
    }
    }
    updateCaret();
    return true;
}

// ---- Templates ------------------------------------------------------------------------------

void EditNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    RefPtr<EditNode> self = RefPtr<EditNode>::share(this);
    ControlNode::applyTemplate();
    // Both old parts are dropped first, so a template without a matching child leaves no node of
    // the previous one bound.
    textNode.reset();
    cursorNode.reset();
    RefPtr<BaseNode> found = findTemplatePart(*this, controlParts().text);
    if (nodeCast<TextNode>(found.get())) {
        textNode = found;
        cursorNode = RefPtr<BaseNode>::share(textNode->findChild(controlParts().cursor, 1));
    }
    if (cursorNode)
        cursorNode->setVisible(isFocused());
    // Hands the stored text to the newly bound node. It also moves the caret to the start and
    // restarts the key delay.
    setText(text);
}

} // namespace engine
