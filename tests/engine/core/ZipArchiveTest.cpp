#include "engine/core/ZipArchive.h"

#include "engine/core/FileObjects.h"
#include "engine/core/VirtualFileSystem.h"

#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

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
        bool zip64;          // the sizes are kept in Zip64 extra fields
    } variants[] = {
        {"stored.zip", "echo 'a comment' | zip -q -z -0 -r ../stored.zip .", 0, false, false},
        {"deflated.zip", "echo 'a comment' | zip -q -z -9 -r ../deflated.zip .", 8, false, false},
        // Written to a pipe, zip puts the sizes after the data.
        {"piped.zip", "echo 'a comment' | zip -q -z -r - . | cat > ../piped.zip", 8, true, false},
        // -fz writes Zip64 sizes and the Zip64 end records, as zip does for
        // archives and entries over 4 GiB.
        {"zip64.zip", "echo 'a comment' | zip -q -z -fz -r ../zip64.zip .", 8, false, true},
        {"piped64.zip", "echo 'a comment' | zip -q -z -fz -r - . | cat > ../piped64.zip", 8, true, true},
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
        EXPECT_EQ(readme->header.uncompressedSize == 0xFFFFFFFFu, variant.zip64)
            << "the directory keeps the size in Zip64 form only when asked to";
        EXPECT_EQ(readme->uncompressedSize, 3008u) << "the full size is known either way";
    }
}

TEST(CVirtualFilesReaderZip, ReadsTheCommittedZipFixtures)
{
    // Both made by Info-ZIP's zip from the folder "sample"; zip64.zip with
    // -fz, so that its sizes and its directory's offset are in Zip64 form.
    const enginetest::fs::path data = enginetest::fs::u8path(ENGINE_TEST_DATA_DIR) / "archives";
    for (const char* fixture : {"sample.zip", "zip64.zip"}) {
        SCOPED_TRACE(fixture);
        RefPtr<IReadFile> file(openReadFile(TempFolder::wide(data / fixture)));
        ASSERT_TRUE(file) << "the fixture opens";
        RefPtr<CVirtualFilesReaderZip> reader(new CVirtualFilesReaderZip(file.get()));
        EXPECT_EQ(reader->getFileCount(), 7u) << "four files and three folders";
        EXPECT_EQ(reader->getArchiveType(), core::stringw(L"zip")) << "the type is zip";
        expectArchiveHolds(reader.get(), filesBelow(data / "sample"));

        const ZipFileEntry* poem =
            reader->getZipEntry(static_cast<u32>(reader->findFile(L"data/deep/nested/poem.txt")));
        ASSERT_NE(poem, nullptr) << "the entry record is there";
        EXPECT_EQ(poem->folderPart, core::stringw(L"data/deep/nested/")) << "the folder part ends with its slash";
        EXPECT_EQ(poem->header.compressionMethod, 8) << "the poem is deflated";
        EXPECT_EQ(poem->uncompressedSize, 4380u) << "its full size is known";
        const ZipFileEntry* numbers = reader->getZipEntry(static_cast<u32>(reader->findFile(L"data/numbers.bin")));
        ASSERT_NE(numbers, nullptr) << "the entry record is there";
        EXPECT_EQ(numbers->header.compressionMethod, 0) << "the binary file is stored";
    }
}

// What utf8-names.py (beside the fixtures) writes.
const struct {
    const wchar_t* name;
    const char* line;
    int repeats;
    bool utf8Flag;
} kPythonEntries[] = {
    {L"caf\u00E9.txt", "first entry\n", 20, true},
    {L"donn\u00E9es/r\u00E9sum\u00E9.txt", "stored entry\n", 1, true},
    {L"\u65E5\u672C\u8A9E/\u30C6\u30AD\u30B9\u30C8.txt", "third entry\n", 10, true},
    {L"dice \U0001F3B2.txt", "beyond the first plane\n", 1, true},
    {L"plain.txt", "ascii only\n", 1, false},
};

