/*
 * Reads tutorial hints from XML by descending one element level at a time.
 * GTutorialHintList::readXml walks the document and makes a hint per "Hint"; the hint reads its
 * attributes and content, handing "Actions" and "Arrows" to their own readers. All of them share
 * one forward-moving reader, so each must take what it needs from an element before moving on. The
 * action factory is passed down unchanged until readTutorialActions uses it.
 */
#include "game/simulation/GTutorialHints.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

namespace game {

namespace {

bool flagAttribute(const XmlReader* reader, const wchar_t* name)
{
    return reader->getAttributeValue(name) == L"true";
}

// The first number of the text; 0 when it does not begin with one.
f32 numberAttribute(const XmlReader* reader, const wchar_t* name)
{
    f32 value = 0.f;
    fast_atof_moveW(reader->getAttributeValue(name).c_str(), value);
    return value;
}

core::vector3df vectorAttribute(const XmlReader* reader, const wchar_t* name)
{
    return parseVector3dW(reader->getAttributeValue(name).c_str());
}

} // namespace

void GTutorialHint::readXml(XmlReader* reader, GTutorialActionFactory createAction)
{
    // The flags are attributes of the "Hint" element itself, so they are read before
    // readElementContent moves the reader to the children.
    tip = flagAttribute(reader, L"Tip");
    messageBox = flagAttribute(reader, L"MessageBox");
    linnet = flagAttribute(reader, L"Linnet");
    // A value whose element is absent keeps what the member held before, for a new hint the
    // defaults of the class. A fractional "TextBgType" loses its fraction: 1.9 gives 1.
    readElementContent(reader, L"Hint", [&] {
        const core::stringw& element = reader->getNodeName();
        if (element == L"Position")
            position = vectorAttribute(reader, L"Value");
        else if (element == L"TextPosition")
            textPosition = vectorAttribute(reader, L"Value");
        else if (element == L"TextBgType")
            textBgType = truncateToS32(numberAttribute(reader, L"Value"));
        else if (element == L"Text")
            text = reader->getAttributeValue(L"Value");
        else if (element == L"ImageFilename")
            imageFilename = narrow(reader->getAttributeValue(L"Value"));
        else if (element == L"Actions")
            readTutorialActions(this, reader, createAction);
        else if (element == L"Arrows")
            readArrows(reader);
    });
}

void GTutorialHint::readArrows(XmlReader* reader)
{
    readElementContent(reader, L"Arrows", [&] {
        if (reader->getNodeName() != L"Arrow")
            return;
        GTutorialArrow arrow;
        arrow.position = vectorAttribute(reader, L"Position");
        // Only the turn about Z comes from the file: Rotation="90" gives (0, 0, 90).
        arrow.rotation = core::vector3df(0.f, 0.f, numberAttribute(reader, L"Rotation"));
        arrows.push_back(arrow);
    });
}

void GTutorialHint::startActions(EventReceiver* level)
{
    for (u32 i = 0; i < actions.size(); ++i)
        actions[i]->start(level);
}

void readTutorialActions(GTutorialHint* hint, XmlReader* reader, GTutorialActionFactory createAction)
{
    // The default is chosen here, so callers of either readXml and direct callers may all pass
    // null.
    if (!createAction)
        createAction = createTutorialAction;
    readElementContent(reader, L"Actions", [&] {
        if (reader->getNodeName() != L"Action")
            return;
        RefPtr<GTutorialAction> action(createAction(narrow(reader->getAttributeValue(L"Type"))));
        // Skipping a null action here matters later: startActions calls every entry without
        // testing it.
        if (!action)
            return;
        action->readXml(reader);
        hint->addAction(action);
    });
}

bool GTutorialHintList::readXml(XmlReader* reader, GTutorialActionFactory createAction)
{
    // Cleared before the reader is tested, so a null reader also leaves the list empty; that case
    // returns false without a log entry.
    hints.clear();
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"Tutorial", [&] {
        if (reader->getNodeName() != L"Hint")
            return;
        RefPtr<GTutorialHint> hint(new GTutorialHint);
        hint->readXml(reader, createAction);
        hints.push_back(hint);
    });
    if (!complete)
        logTruncatedDocument("Tutorial", L"Tutorial");
    return complete;
}

} // namespace game
