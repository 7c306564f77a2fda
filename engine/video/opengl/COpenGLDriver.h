#pragma once
// COpenGLDriver: the OpenGL video driver (driver type 3). It draws through
// OpenGL 1.x plus the extensions its extension handler found, into the
// window of the OpenGLContext the device made for it; everything it needs
// of the window system goes through that context, so the driver itself is
// the same on every platform.
//
// Its 2D mode maps pixels with the origin at the top-left corner and y
// downwards, for depths -10000 to 10000 (a depth z reaches the clip volume
// as z / 20000), and takes the world transform as the model-view transform.
// Render states are set only where the material differs from the one whose
// states are in OpenGL (lastMaterial), and textures are bound per unit only
// when they change.
//
// Faces: the video driver, the GPU programming services, and the material
// renderer services that its material renderers receive.
//
// Ownership: the driver owns its context from construction on (also when
// its initialisation fails) and deletes it when it dies; the context stays
// current on the creating thread all that time. Textures it creates belong
// to their callers; it keeps no list of them, and they must die before the
// driver. The render-target texture and the bound textures are lent.

#include "engine/video/opengl/COpenGLExtensionHandler.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/NullVideoDriver.h"

namespace engine {

class COpenGLTexture;
class OpenGLContext;

class COpenGLDriver : public NullVideoDriver,
                      public IMaterialRendererServices,
                      public COpenGLExtensionHandler,
                      public virtual ReferenceCounted {
public:
    using NullVideoDriver::draw2DImage;
    using NullVideoDriver::draw2DRectangle;

    // The driver takes over context; it draws nothing until initDriver has
    // succeeded.
    COpenGLDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem, OpenGLContext* context);
    ~COpenGLDriver() override;
    COpenGLDriver(const COpenGLDriver&) = delete;
    COpenGLDriver& operator=(const COpenGLDriver&) = delete;

    // Makes the context current, reads what its frame buffer really got,
    // sets the swap interval and runs genericDriverInit. False (logged at
    // level 3) when the context cannot be made current.
    bool initDriver(const DeviceCreationParameters& params);

