#include "engine/core/Dictionary.h"

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

std::string utf8(const core::stringw& text) { return toUtf8(text); }

// Loads an XML document given as 8-bit text into the dictionary.
bool loadText(Dictionary& dictionary, const std::string& xml)
{
    std::string bytes = xml;
    RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"Dictionary.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    return dictionary.load(reader.get());
}

class UpperCaseDictionary : public Dictionary {
public:
    core::stringw getText(const core::stringc& tag) const override
    {
        core::stringw text = widen(tag);
        text.make_upper();
        return text;
    }
};

} // namespace

TEST(Dictionary, GivesUnknownTagsBackInTheirPercentForm)
{
    Dictionary dictionary;
    EXPECT_EQ(utf8(dictionary.getText("Hint_Missing")), "%Hint_Missing%")
        << "an unknown tag comes back between percent signs";
    EXPECT_EQ(utf8(dictionary.translate(dictionary.getText("Hint_Missing"))), "%Hint_Missing%")
        << "translating the placeholder gives it back unchanged";
}

TEST(Dictionary, TranslatesTagsDoubledPercentsAndLonePercents)
{
    Dictionary dictionary;
    dictionary.setText("A", L"Alpha");
    dictionary.setText("B", L"Beta");
    dictionary.setText("Nested", L"%A%");

    struct Case {
        const wchar_t* text;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {L"", "", "an empty text stays empty"},
        {L"%", "%", "a single percent sign stays"},
        {L"a%%b", "a%b", "a doubled percent sign becomes one"},
        {L"%A%%B%", "AlphaBeta", "two tags side by side become their texts"},
        {L"Say %A% now", "Say Alpha now", "a tag inside a text is replaced"},
        {L"ab%cd", "ab%cd", "a percent sign without a closing one keeps the rest of the text"},
        {L"%A% and 50% more", "Alpha and 50% more", "a lone percent sign after a tag is plain text"},
        {L"x%", "x%", "a percent sign in the last position stays"},
        {L"%Nested%", "%A%", "texts from the dictionary are not translated again"},
        {L"% A %", "% A %", "the tag is taken literally, without trimming"},
        {L"100%% of %B%", "100% of Beta", "doubled percent and tag in one text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(dictionary.translate(c.text)), c.expected) << c.why;
}

TEST(Dictionary, FormatsUpToFourArguments)
{
    Dictionary dictionary;
    dictionary.setText("OutOf", L"#p of #P");
    dictionary.setText("Five", L"#p #p #p #p #p");
    dictionary.setText("Hash", L"#1 #");
    dictionary.setText("One", L"#");

    EXPECT_EQ(utf8(dictionary.format("OutOf", L"3", L"10", L"", L"")), "3 of 10")
        << "each #p or #P takes the next argument";
    EXPECT_EQ(utf8(dictionary.format("Five", L"1", L"2", L"3", L"4")), "1 2 3 4 #p")
        << "a fifth #p stays in the output";
    EXPECT_EQ(utf8(dictionary.format("Hash", L"x", L"", L"", L"")), "#1 #")
        << "other uses of # and a final # are copied";
    EXPECT_EQ(utf8(dictionary.format("One", L"x", L"", L"", L"")), "#") << "a one-character text is returned as it is";
    EXPECT_EQ(utf8(dictionary.format("Unknown", L"x", L"", L"", L"")), "%Unknown%")
        << "an unknown tag formats as its placeholder";
}

TEST(Dictionary, LoadsBothFileFormsAndLaterTextsWin)
{
    Dictionary dictionary;
    dictionary.setText("Old", L"kept");
    ASSERT_TRUE(loadText(dictionary, "<?xml version=\"1.0\"?>\n"
                                     "<root>\n"
                                     " <texts>\n"
                                     "  <phrase tag=\"Ok\" text=\"OK\" />\n"
                                     "  <phrase tag=\"Twice\" text=\"first\" />\n"
                                     "  <phrase tag=\"Twice\" text=\"second\" />\n"
                                     "  <phrase tag=\"Amp\" text=\"A &amp; B\" />\n"
                                     " </texts>\n"
                                     " <Dictionary>\n"
                                     "  <s n=\"Title\">Tavern tycoon</s>\n"
                                     "  <s n=\"Empty\"></s>\n"
                                     "  <s n=\"Closed\" />\n"
                                     "  <s n=\"\">ignored</s>\n"
                                     "  <x n=\"Other\">not an s</x>\n"
                                     "  <texts><phrase tag=\"Inner\" text=\"no\" /></texts>\n"
                                     "  <s n=\"Twice\">third</s>\n"
                                     " </Dictionary>\n"
                                     " <Dictionary/>\n"
                                     " <texts><phrase tag=\"After\" text=\"yes\" /></texts>\n"
                                     "</root>\n"))
        << "a document loads";

    EXPECT_EQ(utf8(dictionary.getText("Ok")), "OK") << "a phrase gives its tag's text";
    EXPECT_EQ(utf8(dictionary.getText("Amp")), "A & B") << "entities in texts are replaced";
    EXPECT_EQ(utf8(dictionary.getText("Title")), "Tavern tycoon") << "an s element's content is its text";
    EXPECT_EQ(utf8(dictionary.getText("Empty")), "") << "an s element without content gives the empty text";
    EXPECT_EQ(utf8(dictionary.getText("Closed")), "") << "an empty s element gives the empty text";
    EXPECT_EQ(utf8(dictionary.getText("Twice")), "third") << "the last text read for a tag wins";
    EXPECT_EQ(utf8(dictionary.getText("Other")), "%Other%") << "elements other than s are ignored";
    EXPECT_EQ(utf8(dictionary.getText("Inner")), "%Inner%") << "phrases inside a Dictionary element are not read";
    EXPECT_EQ(utf8(dictionary.getText("After")), "yes") << "reading goes on after an empty Dictionary element";
    EXPECT_EQ(utf8(dictionary.getText("Old")), "kept") << "loading keeps texts the file lacks";

    dictionary.clear();
    EXPECT_EQ(utf8(dictionary.getText("Ok")), "%Ok%") << "clear removes every text";
}

TEST(Dictionary, RefusesANullReaderAndAcceptsADocumentWithoutTexts)
{
    Dictionary dictionary;
    dictionary.setText("A", L"Alpha");
    EXPECT_FALSE(dictionary.load(nullptr)) << "a null reader is refused";
    EXPECT_EQ(utf8(dictionary.getText("A")), "Alpha") << "a refused load changes nothing";

    EXPECT_TRUE(loadText(dictionary, "<root />")) << "a document without texts loads";
}

TEST(Dictionary, LooksTextsUpThroughGetText)
{
    UpperCaseDictionary dictionary;
    EXPECT_EQ(utf8(dictionary.translate(L"[%abc%]")), "[ABC]") << "translate uses the overridden getText";
    EXPECT_EQ(utf8(dictionary.format("tag", L"1", L"", L"", L"")), "TAG") << "format uses the overridden getText";
}
