// The tutorials of the levels: each reads cleanly through the game's reader,
// names only places its level has, and has a text for every tag it shows.

#include "tests/assets/ContentFolder.h"

#include "game/simulation/GTutorialHints.h"

#include "engine/core/Dictionary.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// The names of the building places of a level scene: the GBuildingNode
// children of its "Buildings" control.
std::set<std::string> placeNames(const std::string& scene)
{
    // A set keeps one entry for a repeated name, so two places called alike would lower the count
    // that the level one test compares with 12.
    std::set<std::string> names;
    // The document stays in a local variable because the loop works with pointers to its elements.
    const XmlElement document = readContentXml(scene);
    for (const XmlElement* node : document.all("SceneNode")) {
        if (node->attribute("Type") != "GBuildingNode")
            continue;
        for (const XmlElement& part : node->children)
            if (part.name == "Properties")
                for (const XmlElement& value : part.children)
                    if (value.attribute("Name") == "Name")
                        names.insert(value.attribute("Value"));
    }
    return names;
}

// Gives the places an action names, whichever of the two classes that carry such a list it belongs
// to. Other actions give an empty result, so the caller can loop over it without asking for the
// class.
std::vector<NameId> placesOf(const game::GTutorialAction& action)
{
    std::vector<NameId> out;
    const core::array<NameId>* list = nullptr;
    // A dynamic_cast of a pointer gives null when the class does not match, which leads on to the
    // next case. A new action with place names needs a branch here, or its places go unchecked.
    if (const auto* buildings = dynamic_cast<const game::GTutorialActionBuildings*>(&action))
        list = &buildings->getPlaces();
    else if (const auto* request = dynamic_cast<const game::GTutorialActionRequest*>(&action))
        list = &request->getPlaceNames();
    if (list)
        for (u32 i = 0; i < list->size(); ++i)
            out.push_back((*list)[i]);
    return out;
}

// It returns a value and so can only use non-fatal checks. When the file does not open, the result
// is an empty dictionary and not null, since the callers dereference it at once.
RefPtr<Dictionary> gameDictionary()
{
    RefPtr<Dictionary> dictionary(new Dictionary());
    const std::string path = contentPath("strings/Dictionary.xml");
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file);
    if (!file)
        return dictionary;
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    EXPECT_TRUE(dictionary->load(reader.get()));
    return dictionary;
}

// A tag has a text when the lookup gives something other than the tag itself: an empty answer and
// "%Back%" for the tag "Back" both count as no text.
bool hasText(Dictionary& dictionary, const std::string& tag)
{
    const core::stringw shown = dictionary.getText(core::stringc(tag.c_str()));
    return !shown.empty() && shown != core::stringw(("%" + tag + "%").c_str());
}

// Reads the level's tutorial as the game does and checks that it names
// only the places given and has a text for every tag; the number of
// texts shown.
// The depth of the gameplay screen's menus (its "GameMenu" node): a hint's
// window behind it is covered by the bottom panel, buttons and all.
f32 gameMenuDepth()
{
    const XmlElement document = readContentXml("scenes/GamePlayScene.vscn");
    for (const XmlElement* node : document.all("SceneNode"))
        for (const XmlElement& part : node->children)
            if (part.name == "Properties") {
                bool menu = false;
                std::string position;
                // The properties are read to the end before deciding, since "Position" may stand
                // before or after "Name".
                for (const XmlElement& value : part.children) {
                    menu = menu || (value.attribute("Name") == "Name" && value.attribute("Value") == "GameMenu");
                    if (value.attribute("Name") == "Position")
                        position = value.attribute("Value");
                }
                if (menu) {
                    // The depth is the part after the last semicolon: "0;0;5" gives 5. A position
                    // without a semicolon, or none at all, gives 0.
                    const size_t last = position.rfind(';');
                    return last == std::string::npos ? 0.f : std::stof(position.substr(last + 1));
                }
            }
    // The failure is recorded without stopping the caller, which then compares its hints with a
    // depth of 0.
    ADD_FAILURE() << "the gameplay screen has no GameMenu";
    return 0.f;
}

