// The scene files of the content against what the game's code looks up in
// them: the named children each screen keeps, of the class it keeps them
// as, the states the code plays on them, the templates it asks for, and
// every reference inside the files (classes, included files, pictures,
// fonts, sound cues, templates, texts, property names).
//
// The files are read twice: as element trees, for the references, and
// through the engine's scene processor, which builds the node trees the
// game gets, with the engine's and the game's registered classes. Node
// classes not built yet are read as stand-ins that keep their class name;
// as the real classes are registered they take over.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/app/GameClasses.h"
#include "game/app/LoadingSteps.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <utility>

using namespace engine;
using namespace enginetest;

namespace {

// ---- Classes: each one's base and the properties it adds ------------------------

struct ClassInfo {
    const char* name;
    // The direct base by name, or null for BaseNode, where the walks up the chain end. The base
    // needs a row of its own: a name that is not in the table ends the walk there.
    const char* base;
    // Only what the class adds to its base. The inherited names are found through the base's row,
    // so repeating them here is not needed.
    std::vector<const char*> properties;
};

// The table is the tests' own record of which classes and properties a file may use. A class or
// property added to the game has to be added here too, or the reference test reports each file
// that uses it. The position of a row matters as well: createStandIn takes its class name by
// index.
const std::vector<ClassInfo>& classes()
{
    // Built at the first call and then kept, so the pointers classInfo hands out into it stay
    // valid.
    static const std::vector<ClassInfo> table = {
        {"BaseNode", nullptr, {"Name", "Position", "Rotation", "Scale", "Bounds", "PivotPoint", "TintColor", "Visible",
                               "DefaultState", "CanBeHit", "ChildrenClipped"}},
        {"ControlNode", "BaseNode", {"DefaultFocusObject", "DefaultFocusObjectName", "NavLeftObjectName", "NavRightObjectName",
                                     "NavDownObjectName", "NavUpObjectName", "TemplateName", "Enabled", "PressMode",
                                     "WantFocus", "IsFocusOnHover", "HoverTrack"}},
        {"SceneNode", "ControlNode", {}},
        {"TabSceneNode", "SceneNode", {"TabsCount", "ActiveTabIndex", "HideTabButtonOnSelect"}},
        {"MessageBoxNode", "SceneNode", {}},
        {"ButtonNode", "ControlNode", {"Text", "Image"}},
        {"CheckBoxNode", "ButtonNode", {"IsChecked"}},
        {"BackButtonNode", "ButtonNode", {}},
        {"EditNode", "ControlNode", {"Text", "MaxTextLength", "InputMask"}},
        {"ListNode", "ControlNode", {"SelectedItem", "TopItem", "ItemsCount", "Circular", "Orientation",
                                     "IsSelectWhileListingOn", "Strings"}},
        {"SliderNode", "ControlNode", {"MinValue", "MaxValue", "Value", "DeltaValue", "KnobType"}},
        {"ProgressBarNode", "ControlNode", {"MinValue", "MaxValue", "Value", "KnobType"}},
        {"SpriteNode", "BaseNode", {"ImageStretchX", "ImageStretchY", "ImagePivotPoint", "WrapType", "FlipX", "FlipY",
                                    "BlendType", "AtlasTexture"}},
        {"NineGridSpriteNode", "BaseNode", {"AtlasTexture", "TopLeftDelta", "BottomRightDelta"}},
        {"TextNode", "BaseNode", {"Kerning", "FontScale", "TextHAlign", "TextVAlign", "WordWrap", "Text", "Font"}},
        {"SoundNode", "BaseNode", {"SoundCueName", "Play", "FadeOutTime"}},
        {"SpawnerNode", "BaseNode", {"ObjTemplate", "Enabled", "IsSpawnedObjectGhost", "ObjectsSpawnStartDelayRange",
                                     "ObjectsPerSecRange", "ObjectsLifeTimeRange", "ObjectsXDeltaRange", "ObjectsYDeltaRange",
                                     "ObjectsRotationDeltaRange", "ObjectsProperties"}},
        {"TemplateCollectionNode", "BaseNode", {}},
        // the game's classes that the front end's files use
        {"GBaseSceneNode", "SceneNode", {}},
        {"GLogosScene", "GBaseSceneNode", {}},
        {"GIntroScene", "GBaseSceneNode", {}},
        {"GMainMenuScene", "GBaseSceneNode", {}},
        {"GSelectPlayerScene", "GBaseSceneNode", {}},
        {"GSelectPlayerInputNameScene", "GBaseSceneNode", {}},
        {"GOptionsScene", "GBaseSceneNode", {}},
        {"GQuitConfirmationScene", "GBaseSceneNode", {}},
        {"GWindowModeWarningScene", "GBaseSceneNode", {}},
        {"GInGameMenuScene", "GBaseSceneNode", {}},
        {"GHelpScene", "GBaseSceneNode", {}},
        {"GCreditsScene", "GBaseSceneNode", {}},
        {"GComicsScene", "GBaseSceneNode", {}},
        {"GAchievementsScene", "GBaseSceneNode", {}},
        {"GAchievementUnlockedScene", "GBaseSceneNode", {}},
        {"GGamePlayScene", "GBaseSceneNode", {}},
        {"GLevelCompletedScene", "GBaseSceneNode", {}},
        {"GLevelObjectivesScene", "GBaseSceneNode", {}},
        {"GGamePlayScene", "GBaseSceneNode", {}},
        {"GRectangleNode", "BaseNode", {"BorderColor", "FillColor"}},
        {"GCounterTextNode", "TextNode", {"StartValue", "EndValue", "CountingTime", "StartCounting", "LifeTime",
                                          "ValueDisplayMode"}},
        {"GEllipseProgressBarNode", "ControlNode", {"MinValue", "MaxValue", "Value", "FillColor", "MaxVerticesCount"}},
        {"GEllipseSectorNode", "BaseNode", {"FillColor", "Angle1", "Angle2", "MaxVerticesCount"}},
        {"GPolygonNode", "BaseNode", {"VisibleInGame"}},
        {"GTwoSpritesProgressBarNode", "ControlNode", {"MinValue", "MaxValue", "Value", "AtlasTexture1", "AtlasTexture2"}},
        {"GPathMovableNode", "BaseNode", {}},
        {"GMainMenuCarNode", "GPathMovableNode", {"InitialVelocityRange"}},
        {"GMainMenuBikeNode", "GPathMovableNode", {"InitialVelocityRange"}},
        {"GMainMenuCloudNode", "GPathMovableNode", {"InitialVelocityRange"}},
        {"GMainMenuPedestrianNode", "GPathMovableNode", {"InitialVelocityRange"}},
        // the level's ambient movers
        {"GPedestrianNode", "GPathMovableNode", {}},
        {"GBirdNode", "GPathMovableNode", {}},
        {"GTextTrailNode", "GPathMovableNode", {}},
        {"GCircularBirdNode", "BaseNode", {"BirdTemplateID", "Ellipse1Size", "Ellipse2Size", "AngularVelocity1",
                                           "AngularVelocity2"}},
        {"GBaloonNode", "BaseNode", {"WidthRange", "XVelocityRange", "YVelocityRange", "YAccelRange", "YAccelTimeRange",
                                     "LifeTime"}},
        {"GSpiralMovableNode", "BaseNode", {"RRange", "RVelocityRange", "RotVelocityRange", "AngleRange",
                                            "AngleVelocityRange", "LifeTime"}},
        {"GOnceSpawnerNode", "BaseNode", {"ObjTemplateIDs", "ObjState", "ShowLevelPercent"}},
        {"GLakeWaveNode", "BaseNode", {"StarBlinkRange", "Velocity", "LifeTime"}},
        {"GCarNode", "BaseNode", {}},
        {"GFireworkNode", "BaseNode", {"VelocityXRange", "VelocityYRange", "Acceleration", "MoveTimeRange"}},
        {"GPicEffectNode", "BaseNode", {"AnimTime", "WidthRange", "YVelocityRange", "YAccelRange", "YAccelTimeRange",
                                        "LifeTime"}},
        {"GHOHintParticlesNode", "BaseNode", {"ConfigurationFilename", "Enabled", "AtlasTexture"}},
        {"GWeatherParticlesNode", "BaseNode", {"ConfigurationFilename", "Enabled", "AtlasTexture"}},
        {"GShieldStarNode", "BaseNode", {"Accel1StartTimeRange", "Accel1EndTimeRange", "Accel2StartTimeRange",
                                         "Accel2EndTimeRange", "VelocityAngleRange", "VelocityRange", "Accel1Range",
                                         "Accel2Range", "AngleRange", "AngularVelocityRange", "LifeTime"}},
        {"GShieldEffectNode", "BaseNode", {"Area1Rect1Size", "Area1Rect2Size", "Area2RectSize", "VelocityRange",
                                           "VelocityPower", "MovingTime", "DisappearWaitTime", "DisappearTime"}},
        {"GGameShieldEffect", "BaseNode", {"EllipseSizeX", "EllipseSizeY", "AngularVelocity"}},
        {"GSelectGridNode", "BaseNode", {"GridColor", "FillColor", "CellSize"}},
        {"GSelfDestructNode", "BaseNode", {"ListenToChildrens", "DestructStateName"}},
        // the map and the headquarters
        {"GMapScene", "GBaseSceneNode", {}},
        {"GHeadquartersScene", "GBaseSceneNode", {}},
        {"GShopScene", "GBaseSceneNode", {}},
        {"GShopButton", "ButtonNode", {"UpgradeName"}},
        {"GMapLocationButton", "ButtonNode", {"AssociatedLevelName"}},
        {"GMapCloudNode", "BaseNode", {"TexturePath", "AtlasTexture", "EllipseSizeX", "EllipseSizeY", "AngularVelocity", "Angle"}},
        // the level and its places
        {"GGameLevelScene", "SceneNode", {}},
        {"GBuildingNode", "ControlNode", {"IsOwnedByThePlayer", "LuckinessType"}},
    };
    return table;
}

// Gives the row of a class, or null for a name that is not in the table, the empty name included.
// Callers use the null both as the answer for an unknown class and as the end of a walk up the
// bases.
const ClassInfo* classInfo(const std::string& name)
{
    // A plain search from the top, so the first row of a name is the one used.
    for (const ClassInfo& info : classes())
        if (name == info.name)
            return &info;
    return nullptr;
}

// Answers by names in the table alone, without a node, so it serves element trees as well as built
// nodes. A class counts as its own kind. GMapLocationButton asked for ControlNode goes
// GMapLocationButton, ButtonNode, ControlNode and gives true. An unknown class is of no kind, not
// even its own.
bool isKindOf(const std::string& className, const std::string& kind)
{
    // The null base is tested before the lookup because classInfo takes a std::string, which must
    // not be made from a null pointer.
    for (const ClassInfo* info = classInfo(className); info; info = info->base ? classInfo(info->base) : nullptr)
        if (kind == info->name)
            return true;
    return false;
}

// Searches the class and then its bases. Text on a CheckBoxNode is not among that row's own
// properties (IsChecked), but is found one step up in ButtonNode. An unknown class has no
// properties, so each one it carries is reported along with the class itself.
bool hasProperty(const std::string& className, const std::string& property)
{
    for (const ClassInfo* info = classInfo(className); info; info = info->base ? classInfo(info->base) : nullptr)
        for (const char* name : info->properties)
            if (property == name)
                return true;
    return false;
}

// The type ids of the engine's classes that the code looks nodes up as.
const std::map<std::string, u32>& engineTypeIds()
{
    // Holds engine classes only. A kind that is missing here, such as GCounterTextNode, is checked
    // by its name in the table and not by a type id.
    static const std::map<std::string, u32> ids = {
        {"BaseNode", ENT_BASE_NODE},          {"TextNode", ENT_TEXT_NODE},
        {"SpriteNode", ENT_SPRITE_NODE},      {"NineGridSpriteNode", ENT_NINE_GRID_SPRITE_NODE},
        {"ControlNode", ENT_CONTROL_NODE},    {"SceneNode", ENT_SCENE_NODE},
        {"TabSceneNode", ENT_TAB_SCENE_NODE}, {"ButtonNode", ENT_BUTTON_NODE},
        {"BackButtonNode", ENT_BACK_BUTTON_NODE}, {"CheckBoxNode", ENT_CHECK_BOX_NODE},
        {"EditNode", ENT_EDIT_NODE},          {"ListNode", ENT_LIST_NODE},
        {"ProgressBarNode", ENT_PROGRESS_BAR_NODE}, {"SliderNode", ENT_SLIDER_NODE},
        {"SoundNode", ENT_SOUND_NODE},        {"SpawnerNode", ENT_SPAWNER_NODE},
    };
    return ids;
}

// ---- Stand-ins for the classes not registered yet -------------------------------

// Stand-ins (StandInNode) of the names of the table.
template <size_t I>
BaseNode* createStandIn(const ContentId& id)
{
    // The factory is given a plain function per class, and such a function cannot carry a name
    // with it. The index is therefore a template argument, giving one function for each row. It
    // must not be called for an index past the end of the table; registerStandIns keeps those out.
    return new StandInNode(id, nullptr, nullptr, classes()[I].name);
}

// Expands to one conditional registration for each index, in rising order. With 128 indexes, a
// table of N rows registers 0 to N-1, and for the rest the void() branch does nothing. The size
// has to be tested at run time because the table is a vector, while the indexes are fixed at
// compile time.
template <size_t... I>
void registerStandIns(NodeFactory& factory, std::index_sequence<I...>)
{
    // The factory keeps the first creator of a name: the real classes,
    // registered before, stay.
    ((I < classes().size() ? factory.registerNodeClass(widen(classes()[I].name), &createStandIn<I>) : void()), ...);
}

// Room for every class of the table; the stand-ins past its end are not
// registered.
constexpr size_t MaxClassCount = 128;

NodeFactory& factory()
{
    NodeFactory& nodes = gameNodeFactory();
    EXPECT_LE(classes().size(), MaxClassCount);
    registerStandIns(nodes, std::make_index_sequence<MaxClassCount>());
    return nodes;
}

// Whether the engine or the game builds the class (it is registered).
bool isBuilt(const std::string& className)
{
    static RefPtr<NodeFactory> real = [] {
        RefPtr<NodeFactory> nodes(new NodeFactory());
        registerEngineClasses(*nodes);
        game::registerStartUpClasses(*nodes);
        game::registerGameClasses(*nodes);
        return nodes;
    }();
    // The answer comes from making a node and looking whether there is one. The RefPtr takes the
    // node over and releases it at the end of the statement.
    return RefPtr<BaseNode>(real->createNode(widen(className.c_str()), ContentId())).get() != nullptr;
}

// ---- The content through the engine ---------------------------------------

struct Content : ContentOnDisk {
    Content() : ContentOnDisk(&factory()) { loadAllAtlases(); }
    RefPtr<BaseNode> load(const std::string& name)
    {
        // The caller shares ownership of the tree through the returned pointer and must keep it
        // while it uses raw node pointers into the tree. A scene that does not load gives null,
        // which the tests check first.
        return RefPtr<BaseNode>(content->getSceneNode(fromUtf8(name.data(), name.size())));
    }
};

// Copies the characters into a string of its own, so the result does not depend on the node's name
// object staying alive.
std::string nameOf(const BaseNode* node) { return node->getName().getString().c_str(); }

// ---- The element trees of the scene files -------------------------------

// One "SceneNode" element: class, properties, states and children, with
// included files read in place.
struct SceneElement {
    // The file the element is written in. For an included element this is the included file and
    // not the one that includes it, because relative references are resolved against it and the
    // choice of template collection depends on it.
    std::string file;
    // The class the element ends up with, after a ClassOverride has been applied.
    std::string type;
    // The kind is the tag of the value's element, such as atlasTexture or font. It tells the tests
    // which values are references to files and pictures.
    std::map<std::string, std::pair<std::string, std::string>> properties; // name -> kind, value
    // These point into the document of the SceneFile the element was read from, and are valid only
    // while that SceneFile lives. Copying a SceneElement copies the pointers, not the states.
    std::vector<const XmlElement*> states;
    // Held by value, so the tree of an included file is copied into each place that includes it.
    std::vector<SceneElement> children;
    // Empty for an element without a Name property.
    std::string name() const
    {
        const auto found = properties.find("Name");
        return found == properties.end() ? std::string() : found->second.second;
    }
    // Gives the value without its kind. A missing property and one with an empty value both give
    // the empty string, so a caller that must tell them apart has to look in properties.
    std::string property(const std::string& key) const
    {
        const auto found = properties.find(key);
        return found == properties.end() ? std::string() : found->second.second;
    }
};

// Kept behind a unique_ptr everywhere, so the document keeps its address when a list of files
// grows, and with it the state pointers of the root.
struct SceneFile {
    XmlElement document; // owns the elements the states point at
    SceneElement root;
};

// Declared ahead because the two readers call each other: a file reads its elements, and an
// element may include a file.
void readSceneElement(const XmlElement& element, const std::string& file, SceneElement& out, std::vector<std::unique_ptr<SceneFile>>& includes);

// Reads a scene file with the files it includes. The result owns its own document only; the
// documents of included files go to includes. The caller has to keep both for as long as it looks
// at states. The result is not null even when the file holds no scene node: the root is then left
// empty and the expectation reports it.
std::unique_ptr<SceneFile> readSceneFile(const std::string& name, std::vector<std::unique_ptr<SceneFile>>& includes)
{
    auto scene = std::make_unique<SceneFile>();
    // The document is put in its final place before the elements are read, because the states
    // recorded below are addresses inside it.
    scene->document = readContentXml(name);
    // The root is the first scene node found.
    const std::vector<const XmlElement*> roots = scene->document.all("SceneNode");
    EXPECT_FALSE(roots.empty()) << name << " holds a scene node";
    if (!roots.empty())
        readSceneElement(*roots[0], name, scene->root, includes);
    return scene;
}

// Fills out from one element and goes down into its children. The file is passed along so that
// each element knows what its relative paths start from; it changes only where another file is
// included.
void readSceneElement(const XmlElement& element, const std::string& file, SceneElement& out, std::vector<std::unique_ptr<SceneFile>>& includes)
{
    out.file = file;
    // A ClassOverride takes the place of Type, so the checks of class and properties are made
    // against the overriding class.
    out.type = element.attribute("ClassOverride").empty() ? element.attribute("Type") : element.attribute("ClassOverride");
    // The order of the sections in the file does not matter, and other child elements are skipped.
    for (const XmlElement& child : element.children) {
        if (child.name == "Properties") {
            // When a name is given twice, the later value replaces the earlier one.
            for (const XmlElement& value : child.children)
                out.properties[value.attribute("Name")] = {value.name, value.attribute("Value")};
        } else if (child.name == "States") {
            // Only the State elements directly under States define states. State elements nested
            // deeper belong to a state's own items and are looked at later, in the reference test.
            for (const XmlElement& state : child.children)
                if (state.name == "State")
                    out.states.push_back(&state);
        } else if (child.name == "SceneNode") {
            SceneElement node;
            // An element with a File attribute stands for the root of that file. Its other
            // attributes and its own contents are not read.
            if (!child.attribute("File").empty()) {
                // The path is relative to the including file. An include inside an included file
                // therefore starts from that inner file, since the name is handed on to
                // readSceneFile.
                const std::string included = resolveInside(file, child.attribute("File"));
                EXPECT_TRUE(contentExists(included)) << file << " includes " << included << ", which is not in the content";
                // A missing file is reported once above, and reading goes on. The node stays empty
                // but still takes its place among the children.
                if (contentExists(included)) {
                    // The argument is evaluated before the push, so files included further down
                    // are added first. If A includes B and B includes C, then C is pushed, then B,
                    // and back() on the next line is B.
                    includes.push_back(readSceneFile(included, includes));
                    // A copy of the tree. Its state pointers lead into the document that includes
                    // now owns.
                    node = includes.back()->root;
                }
            } else {
                readSceneElement(child, file, node, includes);
            }
            out.children.push_back(node);
        }
    }
}

// Visits a node before its children. At each visit path holds the ancestors from the root down,
// without the node itself, so its size is the depth: 0 for the root, 1 for a child of the root.
// The same vector is used all the way, so a visitor that wants to keep the path must copy it.
void walk(const SceneElement& node, const std::function<void(const SceneElement&, const std::vector<const SceneElement*>&)>& visit,
          std::vector<const SceneElement*>& path)
{
    visit(node, path);
    // Pushed after the visit, so that a node does not find itself among its own ancestors.
    path.push_back(&node);
    for (const SceneElement& child : node.children)
        walk(child, visit, path);
    // Takes back what was pushed, so the next sibling sees the right path and the caller's vector
    // is empty again once the walk from the root is over.
    path.pop_back();
}

// Collects the names the atlases give their pictures. A scene's relative picture path has to go
// through resolveInside before it is compared with them.
std::set<std::string> atlasPictures()
{
    std::set<std::string> names;
    // The 8 is the length of the prefix compared, which keeps other XML files, such as
    // configurations, out of the search.
    for (const std::string& atlas : contentFiles(".xml"))
        if (atlas.compare(0, 8, "atlases/") == 0) {
            // Kept in a variable because all() returns pointers into it. Calling all() on the
            // temporary in the loop's header would leave them dangling.
            const XmlElement collection = readContentXml(atlas);
            for (const XmlElement* t : collection.all("t"))
                names.insert(t->attribute("n"));
        }
    return names;
}

// ---- What the game's code looks up ------------------------------------------

// A node the code looks up: its path from the scene's root, where a step
// "Name" is a direct child, "Name@3" a node at most three levels below the
// step before, and "*Name" one anywhere below it; the class the code keeps
// it as; the states the code plays on it (some child of the node, or of its
// template, must animate each); and, with `children`, the class every
// child must have.
struct Lookup {
    // Steps are separated by slashes and taken from the root, whose own name is not part of the
    // path.
    std::string path;
    // The node may also be of a class derived from this one.
    std::string kind;
    // The default values of this member and the next let the table leave them out where a node is
    // looked up for its class alone.
    std::vector<std::string> states = {};
    std::string childrenKind = {};
};

// The expectations for one screen, as data. The first test runs the same checks over each of them,
// so covering another screen takes a row in lookupTable and no new code.
struct SceneLookups {
    std::string file;
    // Compared for equality, unlike the kinds of the lookups: a class derived from it would not
    // pass.
    std::string rootClass;
    std::vector<std::string> transitions; // states the scene manager plays on the scene
    std::vector<Lookup> lookups;
};

// Shortens the rows of screens that look their buttons up by name at any depth. HelpButton becomes
// the lookup with path *HelpButton and kind ButtonNode, with no states.
std::vector<Lookup> buttons(const std::vector<std::string>& names)
{
    std::vector<Lookup> found;
    for (const std::string& name : names)
        found.push_back({"*" + name, "ButtonNode"});
    return found;
}

// Returns a fresh table at each call. It is written out first and then extended by position, so
// the order of the rows matters: the comics of the first episode must stay last, and the main menu
// must stay at index 2.
std::vector<SceneLookups> lookupTable()
{
    std::vector<SceneLookups> table = {
        {"scenes/LogosScene.vscn", "GLogosScene", {}, {
            {"Scene", "BaseNode"},
            {"Scene/Logo1", "BaseNode", {"Swap"}}, {"Scene/Logo2", "BaseNode", {"Swap", "Swap0"}},
            {"Scene/Logo1/Bg", "GRectangleNode"}, {"Scene/Logo1/Logo", "SpriteNode"},
            {"Scene/Logo2/Bg", "GRectangleNode"}, {"Scene/Logo2/Logo", "SpriteNode"}}},
        {"scenes/IntroScene.vscn", "GIntroScene", {"NavToFirst", "NavTo", "NavFrom"}, {
            {"Scene", "BaseNode"}, {"Scene/ProgressBg", "BaseNode"}, {"Scene/Progress", "BaseNode"}}},
        {"scenes/MainMenuScene.vscn", "GMainMenuScene", {"NavTo", "NavFromSlide", "NavBackToSlide"}, {
            {"Scene_bubl", "BaseNode", {"NavBackToSlide"}}, {"Scene_bubl/WelcomeText", "TextNode"},
            {"Buttons", "BaseNode", {"NavBackToSlide"}},
            {"BgScene", "BaseNode"}, {"BgScene/ActiveBg", "BaseNode", {"Appear", "Disappear"}},
            {"BgScene/ActiveBg/BackButton", "ControlNode"}, {"BgScene/ActiveBg/ClipNode", "BaseNode", {"Scrolling"}},
            {"BgScene/Linet@3", "BaseNode", {"Hide", "Appear"}}, {"BgScene/Logo@2", "BaseNode", {"Hide", "Appear"}}}},
        {"scenes/SelectPlayerScene.vscn", "GSelectPlayerScene", {"NavTo", "NavBackFrom"}, {
            {"Scene", "BaseNode"}, {"Scene/PlayersList", "ListNode"},
            {"Scene/PlayerPicture", "SpriteNode", {"Pic1", "Pic2", "Pic3", "Pic4", "Pic5", "Pic6", "Hide"}},
            {"Scene/OkButton", "ControlNode"}, {"Scene/NewPlayerButton", "ControlNode"}, {"Scene/DeletePlayerButton", "ControlNode"}}},
        {"scenes/SelectPlayerInputNameScene.vscn", "GSelectPlayerInputNameScene", {"NavTo", "NavBackFrom"}, {
            {"Scene/NameEdit", "EditNode"}, {"Scene/OkButton", "ControlNode"}, {"Scene/TabScene", "TabSceneNode"},
            {"Scene/TabScene/Tab1", "BaseNode"}, {"Scene/TabScene/Tab2", "BaseNode"},
            {"Scene/TabScene/Tab1/ManButtons", "BaseNode", {}, "CheckBoxNode"},
            {"Scene/TabScene/Tab2/WomanButtons", "BaseNode", {}, "CheckBoxNode"},
            {"*CancelButton", "ButtonNode"}, {"*Tab1Button", "ButtonNode"}, {"*Tab2Button", "ButtonNode"}}},
        {"scenes/OptionsScene.vscn", "GOptionsScene", {"NavTo", "NavToSlide", "NavBackFrom", "NavBackFromSlide"}, {
            {"Scene/SoundSlider", "SliderNode"}, {"Scene/MusicSlider", "SliderNode"},
            {"Scene/MuteSoundButton", "ButtonNode"}, {"Scene/MuteMusicButton", "ButtonNode"},
            {"Scene/FullscreenButton", "ButtonNode"}, {"Scene/CursorButton", "ButtonNode"},
            {"Scene/TutorialButton", "ButtonNode"}, {"*BackButton", "ButtonNode"}}},
        {"scenes/QuitConfirmationScene.vscn", "GQuitConfirmationScene", {"NavTo", "NavBackFrom"}, {
            {"Scene", "SceneNode"}, {"Scene/InfoText", "TextNode"}, {"*YesButton", "ButtonNode"}, {"*NoButton", "ButtonNode"}}},
        {"scenes/WindowModeWarningScene.vscn", "GWindowModeWarningScene", {"NavTo", "NavFrom"}, {
            {"Scene/InfoText", "TextNode"}, {"*YesButton", "ButtonNode"}}},
        {"scenes/InGameMenuScene.vscn", "GInGameMenuScene", {"NavTo", "NavBackFrom"},
         buttons({"ResumeButton", "RestartButton", "OptionsButton", "HelpButton", "MainMenuButton", "ReturnToMapButton",
                  "ExitGameButton"})},
        {"scenes/HelpScene.vscn", "GHelpScene", {"NavTo", "NavBackFrom"}, {
            {"Scene/TabScene", "TabSceneNode"}, {"Scene/BackButton", "ButtonNode"}, {"Scene/NextButton", "ButtonNode"},
            {"*CloseButton", "ButtonNode"}}},
        {"scenes/CreditsScene.vscn", "GCreditsScene", {"NavTo", "NavBackFrom"}, {{"*BackButton", "ButtonNode"}}},
        {"scenes/LevelCompletedScene.vscn", "GLevelCompletedScene", {"NavTo", "NavFrom"}, {
            {"Scene", "BaseNode", {"Bronze", "Silver", "Gold"}}, {"Scene/LevelRating", "TextNode"},
            {"Scene/LevelIngameRating", "TextNode"}, {"Scene/NewItemsText", "TextNode"},
            {"Scene/UpgradeButtonsList", "ListNode"},
            {"Scene/LevelTime", "GCounterTextNode", {"MoneyBurst"}}, {"Scene/LevelScore", "GCounterTextNode", {"MoneyBurst"}},
            {"Scene/TotalRating", "GCounterTextNode", {"MoneyBurst"}}, {"Scene/TotalGameRank", "TextNode"},
            {"*OkButton", "ButtonNode"}}},
        {"scenes/LevelObjectivesScene.vscn", "GLevelObjectivesScene", {"NavTo", "NavBackFrom"}, {
            {"Scene/LevelText", "TextNode"}, {"Scene/Scores", "BaseNode", {"WithTime", "WithoutTime"}},
            {"Scene/Scores/TimeSilver", "TextNode"}, {"Scene/Scores/TimeGold", "TextNode"},
            {"Scene/Scores/MoneyBronze", "TextNode"}, {"Scene/Scores/MoneySilver", "TextNode"},
            {"Scene/Scores/MoneyGold", "TextNode"}, {"Scene/Scores/RatingBronze", "TextNode"},
            {"Scene/Scores/RatingSilver", "TextNode"}, {"Scene/Scores/RatingGold", "TextNode"},
            {"Scene/Goals", "BaseNode"}, {"Scene/Goals/Goal1/Text", "TextNode"}, {"Scene/Goals/Goal1/Icon", "SpriteNode"},
            {"Scene/Goals/Goal1/TaskText", "TextNode"}, {"Scene/Goals/Goal5/Text", "TextNode"},
            {"Scene/Goals/Goal5/Icon", "SpriteNode"}, {"Scene/Goals/Goal5/TaskText", "TextNode"},
            {"*OkButton", "ButtonNode"}}},
        {"scenes/AchievementsScene.vscn", "GAchievementsScene", {"NavTo", "NavBackFrom"}, {
            {"Scene/TabScene", "TabSceneNode"},
            {"Scene/TabScene/Tab1/AchievementsList", "ListNode"}, {"Scene/TabScene/Tab2/AchievementsList", "ListNode"},
            {"Scene/TabScene/Tab3/AchievementsList", "ListNode"}, {"Scene/EarnedText", "TextNode"},
            {"Scene/AchievementCell", "BaseNode"}, {"Scene/AchievementCell/Name", "TextNode"},
            {"Scene/AchievementCell/Description", "TextNode"}, {"Scene/AchievementCell/Progress", "TextNode"},
            {"Scene/AchievementCell/Image", "SpriteNode"}, {"Scene/AchievementCell/Locked", "SpriteNode"},
            {"Scene/TabScene/Tab2/NoneEarnedText", "TextNode"}, {"*BackButton", "ButtonNode"}}},
        {"scenes/AchievementUnlockedScene.vscn", "GAchievementUnlockedScene", {"NavTo", "NavBackFrom"}, {
            {"Scene/AchImage", "SpriteNode"}, {"Scene/AchName", "TextNode"}, {"Scene/AchDesc", "TextNode"},
            {"*OkButton", "ButtonNode"}}},
        {"scenes/MapNewScene.vscn", "GMapScene", {"NavTo", "NavFrom", "NavBackTo", "NavBackFrom"}, {
            {"Scene", "BaseNode"}, {"Scene/LocationButtons", "BaseNode", {}, "GMapLocationButton"},
            {"Scene/LocationButtons/Location1", "GMapLocationButton", {"Normal", "NormalHover", "Selected", "UnableHover"}},
            {"Scene/LocationButtons/Location1/LevelMarker", "ControlNode",
             {"Show", "Hide", "FirstPassed", "FirstEnabled", "Current", "CurrentHover", "Passed", "Locked", "NormalHover",
              "RatingBronze", "RatingSilver", "RatingGold"}},
            {"Scene/LocationButtons/Location1/Arrows", "BaseNode", {"Show", "Hide"}},
            {"Scene/LocationButtons/Location39/LevelMarker", "ControlNode"},
            {"Scene/ShopButton", "ButtonNode"}, {"Scene/ShopButton/NewItemMarkerShop", "BaseNode", {"FirstShow", "Hidden"}},
            {"Scene/HintNode", "BaseNode", {"level1", "level39"}},
            {"Scene/Clouds", "BaseNode"}, {"Scene/Clouds/Clouds7", "BaseNode", {"Appear", "Disappear"}},
            {"Scene/Clouds/Clouds15", "BaseNode", {"Appear", "Disappear"}},
            {"Scene/Clouds/Clouds23", "BaseNode", {"Appear", "Disappear"}},
            {"Scene/Clouds/Clouds31", "BaseNode", {"Appear", "Disappear"}},
            {"Scene/Clouds/HQClouds", "BaseNode", {"Appear", "Disappear"}},
            {"Scene/SettingsHitAreas", "BaseNode"}, {"Scene/HQButton", "ButtonNode"}, {"Scene/HQButton/Upgrades", "BaseNode"},
            {"Scene/PlayButton", "ButtonNode"}, {"Scene/MenuButton", "ButtonNode"}, {"Scene/SkipTutorialButton", "ButtonNode"}}},
        {"scenes/HeadquartersScene.vscn", "GHeadquartersScene", {"NavTo", "NavFrom", "NavBackFrom"}, {
            {"Scene", "BaseNode"}, {"Scene/Upgrades", "BaseNode"},
            {"Scene/Upgrades/up01", "BaseNode", {"CanBeBuy", "CanBeBuySelected", "Buy", "AlreadyBought"}},
            {"Scene/Upgrades/up01/HitArea", "BaseNode"},
            {"Scene/Upgrades/up01/up03", "BaseNode", {"CanBeBuy", "CanBeBuySelected", "Buy", "AlreadyBought"}},
            {"Scene/Upgrades/up02", "BaseNode", {"CanBeBuy", "CanBeBuySelected", "Buy", "AlreadyBought"}},
            {"Scene/Upgrades/up02/HitArea", "BaseNode"},
            {"Scene/RankLabel", "BaseNode"}, {"Scene/RankLabel/TotalRank", "TextNode", {"In", "Out"}},
            {"Scene/RankLabel/TotalRating", "GCounterTextNode"}, {"Scene/RankLabel/NextRank", "TextNode"},
            {"Scene/RankLabel/RankProgressBarEffect", "BaseNode", {"Anim"}},
            {"Scene/RankLabel/RankProgressBar", "BaseNode"}, {"Scene/RankLabel/RankProgressBar/ProgressBg", "BaseNode"},
            {"Scene/RankLabel/RankProgressBar/Progress", "BaseNode"},
            {"Scene/BackButton", "ButtonNode"}, {"Scene/SkipTutorialButton", "ButtonNode"}}},
        {"scenes/Comics/episode1/ComicsScene.vscn", "GComicsScene", {}, {
            {"SkipButton", "ButtonNode", {"Hide", "Appear", "Disappear"}}, {"Scene", "BaseNode", {"Anim"}}}},
    };
    // At this point back() is the row of the first comics. The lookups for the six users have to
    // be added before the copies for the later episodes are made, so that the copies carry them.
    table.back().lookups.push_back({"*User1", "BaseNode"});
    // Index 2 is the main menu, after the logos and the intro. A row inserted before it would send
    // these buttons to another screen's lookups.
    for (const char* button : {"QuitButton", "ChangePlayerButton", "NewGameButton", "CreditsButton", "OptionsButton", "AchievementsButton"})
        table[2].lookups.push_back({std::string("*") + button, "ButtonNode"});
    for (int i = 2; i <= 6; ++i)
        table.back().lookups.push_back({"*User" + std::to_string(i), "BaseNode"});
    // The comics of the later episodes are made as the first.
    for (int episode = 2; episode <= 5; ++episode) {
        // A copy in a variable of its own, because the push may move the rows. From the second
        // round on it is a copy of a copy, which differs in its file alone, and that is replaced
        // on the next line.
        SceneLookups later = table.back();
        later.file = "scenes/Comics/episode" + std::to_string(episode) + "/ComicsScene.vscn";
        table.push_back(later);
    }
    return table;
}

// The node at a lookup path, or null.
BaseNode* follow(BaseNode* root, const std::string& path)
{
    // Goes down from the root one step at a time. For BgScene/Linet@3 it first looks for a direct
    // child BgScene and then, below that, for Linet with depth 3. An empty path gives the root
    // itself.
    BaseNode* node = root;
    std::stringstream steps(path);
    std::string step;
    // The first step that finds nothing leaves node null and ends the loop, so later steps are not
    // looked up on a null node.
    while (node && std::getline(steps, step, '/')) {
        // A plain step means a direct child, so a node that moved one level deeper counts as
        // missing.
        s32 depth = 1;
        if (step[0] == '*') {
            // The value that lets findChild search at any depth.
            depth = -1;
            step.erase(0, 1);
        } else if (step.find('@') != std::string::npos) {
            // The number is read before the next line cuts it off. Linet@3 gives the depth 3 and
            // then the name Linet.
            depth = std::atoi(step.c_str() + step.find('@') + 1);
            step.erase(step.find('@'));
        }
        node = node->findChild(NameId(step.c_str()), depth);
    }
    return node;
}

// The element of the same node in the file's element tree (by the names on
// the path), for the template it names.
const SceneElement* elementAt(const SceneElement& root, const BaseNode* target, const BaseNode* sceneRoot)
{
    // Two trees describe one scene: the built nodes and the file's elements. There is no link
    // between them but the names, so the ancestors are gathered from the target up and then
    // followed down again through the elements.
    std::vector<const BaseNode*> chain;
    // Stops below the scene's root, which corresponds to the root element. For the root itself the
    // chain stays empty and the root element is returned.
    for (const BaseNode* node = target; node && node != sceneRoot; node = node->getParent())
        chain.insert(chain.begin(), node);
    const SceneElement* element = &root;
    // Where siblings share a name, the first one is followed. A node with no counterpart in the
    // file gives null, and the caller then goes on without a template.
    for (const BaseNode* node : chain) {
        const SceneElement* next = nullptr;
        for (const SceneElement& child : element->children)
            if (child.name() == nameOf(node)) {
                next = &child;
                break;
            }
        if (!next)
            return nullptr;
        element = next;
    }
    return element;
}

} // namespace

