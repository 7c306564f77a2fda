/*
 * Feeds documents as byte strings to XmlReader and compares the nodes, attributes, numbers, damage
 * flag and log messages that come back. A StringFile carries the bytes into a reader, and readAll
 * turns the reader's nodes into strings through describe, so that whole documents compare as lists
 * of strings. Tests that check messages make a LogCapture before the reader, because a message can
 * come from the reader's constructor. Many tests walk a table of cases and put the case's
 * description into the failure message. Comparisons with iconv run when that program is on the
 * PATH; the committed fixtures are checked either way.
 */
#include "engine/core/XmlReader.h"

#include "engine/core/IReadFile.h"
#include "engine/core/NameId.h"
#include "engine/core/Unicode.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

// A read file over a byte string. It may claim a size other than its data's
// and may fail every read, to stand for damaged or lying files.
class StringFile : public IReadFile {
public:
    // Stands for "claim the real size". INT_MIN leaves small negative sizes free to be claimed:
    // the test of a negative size passes -2.
    static constexpr s32 kTrueSize = INT_MIN;
    // The size is taken from the member data, as bytes has been moved from by then. This works
    // because data is declared above claimed, and members are initialised in the order of their
    // declaration.
    explicit StringFile(std::string bytes, s32 claimedSize = kTrueSize, bool failReads = false)
        : data(std::move(bytes)), claimed(claimedSize == kTrueSize ? static_cast<s32>(data.size()) : claimedSize),
          failing(failReads), name(L"test.xml")
    {
    }
    // Copies what is left when asked for more and returns the number of bytes copied: a request
    // for 100 bytes with 10 left gives 10, and one at the end gives 0. The claimed size plays no
    // part here, which is how a file can promise more than it delivers.
    s32 read(void* buffer, u32 count) override
    {
        if (failing)
            return -1;
        // Cannot wrap: read moves pos by no more than what is left, and seek refuses targets
        // outside the data.
        const size_t left = data.size() - pos;
        const size_t n = count < left ? count : left;
        std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        return static_cast<s32>(n);
    }
    // Accepts positions from 0 to the data's size, the end itself included. A refused seek leaves
    // the position as it was.
    bool seek(s32 position, bool relative) override
    {
        // Summed in 64 bits, so that a relative step cannot overflow s32 before the range check.
        const s64 target = relative ? static_cast<s64>(pos) + position : position;
        if (target < 0 || target > static_cast<s64>(data.size()))
            return false;
        pos = static_cast<size_t>(target);
        return true;
    }
    s32 getSize() const override { return claimed; }
    s32 getPos() const override { return static_cast<s32>(pos); }
    const core::stringw& getFileName() const override { return name; }

private:
    std::string data;
    size_t pos = 0;
    // What getSize reports; it may differ from data.size() and may be negative.
    s32 claimed;
    bool failing;
    core::stringw name;
};

// The local reference to the file ends with this function while the reader lives on, so the reader
// must have taken the text by the time its constructor returns. Tests that need a lying file, or
// look at the file afterwards, build both objects themselves.
RefPtr<XmlReader> readerOn(const std::string& bytes)
{
    RefPtr<StringFile> file(new StringFile(bytes));
    return RefPtr<XmlReader>(new XmlReader(file.get()));
}

// These short names are part of the expected strings throughout the tests, so changing one means
// changing those too. A value outside the enumeration falls through the switch to "?".
const char* typeName(XmlNodeType type)
{
    switch (type) {
    case XmlNodeType::None: return "None";
    case XmlNodeType::Element: return "Element";
    case XmlNodeType::ElementEnd: return "End";
    case XmlNodeType::Text: return "Text";
    case XmlNodeType::Comment: return "Comment";
    case XmlNodeType::CData: return "CData";
    case XmlNodeType::Declaration: return "Decl";
    }
    return "?";
}

// One line per node: type, name (UTF-8), " /" for an empty element, then
// the attributes as [name=value].
std::string describe(const XmlReader& reader)
{
    // The blank is added even when the name is empty, so a declaration gives "Decl " and an empty
    // CDATA section "CData "; expected strings must end in that blank.
    std::string line = typeName(reader.getNodeType());
    line += ' ';
    line += toUtf8(reader.getNodeName());
    // Attributes and the slash are shown for start tags alone. Two declarations that name
    // different encodings therefore describe the same, which lets a Latin-1 document compare equal
    // to its UTF-8 form.
    if (reader.getNodeType() == XmlNodeType::Element) {
        if (reader.isEmptyElement())
            line += " /";
        for (u32 i = 0; i < reader.getAttributeCount(); ++i)
            line += " [" + toUtf8(reader.getAttributeName(i)) + "=" + toUtf8(reader.getAttributeValue(i)) + "]";
    }
    return line;
}

// Uses up the reader: it stops at the first read that returns false, so damage after the last node
// shows in isDamaged and the log and not in the list.
std::vector<std::string> readAll(XmlReader& reader)
{
    std::vector<std::string> nodes;
    while (reader.read())
        nodes.push_back(describe(reader));
    return nodes;
}

// The RefPtr from readerOn is a temporary that lives until the whole return expression is done, so
// the reader stays alive while it is read.
std::vector<std::string> readAll(const std::string& bytes) { return readAll(*readerOn(bytes)); }

