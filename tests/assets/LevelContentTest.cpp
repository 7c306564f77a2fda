// Level 1 of the default content and the level's task templates against
// what the level, its tasks and its walkers look up by name: the places of
// the scene (named after their groups of bus routes, reaching the fronts
// of their lots) and the configuration that names them; the layers the
// level keeps; the walkers three levels below the level, where they look
// for its footpaths; every template a task clones, of the kind it keeps it
// as, with the states it plays and the states it waits for, which must end;
// the cues and the texts the level asks for by name.
//
// The level's own class is read as a stand-in that keeps its class name
// where the game does not register it.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/level/GBuildingNode.h"
#include "game/nodes/GOnceSpawnerNode.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelPaths.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// Reads the content files from disk and fails where a name used in one of them has no counterpart
// in another, in three tests that share no state. Lookups through the helpers below give null for
// a missing name or a wrong kind, so a gap becomes a failed expectation. ASSERT stands mostly
// where later lines dereference or cast the result, and it ends the whole test; EXPECT notes the
// failure and goes on. The first two tests finish by searching the captured log for errors.
constexpr u32 PathMovable = game::GCI_PATH_MOVABLE_NODE, BuildingNode = game::GCI_BUILDING_NODE,
              PedestrianNode = game::GCI_PEDESTRIAN_NODE;

// The states a direction of the helicopter goes through while it unloads.
const char* const UnloadingStates[] = {"_BeforeUnloading", "_Unloading", "_AfterUnloading"};
// The diagonal headings. The helicopter has a state for each, the same name with each unloading
// suffix makes its unloading states, and the cargo template needs the four plain names too.
const char* const Headings[] = {"RightUp", "RightDown", "LeftUp", "LeftDown"};
const char* const Directions[] = {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"};

NodeFactory& factory() { return levelNodeFactory(); }

// Copies the characters into a string of its own, so the result does not depend on how long the
// engine's string lives.
std::string text(NameId id) { return id.getString().c_str(); }

// Played on the node itself (playStateAnimator).
bool animatesItself(const BaseNode* node, const char* state) { return node->getStateAnimator(NameId(state)); }

// A state a task waits for must end: no animation of the node or of a
// descendant loops (a key that jumps back, or a state that goes on to one).
bool ends(const BaseNode* node, const char* state)
{
    // A node without this state counts as ended, so a misspelt state name would pass here. Callers
    // therefore pair ends() with a check that the state or its item exists.
    if (const Animator* animator = node->getStateAnimator(NameId(state))) {
        // An id of -1 is the one value taken as no following state. Naming any state to go on to
        // fails, even one that would itself end.
        if (animator->getNextState().getId() != -1)
            return false;
        // Only key-frame items are looked into; an item of another type passes. A key with g of 0
        // or more counts as a jump, so a jump to key 0 is caught as well.
        for (u32 k = 0; k < animator->getItemCount(); ++k)
            if (const auto* keys = dynamic_cast<const KeyFrame*>(animator->getItem(k)))
                for (u32 j = 0; j < keys->getKeys().size(); ++j)
                    if (keys->getKeys()[j].g >= 0)
                        return false;
    }
    // Children are asked for the same state name, down to the leaves, so one looping grandchild is
    // enough to fail the whole template.
    for (u32 i = 0; i < node->getChildCount(); ++i)
        if (!ends(node->getChild(i), state))
            return false;
    return true;
}

// The key-frame item of the node's own state with that name.
const KeyFrame* itemOf(const BaseNode* node, const char* state, const char* item)
{
    const Animator* animator = node->getStateAnimator(NameId(state));
    // Null stands for three cases alike: no such state, no such item in it, or an item that is not
    // a KeyFrame. Descendants are not searched.
    return animator ? dynamic_cast<const KeyFrame*>(animator->findAnimator(NameId(item))) : nullptr;
}

// Holds the template scene for as long as a test uses the raw pointers that get() hands out, so it
// should outlive them.
struct Collection {
    // A scene that does not load leaves root null without a failure here. The lookups then give
    // null, and the expectations on the single templates report it.
    explicit Collection(ContentOnDisk& content)
        : root(content.content->getSceneNode(L"levels/common/TemplateCollection.vscn"))
    {
    }
    const BaseNode* get(const char* name) const
    {
        // The kind is checked before the cast, so a root of another class behaves like a
        // collection without the template.
        return root && root->isKindOf(ENT_TEMPLATE_COLLECTION_NODE)
                   ? static_cast<TemplateCollectionNode*>(root.get())->getTemplate(NameId(name))
                   : nullptr;
    }
    RefPtr<BaseNode> root;
};

// Gives back an object even when the file cannot be opened: the failure is recorded under the
// file's name, and the caller goes on with paths into which nothing was loaded.
RefPtr<game::GLevelPaths> loadPaths(const std::string& name)
{
    RefPtr<game::GLevelPaths> paths(new game::GLevelPaths());
    const std::string path = contentPath(name);
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file) << name;
    if (file) {
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        paths->load(reader.get());
    }
    return paths;
}

