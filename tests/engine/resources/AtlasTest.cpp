#include "engine/resources/AtlasTextureCollection.h"

#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"

#include "tests/engine/resources/TextureTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::ContentSetup;
using enginetest::LogCapture;

namespace {

const char* const Collection = "<AtlasTextureCollection>\n"
                               "<a f=\"images/sheet.png\"/>\n"
                               "<a f=\"images/missing.png\"/>\n"
                               "<t n=\"scenes/images/Btn.png\" i=\"0\" r=\"10;20;30;60\" b=\"1;2\" a=\"3;4\"/>\n"
                               "<t n=\"scenes/images/All.png\" r=\"0;0;-5;10\"/>\n"
                               "<t n=\"scenes/images/Lost.png\" i=\"1\" r=\"0;0;5;5\"/>\n"
                               "<t n=\"\" i=\"0\" r=\"0;0;5;5\"/>\n"
                               "<t n=\"scenes/images/Far.png\" i=\"2\" r=\"0;0;5;5\"/>\n"
                               "<t n=\"scenes/images/Huge.png\" r=\"0;0;1e30;-1e30\"/>\n"
                               "</AtlasTextureCollection>\n";

RefPtr<CAtlasTextureCollection> loadCollection(ContentSetup& setup, const char* name, const std::string& text)
{
    setup.files->addFile(name, text);
    return RefPtr<CAtlasTextureCollection>(
        dynamic_cast<CAtlasTextureCollection*>(setup.manager->getContent(ECT_ATLAS_TEXTURE_COLLECTION, name, false)));
}

RefPtr<CAtlasTexture> atlas(ContentSetup& setup, const char* name)
{
    return RefPtr<CAtlasTexture>(setup.manager->getAtlasTexture(core::stringw(name), false));
}

} // namespace

TEST(CAtlasTextureCollection, PublishesItsRectanglesUnderTheirNames)
{
    ContentSetup setup;
    setup.files->addFile("scenes/images/sheet.png", enginetest::pngBytes(100, 80));
    setup.files->addFile("scenes/images/Btn.png", enginetest::pngBytes(7, 7));
    LogCapture log;
    RefPtr<CAtlasTextureCollection> collection = loadCollection(setup, "scenes/Atlas.atxc", Collection);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->getAtlasTextureCount(), 3u) << "empty names, missing files, bad indices are skipped";
    EXPECT_EQ(collection->getImageTexture(1), nullptr) << "a file that cannot be loaded leaves a null entry";

    RefPtr<CAtlasTexture> button = atlas(setup, "scenes/images/Btn.png");
    ASSERT_TRUE(button);
    EXPECT_EQ(button.get(), collection->getAtlasTexture(0)) << "the collection's rectangle, not the file loaded whole";
    EXPECT_EQ(button->getTextureRect(), core::rectf(0.1f, 0.25f, 0.3f, 0.75f));
    EXPECT_EQ(button->getMarginBefore(), core::vector2df(1.f, 2.f));
    EXPECT_EQ(button->getMarginAfter(), core::vector2df(3.f, 4.f));
    EXPECT_EQ(atlas(setup, "scenes/images/All.png")->getTextureRect(), core::rectf(0.f, 0.f, 1.f, 1.f))
        << "an inverted rectangle covers the whole texture";
    EXPECT_EQ(atlas(setup, "scenes/images/Huge.png")->getTextureRect(), core::rectf(0.f, 0.f, 1.f, 1.f))
        << "numbers beyond any pixel stop at the ends of the range (and are inverted here)";
    EXPECT_TRUE(log.contains("images/missing.png")) << "the missing file is logged by the content manager";
}

TEST(CAtlasTextureCollection, TheFirstCollectionWinsANameWhileItLives)
{
    ContentSetup setup;
    setup.files->addFile("sheet.png", enginetest::pngBytes(100, 80));
    const std::string first = "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"X\" r=\"0;0;10;10\"/>"
                              "</AtlasTextureCollection>";
    const std::string second = "<AtlasTextureCollection><a f=\"sheet.png\"/><t n=\"X\" r=\"0;0;50;50\"/>"
                               "</AtlasTextureCollection>";
    RefPtr<CAtlasTextureCollection> one = loadCollection(setup, "one.atxc", first);
    RefPtr<CAtlasTextureCollection> two = loadCollection(setup, "two.atxc", second);
    EXPECT_EQ(atlas(setup, "X")->getTextureRect().LowerRightCorner.X, 0.1f) << "the first one loaded wins";
    EXPECT_EQ(setup.manager->getCachedCount(ECT_ATLAS_TEXTURE_COLLECTION), 0u) << "collections are never cached";

    one.reset();
    setup.manager->releaseUnused();
    ContentId x;
    x.set(setup.manager.get(), L"X");
    EXPECT_EQ(setup.manager->findCached(ECT_ATLAS_TEXTURE, x), nullptr)
        << "released with its collection, the name is free again";
    LogCapture log;
    EXPECT_FALSE(atlas(setup, "X")) << "the second collection's rectangle is not published after the fact";
}