// UTF-32 with its mark, little- or big-endian.
std::string utf32(std::initializer_list<u32> characters, bool bigEndian)
{
    // The lengths are given because the marks hold NUL bytes. From the bare literal the big-endian
    // mark would come out empty and the little-endian one two bytes long.
    std::string out = bigEndian ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
    for (u32 c : characters) {
        // k counts bytes in output order. U+1F600 comes out as 00 F6 01 00 little-endian, with
        // shifts of 0, 8, 16 and 24, and as 00 01 F6 00 big-endian, with the shifts reversed. No
        // value is refused, so tests can write 0x110000 or a lone surrogate.
        for (int k = 0; k < 4; ++k)
            out += static_cast<char>((c >> (8 * (bigEndian ? 3 - k : k))) & 0xFF);
    }
    return out;
}
std::string utf32le(std::initializer_list<u32> characters) { return utf32(characters, false); }

// 8-bit text as little-endian UTF-16 with its mark, each byte one unit.
std::string utf16le(const std::string& bytes)
{
    // Suits ASCII and Latin-1, where a byte's value is its code unit: E9 turns into E9 00, and a
    // NUL byte into a NUL unit. A UTF-8 sequence would become one unit per byte.
    std::string out = "\xFF\xFE";
    for (const char c : bytes)
        out += std::string{c, '\0'};
    return out;
}
std::string utf32be(std::initializer_list<u32> characters) { return utf32(characters, true); }

