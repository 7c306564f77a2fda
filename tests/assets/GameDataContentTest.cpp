// The configuration of the default content reads cleanly with the game's
// readers (that check is tests/game/app/GameConfigurationFilesTest.cpp);
// here every name it uses stands for something: kinds of modifiers, goals
// and random events the readers know, buildings of the catalogue, sound
// cues of the pack, scene files of the content, traffic paths the moving
// nodes ask for.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentFolder.h"

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelModifiers.h"
#include "game/simulation/GLevelPaths.h"
#include "game/simulation/GLevelRequests.h"

#include <set>
#include <sstream>

using namespace engine;
using namespace enginetest;

namespace {

// Collects names from the configuration files and looks each one up where it has to exist. Type
// names go to the game's own create functions, while building and cue names are compared with sets
// that must be filled before the first lookup. The files are mostly read as plain XML elements;
// only the traffic paths go through the game's reader, in loadPaths. Lists separated by semicolons
// are cut here first, so a failure can report the single name that is wrong.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> names;
    std::stringstream in(list);
    std::string name;
    // For example, " Hostel1 ; ;Casino1" gives "Hostel1" and "Casino1": blanks around a name go,
    // blanks inside it stay.
    while (std::getline(in, name, ';')) {
        // For a piece of blanks only, the search returns npos and the erase removes the whole
        // piece.
        name.erase(0, name.find_first_not_of(" \t"));
        // On a piece that is now empty the search gives npos, and adding 1 wraps to 0, so nothing
        // is erased. For "Casino1 " the last letter is at 6 and the erase starts at 7.
        name.erase(name.find_last_not_of(" \t") + 1);
        // Doubled or trailing semicolons leave empty pieces, which must not be looked up as names.
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// Keeps the XML files whose path starts with "levels/", seven characters long. Files elsewhere,
// such as those under "scenes/", are read by the tests that need them.
std::vector<std::string> configurationFiles()
{
    std::vector<std::string> files;
    for (const std::string& name : contentFiles(".xml"))
        if (name.compare(0, 7, "levels/") == 0)
            files.push_back(name);
    return files;
}

// Reads a paths file with the game's own reader, so groups and points are those the game would
// see. The checks are EXPECT because GoogleTest's fatal assertions need a function that returns
// void.
RefPtr<game::GLevelPaths> loadPaths(const std::string& name)
{
    const std::string path = contentPath(name);
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file) << name;
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    RefPtr<game::GLevelPaths> paths(new game::GLevelPaths());
    EXPECT_TRUE(paths->load(reader.get())) << name;
    return paths;
}

} // namespace

TEST(GameDataContent, EveryModifierGoalAndEventIsOfAKindTheReadersKnow)
{
    // Counts elements, not different kinds: ten modifiers of one type add ten.
    size_t kinds = 0;
    for (const std::string& file : configurationFiles()) {
        const XmlElement document = readContentXml(file);
        for (const XmlElement* modifier : document.all("Modifier")) {
            // The attribute goes to the create function unchanged, so a misspelt type gives no
            // object and the check fails with the file's name.
            RefPtr<game::GLevelModifier> made(game::createLevelModifier(modifier->attribute("Type").c_str()));
            EXPECT_TRUE(made) << file << ": no modifier kind " << modifier->attribute("Type");
            ++kinds;
        }
        for (const XmlElement* goal : document.all("Objective")) {
            EXPECT_TRUE(game::createLevelGoal(goal->attribute("Type").c_str())) << file << ": no goal kind " << goal->attribute("Type");
            ++kinds;
        }
        for (const XmlElement* event : document.all("Event")) {
            RefPtr<game::GLevelRequest> made(game::createLevelRequest(event->attribute("Type").c_str()));
            EXPECT_TRUE(made) << file << ": no random event kind " << event->attribute("Type");
            ++kinds;
        }
    }
    // At least 31 elements must have been seen, otherwise an empty file list or renamed elements
    // would let the test pass unnoticed.
    EXPECT_GT(kinds, 30u);
}

