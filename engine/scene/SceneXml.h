#pragma once
// Reading helpers shared by the scene-file readers.

#include "engine/core/XmlReader.h"

namespace engine {

// Moves the reader past the current element: to its matching end tag,
// nested elements counted; nothing for an empty-element tag or when the
// reader is not on a start tag.
void skipSceneElement(XmlReader* reader);

// Whether the reader stands on the end tag of that name.
inline bool isElementEnd(XmlReader* reader, const wchar_t* name)
{
    return reader->getNodeType() == XmlNodeType::ElementEnd && reader->getNodeName() == name;
}

inline bool isElementStart(XmlReader* reader, const wchar_t* name)
{
    return reader->getNodeType() == XmlNodeType::Element && reader->getNodeName() == name;
}

} // namespace engine