TEST(CAtlasTextureCollection, WritesWhatItReadInTheFormItReads)
{
    ContentSetup setup;
    setup.files->addFile("scenes/images/sheet.png", enginetest::pngBytes(100, 80));
    LogCapture log;
    RefPtr<CAtlasTextureCollection> collection = loadCollection(setup, "scenes/Atlas.atxc", Collection);
    ASSERT_TRUE(setup.manager->saveContent(ECT_ATLAS_TEXTURE_COLLECTION, collection.get(), L"scenes/Copy.atxc",
                                           nullptr));
    collection.reset();
    setup.manager->clearCache();
    RefPtr<CAtlasTextureCollection> copy =
        loadCollection(setup, "scenes/Copy.atxc", setup.files->files["scenes/Copy.atxc"]);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->getAtlasTextureCount(), 3u);
    EXPECT_EQ(copy->getEntries()[0].name, core::stringw(L"scenes/images/Btn.png"));
    EXPECT_EQ(copy->getEntries()[0].rect, core::recti(10, 20, 30, 60));
    EXPECT_EQ(copy->getEntries()[0].marginAfter, core::vector2df(3.f, 4.f));
}

TEST(CAtlasTextureProcessor, AWholeImageCoversTheUsedPartOfAnEnlargedTexture)
{
    ContentSetup setup(EDT_OPENGL, true);
    setup.files->addFile("a.png", enginetest::pngBytes(100, 50));
    RefPtr<CAtlasTexture> whole = atlas(setup, "a.png");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->getTextureRect(), core::rectf(0.f, 0.f, 0.78125f, 0.78125f));
    EXPECT_EQ(whole->getMarginBefore(), core::vector2df(0.f, 0.f));
}

TEST(CImageTextureProcessor, RebuildsCachedTexturesOnANewDriverAndLeavesThemEmptyOnTheNullDriver)
{
    ContentSetup setup;
    setup.files->addFile("a.png", enginetest::pngBytes(4, 4));
    RefPtr<CImageTexture> texture(
        dynamic_cast<CImageTexture*>(setup.manager->getContent(ECT_IMAGE_TEXTURE, L"a.png", false)));
    ASSERT_TRUE(texture && texture->getTexture());
    EXPECT_EQ(texture->getFileName(), core::stringw(L"a.png"));

    struct Replacement {
        EDriverType type;
        bool drawsAgain;
    };
    for (const Replacement& r : {Replacement{EDT_OPENGL, true}, Replacement{EDT_NULL, false}}) {
        // The device's order: the processors manager (priority -1), then the
        // content manager (1), each handling first and passing down next.
        RefPtr<CEvent> releasing(new CEventDeviceVideoDriverReleasing());
        setup.processors->deliver(1, releasing.get());
        setup.manager->deliver(1, releasing.get());
        EXPECT_EQ(texture->getTexture(), nullptr) << "textures go before the old driver";
        RefPtr<enginetest::TextureMakingDriver> next(new enginetest::TextureMakingDriver(r.type));
        RefPtr<CEvent> created(new CEventDeviceVideoDriverCreated(next.get()));
        setup.processors->deliver(1, created.get());
        setup.manager->deliver(1, created.get());
        EXPECT_EQ(texture->getTexture() != nullptr, r.drawsAgain)
            << "driver type " << r.type << ": the cached texture is rebuilt unless the driver is the null one";
    }
}

TEST(CImageProcessor, FindsEngineImagesUnderTheirPictureNamesAndLogsWhatItCannotRead)
{
    ContentSetup setup;
    {
        // An engine image holding a PNG part, under the name the scene gives.
        std::string png = enginetest::pngBytes(3, 2);
        std::string vimg = png;
        const u32 size = u32(png.size());
        const char trailer[16] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24), 0, 2, 0, 0,
                                  4, 0, 0, 1, 'G', 'M', 'I', 'V'};
        vimg.append(trailer, 16);
        setup.files->addFile("images/a.vimg", vimg);
    }
    RefPtr<IContent> image(setup.manager->getContent(ECT_IMAGE, L"images/a.png", false));
    ASSERT_TRUE(image) << "a.png is looked for as a.vimg";
    EXPECT_EQ(image->getContentId().getName(), core::stringw(L"images/a.png")) << "and cached under the asked name";

    setup.files->addFile("b.png", "not a picture");
    LogCapture log;
    EXPECT_FALSE(setup.manager->getContent(ECT_IMAGE, L"b.png", false));
    EXPECT_TRUE(log.contains("Can't load image: b.png")) << log.text();
}
