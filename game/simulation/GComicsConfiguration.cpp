/*
 * Fills the level-to-scene table by nesting two of the shared XML walkers, then answers lookups
 * from it, with getScenePath relying on find.
 */
#include "game/simulation/GComicsConfiguration.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/Unicode.h"

namespace game {

bool GComicsConfiguration::load(XmlReader* reader)
{
    // Cleared before the reader is checked, so a null reader also leaves the catalogue empty.
    entries.clear();
    if (!reader)
        return false;
    const bool complete = readDocument(reader, L"ComicsConfiguration", [&] {
        if (reader->getNodeName() != L"Comics")
            return;
        RefPtr<GComicsDescription> comics(new GComicsDescription);
        readElementContent(reader, L"Comics", [&] {
            const core::stringw& element = reader->getNodeName();
            if (element == L"Level")
                comics->level = reader->getAttributeValueAsInt(L"Value", 0);
            else if (element == L"ScenePath")
                comics->scenePath = narrow(reader->getAttributeValue(L"Value"));
        });
        // Inserted after the walk over the children because the key comes from Level, which may
        // follow ScenePath. A record cut short by the end of the file is stored too, with whatever
        // it had received.
        entries.insert(comics->level, comics);
    });
    if (!complete)
        logTruncatedDocument("Comics configuration", L"ComicsConfiguration");
    return complete;
}

GComicsDescription* GComicsConfiguration::find(s32 level) const
{
    TreeMap<s32, RefPtr<GComicsDescription>>::ConstIterator it = entries.find(level);
    return it.atEnd() ? nullptr : it.getValue().get();
}

core::stringc GComicsConfiguration::getScenePath(s32 level) const
{
    const GComicsDescription* comics = find(level);
    return comics ? comics->scenePath : core::stringc();
}

} // namespace game