std::string fileBytes(const std::filesystem::path& path)
{
    // Binary mode keeps line ends and NUL bytes as they are. A file that cannot be opened gives an
    // empty string, which is why the tests check the fixtures for emptiness before using them.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ENGINE_TEST_DATA_DIR has to be defined by the build.
const std::filesystem::path kFixtures = std::filesystem::path(ENGINE_TEST_DATA_DIR) / "xml" / "reader";

// Looks for the program's file without running it. If it is absent the comparisons are skipped; if
// it is found but fails, the test fails where it checks the result of std::system.
bool iconvOnPath()
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string list(path);
    size_t start = 0;
    // The <= lets an empty last entry through, and start then passes the size and ends the loop.
    // With "/bin:" the entries are "/bin" and an empty one, which is skipped below.
    while (start <= list.size()) {
        // Accepts both separators, the colon of POSIX systems and the semicolon of Windows.
        size_t end = list.find_first_of(":;", start);
        if (end == std::string::npos)
            end = list.size();
        const std::filesystem::path dir = list.substr(start, end - start);
        // With an error_code, exists answers false for a directory that cannot be examined instead
        // of throwing.
        std::error_code ec;
        if (!dir.empty() && (std::filesystem::exists(dir / "iconv", ec) || std::filesystem::exists(dir / "iconv.exe", ec)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Encodings

TEST(XmlReader, ReadsTheFixtureInEveryEncodingNodeForNode)
{
    const std::string utf8 = fileBytes(kFixtures / "encodings_utf8.xml");
    ASSERT_GT(utf8.size(), 3u) << "the UTF-8 fixture is there";
    ASSERT_EQ(utf8.substr(0, 3), "\xEF\xBB\xBF") << "the UTF-8 fixture starts with its mark";

    LogCapture capture;
    // The yardstick for the other encodings. It is itself checked against a written list, since a
    // mistake common to the encodings would otherwise go unnoticed.
    const std::vector<std::string> expected = readAll(utf8);
    // Characters outside ASCII are UTF-8 bytes in hex escapes. A literal is split where a hex
    // digit follows an escape, as between \x9F and e, since the escape would otherwise take in the
    // e.
    const std::vector<std::string> wanted = {
        "Decl ",
        "Comment  Encodings fixture: the same nodes in every encoding ",
        "Element SceneNode [Type=SpriteNode] [Name=Caf\xC3\xA9 au lait]",
        "Element Properties",
        "Element vector2d / [Name=Position] [Value=10;20]",
        "Element stringw / [Name=Text] [Value=Prix: 5 \xE2\x82\xAC & \xC2\xBD \xE2\x80\x94 "
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80]",
        "Element stringw / [Name=Quote] [Value=\"a'b\" <c> line\nbreak]",
        "End Properties",
        "Element Text",
        "Text Gr\xC3\xBC\xC3\x9F" "e, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC & "
        "\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 \xF0\x9D\x84\x9E",
        "End Text",
        "CData raw <b>\xC3\xBF</b> & stays",
        "Element Empty /",
        "End SceneNode",
    };
    // Indentation between tags comes as text nodes of three or more blanks.
    std::vector<std::string> withoutBlanks;
    for (const std::string& node : expected) {
        // Column 5 is where the text starts after "Text ". The prefix has to be tested as well:
        // "Decl " has nothing beyond column 5 either, so the blank check alone would drop the
        // declaration.
        if (node.find_first_not_of(" \t\r\n", 5) == std::string::npos && node.compare(0, 5, "Text ") == 0)
            continue;
        withoutBlanks.push_back(node);
    }
    EXPECT_EQ(withoutBlanks, wanted) << "the UTF-8 fixture reads as these nodes";
    EXPECT_GT(expected.size(), wanted.size()) << "indentation between tags gives text nodes";
    EXPECT_EQ(readAll(utf8.substr(3)), expected) << "without its mark the fixture reads the same: it declares UTF-8";

    struct Encoding {
        const char* iconvName;
        const char* file;
        std::string mark;
    };
    // The UTF-32LE mark begins with the UTF-16LE one. A reader that settled for the shorter mark
    // would take the UTF-32 file for UTF-16 with a NUL as its first character.
    const Encoding encodings[] = {
        {"UTF-16LE", "encodings_utf16le.xml", std::string("\xFF\xFE", 2)},
        {"UTF-16BE", "encodings_utf16be.xml", std::string("\xFE\xFF", 2)},
        {"UTF-32LE", "encodings_utf32le.xml", std::string("\xFF\xFE\0\0", 4)},
        {"UTF-32BE", "encodings_utf32be.xml", std::string("\0\0\xFE\xFF", 4)},
    };
    const bool haveIconv = iconvOnPath();
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "xml_reader_encodings";
    std::filesystem::create_directories(work);
    // The unnamed stream closes at the end of this statement, so the file is complete before iconv
    // opens it. The mark is left out here and put before iconv's output later, so that it appears
    // once.
    std::ofstream(work / "body.xml", std::ios::binary) << utf8.substr(3);
    for (const Encoding& e : encodings) {
        const std::string committed = fileBytes(kFixtures / e.file);
        ASSERT_FALSE(committed.empty()) << "the committed " << e.iconvName << " copy is there";
        EXPECT_EQ(committed.substr(0, e.mark.size()), e.mark) << e.iconvName << " copy starts with its mark";
        // The copies hold the same declaration of UTF-8 as the original, so the mark has to
        // outrank what the declaration says.
        EXPECT_EQ(readAll(committed), expected) << "the committed " << e.iconvName << " copy reads as the UTF-8 original";
        if (haveIconv) {
            const std::filesystem::path out = work / e.file;
            // The paths are quoted because the temporary directory's name may hold blanks.
            const std::string command = std::string("iconv -f UTF-8 -t ") + e.iconvName + " \"" +
                                        (work / "body.xml").string() + "\" > \"" + out.string() + "\"";
            ASSERT_EQ(std::system(command.c_str()), 0) << "iconv converts the fixture to " << e.iconvName;
            // iconv writes no mark when the encoding's name fixes the byte order, as LE and BE do,
            // so it is added before comparing.
            const std::string converted = e.mark + fileBytes(out);
            EXPECT_EQ(converted, committed) << "iconv's " << e.iconvName << " matches the committed copy";
            EXPECT_EQ(readAll(converted), expected) << "iconv's " << e.iconvName << " reads as the UTF-8 original";
        }
    }
    // Cleaning up is not what is tested: the error_code keeps a directory that cannot be removed
    // from throwing.
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    EXPECT_EQ(capture.text(), "") << "well-formed documents log nothing";
}

TEST(XmlReader, ReadsTextWithoutMarkAsLatin1)
{
    // UTF-8 bytes without a mark are two Latin-1 characters, never sign-extended.
    RefPtr<XmlReader> reader = readerOn("<a v=\"\xC3\xA9\xFF\">caf\xE9</a>");
    ASSERT_TRUE(reader->read());
    const core::stringw& value = reader->getAttributeValue(0);
    ASSERT_EQ(value.size(), 3u);
    // The cast to u32 makes sign extension visible: where char is signed, byte C3 widened directly
    // would give FFFFFFC3, or FFC3 with a 16-bit wchar_t.
    EXPECT_EQ(static_cast<u32>(value[0]), 0xC3u) << "byte C3 is U+00C3";
    EXPECT_EQ(static_cast<u32>(value[1]), 0xA9u) << "byte A9 is U+00A9";
    EXPECT_EQ(static_cast<u32>(value[2]), 0xFFu) << "byte FF is U+00FF";

    // The same document in Latin-1 and in UTF-8 with a mark gives the same nodes.
    const std::string latin1 = "<r n='\xE0\xE9\xFC'>\xA7 \xB5\xDF</r>";
    const std::string utf8 = "\xEF\xBB\xBF<r n='\xC3\xA0\xC3\xA9\xC3\xBC'>\xC2\xA7 \xC2\xB5\xC3\x9F</r>";
    EXPECT_EQ(readAll(latin1), readAll(utf8)) << "Latin-1 and UTF-8 forms agree";
}

TEST(XmlReader, ReadsTextWithoutMarkAsTheDeclarationSays)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text; // the element's text, as UTF-8
    };
    const std::string body = "<a>\xC3\xA9\xE2\x82\xAC</a>"; // U+00E9 U+20AC in UTF-8
    // Read as Latin-1, the five bytes of the body's text are five characters, which toUtf8 writes
    // in two bytes each: C3 is U+00C3 and comes back as C3 83, and E2 82 AC comes back as C3 A2 C2
    // 82 C2 AC. That longer form shows that UTF-8 was not chosen.
    const Case cases[] = {
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, "\xC3\xA9\xE2\x82\xAC"},
        {"lower case, single quotes, blanks around =", "<?xml version='1.0' encoding = 'utf-8' ?>\r\n" + body,
         "\xC3\xA9\xE2\x82\xAC"},
        {"another encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9t\xE9</a>",
         "\xC3\xA9t\xC3\xA9"},
        {"a declaration without encoding", "<?xml version=\"1.0\"?>" + body,
         "\xC3\x83\xC2\xA9\xC3\xA2\xC2\x82\xC2\xAC"},
        {"no declaration", body, "\xC3\x83\xC2\xA9\xC3\xA2\xC2\x82\xC2\xAC"},
        {"a name that only starts like UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8x\"?>" + body,
         "\xC3\x83\xC2\xA9\xC3\xA2\xC2\x82\xC2\xAC"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        RefPtr<XmlReader> reader = readerOn(c.bytes);
        // Skips to the first text node. The line break after the declaration in the second case is
        // not in the way, as two blanks make no node.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Text) {
        }
        EXPECT_EQ(toUtf8(reader->getNodeName()), c.text) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what << ": nothing is logged";
    }

    if (iconvOnPath()) {
        // The same document in Latin-1 from iconv, declared as such, reads as
        // the UTF-8 one.
        const std::filesystem::path work = std::filesystem::temp_directory_path() / "xml_reader_declared";
        std::filesystem::create_directories(work);
        const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r n=\"Bj\xC3\xB6rn\">Gr\xC3\xBC\xC3\x9F" "e</r>";
        std::string latin1Source = utf8;
        // find gives the first "UTF-8", the one in the declaration. The name has to be changed by
        // hand because iconv converts characters and leaves the declared name alone.
        latin1Source.replace(latin1Source.find("UTF-8"), 5, "ISO-8859-1");
        std::ofstream(work / "doc.xml", std::ios::binary) << latin1Source;
        const std::string command = "iconv -f UTF-8 -t ISO-8859-1 \"" + (work / "doc.xml").string() + "\" > \"" +
                                    (work / "latin1.xml").string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << "iconv converts the document to Latin-1";
        EXPECT_EQ(readAll(fileBytes(work / "latin1.xml")), readAll(utf8)) << "both forms give the same nodes";
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    }
}

