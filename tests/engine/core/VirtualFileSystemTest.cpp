#include "engine/core/VirtualFileSystem.h"

#include "engine/core/FileObjects.h"
#include "engine/core/MountArchive.h"
#include "engine/core/VcaArchive.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>

using namespace engine;
using enginetest::LogCapture;
using enginetest::TempFolder;
using enginetest::ZipBuilder;

namespace {

const char* const kTestKey = "archive key of the file system tests";

void writeVca(const enginetest::fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
              const char* key)
{
    RefPtr<IWriteFile> file(openWriteFile(TempFolder::wide(path), false));
    ASSERT_TRUE(file) << "the archive file can be created";
    VcaArchiveWriter writer(file.get(), key);
    for (const auto& [name, data] : entries)
        ASSERT_TRUE(writer.addEntry(core::stringc(name.c_str()), data.data(), static_cast<u32>(data.size())))
            << "the writer takes " << name;
    ASSERT_TRUE(writer.finish()) << "the archive is written";
}

std::string openAndRead(VirtualFileSystem& fs, const core::stringw& name)
{
    RefPtr<IReadFile> file(fs.createAndOpenFile(name));
    return file ? enginetest::readAll(file.get()) : std::string("<not found>");
}

// The game's layout in a temporary working folder: a file of its own, an
// "assets" folder, a zip archive and an engine archive, with names that
// several of them hold.
class VirtualFileSystemLayout : public testing::Test {
protected:
    void SetUp() override
    {
        enginetest::writeBytes(temp / "work/everywhere.txt", "working folder");
        enginetest::writeBytes(temp / "work/assets/everywhere.txt", "assets folder");
        enginetest::writeBytes(temp / "work/assets/in-assets-and-archives.txt", "assets folder");
        enginetest::writeBytes(temp / "work/assets/scenes/LogosScene.vscn", "<SceneNode/>");
        ZipBuilder zip;
        zip.add("everywhere.txt", "zip");
        zip.add("in-assets-and-archives.txt", "zip");
        zip.add("in-archives.txt", "zip", 8);
        zip.add("zip-only.txt", "zip only", 8);
        enginetest::writeBytes(temp / "work/content.zip", zip.build());
        writeVca(temp / "work/assets.vca",
                 {{"everywhere.txt", "vca"}, {"in-archives.txt", "vca"}, {"vca-only.txt", "vca only"}, {"zip-only.txt", ""}},
                 kTestKey);
        scope.reset(new enginetest::WorkingFolderScope(temp.file("work")));
        fs.reset(createPlatformFileSystem());
    }
    void TearDown() override
    {
        fs.reset();
        scope.reset();
    }
    void mountAll()
    {
        ASSERT_TRUE(fs->addFileArchive(L"assets", nullptr)) << "the assets folder mounts";
        ASSERT_TRUE(fs->addFileArchive(L"content.zip", nullptr)) << "the zip archive mounts";
        ASSERT_TRUE(fs->addFileArchive(L"assets.vca", kTestKey)) << "the engine archive mounts";
    }

    TempFolder temp;
    std::unique_ptr<enginetest::WorkingFolderScope> scope;
    RefPtr<VirtualFileSystem> fs;
};

} // namespace

TEST_F(VirtualFileSystemLayout, SearchesTheWorkingFolderThenTheArchivesInMountOrder)
{
    mountAll();
    ASSERT_EQ(fs->getFileArchiveCount(), 3u) << "three archives are mounted";
    EXPECT_EQ(fs->getFileArchive(0)->getArchiveType(), core::stringw(L"mount")) << "the folder comes first";
    EXPECT_EQ(fs->getFileArchive(1)->getArchiveType(), core::stringw(L"zip")) << "then the zip archive";
    EXPECT_EQ(fs->getFileArchive(2)->getArchiveType(), core::stringw(L"vca")) << "then the engine archive";
    EXPECT_EQ(fs->getFileArchive(3), nullptr) << "no archive past the count";

    EXPECT_EQ(openAndRead(*fs, L"everywhere.txt"), "working folder") << "disk files win";
    EXPECT_EQ(openAndRead(*fs, L"in-assets-and-archives.txt"), "assets folder") << "the first mount wins";
    EXPECT_EQ(openAndRead(*fs, L"in-archives.txt"), "zip") << "of two archives the first mounted wins";
    EXPECT_EQ(openAndRead(*fs, L"vca-only.txt"), "vca only") << "the engine archive is searched last";
    EXPECT_EQ(openAndRead(*fs, L"zip-only.txt"), "zip only") << "an empty engine archive entry is passed over";
    EXPECT_EQ(openAndRead(*fs, L"nowhere.txt"), "<not found>") << "a name found nowhere gives null";

    RefPtr<IReadFile> scene(fs->createAndOpenFile(L"scenes/LogosScene.vscn"));
    ASSERT_TRUE(scene) << "a path below the mounted folder opens";
    EXPECT_EQ(scene->getFileName(), core::stringw(L"scenes/LogosScene.vscn")) << "named as asked";
    RefPtr<IReadFile> slashes(fs->createAndOpenFile(L"scenes\\LogosScene.vscn"));
    EXPECT_TRUE(slashes) << "a backslash separates folders below a mounted folder";
}

