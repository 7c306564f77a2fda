#include "engine/core/FileObjects.h"

#include "engine/core/Unicode.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>

using namespace engine;
using enginetest::LogCapture;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() / ("engine_files_" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    core::stringw folder() const { return core::stringw(path.wstring().c_str()); }
    core::stringw file(const wchar_t* name) const { return folder() + L"/" + name; }

    std::filesystem::path path;
};

void writeDiskFile(const core::stringw& name, const std::string& bytes, bool append = false)
{
    RefPtr<WriteFile> file(openWriteFile(name, append));
    ASSERT_TRUE(file) << "the file can be created";
    EXPECT_EQ(file->write(bytes.data(), static_cast<u32>(bytes.size())), static_cast<s32>(bytes.size()))
        << "every byte is written";
}

std::string readAll(IReadFile* file)
{
    std::string bytes(static_cast<size_t>(file->getSize()) + 8, '\0');
    const s32 got = file->read(&bytes[0], static_cast<u32>(bytes.size()));
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

} // namespace

TEST(MemoryFile, ReadsAndSeeksWithinItsSize)
{
    char data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    RefPtr<MemoryFile> file(new MemoryFile(data, 10, L"mem", false));
    char out[32] = {};
    ASSERT_TRUE(file->seek(4));
    EXPECT_EQ(file->read(out, 20), 6) << "a read past the end returns what is left";
    EXPECT_EQ(std::string(out, 6), "456789");
    EXPECT_EQ(file->read(out, 20), 0) << "a read at the end returns nothing";

    struct SeekCase {
        s32 from;
        s32 offset;
        bool relative;
        bool succeeds;
        s32 positionAfter;
    };
    const SeekCase cases[] = {
        {0, 10, false, true, 10},     // the size itself is a valid position
        {0, 11, false, false, 0},     // past the size
        {10, -11, true, false, 10},   // before the start
        {10, -10, true, true, 0},
        {0, -1, false, false, 0},
        {5, INT_MAX, true, false, 5}, // position + offset would wrap an s32
        {5, INT_MIN, true, false, 5},
    };
    for (const SeekCase& c : cases) {
        ASSERT_TRUE(file->seek(c.from));
        EXPECT_EQ(file->seek(c.offset, c.relative), c.succeeds)
            << "seek " << c.offset << (c.relative ? " relative" : "") << " from " << c.from;
        EXPECT_EQ(file->getPos(), c.positionAfter) << "a failed seek leaves the position";
    }
    EXPECT_EQ(file->getSize(), 10);
    EXPECT_EQ(file->getFileName(), core::stringw(L"mem"));
}

TEST(MemoryFile, ClampsHugeCountsToTheBuffer)
{
    char data[10] = {};
    char out[16] = {};
    RefPtr<MemoryFile> file(new MemoryFile(data, 10, L"mem", false));
    ASSERT_TRUE(file->seek(5));
    EXPECT_EQ(file->read(out, UINT_MAX), 5) << "a count near 4 GB reads only the 5 bytes left";
    ASSERT_TRUE(file->seek(5));
    EXPECT_EQ(file->write(out, UINT_MAX), 5) << "a count near 4 GB writes only the 5 bytes left";
}

