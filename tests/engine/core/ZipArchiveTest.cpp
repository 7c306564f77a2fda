#include "engine/core/ZipArchive.h"

#include "engine/core/FileObjects.h"
#include "engine/core/VirtualFileSystem.h"

#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine;
using enginetest::LogCapture;
using enginetest::TempFolder;
using enginetest::ZipBuilder;

namespace {

// A zip reader over bytes held in memory.
RefPtr<CVirtualFilesReaderZip> readerOver(const std::string& bytes, const wchar_t* name = L"test.zip")
{
    u8* copy = new u8[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), copy);
    RefPtr<MemoryFile> file(new MemoryFile(copy, static_cast<s32>(bytes.size()), name, true));
    return RefPtr<CVirtualFilesReaderZip>(new CVirtualFilesReaderZip(file.get()));
}

// Opens the entry and returns its bytes; fails the test when it does not open.
std::string entryBytes(IFileArchive* archive, const core::stringw& name)
{
    RefPtr<IReadFile> file(archive->openFile(name));
    EXPECT_TRUE(file) << "entry " << toUtf8(name) << " opens";
    return file ? enginetest::readAll(file.get()) : std::string();
}

// Every regular file below a folder, by its path relative to the folder
// with "/" separators.
std::map<std::string, std::string> filesBelow(const enginetest::fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& item : enginetest::fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file())
            files[enginetest::fs::relative(item.path(), root).generic_u8string()] =
                enginetest::readBytes(item.path());
    }
    return files;
}

void expectArchiveHolds(IFileArchive* archive, const std::map<std::string, std::string>& files)
{
    for (const auto& [name, bytes] : files) {
        const core::stringw wideName = fromUtf8(name.data(), name.size());
        ASSERT_GE(archive->findFile(wideName), 0) << name << " is in the archive";
        RefPtr<IReadFile> file(archive->openFile(wideName));
        ASSERT_TRUE(file) << name << " opens";
        EXPECT_EQ(file->getSize(), static_cast<s32>(bytes.size())) << name << " has its size";
        EXPECT_EQ(enginetest::readAll(file.get()), bytes) << name << " reads back byte for byte";
        EXPECT_EQ(file->getFileName(), wideName) << name << " is named as stored";
    }
}

} // namespace

TEST(CVirtualFilesReaderZip, ReadsBackWhatInfoZipStored)
{
    if (!enginetest::haveZipTool())
        GTEST_SKIP() << "Info-ZIP's zip is not installed";
    TempFolder temp;
    const auto source = temp / "source";
    enginetest::writeBytes(source / "readme.txt", std::string(3000, 'a') + "the end\n");
    enginetest::writeBytes(source / "scenes/menus/Main.vscn", "<SceneNode Type=\"SceneNode\"/>\r\n");
    enginetest::writeBytes(source / "images/noise.bin", enginetest::randomBytes(200000, 7));
    enginetest::writeBytes(source / "images/deep/deeper/deepest/empty.dat", "");
    enginetest::writeBytes(source / "empty.txt", "");
    enginetest::writeBytes(source / "Case.txt", "upper");
    enginetest::writeBytes(source / "case.txt", "lower");
    const auto files = filesBelow(source);

    const struct {
        const char* archive;
        const char* command;
        u16 method;          // of readme.txt
        bool sizesAfterData;
    } variants[] = {
        {"stored.zip", "echo 'a comment' | zip -q -z -0 -r ../stored.zip .", 0, false},
        {"deflated.zip", "echo 'a comment' | zip -q -z -9 -r ../deflated.zip .", 8, false},
        // Written to a pipe, zip puts the sizes after the data.
        {"piped.zip", "echo 'a comment' | zip -q -z -r - . | cat > ../piped.zip", 8, true},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.archive);
        ASSERT_TRUE(enginetest::runIn(source, variant.command)) << "zip makes the archive";
        RefPtr<IReadFile> file(openReadFile(temp.file(variant.archive)));
        ASSERT_TRUE(file) << "the archive opens";
        RefPtr<CVirtualFilesReaderZip> reader(new CVirtualFilesReaderZip(file.get()));
        expectArchiveHolds(reader.get(), files);
        EXPECT_GE(reader->findFile(L"images/deep/"), 0) << "folders are entries of their own";
        const ZipFileEntry* readme = reader->getZipEntry(static_cast<u32>(reader->findFile(L"readme.txt")));
        ASSERT_NE(readme, nullptr) << "the entry record is there";
        EXPECT_EQ(readme->header.compressionMethod, variant.method) << "zip used the method asked for";
        EXPECT_EQ((readme->header.generalFlags & 8) != 0, variant.sizesAfterData)
            << "the sizes follow the data only when zip wrote to a pipe";
    }
}

