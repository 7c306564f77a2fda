#include "engine/core/XmlWriter.h"

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using namespace engine;

namespace {

// A writer on a growing memory file, with the bytes written so far.
struct MemoryWriter {
    MemoryWriter() : file(new ChunkedMemoryFile(L"out.xml", 64)), writer(new XmlWriter(file.get())) {}
    std::string bytes()
    {
        const s32 end = file->getPos();
        std::string out(static_cast<size_t>(file->getSize()), '\0');
        file->seek(0);
        file->read(&out[0], static_cast<u32>(out.size()));
        file->seek(end);
        return out;
    }
    RefPtr<ChunkedMemoryFile> file;
    RefPtr<XmlWriter> writer;
};

// UTF-16LE bytes of a text.
std::string utf16(const wchar_t* text)
{
    std::string out;
    appendUtf16LE(out, text, core::stringw(text).size());
    return out;
}

// Uses every operation of the writer: header, comment, both element forms,
// attributes (one empty, one pair left out), text, nesting and line breaks.
void writeSampleDocument(XmlWriter& w)
{
    w.writeXMLHeader();
    w.writeComment(L"Saved by the engine: a & b");
    w.writeLineBreak();
    w.writeElement(L"Scene", false, L"Name", L"Main", L"Version", L"2", L"Skipped", nullptr, L"Empty", L"");
    w.writeLineBreak();
    core::array<core::stringw> names;
    core::array<core::stringw> values;
    names.push_back(L"Type");
    values.push_back(L"Sprite");
    names.push_back(L"Text");
    values.push_back(L"a < b & \"c\" 'd' > e");
    names.push_back(L"Unpaired");
    w.writeElement(L"Node", true, names, values);
    w.writeLineBreak();
    w.writeElement(L"Label", false, L"Lines", L"one\r\ntwo");
    w.writeText(L"Caf\u00e9 \u4e16\u754c \U0001F600 <tag>");
    w.writeClosingTag(L"Label");
    w.writeLineBreak();
    w.writeElement(L"Group");
    w.writeLineBreak();
    w.writeElement(L"Item", true);
    w.writeLineBreak();
    w.writeElement(L"Deep");
    w.writeLineBreak();
    w.writeElement(L"Leaf", true, L"Id", L"1");
    w.writeLineBreak();
    w.writeClosingTag(L"Deep");
    w.writeLineBreak();
    w.writeComment(L"inner -- comment-");
    w.writeLineBreak();
    w.writeClosingTag(L"Group");
    w.writeLineBreak();
    w.writeElement(L"Tail", true);
    w.writeLineBreak();
    w.writeClosingTag(L"Scene");
    w.writeLineBreak();
}

std::string readFileBytes(const core::stringw& name)
{
    RefPtr<ReadFile> file(openReadFile(name));
    if (!file)
        return std::string();
    std::string out(static_cast<size_t>(file->getSize()), '\0');
    out.resize(static_cast<size_t>(std::max(0, file->read(&out[0], static_cast<u32>(out.size())))));
    return out;
}

} // namespace

TEST(XmlWriter, WritesTheSampleDocumentByteForByte)
{
    MemoryWriter out;
    writeSampleDocument(*out.writer);
    const std::string expected = readFileBytes(widen(ENGINE_TEST_DATA_DIR "/xml/writer_expected.xml"));
    ASSERT_FALSE(expected.empty()) << "the expected document is readable";
    EXPECT_EQ(out.bytes(), expected) << "the written bytes equal the committed document";
    EXPECT_EQ(out.writer->getTabDepth(), 0) << "every opened element was closed";
}

