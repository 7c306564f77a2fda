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
    std::set<std::string> names;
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

std::vector<NameId> placesOf(const game::GTutorialAction& action)
{
    std::vector<NameId> out;
    const core::array<NameId>* list = nullptr;
    if (const auto* buildings = dynamic_cast<const game::GTutorialActionBuildings*>(&action))
        list = &buildings->getPlaces();
    else if (const auto* request = dynamic_cast<const game::GTutorialActionRequest*>(&action))
        list = &request->getPlaceNames();
    if (list)
        for (u32 i = 0; i < list->size(); ++i)
            out.push_back((*list)[i]);
    return out;
}

} // namespace

TEST(TutorialContent, LevelOneTeachesOnItsOwnPlacesWithKnownTexts)
{
    const std::set<std::string> places = placeNames("levels/level1/Level.vscn");
    ASSERT_EQ(places.size(), 12u) << "the level's twelve places";

    RefPtr<Dictionary> dictionary(new Dictionary());
    {
        const std::string path = contentPath("strings/Dictionary.xml");
        RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
        ASSERT_TRUE(file);
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        ASSERT_TRUE(dictionary->load(reader.get()));
    }

    const std::string path = contentPath("levels/level1/Tutorial.xml");
    RefPtr<game::GTutorialHintList> hints(new game::GTutorialHintList);
    expectReadsCleanly(path, [&](XmlReader* reader) { return hints->readXml(reader); });
    ASSERT_GE(hints->size(), 8u) << "a tutorial of the first steps";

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
        for (const std::string& tag : dictionaryTags(text.c_str())) {
            const core::stringw shown = dictionary->getText(core::stringc(tag.c_str()));
            EXPECT_TRUE(!shown.empty() && shown != hint.getText()) << "%" << tag << "% has no text";
            ++texts;
        }
        if (hint.isMessageBox())
            EXPECT_FALSE(hint.getText().empty()) << "a message box has something to say";
    }
    EXPECT_FALSE(placesUsed.empty()) << "the tutorial points at the level's places";
    EXPECT_GE(texts, 8u);
}
