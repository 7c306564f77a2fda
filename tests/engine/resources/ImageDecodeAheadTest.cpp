// Pictures decoded ahead of their loading: each load of a queued file takes
// the picture once, as the loaders would have made it; damaged and missing
// files; the texture files an atlas collection lists.

#include "engine/resources/ImageDecodeAhead.h"

#include "engine/core/IReadFile.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

#include "tests/engine/resources/ContentTestSupport.h"
#include "tests/engine/resources/ImageTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

std::string fixtureBytes(const char* name)
{
    const Bytes bytes = readFileBytes(std::string(ENGINE_IMAGE_FIXTURE_DIR) + "/" + name);
    return std::string(bytes.begin(), bytes.end());
}

RefPtr<CImage> load(const ImageLoaderRegistry& registry, MemoryFileSystem& files, const wchar_t* name,
                    const ContentId& id = ContentId())
{
    RefPtr<IReadFile> file(files.createAndOpenFile(name));
    return RefPtr<CImage>(registry.loadImage(file.get(), id));
}

} // namespace

TEST(ImageLoaderRegistry, HandsEachFileDecodedAheadToItsLoadOnce)
{
    const std::string png = fixtureBytes("rgb.png");
    ASSERT_FALSE(png.empty()) << "rgb.png was made by the fixture step";
    RefPtr<MemoryFileSystem> files(new MemoryFileSystem);
    files->addFile("pages/a.png", png);
    files->addFile("pages/broken.png", png.substr(0, 60));
    RefPtr<ImageLoaderRegistry> registry(new ImageLoaderRegistry);
    const RefPtr<CImage> direct = load(*registry, *files, L"pages/a.png");
    ASSERT_TRUE(direct);

    core::array<core::stringw> names;
    names.push_back(L"pages/a.png");
    names.push_back(L"pages/missing.png");
    names.push_back(L"pages/broken.png");
    // The damaged file's error comes from the decoding thread; the file
    // changed meanwhile fails to load later on this one.
    LogCapture decoding;
    EXPECT_FALSE(registry->decodeAhead(*files, names)) << "a missing file cannot be queued";
    files->files["pages/a.png"] = "changed after it was queued";

    ContentId id;
    id.set(nullptr, L"pages/a.png");
    const RefPtr<CImage> ahead = load(*registry, *files, L"pages/a.png", id);
    ASSERT_TRUE(ahead) << "the picture of the bytes read when the file was queued";
    EXPECT_EQ(ahead->getContentId().nameId, id.nameId) << "the picture takes the id of its load";
    EXPECT_EQ(ahead->getDimension(), direct->getDimension());
    EXPECT_EQ(ahead->getColorFormat(), direct->getColorFormat());
    EXPECT_EQ(bytesOf(*ahead), bytesOf(*direct));
    ASSERT_TRUE(ahead->getMipChain()) << "the decoding thread made its mip levels";
    EXPECT_EQ(ahead->getMipChain()->getBaseSize(), ahead->getDimension());
    EXPECT_FALSE(direct->getMipChain()) << "a picture loaded at once has none";
    EXPECT_FALSE(load(*registry, *files, L"pages/a.png")) << "taken once: the next load reads the file again";
    EXPECT_FALSE(load(*registry, *files, L"pages/broken.png")) << "a file that did not decode gives no picture";
    EXPECT_TRUE(decoding.contains("ERR: PNG FATAL ERROR")) << "and its loader's error is logged: " << decoding.text();
    registry->stopDecodingAhead();

    // Pictures nobody takes go with the registry.
    RefPtr<ImageLoaderRegistry> untaken(new ImageLoaderRegistry);
    files->addFile("pages/b.png", png);
    core::array<core::stringw> one;
    one.push_back(L"pages/b.png");
    EXPECT_TRUE(untaken->decodeAhead(*files, one));
}

TEST(CAtlasTextureCollection, ListsItsTextureFilesFromTheCollectionsFolder)
{
    RefPtr<MemoryFileSystem> files(new MemoryFileSystem);
    files->addFile("atlases/Menu.xml", "<?xml version=\"1.0\"?>\n<AtlasTextureCollection>\n"
                                       "  <a f=\"Menu_0.png\"/>\n  <t n=\"x\" i=\"0\" r=\"0;0;1;1\"/>\n"
                                       "  <a f=\"../shared/Menu_1.png\"/>\n</AtlasTextureCollection>\n<a f=\"after.png\"/>\n");
    const core::array<core::stringw> names = CAtlasTextureCollection::listTextureFiles(*files, L"atlases/Menu.xml");
    ASSERT_EQ(names.size(), 2u) << "the texture files up to the end of the collection";
    EXPECT_EQ(names[0], core::stringw(L"atlases/Menu_0.png"));
    EXPECT_EQ(names[1], core::stringw(L"shared/Menu_1.png"));
    EXPECT_EQ(CAtlasTextureCollection::listTextureFiles(*files, L"atlases/Missing.xml").size(), 0u);
}