    // IVideoDriver
    bool beginScene(bool clearBackBuffer, bool clearZBuffer, video::SColor color,
                    const SExposedVideoData& exposedVideoData, const core::rect<s32>* sourceRect) override;
    bool endScene() override;
    bool queryFeature(EVideoDriverFeature feature) const override;
    bool setRenderMode3D() override;
    bool setRenderMode2D() override;
    void setTransform(ETransformationState state, const core::matrix4& matrix) override;
    void setMaterial(const SMaterial& material) override;
    ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format) override;
    bool setRenderTarget(ERenderTarget target, bool clearTarget, bool clearZBuffer, video::SColor color) override;
    bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color) override;
    void setViewPort(const core::rect<s32>& area) override;
    ITexture* createDeviceDependentTexture(IImage* image) override;
    void drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                                 EVertexType vertexType, EIndexType indexType,
                                 EPrimitiveType primitiveType) override;
    void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect = nullptr, const video::SColor* colors = nullptr,
                     bool useAlphaChannelOfTexture = false) override;
    void draw2DImage(const ITexture* texture, const core::vector2d<s32>& position, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect = nullptr, video::SColor color = video::SColor(0xFFFFFFFF),
                     bool useAlphaChannelOfTexture = false) override;
    void draw2DRectangle(const core::rect<s32>& area, video::SColor colorLeftUp, video::SColor colorRightUp,
                         video::SColor colorLeftDown, video::SColor colorRightDown,
                         const core::rect<s32>* clipRect = nullptr) override;
    void draw2DRectangle(video::SColor color, const core::rect<s32>& area,
                         const core::rect<s32>* clipRect = nullptr) override;
    void draw2DLine(const core::vector2d<s32>& start, const core::vector2d<s32>& end, video::SColor color) override;
    void drawPixel(u32 x, u32 y, video::SColor color) override;
    void drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail) override;
    void drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge,
                           video::SColor leftDownEdge, video::SColor rightDownEdge) override;
    void setFog(video::SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                bool rangeFog) override;
    EColorFormat getColorFormat() const override;
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override;
    void deleteAllDynamicLights() override;
    s32 addDynamicLight(const SLight& light) override;
    u32 getMaximalDynamicLightAmount() const override;
    void turnLightOn(s32 lightIndex, bool turnOn) override;
    const wchar_t* getName() const override;
    u32 getMaximalPrimitiveCount() const override;
    void OnResize(const core::dimension2d<u32>& size) override;
    EDriverType getDriverType() const override;
    IGPUProgrammingServices* getGPUProgrammingServices() override;
    void clearZBuffer() override;
    // An R8G8B8 image of what has been drawn into the back buffer so far
    // this frame, top row first; take it before endScene.
    IImage* createScreenShot() override;
    bool setClipPlane(u32 index, const core::plane3df& plane, bool enable) override;
    void enableClipPlane(u32 index, bool enable) override;
    // Measured against the screen, also while a render-target texture is set.
    void setScissorRect(const core::rect<s32>& area) override;
    void enableScissor(bool enable) override;
    void setAmbientLight(const video::SColorf& color) override;
    core::stringc getVendorInfo() const override;
    // Needs frame-buffer objects and their blit; otherwise it stays off.
    void setFrameReuse(bool on) override;
    // The kept frame no longer shows what its quads would draw (a texture
    // changed or went): the next frame is drawn whole.
    void forgetKeptFrame() { keptFrame = false; }

    // Draws sourceRects[indices[i]] side by side from position, each as a
    // quad of its own size, in one colour; an inverted rectangle or an index
    // outside the list ends the row.
    virtual void draw2DImageBatch(const ITexture* texture, const core::vector2d<s32>& position,
                                  const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                                  const core::rect<s32>* clipRect, video::SColor color,
                                  bool useAlphaChannelOfTexture);

    // IGPUProgrammingServices: the text forms build shader renderers.
    s32 addHighLevelShaderMaterial(const char* vertexProgram, const char* vertexEntryPoint,
                                   EVertexShaderType vertexTarget, const char* pixelProgram,
                                   const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                   IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                   s32 userData) override;
    s32 addShaderMaterial(const char* vertexProgram, const char* pixelProgram, IShaderConstantSetCallBack* callback,
                          EMaterialType baseMaterial, s32 userData) override;
    using NullVideoDriver::addHighLevelShaderMaterial;
    using NullVideoDriver::addShaderMaterial;

    // IMaterialRendererServices
    void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                              bool resetAllRenderStates) override;
    void setVertexShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setVertexShaderConstant(const char* name, const f32* floats, s32 count) override;
    void setPixelShaderConstant(const f32* data, s32 startRegister, s32 count) override;
    bool setPixelShaderConstant(const char* name, const f32* floats, s32 count) override;
    IVideoDriver* getVideoDriver() override;

    // Binds texture (null: none) on a texture unit and leaves that unit
    // selected. False for a unit beyond the hardware's and for a texture of
    // another driver (logged); rebinding the bound texture costs nothing.
    bool setActiveTexture(u32 unit, const ITexture* texture);
    // Unbinds the textures of the units from fromUnit on.
    bool disableTextures(u32 fromUnit = 0);
    // Logs the pending OpenGL error, if any, at level 2; true when there was one.
    bool testGLError() const;

    // The material whose states are in OpenGL now.
    const SMaterial& getLastMaterial() const { return lastMaterial; }
    u32 getRenderMode() const { return renderMode; }