TEST(XmlReader, KeepsCharactersAboveTheBasicPlane)
{
    // U+1F600 as UTF-8, as a UTF-16 surrogate pair and as one UTF-32 unit.
    const std::string utf8 = "\xEF\xBB\xBF<a>\xF0\x9F\x98\x80!!</a>";
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give D83D and its lower ten,
    // 0x200, give DE00, stored low byte first as 3D D8 00 DE. The length 24 is two bytes of mark
    // and eleven units: three for the start tag, two for the pair, two for !! and four for the end
    // tag.
    const std::string utf16 = std::string("\xFF\xFE<\0a\0>\0\x3D\xD8\x00\xDE!\0!\0<\0/\0a\0>\0", 24);
    const std::string utf32 = utf32le({'<', 'a', '>', 0x1F600u, '!', '!', '<', '/', 'a', '>'});
    const std::vector<std::string> expected = {"Element a", "Text \xF0\x9F\x98\x80!!", "End a"};
    EXPECT_EQ(readAll(utf8), expected) << "a 4-byte UTF-8 sequence is one character";
    EXPECT_EQ(readAll(utf16), expected) << "a surrogate pair is one character";
    EXPECT_EQ(readAll(utf32), expected) << "a UTF-32 unit above U+FFFF is kept whole";

    RefPtr<XmlReader> reader = readerOn(utf8);
    reader->read();
    reader->read();
    EXPECT_EQ(reader->getNodeName().size(), sizeof(wchar_t) == 2 ? 4u : 3u)
        << "a surrogate pair where wchar_t has 16 bits, one code point otherwise";
}

TEST(XmlReader, FindsSurrogatesAndANulFarIntoUtf16Text)
{
    // Long enough that the pair and the NUL lie well past the first units,
    // in both byte orders (one of them the machine's own).
    const std::u16string text = u"<r><a>" + std::u16string(70, u'x') + u"\U0001F600</a><b>" + std::u16string(70, u'y') +
                                u"</b>" + std::u16string(1, u'\0') + u"<c/>" + std::u16string(64, u' ') + u"</r>";
    const std::vector<std::string> expected = {"Element r", "Element a", "Text " + std::string(70, 'x') + "\xF0\x9F\x98\x80",
                                               "End a", "Element b", "Text " + std::string(70, 'y'), "End b"};
    for (const bool bigEndian : {false, true}) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            // The halves are shifted out of the unit's value, so the bytes come out the same
            // whatever the machine's own order is.
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        // Covers two readers, the one stopped at the first text and the one inside readAll, so the
        // NUL message may come from either.
        LogCapture capture;
        RefPtr<XmlReader> reader = readerOn(bytes);
        while (reader->read() && reader->getNodeType() != XmlNodeType::Text) {
        }
        EXPECT_EQ(reader->getNodeName().size(), sizeof(wchar_t) == 2 ? 72u : 71u)
            << (bigEndian ? "big" : "little") << "-endian: the pair is two units where wchar_t has 16 bits, one code point otherwise";
        EXPECT_EQ(readAll(bytes), expected) << (bigEndian ? "big" : "little") << "-endian: every node up to the NUL";
        EXPECT_TRUE(capture.contains("holds a NUL character (line 1); the text ends there"))
            << (bigEndian ? "big" : "little") << "-endian: the NUL ends the text, got " << capture.text();
    }
}

TEST(XmlReader, ReplacesUndecodableBytesAndLogsThem)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        const char* log;
    };
    // Makes the bytes UTF-8. With neither mark nor declaration they would be read as Latin-1,
    // where each byte is a character and none is undecodable.
    const std::string mark = "\xEF\xBB\xBF";
    const std::string fffd = "\xEF\xBF\xBD";
    // One bad sequence gives one U+FFFD however many bytes it has: C0 AF and ED A0 80 each become
    // a single character. Good text next to it must survive, such as the y after the lone lead
    // byte C3.
    const Case cases[] = {
        {"stray continuation byte", mark + "<a>x\x80y</a>", "x" + fffd + "y", "not UTF-8"},
        {"lead byte without continuation", mark + "<a>x\xC3y</a>", "x" + fffd + "y", "not UTF-8"},
        {"overlong form", mark + "<a>x\xC0\xAFy</a>", "x" + fffd + "y", "not UTF-8"},
        {"byte F8", mark + "<a>x\xF8y</a>", "x" + fffd + "y", "not UTF-8"},
        {"encoded surrogate", mark + "<a>x\xED\xA0\x80y</a>", "x" + fffd + "y", "not UTF-8"},
        {"declared UTF-8 without a mark", "<?xml version='1.0' encoding='UTF-8'?><a>x\xFFy</a>", "x" + fffd + "y",
         "not UTF-8"},
        {"UTF-32 beyond U+10FFFF", utf32be({'<', 'a', '>', 0x110000u, '!', '!', '<', '/', 'a', '>'}), fffd + "!!",
         "not Unicode"},
        {"UTF-32 surrogate", utf32be({'<', 'a', '>', 0xD800u, '!', '!', '<', '/', 'a', '>'}), fffd + "!!", "not Unicode"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        RefPtr<XmlReader> reader = readerOn(c.bytes);
        while (reader->read() && reader->getNodeType() != XmlNodeType::Text) {
        }
        EXPECT_EQ(toUtf8(reader->getNodeName()), c.text) << c.what << ": the bad bytes read as U+FFFD";
        ASSERT_TRUE(reader->read()) << c.what << ": reading goes on after them";
        EXPECT_EQ(describe(*reader), "End a") << c.what << ": the rest of the document is read";
        EXPECT_FALSE(reader->read()) << c.what;
        EXPECT_FALSE(reader->isDamaged()) << c.what << ": undecodable characters leave the document whole";
        EXPECT_TRUE(capture.contains("ERR: XML reader: \"test.xml\" holds")) << c.what << ": an error is logged";
        EXPECT_TRUE(capture.contains(c.log)) << c.what << ": the log says what is wrong";
    }
}

