#pragma once
// Reading helpers shared by the scene-file readers.

#include "engine/core/XmlReader.h"

namespace engine {

// The element and attribute names of scene files, made once, so that
// lookups by name need no temporary strings.
struct SceneXmlNames {
    const core::stringw sceneNode{L"SceneNode"};
    const core::stringw properties{L"Properties"};
    const core::stringw type{L"Type"};
    const core::stringw classOverride{L"ClassOverride"};
    const core::stringw file{L"File"};
    const core::stringw name{L"Name"};
    const core::stringw nextState{L"NextState"};
    const core::stringw value{L"Value"};
    const core::stringw children{L"Children"};
    const core::stringw period{L"Period"};
    const core::stringw timeShift{L"TimeShift"};
    const core::stringw t{L"t"};
    const core::stringw g{L"g"};
    const core::stringw i{L"i"};
};

const SceneXmlNames& sceneXmlNames();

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
