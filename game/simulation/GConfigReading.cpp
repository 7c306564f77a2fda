/*
 * Copies entries of a Properties collection into fields the caller has already set to their
 * defaults, and turns XML attribute text into name ids. Numbers, flags and ranges pass through
 * findEntry and then a check of the entry's kind. Text and names skip that check and use the
 * entry's text form.
 */
#include "game/simulation/GConfigReading.h"

#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"

namespace game {

bool isElement(const XmlReader* reader, const wchar_t* name)
{
    // The node type is tested as well because a start tag and its end tag carry the same name.
    return reader->getNodeType() == XmlNodeType::Element && reader->getNodeName() == name;
}

bool isElementEnd(const XmlReader* reader, const wchar_t* name)
{
    return reader->getNodeType() == XmlNodeType::ElementEnd && reader->getNodeName() == name;
}

// Only reports: the caller still returns the failure itself, and must keep its partial records for
// the message to be true.
void logTruncatedDocument(const char* what, const wchar_t* rootName)
{
    core::stringw message(what);
    message += L": the file ends before its closing ";
    message += rootName;
    message += L" element; what was read before is kept";
    logError(message);
}

namespace {

// The value under key when the collection has an item of that name (the
// value may be null: an element of an unknown kind); false when it has none.
bool findEntry(const Properties& properties, const char* key, RefPtr<CPropertyData>& value)
{
    // Separates a missing entry from one present with a null value: callers leave the field alone
    // for the first and zero it for the second.
    if (properties.findIndex(key) < 0)
        return false;
    value = properties.get(key);
    return true;
}

// The value of an entry of the Kind's kind; another kind gives T's zero.
template <class Kind, class T>
void takeTyped(const Properties& properties, const char* key, T& field)
{
    RefPtr<CPropertyData> value;
    if (!findEntry(properties, key, value))
        return;
    // Kinds are not converted into each other: a float field holding 5000 whose entry is an int
    // 3000 ends up 0, neither 3000 nor 5000.
    const Kind* typed = propertyDataAs<Kind>(value.get());
    field = typed ? typed->value : T();
}

} // namespace

void takeInt(const Properties& properties, const char* key, s32& field)
{
    takeTyped<CPropertyDataInt>(properties, key, field);
}

void takeFloat(const Properties& properties, const char* key, f32& field)
{
    takeTyped<CPropertyDataFloat>(properties, key, field);
}

void takeBool(const Properties& properties, const char* key, bool& field)
{
    takeTyped<CPropertyDataBool>(properties, key, field);
}

void takeRange(const Properties& properties, const char* key, f32& first, f32& second)
{
    // Repeats the steps of takeTyped because the vector is split over two separate fields.
    RefPtr<CPropertyData> value;
    if (!findEntry(properties, key, value))
        return;
    const CPropertyDataVector2d* typed = propertyDataAs<CPropertyDataVector2d>(value.get());
    first = typed ? typed->value.X : 0.f;
    second = typed ? typed->value.Y : 0.f;
}

void takeText(const Properties& properties, const char* key, core::stringc& field)
{
    // Without this test a missing entry would replace the caller's default with the result of
    // looking up an absent key.
    if (properties.findIndex(key) >= 0)
        field = properties.getString(key);
}

void takeTextW(const Properties& properties, const char* key, core::stringw& field)
{
    if (properties.findIndex(key) >= 0)
        field = properties.getStringW(key);
}

void takeNameId(const Properties& properties, const char* key, NameId& field)
{
    if (properties.findIndex(key) >= 0)
        field = NameId(properties.getString(key));
}

void takeNameIds(const Properties& properties, const char* key, core::array<NameId>& field)
{
    // Replaces the whole list instead of appending, so earlier ids do not survive: "a; b;;c"
    // leaves exactly a, b and c.
    if (properties.findIndex(key) >= 0)
        field = splitNameIds(properties.getString(key), true);
}

NameId attributeNameId(const XmlReader* reader, const wchar_t* name)
{
    return NameId(narrow(reader->getAttributeValue(name)));
}

core::array<NameId> attributeNameIds(const XmlReader* reader, const wchar_t* name)
{
    // Splits with the same arguments as takeNameIds, so a list reads alike from an attribute or a
    // property.
    return splitNameIds(narrow(reader->getAttributeValue(name)), true);
}

} // namespace game