// Returns how many dictionary tags the hints use, for the caller to compare with its own minimum;
// minimumHints applies to the number of hints alone. Each check is non-fatal, so one run reports
// all the faulty hints, and the traces name the file and the hint.
size_t checkTutorial(const std::string& file, const std::set<std::string>& places, Dictionary& dictionary,
                     u32 minimumHints)
{
    const f32 menuDepth = gameMenuDepth();
    SCOPED_TRACE(file);
    const std::string path = contentPath(file);
    RefPtr<game::GTutorialHintList> hints(new game::GTutorialHintList);
    expectReadsCleanly(path, [&](XmlReader* reader) { return hints->readXml(reader); });
    EXPECT_GE(hints->size(), minimumHints) << "a tutorial of the first steps";

    std::set<std::string> placesUsed;
    size_t texts = 0;
    for (u32 i = 0; i < hints->size(); ++i) {
        const game::GTutorialHint& hint = *hints->getHints()[i];
        SCOPED_TRACE("hint " + std::to_string(i));
        EXPECT_TRUE(!hint.getActions().empty()) << "every hint says when it is left";
        for (u32 a = 0; a < hint.getActions().size(); ++a)
            for (NameId place : placesOf(*hint.getActions()[a])) {
                const std::string name = place.getString().c_str();
                EXPECT_TRUE(places.count(name)) << "the tutorial names " << name << ", a place the level lacks";
                placesUsed.insert(name);
            }
        const core::stringc text = narrow(hint.getText());
        // A hint's text may hold several tags or none. A tag used by two hints counts twice.
        for (const std::string& tag : dictionaryTags(text.c_str())) {
            const core::stringw shown = dictionary.getText(core::stringc(tag.c_str()));
            // If the hint is just "%Tip%" and the lookup gives "%Tip%" back, the two are equal and
            // the tag counts as unknown.
            EXPECT_TRUE(!shown.empty() && shown != hint.getText()) << "%" << tag << "% has no text";
            ++texts;
        }
        if (hint.isMessageBox())
            EXPECT_FALSE(hint.getText().empty()) << "a message box has something to say";
        // Only a hint with a text is held to the depth rule; one without may lie at any depth.
        if (!hint.getText().empty())
            EXPECT_GT(hint.getPosition().Z, menuDepth) << "the window lies in front of the screen's menus";
    }
    // Guards the place check above, which would pass without comparing anything if no action named
    // a place.
    EXPECT_FALSE(placesUsed.empty()) << "the tutorial points at the level's places";
    return texts;
}

// The scene node children of a node, by their Name property.
std::string nodeName(const XmlElement& node)
{
    // Only the node's own "Properties" part is read. Nested scene nodes are not entered, so a
    // child's name is never taken for its parent's.
    for (const XmlElement& part : node.children)
        if (part.name == "Properties")
            for (const XmlElement& value : part.children)
                if (value.attribute("Name") == "Name")
                    return value.attribute("Value");
    return std::string();
}

// Reads one property the way nodeName reads the name. An absent property and one with an empty
// value both give an empty string.
std::string nodeProperty(const XmlElement& node, const std::string& property)
{
    for (const XmlElement& part : node.children)
        if (part.name == "Properties")
            for (const XmlElement& value : part.children)
                if (value.attribute("Name") == property)
                    return value.attribute("Value");
    return std::string();
}

// Searches one level only, so a node deeper in the tree does not count. The result points into the
// given element and is valid only while its document lives; null means there is no such child.
const XmlElement* directChild(const XmlElement& node, const std::string& name)
{
    for (const XmlElement& child : node.children)
        if (child.name == "SceneNode" && nodeName(child) == name)
            return &child;
    return nullptr;
}

// Looks at the node's own "States" part; a state that only a child has does not count.
bool hasState(const XmlElement& node, const std::string& state)
{
    for (const XmlElement& part : node.children)
        if (part.name == "States")
            for (const XmlElement& s : part.children)
                if (s.attribute("Name") == state)
                    return true;
    return false;
}

} // namespace

TEST(TutorialContent, LevelOneTeachesOnItsOwnPlacesWithKnownTexts)
{
    const std::set<std::string> places = placeNames("levels/level1/Level.vscn");
    ASSERT_EQ(places.size(), 12u) << "the level's twelve places";
    RefPtr<Dictionary> dictionary = gameDictionary();
    // The first 8 is the least number of hints, the second the least number of tags they show.
    EXPECT_GE(checkTutorial("levels/level1/Tutorial.xml", places, *dictionary, 8), 8u);
}

