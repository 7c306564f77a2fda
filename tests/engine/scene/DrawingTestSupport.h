#pragma once
// Helpers of the tests of drawing nodes: atlas frames and fonts over
// pictures in memory, a driver that records what reaches it through its own quad batch,
// and a render pass as a scene manager runs it (collect the items, sort
// them, begin the batch, draw each item, end the batch).

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/IVideoDriver.h"
#include "engine/video/QuadBatch.h"

#include "engine/core/PropertyDataFactory.h"
#include "engine/resources/ContentPropertyData.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/MemoryTexture.h"
#include "tests/engine/resources/TextureTestSupport.h"
#include "tests/engine/video/RecordingVideoDriver.h"

#include <functional>
#include <string>
#include <vector>

namespace enginetest {

// A picture of width x height whose pixels come from colour(x, y).
inline engine::RefPtr<engine::CImage> makePicture(engine::u32 width, engine::u32 height,
                                                  const std::function<engine::u32(engine::u32, engine::u32)>& colour)
{
    using namespace engine;
    RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(width, height)));
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            image->setPixel(x, y, video::SColor(colour(x, y)));
    return image;
}

// A texture item over a texture that keeps the picture in memory (none
// when texture is false: the item then holds no driver texture).
inline engine::RefPtr<engine::CImageTexture> makeTextureItem(engine::CImage* picture, bool texture = true)
{
    using namespace engine;
    RefPtr<MemoryTexture> memory(texture ? new MemoryTexture(picture) : nullptr);
    return RefPtr<CImageTexture>(new CImageTexture(ContentId(), memory.get(), L"picture", true));
}

// A frame of the texture item: its normalised rectangle and the trimmed
// margins before and after it, in pixels.
inline engine::RefPtr<engine::CAtlasTexture> makeFrame(engine::CImageTexture* item, const engine::core::rectf& rect,
                                                       const engine::core::vector2df& before = {0.f, 0.f},
                                                       const engine::core::vector2df& after = {0.f, 0.f})
{
    return engine::RefPtr<engine::CAtlasTexture>(new engine::CAtlasTexture(engine::ContentId(), item, rect, before, after));
}

// A frame covering a whole width x height picture of one colour.
inline engine::RefPtr<engine::CAtlasTexture> makeSolidFrame(engine::u32 width, engine::u32 height,
                                                            engine::u32 colour = 0xFFFFFFFF)
{
    engine::RefPtr<engine::CImage> picture = makePicture(width, height, [colour](engine::u32, engine::u32) {
        return colour;
    });
    engine::RefPtr<engine::CImageTexture> item = makeTextureItem(picture.get());
    return makeFrame(item.get(), engine::core::rectf(0.f, 0.f, 1.f, 1.f));
}

// A font made glyph by glyph. Pages are atlas frames (held); a glyph is
// its page, its rectangle on the page and the space before (x) and above
// (y) it and after it.
class TestFont : public engine::BitmapFont {
public:
    TestFont() : BitmapFont(engine::ContentId()) {}
    bool loadXml(engine::XmlReader*, engine::u32) override { return false; }

    void addPage(engine::CAtlasTexture* page)
    {
        if (page)
            page->grab();
        pages.push_back(page);
    }
    void addGlyph(wchar_t character, engine::s32 page, const engine::core::rectf& rect,
                  const engine::core::vector2df& before, const engine::core::vector2df& after)
    {
        engine::SFontGlyph glyph;
        glyph.page = page;
        glyph.x1 = rect.UpperLeftCorner.X;
        glyph.y1 = rect.UpperLeftCorner.Y;
        glyph.x2 = rect.LowerRightCorner.X;
        glyph.y2 = rect.LowerRightCorner.Y;
        glyph.before = before;
        glyph.after = after;
        glyph.width = glyph.x2 - glyph.x1;
        glyph.height = glyph.y2 - glyph.y1;
        if (character == L' ')
            defaultGlyph = engine::s32(glyphs.size());
        glyphMap.insert(engine::u32(character), engine::s32(glyphs.size()));
        glyphs.push_back(glyph);
        lineHeight = engine::core::max_(lineHeight, glyph.height + before.Y + after.Y);
    }
    void addKerning(wchar_t first, wchar_t second, engine::s32 value)
    {
        kerningMap.insert(std::make_pair(engine::u32(first), engine::u32(second)), value);
    }
};