TEST(CVirtualFilesReaderZip, ReadsTheCommittedZipFixture)
{
    const enginetest::fs::path data = enginetest::fs::u8path(ENGINE_TEST_DATA_DIR) / "archives";
    RefPtr<IReadFile> file(openReadFile(TempFolder::wide(data / "sample.zip")));
    ASSERT_TRUE(file) << "the fixture opens";
    RefPtr<CVirtualFilesReaderZip> reader(new CVirtualFilesReaderZip(file.get()));
    EXPECT_EQ(reader->getFileCount(), 7u) << "four files and three folders";
    EXPECT_EQ(reader->getArchiveType(), core::stringw(L"zip")) << "the type is zip";
    expectArchiveHolds(reader.get(), filesBelow(data / "sample"));

    const ZipFileEntry* poem = reader->getZipEntry(static_cast<u32>(reader->findFile(L"data/deep/nested/poem.txt")));
    ASSERT_NE(poem, nullptr) << "the entry record is there";
    EXPECT_EQ(poem->folderPart, core::stringw(L"data/deep/nested/")) << "the folder part ends with its slash";
    EXPECT_EQ(poem->header.compressionMethod, 8) << "the poem is deflated";
    const ZipFileEntry* numbers = reader->getZipEntry(static_cast<u32>(reader->findFile(L"data/numbers.bin")));
    ASSERT_NE(numbers, nullptr) << "the entry record is there";
    EXPECT_EQ(numbers->header.compressionMethod, 0) << "the binary file is stored";
}

TEST(CVirtualFilesReaderZip, LookupsAreExact)
{
    ZipBuilder zip;
    zip.add("Case.txt", "upper");
    zip.add("case.txt", "lower");
    zip.add("dir/file.txt", "inside", 8);
    zip.add("caf\xE9.txt", "latin");
    RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
    ASSERT_EQ(reader->getFileCount(), 4u) << "every entry is read";

    EXPECT_EQ(entryBytes(reader.get(), L"Case.txt"), "upper") << "each name finds its own entry";
    EXPECT_EQ(entryBytes(reader.get(), L"case.txt"), "lower") << "each name finds its own entry";
    EXPECT_EQ(reader->findFile(L"CASE.TXT"), -1) << "other letter case finds nothing";
    EXPECT_EQ(entryBytes(reader.get(), L"dir/file.txt"), "inside") << "the full stored path finds the entry";
    EXPECT_EQ(reader->findFile(L"file.txt"), -1) << "the last component alone finds nothing";
    EXPECT_EQ(reader->findFile(L"dir\\file.txt"), -1) << "a backslash path finds nothing";
    EXPECT_EQ(entryBytes(reader.get(), L"caf\u00E9.txt"), "latin") << "name bytes above 0x7F widen as Latin-1";
    EXPECT_EQ(reader->openFile(99u), nullptr) << "an index past the count opens nothing";
    EXPECT_EQ(reader->getEntry(4), nullptr) << "an index past the count has no entry";
}

TEST(CVirtualFilesReaderZip, StoredEntryIsAWindowOnTheArchive)
{
    ZipBuilder zip;
    zip.add("first.bin", "0123456789");
    zip.add("second.bin", "abcdefghij");
    RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
    RefPtr<IReadFile> file(reader->openFile(L"first.bin"));
    ASSERT_TRUE(file) << "the stored entry opens";
    char buffer[64];
    EXPECT_EQ(file->read(buffer, sizeof(buffer)), 10) << "a read past the end gives only the entry's bytes";
    EXPECT_EQ(std::string(buffer, 10), "0123456789") << "the bytes are the entry's";
    reader.reset();
    file->seek(2);
    EXPECT_EQ(enginetest::readAll(file.get()), "23456789") << "the entry outlives the reader";
}