// Runs lookupTable against the built scenes. For each looked-up node it checks that it is there,
// then its class, its pages if it has tabs, its states and its children's class. A missing node is
// reported and passed over, while a scene that does not load ends the test.
TEST(SceneFilesContent, EveryScreenHasTheNodesStatesAndTemplatesTheCodeLooksUp)
{
    Content content;
    // Declared after the content, so the check at the end of the test reads what is logged from
    // here on, and not what the loading of the atlases logged.
    LogCapture log;
    // Holds the collection for the whole test. The pointer templates below and the nodes it gives
    // do not own anything.
    RefPtr<BaseNode> loadedTemplates = content.load("scenes/TemplateCollection.vscn");
    ASSERT_TRUE(loadedTemplates) << "the menus' template collection loads";
    // The class is made certain first because the static_cast that follows does not check it.
    ASSERT_EQ(classOf(loadedTemplates.get()), "TemplateCollectionNode");
    auto* templates = static_cast<TemplateCollectionNode*>(loadedTemplates.get());
    for (const char* used : {"MessageBox2Buttons", "MessageBox1Button", "Options_OnOffButtonGreen", "Options_OnOffButtonRed",
                             "HQRays"})
        EXPECT_TRUE(templates->getTemplate(NameId(used))) << "the code asks for the template " << used;
    for (const auto& [name, expected] : {std::pair<const char*, int>{"MessageBox2Buttons", 2}, {"MessageBox1Button", 1}}) {
        BaseNode* box = templates->getTemplate(NameId(name));
        // Its absence was already reported by the loop above, so it is only skipped here.
        if (!box)
            continue;
        EXPECT_TRUE(box->findChild(NameId("TitleText"), 1) && box->findChild(NameId("BodyText"), 1)) << name;
        int answers = 0;
        // Counted by hand because the answers share the name Button, and a search by name would
        // give just one of them. A child counts when both its name and its class fit.
        for (u32 i = 0; i < box->getChildCount(); ++i)
            answers += nameOf(box->getChild(i)) == "Button" && isKindOf(classOf(box->getChild(i)), "ButtonNode");
        EXPECT_EQ(answers, expected) << name << ": its answers";
    }
    // The results' list of new shop items: cards revealed one by one and
    // page buttons that show once all are.
    if (BaseNode* items = templates->getTemplate(NameId("LevelCompleted_NewItemsList"))) {
        // The states listed for each part are those it must animate itself; these checks have no
        // second place to look, as the lookups below have.
        const std::pair<const char*, std::vector<const char*>> parts[] = {
            {"Element", {"Hide", "Show"}}, {"PrevButton", {"Show"}}, {"NextButton", {"Show"}}};
        for (const auto& [part, states] : parts) {
            BaseNode* node = items->findChild(NameId(part), 1);
            ASSERT_TRUE(node) << "the new items' list has its " << part;
            for (const char* state : states)
                EXPECT_TRUE(animates(node, state)) << "the new items' " << part << " plays " << state;
        }
        // Both buttons were found in the loop above, which ends the test otherwise, so the nodes
        // looked up again here are not null.
        EXPECT_TRUE(isKindOf(classOf(items->findChild(NameId("PrevButton"), 1)), "ButtonNode"));
        EXPECT_TRUE(isKindOf(classOf(items->findChild(NameId("NextButton"), 1)), "ButtonNode"));
    } else {
        ADD_FAILURE() << "the results' list template LevelCompleted_NewItemsList is missing";
    }

    for (const SceneLookups& scene : lookupTable()) {
        // Adds the scene's file to the messages of the failures below, many of which name only the
        // path of the node.
        SCOPED_TRACE(scene.file);
        // Keeps the tree alive while follow gives raw pointers into it.
        RefPtr<BaseNode> root = content.load(scene.file);
        ASSERT_TRUE(root) << scene.file << " loads as a scene";
        EXPECT_EQ(classOf(root.get()), scene.rootClass) << "the class of the scene";
        if (isBuilt(scene.rootClass)) {
            EXPECT_FALSE(dynamic_cast<StandInNode*>(root.get())) << "the scene is read as the real " << scene.rootClass;
        }
        // Must live as long as file, which is why it is declared first and anew for each scene.
        std::vector<std::unique_ptr<SceneFile>> includes;
        const std::unique_ptr<SceneFile> file = readSceneFile(scene.file, includes);
        // The scene manager plays these on the scene itself, so they are looked for on the root,
        // without falling back on a template.
        for (const std::string& state : scene.transitions)
            EXPECT_TRUE(animates(root.get(), state)) << "the scene shows the change " << state;
        for (const Lookup& lookup : scene.lookups) {
            BaseNode* node = follow(root.get(), lookup.path);
            if (!node) {
                ADD_FAILURE() << scene.file << " has no node " << lookup.path;
                // The remaining checks need the node, but the other lookups of the scene can still
                // be made and reported in the same run.
                continue;
            }
            EXPECT_TRUE(isKindOf(classOf(node), lookup.kind))
                << lookup.path << " is a " << classOf(node) << ", where the code keeps a " << lookup.kind;
            // For engine kinds the node is also asked for its type id, which is what a cast in the
            // code depends on. The name alone would not show a wrong id.
            const auto engineClass = engineTypeIds().find(lookup.kind);
            if (engineClass != engineTypeIds().end()) {
                EXPECT_TRUE(node->isKindOf(engineClass->second)) << lookup.path << " is the engine's own " << lookup.kind;
            }
            if (TabSceneNode* tabs = nodeCast<TabSceneNode>(node)) {
                // Checked first, since a tab scene with a count of 0 would pass the loop over its
                // pages without a single check.
                EXPECT_GT(tabs->getTabsCount(), 0) << lookup.path;
                for (s32 i = 0; i < tabs->getTabsCount(); ++i)
                    EXPECT_TRUE(tabs->getTab(i)) << lookup.path << " has its page " << i + 1;
            }
            // The built node is not asked for the name of its template; the element of the file
            // has it. Without an element, or without the property, the name is empty and look is
            // null.
            const SceneElement* element = elementAt(file->root, node, root.get());
            const std::string templateName = element ? element->property("TemplateName") : std::string();
            BaseNode* look = templateName.empty() ? nullptr : templates->getTemplate(NameId(templateName.c_str()));
            // A control may take its look from a template, so a state counts when either the node
            // or the template animates it. Without a template the node has to do it alone.
            for (const std::string& state : lookup.states)
                EXPECT_TRUE(animates(node, state) || (look && animates(look, state)))
                    << lookup.path << " shows the state " << state;
            if (!lookup.childrenKind.empty()) {
                // Without this, a group that lost its children would pass, as the loop below would
                // have nothing to check.
                EXPECT_GT(node->getChildCount(), 0u) << lookup.path;
                for (u32 i = 0; i < node->getChildCount(); ++i)
                    EXPECT_TRUE(isKindOf(classOf(node->getChild(i)), lookup.childrenKind))
                        << lookup.path << "/" << nameOf(node->getChild(i)) << " is a " << lookup.childrenKind;
            }
        }
    }
    // The pictures of a new player: more than four, so that each tab has a
    // first choice (the second man and the second woman).
    RefPtr<BaseNode> input = content.load("scenes/SelectPlayerInputNameScene.vscn");
    ASSERT_TRUE(input);
    // The sum over both groups is what counts, however it is split between the tabs. A group that
    // is missing adds 0, so it shows in the comparison below.
    u32 pictures = 0;
    for (const char* group : {"Scene/TabScene/Tab1/ManButtons", "Scene/TabScene/Tab2/WomanButtons"})
        if (BaseNode* buttons = follow(input.get(), group))
            pictures += buttons->getChildCount();
    EXPECT_EQ(pictures, 6u) << "six player pictures, as the comics and the player list show";
    // Loading goes on after some errors, leaving them only in the log. Here they fail the test,
    // with the whole log as the message.
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}