// Scene files, pictures and fonts in memory, read through the engine's
// processors (scene files with the engine's classes) by a content manager
// whose driver makes textures; property values can name frames and fonts.
struct DrawingContent {
    DrawingContent()
        : files(new MemoryFileSystem()), driver(new TextureMakingDriver()),
          processors(new engine::CContentProcessorsManager(driver.get(), files.get(), &engineFactory())),
          manager(new engine::CContentManager(driver.get(), files.get(), processors.get()))
    {
        engine::addSceneContentProcessors(*processors);
        engine::registerContentPropertyTypes(engine::getPropertyDataFactory());
    }
    ~DrawingContent() { manager->clearCache(); }

    engine::RefPtr<MemoryFileSystem> files;
    engine::RefPtr<TextureMakingDriver> driver;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> manager;
};

// The render pass: the root's items collected (sorted when asked), the
// driver's batch flushed and begun, each item's node drawn, the batch
// ended.
inline void runRenderPass(engine::BaseNode* root, engine::IVideoDriver* driver, bool sort = true)
{
    engine::RenderList items;
    root->render(items);
    if (sort)
        engine::sortRenderList(items);
    engine::QuadBatch* batch = driver->getQuadBatch();
    if (batch) {
        batch->flush();
        batch->begin();
    }
    for (engine::u32 i = 0; i < items.size(); ++i)
        items[i].node->draw(driver, nullptr);
    if (batch)
        batch->end();
}

// One call that changes how the next draws come out, in the order made.
struct RecordedState {
    std::string what;
    engine::u32 index = 0;
    engine::core::plane3df plane;
    bool enabled = false;
    engine::core::matrix4 matrix;
};

// Records draws (RecordingVideoDriver) through a quad batch of its own, and
// the world transforms and clip planes set between them.
class BatchRecordingDriver : public RecordingVideoDriver {
public:
    BatchRecordingDriver() : batch(new engine::QuadBatch(this)) {}
    ~BatchRecordingDriver() override { batch->drop(); }

    engine::QuadBatch* getQuadBatch() override { return batch; }
    void setTransform(engine::ETransformationState state, const engine::core::matrix4& matrix) override
    {
        if (state == engine::ETS_WORLD) {
            world = matrix;
            states.push_back(RecordedState{"world", 0, {}, false, matrix});
        }
    }
    const engine::core::matrix4& getTransform(engine::ETransformationState state) const override
    {
        return state == engine::ETS_WORLD ? world : engine::core::IdentityMatrix;
    }
    bool setClipPlane(engine::u32 index, const engine::core::plane3df& plane, bool enable) override
    {
        states.push_back(RecordedState{"plane", index, plane, enable, {}});
        return true;
    }
    void enableClipPlane(engine::u32 index, bool enable) override
    {
        states.push_back(RecordedState{"enable", index, {}, enable, {}});
    }
    void drawVertexPrimitiveList(const void* vertices, engine::u32 vertexCount, const void* indices,
                                 engine::u32 primitiveCount, engine::EVertexType vertexType,
                                 engine::EIndexType indexType, engine::EPrimitiveType primitiveType) override
    {
        RecordingVideoDriver::drawVertexPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType,
                                                      indexType, primitiveType);
        states.push_back(RecordedState{"draw", engine::u32(draws.size() - 1), {}, false, world});
    }

    engine::QuadBatch* batch;
    engine::core::matrix4 world;
    std::vector<RecordedState> states;
};

} // namespace enginetest
