#pragma once
// NullVideoDriver: the video driver that draws nothing and needs no window
// (driver type 0), and the base of every real driver, which inherits its
// bookkeeping: transforms, viewport and screen size, fog parameters, texture
// creation flags, the material renderer registry, the dynamic lights, the
// frame-rate counter and primitive counting, the colour-key operations, the
// quad batch and the answers of what a driver does not support.
//
// This driver makes no textures (createDeviceDependentTexture answers null,
// and so do both addTexture forms), no render targets and no screenshots;
// its GPU programming face answers -1 to every request.
//
// Ownership: the driver grabs the file system and the timer and owns its
// quad batch. The registry grabs every renderer registered in it; entries
// registered at an index beyond the end leave placeholders {"null", no
// renderer} in between. Frames are timed by the timer handed in with
// setTimer (the device's); without one every frame is registered at time 0,
// so the frame rate stays at its initial 60.

#include "engine/video/FpsCounter.h"
#include "engine/video/IGPUProgrammingServices.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

struct DeviceCreationParameters;
class Timer;
class VirtualFileSystem;

class NullVideoDriver : public IVideoDriver, public IGPUProgrammingServices {
public:
    using IVideoDriver::draw2DImage;
    using IVideoDriver::draw2DRectangle;

    // Leaves the renderer registry empty and logs nothing: createNullDriver
    // registers the renderers and logs the renderer's name, and every real
    // driver logs its own name with printVersion once it is in force.
    NullVideoDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem);
    ~NullVideoDriver() override;
    NullVideoDriver(const NullVideoDriver&) = delete;
    NullVideoDriver& operator=(const NullVideoDriver&) = delete;

    // The clock whose real time endScene registers frames with; grabbed.
    void setTimer(Timer* timer);

    // "Using renderer: " and getName, at level 1 (at level 0 with debug).
    void printVersion(bool debug = false) const;

    // Registers without a name and drops the caller's reference.
    s32 addAndDropMaterialRenderer(s32 index, IMaterialRenderer* renderer);

    // False, with an error, when count exceeds getMaximalPrimitiveCount.
    bool checkPrimitiveCount(u32 count) const;

    // IVideoDriver
    bool beginScene(bool clearBackBuffer, bool clearZBuffer, video::SColor color,
                    const SExposedVideoData& exposedVideoData, const core::rect<s32>* sourceRect) override;
    bool endScene() override;
    bool queryFeature(EVideoDriverFeature feature) const override;
    void enableFeature(EVideoDriverFeature feature, bool enabled) override;
    bool setRenderMode3D() override;
    bool setRenderMode2D() override;
    void setTransform(ETransformationState state, const core::matrix4& matrix) override;
    const core::matrix4& getTransform(ETransformationState state) const override;
    void setMaterial(const SMaterial& material) override;
    ITexture* addTexture(IImage* image) override;
    ITexture* addTexture(const core::dimension2d<u32>& size, EColorFormat format) override;
    ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format) override;
    void makeColorKeyTexture(ITexture* texture, core::vector2d<s32> keyPixelPosition) override;
    void makeColorKeyTexture(ITexture* texture, video::SColor keyColor) override;
    bool setRenderTarget(ERenderTarget target, bool clearTarget, bool clearZBuffer, video::SColor color) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color) override;
    void setViewPort(const core::rect<s32>& area) override;
    const core::rect<s32>& getViewPort() const override;
    ITexture* createDeviceDependentTexture(IImage* image) override;
    void drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                                 EVertexType vertexType, EIndexType indexType,
                                 EPrimitiveType primitiveType) override;
    void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect, const video::SColor* colors,
                     bool useAlphaChannelOfTexture) override;
    void draw2DImage(const ITexture* texture, const core::vector2d<s32>& position, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect, video::SColor color, bool useAlphaChannelOfTexture) override;
    void draw2DRectangle(const core::rect<s32>& area, video::SColor colorLeftUp, video::SColor colorRightUp,
                         video::SColor colorLeftDown, video::SColor colorRightDown,
                         const core::rect<s32>* clipRect) override;
    void draw2DLine(const core::vector2d<s32>& start, const core::vector2d<s32>& end, video::SColor color) override;
    void drawPixel(u32 x, u32 y, video::SColor color) override;
    void drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail) override;
    void drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge,
                           video::SColor leftDownEdge, video::SColor rightDownEdge) override;
    void setFog(video::SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                bool rangeFog) override;
    const core::dimension2d<u32>& getScreenSize() const override;
    u32 getColorDepth() const override;
    EColorFormat getColorFormat() const override;
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override;
    s32 getFPS() const override;
    u32 getPrimitiveCountDrawn(u32 mode) const override;
    void deleteAllDynamicLights() override;
    s32 addDynamicLight(const SLight& light) override;
    u32 getMaximalDynamicLightAmount() const override;
    u32 getDynamicLightCount() const override;
    void turnLightOn(s32 lightIndex, bool turnOn) override;
    const SLight* getDynamicLight(u32 index) const override;
    const wchar_t* getName() const override;
    u32 getMaximalPrimitiveCount() const override;
    u32 setTextureCreationFlag(ETextureCreationFlag flag, bool enabled) override;
    bool getTextureCreationFlag(ETextureCreationFlag flag) const override;
    IImage* createImageFromData(EColorFormat format, const core::dimension2d<u32>& size, void* data,
                                bool ownForeignMemory, bool deleteMemory) override;
    void OnResize(const core::dimension2d<u32>& size) override;
    // A negative index appends the renderer after the last entry and
    // answers where it went.
    s32 addMaterialRenderer(s32 index, IMaterialRenderer* renderer, const char* name) override;
    IMaterialRenderer* getMaterialRenderer(u32 index) const override;
    u32 getMaterialRendererCount() const override;
    const char* getMaterialRendererName(u32 index) const override;
    // Only entries above the built-in types can be renamed.
    void setMaterialRendererName(s32 index, const char* name) override;
    Properties* createAttributesFromMaterial(const SMaterial& material) override;
    void fillMaterialStructureFromAttributes(SMaterial& material, Properties* attributes) override;
    const SExposedVideoData& getExposedVideoData() const override;
    EDriverType getDriverType() const override;
    IGPUProgrammingServices* getGPUProgrammingServices() override;
    QuadBatch* getQuadBatch() override;
    void clearZBuffer() override;
    IImage* createScreenShot() override;
    bool setClipPlane(u32 index, const core::plane3df& plane, bool enable) override;
    void enableClipPlane(u32 index, bool enable) override;
    void setScissorRect(const core::rect<s32>& area) override;
    void enableScissor(bool enable) override;
    void setAmbientLight(const video::SColorf& color) override;
    core::stringc getVendorInfo() const override;
    u32 getMaxTextureSize() const override;

    // A 2D primitive list; draws nothing in every driver.
    virtual void draw2DVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices,
                                           u32 primitiveCount, EVertexType vertexType, EIndexType indexType,
                                           EPrimitiveType primitiveType);
    // The colour format a texture of an image in this format gets, by the
    // texture creation flags 1 (always 16 bit), 2 (always 32 bit) and 8 (no
    // alpha channel).
    virtual EColorFormat getBestColorFormat(EColorFormat format) const;

    // IGPUProgrammingServices. The text forms answer -1 with a message;
    // the file forms read the programs and hand them to the text forms, so a
    // driver that overrides the text forms gets the others for free.
    s32 addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                   EVertexShaderType vertexTarget, const char* pixelProgram,
                                   const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                   IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                   s32 userData) override;
    s32 addHighLevelShaderMaterial(IReadFile* vertexProgram, const char* vertexEntryPoint,
                                   EVertexShaderType vertexTarget, IReadFile* pixelProgram,
                                   const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                   IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                   s32 userData) override;
    s32 addHighLevelShaderMaterialFromFiles(const core::stringw& vertexProgramFileName, const char* vertexEntryPoint,
                                            EVertexShaderType vertexTarget, const core::stringw& pixelProgramFileName,
                                            const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                            IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                            s32 userData) override;
    s32 addShaderMaterial(const char* vertexProgram, const char* pixelProgram, IShaderConstantSetCallBack* callback,
                          EMaterialType baseMaterial, s32 userData) override;
    s32 addShaderMaterialFromFiles(const core::stringw& vertexProgramFileName,
                                   const core::stringw& pixelProgramFileName, IShaderConstantSetCallBack* callback,
                                   EMaterialType baseMaterial, s32 userData) override;
    s32 addShaderMaterial(IReadFile* vertexProgram, IReadFile* pixelProgram, IShaderConstantSetCallBack* callback,
                          EMaterialType baseMaterial, s32 userData) override;