// Works on element trees and not on built nodes, since the trees still hold what was written:
// class names, relative paths and property names. It first gathers everything that can be referred
// to, then walks each scene file and compares. Failures do not stop it, so one run lists all
// broken references it meets.
TEST(SceneFilesContent, EveryReferenceInsideTheFilesResolves)
{
    // Atlas pictures and loose PNG files go into one set, as a scene may name either in the same
    // way.
    std::set<std::string> pictures = atlasPictures(), cues, templateNames;
    for (const std::string& png : contentFiles(".png"))
        pictures.insert(png);
    cues = soundCues();
    // Shared by all files read in this test and declared before them. It only grows, so the state
    // pointers in the copied trees stay valid to the end.
    std::vector<std::unique_ptr<SceneFile>> includes;
    const std::unique_ptr<SceneFile> collection = readSceneFile("scenes/TemplateCollection.vscn", includes);
    // The values point into the children of the collection's root, which are not changed after
    // this, so the addresses hold.
    std::map<std::string, const SceneElement*> templates;
    for (const SceneElement& child : collection->root.children) {
        // emplace leaves an existing entry alone and returns false in second, which is how a name
        // used twice is noticed.
        EXPECT_TRUE(templates.emplace(child.name(), &child).second) << "the template " << child.name() << " is defined twice";
        templateNames.insert(child.name());
    }
    // The levels' files take their templates from the levels' collection.
    const std::unique_ptr<SceneFile> levelCollection = readSceneFile("levels/common/TemplateCollection.vscn", includes);
    // Kept apart from the menus' templates because both collections may use a name for different
    // things.
    std::map<std::string, const SceneElement*> levelTemplates;
    for (const SceneElement& child : levelCollection->root.children)
        levelTemplates.emplace(child.name(), &child);

    // Counts properties, not nodes or files.
    size_t checked = 0;
    // Included files are in this list as well. Such a file is checked once by itself and again in
    // each place that includes it, so one fault can be reported several times; the message names
    // the file it is written in.
    for (const std::string& name : contentFiles(".vscn")) {
        const std::unique_ptr<SceneFile> scene = readSceneFile(name, includes);
        std::vector<const SceneElement*> path;
        walk(scene->root, [&](const SceneElement& node, const std::vector<const SceneElement*>& parents) {
            // Uses the node's own file, so a fault inside an included file points there. A node
            // without a name is shown by its class.
            const std::string where = node.file + ": " + (node.name().empty() ? node.type : node.name());
            // A node left empty by a missing include has no class and is reported here too.
            EXPECT_TRUE(classInfo(node.type)) << where << " is of the unknown class " << node.type;
            for (const auto& [property, value] : node.properties) {
                EXPECT_TRUE(hasProperty(node.type, property)) << where << ": a " << node.type << " has no property " << property;
                const std::string& kind = value.first;
                // An empty value is allowed and means that the node has no picture set.
                if (kind == "atlasTexture" && !value.second.empty()) {
                    EXPECT_TRUE(pictures.count(resolveInside(node.file, value.second)))
                        << where << " shows " << resolveInside(node.file, value.second) << ", which no atlas or file holds";
                }
                // Fonts are files of their own, so they are looked for in the content and not
                // among the pictures.
                if (kind == "font") {
                    EXPECT_TRUE(contentExists(resolveInside(node.file, value.second))) << where << ": no font " << value.second;
                }
                ++checked;
            }
            if (!node.property("SoundCueName").empty()) {
                EXPECT_TRUE(cues.count(node.property("SoundCueName"))) << where << ": no sound cue " << node.property("SoundCueName");
            }
            const std::string templateName = node.property("TemplateName");
            if (!templateName.empty()) {
                // The choice follows the file the node is written in, by the first 7 characters: a
                // node in levels/level1/ uses the levels' collection, one in scenes/ the menus'.
                // Looking in both would accept a name that only the other collection has.
                const auto& named = node.file.compare(0, 7, "levels/") == 0 ? levelTemplates : templates;
                const auto found = named.find(templateName);
                if (found == named.end()) {
                    ADD_FAILURE() << where << " asks for the template " << templateName << ", which the collection lacks";
                } else {
                    // The parts each control binds by name in its template.
                    std::set<std::string> parts;
                    // Direct children only; a part lying deeper in the template does not count.
                    for (const SceneElement& part : found->second->children)
                        parts.insert(part.name());
                    // The kinds are tested with isKindOf, so classes derived from a control have
                    // to meet its needs as well.
                    if (isKindOf(node.type, "ListNode")) {
                        EXPECT_TRUE(parts.count("Element")) << templateName << " gives a list its element";
                    }
                    if (isKindOf(node.type, "SliderNode")) {
                        EXPECT_TRUE(parts.count("SlidingArea") && parts.count("Knob")) << templateName << " gives a slider its knob";
                    }
                    if (isKindOf(node.type, "EditNode")) {
                        EXPECT_TRUE(parts.count("Text")) << templateName << " gives an edit field its text";
                    }
                    // A button needs the part only when it has a text to show, so a template for
                    // picture buttons may leave it out. Check boxes fall under this as well, being
                    // buttons in the table.
                    if (isKindOf(node.type, "ButtonNode") && !node.property("Text").empty()) {
                        EXPECT_TRUE(parts.count("Text")) << templateName << " shows the text of " << where;
                    }
                }
            }
            // The property lists template names separated by semicolons: A;B gives A and then B. A
            // node without the property gives an empty stream, and the loop does not run.
            std::stringstream objects(node.property("ObjTemplate"));
            for (std::string object; std::getline(objects, object, ';');) {
                EXPECT_TRUE(templateNames.count(object)) << where << " spawns the template " << object << ", which the collection lacks";
                // A street mover finds the main menu as its 5th ancestor: the
                // spawner stands 4 levels below the scene.
                if (templates.count(object) && isKindOf(templates.at(object)->type, "GPathMovableNode")) {
                    // The parents include the scene's root. Four of them mean root, two or more
                    // plain levels counted as three, and then the spawner at level 4; what it
                    // spawns lies one level lower, at 5.
                    EXPECT_EQ(parents.size(), 4u) << where << " spawns movers 5 levels below the scene";
                }
            }
            // A bicycle is placed in the file directly and not spawned, so it stands itself where
            // a spawner would: with four ancestors, the fourth is the scene's root.
            if (node.type == "GMainMenuBikeNode") {
                EXPECT_EQ(parents.size(), 4u) << where << ": a bicycle finds the main menu as its 4th ancestor";
            }
            // A state can be passed on to direct children only, so these are the names allowed as
            // targets.
            std::set<std::string> childNames;
            for (const SceneElement& child : node.children)
                childNames.insert(child.name());
            for (const XmlElement* state : node.states) {
                // all() gives the state itself along with the State elements nested in it. The
                // outer one is the definition and is skipped; the nested ones name the children
                // that are to change state.
                for (const XmlElement* item : state->all("State")) {
                    if (item == state)
                        continue;
                    // A list separated by semicolons. Empty pieces are passed over, so A;;B names
                    // the two children A and B.
                    std::stringstream list(item->attribute("Children"));
                    for (std::string target; std::getline(list, target, ';');) {
                        if (!target.empty()) {
                            EXPECT_TRUE(childNames.count(target))
                                << where << ": the state " << state->attribute("Name") << " sets a state on " << target
                                << ", which is no child of it";
                        }
                    }
                }
                // The three kinds of items in a state that can set or animate properties; they are
                // read in the same way.
                for (const char* itemKind : {"StartAnimator", "Animator", "EndAnimator"})
                    for (const XmlElement* item : state->all(itemKind))
                        for (const XmlElement& value : item->children) {
                            // Empty for elements without a Name, which the branch below leaves
                            // out.
                            const std::string property = value.attribute("Name");
                            // Here the animated properties are only listed by name; their values
                            // are in the key frames. The names still have to belong to the class
                            // of the node.
                            if (value.name == "Properties") {
                                for (const XmlElement& animated : value.children)
                                    EXPECT_TRUE(hasProperty(node.type, animated.attribute("Name")))
                                        << where << " animates " << animated.attribute("Name") << ", which a " << node.type << " lacks";
                            } else if (value.name != "KeyFrame" && value.name != "State" && !property.empty()) {
                                // What is left are values set directly. KeyFrame and State
                                // elements are left out, since their attributes do not name a
                                // property of this node.
                                EXPECT_TRUE(hasProperty(node.type, property))
                                    << where << " sets " << property << ", which a " << node.type << " lacks";
                                // States can change the picture, so a reference may be broken even
                                // when the node's own properties are right.
                                if (value.name == "atlasTexture") {
                                    EXPECT_TRUE(pictures.count(resolveInside(node.file, value.attribute("Value"))))
                                        << where << ": no picture " << value.attribute("Value");
                                }
                                if (property == "SoundCueName") {
                                    EXPECT_TRUE(cues.count(value.attribute("Value"))) << where << ": no cue " << value.attribute("Value");
                                }
                            }
                        }
            }
        }, path);
    }
    // Shows that the walk really reached the content. If no scene files were found, the loops
    // above would pass with nothing checked.
    EXPECT_GT(checked, 1000u);
}

