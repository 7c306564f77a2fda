#pragma once
// A game of one player for the map and the headquarters, without the
// application (tests/game/ui/GameScreenTestSupport.h): a real profile store
// in a scratch folder (whose common folder can hold the tutorial files), the
// score and upgrade catalogues, the developer switch, and a record of where
// the screens go.

#include "engine/core/XmlReader.h"
#include "engine/scene/ControlEvents.h"

#include "tests/game/ui/GameScreenTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace maptest {

using namespace engine;
using namespace game;
using gametest::text8;
using gametest::wide;

class MapTestGame : public gametest::ScratchPlayerGame {
public:
    MapTestGame() : ScratchPlayerGame("tavorin_map_", true, true)
    {
        EXPECT_TRUE(ready());
        std::filesystem::create_directories(folder / "common" / "scenes");
        scores = RefPtr<GLevelScores>(new GLevelScores);
        upgrades = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        comics = RefPtr<GComicsConfiguration>(new GComicsConfiguration);
        timersGiven = Timers::All;
        lastStep = 30;
    }

    // Writes a file into the common folder (as the content would hold it).
    void writeFile(const std::string& name, const std::string& text) { writeCommon(name, text); }
};

// A plain node that records the states it is given and asked to play
// (those after "play ").
class StateProbe : public gametest::StateProbe {
public:
    StateProbe(const ContentId& id, BaseNode* parent, SceneManager* manager)
        : gametest::StateProbe(id, parent, manager)
    {
        playPrefix = "play ";
    }
};

template <class Node>
Node* addChild(BaseNode* parent, const char* name)
{
    return gametest::addNode<Node>(parent, name);
}

} // namespace maptest