protected:
    struct SMaterialRendererEntry {
        core::stringc name;
        IMaterialRenderer* renderer = nullptr;
    };

    // Opens the named program through the file system: true with a null
    // file for an empty name, false (logged) when the file cannot be opened.
    bool openProgramFile(const core::stringw& name, const char* stageMessage, IReadFile*& file) const;

    core::array<SLight> lights;
    // Indexed by material type.
    core::array<SMaterialRendererEntry> materialRenderers;
    VirtualFileSystem* fileSystem;
    QuadBatch* quadBatch;
    core::matrix4 transforms[ETS_COUNT];
    // Set by the real drivers whenever a transform or the screen size
    // changes, cleared when they have loaded their 2D projection.
    bool transformChanged = true;
    core::rect<s32> viewport;
    core::dimension2d<u32> screenSize;
    u32 colorDepth;
    FpsCounter fpsCounter;
    u32 primitivesDrawn = 0;
    u32 textureCreationFlags = 0;
    bool linearFog = true;
    f32 fogStart = 50.f;
    f32 fogEnd = 100.f;
    f32 fogDensity = 0.01f;
    bool pixelFog = false;
    bool rangeFog = false;
    video::SColor fogColor{0x00FFFFFF};
    SExposedVideoData exposedVideoData;
    u8 featureEnabled[EVDF_COUNT];
    u32 maxTextureSize = 0;
    Timer* timer = nullptr;
};

// A Null driver with an empty renderer registered for each of the 26
// built-in material types; logs the renderer's name. The caller owns it.
// Without announce the renderer line is a debug line (a driver that holds
// the place of the one a program starts next).
NullVideoDriver* createNullDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem,
                                  bool announce = true);

// Constructs a driver from params and the further constructor arguments and
// runs its initDriver(params); null, the driver dropped, when that fails
// (the driver has logged why).
template <class Driver, class... Arguments>
Driver* createInitialisedDriver(const DeviceCreationParameters& params, Arguments... arguments)
{
    Driver* driver = new Driver(params, arguments...);
    if (!driver->initDriver(params)) {
        driver->drop();
        return nullptr;
    }
    return driver;
}

} // namespace engine