TEST(CVirtualFilesReaderZip, RefusesDamagedEntries)
{
    const std::string text(5000, 'z');
    const struct {
        const char* what;
        void (*damage)(ZipBuilder&);
        const char* log;
        u32 entriesKept;   // of the two: "good.txt" first, then "bad.txt"
        bool badOpens;
    } cases[] = {
        {"bad inflate data", [](ZipBuilder& z) { z.entries[1].damageData = true; },
         "Could not decompress zip entry: bad.txt", 2, false},
        {"compressed size beyond the archive", [](ZipBuilder& z) { z.entries[1].statedCompressed = 0x7FFFFFF0; },
         "Zip entry reaches past the end of the archive: bad.txt", 1, false},
        {"uncompressed size too large", [](ZipBuilder& z) { z.entries[1].statedUncompressed = 0xFFFFFFF0u; },
         "Could not decompress zip entry: bad.txt", 2, false},
        {"uncompressed size too small", [](ZipBuilder& z) { z.entries[1].statedUncompressed = 100; },
         "Could not decompress zip entry: bad.txt", 2, false},
        {"unsupported method", [](ZipBuilder& z) { z.entries[1].method = 12; },
         "File has unsupported compression method: bad.txt", 2, false},
        {"encrypted", [](ZipBuilder& z) { z.entries[1].flags = 1; }, "File is encrypted: bad.txt", 2, false},
        {"sizes after the data, truncated central directory",
         [](ZipBuilder& z) {
             z.entries[1].sizesAfterData = true;
             z.centralDirectoryBytes = 50;
         },
         "Damaged zip central directory in: test.zip", 1, false},
        {"sizes after the data, no central directory",
         [](ZipBuilder& z) {
             z.entries[1].sizesAfterData = true;
             z.writeCentralDirectory = false;
         },
         "Zip entry sizes not found in the central directory: bad.txt", 1, false},
        {"sizes after the data, central size beyond the archive",
         [](ZipBuilder& z) {
             z.entries[1].sizesAfterData = true;
             z.entries[1].statedCompressed = 0x7FFFFFF0;
         },
         "Zip entry reaches past the end of the archive: bad.txt", 1, false},
        {"sizes after the data, intact", [](ZipBuilder& z) { z.entries[1].sizesAfterData = true; }, "", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZipBuilder zip;
        zip.add("good.txt", "fine");
        zip.add("bad.txt", text, 8);
        c.damage(zip);
        LogCapture log;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
        RefPtr<IReadFile> bad(reader->openFile(L"bad.txt"));
        EXPECT_EQ(reader->getFileCount(), c.entriesKept) << "the entries before the damage are kept";
        EXPECT_EQ(entryBytes(reader.get(), L"good.txt"), "fine") << "the intact entry still reads";
        EXPECT_EQ(bool(bad), c.badOpens) << "the damaged entry is refused";
        if (bad) {
            EXPECT_EQ(enginetest::readAll(bad.get()), text) << "the entry reads back";
        }
        if (*c.log) {
            EXPECT_TRUE(log.contains(std::string("ERR: ") + c.log)) << "logged: " << c.log << "\n" << log.text();
        } else {
            EXPECT_EQ(log.text(), "") << "nothing is logged";
        }
    }
}

TEST(CVirtualFilesReaderZip, EndsAtTruncatedHeadersAndNonZipContent)
{
    ZipBuilder zip;
    zip.add("kept.txt", "kept");
    zip.add("a-long-name-that-gets-cut.txt", "lost");
    std::string bytes = zip.build();
    bytes.resize(bytes.find("a-long-name") + 5);
    {
        LogCapture log;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(bytes);
        EXPECT_EQ(reader->getFileCount(), 1u) << "the entry before the cut is kept";
        EXPECT_TRUE(log.contains("ERR: Truncated zip header in: test.zip")) << log.text();
    }
    const std::string others[] = {"", "PK", "not a zip archive at all", std::string(30, '\0')};
    for (const std::string& other : others) {
        LogCapture log;
        EXPECT_EQ(readerOver(other)->getFileCount(), 0u) << "no entries in " << other.size() << " bytes";
        EXPECT_EQ(log.text(), "") << "nothing is logged for content that is no zip";
    }
}

TEST(CVirtualFilesReaderZip, EmptyEntriesOpenEmpty)
{
    ZipBuilder zip;
    zip.add("stored-empty.txt", "");
    zip.add("deflated-empty.txt", "", 8);
    RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
    for (const wchar_t* name : {L"stored-empty.txt", L"deflated-empty.txt"}) {
        RefPtr<IReadFile> file(reader->openFile(name));
        ASSERT_TRUE(file) << toUtf8(name) << " opens";
        EXPECT_EQ(file->getSize(), 0) << toUtf8(name) << " is empty";
    }
}

TEST(ZipArchiveLoader, RecognisesZipByNameAndByContent)
{
    ZipArchiveLoader loader(nullptr);
    EXPECT_TRUE(loader.isALoadableFileFormat(core::stringw(L"a/b.zip"))) << "zip";
    EXPECT_TRUE(loader.isALoadableFileFormat(core::stringw(L"B.PK3"))) << "pk3 in capitals";
    EXPECT_FALSE(loader.isALoadableFileFormat(core::stringw(L"b.zip.vca"))) << "another extension";
    EXPECT_FALSE(loader.isALoadableFileFormat(core::stringw(L"zip"))) << "no extension";

    ZipBuilder zip;
    zip.add("x", "y");
    std::string bytes = zip.build();
    RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"x.dat", false));
    EXPECT_TRUE(loader.isALoadableFileFormat(file.get())) << "the local-header signature is recognised";
    std::string other = "VCA";
    RefPtr<MemoryFile> short3(new MemoryFile(&other[0], 3, L"short", false));
    EXPECT_FALSE(loader.isALoadableFileFormat(short3.get())) << "three bytes are no signature";
    EXPECT_EQ(loader.createArchive(static_cast<IReadFile*>(nullptr), nullptr), nullptr) << "a null file gives null";
}