TEST(XmlWriter, EscapesTextAndKeepsOnlyCharactersXmlCanHold)
{
    const wchar_t loneSurrogate[] = {static_cast<wchar_t>(0xDC00), L'a', 0};
    const wchar_t highSurrogateLast[] = {L'a', static_cast<wchar_t>(0xD83D), 0};
    struct Case {
        const char* what;
        const wchar_t* text;
        std::string expected;
    };
    const Case cases[] = {
        {"the five markup characters", L"x<y>z&\"'", utf16(L"x&lt;y&gt;z&amp;&quot;&apos;")},
        {"CR and LF", L"a\r\nb", utf16(L"a&#xD;&#xA;b")},
        {"a tab", L"a\tb", utf16(L"a\tb")},
        {"text already escaped", L"&amp;", utf16(L"&amp;amp;")},
        {"non-Latin text", L"\u0416\u4e16", std::string("\x16\x04\x16\x4e", 4)},
        {"a character above U+FFFF", L"\U0001F600", std::string("\x3d\xd8\x00\xde", 4)},
        {"a control character", L"a\x01" L"b", utf16(L"a\uFFFDb")},
        {"U+FFFE", L"\uFFFE", utf16(L"\uFFFD")},
        {"a lone low surrogate", loneSurrogate, utf16(L"\uFFFDa")},
        {"a high surrogate at the end", highSurrogateLast, utf16(L"a\uFFFD")},
        {"empty text", L"", std::string()},
    };
    for (const Case& c : cases) {
        MemoryWriter out;
        out.writer->writeText(c.text);
        EXPECT_EQ(out.bytes(), c.expected) << c.what << " is written as expected";
    }
}

TEST(XmlWriter, IndentsByTheOpenElements)
{
    struct Case {
        const char* what;
        void (*write)(XmlWriter&);
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"an empty element keeps the depth",
         [](XmlWriter& w) { w.writeElement(L"a", true); w.writeElement(L"b", true); },
         L"<a /><b />"},
        {"an open element adds one tab",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeLineBreak(); w.writeElement(L"b", true); },
         L"<a>\r\n\t<b />"},
        {"a closing tag after an element is indented",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeElement(L"b"); w.writeElement(L"c", true);
                            w.writeClosingTag(L"b"); w.writeClosingTag(L"a"); },
         L"<a>\t<b>\t\t<c />\t</b></a>"},
        {"a closing tag after text follows it directly",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeElement(L"b"); w.writeText(L"t");
                            w.writeClosingTag(L"b"); },
         L"<a>\t<b>t</b>"},
        {"a closing tag after empty text follows it directly",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeElement(L"b"); w.writeText(L"");
                            w.writeClosingTag(L"b"); },
         L"<a>\t<b></b>"},
        {"comments are not indented and count as text",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeElement(L"b"); w.writeComment(L"c");
                            w.writeLineBreak(); w.writeClosingTag(L"b"); },
         L"<a>\t<b><!--c-->\r\n</b>"},
        {"a line break does not end the text state",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeElement(L"b"); w.writeText(L"t");
                            w.writeLineBreak(); w.writeClosingTag(L"b"); },
         L"<a>\t<b>t\r\n</b>"},
        {"a header ends the text state",
         [](XmlWriter& w) { w.writeElement(L"a"); w.writeElement(L"b"); w.writeText(L"t");
                            w.writeXMLHeader(); w.writeClosingTag(L"b"); },
         L"<a>\t<b>t\uFEFF<?xml version=\"1.0\"?>\r\n\t</b>"},
        {"a negative depth writes no tabs",
         [](XmlWriter& w) { w.writeClosingTag(L"x"); w.writeClosingTag(L"y"); w.writeElement(L"z", true); },
         L"</x></y><z />"},
    };
    for (const Case& c : cases) {
        MemoryWriter out;
        c.write(*out.writer);
        EXPECT_EQ(out.bytes(), utf16(c.expected)) << c.what;
    }
}

TEST(XmlWriter, KeepsCommentsWellFormed)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"plain", L"<!--plain-->"},
        {L"a--b", L"<!--a- -b-->"},
        {L"---", L"<!--- - - -->"},
        {L"ends-", L"<!--ends- -->"},
        {L"-->", L"<!--- -&gt;-->"},
        {L"x & y", L"<!--x &amp; y-->"},
    };
    for (const Case& c : cases) {
        MemoryWriter out;
        out.writer->writeComment(c.text);
        EXPECT_EQ(out.bytes(), utf16(c.expected)) << "no \"--\" inside and no \"-\" before the end";
    }
}

