/*
 * Implements the driver interface with empty bodies and fixed answers, so that code under test can
 * run its drawing calls without a window or a device. Two values are real state: setViewPort and
 * OnResize store what they are given, and the getters for the view port, the screen size and the
 * render target size read it back. Calls that would create an object return null, so a caller gets
 * nothing to drop.
 */
#pragma once
// StubVideoDriver: a video driver whose every operation does nothing and
// answers neutrally (false, null, zero, the identity). Tests and benchmarks
// derive from it and override only what they observe. It owns no quad batch.

#include "engine/video/IVideoDriver.h"

namespace enginetest {

// Overriding one overload of draw2DImage or draw2DRectangle hides the base's other overloads of
// that name, and the using lines bring them back. A derived class that overrides one of them needs
// the same using line if the others are to be called through its own type.
class StubVideoDriver : public engine::IVideoDriver {
public:
    using IVideoDriver::draw2DImage;
    using IVideoDriver::draw2DRectangle;

    // Starting and ending a scene are among the few calls that report success, so a frame loop
    // that stops on false still runs through its drawing.
    bool beginScene(bool, bool, engine::video::SColor, const engine::SExposedVideoData&,
                    const engine::core::rect<engine::s32>*) override
    {
        return true;
    }
    bool endScene() override { return true; }
    // No feature is reported as present, even after enableFeature, so code that asks first takes
    // its fallback path.
    bool queryFeature(engine::EVideoDriverFeature) const override { return false; }
    void enableFeature(engine::EVideoDriverFeature, bool) override {}
    bool setRenderMode3D() override { return false; }
    bool setRenderMode2D() override { return false; }
    void setTransform(engine::ETransformationState, const engine::core::matrix4&) override {}
    // The answer is the shared identity matrix whatever setTransform was given. Code that saves a
    // transform, changes it and puts it back therefore saves the identity.
    const engine::core::matrix4& getTransform(engine::ETransformationState) const override
    {
        return engine::core::IdentityMatrix;
    }
    void setMaterial(const engine::SMaterial&) override {}
    // A test whose code needs a texture from the driver has to override this or hand in a texture
    // of its own, such as a MemoryTexture.
    engine::ITexture* addTexture(engine::IImage*) override { return nullptr; }
    engine::ITexture* addTexture(const engine::core::dimension2d<engine::u32>&, engine::EColorFormat) override
    {
        return nullptr;
    }
    engine::ITexture* addRenderTargetTexture(const engine::core::dimension2d<engine::u32>&,
                                             engine::EColorFormat) override
    {
        return nullptr;
    }
    void makeColorKeyTexture(engine::ITexture*, engine::core::vector2d<engine::s32>) override {}
    void makeColorKeyTexture(engine::ITexture*, engine::video::SColor) override {}
    // False tells the caller that the target was not set, so a test of drawing into a texture has
    // to override the overload it uses.
    bool setRenderTarget(engine::ERenderTarget, bool, bool, engine::video::SColor) override { return false; }
    bool setRenderTarget(engine::ITexture*, bool, bool, engine::video::SColor) override { return false; }
    // The area is kept exactly as given, without clipping it to the screen size.
    void setViewPort(const engine::core::rect<engine::s32>& area) override { viewPort = area; }
    const engine::core::rect<engine::s32>& getViewPort() const override { return viewPort; }
    engine::ITexture* createDeviceDependentTexture(engine::IImage*) override { return nullptr; }
    void drawVertexPrimitiveList(const void*, engine::u32, const void*, engine::u32, engine::EVertexType,
                                 engine::EIndexType, engine::EPrimitiveType) override
    {
    }
    void draw2DImage(const engine::ITexture*, const engine::core::rect<engine::s32>&,
                     const engine::core::rect<engine::s32>&, const engine::core::rect<engine::s32>*,
                     const engine::video::SColor*, bool) override
    {
    }
    void draw2DImage(const engine::ITexture*, const engine::core::vector2d<engine::s32>&,
                     const engine::core::rect<engine::s32>&, const engine::core::rect<engine::s32>*,
                     engine::video::SColor, bool) override
    {
    }
    void draw2DRectangle(const engine::core::rect<engine::s32>&, engine::video::SColor, engine::video::SColor,
                         engine::video::SColor, engine::video::SColor,
                         const engine::core::rect<engine::s32>*) override
    {
    }
    void draw2DLine(const engine::core::vector2d<engine::s32>&, const engine::core::vector2d<engine::s32>&,
                    engine::video::SColor) override
    {
    }
    void drawPixel(engine::u32, engine::u32, engine::video::SColor) override {}
    void drawStencilShadowVolume(const engine::core::vector3df*, engine::s32, bool) override {}
    void drawStencilShadow(bool, engine::video::SColor, engine::video::SColor, engine::video::SColor,
                           engine::video::SColor) override
    {
    }
    void setFog(engine::video::SColor, bool, engine::f32, engine::f32, engine::f32, bool, bool) override {}
    const engine::core::dimension2d<engine::u32>& getScreenSize() const override { return screenSize; }
    // 32 bits agree with the colour format below: four channels of 8 bits.
    engine::u32 getColorDepth() const override { return 32; }
    engine::EColorFormat getColorFormat() const override { return engine::ECF_A8R8G8B8; }
    // The render target is never switched, so its size is the screen's.
    const engine::core::dimension2d<engine::u32>& getCurrentRenderTargetSize() const override { return screenSize; }
    engine::s32 getFPS() const override { return 0; }
    engine::u32 getPrimitiveCountDrawn(engine::u32) const override { return 0; }
    void deleteAllDynamicLights() override {}
    // -1 stands for no light, in keeping with the count of 0 and the null from getDynamicLight.
    engine::s32 addDynamicLight(const engine::SLight&) override { return -1; }
    engine::u32 getMaximalDynamicLightAmount() const override { return 0; }
    engine::u32 getDynamicLightCount() const override { return 0; }
    void turnLightOn(engine::s32, bool) override {}
    const engine::SLight* getDynamicLight(engine::u32) const override { return nullptr; }
    const wchar_t* getName() const override { return L"Stub"; }
    // The largest u32 value, so code that splits its batches at this limit does not split them
    // here.
    engine::u32 getMaximalPrimitiveCount() const override { return 0xFFFFFFFF; }
    // The flag is not stored: getTextureCreationFlag answers false even right after the flag was
    // set to true.
    engine::u32 setTextureCreationFlag(engine::ETextureCreationFlag, bool) override { return 0; }
    bool getTextureCreationFlag(engine::ETextureCreationFlag) const override { return false; }
    engine::IImage* createImageFromData(engine::EColorFormat, const engine::core::dimension2d<engine::u32>&, void*,
                                        bool, bool) override
    {
        return nullptr;
    }
    // The view port does not follow. After a resize to 800 x 600 it is still 0, 0, 1024, 768 until
    // setViewPort is called.
    void OnResize(const engine::core::dimension2d<engine::u32>& size) override { screenSize = size; }
    // The renderer is not registered or grabbed; the count stays 0 and the caller keeps its own
    // reference.
    engine::s32 addMaterialRenderer(engine::s32, engine::IMaterialRenderer*, const char*) override { return -1; }
    engine::IMaterialRenderer* getMaterialRenderer(engine::u32) const override { return nullptr; }
    engine::u32 getMaterialRendererCount() const override { return 0; }
    const char* getMaterialRendererName(engine::u32) const override { return nullptr; }
    void setMaterialRendererName(engine::s32, const char*) override {}
    engine::Properties* createAttributesFromMaterial(const engine::SMaterial&) override { return nullptr; }
    void fillMaterialStructureFromAttributes(engine::SMaterial&, engine::Properties*) override {}
    // Refers to a member, so the reference is good only as long as the driver lives.
    const engine::SExposedVideoData& getExposedVideoData() const override { return exposedVideoData; }
    engine::EDriverType getDriverType() const override { return engine::EDT_NULL; }
    engine::IGPUProgrammingServices* getGPUProgrammingServices() override { return nullptr; }
    // Code that draws through the batch must cope with null, or the derived class must supply one.
    engine::QuadBatch* getQuadBatch() override { return nullptr; }
    void clearZBuffer() override {}
    engine::IImage* createScreenShot() override { return nullptr; }
    bool setClipPlane(engine::u32, const engine::core::plane3df&, bool) override { return false; }
    void enableClipPlane(engine::u32, bool) override {}
    void setScissorRect(const engine::core::rect<engine::s32>&) override {}
    void enableScissor(bool) override {}
    void setAmbientLight(const engine::video::SColorf&) override {}
    engine::core::stringc getVendorInfo() const override { return "Stub"; }
    // Code that limits or divides by this size gets 0, so a test of such code should override it.
    engine::u32 getMaxTextureSize() const override { return 0; }

protected:
    // Protected, so a derived class can set another size directly without going through OnResize.
    engine::core::dimension2d<engine::u32> screenSize{1024, 768};
    // Given as two corners, so it covers the whole starting screen; change both members together
    // to keep that true.
    engine::core::rect<engine::s32> viewPort{0, 0, 1024, 768};
    engine::SExposedVideoData exposedVideoData;
};

} // namespace enginetest