// ---------------------------------------------------------------------------
// Markup

TEST(XmlReader, ParsesMarkupAsDescribed)
{
    struct Case {
        const char* what;
        const char* xml;
        std::vector<std::string> nodes;
    };
    // Blank text between tags is dropped up to two characters and kept from three. The document
    // type comes back as a comment with two characters cut from each end, where a comment has its
    // dashes: "DOCTYPE r [<!ENTITY e 'x'>]" loses "DO" and ">]". In "]]]>" the first "]]>" starts
    // at the second bracket, so one "]" stays in the CDATA text.
    const Case cases[] = {
        {"empty element with and without space", "<r><a/><a /><b x='1'/><b x='1' /></r>",
         {"Element r", "Element a /", "Element a /", "Element b / [x=1]", "Element b / [x=1]", "End r"}},
        {"spaces around = and both quotes", "<a x = \"1\" y='two' z=\"it's\"></a>",
         {"Element a [x=1] [y=two] [z=it's]", "End a"}},
        {"duplicate attributes are all kept", "<a k='1' k='2'/>", {"Element a / [k=1] [k=2]"}},
        {"two blanks make no node, three do", "<r>\n\t<a/>\n\t\t<b/> x</r>",
         {"Element r", "Element a /", "Text \n\t\t", "Element b /", "Text  x", "End r"}},
        {"short text that is not blank", "<r>ab</r>", {"Element r", "Text ab", "End r"}},
        {"comment holding < and >", "<r><!-- a < b > c --></r>", {"Element r", "Comment  a < b > c ", "End r"}},
        {"empty comment", "<r><!----></r>", {"Element r", "Comment ", "End r"}},
        {"document type construct", "<!DOCTYPE r [<!ENTITY e 'x'>]><r/>", {"Comment CTYPE r [<!ENTITY e 'x'", "Element r /"}},
        {"CDATA keeps markup and references", "<r><![CDATA[<x>&amp;]]]></r>", {"Element r", "CData <x>&amp;]", "End r"}},
        {"empty CDATA", "<r><![CDATA[]]></r>", {"Element r", "CData ", "End r"}},
        {"declaration and processing instruction", "<?xml version='1.0'?><?pi x?><r/>",
         {"Decl ", "Decl ", "Element r /"}},
        {"end tag with blanks before >", "<r></r  >", {"Element r", "End r"}},
        {"text after the root is not a node", "<r/>\r\n  trailing", {"Element r /"}},
        {"end tag followed by a line break is reported once", "<r></r>\r\n", {"Element r", "End r"}},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        // c.xml converts to a std::string and so picks the readAll that makes its own reader.
        EXPECT_EQ(readAll(c.xml), c.nodes) << c.what;
        EXPECT_EQ(capture.text(), "") << c.what << ": nothing is logged";
    }
}

