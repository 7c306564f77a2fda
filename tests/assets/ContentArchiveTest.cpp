// The release layout: the engine archive assets.vca holds the plain folder.

#include "tests/assets/ContentFolder.h"

#include "engine/core/IFileArchive.h"
#include "engine/core/VirtualFileSystem.h"

#include <fstream>
#include <sstream>

using namespace engine;
using namespace enginetest;

// Mounts the packed archive with its key, then opens each file name of the plain folder in it and
// compares the bytes of the two copies.
TEST(ContentArchive, HoldsEveryFileOfTheFolderByteForByteUnderTheGamesKey)
{
    RefPtr<VirtualFileSystem> files(new VirtualFileSystem());
    const std::string archive = std::string(ENGINE_CONTENT_DIR) + "/assets.vca";
    ASSERT_TRUE(files->addFileArchive(fromUtf8(archive.data(), archive.size()), ENGINE_ARCHIVE_KEY))
        << "assets.vca mounts with the archive key";
    const std::vector<std::string> names = contentFiles("");
    // Without this lower bound, an almost empty folder would let the loop below pass with next to
    // nothing compared.
    ASSERT_GT(names.size(), 80u);
    for (const std::string& name : names) {
        RefPtr<IReadFile> packed(files->createAndOpenFile(fromUtf8(name.data(), name.size())));
        ASSERT_TRUE(packed) << name << " is in the archive";
        std::string inArchive(size_t(packed->getSize()), '\0');
        ASSERT_EQ(packed->read(&inArchive[0], u32(inArchive.size())), packed->getSize());
        std::ifstream plain(contentPath(name), std::ios::binary);
        std::stringstream bytes;
        bytes << plain.rdbuf();
        // Comparing inside EXPECT_TRUE makes a mismatch print the file's name instead of two whole
        // binary contents.
        EXPECT_TRUE(bytes.str() == inArchive) << name << " is the same in the archive and in the folder";
    }
    // Each folder name was opened above, so an equal count leaves no room for extra entries.
    EXPECT_EQ(files->getFileArchive(0)->getFileCount(), names.size()) << "the archive holds nothing more";
}
