#include "engine/core/VcaArchive.h"

#include "engine/core/FileObjects.h"

#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;
using enginetest::LogCapture;

namespace {

const char* const kTestKey = "test key of the archive tests, not the game's";

struct PlainEntry {
    std::string name;
    std::string data;
};

// An archive of the entries, written by the writer into memory.
std::string packArchive(const std::vector<PlainEntry>& entries, const char* key)
{
    RefPtr<ChunkedMemoryFile> memory(new ChunkedMemoryFile(L"packed.vca", 4096));
    {
        VcaArchiveWriter writer(memory.get(), key);
        for (const PlainEntry& e : entries)
            EXPECT_TRUE(writer.addEntry(core::stringc(e.name.data(), static_cast<u32>(e.name.size())), e.data.data(),
                                        static_cast<u32>(e.data.size())))
                << "the writer takes " << e.name;
        EXPECT_TRUE(writer.finish()) << "the writer finishes";
    }
    std::string bytes(static_cast<size_t>(memory->getSize()), '\0');
    memory->seek(0);
    memory->read(&bytes[0], static_cast<u32>(bytes.size()));
    return bytes;
}

RefPtr<VcaArchiveReader> readerOver(const std::string& bytes, const char* key)
{
    u8* copy = new u8[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    RefPtr<MemoryFile> file(new MemoryFile(copy, static_cast<s32>(bytes.size()), L"dir\\test.vca", true));
    return RefPtr<VcaArchiveReader>(new VcaArchiveReader(file.get(), key));
}

std::string entryBytes(IFileArchive* archive, const core::stringw& name)
{
    RefPtr<IReadFile> file(archive->openFile(name));
    EXPECT_TRUE(file) << "entry " << toUtf8(name) << " opens";
    return file ? enginetest::readAll(file.get()) : std::string();
}

void putU32(std::string& bytes, size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

TEST(VcaArchiveReader, ReadsBackEveryEntryByteForByte)
{
    const std::vector<PlainEntry> entries = {
        {"scenes/LogosScene.vscn", "<SceneNode Type=\"LogosScene\"/>"},
        {"images/noise.bin", enginetest::randomBytes(70000, 3)},
        {"Readme.txt", "upper"},
        {"readme.txt", "lower"},
        {"caf\xE9.txt", "latin"},
        {"empty.txt", ""},
    };
    for (const char* key : {kTestKey, static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(key ? key : "null key");
        RefPtr<VcaArchiveReader> reader = readerOver(packArchive(entries, key), key);
        EXPECT_EQ(reader->getFileCount(), entries.size()) << "every entry is listed";
        EXPECT_EQ(reader->getArchiveType(), core::stringw(L"vca")) << "the type is vca";
        EXPECT_EQ(reader->getArchiveName(), core::stringw(L"dir/test.vca")) << "the name has forward slashes";
        for (const PlainEntry& e : entries) {
            const core::stringw name = widen(e.name.c_str());
            if (e.data.empty())
                continue;
            EXPECT_EQ(entryBytes(reader.get(), name), e.data) << e.name << " reads back";
        }
        EXPECT_EQ(reader->findFile(L"README.TXT"), -1) << "names are matched with their letter case";
        EXPECT_GE(reader->findFile(L"empty.txt"), 0) << "an empty entry is found";
        EXPECT_EQ(reader->openFile(L"empty.txt"), nullptr) << "but does not open";
        EXPECT_GE(reader->findFile(L"caf\u00E9.txt"), 0) << "name bytes widen as Latin-1";
    }
}

TEST(VcaArchiveReader, ScramblesFromOffsetSixteenWithTheRepeatingKey)
{
    const char* key = "KEY7";
    const std::string first(4, 'a'); // fills offsets 16 to 19: one whole key length
    const std::string second = "b";   // at 20 = 16 + L: the key's first character
    const std::string third = "c";    // at 21: the key's second character
    const std::string bytes = packArchive({{"1", first}, {"2", second}, {"3", third}}, key);
    ASSERT_GT(bytes.size(), 21u) << "the archive holds the data";
    EXPECT_EQ(bytes.substr(0, 4), std::string("VCA\0", 4)) << "the magic is plain";
    EXPECT_EQ(bytes[16], static_cast<char>('a' ^ 'K')) << "offset 16 takes the key's first character";
    EXPECT_EQ(bytes[20], static_cast<char>('b' ^ 'K')) << "offset 16 + L takes the key's first character again";
    EXPECT_EQ(bytes[21], static_cast<char>('c' ^ 'E')) << "the next offset takes the key's second character";

    RefPtr<VcaArchiveReader> reader = readerOver(bytes, key);
    EXPECT_EQ(entryBytes(reader.get(), L"2"), second) << "the entry at 16 + L reads back";
    EXPECT_EQ(entryBytes(reader.get(), L"3"), third) << "the entry at 17 + L reads back";
}

TEST(VcaArchiveReader, ReadsARecordWhoseLengthStraddlesTheKeyEnd)
{
    // Data of 2 bytes puts the directory at 18: (18 - 16) mod 3 = 2, so the
    // first length byte takes the key's last character and the second its
    // first.
    const char* key = "xyz";
    const std::string bytes = packArchive({{"straddling/name.txt", "ab"}}, key);
    ASSERT_EQ(bytes[4], 18) << "the directory starts at 18";
    EXPECT_EQ(static_cast<u8>(bytes[18] ^ 'z'), 19) << "the length's low byte is scrambled with the key's end";
    EXPECT_EQ(static_cast<u8>(bytes[19] ^ 'x'), 0) << "the high byte with the key's start";
    RefPtr<VcaArchiveReader> reader = readerOver(bytes, key);
    EXPECT_EQ(entryBytes(reader.get(), L"straddling/name.txt"), "ab") << "the entry reads back";
}

TEST(VcaArchiveReader, RefusesDirectoriesThatDoNotFitTheFile)
{
    const std::string good = packArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}}, nullptr);
    const u32 directory = static_cast<u32>(good.size()) - 2 * (2 + 5 + 8);
    const struct {
        const char* what;
        std::string (*damage)(std::string);
        const char* log;
        u32 entries;
    } cases[] = {
        {"wrong magic", [](std::string b) { b[0] = 'X'; return b; }, "Not an engine archive: dir/test.vca", 0},
        {"short header", [](std::string b) { return b.substr(0, 10); }, "Not an engine archive: dir/test.vca", 0},
        {"directory past the end", [](std::string b) { putU32(b, 4, static_cast<u32>(b.size()) + 1); return b; },
         "Engine archive directory lies outside the file: dir/test.vca", 0},
        {"directory inside the header", [](std::string b) { putU32(b, 4, 8); return b; },
         "Engine archive directory lies outside the file: dir/test.vca", 0},
        {"absurd entry count", [](std::string b) { putU32(b, 8, 0xFFFFFFFFu); return b; },
         "Engine archive entry count does not fit the file: dir/test.vca", 0},
        {"truncated directory", [](std::string b) { putU32(b, 8, 3); return b + std::string(12, 'x'); },
         "Truncated engine archive directory: dir/test.vca", 0},
        {"cut last record", [](std::string b) { return b.substr(0, b.size() - 3); },
         "Truncated engine archive directory: dir/test.vca", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        RefPtr<VcaArchiveReader> reader = readerOver(c.damage(good), nullptr);
        const std::string logged = log.text();
        EXPECT_EQ(reader->getFileCount(), c.entries) << "the archive is refused";
        EXPECT_FALSE(reader->isUsable()) << "and is no usable archive";
        EXPECT_NE(logged.find(std::string("ERR: ") + c.log), std::string::npos)
            << "logged: " << c.log << "\n" << logged;
    }

    // An entry whose data lies outside the file is left out; the rest stay.
    std::string outside = good;
    putU32(outside, directory + 2 + 5, static_cast<u32>(good.size()) - 2); // a.txt's offset
    LogCapture log;
    RefPtr<VcaArchiveReader> reader = readerOver(outside, nullptr);
    EXPECT_EQ(reader->getFileCount(), 1u) << "only the sound entry is kept";
    EXPECT_TRUE(reader->isUsable()) << "and the archive stays usable";
    EXPECT_EQ(entryBytes(reader.get(), L"b.txt"), "beta") << "the sound entry reads";
    EXPECT_TRUE(log.contains("ERR: 1 entries of dir/test.vca lie outside the file and are left out")) << log.text();
}

namespace {

// A file that counts the bytes read from it.
class CountingFile : public MemoryFile {
public:
    using MemoryFile::MemoryFile;
    s32 read(void* buffer, u32 count) override
    {
        const s32 got = MemoryFile::read(buffer, count);
        bytesRead += got > 0 ? got : 0;
        return got;
    }
    size_t bytesRead = 0;
};

} // namespace

TEST(VcaArchiveReader, ReadsOnlyTheDirectoryWhereverTheDataLies)
{
    // A packer may put the directory first and the data after it: the
    // directory at 16, then a megabyte of data.
    std::vector<PlainEntry> entries;
    for (int i = 0; i < 3000; ++i)
        entries.push_back({"entries/number" + std::to_string(i) + ".txt", "data of " + std::to_string(i)});
    entries.push_back({std::string(40000, 'n'), "a name longer than a read block"});
    entries.push_back({"big.bin", enginetest::randomBytes(1u << 20, 9)});
    const char* key = "directory first";
    std::string directory, data;
    size_t directorySize = 0;
    for (const PlainEntry& e : entries)
        directorySize += 2 + e.name.size() + 8;
    for (const PlainEntry& e : entries) {
        const size_t at = directory.size();
        directory.resize(at + 2 + e.name.size() + 8);
        directory[at] = static_cast<char>(e.name.size() & 0xFF);
        directory[at + 1] = static_cast<char>(e.name.size() >> 8);
        directory.replace(at + 2, e.name.size(), e.name);
        putU32(directory, at + 2 + e.name.size(), static_cast<u32>(16 + directorySize + data.size()));
        putU32(directory, at + 2 + e.name.size() + 4, static_cast<u32>(e.data.size()));
        data += e.data;
    }
    std::string bytes = std::string("VCA\0", 4) + std::string(12, '\0') + directory + data;
    putU32(bytes, 4, 16);
    putU32(bytes, 8, static_cast<u32>(entries.size()));
    const size_t keyLength = std::strlen(key);
    for (size_t i = 16; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[(i - 16) % keyLength]);

    u8* copy = new u8[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), copy);
    RefPtr<CountingFile> file(new CountingFile(copy, static_cast<s32>(bytes.size()), L"first.vca", true));
    RefPtr<VcaArchiveReader> reader(new VcaArchiveReader(file.get(), key));
    EXPECT_LT(file->bytesRead, 16 + directorySize + 65536) << "the directory is read, not the data after it";
    ASSERT_EQ(reader->getFileCount(), entries.size()) << "every record is read";
    for (const PlainEntry& e : entries)
        ASSERT_EQ(entryBytes(reader.get(), widen(e.name.c_str())), e.data) << e.name.substr(0, 40) << " reads back";
}

TEST(VcaArchiveReader, AWrongKeyFindsNothing)
{
    const std::string bytes = packArchive({{"a.txt", "alpha"}, {"b.txt", "beta"}}, kTestKey);
    for (const char* key : {"another key", static_cast<const char*>(nullptr)}) {
        LogCapture log;
        RefPtr<VcaArchiveReader> reader = readerOver(bytes, key);
        EXPECT_EQ(reader->findFile(L"a.txt"), -1) << "the names are not found with " << (key ? key : "no key");
        EXPECT_EQ(reader->findFile(L"b.txt"), -1) << "the names are not found with " << (key ? key : "no key");
    }
}

TEST(VcaArchiveLoader, RecognisesArchivesByNameAndByContent)
{
    VcaArchiveLoader loader(nullptr);
    EXPECT_TRUE(loader.isALoadableFileFormat(core::stringw(L"assets.vca"))) << "vca";
    EXPECT_TRUE(loader.isALoadableFileFormat(core::stringw(L"ASSETS.VCA"))) << "vca in capitals";
    EXPECT_FALSE(loader.isALoadableFileFormat(core::stringw(L"assets.vcax"))) << "another extension";

    std::string bytes = packArchive({{"a", "b"}}, nullptr);
    RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"assets.dat", false));
    EXPECT_TRUE(loader.isALoadableFileFormat(file.get())) << "the magic is recognised";
    EXPECT_EQ(file->getPos(), 0) << "the content test rewinds the file";
    std::string other = "VCB\0 and more bytes to fill the header";
    RefPtr<MemoryFile> wrong(new MemoryFile(&other[0], static_cast<s32>(other.size()), L"wrong", false));
    EXPECT_FALSE(loader.isALoadableFileFormat(wrong.get())) << "another magic is refused";
}

TEST(VcaArchiveWriter, RefusesNamesTooLongForTheDirectory)
{
    RefPtr<ChunkedMemoryFile> memory(new ChunkedMemoryFile(L"out.vca", 4096));
    VcaArchiveWriter writer(memory.get(), kTestKey);
    const std::string longName(70000, 'n');
    EXPECT_FALSE(writer.addEntry(core::stringc(longName.c_str()), "x", 1)) << "a name over 65535 bytes is refused";
    EXPECT_TRUE(writer.addEntry(core::stringc("ok"), "x", 1)) << "the writer goes on";
    EXPECT_TRUE(writer.finish()) << "the archive is finished";
}
