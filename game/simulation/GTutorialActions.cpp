/*
 * Builds tutorial actions from their type text and fills them from the XML element.
 * createTutorialAction looks the text up in a name table and makeAction picks the class for the
 * kind found; the caller then has readXml load the attributes before the action is started.
 * Several kinds share one class and are told apart by getKind alone. Of the methods here, only the
 * timed update counts anything down; the rest store what the tutorial's owner will ask for.
 */
#include "game/simulation/GTutorialActions.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/NumberParsing.h"
#include "engine/core/XmlReader.h"

namespace game {

namespace {

struct KindName {
    GTutorialActionKind kind;
    const char* name;
};

// Searched in both directions, by kind and by name. A kind without a row cannot be created from a
// file, and its type name comes back as an empty text.
const KindName kKindNames[] = {
    {GTutorialActionKind::Timed, "Timed"},
    {GTutorialActionKind::MouseClick, "MouseClick"},
    {GTutorialActionKind::BuildingPress, "BuildingPress"},
    {GTutorialActionKind::ControlPress, "ControlPress"},
    {GTutorialActionKind::ListItemPress, "ListItemPress"},
    {GTutorialActionKind::ListItemHovered, "ListItemHovered"},
    {GTutorialActionKind::BuildingCompleted, "BuildingCompleted"},
    {GTutorialActionKind::BuildingCompletedOrExist, "BuildingCompletedOrExist"},
    {GTutorialActionKind::WaitDirty, "WaitDirty"},
    {GTutorialActionKind::WaitLetter, "WaitLetter"},
    {GTutorialActionKind::GenerateSellBuildingRequest, "GenerateSellBuildingRequest"},
    {GTutorialActionKind::GenerateBrokenBuildingRequest, "GenerateBrokenBuildingRequest"},
    {GTutorialActionKind::GenerateDirtyBuildingRequest, "GenerateDirtyBuildingRequest"},
    {GTutorialActionKind::GenerateLetterRequest, "GenerateLetterRequest"},
    {GTutorialActionKind::GeneratePauseRequest, "GeneratePauseRequest"},
};

GTutorialAction* makeAction(GTutorialActionKind kind)
{
    switch (kind) {
    case GTutorialActionKind::Timed:
        return new GTutorialActionTimed;
    case GTutorialActionKind::MouseClick:
    case GTutorialActionKind::WaitDirty:
    case GTutorialActionKind::WaitLetter:
        return new GTutorialActionWait(kind);
    case GTutorialActionKind::BuildingPress:
    case GTutorialActionKind::BuildingCompleted:
    case GTutorialActionKind::BuildingCompletedOrExist:
        return new GTutorialActionBuildings(kind);
    case GTutorialActionKind::ControlPress:
        return new GTutorialActionControlPress;
    case GTutorialActionKind::ListItemPress:
    case GTutorialActionKind::ListItemHovered:
        return new GTutorialActionListItem(kind);
    case GTutorialActionKind::GenerateSellBuildingRequest:
    case GTutorialActionKind::GenerateBrokenBuildingRequest:
    case GTutorialActionKind::GenerateDirtyBuildingRequest:
    case GTutorialActionKind::GenerateLetterRequest:
        return new GTutorialActionRequest(kind);
    case GTutorialActionKind::GeneratePauseRequest:
        return new GTutorialActionPauseRequest;
    }
    // Reached only by a value outside the enumerators, since each of them has a case above. A new
    // kind needs a case here as well as a row in the table.
    return nullptr;
}

} // namespace

const char* tutorialActionTypeName(GTutorialActionKind kind)
{
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind)
            return entry.name;
    }
    return "";
}

GTutorialAction* createTutorialAction(const core::stringc& type)
{
    for (const KindName& entry : kKindNames) {
        if (type == entry.name)
            return makeAction(entry.kind);
    }
    return nullptr;
}

bool GTutorialAction::routeToParent(u32, CEvent*) { return false; }

bool GTutorialAction::routeToChildren(u32, CEvent*) { return false; }

void GTutorialActionTimed::update(s32 elapsed)
{
    // A step past the end stops at 0, and a step backwards counts nothing.
    if (remaining <= 0 || elapsed <= 0)
        return;
    // Comparing before subtracting keeps the result from going below 0: 1200 in steps of 500 goes
    // 700, 200, 0.
    remaining = elapsed >= remaining ? 0 : remaining - elapsed;
}

void GTutorialActionTimed::readXml(const XmlReader* reader)
{
    f32 time = 0.f;
    fast_atof_moveW(reader->getAttributeValue(L"Time").c_str(), time);
    // Fractions of a millisecond are cut off, so 1500.9 gives 1500. This is the only place that
    // sets the time; start does not restore it, so a hint that becomes current again goes on with
    // what was left.
    remaining = truncateToS32(time);
}

void GTutorialActionBuildings::start(EventReceiver* receiver)
{
    // For the other two kinds getLevel() stays null. A repeated start replaces the pointer, also
    // with null.
    if (getKind() == GTutorialActionKind::BuildingCompletedOrExist)
        level = receiver;
}

void GTutorialActionBuildings::readXml(const XmlReader* reader)
{
    buildings = attributeNameIds(reader, L"Buildings");
    places = attributeNameIds(reader, L"Places");
}

void GTutorialActionControlPress::readXml(const XmlReader* reader)
{
    controls = attributeNameIds(reader, L"Controls");
}

void GTutorialActionListItem::readXml(const XmlReader* reader)
{
    list = attributeNameId(reader, L"List");
    // Indices are kept in file order, with duplicates and negative numbers: "2;0;2" gives 2, 0 and
    // 2.
    indices = parseNumberListW(reader->getAttributeValue(L"Indices"));
}

void GTutorialActionRequest::readXml(const XmlReader* reader)
{
    buildingTypes = attributeNameIds(reader, L"BuildingTypes");
    placeNames = attributeNameIds(reader, L"PlaceNames");
}

} // namespace game