TEST(XmlReader, ReplacesTheKnownEntities)
{
    struct Case {
        const char* text;
        std::string expected;
    };
    // &#0065; and &#x0041; both come to 65, the letter A. References to 0, to a surrogate or
    // beyond U+10FFFF stay as written, and so do those with no digits, no semicolon or an
    // upper-case X.
    const Case cases[] = {
        {"a&amp;b", "a&b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"x&#xD;y&#xA;z", "x\ry\nz"},
        {"x&#13;y&#10;z", "x\ry\nz"},            // decimal references
        {"x&#xd;y", "x\ry"},                    // hexadecimal digits in either case
        {"&#233;t&#xE9;", "\xC3\xA9t\xC3\xA9"},
        {"&#x1F600;!", "\xF0\x9F\x98\x80!"},      // beyond U+FFFF
        {"&#0065;&#x0041;", "AA"},               // leading zeros
        {"&#0;&#xD800;&#x110000;", "&#0;&#xD800;&#x110000;"}, // no character XML text may hold
        {"&#99999999999999999999;", "&#99999999999999999999;"},
        {"&#;&#x;&#X41;&#65 z", "&#;&#x;&#X41;&#65 z"},       // malformed
        {"&AMP;abc", "&AMP;abc"},                // case-sensitive
        {"ends with &", "ends with &"},
        {"ends &a", "ends &a"},                  // among the last two characters
        {"&amp;x", "&x"},                        // a reference followed by one last character
        {"&amp;", "&"},
        {"&amp", "&amp"},
        {"a & b &amp;&amp; c", "a & b && c"},
    };
    for (const Case& c : cases) {
        // The messages are not compared here; WarnsOnceAboutUnknownEntities checks the warning.
        LogCapture capture;
        // Tries the same text in both places where references are replaced. No case may hold a raw
        // double quote or <, which would end the value or the text early.
        const std::string xml = std::string("<r v=\"") + c.text + "\">" + c.text + "</r>";
        RefPtr<XmlReader> reader = readerOn(xml);
        ASSERT_TRUE(reader->read());
        EXPECT_EQ(toUtf8(reader->getAttributeValue(0)), c.expected) << "attribute value " << c.text;
        ASSERT_TRUE(reader->read());
        EXPECT_EQ(toUtf8(reader->getNodeName()), c.expected) << "text " << c.text;
    }
}

TEST(XmlReader, WarnsOnceAboutUnknownEntities)
{
    LogCapture capture;
    RefPtr<XmlReader> reader = readerOn("<r>\n<a v='&nbsp;'/>\n<b v='&copy;'/>\n</r>");
    readAll(*reader);
    EXPECT_TRUE(capture.contains("WRN: XML reader: \"test.xml\" has an unknown entity reference \"&nbsp;\", kept as it is (line 2)"))
        << "the first unknown reference is named with its line";
    EXPECT_FALSE(capture.contains("&copy;")) << "one warning per document";
}

TEST(XmlReader, AddedEntitiesApplyToLaterReaders)
{
    // Has to exist before probe, whose constructor logs the message.
    LogCapture probeLog;
    XmlReader probe(nullptr);
    EXPECT_TRUE(probeLog.contains("ERR: XML reader: no file to read")) << "a reader without a file says so";
    // A reference to the list that readers share, so an entry added through probe shows up here
    // and in readers made later.
    core::array<core::stringw>& list = probe.getEntityList();
    // At least seven, not exactly seven: entries added earlier in the same process may still be in
    // the list.
    ASSERT_GE(list.size(), 7u);
    // An entry is the replacement character followed by the reference without its &: "<lt;" turns
    // &lt; into <, and "&amp;" is the character & followed by "amp;".
    const wchar_t* const defaults[] = {L"&amp;", L"<lt;", L">gt;", L"\"quot;", L"'apos;", L"\r#xD;", L"\n#xA;"};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_TRUE(list[i] == defaults[i]) << "default entity " << i << " in its place";

    const u32 before = list.size();
    {
        LogCapture capture;
        probe.addEntity(core::stringw(L"x"));
        EXPECT_TRUE(capture.contains("ERR: XML reader: an entity entry needs")) << "a one-character entry is refused";
    }
    EXPECT_EQ(list.size(), before) << "nothing added for a refused entry";

    core::stringw entry;
    // U+263A fits one wchar_t even where that has 16 bits, so the replacement is just the entry's
    // first element.
    appendCodePoint(entry, 0x263A);
    entry += L"smileyTestOnly;";
    // Nothing here takes the entry out again, so its name must not be one that another test
    // expects to stay unknown.
    probe.addEntity(entry);
    EXPECT_EQ(list.size(), before + 1) << "the entry is appended";
    EXPECT_EQ(readAll("<r>a&smileyTestOnly;b</r>"), (std::vector<std::string>{"Element r", "Text a\xE2\x98\xBA" "b", "End r"}))
        << "a reader made afterwards replaces the added reference";
}

// ---------------------------------------------------------------------------
// Attributes

TEST(XmlReader, LooksUpAttributesByNameAndIndex)
{
    RefPtr<XmlReader> reader = readerOn("<a Name='first' Value='7' Name='second' other='x'/><b/>");
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(reader->getAttributeCount(), 4u);
    EXPECT_EQ(toUtf8(reader->getAttributeValue(core::stringw(L"Name"))), "first") << "the first of duplicate names wins";
    EXPECT_EQ(toUtf8(reader->getAttributeValue(2)), "second");
    EXPECT_EQ(toUtf8(reader->getAttributeName(3)), "other");
    // Comparing addresses shows that the shared empty string itself is returned. Comparing
    // contents would also be satisfied by an attribute whose value is empty.
    EXPECT_EQ(&reader->getAttributeValue(core::stringw(L"name")), &getEmptyStringw()) << "names are case-sensitive";
    EXPECT_EQ(&reader->getAttributeValue(core::stringw()), &getEmptyStringw()) << "an empty name finds nothing";
    EXPECT_EQ(&reader->getAttributeName(4), &getEmptyStringw()) << "an index past the count gives the empty string";
    EXPECT_EQ(&reader->getAttributeValue(4), &getEmptyStringw());
    EXPECT_TRUE(reader->getNodeData() == reader->getNodeName()) << "node data is the node name";

    // b has no attributes, so index 0, valid for the tag before, now lies past the count.
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(reader->getAttributeCount(), 0u) << "a new tag clears the attributes";
    EXPECT_EQ(&reader->getAttributeValue(0), &getEmptyStringw());
}

TEST(XmlReader, ConvertsAttributeValuesToNumbers)
{
    struct Case {
        const char* value;
        f32 asFloat;
        s32 asInt;
    };
    // Integers come from the float with its fraction cut off: "-0.25e1" is -2.5 and gives -2. So
    // 16777217, which is 2^24 + 1 and has no exact f32, gives 16777216 even as an integer. Reading
    // stops at the first character that does not fit, as in "10;20", and text that is no number
    // gives 0.
    const Case cases[] = {
        {"12.9", 12.9f, 12},
        {"-3.7", -3.7f, -3},
        {"no number", 0.f, 0},
        {"-0.25e1", -2.5f, -2},
        {"+1", 0.f, 0},               // no plus sign
        {"1e3", 1000.f, 1000},
        {"10;20", 10.f, 10},
        {"1e30", 1e30f, INT_MAX},     // clamped to the s32 range
        {"-1e30", -1e30f, INT_MIN},
        {"0e999999", 0.f, 0},         // no 0 * infinity
        {"16777217", 16777216.f, 16777216},
    };
    for (const Case& c : cases) {
        RefPtr<XmlReader> reader = readerOn(std::string("<a v='") + c.value + "'/>");
        ASSERT_TRUE(reader->read());
        const core::stringw v(L"v");
        // The default 99 differs from every expected value, so using it for an attribute that
        // exists would show. Even "no number" has to give 0 and not the default.
        EXPECT_FLOAT_EQ(reader->getAttributeValueAsFloat(v, 99.f), c.asFloat) << "float of " << c.value;
        EXPECT_FLOAT_EQ(reader->getAttributeValueAsFloat(0, 99.f), c.asFloat) << "float of " << c.value << " by index";
        EXPECT_EQ(reader->getAttributeValueAsInt(v, 99), c.asInt) << "int of " << c.value;
        EXPECT_EQ(reader->getAttributeValueAsInt(0, 99), c.asInt) << "int of " << c.value << " by index";
        // This default would turn into 16777216 on a trip through f32, so it has to be returned as
        // the s32 it is.
        EXPECT_EQ(reader->getAttributeValueAsInt(core::stringw(L"missing"), 16777217), 16777217) << "a missing attribute gives the default";
        EXPECT_EQ(reader->getAttributeValueAsInt(1, -5), -5) << "an index past the count gives the default";
        EXPECT_FLOAT_EQ(reader->getAttributeValueAsFloat(core::stringw(L"missing"), 2.5f), 2.5f);
    }
}

// ---------------------------------------------------------------------------
// Damaged and hostile input

TEST(XmlReader, EndsCleanlyOnDamagedDocuments)
{
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> nodes;
        const char* log;
    };
    // Nodes before the damage are still delivered, but the piece that is cut off is not: "some
    // text" with no tag after it gives no text node. The open elements are counted in the message,
    // r and a making 2. The NUL case gives its length, 9, to keep the bytes behind the NUL.
    const Case cases[] = {
        {"truncated start tag", "<r>\n<a x='1'", {"Element r"}, "ends inside a start tag (line 2)"},
        {"truncated element name", "<r><abc", {"Element r"}, "ends inside a start tag"},
        {"unterminated attribute value", "<r><a x='1/></r>", {"Element r"}, "ends inside an attribute value"},
        {"attribute without value", "<r><a x", {"Element r"}, "ends inside an attribute"},
        {"unterminated comment", "<r><!-- a > b", {"Element r"}, "ends inside a comment"},
        {"unterminated CDATA", "<r><![CDATA[abc]]", {"Element r"}, "ends inside a CDATA section"},
        {"truncated CDATA opening", "<r><![CDA", {"Element r"}, "ends inside a CDATA section"},
        {"unterminated declaration", "<?xml version='1.0'", {}, "ends inside a declaration"},
        {"unterminated document type", "<!DOCTYPE r [<!ENTITY e 'x'>", {}, "ends inside a markup declaration"},
        {"truncated end tag", "<r></r", {"Element r"}, "ends inside an end tag"},
        {"lone < at the end", "<r><", {"Element r"}, "ends inside a start tag"},
        {"truncated in text", "<r><a>some text", {"Element r", "Element a"}, "ends before 2 elements are closed"},
        {"no element at all", "just some text", {}, "holds no element"},
        {"only a mark", "\xEF\xBB\xBF", {}, "holds no element"},
        {"NUL ends the text", std::string("<r>\n\0</r>", 9), {"Element r"}, "holds a NUL character (line 2); the text ends there"},
        {"unclosed root", "<r>", {"Element r"}, "ends before 1 element is closed"},
    };
    for (const Case& c : cases) {
        // The same damage in UTF-16, whose searches run a block at a time
        // up to the text's end; the mark alone has no UTF-16 form.
        const bool hasUtf16Form = c.xml != "\xEF\xBB\xBF";
        for (const bool wide : {false, true}) {
            if (wide && !hasUtf16Form)
                continue;
            const std::string what = std::string(c.what) + (wide ? " (UTF-16)" : "");
            LogCapture capture;
            // utf16le makes one unit of each byte, so a NUL byte becomes a NUL unit and line
            // breaks keep their count. Both forms can therefore expect the same nodes and
            // messages.
            RefPtr<XmlReader> reader = readerOn(wide ? utf16le(c.xml) : c.xml);
            EXPECT_EQ(readAll(*reader), c.nodes) << what;
            EXPECT_FALSE(reader->read()) << what << ": reading stays ended";
            EXPECT_TRUE(reader->isDamaged()) << what << ": the reader says the document is damaged";
            EXPECT_TRUE(capture.contains(std::string("ERR: XML reader: \"test.xml\" ") + c.log))
                << what << ": logs " << c.log << ", got " << capture.text();
        }
    }
}