// The result of load() is an expectation too, so a catalogue that cannot be read fails here as
// well as in the lookups of single buildings.
RefPtr<game::GBuildingsConfiguration> loadCatalogue()
{
    RefPtr<game::GBuildingsConfiguration> catalogue(new game::GBuildingsConfiguration());
    const std::string path = contentPath("levels/common/BuildingsConfiguration.xml");
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file);
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    EXPECT_TRUE(catalogue->load(reader.get()));
    return catalogue;
}

// Cuts a list at its semicolons and drops empty pieces: "Place1;;Place2;" gives Place1 and Place2,
// and an empty list gives nothing. Spaces are kept, so they would become part of a name.
std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size()) {
        // Without a further semicolon find() gives npos, which min() brings down to the list's
        // size. This also keeps end + 1 from wrapping round to 0 and starting the list again. For
        // "A;B" the ends are 1 and 3, and the loop stops with at at 4.
        const size_t end = std::min(list.find(';', at), list.size());
        if (end > at)
            out.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

} // namespace

// Walks the scene once, collecting the names of the places, then holds the paths, the
// configuration and the spawners against what it collected. The order matters: the sets have to be
// full before the requests are checked.
TEST(LevelContent, LevelOneHoldsItsPlacesLayersAndWalkersAsItsPathsAndConfigurationNameThem)
{
    ContentOnDisk content(&factory());
    content.loadAllAtlases();
    // The templates load before the log capture starts, so the error check at the end of this test
    // is about what follows, the level's scene first of all. The next test has the order reversed.
    const Collection templates(content);
    LogCapture log;
    RefPtr<BaseNode> level(content.content->getSceneNode(L"levels/level1/Level.vscn"));
    ASSERT_TRUE(level) << "level 1's scene loads";
    EXPECT_TRUE(level->isKindOf(ENT_SCENE_NODE));
    EXPECT_TRUE(classOf(level.get()) == "GGameLevelScene" || classOf(level.get()) == "SceneNode") << classOf(level.get());

    const BaseNode* buildings = level->findChild(NameId("Buildings"), 1);
    ASSERT_TRUE(buildings && buildings->isKindOf(ENT_CONTROL_NODE)) << "the places lie in a control named Buildings";
    EXPECT_TRUE(level->findChild(NameId("CargosNode"), 1)) << "the vehicles' layer";
    EXPECT_FALSE(level->findChild(NameId("Pedestrians"), 1)) << "the level hides a layer of that name";

    const RefPtr<game::GLevelPaths> paths = loadPaths("levels/level1/LevelPaths.xml");
    const RefPtr<game::GBuildingsConfiguration> catalogue = loadCatalogue();
    // placeNames gathers every place, for the counts after the loop; forSale gathers those the
    // player does not own, the only ones a request may offer.
    std::set<std::string> placeNames, forSale;
    bool lucky = false, unlucky = false;
    for (u32 i = 0; i < buildings->getChildCount(); ++i) {
        // The cast on the next line relies on this check, so a child of another kind ends the test
        // instead of being read as a place.
        ASSERT_TRUE(buildings->getChild(i)->isKindOf(BuildingNode)) << "every child of Buildings is a place";
        const auto* place = static_cast<const game::GBuildingNode*>(buildings->getChild(i));
        const std::string name = text(place->getName());
        SCOPED_TRACE(name);
        // The first child must be Place1 and the twelfth Place12. Moving a place within the scene
        // therefore means renaming it, along with its group of routes and any request that names
        // it.
        EXPECT_EQ(name, "Place" + std::to_string(i + 1)) << "places are numbered in their order";
        placeNames.insert(name);
        const core::stringc templateName = place->getTemplateName().getString();
        EXPECT_TRUE(catalogue->findBuilding(NameId(templateName.c_str()))) << "the catalogue describes " << templateName.c_str();
        EXPECT_TRUE(templates.get(templateName.c_str())) << "the template " << templateName.c_str();
        const bool owned = place->isOwned();
        // An equality, so it fails both ways: for an owned lot that already has a building and for
        // an empty lot that belongs to a neighbour.
        EXPECT_EQ(owned, templateName == "BuildingPlace") << "the player owns the empty lots, neighbours the buildings";
        if (!owned)
            forSale.insert(name);
        // A luck of 1 marks a lucky lot and -1 an unlucky one. The flags only ever turn on, so one
        // lot of each sort anywhere in the level is enough.
        const s32 luck = place->getLuckinessType();
        lucky = lucky || luck == 1;
        unlucky = unlucky || luck == -1;
        // The place's routes end at the front of its lot.
        const core::vector3df at = place->getPosition();
        // The place's own name is the key of the group; nothing else ties a route to its lot.
        const core::array<RefPtr<game::GLevelPath>> routes = paths->getPathsOfGroup(place->getName());
        EXPECT_GE(routes.size(), 1u) << "the buses have a route to the place";
        for (u32 r = 0; r < routes.size(); ++r) {
            const core::array<game::PathPoint>& points = routes[r]->getPoints();
            // Must come before the last point is read: the size is unsigned, so size() - 1 of an
            // empty route would be a huge index.
            ASSERT_GE(points.size(), 2u) << "a route a bus can drive";
            const game::PathPoint& end = points[points.size() - 1];
            // The lot is taken as 140 by 60 from the place's position, edges included. A place at
            // 200, 300 accepts an end with x from 200 to 340 and y from 300 to 360.
            EXPECT_TRUE(end.x >= at.X && end.x <= at.X + 140.f && end.y >= at.Y && end.y <= at.Y + 60.f)
                << "route " << r << " ends at " << end.x << ", " << end.y << ", off the lot at " << at.X << ", " << at.Y;
            // Only the horizontal position counts: a route that starts above or below the screen
            // with x between 0 and 1024 fails, as does one at exactly 0 or 1024.
            EXPECT_TRUE(points[0].x < 0.f || points[0].x > 1024.f) << "route " << r << " starts off screen";
        }
        // The whole lot has to fit, so x may go from 0 to 884 and y from 130 to 708.
        EXPECT_TRUE(at.X >= 0.f && at.X + 140.f <= 1024.f && at.Y >= 130.f && at.Y + 60.f <= 768.f) << "on screen";
    }
    // A repeated name would shrink the set. Together with the numbering check in the loop this
    // pins the places to Place1 up to Place12.
    EXPECT_EQ(placeNames.size(), 12u) << "two rows of six places";
    EXPECT_TRUE(lucky && unlucky) << "a lucky and an unlucky lot";
    // With twelve places this is thirteen groups. A group left behind after a place was renamed or
    // removed breaks the count, even though no place looks it up.
    EXPECT_EQ(paths->getGroupCount(), placeNames.size() + 1) << "a group of routes for each place, and the traffic's";
    EXPECT_GE(paths->getPathsOfGroup(NameId("NeutralCar")).size(), 2u) << "traffic both ways";
    EXPECT_GE(paths->getPedestrianPaths().size(), 2u) << "footpaths for the walkers";

    // The configuration's requests and goals name places and kinds there are.
    const XmlElement configuration = readContentXml("levels/level1/LevelConfiguration.xml");
    // Every name in the list is checked by itself, and an empty list asks for nothing. A name
    // fails both when no such place exists and when the player already owns it.
    for (const XmlElement* event : configuration.all("Event"))
        for (const std::string& name : split(event->attribute("PlaceNames")))
            EXPECT_TRUE(forSale.count(name)) << "a request offers the neighbours' building on " << name;
    for (const XmlElement* value : configuration.all("bool")) {
        if (value->attribute("Name") == "IsBuildingPlaceLuckinessOn") {
            EXPECT_EQ(value->attribute("Value"), "true") << "the level shows the luck of its lucky and unlucky lots";
        }
    }
    // The settings are elements named after their type and told apart by their Name attribute, so
    // the others are skipped.
    for (const XmlElement* value : configuration.all("string")) {
        if (value->attribute("Name") != "AvailableBuildingsForBuild")
            continue;
        for (const std::string& kind : split(value->attribute("Value")))
            EXPECT_TRUE(templates.get(kind.c_str())) << "the level builds " << kind;
    }

    // A walker looks three parents up for the level: the spawners' clones
    // are their children, so the spawners lie in a direct child of the level.
    u32 walkers = 0;
    // Looks at the level's grandchildren and no deeper. From a walker the parents are the spawner,
    // the layer and the level, so a spawner nested one step further down would not be counted.
    for (u32 i = 0; i < level->getChildCount(); ++i) {
        const BaseNode* layer = level->getChild(i);
        for (u32 j = 0; j < layer->getChildCount(); ++j) {
            if (classOf(layer->getChild(j)) != "GOnceSpawnerNode")
                continue;
            const auto* spawner = static_cast<const game::GOnceSpawnerNode*>(layer->getChild(j));
            const std::vector<std::string> names = split(spawner->getObjTemplateIDs().c_str());
            EXPECT_FALSE(names.empty()) << text(spawner->getName());
            bool walking = false;
            for (const std::string& name : names) {
                const BaseNode* cloned = templates.get(name.c_str());
                EXPECT_TRUE(cloned) << text(spawner->getName()) << " spawns " << name;
                // One pedestrian among the spawner's templates is enough. A template that is
                // missing has failed already and adds nothing here.
                walking = walking || (cloned && cloned->isKindOf(PedestrianNode));
            }
            // Adds at most 1 for a spawner, however many walkers it names, and nothing when its
            // show percentage is below 100. The four walkers asked for below are thus four such
            // spawners.
            walkers += walking && spawner->getShowLevelPercent() >= 100;
        }
    }
    EXPECT_GE(walkers, 4u) << "walkers spawned where they find the level's footpaths";
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}

