// The content tools run as the build runs them: recipe in, content files
// out, read back with the engine's XML reader.

#include "tools/content/ContentImage.h"

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Deletes whatever an earlier run left under this name before creating the folder again, so a
// check on an output file can't pass on old results. The tests run side by side, so each passes
// its own name: "atlas", "font" and "sound" never touch one another's files.
std::string folder(const std::string& name)
{
    const std::string path = testing::TempDir() + "content_tools_" + name;
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// Binary mode keeps the newlines exactly as written. The stream closes on return, so the text is
// complete on disk before a tool is started on it.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Runs a tool; its exit code, with what it printed in `output`.
int run(const std::string& command, std::string& output)
{
    // One file per test process: the tests run side by side.
    const std::string log = testing::TempDir() + "content_tools_output_" + std::to_string(getpid()) + ".txt";
    // The order of the redirections matters: stderr is sent to where stdout already points, so
    // error messages land in the log as well. Each call truncates the log, so `output` holds this
    // run alone.
    const int status = std::system((command + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    // std::system returns a wait status, not an exit code. A tool that a signal ended gives -1,
    // which matches neither the 0 nor the 1 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every element of an XML file: name and attributes (UTF-8).
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
};
// Returns the elements as a flat list in document order. Nesting is lost, so the tests tell
// elements apart by index or by name.
std::vector<Element> elementsOf(const std::string& path)
{
    std::vector<Element> elements;
    RefPtr<ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file) << path << " should exist";
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    while (reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        Element element;
        element.name = toUtf8(reader->getNodeName());
        for (u32 i = 0; i < reader->getAttributeCount(); ++i)
            element.attributes[toUtf8(reader->getAttributeName(i))] = toUtf8(reader->getAttributeValue(i));
        elements.push_back(element);
    }
    return elements;
}

// Splits a list such as "10;5" into {10, 5}. An empty text gives an empty list, and a part that is
// no number counts as 0, so callers check the size before they index.
std::vector<int> numbers(const std::string& text)
{
    std::vector<int> values;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ';'))
        values.push_back(std::atoi(part.c_str()));
    return values;
}

// Seconds and channels of a 16-bit PCM WAV file.
bool wavShape(const std::string& path, double& seconds, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Little-endian. The top byte is made unsigned before the shift, since 24 bits up it could
    // reach the sign bit of an int.
    auto u32at = [&](size_t i) { return bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | unsigned(bytes[i + 3]) << 24; };
    // 44 bytes are the least a PCM file needs: 12 for the RIFF header, 24 for the format chunk and
    // 8 for the head of the data chunk.
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF")
        return false;
    unsigned rate = 0, dataSize = 0;
    // Chunks follow the 12-byte RIFF header, each with a 4-byte id and a 4-byte size. Unknown ones
    // are stepped over, so the data need not start at byte 44.
    for (size_t i = 12; i + 8 <= bytes.size();) {
        const std::string id(bytes.begin() + i, bytes.begin() + i + 4);
        const unsigned size = u32at(i + 4);
        if (id == "fmt ") {
            // Offsets count from the chunk's start: 8 bytes of id and size, 2 of format tag, then
            // the channels at 10 and the rate at 12.
            channels = bytes[i + 10] | bytes[i + 11] << 8;
            rate = u32at(i + 12);
        } else if (id == "data") {
            dataSize = size;
        }
        // RIFF pads a chunk of odd size with one byte that its size does not count: size 5 moves
        // on by 14.
        i += 8 + size + (size & 1);
    }
    // Without a format chunk `channels` keeps the caller's value, so callers start it at 0.
    if (rate == 0 || channels == 0)
        return false;
    // Two bytes per sample: 352800 bytes in stereo at 44100 Hz give 352800 / (2 * 2 * 44100) = 2
    // seconds.
    seconds = dataSize / (2.0 * channels * rate);
    return true;
}

} // namespace