TEST(MemoryFile, WritesInPlaceAndNeverGrows)
{
    char data[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    RefPtr<MemoryFile> file(new MemoryFile(data, 6, L"mem", false));
    ASSERT_TRUE(file->seek(4));
    EXPECT_EQ(file->write("XYZ", 3), 2) << "a write past the end is cut at the end";
    EXPECT_EQ(file->write("XYZ", 3), 0) << "a write at the end writes nothing";
    EXPECT_EQ(file->getSize(), 6) << "the file never grows";
    EXPECT_EQ(std::string(data, 6), "abcdXY");
}

TEST(MemoryFile, FreesItsBufferOnlyWhenItOwnsIt)
{
    // Under the address sanitizer a leak or a free of the stack buffer fails.
    (new MemoryFile(new u8[16], 16, L"owned", true))->drop();
    u8 stackBuffer[16] = {};
    (new MemoryFile(stackBuffer, 16, L"borrowed", false))->drop();

    RefPtr<MemoryFile> empty(new MemoryFile(nullptr, 16, L"null", false));
    u8 out[4];
    EXPECT_EQ(empty->getSize(), 0) << "a null buffer is an empty file";
    EXPECT_EQ(empty->read(out, 4), 0);
    EXPECT_EQ(empty->write(out, 4), 0);
}

TEST(LimitReadFile, ReadsOnlyWhatTheParentHasInsideTheWindow)
{
    std::string parentBytes(120, '\0');
    for (size_t i = 0; i < parentBytes.size(); ++i)
        parentBytes[i] = static_cast<char>(i);
    RefPtr<MemoryFile> parent(new MemoryFile(&parentBytes[0], 120, L"parent", false));
    RefPtr<LimitReadFile> window(createLimitReadFile(L"window", parent.get(), 100, 50));
    EXPECT_EQ(window->getSize(), 50);
    char out[64] = {};
    EXPECT_EQ(window->read(out, 50), 20) << "the parent holds only 20 bytes of the window";
    EXPECT_EQ(out[0], 100) << "the window starts at its start in the parent";
    EXPECT_EQ(out[19], 119);
    EXPECT_TRUE(window->seek(80)) << "seeks always succeed";
    EXPECT_EQ(window->getPos(), 50) << "a seek is clamped to the window's size";
    EXPECT_TRUE(window->seek(-200, true));
    EXPECT_EQ(window->getPos(), 0) << "a seek before the start is clamped to 0";
    EXPECT_TRUE(window->seek(INT_MAX));
    EXPECT_TRUE(window->seek(INT_MAX, true));
    EXPECT_EQ(window->getPos(), 50) << "a relative seek that would wrap stays clamped";
}

TEST(LimitReadFile, WindowsSharingAParentReadTheirOwnBytes)
{
    char data[] = "aaaabbbbcccc";
    RefPtr<MemoryFile> parent(new MemoryFile(data, 12, L"parent", false));
    RefPtr<LimitReadFile> first(createLimitReadFile(L"first", parent.get(), 0, 4));
    RefPtr<LimitReadFile> second(createLimitReadFile(L"second", parent.get(), 8, 4));
    char out[8] = {};
    EXPECT_EQ(first->read(out, 2), 2);
    EXPECT_EQ(second->read(out + 2, 2), 2);
    EXPECT_EQ(first->read(out + 4, 8), 2) << "a read stops at the window's end";
    EXPECT_EQ(std::string(out, 6), "aaccaa") << "each read seeks the parent to its own window";
}

TEST(LimitReadFile, HoldsItsParentAndReadsNothingItCannotReach)
{
    char data[16] = {};
    char out[8] = {};
    MemoryFile* parent = new MemoryFile(data, 16, L"parent", false);
    {
        RefPtr<LimitReadFile> window(createLimitReadFile(L"far", parent, 40, 8));
        EXPECT_EQ(parent->getReferenceCount(), 2) << "the window grabs its parent";
        ASSERT_TRUE(parent->seek(3));
        EXPECT_EQ(window->read(out, 8), 0) << "a window beyond a parent that cannot seek there reads nothing";
        EXPECT_EQ(window->getPos(), 0);
    }
    EXPECT_EQ(parent->getReferenceCount(), 1) << "the window drops its parent";
    parent->drop();

    RefPtr<LimitReadFile> orphan(createLimitReadFile(L"orphan", nullptr, 0, 8));
    EXPECT_EQ(orphan->read(out, 8), 0) << "a window without a parent reads nothing";
}

TEST(LimitReadFile, RejectsNegativeAreasAsEmpty)
{
    char data[16] = {};
    char out[8] = {};
    RefPtr<MemoryFile> parent(new MemoryFile(data, 16, L"parent", false));
    const s32 areas[][2] = {{-4, 8}, {4, -8}};
    for (const auto& area : areas) {
        LogCapture capture;
        RefPtr<LimitReadFile> window(createLimitReadFile(L"bad.bin", parent.get(), area[0], area[1]));
        EXPECT_EQ(window->getSize(), 0) << "start " << area[0] << " size " << area[1] << " gives an empty window";
        EXPECT_EQ(window->read(out, 8), 0);
        EXPECT_EQ(capture.text(), "ERR: Invalid file area for bad.bin\r\n") << "the bad area is logged";
    }
}

TEST(ChunkedMemoryFile, GrowsByChunksAndKeepsTheHighestWrittenPosition)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"chunks", 4));
    EXPECT_EQ(file->getChunkCount(), 0u) << "a new file has no chunks";
    EXPECT_EQ(file->write("0123456789", 10), 10);
    EXPECT_EQ(file->getChunkCount(), 3u) << "10 bytes in 4-byte chunks take 3 chunks";
    EXPECT_EQ(file->getSize(), 10);
    ASSERT_TRUE(file->seek(2));
    EXPECT_EQ(file->write("abcd", 4), 4);
    EXPECT_EQ(file->getSize(), 10) << "overwriting inside leaves the size";
    EXPECT_EQ(file->getPos(), 6);
    EXPECT_FALSE(file->seek(11)) << "a seek past the size fails";
    EXPECT_TRUE(file->seek(10));
    EXPECT_EQ(file->write("", 0), 0) << "an empty write returns 0";

    ASSERT_TRUE(file->seek(1));
    char out[16] = {};
    EXPECT_EQ(file->read(out, 16), 9) << "a read stops at the size";
    EXPECT_EQ(std::string(out, 9), "1abcd6789") << "reads cross chunk boundaries";
    EXPECT_EQ(file->read(out, 16), 0);
}

