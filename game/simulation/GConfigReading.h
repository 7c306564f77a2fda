#pragma once
// What the game's configuration readers share: walking an XML element up to
// its end tag, taking typed values out of a Properties collection, and
// reading name ids and name lists from attributes.
//
// The walkers do not track nesting: every element start inside the walked
// element is offered to the visitor, whatever its depth, and the walk ends
// at the first end tag of the walked element's name. A visitor that reads a
// record leaves the reader on that record's end tag (or on the record
// itself when it closes itself) and the walk goes on from there. An element
// written in the self-closing form has no end tag: the walkers take it as
// complete at once instead of reading on into the elements after it.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"
#include "engine/core/XmlReader.h"

#include <cstddef>

namespace engine {
class Properties;
}

namespace game {

// A name id as a catalogue key: ids compared as unsigned numbers, so the
// empty name (-1) sorts last.
inline u32 catalogueKey(NameId name) { return static_cast<u32>(name.getId()); }

// True when the reader stands on an element start of that name.
bool isElement(const XmlReader* reader, const wchar_t* name);
bool isElementEnd(const XmlReader* reader, const wchar_t* name);

// The reader stands on the start of an element named name. Calls visit()
// for each element start up to the element's end tag; true when the end
// tag was reached or the element closes itself, false when the document
// ended first.
template <class Visit>
bool readElementContent(XmlReader* reader, const wchar_t* name, Visit&& visit)
{
    if (reader->getNodeType() == XmlNodeType::Element && reader->isEmptyElement())
        return true;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element)
            visit();
        else if (type == XmlNodeType::ElementEnd && reader->getNodeName() == name)
            return true;
    }
    return false;
}

// Reads a whole document whose root is named rootName, from wherever the
// reader stands: calls visit() for each element start other than the root's
// own; true at the root's end tag (or when the root closes itself), false
// when the document ended first. The root element itself is not required:
// elements before it are visited too.
template <class Visit>
bool readDocument(XmlReader* reader, const wchar_t* rootName, Visit&& visit)
{
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element) {
            if (reader->getNodeName() == rootName) {
                if (reader->isEmptyElement())
                    return true;
                continue;
            }
            visit();
        } else if (type == XmlNodeType::ElementEnd && reader->getNodeName() == rootName) {
            return true;
        }
    }
    return false;
}

// One row of a table of kinds that a configuration file names by text.
template <class Base>
struct GKindEntry {
    const char* name;
    Base* (*create)();
};

template <class Base, class Kind>
Base* makeKind()
{
    return new Kind;
}

// A new object of the kind named exactly type, or null.
template <class Base, size_t N>
Base* createKind(const GKindEntry<Base> (&kinds)[N], const core::stringc& type)
{
    for (const GKindEntry<Base>& kind : kinds) {
        if (type == kind.name)
            return kind.create();
    }
    return nullptr;
}

// Logs that a configuration file ended before its closing root element.
void logTruncatedDocument(const char* what, const wchar_t* rootName);

// Typed values of a Properties collection under the rule of the game's
// configuration files: a missing entry leaves the field as it is; an entry
// of the expected kind sets it; an entry of any other kind (or one whose
// kind is unknown) sets it to 0 or false, both halves of a range alike.
void takeInt(const Properties& properties, const char* key, s32& field);
void takeFloat(const Properties& properties, const char* key, f32& field);
void takeBool(const Properties& properties, const char* key, bool& field);
// A "vector2d" entry (text "min;max").
void takeRange(const Properties& properties, const char* key, f32& first, f32& second);
// The text form of an entry of any kind; a missing entry leaves the field.
void takeText(const Properties& properties, const char* key, core::stringc& field);
void takeTextW(const Properties& properties, const char* key, core::stringw& field);
// The entry's text interned; a missing entry leaves the field.
void takeNameId(const Properties& properties, const char* key, NameId& field);
// The entry's text split at ";" into name ids, pieces trimmed, empty ones
// skipped; a missing entry leaves the list.
void takeNameIds(const Properties& properties, const char* key, core::array<NameId>& field);

// An attribute's text narrowed to 8 bits and interned; the empty name (-1)
// when the attribute is missing.
NameId attributeNameId(const XmlReader* reader, const wchar_t* name);
// An attribute's text split at ";" into name ids, pieces trimmed of blanks,
// tabs, CR and LF, empty pieces skipped.
core::array<NameId> attributeNameIds(const XmlReader* reader, const wchar_t* name);

} // namespace game