namespace {

// The lowest and highest depth of the nodes of a tree (the sum of the z of
// the positions from the root down; the scenes neither rotate nor scale in
// depth).
void depthRange(const BaseNode* node, f32 above, f32& low, f32& high)
{
    // Positions are relative to the parent, so the depths add up on the way down: a root at 10
    // with a child at 5 puts the child at 15.
    const f32 z = above + node->getPosition().Z;
    // low and high are only ever widened, so the caller has to start low above and high below any
    // real depth. The node itself counts, whether it is visible or not.
    low = std::min(low, z);
    high = std::max(high, z);
    for (u32 i = 0; i < node->getChildCount(); ++i)
        depthRange(node->getChild(i), z, low, high);
}

} // namespace

// For each pair, the lowest node of the dialog must lie above the highest node of the scene below.
// This carries over through chains: the name input lies above the player selection, which lies
// above the main menu, so the name input lies above the main menu too without a pair of its own.
TEST(SceneFilesContent, EveryDialogLiesAboveTheScenesItOpensOver)
{
    // The render pass orders the items of all shown scenes by depth alone.
    Content content;
    // Each scene with the dialogs opened directly over it. A dialog that can be opened from
    // several scenes is listed under each of them.
    const std::pair<const char*, std::vector<const char*>> opened[] = {
        {"scenes/MainMenuScene.vscn",
         {"scenes/QuitConfirmationScene.vscn", "scenes/WindowModeWarningScene.vscn", "scenes/CreditsScene.vscn",
          "scenes/OptionsScene.vscn", "scenes/AchievementsScene.vscn", "scenes/SelectPlayerScene.vscn"}},
        {"scenes/SelectPlayerScene.vscn", {"scenes/SelectPlayerInputNameScene.vscn"}},
        {"scenes/OptionsScene.vscn", {"scenes/WindowModeWarningScene.vscn"}},
        {"scenes/InGameMenuScene.vscn",
         {"scenes/OptionsScene.vscn", "scenes/HelpScene.vscn", "scenes/QuitConfirmationScene.vscn"}},
    };
    for (const auto& [below, dialogs] : opened) {
        RefPtr<BaseNode> lower = content.load(below);
        ASSERT_TRUE(lower) << below;
        // Starting values outside any real depth, so the first node visited replaces both.
        f32 lowest = 1e9f, highest = -1e9f;
        depthRange(lower.get(), 0.f, lowest, highest);
        for (const char* dialog : dialogs) {
            RefPtr<BaseNode> upper = content.load(dialog);
            ASSERT_TRUE(upper) << dialog;
            f32 low = 1e9f, high = -1e9f;
            depthRange(upper.get(), 0.f, low, high);
            // Equal depths fail, since their order would then not be settled by depth. With a
            // scene reaching up to 50, a dialog starting at 50 fails and one starting at 51
            // passes.
            EXPECT_GT(low, highest) << dialog << " lies above " << below;
        }
    }
}