TEST(XmlReader, ReportsFilesThatGiveNoText)
{
    struct Case {
        const char* what;
        StringFile* file;
        const char* log;
    };
    // The files are created bare here, and each is taken over by the RefPtr at the top of its
    // round. The checks in the loop are EXPECT, which does not return, so no file is left without
    // an owner.
    const Case cases[] = {
        {"null file", nullptr, "ERR: XML reader: no file to read"},
        {"empty file", new StringFile(""), "ERR: XML reader: \"test.xml\" is empty"},
        {"negative size", new StringFile("<a/>", -2), "ERR: XML reader: \"test.xml\" has no readable size"},
        {"failing reads", new StringFile("<a/>", StringFile::kTrueSize, true), "ERR: XML reader: \"test.xml\" could not be read"},
    };
    for (const Case& c : cases) {
        RefPtr<StringFile> file(c.file);
        LogCapture capture;
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        EXPECT_FALSE(reader->read()) << c.what << ": the reader is empty";
        EXPECT_EQ(reader->getNodeType(), XmlNodeType::None) << c.what;
        EXPECT_TRUE(reader->isDamaged()) << c.what << ": no text is no whole document";
        EXPECT_TRUE(capture.contains(c.log)) << c.what << ": logs " << c.log << ", got " << capture.text();
        // The null case has no file to ask. The count of 1 is the local RefPtr, taken while the
        // reader is still alive.
        if (file) {
            EXPECT_EQ(file->getReferenceCount(), 1) << c.what << ": the reader keeps no reference to the file";
        }
    }
}

