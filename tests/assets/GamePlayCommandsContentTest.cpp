// The names the gameplay screen's commands and its level end look up in
// the default content: the windows they open, the cues they play, the
// buttons of the screen's command bar and the child of a building's look
// that a build hides.

#include "tests/assets/ContentFolder.h"

#include "game/gameplay/GGamePlayScene.h"

#include <set>
#include <string>

using namespace enginetest;

namespace {

std::string narrow(const engine::core::stringw& text) { return engine::core::stringc(text.c_str()).c_str(); }

// The values of every node name ("string" property "Name") in the file.
std::set<std::string> nodeNames(const std::string& file)
{
    const XmlElement root = readContentXml(file);
    std::vector<const XmlElement*> strings;
    root.collect("string", strings);
    std::set<std::string> names;
    for (const XmlElement* s : strings)
        if (s->attribute("Name") == "Name")
            names.insert(s->attribute("Value"));
    return names;
}

} // namespace

TEST(GamePlayCommandsContent, EveryNameTheCommandsAndTheLevelEndLookUpExists)
{
    const game::GGamePlayScene::ContentNames names = game::GGamePlayScene::getCommandContentNames();
    ASSERT_FALSE(names.sceneFiles.empty());
    for (engine::u32 i = 0; i < names.sceneFiles.size(); ++i)
        EXPECT_TRUE(contentExists(narrow(names.sceneFiles[i]))) << narrow(names.sceneFiles[i]);

    std::set<std::string> cues;
    std::vector<const XmlElement*> cueElements;
    const XmlElement pack = readContentXml("sounds/SoundPack.xml");
    pack.collect("SoundCue", cueElements);
    for (const XmlElement* cue : cueElements)
        cues.insert(cue->attribute("Name"));
    for (engine::u32 i = 0; i < names.cues.size(); ++i)
        EXPECT_TRUE(cues.count(names.cues[i].getString().c_str())) << "the cue " << names.cues[i].getString().c_str();

    const std::set<std::string> screen = nodeNames("scenes/GamePlayScene.vscn");
    for (engine::u32 i = 0; i < names.commandBarButtons.size(); ++i)
        EXPECT_TRUE(screen.count(names.commandBarButtons[i].getString().c_str()))
            << "the screen's button " << names.commandBarButtons[i].getString().c_str();

    const std::set<std::string> levelTemplates = nodeNames("levels/common/TemplateCollection.vscn");
    for (engine::u32 i = 0; i < names.buildingChildren.size(); ++i)
        EXPECT_TRUE(levelTemplates.count(names.buildingChildren[i].getString().c_str()))
            << "the buildings' child " << names.buildingChildren[i].getString().c_str();
}