// Asks of each template only what its task needs: a state that is merely played has to exist,
// while one that is waited for also has to end, since a loop there would hold the task up for
// good.
TEST(LevelContent, EveryTaskTemplateHasTheKindPartsAndStatesItsTaskPlaysAndWaitsFor)
{
    ContentOnDisk content(&factory());
    content.loadAllAtlases();
    // Starts before the collection is loaded, so errors from reading the templates count in the
    // check at the end.
    LogCapture log;
    const Collection templates(content);
    ASSERT_TRUE(templates.root) << "the levels' template collection loads";

    // The helicopter: its flight states move it by a two-key "Mover"; each
    // heading has its three unloading states, which end; it lets go of its
    // crate and the crate's shadow.
    const BaseNode* helicopter = templates.get("Helicopter");
    ASSERT_TRUE(helicopter && helicopter->isKindOf(PathMovable)) << "the helicopter is a path mover";
    for (const char* flight : {"MovingTo", "MovingFrom"}) {
        // The Mover has to be in the helicopter's own state; one on a child would not be found by
        // itemOf().
        const KeyFrame* mover = itemOf(helicopter, flight, "Mover");
        EXPECT_TRUE(mover && mover->getKeys().size() == 2) << flight << " moves the helicopter by a two-key Mover";
        EXPECT_TRUE(ends(helicopter, flight)) << flight;
    }
    for (const char* heading : Headings) {
        EXPECT_TRUE(animates(helicopter, heading)) << heading;
        for (const char* unloading : UnloadingStates) {
            // Joins heading and suffix, as in "RightUp" and "_Unloading" giving
            // "RightUp_Unloading". Four headings with three suffixes make twelve states.
            const std::string state = std::string(heading) + unloading;
            EXPECT_TRUE(animates(helicopter, state.c_str()) && ends(helicopter, state.c_str())) << state;
        }
    }
    for (const char* part : {"Cargo", "CargoShadow"})
        EXPECT_TRUE(helicopter->findChild(NameId(part), -1)) << "the helicopter carries its " << part;

    // The buses turn with the road and fade out as they pull in.
    for (const char* name : {"Bus", "Bus2", "Bus3"}) {
        const BaseNode* bus = templates.get(name);
        ASSERT_TRUE(bus && bus->isKindOf(PathMovable)) << name << " is a path mover";
        EXPECT_TRUE(animatesItself(bus, "MovingTo")) << name;
        // Only MovingFrom has to end; MovingTo just has to be there. Both must sit on the bus
        // itself, not on a child.
        EXPECT_TRUE(animatesItself(bus, "MovingFrom") && ends(bus, "MovingFrom")) << name << " leaves when told";
        for (const char* direction : Directions)
            EXPECT_TRUE(animates(bus, direction)) << name << " heading " << direction;
    }

    // The site plays its stages; those its task waits for end.
    const BaseNode* site = templates.get("Construction");
    ASSERT_TRUE(site) << "the construction site";
    for (const char* stage : {"PreBuild1", "PreBuild2", "PreBuild3", "PostBuild1", "PostBuild2", "PostBuild3"})
        EXPECT_TRUE(animates(site, stage) && ends(site, stage)) << stage;
    // These three may loop, so nothing is asked about their end, unlike the numbered stages before
    // and after the building.
    for (const char* stage : {"Build", "Working", "End"})
        EXPECT_TRUE(animates(site, stage)) << stage;
    const BaseNode* bar = site->findChild(NameId("ProgressBar"), 1);
    EXPECT_TRUE(bar && bar->isKindOf(ENT_BASE_PROGRESS_BAR_NODE)) << "the site's progress bar";

    const BaseNode* selector = templates.get("ConstructionSelector");
    EXPECT_TRUE(selector && selector->isKindOf(ENT_SPRITE_NODE) && animatesItself(selector, "Focus"))
        << "the site's selector is a sprite that plays Focus";
    // The selector was only expected above, not asserted, so it is tested for null again and the
    // remaining templates are still checked when it is missing.
    for (const char* state : {"Normal", "FocusHover", "NormalHover"})
        EXPECT_TRUE(selector && animatesItself(selector, state)) << "the selector follows the building's " << state;
    const BaseNode* cargo = templates.get("Cargo");
    ASSERT_TRUE(cargo) << "the site's cargo";
    for (const char* heading : Headings)
        EXPECT_TRUE(animates(cargo, heading)) << "the cargo comes in " << heading;
    const BaseNode* progress = templates.get("ProgressBarOverBuilding");
    EXPECT_TRUE(progress && progress->isKindOf(ENT_BASE_PROGRESS_BAR_NODE)) << "the progress bar over a building";
    const BaseNode* star = templates.get("LevelStarEffect");
    EXPECT_TRUE(star && animates(star, "Activate") && ends(star, "Activate")) << "the level star plays Activate and ends";
    for (const char* name : {"Cloud1", "Cloud2", "Cloud3"}) {
        const BaseNode* cloud = templates.get(name);
        EXPECT_TRUE(cloud && cloud->isKindOf(PathMovable) && cloud->getChildCount() > 0) << name << " is a path mover that shows";
    }
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}