TEST(GameDataContent, NamesOnlyBuildingsOfTheCatalogueSoundsOfThePackAndScenesThatExist)
{
    std::set<std::string> buildings, cues;
    const XmlElement catalogue = readContentXml("levels/common/BuildingsConfiguration.xml");
    for (const XmlElement* building : catalogue.all("Building"))
        for (const XmlElement* value : building->all("string"))
            if (value->attribute("Name") == "Name") {
                // The insert reports false when the name is already in the set, which is how a
                // building described twice is found.
                EXPECT_TRUE(buildings.insert(value->attribute("Value")).second) << value->attribute("Value") << " twice";
            }
    // The checks below compare names only with the catalogue itself, so a building dropped
    // everywhere at once would go unseen. This fixed list catches that.
    for (const char* kind : {"Camping1", "Hostel1", "GuestHouse1", "BusinessHotel1", "HotelN51", "HotelN61", "SteakHouse1",
                             "WeddingChapel1", "Casino1", "Fountain1", "NeonStatue1", "RollerCoaster1", "AlleyOfStars1",
                             "TruckStation", "REAgency", "PRAgency"})
        EXPECT_TRUE(buildings.count(kind)) << "the catalogue describes " << kind;
    cues = soundCues();

    // An empty list gives no names and so passes. The set is captured by reference and has to be
    // complete before the first call.
    auto expectBuildings = [&](const std::string& file, const std::string& list) {
        for (const std::string& name : split(list))
            EXPECT_TRUE(buildings.count(name)) << file << " names the building " << name << ", which the catalogue lacks";
    };
    // A second pass is needed because a building may name a next level that is described further
    // down. During the first pass that name would not be in the set yet.
    for (const XmlElement* building : catalogue.all("Building"))
        for (const XmlElement* value : building->all("string")) {
            const std::string key = value->attribute("Name");
            // These values may be single names or lists. A single name goes through split as a
            // list of one.
            if (key == "NextLevelName" || key == "NextLevelName2" || key == "AffectedBuildings") {
                expectBuildings("the catalogue", value->attribute("Value"));
            } else if (key == "BuiltSoundCueName" || key == "SelectedSoundCueName") {
                // A cue value is one name and is looked up whole, without splitting.
                EXPECT_TRUE(cues.count(value->attribute("Value"))) << "no sound cue " << value->attribute("Value");
            }
        }
    for (const XmlElement* types : catalogue.all("BuildingTypes"))
        expectBuildings("a unique upgrade", types->attribute("Value"));
    const XmlElement upgrades = readContentXml("levels/common/UpgradesConfiguration.xml");
    for (const XmlElement* allows : upgrades.all("AllowsBuilding"))
        expectBuildings("the upgrades", allows->attribute("Value"));
    // This element keeps its building in "Building", not in "Value" as the element above does.
    for (const XmlElement* feature : upgrades.all("AllowsBuildingFeature"))
        expectBuildings("the upgrades", feature->attribute("Building"));
    for (const std::string& file : configurationFiles()) {
        // The other XML files under "levels/", such as the paths and the catalogue, have no level
        // settings to check here.
        if (file.find("LevelConfiguration.xml") == std::string::npos)
            continue;
        const XmlElement level = readContentXml(file);
        for (const XmlElement* value : level.all("string"))
            if (value->attribute("Name") == "AvailableBuildingsForBuild")
                expectBuildings(file, value->attribute("Value"));
        // Goals and random events keep their buildings in the same attribute, so one check serves
        // both elements.
        for (const char* attribute : {"BuildingTypes"})
            for (const char* element : {"Objective", "Event"})
                for (const XmlElement* entry : level.all(element))
                    expectBuildings(file, entry->attribute(attribute));
        // A level's paths lie beside its configuration, a bus route group per place.
        const std::string folder = file.substr(0, file.find_last_of('/') + 1);
        // The folder keeps its last slash: "levels/a/LevelConfiguration.xml" gives "levels/a/",
        // and the paths file name is simply appended.
        RefPtr<game::GLevelPaths> paths = loadPaths(folder + "LevelPaths.xml");
        EXPECT_GT(paths->getPathsOfGroup(NameId("Place1")).size(), 0u) << folder << " has bus routes to its first place";
        EXPECT_GT(paths->getPathsOfGroup(NameId("NeutralCar")).size(), 0u) << folder << " has neutral traffic";
    }
    const XmlElement comics = readContentXml("scenes/ComicsConfiguration.xml");
    for (const XmlElement* scene : comics.all("ScenePath"))
        EXPECT_TRUE(contentExists(scene->attribute("Value"))) << "the comic " << scene->attribute("Value") << " exists";
}

TEST(GameDataContent, TheMainMenuHasAPathForEveryKindOfItsTraffic)
{
    RefPtr<game::GLevelPaths> paths = loadPaths("scenes/BgTrafficPaths.xml");
    for (const char* group : {"Path", "Bike", "Clouds"}) {
        const core::array<RefPtr<game::GLevelPath>> routes = paths->getPathsOfGroup(NameId(group));
        EXPECT_GE(routes.size(), 1u) << "the group " << group;
        // Two points make the shortest line; a single point gives a node no direction to move in.
        for (u32 i = 0; i < routes.size(); ++i)
            EXPECT_GE(routes[i]->getPoints().size(), 2u) << "a path of " << group << " that a node can move along";
    }
    // Pedestrian paths are kept apart from the named groups, so the loop above does not reach
    // them.
    ASSERT_GE(paths->getPedestrianPaths().size(), 1u);
    for (u32 i = 0; i < paths->getPedestrianPaths().size(); ++i)
        EXPECT_GE(paths->getPedestrianPaths()[i]->getPoints().size(), 2u);
}
