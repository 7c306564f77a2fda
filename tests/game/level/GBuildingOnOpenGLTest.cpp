// Building places drawn on the OpenGL driver in their main looks: a plain
// owned hotel, one whose neighbours give it a bonus (the smile shows), one
// on sale with a buyer calling (the phone shows) and a broken one (the
// repair icon shows). The template is made of rectangles, so the picture
// depends on which badges the building shows, not on any artwork.

#include "BuildingTestLevel.h"

#include "game/nodes/GRectangleNode.h"

#include "engine/core/FileObjects.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include "engine/scene/DrawingOnOpenGLSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace gametest;

namespace {

constexpr u32 Width = 200;
constexpr u32 Height = 56;

GRectangleNode* rectangle(const char* name, BaseNode* parent, u32 fill, f32 x, f32 y, f32 z, f32 size)
{
    GRectangleNode* node = new GRectangleNode(ContentId(), parent, nullptr);
    node->drop();
    node->setName(NameId(name));
    node->setFillColor(video::SColor(fill));
    node->setBorderColor(video::SColor(0xFF000000u));
    node->setPosition(core::vector3df(x, y, z));
    node->setBounds(core::vector3df(size, size, 0.f));
    return node;
}

RefPtr<TemplateCollectionNode> rectangleTemplates()
{
    RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
    BaseNode* hotel = new BaseNode(ContentId(), collection.get(), nullptr);
    hotel->drop();
    hotel->setName(NameId("Hotel"));
    rectangle("Body", hotel, 0xFF8060A0u, 0.f, 0.f, 0.f, 40.f);
    rectangle("SmileIcon", hotel, 0xFF40C040u, 26.f, 0.f, 1.f, 14.f);
    rectangle("PhoneIcon", hotel, 0xFFF0D020u, 0.f, 26.f, 1.f, 14.f);
    rectangle("RepairIcon", collection.get(), 0xFFE03020u, 13.f, 13.f, 2.f, 14.f);
    collection->onLoaded();
    return collection;
}

class GBuildingOnOpenGLTest : public enginetest::OpenGLDriverFixture {};

} // namespace

TEST_F(GBuildingOnOpenGLTest, ThePlacesMainLooksMatchTheirReferencePicture)
{
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    manager->setTemplateCollection(rectangleTemplates().get());
    RefPtr<BaseNode> parent(new BaseNode(ContentId(), nullptr, nullptr));
    manager->addChild(parent.get());
    parent->setSceneManager(manager.get(), nullptr);
    BuildingTestLevel level;
    RefPtr<GBuildingDescription> hotel = building("Hotel", 0, 1, floatProperty("SellPrice", 5000.f));
    for (u32 i = 0; i < 4; ++i) {
        GBuildingNode& place = level.addPlace(static_cast<s32>(i) * 2, hotel);
        parent->addChild(&place);
        place.setSceneManager(manager.get(), nullptr);
        place.setPosition(core::vector3df(8.f + 48.f * static_cast<f32>(i), 8.f, 0.f));
        place.setTemplateName(NameId("Hotel"));
        place.applyTemplate();
    }
    level.buildings[1]->refreshSmileIcon(true, 20);
    level.buildings[2]->setOnSale(true, 0, 1.f, false);
    level.buildings[2]->setBuyRequest(true);
    ASSERT_TRUE(level.buildings[3]->setServiceState(ESV_BROKEN));

    RenderList items;
    parent->render(items);
    sortRenderList(items);
    RefPtr<CImage> drawn = enginetest::drawIntoRenderTarget(driver, items, Width, Height, 0xFF203040, ECF_R8G8B8);
    ASSERT_TRUE(drawn);
    driver->setMaterial(SMaterial());
    parent->removeAllChildren();

    if (const char* out = std::getenv("BUILDING_PLACES_PICTURE")) {
        RefPtr<engine::WriteFile> file(openWriteFile(core::stringw(out), false));
        ASSERT_TRUE(file && getImageLoaderRegistry()->writeImage(drawn.get(), file.get(), nullptr));
        GTEST_SKIP() << "picture written to " << out;
    }
    // Rasterisers may round edges a little apart: channels within 24, at
    // most one pixel in a hundred beyond.
    EXPECT_TRUE(enginetest::matchesReference(drawn.get(), Width, Height, "BuildingPlaces", 24, Width * Height / 100,
                                             "game/level"));
}
