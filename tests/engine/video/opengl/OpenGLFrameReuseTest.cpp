// Frames drawn with frame reuse against the same frames drawn whole: the
// same pixels, whether a quad moved, stayed, came or went, and when a draw
// of another kind breaks into the recording.

#include "OpenGLDriverFixture.h"

#include <vector>

using namespace engine;

namespace {

class OpenGLFrameReuseTest : public enginetest::OpenGLDriverFixture {
protected:
    struct Frame {
        f32 moverX;
        bool withTop;
        bool withRectangle;
    };

    // Blended quads over a grey clear: a wide one under a small mover,
    // a translucent one over it; the pixels of the drawing square after the
    // frame is presented.
    std::vector<u32> draw(const Frame& frame)
    {
        SMaterial blended;
        blended.materialType = EMT_TRANSPARENT_VERTEX_ALPHA;
        blended.lighting = false;
        blended.zBuffer = ECFN_NEVER;
        const f32 s = f32(side);
        driver->beginScene(true, false, video::SColor(0xFF404040), SExposedVideoData(), nullptr);
        driver->setRenderMode2D();
        drawQuad(blended, nullptr, video::SColor(0xC0208040), 0.f, 0.f, s, s * 0.75f);
        drawQuad(blended, nullptr, video::SColor(0xFFE0C020), frame.moverX, s * 0.25f, frame.moverX + s / 8.f,
                 s * 0.5f);
        if (frame.withRectangle) {
            // A fan of a material of its own, drawn at once after the quads
            // recorded before it; then a rectangle.
            SMaterial solid = blended;
            solid.materialType = EMT_SOLID;
            driver->setMaterial(solid);
            const S2DVertex fan[4] = {S2DVertex(0.f, s * 0.5f, 0.f, video::SColor(0x8000FFFF), 0.f, 0.f),
                                      S2DVertex(s, s * 0.5f, 0.f, video::SColor(0x8000FFFF), 0.f, 0.f),
                                      S2DVertex(s, s, 0.f, video::SColor(0x8000FFFF), 0.f, 0.f),
                                      S2DVertex(0.f, s, 0.f, video::SColor(0x8000FFFF), 0.f, 0.f)};
            driver->drawVertexPrimitiveList(fan, 4, nullptr, 2, EVT_2D, EIT_16BIT, EPT_TRIANGLE_FAN);
            driver->draw2DRectangle(video::SColor(0xFF0000FF), core::rect<s32>(2, 2, 6, 6));
        }
        if (frame.withTop)
            drawQuad(blended, nullptr, video::SColor(0x80FF2060), s * 0.5f, s * 0.125f, s * 0.875f, s * 0.875f);
        driver->endScene();
        std::vector<u32> pixels(size_t(side) * size_t(side));
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, screenHeight - side, side, side, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

} // namespace

TEST_F(OpenGLFrameReuseTest, GivesThePixelsOfTheWholeFrame)
{
    const f32 s = f32(side);
    const Frame frames[] = {
        {s * 0.1f, true, false},  {s * 0.3f, true, false}, {s * 0.3f, true, false},  {s * 0.6f, false, false},
        {s * 0.6f, true, false},  {s * 0.2f, true, true},  {s * 0.25f, true, false}, {s * 0.25f, true, false},
    };
    std::vector<std::vector<u32>> whole;
    for (const Frame& frame : frames)
        whole.push_back(draw(frame));
    ASSERT_NE(whole[0], whole[1]) << "the mover shows where it is";

    driver->setFrameReuse(true);
    for (size_t i = 0; i < sizeof frames / sizeof frames[0]; ++i)
        EXPECT_EQ(draw(frames[i]), whole[i]) << "frame " << i << " as drawn whole";
    driver->setFrameReuse(false);
    EXPECT_EQ(draw(frames[1]), whole[1]) << "and with reuse off again";
}