TEST(CVirtualFilesReaderZip, DecodesUtf8NamesAsPythonWritesThem)
{
    const enginetest::fs::path data = enginetest::fs::u8path(ENGINE_TEST_DATA_DIR) / "archives";
    TempFolder temp;
    std::vector<enginetest::fs::path> archives = {data / "utf8-names.zip"};
    if (enginetest::havePython()) {
        ASSERT_TRUE(enginetest::runIn(temp.path, "python3 '" + (data / "utf8-names.py").u8string() + "' made.zip"))
            << "Python's zipfile writes the archive";
        archives.push_back(temp / "made.zip");
    }
    for (const auto& path : archives) {
        SCOPED_TRACE(path.u8string());
        RefPtr<IReadFile> file(openReadFile(TempFolder::wide(path)));
        ASSERT_TRUE(file) << "the archive opens";
        RefPtr<CVirtualFilesReaderZip> reader(new CVirtualFilesReaderZip(file.get()));
        EXPECT_EQ(reader->getFileCount(), 5u) << "every entry is listed";
        for (const auto& e : kPythonEntries) {
            std::string text;
            for (int i = 0; i < e.repeats; ++i)
                text += e.line;
            const s32 index = reader->findFile(e.name);
            ASSERT_GE(index, 0) << toUtf8(e.name) << " is found by its name";
            EXPECT_EQ(entryBytes(reader.get(), e.name), text) << toUtf8(e.name) << " reads back";
            EXPECT_EQ((reader->getZipEntry(static_cast<u32>(index))->header.generalFlags & 0x800) != 0, e.utf8Flag)
                << "only names beyond ASCII carry the UTF-8 flag";
        }
    }
}

