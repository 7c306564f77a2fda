#pragma once
// Taking content out of the content manager as the class behind it, and
// reading an XML file into one of the game's configuration objects.

#include "game/simulation/GameTypes.h"

#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/ContentManager.h"

namespace game {

// The content of the type under the name as T (a reference for the
// caller), or null when it is missing or of another class.
template <class T>
RefPtr<T> loadContentAs(CContentManager* content, u32 type, const core::stringw& name)
{
    if (!content)
        return RefPtr<T>();
    RefPtr<IContent> item(content->getContent(type, name, false));
    return RefPtr<T>::share(dynamic_cast<T*>(item.get()));
}

// Opens the file as an XML reader and lets read take it; false when the
// file cannot be opened (read is not called then).
template <class Read>
bool readXmlFile(VirtualFileSystem* fileSystem, const core::stringw& name, Read&& read)
{
    if (!fileSystem)
        return false;
    RefPtr<XmlReader> reader(fileSystem->createXMLReader(name));
    if (!reader)
        return false;
    read(reader.get());
    return true;
}

} // namespace game