TEST(ChunkedMemoryFile, AddsAChunkWhenTheEndFallsOnABoundary)
{
    struct Case {
        s32 chunkSize;
        u32 count;
        u32 chunks;
    };
    const Case cases[] = {{4, 4, 2}, {4, 3, 1}, {4, 8, 3}, {1, 5, 6}, {65536, 100, 1}};
    const std::string bytes(128, 'x');
    for (const Case& c : cases) {
        RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"chunks", c.chunkSize));
        EXPECT_EQ(file->write(bytes.data(), c.count), static_cast<s32>(c.count));
        EXPECT_EQ(file->getChunkCount(), c.chunks)
            << c.count << " bytes in chunks of " << c.chunkSize << " take " << c.chunks << " chunks";
    }
}

TEST(ChunkedMemoryFile, RefusesWritesItCannotHold)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"big.bin", 16));
    ASSERT_EQ(file->write("abc", 3), 3);
    {
        LogCapture capture;
        EXPECT_EQ(file->write("def", UINT_MAX), 0) << "a write whose end passes the largest position writes nothing";
        EXPECT_EQ(capture.text(), "ERR: Not enough memory for write data in virtualFile big.bin\r\n");
    }
    EXPECT_EQ(file->getSize(), 3) << "a refused write leaves the size";
    EXPECT_EQ(file->getPos(), 3) << "a refused write leaves the position";

    LogCapture capture;
    RefPtr<ChunkedMemoryFile> broken(new ChunkedMemoryFile(L"zero.bin", 0));
    EXPECT_EQ(broken->write("abc", 3), 0) << "a file without a usable chunk size writes nothing";
    EXPECT_EQ(capture.text(), "ERR: Invalid chunk size for virtualFile zero.bin\r\n");
}