TEST(XmlReader, UsesTheBytesOfAShortRead)
{
    // The file claims 2 GB but holds a few bytes: they are read, and the
    // buffer is not sized by the claim.
    LogCapture capture;
    // StringFile::read hands over the 10 bytes of "<a>hey</a>" and stops, against a claim of
    // 2147483647, the largest s32. These are the two numbers in the message below.
    RefPtr<StringFile> file(new StringFile("<a>hey</a>", 0x7FFFFFFF));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    EXPECT_EQ(readAll(*reader), (std::vector<std::string>{"Element a", "Text hey", "End a"}));
    EXPECT_TRUE(reader->isDamaged()) << "a file read in part is no whole document";
    EXPECT_TRUE(capture.contains("could be read only in part: 10 of 2147483647 bytes")) << "the short read is logged";
}

TEST(XmlReader, DropsTheOddByteAfterAUtf16Mark)
{
    LogCapture capture;
    // Two bytes of mark, four units of two bytes for <a/> and one byte left over make 11. The
    // length is needed because of the NUL bytes.
    const std::string bytes("\xFF\xFE<\0a\0/\0>\0\x01", 11);
    EXPECT_EQ(readAll(bytes), std::vector<std::string>{"Element a /"});
    EXPECT_TRUE(capture.contains("ERR: XML reader: \"test.xml\" has an odd number of bytes after its UTF-16 mark"));

    LogCapture capture32;
    // Four bytes of mark, four characters of four bytes and two bytes left over make 22.
    const std::string bytes32("\0\0\xFE\xFF\0\0\0<\0\0\0a\0\0\0/\0\0\0>\0\0", 22);
    EXPECT_EQ(readAll(bytes32), std::vector<std::string>{"Element a /"});
    EXPECT_TRUE(capture32.contains("ends with an incomplete UTF-32 character"));
}

TEST(XmlReader, HandlesHugeValuesAndDeepNesting)
{
    // 10 shifted by 20 bits is 10485760. Comparing the length is enough to notice a value that was
    // cut off.
    const size_t valueSize = 10u << 20;
    std::string big = "<a v=\"";
    big.append(valueSize, 'x');
    big += "\"/>";
    RefPtr<XmlReader> reader = readerOn(big);
    ASSERT_TRUE(reader->read());
    EXPECT_EQ(reader->getAttributeValue(0).size(), valueSize) << "a 10 MB attribute value is read whole";
    EXPECT_FALSE(reader->read());

    // A reader that called itself once per level would need 100000 nested calls here.
    const int depth = 100000;
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<n>";
    for (int i = 0; i < depth; ++i)
        deep += "</n>";
    reader = readerOn(deep);
    int starts = 0;
    int ends = 0;
    while (reader->read()) {
        // The comparison adds 1 or 0. Counting does without the 200000 strings that readAll would
        // build.
        starts += reader->getNodeType() == XmlNodeType::Element;
        ends += reader->getNodeType() == XmlNodeType::ElementEnd;
    }
    EXPECT_EQ(starts, depth) << "every nested start tag is read";
    EXPECT_EQ(ends, depth) << "every nested end tag is read";
}

TEST(XmlReader, SurvivesBinaryGarbage)
{
    // Pseudo-random bytes, with and without each mark: the reader ends, logs
    // what it found and touches nothing outside its text.
    u32 state = 12345;
    const std::string marks[] = {"", "\xEF\xBB\xBF", std::string("\xFF\xFE", 2), std::string("\xFE\xFF", 2),
                                 std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4)};
    for (const std::string& mark : marks) {
        for (int round = 0; round < 20; ++round) {
            std::string bytes = mark;
            for (int i = 0; i < 4000; ++i) {
                // Relies on u32 arithmetic wrapping modulo 2^32. The low bits of such a generator
                // repeat after a short period, so the draws below shift the state right first.
                state = state * 1103515245u + 12345u;
                static const char kPicks[] = "<>/!?[]-='\"& \nab\x80\xFF";
                // sizeof counts the literal's closing NUL, so one is taken off to keep it out of
                // the picks.
                const char pick = kPicks[(state >> 16) % (sizeof kPicks - 1)];
                // About two bytes in three are markup characters, so that tags, comments and
                // references do get started. The rest can have any value, NUL included.
                bytes += (state >> 8) % 3 ? pick : static_cast<char>(state >> 24);
            }
            LogCapture capture;
            RefPtr<XmlReader> reader = readerOn(bytes);
            size_t nodes = 0;
            // The bound ends the loop even for a reader that stands still. The read after the loop
            // would then still return true and fail its check.
            while (reader->read() && nodes < bytes.size())
                ++nodes;
            EXPECT_LE(nodes, bytes.size()) << "every read moves forward";
            EXPECT_FALSE(reader->read()) << "reading stays ended";
            EXPECT_TRUE(capture.contains("ERR: XML reader:"))
                << "garbage is reported (mark of " << mark.size() << " bytes, round " << round << ")";
        }
    }
}