TEST_F(VirtualFileSystemLayout, ExistFileSearchesArchivesOnlyWhenAsked)
{
    mountAll();
    EXPECT_TRUE(fs->existFile(L"everywhere.txt", false)) << "the disk file exists";
    EXPECT_FALSE(fs->existFile(L"vca-only.txt", false)) << "archive entries are ignored without the flag";
    EXPECT_TRUE(fs->existFile(L"vca-only.txt", true)) << "and found with it";
    EXPECT_TRUE(fs->existFile(L"scenes/LogosScene.vscn", true)) << "the mounted folder answers";
    EXPECT_FALSE(fs->existFile(L"scenes/LogosScene.vscn", false)) << "the file is not in the working folder";
    EXPECT_TRUE(fs->existFile(L"assets", false)) << "folders exist too";
    EXPECT_FALSE(fs->existFile(L"*", false)) << "no wildcards";
}

TEST_F(VirtualFileSystemLayout, MountingFailsAndRecognisesByContent)
{
    enginetest::fs::remove_all(temp / "work/assets");
    {
        LogCapture log;
        EXPECT_EQ(fs->addFileArchive(L"assets", nullptr), nullptr) << "a missing folder does not mount";
        EXPECT_TRUE(log.contains("ERR: Could not create archive for: assets")) << log.text();
    }
    enginetest::fs::create_directories(temp / "work/folder.zip");
    {
        LogCapture log;
        EXPECT_EQ(fs->addFileArchive(L"folder.zip", nullptr), nullptr) << "a folder with an extension is no mount point";
        EXPECT_TRUE(log.contains("ERR: Could not create archive for: folder.zip")) << log.text();
    }
    enginetest::fs::copy_file(temp / "work/content.zip", temp / "work/content.dat");
    enginetest::fs::copy_file(temp / "work/assets.vca", temp / "work/ASSETS.BIN");
    IFileArchive* zip = fs->addFileArchive(L"content.dat", nullptr);
    ASSERT_TRUE(zip) << "a zip archive with another extension mounts by its content";
    EXPECT_EQ(zip->getArchiveType(), core::stringw(L"zip")) << "as a zip archive";
    IFileArchive* vca = fs->addFileArchive(L"ASSETS.BIN", kTestKey);
    ASSERT_TRUE(vca) << "an engine archive with another extension mounts by its content";
    EXPECT_EQ(openAndRead(*fs, L"vca-only.txt"), "vca only") << "and serves its entries";

    // An archive inside an archive mounted before.
    ZipBuilder outer;
    outer.add("inner/nested.zip", [] {
        ZipBuilder inner;
        inner.add("nested.txt", "from the nested archive", 8);
        return inner.build();
    }());
    enginetest::writeBytes(temp / "work/outer.zip", outer.build());
    ASSERT_TRUE(fs->addFileArchive(L"outer.zip", nullptr)) << "the outer archive mounts";
    ASSERT_TRUE(fs->addFileArchive(L"inner/nested.zip", nullptr)) << "the inner one mounts from it";
    EXPECT_EQ(openAndRead(*fs, L"nested.txt"), "from the nested archive") << "the nested entry reads";
}

