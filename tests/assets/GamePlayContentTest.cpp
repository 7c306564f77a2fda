// What the gameplay screen's core looks up in the content: its frame and
// the nodes it moves in its scene file, the windows it opens, the music of
// every level's setting and the warning cues, the atlases the loading
// screen loads for a level, and the tip window's template.

#include "tests/assets/ContentFolder.h"

#include <gtest/gtest.h>

#include <set>

using namespace enginetest;

namespace {

// The property value of that name of a scene element, or "".
std::string property(const XmlElement& node, const std::string& name)
{
    // Looks only at the element's own "Properties" groups. Properties of nested scene elements are
    // not searched, so a child's "Name" is never taken for its parent's.
    for (const XmlElement& group : node.children)
        if (group.name == "Properties")
            for (const XmlElement& p : group.children)
                if (p.attribute("Name") == name)
                    return p.attribute("Value");
    // Callers cannot tell a missing property from one set to an empty value.
    return std::string();
}

// The direct child scene element of that Name, or null.
const XmlElement* child(const XmlElement* parent, const std::string& name)
{
    // Accepting null lets calls be nested: if "Scene" is missing, the search for "GameMenu" inside
    // it also gives null, and one check at the end is enough.
    if (!parent)
        return nullptr;
    // The first match wins. The pointer leads into the parent's own list, so the document read
    // from the file has to outlive it.
    for (const XmlElement& c : parent->children)
        if (c.name == "SceneNode" && property(c, "Name") == name)
            return &c;
    return nullptr;
}

} // namespace

TEST(GamePlayContent, TheScreenFileHoldsTheNodesItsCoreMoves)
{
    const XmlElement file = readContentXml("scenes/GamePlayScene.vscn");
    // Has to stop the test here, since the next line takes the first child.
    ASSERT_FALSE(file.children.empty());
    const XmlElement* screen = &file.children[0];
    EXPECT_EQ(screen->attribute("Type"), "GGamePlayScene");
    const XmlElement* menu = child(child(screen, "Scene"), "GameMenu");
    ASSERT_TRUE(menu) << "Scene/GameMenu";
    const XmlElement* cursor = child(menu, "Cursor");
    ASSERT_TRUE(cursor) << "the feature's pointer mark";
    // Values are compared as text, so a missing property fails too: it reads as "" and not
    // "false".
    EXPECT_EQ(property(*cursor, "Visible"), "false");
    const XmlElement* tabs = child(menu, "ActionsTabScene");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->attribute("Type"), "TabSceneNode");
    EXPECT_EQ(property(*tabs, "TabsCount"), "12");
    // The index counts from 0, so 8 is the ninth tab, the one named "Tab9" in the scene.
    EXPECT_EQ(property(*tabs, "ActiveTabIndex"), "8") << "the level's information first";
    for (const char* frame : {"TopBar", "DialPlate", "ActionPanel"})
        EXPECT_TRUE(child(menu, frame)) << frame;
}

TEST(GamePlayContent, TheWindowsItOpensAndTheSoundsItPlaysExist)
{
    for (const char* scene : {"scenes/LevelObjectivesScene.vscn", "scenes/InGameMenuScene.vscn"})
        EXPECT_TRUE(contentExists(scene)) << scene;

    const XmlElement pack = readContentXml("sounds/SoundPack.xml");
    // Looping cues are entered in both sets, so a name missing from the first is missing from the
    // second as well.
    std::set<std::string> cues;
    std::set<std::string> looping;
    for (const XmlElement* cue : pack.all("SoundCue")) {
        cues.insert(cue->attribute("Name"));
        if (cue->attribute("Loop") == "true")
            looping.insert(cue->attribute("Name"));
    }
    for (const char* cue : {"AlmostEnd", "TimeOver", "TutorialWindow", "MenuMusic"})
        EXPECT_TRUE(cues.count(cue)) << cue;
    EXPECT_TRUE(looping.count("AlmostEnd")) << "the warning sounds until the time is over";

    // The music of each level's setting.
    unsigned levels = 0;
    for (const std::string& name : contentFiles("LevelConfiguration.xml")) {
        ++levels;
        const XmlElement configuration = readContentXml(name);
        std::string setting;
        // If the name occurs more than once, the last value is the one used.
        for (const XmlElement* p : configuration.all("int"))
            if (p->attribute("Name") == "SettingIndex")
                setting = p->attribute("Value");
        // Without a number the lookup below would ask for the bare "GameMusicSetting". With "2" it
        // asks for "GameMusicSetting2".
        ASSERT_FALSE(setting.empty()) << name << " names its setting";
        EXPECT_TRUE(cues.count("GameMusicSetting" + setting)) << name << ": GameMusicSetting" << setting;
        EXPECT_TRUE(looping.count("GameMusicSetting" + setting)) << "a level's music loops";
    }
    // The loop checks nothing when no level configuration is found, so the count has to show that
    // it ran.
    EXPECT_GT(levels, 0u);
}

TEST(GamePlayContent, TheLevelsAtlasesAndTheScreensOwnAreInTheContent)
{
    // Only the presence of the files is checked here; they are not parsed.
    for (const char* atlas : {"atlases/Buildings.xml", "atlases/LevelInterface.xml", "atlases/Env1.xml",
                              "atlases/LevelEffects.xml", "atlases/LevelShield.xml", "atlases/Env2.xml",
                              "atlases/LevelTasks.xml", "atlases/Level1.xml", "atlases/GamePlay.xml"})
        EXPECT_TRUE(contentExists(atlas)) << atlas;
}

TEST(GamePlayContent, TheTipWindowHasTheTextAndTheSkipButtonItShowsAndHides)
{
    const XmlElement templates = readContentXml("scenes/TemplateCollection.vscn");
    ASSERT_FALSE(templates.children.empty());
    const XmlElement* window = child(&templates.children[0], "TutorialWindow");
    // A missing window skips the test and does not fail it. Once the window is there, its text and
    // its button are required.
    if (!window)
        GTEST_SKIP() << "the template collection has no tip window yet: the screen shows no tips";
    const XmlElement* text = child(window, "Text");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->attribute("Type"), "TextNode");
    EXPECT_TRUE(child(window, "SkipTutorialButton"));
}