protected:
    struct SUserClipPlane {
        core::plane3df plane;
        bool enabled = false;
    };

    struct SRequestedLight {
        SLight lightData;
        // The OpenGL light it holds (0 to 7), -1 none.
        s32 hardwareLightIndex = -1;
        bool designEnabled = true;
    };

    // "OpenGL " and the version text up to its first blank after the
    // version number.
    static core::stringw makeName(const char* versionText);
    // Version name, vendor, extensions, the initial OpenGL state, the
    // renderers and the 3D render states.
    bool genericDriverInit(const core::dimension2d<u32>& screenSize, bool stencilBuffer);
    // Registers the fixed-function material renderers.
    void createMaterialRenderers();

    void clearBuffers(bool backBuffer, bool zBuffer, bool stencilBuffer, video::SColor color);

    // The 3D mode's states and the material switch.
    void setRenderStates3DMode();
    // The alpha and blend states that a switch between the 2D and the 3D
    // mode starts from.
    void resetModeSwitchStates();
    // The states of the image draws: 2D projection with the pixel offset,
    // no depth test, and the texture environment by the three flags.
    void setRenderStates2DMode(bool alpha, bool texture, bool alphaChannel);
    // Unsets the old renderer, sets the new one and calls its OnRender.
    void switchMaterial();
    // Loads the 2D projection for the current target size.
    void load2DProjection();
    void setWrapMode(const SMaterial& material);
    // Gives a requested light an OpenGL light: hardwareLight, or the first
    // one that is off when it is -1; nothing when all are taken.
    void assignHardwareLight(u32 lightIndex, s32 hardwareLight = -1);
    void uploadClipPlane(u32 index);
    void renderArray(EPrimitiveType primitiveType, u32 primitiveCount, const void* indices, EIndexType indexType);
    // The quads (four vertices each) cut to the 2D projection's target, in
    // a buffer of the driver's, and their new count; the quads themselves
    // under a world transform that turns or shears them.
    const S2DVertex* cutQuadsToTarget(const S2DVertex* quads, u32& quadCount);
    // The driver texture a material layer shows, or null.
    const ITexture* layerTexture(const SMaterial& material, u32 layer) const;
    // The matrix as a texture transform (u, v from the first two rows).
    static void loadTextureMatrix(const core::matrix4& matrix);
    // Selects a texture unit when multitexturing.
    void selectTextureUnit(u32 unit);
    void selectClientTextureUnit(u32 unit);
    // The first- or last-vertex convention, where OpenGL offers the choice.
    void setProvokingVertex(bool first);

    // The drawing of drawVertexPrimitiveList after its checks and counting.
    void drawPrimitivesNow(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                           EVertexType vertexType, EIndexType indexType, EPrimitiveType primitiveType);

    // Frame reuse (COpenGLFrameReuse.cpp). Between beginScene and endScene
    // the quad lists of the 2D mode are recorded instead of drawn; endScene
    // draws them into the kept frame (a frame-buffer object), whole or only
    // in the areas that changed since the last frame, and copies it to the
    // back buffer. Any other drawing or change of target first draws what
    // was recorded, whole, and ends the recording for the frame.
    struct SRecordedCall {
        SMaterial material;
        core::matrix4 world;
        u32 firstVertex;
        u32 quadCount;
    };
    bool isRecordable(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                      EVertexType vertexType, EIndexType indexType, EPrimitiveType primitiveType) const;
    void recordQuads(const S2DVertex* vertices, u32 quadCount);
    // Draws what was recorded, whole, into the back buffer and ends the
    // recording; the kept frame is forgotten. Nothing when not recording.
    void breakFrameReuse();
    bool prepareKeptFrame();
    void releaseKeptFrame();
    void replayRecorded();
    void clearRecordedFrame();
    // The areas (screen pixels) where the recorded quads differ from the
    // last frame's; false when they are too many to be worth it.
    bool findChangedAreas(core::array<core::rect<s32>>& areas) const;
    void finishRecordedFrame();
    void copyKeptFrameToScreen();


    core::stringw name;
    core::array<u8> colorBuffer;
    core::array<S2DVertex> cutQuads;
    // The target size the 2D projection was made for.
    core::dimension2d<u32> projection2DSize{0, 0};
    u32 renderMode = 0;
    bool resetRenderStates = true;
    u8 samples = 0;
    SMaterial material;
    SMaterial lastMaterial;
    ITexture* renderTargetTexture = nullptr;
    const ITexture* currentTexture[MATERIAL_MAX_TEXTURES] = {};
    core::array<SUserClipPlane> userClipPlanes;
    core::dimension2d<u32> renderTargetSize{0, 0};
    core::stringc vendorName;
    core::matrix4 textureFlipMatrix;
    EColorFormat colorFormat = ECF_R8G8B8;
    ERenderTarget currentTarget = ERT_FRAME_BUFFER;
    bool doubleBuffer = true;
    bool stereo = false;
    core::array<SRequestedLight> requestedLights;
    // The platform's handles, as the context reports them.
    void* deviceContext = nullptr;
    void* window = nullptr;
    void* renderingContext = nullptr;
    OpenGLContext* context;

    // Frame reuse.
    PFNGLBLITFRAMEBUFFEREXTPROC blitFrameBuffer = nullptr;
    bool frameReuse = false;
    bool recording = false;
    bool keptFrame = false;
    bool userScissor = false;
    GLuint keptFrameBuffer = 0;
    GLuint keptTexture = 0;
    core::dimension2d<u32> keptSize{0, 0};
    bool frameClearsColor = false;
    bool frameClearsDepth = false;
    video::SColor frameClear;
    video::SColor keptClear;
    core::array<SRecordedCall> recordedCalls;
    core::array<SRecordedCall> keptCalls;
    core::array<S2DVertex> recordedVertices;
    core::array<S2DVertex> keptVertices;
    core::array<u16> replayIndices;
};

} // namespace engine