// Looks for plain nodes with a control anywhere below them. With BaseNode A holding BaseNode B
// holding a button, both A and B are reported, as each of them would stop the mouse.
TEST(SceneFilesContent, EveryNodeThatHoldsControlsPassesTheMouseOnToThem)
{
    // Input reaches a node's children only through nodes that take it:
    // controls (and the scenes and tabs built on them).
    std::vector<std::unique_ptr<SceneFile>> includes;
    // Included trees are part of the node that includes them, so a plain node is also reported for
    // controls that come from another file.
    for (const std::string& name : contentFiles(".vscn")) {
        if (name == "scenes/TemplateCollection.vscn")
            continue; // templates are copied into a control's own root
        const std::unique_ptr<SceneFile> scene = readSceneFile(name, includes);
        // A std::function because the lambda calls itself, through the reference it captures. It
        // looks at what lies below the node and not at the node, and stops at the first control
        // found.
        std::function<bool(const SceneElement&)> holdsControl = [&](const SceneElement& node) {
            for (const SceneElement& child : node.children)
                if (isKindOf(child.type, "ControlNode") || holdsControl(child))
                    return true;
            return false;
        };
        std::vector<const SceneElement*> path;
        walk(scene->root, [&](const SceneElement& node, const std::vector<const SceneElement*>&) {
            // Compares the exact class and does not use isKindOf, since almost everything, the
            // controls included, derives from BaseNode.
            if (node.type == "BaseNode") {
                EXPECT_FALSE(holdsControl(node)) << node.file << ": " << node.name()
                                                 << " holds controls but, as a plain node, keeps the mouse from them";
            }
        }, path);
    }
}

