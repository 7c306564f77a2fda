#pragma once
// The comics catalogue ("scenes/ComicsConfiguration.xml"): which comics
// scene follows which level.
//
//   <ComicsConfiguration>
//     <Comics> <Level Value="3"/> <ScenePath Value="scenes/Comics/episode1/ComicsScene.vscn"/> </Comics>
//   </ComicsConfiguration>
//
// The first entry of a level number is kept; a <Comics> without <Level> is
// stored under level 0. A missing entry and an entry with an empty scene
// path both mean "no comics". Counted; the catalogue holds one reference
// per entry and lends them.

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"
#include "engine/core/TreeMap.h"

namespace engine {
class XmlReader;
}

namespace game {

class GComicsDescription : public ReferenceCounted {
public:
    s32 level = 0;
    core::stringc scenePath;
};

class GComicsConfiguration : public ReferenceCounted {
public:
    static constexpr const char* FILE_NAME = "scenes/ComicsConfiguration.xml";

    GComicsConfiguration() = default;
    ~GComicsConfiguration() override = default;
    GComicsConfiguration(const GComicsConfiguration&) = delete;
    GComicsConfiguration& operator=(const GComicsConfiguration&) = delete;

    // Drops every entry, then reads the file from wherever the reader
    // stands; true when </ComicsConfiguration> was reached (or the root
    // closes itself), false when the file ended first.
    bool load(XmlReader* reader);

    // The entry of a level number, or null.
    GComicsDescription* find(s32 level) const;
    // The scene to open after a level: empty when there is none.
    core::stringc getScenePath(s32 level) const;

    const TreeMap<s32, RefPtr<GComicsDescription>>& getEntries() const { return entries; }

private:
    TreeMap<s32, RefPtr<GComicsDescription>> entries;
};

} // namespace game