TEST(AtlasPackTool, WritesPagesAndACollectionTheEngineReads)
{
    const std::string work = folder("atlas");
    // A is a red 20 x 20 square inside a clear border, so trimming has something to cut. B is half
    // transparent throughout and is packed with trim=no.
    content::Image a(40, 30), b(16, 16);
    for (int y = 5; y < 25; ++y)
        for (int x = 10; x < 30; ++x)
            a.at(x, y) = content::Pixel{255, 0, 0, 255};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            b.at(x, y) = content::Pixel{0, 0, 255, 128};
    std::string error;
    fs::create_directories(work + "/pics/scenes/images");
    ASSERT_TRUE(content::writePng(work + "/pics/scenes/images/A.png", a, error)) << error;
    ASSERT_TRUE(content::writePng(work + "/pics/scenes/images/B.png", b, error)) << error;
    writeText(work + "/Test.atlas", "page 256\nscenes/images/A.png  a.svg\nscenes/images/B.png  b.svg  trim=no\n");
    writeText(work + "/out/atlases/Test_3.png", "left over from an earlier packing");
    std::string output;
    ASSERT_EQ(run(std::string(CONTENT_TOOL_ATLASPACK) + " " + work + "/Test.atlas " + work + "/pics " + work + "/out/atlases/Test.xml", output), 0)
        << output;
    EXPECT_FALSE(fs::exists(work + "/out/atlases/Test_3.png")) << "stale pages are removed";

    const std::vector<Element> elements = elementsOf(work + "/out/atlases/Test.xml");
    // The root, one page and two frames. The indexes below rely on this order.
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].name, "AtlasTextureCollection");
    EXPECT_EQ(elements[1].attributes.at("f"), "Test_0.png");
    content::Image page;
    ASSERT_TRUE(content::readPng(work + "/out/atlases/Test_0.png", page, error)) << error;
    const Element& t = elements[2];
    EXPECT_EQ(t.attributes.at("n"), "scenes/images/A.png") << "names are content names, as the scenes ask for them";
    const std::vector<int> r = numbers(t.attributes.at("r"));
    ASSERT_EQ(r.size(), 4u);
    // `r` is left, top, right, bottom, with the last two exclusive: columns 10 to 29 of A leave a
    // width of 20.
    EXPECT_EQ(r[2] - r[0], 20);
    EXPECT_EQ(r[3] - r[1], 20);
    // What was cut off: 10 clear columns on the left and 10 on the right (30 to 39), 5 rows above
    // and 5 below (25 to 29).
    EXPECT_EQ(t.attributes.at("b"), "10;5");
    EXPECT_EQ(t.attributes.at("a"), "10;5");
    // The corner of the frame must be red already, so the gap around a piece is not part of its
    // rectangle.
    EXPECT_EQ(page.at(r[0], r[1]).r, 255);
    EXPECT_EQ(numbers(elements[3].attributes.at("r"))[2] - numbers(elements[3].attributes.at("r"))[0], 16);

    writeText(work + "/Bad.atlas", "scenes/images/Missing.png missing.svg\n");
    EXPECT_EQ(run(std::string(CONTENT_TOOL_ATLASPACK) + " " + work + "/Bad.atlas " + work + "/pics " + work + "/out/Bad.xml", output), 1);
    EXPECT_NE(output.find("Bad.atlas:1"), std::string::npos) << "the failing line is named: " << output;
}

TEST(FontBakeTool, BakesGlyphsOnOneBaselineWithKerningPairs)
{
    const std::string work = folder("font");
    writeText(work + "/Test.font", "face DejaVuSans-Bold.ttf\nsize 24\ncharacters latin1 punctuation\noutline 2\nshadow 0 2 0.5\n");
    std::string output;
    ASSERT_EQ(run(std::string(CONTENT_TOOL_FONTBAKE) + " " + work + "/Test.font " + CONTENT_TOOL_FACES + " " + work + "/Test.vfnt", output), 0)
        << output;
    content::Image page;
    std::string error;
    ASSERT_TRUE(content::readPng(work + "/Test.png", page, error)) << error;

    // Glyphs are keyed by their character in UTF-8, kerning by both characters of the pair, as in
    // "AV".
    std::map<std::string, Element> glyphs;
    std::map<std::string, int> kerning;
    std::string texture;
    for (const Element& e : elementsOf(work + "/Test.vfnt")) {
        if (e.name == "c")
            glyphs[e.attributes.at("c")] = e;
        else if (e.name == "k")
            kerning[e.attributes.at("c")] = std::atoi(e.attributes.at("k").c_str());
        else if (e.name == "Texture")
            texture = e.attributes.at("Filename");
    }
    EXPECT_EQ(texture, "Test.png");
    EXPECT_GE(glyphs.size(), 190u) << "ASCII, Latin-1 and punctuation";
    for (const char* c : {"A", "z", "0", "?", "\xC3\xA9", "\xC3\x9F", "\xE2\x82\xAC", "\xE2\x80\xA6"})
        EXPECT_TRUE(glyphs.count(c)) << c << " has a glyph";
    // Letters without descenders end on the same line: the baseline.
    auto bottom = [&](const char* c) {
        // The offset from the line's top to the picture plus the picture's height: an offset of 6
        // and rows 20 to 38 give 6 + 18 = 24.
        const std::vector<int> r = numbers(glyphs.at(c).attributes.at("r")), b = numbers(glyphs.at(c).attributes.at("b"));
        return b[1] + (r[3] - r[1]);
    };
    EXPECT_EQ(bottom("H"), bottom("x"));
    EXPECT_EQ(bottom("H"), bottom("n"));
    EXPECT_GT(bottom("g"), bottom("H")) << "a descender goes below the baseline";
    for (const auto& [c, e] : glyphs) {
        const std::vector<int> r = numbers(e.attributes.at("r"));
        ASSERT_EQ(r.size(), 4u);
        // Right and bottom are exclusive, so they may equal the page's size.
        EXPECT_TRUE(r[0] >= 0 && r[1] >= 0 && r[2] <= page.width() && r[3] <= page.height()) << c << " lies on its page";
    }
    const std::vector<int> space = numbers(glyphs.at(" ").attributes.at("r")), spaceAfter = numbers(glyphs.at(" ").attributes.at("a"));
    EXPECT_EQ(space[2] - space[0], 0) << "a space has no picture";
    EXPECT_GT(spaceAfter[0], 0) << "but it advances";
    ASSERT_TRUE(kerning.count("AV"));
    EXPECT_LT(kerning.at("AV"), 0) << "A and V move closer";

    // The recipe leaves out its characters, one of the three settings the message names.
    writeText(work + "/Bad.font", "face DejaVuSans.ttf\nsize 24\n");
    EXPECT_EQ(run(std::string(CONTENT_TOOL_FONTBAKE) + " " + work + "/Bad.font " + CONTENT_TOOL_FACES + " " + work + "/Bad.vfnt", output), 1);
    EXPECT_NE(output.find("needs its face, size and characters"), std::string::npos) << output;
}