// Compares names written in the code with the sound pack and the dictionary, then adds the tags
// that the scores and upgrades files bring along, so a new rank or upgrade is covered without a
// change here.
TEST(LevelContent, TheCuesAndTextsTheLevelAsksForExist)
{
    std::set<std::string> cues;
    const XmlElement pack = readContentXml("sounds/SoundPack.xml");
    for (const XmlElement* cue : pack.all("SoundCue")) {
        cues.insert(cue->attribute("Name"));
        // Goes through the sounds of every cue in the pack, not just the cues named below, so a
        // stray file name fails wherever it stands.
        for (const XmlElement* sound : cue->all("Sound"))
            EXPECT_TRUE(contentExists("sounds/" + sound->attribute("Filename"))) << sound->attribute("Filename");
    }
    for (const char* cue : {"DisableBuildingBroken", "InstantBuildingUpgrade", "Helicopter", "Bus", "Income",
                            "MaterialsDelivered", "WorkersTrained", "Destroying"})
        EXPECT_TRUE(cues.count(cue)) << "the sound pack plays " << cue;

    RefPtr<Dictionary> dictionary = contentDictionary();
    ASSERT_TRUE(dictionary) << "the content's dictionary loads";
    const auto textOf = [&](const std::string& tag) { return toUtf8(dictionary->getText(tag.c_str())); };
    // A tag counts as missing when its text is empty or is just the tag between percent signs:
    // "%Obj_Income%" for Obj_Income is no text.
    const auto known = [&](const std::string& tag) {
        const std::string found = textOf(tag);
        return !found.empty() && found != "%" + tag + "%";
    };
    EXPECT_NE(textOf("GamePlay_LEVEL").find("#p"), std::string::npos) << "the level's number goes into GamePlay_LEVEL";
    std::vector<std::string> tags = {"GamePlay_CompleteBlocked1Hint", "GamePlay_CompleteBlocked2Hint",
                                     "GamePlay_CompleteBlocked3Hint", "GamePlay_CompleteHintMoney",
                                     "GamePlay_CompleteHintIncome",   "GamePlay_CompleteHintWorkers",
                                     "GamePlay_CompleteHintGuests",   "GamePlay_CompleteHintRating",
                                     "Obj_Income",                    "Obj_IncomeFull",
                                     "Obj_Workers",                   "Obj_HaveGuests",
                                     "Obj_Rating",                    "Briffings_Build",
                                     "Briffings_Destroy",             "Briffings_Buy",
                                     "Briffings_Sell",                "Briffings_Own",
                                     "Briffings_OnLevel",             "Briffings_UniqUpgrade"};
    // These tags are in the list above as well; there they only need a text, here the text must
    // also have room for the number.
    for (const char* formatted : {"Obj_Income", "Obj_Workers", "Obj_HaveGuests", "Obj_Rating"})
        EXPECT_NE(textOf(formatted).find("#p"), std::string::npos) << formatted << " shows the goal's number";
    const XmlElement scores = readContentXml("levels/common/LevelScores.xml");
    for (const XmlElement* rank : scores.all("Rank"))
        tags.push_back(rank->attribute("Name"));
    const XmlElement upgrades = readContentXml("levels/common/UpgradesConfiguration.xml");
    for (const XmlElement* upgrade : upgrades.all("Upgrade"))
        for (const XmlElement* name : upgrade->all("Name"))
            tags.push_back(name->attribute("Value"));
    // The list starts with 20 tags, so the two files must add at least 11. Without this, files
    // read as empty would pass, as the loop below would have nothing of theirs to check.
    EXPECT_GT(tags.size(), 30u) << "the ranks and the upgrades are named";
    for (const std::string& tag : tags)
        EXPECT_TRUE(known(tag)) << "the dictionary has a text for " << tag;
}