TEST_F(VirtualFileSystemLayout, RefusesToMountWhatIsNoArchiveOrTooDamaged)
{
    ZipBuilder broken;
    broken.add("only.txt", "lost").damageLocalHeader = true;
    std::string vcaBytes = enginetest::readBytes(temp / "work/assets.vca");
    vcaBytes.resize(vcaBytes.size() - 3); // the last directory record is cut
    const struct {
        const char* name;
        std::string bytes;
        const char* reason; // logged by the archive reader, once
    } cases[] = {
        {"zeros.zip", std::string(65536, '\0'), nullptr},
        {"zeros.vca", std::string(65536, '\0'), "ERR: Not an engine archive: zeros.vca"},
        {"zeros.pk3", std::string(100, '\0'), nullptr},
        {"broken.zip", broken.build(), "ERR: Damaged zip local header of: only.txt"},
        {"cut.vca", vcaBytes, "ERR: Truncated engine archive directory: cut.vca"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enginetest::writeBytes(temp / ("work/" + std::string(c.name)), c.bytes);
        LogCapture log;
        IFileArchive* archive = fs->addFileArchive(widen(c.name), kTestKey);
        const std::string logged = log.text();
        EXPECT_EQ(archive, nullptr) << "the mount fails";
        EXPECT_EQ(fs->getFileArchiveCount(), 0u) << "nothing is mounted";
        EXPECT_NE(logged.find("ERR: Could not create archive for: " + std::string(c.name)), std::string::npos)
            << logged;
        if (c.reason) {
            const size_t first = logged.find(c.reason);
            EXPECT_NE(first, std::string::npos) << "the reader says why:\n" << logged;
            EXPECT_EQ(logged.find(c.reason, first + 1), std::string::npos) << "and says it once:\n" << logged;
        }
    }

    // An archive without entries but without a fault is still an archive.
    enginetest::writeBytes(temp / "work/empty.zip", ZipBuilder().build());
    writeVca(temp / "work/empty.vca", {}, kTestKey);
    LogCapture log;
    EXPECT_TRUE(fs->addFileArchive(L"empty.zip", nullptr)) << "an empty zip archive mounts";
    EXPECT_TRUE(fs->addFileArchive(L"empty.vca", kTestKey)) << "an empty engine archive mounts";
    EXPECT_EQ(log.text(), "") << "without a word";
}

TEST_F(VirtualFileSystemLayout, MountingLeavesTheWorkingFolderAsItWas)
{
    const core::stringw before = getWorkingFolder();
    IFileArchive* folder = fs->addFileArchive(L"assets", nullptr);
    ASSERT_TRUE(folder) << "the folder mounts";
    EXPECT_EQ(getWorkingFolder(), before) << "the working folder is unchanged";
    core::stringw expected = getAbsolutePath(L"assets") + L"/";
    expected.replace(L'\\', L'/');
    EXPECT_EQ(folder->getArchiveName(), expected) << "the mount is named by its absolute path and a slash";
    EXPECT_EQ(folder->getFileCount(), 0u) << "a mounted folder lists nothing";
    EXPECT_EQ(folder->openFile(0u), nullptr) << "and opens nothing by index";
}

TEST_F(VirtualFileSystemLayout, RemovedArchivesAreNoLongerSearched)
{
    mountAll();
    IFileArchive* zip = fs->getFileArchive(1);
    fs->removeFileArchive(zip);
    EXPECT_EQ(fs->getFileArchiveCount(), 2u) << "the list closes the gap";
    EXPECT_EQ(openAndRead(*fs, L"in-archives.txt"), "vca") << "the next archive answers";
    fs->removeFileArchive(zip);
    EXPECT_EQ(fs->getFileArchiveCount(), 2u) << "an archive not in the list changes nothing";
    zip->drop();
}

TEST_F(VirtualFileSystemLayout, MountsAnOpenFile)
{
    RefPtr<IReadFile> file(openReadFile(L"content.zip"));
    ASSERT_TRUE(fs->addFileArchive(file.get(), nullptr)) << "an open zip file mounts";
    EXPECT_EQ(openAndRead(*fs, L"zip-only.txt"), "zip only") << "and serves its entries";
    EXPECT_EQ(fs->addFileArchive(static_cast<IReadFile*>(nullptr), nullptr), nullptr) << "a null file gives null";
    std::string text = "plain text";
    RefPtr<IReadFile> plain(fs->createMemoryReadFile(&text[0], static_cast<s32>(text.size()), L"plain.txt", false));
    LogCapture log;
    EXPECT_EQ(fs->addFileArchive(plain.get(), nullptr), nullptr) << "plain text is no archive";
    EXPECT_TRUE(log.contains("ERR: Could not create archive for: plain.txt")) << log.text();
}

TEST_F(VirtualFileSystemLayout, WritesRemovesAndRenamesDiskFiles)
{
    {
        RefPtr<XmlWriter> writer(fs->createXMLWriter(L"settings.xml"));
        ASSERT_TRUE(writer) << "the XML file is created";
        writer->writeXMLHeader();
        writer->writeElement(L"Settings", true, L"Volume", L"7");
    }
    RefPtr<XmlReader> reader(fs->createXMLReader(L"settings.xml"));
    ASSERT_TRUE(reader) << "the XML file is read back";
    bool found = false;
    while (reader->read())
        found = found || (reader->getNodeType() == XmlNodeType::Element);
    EXPECT_TRUE(found) << "the element is there";
    EXPECT_EQ(fs->createXMLReader(L"missing.xml"), nullptr) << "a missing XML file gives null";
    EXPECT_EQ(fs->createXMLReader(static_cast<IReadFile*>(nullptr)), nullptr) << "a null file gives null";

    EXPECT_TRUE(fs->renameFile(L"settings.xml", L"renamed.xml")) << "rename succeeds";
    EXPECT_TRUE(fs->existFile(L"renamed.xml", false)) << "the file has its new name";
    EXPECT_TRUE(fs->removeFile(L"renamed.xml")) << "remove succeeds";
    EXPECT_FALSE(fs->existFile(L"renamed.xml", false)) << "the file is gone";

    RefPtr<IWriteFile> nested(fs->createWriteFile(L"assets\\written.txt", false));
    ASSERT_TRUE(nested) << "a backslash path is created";
    nested->write("x", 1);
    nested.reset();
    EXPECT_TRUE(enginetest::fs::exists(temp / "work/assets/written.txt")) << "inside the folder";
}

TEST_F(VirtualFileSystemLayout, MakesUniqueNamesThatDoNotExist)
{
    std::deque<u32> draws = {41, 999999u};
    fs->setRandomSource([&draws] {
        const u32 next = draws.front();
        draws.pop_front();
        return next;
    });
    enginetest::writeBytes(temp / "work/assets/tmp000041", "taken");
    EXPECT_EQ(fs->makeUniqueName(L"assets", L"tmp"), core::stringw(L"tmp000000"))
        << "999999 wraps to 0 and six digits are written";
    // Draws are taken modulo 999999: 1000040 is 41 again.
    draws = {1000040u, 41, 7};
    EXPECT_EQ(fs->makeUniqueName(L"assets", L"tmp"), core::stringw(L"tmp000007")) << "taken names are drawn again";

    RefPtr<VirtualFileSystem> own(createPlatformFileSystem());
    const core::stringw name = own->makeUniqueName(L"assets", L"tmp");
    EXPECT_EQ(name.size(), 9u) << "the prefix and six digits";
    EXPECT_FALSE(own->existFile(core::stringw(L"assets/") + name, false)) << "the name is free";

    fs->setRandomSource([] { return 41u; });
    LogCapture log;
    EXPECT_EQ(fs->makeUniqueName(L"assets", L"tmp"), core::stringw()) << "no free name gives an empty name";
    EXPECT_TRUE(log.contains("ERR: Could not find a free file name in: assets")) << log.text();
}

TEST_F(VirtualFileSystemLayout, CacheFolderIsCreatedInTheWorkingFolder)
{
    EXPECT_EQ(fs->getCacheFolder(), core::stringw(L"cache")) << "the cache folder is named cache";
    EXPECT_TRUE(enginetest::fs::is_directory(temp / "work/cache")) << "and created";
    EXPECT_EQ(fs->getCacheFolder(), core::stringw(L"cache")) << "an existing cache folder is fine";
    fs->setCacheFolder(L"elsewhere");
    EXPECT_EQ(fs->getCacheFolder(), core::stringw(L"elsewhere")) << "the setter overrides it";
}

TEST(VirtualFileSystem, FindsNamesAmongTenThousandEntries)
{
    RefPtr<VirtualFileSystem> fs(new VirtualFileSystem());
    ZipBuilder zip;
    RefPtr<ChunkedMemoryFile> vcaBytes(new ChunkedMemoryFile(L"names.vca", 65536));
    {
        VcaArchiveWriter vca(vcaBytes.get(), kTestKey);
        char name[32];
        for (int i = 0; i < 5000; ++i) {
            std::snprintf(name, sizeof(name), "zip/%05d.txt", i);
            zip.add(name, name);
            std::snprintf(name, sizeof(name), "vca/%05d.txt", i);
            vca.addEntry(core::stringc(name), name, static_cast<u32>(std::strlen(name)));
        }
        ASSERT_TRUE(vca.finish()) << "the engine archive is written";
    }
    const std::string zipBytes = zip.build();
    char* zipCopy = new char[zipBytes.size()];
    std::copy(zipBytes.begin(), zipBytes.end(), zipCopy);
    RefPtr<IReadFile> zipFile(fs->createMemoryReadFile(zipCopy, static_cast<s32>(zipBytes.size()), L"names.zip", true));
    ASSERT_TRUE(fs->addFileArchive(zipFile.get(), nullptr)) << "the zip archive mounts from memory";
    vcaBytes->seek(0);
    ASSERT_TRUE(fs->addFileArchive(vcaBytes.get(), kTestKey)) << "the engine archive mounts from memory";
    EXPECT_EQ(fs->createMemoryReadFile(nullptr, 4, L"none", false), nullptr) << "a null buffer gives no file";

    char name[32];
    for (int i = 0; i < 5000; i += 7) {
        for (const char* folder : {"zip", "vca"}) {
            std::snprintf(name, sizeof(name), "%s/%05d.txt", folder, i);
            EXPECT_TRUE(fs->existFile(widen(name), true)) << name << " is found";
            EXPECT_EQ(openAndRead(*fs, widen(name)), name) << name << " reads back";
        }
    }
    EXPECT_FALSE(fs->existFile(L"zip/05000.txt", true)) << "a name past the last is not found";
}