TEST(SoundSynthTool, TimesNotesMixesLayersAndGivesTheSameBytesEachTime)
{
    const std::string work = folder("sound");
    // At tempo 120 a quarter lasts 0.5 s, so the first layer takes 0.5 + 0.5 + 1.0 = 2.0 s. The
    // second starts late but ends sooner, so it must not lengthen the file.
    writeText(work + "/Tune.wav.snd",
              "tempo 120\nchannels 2\n"
              "pattern two\n  c4:4 r:4\nend\n"
              "layer pan=-0.5\n  voice sine attack=0.01 release=0.05\n  notes @two e4:2\nend\n"
              "layer gain=-6 delay=0.5\n  voice triangle {f} | lowpass 2000\n  notes g3:4.\nend\n"
              "post norm -3\n");
    std::string output;
    const std::string tool = std::string(CONTENT_TOOL_SOUNDSYNTH) + " " + work + "/Tune.wav.snd ";
    ASSERT_EQ(run(tool + work + "/Tune.wav " + work + "/parts", output), 0) << output;
    double seconds = 0;
    int channels = 0;
    ASSERT_TRUE(wavShape(work + "/Tune.wav", seconds, channels));
    EXPECT_EQ(channels, 2);
    // The tolerance is tighter than the release: a tail of 0.05 after the last note would give
    // 2.05 and fail.
    EXPECT_NEAR(seconds, 2.0, 0.01) << "a quarter, a rest and a half at 120 beats a minute";

    ASSERT_EQ(run(tool + work + "/Tune.ogg " + work + "/parts", output), 0) << output;
    // The second run writes to the same path, so the first result has to be in memory before it
    // starts.
    std::ifstream first(work + "/Tune.ogg", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    ASSERT_EQ(run(tool + work + "/Tune.ogg " + work + "/parts", output), 0) << output;
    std::ifstream second(work + "/Tune.ogg", std::ios::binary);
    EXPECT_EQ(bytes, std::string((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>()))
        << "a recipe always gives the same file";
    // Every Ogg page starts with these four letters, so a WAV written under the .ogg name would
    // fail here.
    EXPECT_EQ(bytes.compare(0, 4, "OggS"), 0);

    // One fault per recipe: a pattern that plays itself, notes ahead of the voice, an unknown note
    // letter and a layer left open.
    const struct {
        const char* recipe;
        const char* message;
    } faults[] = {
        {"pattern loop\n  @loop\nend\nlayer\n  voice sine\n  notes @loop\nend\n", "nest too deep"},
        {"layer\n  notes c4:4\nend\n", "before the layer's voice"},
        {"layer\n  voice sine\n  notes h4:4\nend\n", "not a note"},
        {"layer\n  voice sine\n  notes c4:4\n", "has no end"},
    };
    for (const auto& fault : faults) {
        writeText(work + "/Bad.wav.snd", fault.recipe);
        EXPECT_EQ(run(std::string(CONTENT_TOOL_SOUNDSYNTH) + " " + work + "/Bad.wav.snd " + work + "/Bad.wav " + work + "/bad", output), 1)
            << fault.recipe;
        EXPECT_NE(output.find(fault.message), std::string::npos) << output;
    }
}