// The later levels are laid out with the first level's place names.
TEST(TutorialContent, LevelsTwoAndThreeTeachOnTheFirstLevelsPlaceNamesWithKnownTexts)
{
    const std::set<std::string> places = placeNames("levels/level1/Level.vscn");
    RefPtr<Dictionary> dictionary = gameDictionary();
    // Both files are checked against the same set of places, so a name that level one lacks fails
    // here as well.
    for (const char* file : {"levels/level2/Tutorial.xml", "levels/level3/Tutorial.xml"})
        EXPECT_GE(checkTutorial(file, places, *dictionary, 6), 6u) << file;
}

// Reads the scene file as plain XML, without making nodes, and follows the names from the root to
// the window, its text and its two buttons. Each lookup is fatal where the next step reads the
// element it found.
TEST(TutorialContent, TheMainTemplatesHoldTheWindowTheControllerBindsAndItsTextsExist)
{
    const XmlElement document = readContentXml("scenes/TemplateCollection.vscn");
    // The first scene node of the document is the collection itself; the templates are looked up
    // among its direct children.
    const XmlElement* root = document.all("SceneNode").front();
    ASSERT_TRUE(root);
    const XmlElement* window = directChild(*root, "TutorialWindow");
    ASSERT_TRUE(window) << "the template TutorialWindow";
    // A plain node passes no mouse event on: its buttons could never be
    // pressed.
    EXPECT_TRUE(window->attribute("Type") == "SceneNode" || window->attribute("Type") == "ControlNode")
        << window->attribute("Type");
    EXPECT_TRUE(directChild(*root, "TutorialArrow")) << "the template TutorialArrow";
    for (const char* state : {"NavTo", "NavFrom"})
        EXPECT_TRUE(hasState(*window, state)) << "the window's state " << state;

    const XmlElement* text = directChild(*window, "Text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->attribute("Type"), "TextNode");
    for (const char* state : {"Type1", "Type2"}) {
        EXPECT_TRUE(hasState(*text, state)) << state;
        // One child with the state is enough. Each of the two states is judged by itself, so
        // different children may serve them.
        bool shown = false;
        for (const XmlElement& child : text->children)
            shown = shown || (child.name == "SceneNode" && hasState(child, state));
        EXPECT_TRUE(shown) << "a child of the text plays " << state << " (setState plays the children)";
    }

    const XmlElement* skip = directChild(*window, "SkipTutorialButton");
    ASSERT_TRUE(skip);
    EXPECT_EQ(skip->attribute("Type"), "ButtonNode");
    EXPECT_TRUE(directChild(*skip, "bg"));
    EXPECT_TRUE(directChild(*skip, "HitArea"));
    // The skip button refers to its look by name: the value of its "TemplateName" must be another
    // template of the same collection.
    const XmlElement* link = directChild(*root, nodeProperty(*skip, "TemplateName"));
    ASSERT_TRUE(link) << "the skip button's template";
    const XmlElement* label = directChild(*link, "Text");
    ASSERT_TRUE(label) << "the label the skip link is fitted to";
    EXPECT_EQ(label->attribute("Type"), "TextNode");

    const XmlElement* button = directChild(*window, "Button");
    ASSERT_TRUE(button) << "without it no message can be acknowledged";
    EXPECT_EQ(button->attribute("Type"), "ButtonNode");

    RefPtr<Dictionary> dictionary = gameDictionary();
    for (const char* tag : {"GamePlay_SkipTipsBtn", "GamePlay_SkipTutorialBtn", "GamePlay_SkipTutorialMsg",
                            "GamePlay_TutorialContinue"})
        EXPECT_TRUE(hasText(*dictionary, tag)) << tag;
    // The button's text comes from the scene file, so its tags are taken from there; a text
    // without tags leaves nothing to look up.
    for (const std::string& tag : dictionaryTags(nodeProperty(*button, "Text")))
        EXPECT_TRUE(hasText(*dictionary, tag)) << tag;
}