TEST(XmlWriter, LeavesOutNullNamesValuesAndTexts)
{
    MemoryWriter out;
    XmlWriter& w = *out.writer;
    w.writeElement(nullptr, false, L"a", L"b");
    w.writeClosingTag(nullptr);
    w.writeText(nullptr);
    w.writeComment(nullptr);
    EXPECT_EQ(out.bytes(), std::string()) << "null names and texts write nothing";
    EXPECT_EQ(w.getTabDepth(), 0) << "null names do not change the depth";
    w.writeElement(L"e", true, L"n1", nullptr, nullptr, L"v2", L"n3", L"v3");
    EXPECT_EQ(out.bytes(), utf16(L"<e n3=\"v3\" />")) << "a pair with a null half is left out entirely";
}

TEST(XmlWriter, WithoutAFileAcceptsEveryCall)
{
    RefPtr<XmlWriter> writer(new XmlWriter(nullptr));
    writeSampleDocument(*writer);
    EXPECT_EQ(writer->getTabDepth(), 0) << "a writer without a file does nothing";
}

TEST(XmlWriter, HoldsItsFileUntilDestroyed)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"held.xml", 16));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        EXPECT_EQ(file->getReferenceCount(), 2) << "the writer grabs its file";
    }
    EXPECT_EQ(file->getReferenceCount(), 1) << "the writer drops its file";
}

TEST(XmlWriter, WritesDocumentsThatXmllintAccepts)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("engine_xml_" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    const std::string log = (folder / "xmllint.log").string();
    if (std::system(("xmllint --version > \"" + log + "\" 2>&1").c_str()) != 0) {
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "xmllint is not available";
    }

    const wchar_t loneSurrogate[] = {L'[', static_cast<wchar_t>(0xD800), L']', 0};
    struct Document {
        const char* what;
        void (*write)(XmlWriter&, const wchar_t*);
    };
    const Document documents[] = {
        {"the sample document", [](XmlWriter& w, const wchar_t*) { writeSampleDocument(w); }},
        {"markup characters, non-Latin text and characters XML cannot hold",
         [](XmlWriter& w, const wchar_t* lone) {
             const wchar_t* value = L"<&>\"' \r\n\t ]]> \u00e9\u0416\u05d0\u0627\u4e16\uac00 \U0001F600\U0010FFFF "
                                    L"\x01\x1f\uFFFE\uFFFF";
             w.writeXMLHeader();
             w.writeElement(L"root", false, L"value", value, L"lone", lone);
             w.writeText(value);
             w.writeText(lone);
             w.writeElement(L"empty", true, L"value", L"");
             w.writeClosingTag(L"root");
         }},
        {"comments full of hyphens",
         [](XmlWriter& w, const wchar_t*) {
             w.writeXMLHeader();
             w.writeComment(L"-");
             w.writeElement(L"root");
             w.writeComment(L"a--b---c-->");
             w.writeClosingTag(L"root");
             w.writeComment(L"--");
         }},
    };
    int index = 0;
    for (const Document& d : documents) {
        const std::filesystem::path path = folder / ("doc" + std::to_string(index++) + ".xml");
        {
            RefPtr<WriteFile> file(openWriteFile(core::stringw(path.wstring().c_str()), false));
            ASSERT_TRUE(file) << "the document file can be created";
            RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
            d.write(*writer, loneSurrogate);
        }
        const int result = std::system(("xmllint --noout \"" + path.string() + "\" > \"" + log + "\" 2>&1").c_str());
        EXPECT_EQ(result, 0) << d.what << " is well-formed; xmllint says:\n"
                             << readFileBytes(core::stringw(std::filesystem::path(log).wstring().c_str()));
    }
    std::filesystem::remove_all(folder);
}