// Builds the set of pictures that are held and compares it with each picture the collection's
// templates name. A failure is mended by moving the picture to one of these atlases or by adding
// its atlas to the held ones.
TEST(SceneFilesContent, TheMainCollectionShowsOnlyPicturesHeldForTheWholeRun)
{
    // The main template collection is read again at every screen's loading,
    // after the atlases of the screen before have gone: every picture its
    // templates name, in their properties and in their states' animators,
    // is in the common atlas or in one of those loaded and held before it.
    std::set<std::string> held;
    std::vector<std::string> atlases = {"atlases/Common.xml"};
    // The list is taken from the game's own loading code, so the test follows when that list
    // changes.
    for (const wchar_t* atlas : game::MainCollectionAtlases)
        atlases.push_back(toUtf8(atlas));
    // A missing atlas is reported by name here. Its pictures are then missing from the set, and
    // the templates using them are reported too.
    for (const std::string& atlas : atlases) {
        EXPECT_TRUE(contentExists(atlas)) << atlas;
        const XmlElement collection = readContentXml(atlas);
        for (const XmlElement* t : collection.all("t"))
            held.insert(t->attribute("n"));
    }
    std::vector<std::unique_ptr<SceneFile>> includes;
    const std::unique_ptr<SceneFile> collection = readSceneFile("scenes/TemplateCollection.vscn", includes);
    // Counts the pictures that were really compared; empty values are left out of it.
    size_t named = 0;
    // Shared by the three places a picture can be named: a property, a value set in a state and a
    // key frame. The path is resolved against the node's own file, as a template may be included
    // from another folder.
    const auto expectHeld = [&](const SceneElement& node, const std::string& value) {
        if (value.empty())
            return;
        ++named;
        const std::string picture = resolveInside(node.file, value);
        EXPECT_TRUE(held.count(picture)) << node.file << ": " << node.name() << " shows " << picture
                                         << ", which no atlas held for the run holds";
    };
    std::vector<const SceneElement*> path;
    walk(collection->root, [&](const SceneElement& node, const std::vector<const SceneElement*>&) {
        for (const auto& [property, value] : node.properties)
            if (value.first == "atlasTexture")
                expectHeld(node, value.second);
        for (const XmlElement* state : node.states)
            for (const char* itemKind : {"StartAnimator", "Animator", "EndAnimator"})
                for (const XmlElement* item : state->all(itemKind)) {
                    // Starts anew for each item, since whether key frames hold pictures depends on
                    // the item's own list of properties.
                    bool pictures = false;
                    for (const XmlElement& value : item->children) {
                        if (value.name == "atlasTexture")
                            expectHeld(node, value.attribute("Value"));
                        // The list has to come before the key frames in the file, because the flag
                        // is consulted as they are read. It stays set once a picture is among the
                        // animated properties.
                        if (value.name == "Properties")
                            for (const XmlElement& animated : value.children)
                                pictures = pictures || animated.name == "atlasTexture";
                        // Without the flag the value could be a number or a colour, which must not
                        // be taken for a path. An item that animates a picture over two key frames
                        // adds two to the count, if neither value is empty.
                        if (value.name == "KeyFrame" && pictures)
                            expectHeld(node, value.attribute("Value0"));
                    }
                }
    }, path);
    // Guards against a pass with little or nothing compared, for example when the collection was
    // read as an empty tree.
    EXPECT_GT(named, 200u);
}
