// The English dictionary: it reads cleanly and has a text for every tag the
// content and the game's code ask for.

#include "tests/assets/ContentFolder.h"

#include "engine/core/Dictionary.h"

#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// Loads the content's dictionary and looks up tags from two sources: those found between percent
// signs in the attributes of scenes and configuration files, and those listed here or composed
// from prefixes, numbers and names read from the content. Both tests start from a freshly loaded
// dictionary, whose load must log no errors or warnings. A lookup helper then decides whether a
// tag has a text, and a failed lookup is reported without stopping the rest, so one run lists all
// the missing tags.
RefPtr<Dictionary> loadDictionary()
{
    RefPtr<Dictionary> dictionary(new Dictionary());
    const std::string path = contentPath("strings/Dictionary.xml");
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file);
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    LogCapture log;
    EXPECT_TRUE(dictionary->load(reader.get()));
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WRN: "), std::string::npos) << log.text();
    return dictionary;
}

// A tag counts as missing when the lookup gives back the tag itself in percent signs, or an empty
// text. For "Yes" the rejected text is "%Yes%", whose length is the tag's 3 characters plus 2.
bool known(const Dictionary& dictionary, const std::string& tag)
{
    const core::stringw text = dictionary.getText(core::stringc(tag.c_str()));
    return text != fromUtf8(("%" + tag + "%").data(), tag.size() + 2) && !text.empty();
}

// Every attribute value of every element of a content file.
void collectValues(const XmlElement& element, std::vector<std::string>& out)
{
    // Values are gathered whatever the attribute's name, so a tag is found wherever it stands in
    // an attribute; the recursion takes an element's own values before those of its children.
    for (const auto& attribute : element.attributes)
        out.push_back(attribute.second);
    for (const XmlElement& child : element.children)
        collectValues(child, out);
}

} // namespace

TEST(DictionaryContent, HasATextForEveryTagOfTheScenesAndTheConfiguration)
{
    RefPtr<Dictionary> dictionary = loadDictionary();
    // Scene files count from any folder, while XML files count only when their name begins with
    // one of the three prefixes: "levels/common/LevelScores.xml" is taken,
    // "strings/Dictionary.xml" is not.
    std::vector<std::string> files = contentFiles(".vscn");
    for (const char* folder : {"levels/", "scenes/", "logos/"})
        for (const std::string& name : contentFiles(".xml"))
            if (name.compare(0, std::string(folder).size(), folder) == 0)
                files.push_back(name);
    // Counts tag occurrences, repeats included, so that the bound after the loop fails if the
    // files or their tags are no longer found.
    size_t checked = 0;
    for (const std::string& file : files) {
        std::vector<std::string> values;
        collectValues(readContentXml(file), values);
        for (const std::string& value : values)
            for (const std::string& tag : dictionaryTags(value)) {
                EXPECT_TRUE(known(*dictionary, tag)) << file << " names %" << tag << "%, which has no text";
                ++checked;
            }
    }
    EXPECT_GT(checked, 200u);
}

TEST(DictionaryContent, HasTheTextsTheGamesCodeAsksForAndReadsShortOnes)
{
    RefPtr<Dictionary> dictionary = loadDictionary();
    std::vector<std::string> tags = {"TitleName", "ThousandsDelimiter", "MoneyDollar", "MainMenu_WelcomeTxt",
                                     "ProfilesDamaged", "ProfilesRestored", "ProfilesNotSaved", "WindowModeWarning", "QuitConfirmation",
                                     "QuitConfirmationRemoveProgress", "SelectPlayer_WantDelete", "Yes", "No",
                                     "Options_On", "Options_Off", "Achievements_AlreadyEarned", "YouHaveMaxRank",
                                     "Obj_Income", "Obj_IncomeFull", "Obj_Workers", "Obj_HaveGuests", "Obj_Rating"};
    // Gives 24 tags, from "Achievements_1Name" to "Achievements_8DescAfter".
    for (int i = 1; i <= 8; ++i)
        for (const char* part : {"Name", "DescBefore", "DescAfter"})
            tags.push_back("Achievements_" + std::to_string(i) + part);
    for (const char* hint : {"Money", "Income", "Workers", "Guests", "Rating"})
        tags.push_back(std::string("GamePlay_CompleteHint") + hint);
    for (const char* brief : {"Build", "Destroy", "Buy", "Sell", "Own", "OnLevel", "UniqUpgrade"})
        tags.push_back(std::string("Briffings_") + brief);
    // The ranks and the upgrades' own names are shown as tags of their names.
    const XmlElement scores = readContentXml("levels/common/LevelScores.xml");
    for (const XmlElement* rank : scores.all("Rank"))
        tags.push_back(rank->attribute("Name"));
    // The tree needs a named variable, because all() returns pointers into it and is deleted for
    // temporaries.
    const XmlElement upgrades = readContentXml("levels/common/UpgradesConfiguration.xml");
    // An upgrade's name is read from the Value of a child element called Name, unlike a rank's,
    // which is an attribute of the element itself.
    for (const XmlElement* upgrade : upgrades.all("Upgrade"))
        for (const XmlElement& field : upgrade->children)
            if (field.name == "Name")
                tags.push_back(field.attribute("Value"));
    for (const std::string& tag : tags)
        EXPECT_TRUE(known(*dictionary, tag)) << "the game shows %" << tag << "%";

    EXPECT_TRUE(dictionary->getText("OK") == L"OK") << "a text of two letters reads as written";
    EXPECT_TRUE(dictionary->getText("ThousandsDelimiter") == L",");
    EXPECT_TRUE(dictionary->format("MoneyDollar", L"1,000", L"", L"", L"") == L"$1,000");
    // Looks only for the inserted name, so the greeting around it can be reworded freely.
    EXPECT_TRUE(dictionary->format("MainMenu_WelcomeTxt", L"Sam", L"", L"", L"").find(L"Sam") >= 0);
    EXPECT_TRUE(dictionary->getText("Credits_Text").find(L"\n") >= 0) << "line breaks of the credits survive";
}
