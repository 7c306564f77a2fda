#pragma once
// OpenGLDriverFixture: a COpenGLDriver over the test GL context (a hidden
// window), for the tests of textures, material renderers and shader
// renderers that draw and read pixels back. The driver borrows the context:
// the test context stays current and owns it. Tests are skipped on a
// machine without a display.
//
// The screen is the window's drawable (its client area, which the window
// frame may make smaller than the window); tests draw within the square of
// side pixels at its top left. Helpers draw quads in the driver's 2D mode
// with a material and read the back buffer before any swap, top row first.

#include "engine/resources/Image.h"
#include "engine/video/opengl/COpenGLDriver.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "engine/video/VertexTypes.h"

#include "TestGLContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace enginetest {

// An OpenGLContext over a context someone else keeps current.
class BorrowedGLContext : public engine::OpenGLContext {
public:
    explicit BorrowedGLContext(const engine::DeviceCreationParameters& params) : params(params) {}
    bool makeCurrent() override { return true; }
    void doneCurrent() override {}
    bool swapBuffers() override { return true; }
    bool setSwapInterval(engine::s32) override { return true; }
    const engine::DeviceCreationParameters& getParameters() const override { return params; }
    void* getNativeWindow() const override { return nullptr; }
    void* getNativeDisplay() const override { return nullptr; }
    void* getNativeContext() const override { return nullptr; }

private:
    engine::DeviceCreationParameters params;
};

class OpenGLDriverFixture : public testing::Test {
protected:
    void SetUp() override
    {
        TestGLContextAttempt attempt = makeTestGLContext(contextWidth, contextHeight);
        if (!attempt.context) {
            if (attempt.unavailable)
                GTEST_SKIP() << attempt.failure;
            FAIL() << attempt.failure;
        }
        glContext = std::move(attempt.context);
        GLint drawable[4] = {};
        glGetIntegerv(GL_VIEWPORT, drawable);
        screenHeight = drawable[3];
        side = drawable[2] < drawable[3] ? drawable[2] : drawable[3];
        ASSERT_GE(side, 16) << "the test window has room to draw";
        engine::DeviceCreationParameters params;
        params.driverType = engine::EDT_OPENGL;
        params.width = drawable[2];
        params.height = drawable[3];
        params.bits = 32;
        driver = new engine::COpenGLDriver(params, nullptr, new BorrowedGLContext(params));
        ASSERT_TRUE(driver->initDriver(params)) << "the driver starts on the test context";
    }

    void TearDown() override
    {
        if (driver)
            driver->drop();
        driver = nullptr;
        glContext.reset();
    }

    // Clears the screen to colour and enters the 2D mode.
    void beginFrame(engine::video::SColor colour)
    {
        driver->beginScene(true, true, colour, engine::SExposedVideoData(), nullptr);
        driver->setRenderMode2D();
    }

    // Draws the rectangle (x0, y0)-(x1, y1) with the material, showing the
    // texture coordinates (u0, v0)-(u1, v1) of texture on unit 0 (the
    // material's layers stay empty, so the texture is bound by hand once the
    // material is in force).
    void drawQuad(const engine::SMaterial& material, const engine::ITexture* texture, engine::video::SColor colour,
                  engine::f32 x0, engine::f32 y0, engine::f32 x1, engine::f32 y1, engine::f32 u0 = 0.f,
                  engine::f32 v0 = 0.f, engine::f32 u1 = 1.f, engine::f32 v1 = 1.f)
    {
        driver->setMaterial(material);
        driver->setRenderMode2D();
        driver->setActiveTexture(0, texture);
        const engine::S2DVertex vertices[4] = {
            engine::S2DVertex(x0, y0, 0.f, colour, u0, v0),
            engine::S2DVertex(x1, y0, 0.f, colour, u1, v0),
            engine::S2DVertex(x1, y1, 0.f, colour, u1, v1),
            engine::S2DVertex(x0, y1, 0.f, colour, u0, v1),
        };
        const engine::u16 indices[6] = {0, 1, 2, 0, 2, 3};
        driver->drawVertexPrimitiveList(vertices, 4, indices, 2, engine::EVT_2D, engine::EIT_16BIT,
                                        engine::EPT_TRIANGLES);
    }

    // The back-buffer pixel at (x, y), y from the top.
    engine::video::SColor readPixel(engine::s32 x, engine::s32 y) const
    {
        engine::u8 rgba[4] = {};
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, screenHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return engine::video::SColor(rgba[3], rgba[0], rgba[1], rgba[2]);
    }

    // A width x height image of format filled with colour.
    static engine::CImage* makeImage(engine::s32 format, engine::u32 width, engine::u32 height,
                                     engine::video::SColor colour)
    {
        engine::CImage* image =
            new engine::CImage(engine::ContentId(), format, engine::core::dimension2d<engine::u32>(width, height));
        for (engine::u32 y = 0; y < height; ++y)
            for (engine::u32 x = 0; x < width; ++x)
                image->setPixel(x, y, colour);
        return image;
    }

    // The drawable a test asks for (before SetUp).
    int contextWidth = 64;
    int contextHeight = 64;
    std::unique_ptr<TestGLContext> glContext;
    engine::COpenGLDriver* driver = nullptr;
    engine::s32 screenHeight = 0;
    // The side of the square the tests draw in.
    engine::s32 side = 0;
};

// Colours agree channel by channel within tolerance (the frame buffer has no
// alpha channel worth comparing, so alpha is left out).
inline testing::AssertionResult coloursNear(engine::video::SColor actual, engine::video::SColor expected,
                                            engine::s32 tolerance = 2)
{
    const engine::s32 differences[3] = {
        engine::s32(actual.getRed()) - engine::s32(expected.getRed()),
        engine::s32(actual.getGreen()) - engine::s32(expected.getGreen()),
        engine::s32(actual.getBlue()) - engine::s32(expected.getBlue()),
    };
    for (engine::s32 d : differences) {
        if (std::abs(d) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "colour %06X where %06X was expected", actual.color & 0xFFFFFFu,
                          expected.color & 0xFFFFFFu);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

} // namespace enginetest
