#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// One node as the reader reports it, with its texts as UTF-8 for readable
// failure messages.
struct ReadNode {
    XmlNodeType type;
    std::string name;
    bool empty;
    std::vector<std::pair<std::string, std::string>> attributes;
};

bool isShortWhiteSpace(const core::stringw& text)
{
    for (u32 i = 0; i < text.size(); ++i) {
        if (text[i] != L' ' && text[i] != L'\t' && text[i] != L'\r' && text[i] != L'\n')
            return false;
    }
    return true;
}

// Reads a document back, leaving out the declaration and the white space
// between elements, up to the end tag of the root.
std::vector<ReadNode> readBack(ChunkedMemoryFile* file)
{
    file->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(file));
    std::vector<ReadNode> nodes;
    s32 depth = 0;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Declaration || (type == XmlNodeType::Text && isShortWhiteSpace(reader->getNodeData())))
            continue;
        ReadNode node{type, toUtf8(reader->getNodeName()), reader->isEmptyElement(), {}};
        // Attributes belong to start tags; other nodes keep the last tag's.
        for (u32 i = 0; type == XmlNodeType::Element && i < reader->getAttributeCount(); ++i)
            node.attributes.emplace_back(toUtf8(reader->getAttributeName(i)), toUtf8(reader->getAttributeValue(i)));
        nodes.push_back(node);
        if (type == XmlNodeType::Element && !node.empty)
            ++depth;
        if (type == XmlNodeType::ElementEnd && --depth == 0)
            break;
    }
    return nodes;
}

std::string describe(const std::vector<ReadNode>& nodes)
{
    std::string out;
    for (const ReadNode& n : nodes) {
        out += std::to_string(static_cast<int>(n.type)) + " '" + n.name + "'" + (n.empty ? " empty" : "");
        for (const auto& a : n.attributes)
            out += " " + a.first + "='" + a.second + "'";
        out += "\n";
    }
    return out;
}

} // namespace

TEST(XmlRoundTrip, ReadsBackTheDocumentTheWriterWrote)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"roundtrip.xml", 256));
    {
        RefPtr<XmlWriter> w(new XmlWriter(file.get()));
        w->writeXMLHeader();
        w->writeElement(L"Profiles", false, L"Version", L"1");
        w->writeLineBreak();
        w->writeComment(L"players");
        w->writeLineBreak();
        w->writeElement(L"Profile", false, L"Name", L"J\u00f6rg \"the\" <best> & 'only'", L"Active", L"true");
        w->writeLineBreak();
        core::array<core::stringw> names;
        core::array<core::stringw> values;
        names.push_back(L"Lines");
        values.push_back(L"one\r\ntwo\tthree");
        names.push_back(L"Empty");
        values.push_back(L"");
        w->writeElement(L"Value", true, names, values);
        w->writeLineBreak();
        w->writeElement(L"Title");
        w->writeText(L"\u4e16\u754c \U0001F600 a<b>&c");
        w->writeClosingTag(L"Title");
        w->writeLineBreak();
        w->writeClosingTag(L"Profile");
        w->writeLineBreak();
        w->writeClosingTag(L"Profiles");
        w->writeLineBreak();
    }
    using T = XmlNodeType;
    const std::vector<ReadNode> expected = {
        {T::Element, "Profiles", false, {{"Version", "1"}}},
        {T::Comment, "players", false, {}},
        {T::Element, "Profile", false,
         {{"Name", toUtf8(L"J\u00f6rg \"the\" <best> & 'only'")}, {"Active", "true"}}},
        {T::Element, "Value", true, {{"Lines", "one\r\ntwo\tthree"}, {"Empty", ""}}},
        {T::Element, "Title", false, {}},
        {T::Text, toUtf8(L"\u4e16\u754c \U0001F600 a<b>&c"), false, {}},
        {T::ElementEnd, "Title", false, {}},
        {T::ElementEnd, "Profile", false, {}},
        {T::ElementEnd, "Profiles", false, {}},
    };
    EXPECT_EQ(describe(readBack(file.get())), describe(expected)) << "the reader sees what the writer wrote";
}

TEST(XmlRoundTrip, RestoresEveryEscapedValue)
{
    const wchar_t* values[] = {
        L"", L"&", L"a&", L"<>&\"'", L"\r\n", L"x\ry\nz", L"\t", L"&amp;", L"&#xD;", L"]]>",
        L"Caf\u00e9", L"\u0416\u05d0\u4e16", L"\U0001F600\U0010FFFF",
    };
    for (const wchar_t* value : values) {
        RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"value.xml", 64));
        const core::stringw text(value);
        // Short white space between tags is not reported as text.
        const bool textSurvives = text.size() > 0 && !(text.size() < 3 && isShortWhiteSpace(text));
        {
            RefPtr<XmlWriter> w(new XmlWriter(file.get()));
            w->writeXMLHeader();
            w->writeElement(L"v", false, L"a", value);
            w->writeText(value);
            w->writeClosingTag(L"v");
        }
        const std::vector<ReadNode> nodes = readBack(file.get());
        ASSERT_GE(nodes.size(), 2u) << "the element is read back for '" << toUtf8(text) << "'";
        ASSERT_EQ(nodes[0].attributes.size(), 1u);
        EXPECT_EQ(nodes[0].attributes[0].second, toUtf8(text)) << "the attribute value comes back unchanged";
        if (textSurvives) {
            EXPECT_EQ(nodes[1].type, XmlNodeType::Text);
            EXPECT_EQ(nodes[1].name, toUtf8(text)) << "the text comes back unchanged";
        }
    }
}