TEST(CVirtualFilesReaderZip, LookupsAreExact)
{
    ZipBuilder zip;
    zip.add("Case.txt", "upper");
    zip.add("case.txt", "lower");
    zip.add("dir/file.txt", "inside", 8);
    zip.add("caf\xE9.txt", "latin");
    zip.add("na\xC3\xAFve.txt", "utf-8").flags = 0x800;
    RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
    ASSERT_EQ(reader->getFileCount(), 5u) << "every entry is read";

    EXPECT_EQ(entryBytes(reader.get(), L"Case.txt"), "upper") << "each name finds its own entry";
    EXPECT_EQ(entryBytes(reader.get(), L"case.txt"), "lower") << "each name finds its own entry";
    EXPECT_EQ(reader->findFile(L"CASE.TXT"), -1) << "other letter case finds nothing";
    EXPECT_EQ(entryBytes(reader.get(), L"dir/file.txt"), "inside") << "the full stored path finds the entry";
    EXPECT_EQ(reader->findFile(L"file.txt"), -1) << "the last component alone finds nothing";
    EXPECT_EQ(reader->findFile(L"dir\\file.txt"), -1) << "a backslash path finds nothing";
    EXPECT_EQ(entryBytes(reader.get(), L"caf\u00E9.txt"), "latin") << "unflagged name bytes widen as Latin-1";
    EXPECT_EQ(entryBytes(reader.get(), L"na\u00EFve.txt"), "utf-8") << "a name flagged as UTF-8 decodes as UTF-8";
    EXPECT_EQ(reader->openFile(99u), nullptr) << "an index past the count opens nothing";
    EXPECT_EQ(reader->getEntry(5), nullptr) << "an index past the count has no entry";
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

TEST(CVirtualFilesReaderZip, RefusesDamagedEntriesAndKeepsTheOthers)
{
    const std::string text(5000, 'z');
    const struct {
        const char* what;
        void (*damage)(ZipBuilder&);
        const char* log;
        bool badListed;   // "bad.txt" is among the entries
        bool badOpens;    // and opens
        bool lastListed;  // "last.txt", after it, is among the entries
    } cases[] = {
        // Found when the entry is read: it opens, but gives no data.
        {"bad inflate data", [](ZipBuilder& z) { z.entries[1].damageData = true; },
         "Could not decompress zip entry: bad.txt", true, true, true},
        {"uncompressed size too small", [](ZipBuilder& z) { z.entries[1].statedUncompressed = 100; },
         "Could not decompress zip entry: bad.txt", true, true, true},
        {"uncompressed size too large", [](ZipBuilder& z) { z.entries[1].statedUncompressed = 6000; },
         "Could not decompress zip entry: bad.txt", true, true, true},
        {"wrong CRC-32", [](ZipBuilder& z) { z.entries[1].statedCrc = 12345; },
         "Zip entry fails its CRC-32 check: bad.txt", true, true, true},
        {"damaged stored data",
         [](ZipBuilder& z) {
             z.entries[1].method = 0;
             z.entries[1].damageData = true;
         },
         "Zip entry fails its CRC-32 check: bad.txt", true, true, true},
        // Refused when the entry is opened.
        {"uncompressed size beyond an engine file",
         [](ZipBuilder& z) { z.entries[1].statedUncompressed = 0xFFFFFFF0u; },
         "Zip entry is too large to open: bad.txt", true, false, true},
        {"uncompressed size beyond what the data can hold",
         [](ZipBuilder& z) { z.entries[1].statedUncompressed = 0x70000000; },
         "Zip entry states more data than it holds: bad.txt", true, false, true},
        {"unsupported method", [](ZipBuilder& z) { z.entries[1].method = 12; },
         "File has unsupported compression method: bad.txt", true, false, true},
        {"encrypted", [](ZipBuilder& z) { z.entries[1].flags = 1; }, "File is encrypted: bad.txt", true, false, true},
        // Left out of the listing.
        {"compressed size beyond the archive", [](ZipBuilder& z) { z.entries[1].statedCompressed = 0x7FFFFFF0; },
         "Zip entry reaches past the end of the archive: bad.txt", false, false, true},
        {"broken local header", [](ZipBuilder& z) { z.entries[1].damageLocalHeader = true; },
         "Damaged zip local header of: bad.txt", false, false, true},
        {"sizes after the data, central size beyond the archive",
         [](ZipBuilder& z) {
             z.entries[1].sizesAfterData = true;
             z.entries[1].statedCompressed = 0x7FFFFFF0;
         },
         "Zip entry reaches past the end of the archive: bad.txt", false, false, true},
        // Without a directory the walk of the local headers ends there.
        {"sizes after the data, truncated central directory",
         [](ZipBuilder& z) {
             z.entries[1].sizesAfterData = true;
             z.centralDirectoryBytes = 50;
         },
         "Damaged zip central directory in: test.zip", false, false, false},
        {"sizes after the data, no central directory",
         [](ZipBuilder& z) {
             z.entries[1].sizesAfterData = true;
             z.writeCentralDirectory = false;
         },
         "Zip entry sizes not found in the central directory: bad.txt", false, false, false},
        {"broken local header, no central directory",
         [](ZipBuilder& z) {
             z.entries[1].damageLocalHeader = true;
             z.writeCentralDirectory = false;
         },
         "Damaged zip local header in: test.zip", false, false, false},
        {"sizes after the data, intact", [](ZipBuilder& z) { z.entries[1].sizesAfterData = true; }, "", true, true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZipBuilder zip;
        zip.add("good.txt", "fine");
        zip.add("bad.txt", text, 8);
        zip.add("last.txt", "after the damage", 8);
        c.damage(zip);
        LogCapture log;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
        RefPtr<IReadFile> bad(reader->openFile(L"bad.txt"));
        // One read of the whole entry.
        std::string badBytes(text.size() + 100, '\0');
        const s32 got = bad ? bad->read(&badBytes[0], static_cast<u32>(badBytes.size())) : 0;
        badBytes.resize(static_cast<size_t>(std::max(got, 0)));
        const std::string logged = log.text();

        EXPECT_TRUE(reader->isUsable()) << "the archive is usable";
        EXPECT_EQ(entryBytes(reader.get(), L"good.txt"), "fine") << "the entry before the damage reads";
        EXPECT_EQ(reader->findFile(L"bad.txt") >= 0, c.badListed) << "the damaged entry is listed or not";
        EXPECT_EQ(reader->findFile(L"last.txt") >= 0, c.lastListed) << "the entry after the damage is kept";
        if (c.lastListed) {
            EXPECT_EQ(entryBytes(reader.get(), L"last.txt"), "after the damage") << "and reads";
        }
        EXPECT_EQ(bool(bad), c.badOpens) << "the damaged entry opens or not";
        if (*c.log) {
            EXPECT_EQ(badBytes.size(), 0u) << "the damaged entry, read whole, gives no data";
            EXPECT_NE(logged.find(std::string("ERR: ") + c.log), std::string::npos)
                << "logged: " << c.log << "\n" << logged;
        } else {
            EXPECT_EQ(badBytes, text) << "the entry reads back";
            EXPECT_EQ(logged, "") << "nothing is logged";
        }
    }
}

TEST(CVirtualFilesReaderZip, ChecksTheCrcOfEveryEntryReadWhole)
{
    const std::string text = enginetest::randomBytes(3000, 5) + std::string(7000, 'q');
    for (u16 method : {u16(0), u16(8)}) {
        SCOPED_TRACE(method == 0 ? "stored" : "deflated");
        ZipBuilder zip;
        zip.add("intact.bin", text, method);
        zip.add("wrong.bin", text, method).statedCrc = 0x1234;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());

        // In one read, into the caller's buffer, and in pieces with a seek.
        RefPtr<IReadFile> intact(reader->openFile(L"intact.bin"));
        ASSERT_TRUE(intact) << "the intact entry opens";
        std::string whole(text.size(), '\0');
        EXPECT_EQ(intact->read(&whole[0], static_cast<u32>(whole.size())), static_cast<s32>(text.size()))
            << "a read of the whole entry gives all of it";
        EXPECT_EQ(whole, text) << "byte for byte";
        ASSERT_TRUE(intact->seek(1000)) << "a seek back works";
        char piece[500];
        EXPECT_EQ(intact->read(piece, sizeof(piece)), 500) << "a piece reads";
        EXPECT_EQ(std::string(piece, 500), text.substr(1000, 500)) << "from where the seek put it";
        intact->seek(0);
        EXPECT_EQ(enginetest::readAll(intact.get()), text) << "the entry reads again in pieces";

        LogCapture log;
        RefPtr<IReadFile> wholeWrong(reader->openFile(L"wrong.bin"));
        RefPtr<IReadFile> piecesWrong(reader->openFile(L"wrong.bin"));
        ASSERT_TRUE(wholeWrong && piecesWrong) << "the entry with the wrong CRC-32 opens";
        std::string buffer(text.size(), '\0');
        const s32 wholeGot = wholeWrong->read(&buffer[0], static_cast<u32>(buffer.size()));
        const std::string inPieces = enginetest::readAll(piecesWrong.get());
        piecesWrong->seek(0);
        const s32 again = piecesWrong->read(&buffer[0], 10);
        const std::string logged = log.text();
        EXPECT_EQ(wholeGot, 0) << "read whole, it gives no data";
        EXPECT_EQ(buffer.find_first_not_of('\0'), std::string::npos) << "and leaves none of it in the buffer";
        EXPECT_LT(inPieces.size(), text.size()) << "read in pieces, it never reads whole";
        EXPECT_EQ(again, 0) << "once found damaged it gives nothing more";
        EXPECT_NE(logged.find("ERR: Zip entry fails its CRC-32 check: wrong.bin"), std::string::npos) << logged;
    }
}

TEST(CVirtualFilesReaderZip, ReadsZip64SizesAndOffsets)
{
    // Every size and offset in Zip64 form, as an archive over 4 GiB has its
    // offsets; without the central directory the local headers' Zip64 extra
    // fields give the sizes.
    for (bool withDirectory : {true, false}) {
        SCOPED_TRACE(withDirectory ? "central directory" : "local headers only");
        ZipBuilder zip;
        zip.zip64 = true;
        zip.writeCentralDirectory = withDirectory;
        zip.add("stored.txt", "stored in zip64 form");
        zip.add("deflated.txt", std::string(4000, 'd'), 8);
        zip.add("folder/third.txt", "third", 8);
        LogCapture log;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
        const u32 count = reader->getFileCount();
        const std::string stored = entryBytes(reader.get(), L"stored.txt");
        const std::string deflated = entryBytes(reader.get(), L"deflated.txt");
        const std::string third = entryBytes(reader.get(), L"folder/third.txt");
        const std::string logged = log.text();
        EXPECT_EQ(count, 3u) << "every entry is listed";
        EXPECT_EQ(stored, "stored in zip64 form") << "the stored entry reads";
        EXPECT_EQ(deflated, std::string(4000, 'd')) << "the deflated entry reads";
        EXPECT_EQ(third, "third") << "the last entry reads";
        EXPECT_EQ(logged.find("ERR: Zip entry"), std::string::npos) << logged;
    }
}

TEST(CVirtualFilesReaderZip, RefusesEntriesTooLargeToHoldBeforeInflating)
{
    // Real data: 16 MiB, 2 GiB (32-bit sizes) and 5 GiB (Zip64) of zeros,
    // each deflated to about a thousandth of its size.
    const u32 zeros16Crc = [] {
        const std::string zeros(16u << 20, '\0');
        const Bytef* bytes = reinterpret_cast<const Bytef*>(zeros.data());
        return static_cast<u32>(crc32(0, bytes, static_cast<uInt>(zeros.size())));
    }();
    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "zip64" : "32-bit sizes");
        ZipBuilder zip;
        zip.zip64 = zip64;
        ZipBuilder::Entry& small = zip.add("16MiB.bin", "", 8);
        small.precompressed = enginetest::deflatedZeroMebibytes(16);
        small.statedUncompressed = 16 << 20;
        small.statedCrc = zeros16Crc;
        ZipBuilder::Entry& large = zip.add("large.bin", "", 8);
        large.precompressed = enginetest::deflatedZeroMebibytes(zip64 ? 5 * 1024 : 2 * 1024);
        large.statedUncompressed = int64_t(zip64 ? 5 * 1024 : 2 * 1024) << 20;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(zip.build());
        ASSERT_EQ(reader->getFileCount(), 2u) << "both entries are listed";
        EXPECT_EQ(reader->getZipEntry(static_cast<u32>(reader->findFile(L"large.bin")))->uncompressedSize,
                  u64(large.statedUncompressed))
            << "with its full size";

        RefPtr<IReadFile> sixteen(reader->openFile(L"16MiB.bin"));
        ASSERT_TRUE(sixteen) << "an entry the engine can hold opens";
        std::vector<char> buffer(16u << 20, 'x');
        EXPECT_EQ(sixteen->read(buffer.data(), static_cast<u32>(buffer.size())), 16 << 20) << "and reads whole";
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), '\0'), 16 << 20) << "as the zeros it holds";

        LogCapture log;
        RefPtr<IReadFile> refused(reader->openFile(L"large.bin"));
        EXPECT_FALSE(refused) << "an entry of 2 GiB or more is refused";
        EXPECT_TRUE(log.contains("ERR: Zip entry is too large to open: large.bin")) << log.text();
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
        const std::string logged = log.text();
        EXPECT_EQ(reader->getFileCount(), 1u) << "the entry before the cut is kept";
        EXPECT_TRUE(reader->isUsable()) << "and the archive is usable";
        EXPECT_NE(logged.find("ERR: Zip central directory not found in: test.zip"), std::string::npos) << logged;
        EXPECT_NE(logged.find("ERR: Truncated zip header in: test.zip"), std::string::npos) << logged;
    }
    const std::string others[] = {"", "PK", "not a zip archive at all", std::string(30, '\0'),
                                  std::string(100000, '\0')};
    for (const std::string& other : others) {
        LogCapture log;
        RefPtr<CVirtualFilesReaderZip> reader = readerOver(other);
        const std::string logged = log.text();
        EXPECT_EQ(reader->getFileCount(), 0u) << "no entries in " << other.size() << " bytes";
        EXPECT_FALSE(reader->isUsable()) << "content that is no zip is no usable archive";
        EXPECT_EQ(logged, "") << "the reader leaves it to the caller to say so";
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

TEST(ZipArchiveLoader, RefusesWhatIsNoUsableArchive)
{
    ZipArchiveLoader loader(nullptr);
    ZipBuilder broken;
    broken.add("only.txt", "lost").damageLocalHeader = true;
    const struct {
        const char* what;
        std::string bytes;
        bool created;
    } cases[] = {
        {"zeros", std::string(4096, '\0'), false},
        {"every local header broken", broken.build(), false},
        {"an empty archive", ZipBuilder().build(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.bytes;
        RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"x.zip", false));
        LogCapture log;
        RefPtr<IFileArchive> archive(loader.createArchive(file.get(), nullptr));
        log.text();
        EXPECT_EQ(bool(archive), c.created) << "the loader makes an archive only of a usable one";
    }
}