TEST(ReadFile, ReadsADiskFileWrittenByWriteFile)
{
    TempFolder temp;
    const core::stringw name = temp.file(L"data.bin");
    writeDiskFile(name, std::string("hello\0world", 11));

    RefPtr<ReadFile> file(openReadFile(name));
    ASSERT_TRUE(file) << "an existing file opens";
    EXPECT_TRUE(file->isOpen());
    EXPECT_EQ(file->getSize(), 11) << "the size is measured at opening";
    EXPECT_EQ(file->getPos(), 0) << "a file opens at its start";
    EXPECT_EQ(file->getFileName(), name);
    ASSERT_TRUE(file->seek(6));
    char out[16] = {};
    EXPECT_EQ(file->read(out, 16), 5) << "a read past the end returns what is left";
    EXPECT_EQ(std::string(out, 5), "world");
    EXPECT_EQ(file->getPos(), 11);
    ASSERT_TRUE(file->seek(-6, true));
    EXPECT_EQ(file->read(out, 1), 1);
    EXPECT_EQ(out[0], '\0');
    EXPECT_FALSE(file->seek(-1)) << "a seek before the start fails";
}

TEST(WriteFile, AppendsOrEmptiesAnExistingFile)
{
    TempFolder temp;
    const core::stringw name = temp.file(L"log.txt");
    writeDiskFile(name, "first");
    {
        RefPtr<WriteFile> file(openWriteFile(name, true));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->getSizeAtOpening(), 5) << "appending measures what is there";
        EXPECT_EQ(file->write("+second", 7), 7);
    }
    RefPtr<ReadFile> appended(openReadFile(name));
    ASSERT_TRUE(appended);
    EXPECT_EQ(readAll(appended.get()), "first+second") << "append keeps the contents and writes after them";

    writeDiskFile(name, "new");
    RefPtr<ReadFile> replaced(openReadFile(name));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(readAll(replaced.get()), "new") << "without append the file is emptied";
}

TEST(ReadFile, NamesThatOpenNothingGiveNullSilently)
{
    TempFolder temp;
    writeDiskFile(temp.file(L"abc"), "abc");
    core::stringw withZero = temp.file(L"abc");
    withZero.append(L'\0');
    withZero.append(L"def");

    struct Case {
        const char* what;
        core::stringw name;
    };
    const Case cases[] = {
        {"an empty name", core::stringw()},
        {"a missing file", temp.file(L"missing.bin")},
        {"a folder", temp.folder()},
        {"a name with a zero character", withZero},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        RefPtr<ReadFile> file(openReadFile(c.name));
        EXPECT_FALSE(file) << c.what << " opens nothing for reading";
        EXPECT_EQ(capture.text(), "") << c.what << " logs nothing";
    }
    EXPECT_FALSE(RefPtr<WriteFile>(openWriteFile(L"", false))) << "an empty name opens nothing for writing";
    EXPECT_FALSE(RefPtr<WriteFile>(openWriteFile(temp.file(L"no/such/folder.bin"), false)))
        << "a file in a missing folder cannot be created";
    EXPECT_FALSE(RefPtr<WriteFile>(openWriteFile(withZero, false)))
        << "a name with a zero character creates nothing";
}

TEST(ReadFile, OpensNamesBeyondAscii)
{
    TempFolder temp;
    const wchar_t* leaf = L"caf\u00e9_\u4e16\u754c_\U0001F600.txt";
    writeDiskFile(temp.file(leaf), "x");
    RefPtr<ReadFile> file(openReadFile(temp.file(leaf)));
    ASSERT_TRUE(file) << "a file with a non-ASCII name opens";
    EXPECT_EQ(readAll(file.get()), "x");

    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path))
        found = found || entry.path().filename().u8string() == toUtf8(core::stringw(leaf));
    EXPECT_TRUE(found) << "the name on disk is the wide name itself";
}

TEST(MountReadFile, ReportsTheNameAsAsked)
{
    TempFolder temp;
    writeDiskFile(temp.file(L"scene.xml"), "<a/>");
    RefPtr<MountReadFile> file(new MountReadFile(temp.file(L"scene.xml"), L"scene.xml"));
    ASSERT_TRUE(file->isOpen()) << "the full path opens";
    EXPECT_EQ(file->getFileName(), core::stringw(L"scene.xml"));
    EXPECT_EQ(file->getSize(), 4);
    EXPECT_EQ(readAll(file.get()), "<a/>");
}
