/*
 * Turns the engine's materials, transforms and draw calls into Direct3D device calls, comparing a
 * new material with the last one to skip states already in force. A draw selects a vertex format
 * and a render mode, which loads matrices and applies the pending material through the renderer of
 * its type, and then hands over the vertices. The modes share flags (renderMode, transformChanged,
 * resetRenderStates, imageStates) that tell the next mode what was overwritten. A frame starts in
 * beginScene, where a lost device is reset; textures register with the driver so that the reset
 * can release and remake render targets.
 */
#pragma once
// D3DDriverBase and D3DTextureBase: what the Direct3D 9 and the Direct3D 8
// drivers share. Both versions of Direct3D name their calls and states
// alike (SetRenderState, D3DRS_ZENABLE, SetTextureStageState, DrawPrimitiveUP
// ...), so the shared steps are written once, as templates over an Api
// traits class, and compiled twice: by the Direct3D 9 driver after d3d9.h
// and by the Direct3D 8 driver after d3d8.h (the two headers cannot meet in
// one file). The traits name the interface types, the driver type, the texts
// that differ between the versions and the few calls whose signatures
// differ; what a version does differently is a virtual operation of the
// base that the driver overrides.
//
// The Api class provides:
//   Direct3D, Device, Surface, Texture, Caps, PresentParameters, Light,
//   Material, Viewport; driverType; engineFormat (D3DFORMAT) and
//   bytesPerPixel (D3DFORMAT); createTexture (device, width, height,
//   levels, usage, format, pool, texture out); setSamplerState (device,
//   stage, ESamplerSetting, value); the texts textureCreateFailed,
//   textureLockFailed, textureUnlockFailed, lockFailed, clearFailed,
//   beginSceneFailed, resetting, clearZBufferFailed.
//
// Ownership: the driver keeps a list of the textures it made, without
// counting them, so that render targets (which live in the device's default
// pool) can give their Direct3D texture up around a device reset and make
// it again afterwards, and so that a texture that outlives its driver lets
// its Direct3D objects go and keeps only its sizes. The current textures of
// the stages are lent.
//
// Index:
//   helpers
//   texture base
//   driver base: declaration
//   texture base: definitions
//   driver base: construction, textures, features, frame
//   materials and basic render states
//   render modes, transforms, viewport
//   fog, lights, clip planes
//   drawing

#if !defined(DIRECT3D_VERSION)
#error "include d3d9.h or d3d8.h before D3DDriverBase.h"
#endif

#include "engine/core/Logger.h"
#include "engine/video/CShaderMaterialRendererBase.h"
#include "engine/video/IImage.h"
#include "engine/video/IMaterialTexture.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/ITexture.h"
#include "engine/video/NullVideoDriver.h"
#include "engine/video/MipMaps.h"
#include "engine/video/d3d/win32/D3DSystemLibrary.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace engine {

// ---------------------------------------------------------------------------
// helpers

// The states that Direct3D 9 keeps per sampler and Direct3D 8 per texture
// stage.
enum ESamplerSetting : u32 {
    ESS_ADDRESS_U,
    ESS_ADDRESS_V,
    ESS_MAG_FILTER,
    ESS_MIN_FILTER,
    ESS_MIP_FILTER,
    ESS_MIP_LOD_BIAS,
    ESS_MAX_ANISOTROPY,
};

namespace d3d {

// A float handed to a DWORD state.
inline DWORD floatBits(f32 value)
{
    // SetRenderState takes DWORDs even for float states and wants the bit pattern, not a converted
    // number: 1.0f has to arrive as 0x3F800000, not as 1. Copying the bytes does this within the
    // language's aliasing rules.
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Scales the 8-bit channels to the range 0 to 1 that Direct3D's light and material structures use:
// 255 becomes 1 and 51 becomes 0.2.
inline D3DCOLORVALUE colorValue(video::SColor c)
{
    D3DCOLORVALUE v;
    v.r = f32(c.getRed()) / 255.f;
    v.g = f32(c.getGreen()) / 255.f;
    v.b = f32(c.getBlue()) / 255.f;
    v.a = f32(c.getAlpha()) / 255.f;
    return v;
}

inline D3DCOLORVALUE colorValue(const video::SColorf& c)
{
    D3DCOLORVALUE v;
    v.r = c.r;
    v.g = c.g;
    v.b = c.b;
    v.a = c.a;
    return v;
}

// v & (v - 1) clears the lowest set bit, so only a single-bit number gives 0: 64 & 63 is 0, while
// 96 & 95 is 64. Zero would pass that test and is excluded first.
inline bool isPowerOfTwo(u32 v) { return v != 0 && (v & (v - 1)) == 0; }

// The smallest power of two not below v (1 for 0 and 1).
inline u32 nextPowerOfTwo(u32 v)
{
    // Doubles p until it reaches v: 300 gives 512 and 256 stays 256. The limit at 0x80000000 ends
    // the loop for larger v, where one more shift would make p zero and the loop endless.
    u32 p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// The matrices of the sphere-map and reflection materials.
inline const core::matrix4& identityMatrix()
{
    static const core::matrix4 identity;
    return identity;
}

inline const core::matrix4& sphereMapMatrix()
{
    // Takes x and y from -1..1 to texture coordinates 0..1, with y turned over because v runs
    // downwards: x = -1 gives 0, x = 1 gives 1, y = 1 gives 0. Elements 12 and 13 are the
    // translation, as vectors are rows here. It is built once, on first use.
    static const core::matrix4 sphere = [] {
        core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
        for (u32 i = 0; i < 16; ++i)
            m[i] = 0.f;
        m[0] = 0.5f;
        m[5] = -0.5f;
        m[10] = 1.f;
        m[12] = 0.5f;
        m[13] = 0.5f;
        m[15] = 1.f;
        return m;
    }();
    return sphere;
}

// Nothing is copied or transposed: the sixteen floats are read in place, so the result is good
// only as long as m is.
inline const D3DMATRIX* toD3D(const core::matrix4& m) { return reinterpret_cast<const D3DMATRIX*>(m.pointer()); }

// Repeats the last column and row of an image of imageWidth x imageHeight
// pixels into the rest of a larger texture, so that filtering at the image's
// edges reads only its own colours.
inline void padEdges(u8* pixels, u32 pitch, u32 bytes, u32 imageWidth, u32 imageHeight, u32 width, u32 height)
{
    // With no source pixel there is nothing to repeat, and imageWidth - 1 would wrap around for 0.
    if (!bytes || !imageWidth || !imageHeight)
        return;
    for (u32 y = 0; y < imageHeight && y < height; ++y) {
        u8* row = pixels + y * pitch;
        const u8* last = row + (imageWidth - 1) * bytes;
        for (u32 x = imageWidth; x < width; ++x)
            std::memcpy(row + x * bytes, last, bytes);
    }
    // The columns were padded first, so this row is already complete to the texture's full width.
    // For a 3x2 image in a 4x4 texture, pixel (3,3) therefore gets the image's last pixel, (2,1).
    const u8* lastRow = pixels + (imageHeight - 1) * pitch;
    for (u32 y = imageHeight; y < height; ++y)
        std::memcpy(pixels + y * pitch, lastRow, width * bytes);
}

// An A8R8G8B8 image of width x height pixels from 32-bit rows pitch bytes
// apart. Rows of a format without alpha whose first pixel's alpha is not
// 255 are copied with every alpha set to 255. The caller owns the image;
// null without an image factory.
inline IImage* makeScreenShotImage(const u8* pixels, u32 pitch, u32 width, u32 height, bool withoutAlpha)
{
    IImage* image = createImage(ECF_A8R8G8B8, core::dimension2d<u32>(width, height));
    // An image without pixels goes back as it is, before pixels[3] below is read from a row that
    // would not exist.
    if (!image || !image->getData() || width == 0 || height == 0)
        return image;
    const bool forceAlpha = withoutAlpha && pixels[3] != 255;
    for (u32 y = 0; y < height; ++y) {
        const u8* source = pixels + y * pitch;
        u8* target = image->getData() + y * image->getPitch();
        // Row by row, because the two pitches can differ: a locked surface may have padding after
        // its width * 4 bytes of pixels.
        std::memcpy(target, source, width * 4);
        if (forceAlpha) {
            for (u32 x = 0; x < width; ++x)
                target[x * 4 + 3] = 255;
        }
    }
    return image;
}

} // namespace d3d

template <class Api>
class D3DDriverBase;

// ---------------------------------------------------------------------------
// texture base

// D3DTextureBase: the driver texture of both drivers, one Direct3D texture
// made from an engine image (managed pool, kept over resets) or an empty
// render target (default pool). Creating one never fails as an object: a
// texture whose Direct3D texture could not be made binds nothing and locks
// nothing. The creator holds the first reference; the texture holds one on
// the device and, unless creation flag 16 was set, on its image.
template <class Api>
class D3DTextureBase : public ITexture {
public:
    using Driver = D3DDriverBase<Api>;
    using Texture = typename Api::Texture;
    using Surface = typename Api::Surface;

    ~D3DTextureBase() override;
    // A copy would release the same Direct3D references a second time and would be missing from
    // the driver's list.
    D3DTextureBase(const D3DTextureBase&) = delete;
    D3DTextureBase& operator=(const D3DTextureBase&) = delete;

    // Level 0 as Direct3D holds it (getPitch bytes a row); a render target
    // is first read back into a system-memory copy.
    void* lock(bool readOnly = false) override;
    void unlock() override;
    const core::dimension2d<u32>& getOriginalSize() const override { return imageSize; }
    const core::dimension2d<u32>& getSize() const override { return textureSize; }
    EDriverType getDriverType() const override { return Api::driverType; }
    EColorFormat getColorFormat() const override { return colorFormat; }
    u32 getPitch() const override { return pitch; }
    bool hasMipMaps() const override { return mipMaps; }
    // Makes the mip levels from level 1 again, when the texture has them.
    void regenerateMipMapLevels() override;
    bool isRenderTarget() const override { return renderTarget; }
    IImage* getImage() const override { return image; }
    void releaseImage() override;

    // Lent without adding a reference. Null when the texture could not be made, after detach, and
    // for a render target between its release and its restoring around a reset.
    Texture* getD3DTexture() const { return texture; }
    // The driver that made the texture; null once that driver is gone.
    Driver* getDriver() const { return driver; }
    // The level-0 surface of a render target, lent (none otherwise).
    Surface* getRenderTargetSurface() const;
    D3DFORMAT getD3DFormat() const { return format; }

    // Around a device reset: a render target lets its default-pool texture
    // go, and makes it again (empty) once the device is back.
    void releaseDeviceTexture();
    void restoreDeviceTexture();
    // The driver is going: every Direct3D object is let go.
    void detach();

protected:
    D3DTextureBase(Driver* driver, IImage* image, bool renderTarget);

    // The texture's size for a wanted size: powers of two unless the device
    // takes any size, square unless it takes non-square ones, at most the
    // device's maximum texture width.
    core::dimension2d<u32> fitSize(const core::dimension2d<u32>& wanted) const;
    // Steps 2 to 8 of making the texture of the image.
    void createFromImage(u32 creationFlags);
    // Made again by restoreDeviceTexture; false when Direct3D refuses.
    virtual bool createRenderTargetTexture() = 0;
    // The version's own choices for an image texture: the usage (automatic
    // mip maps) and whether the device makes the levels.
    virtual DWORD imageTextureUsage(D3DFORMAT d3dFormat, bool wantMipMaps) { return 0; }
    // Fills the mip levels from level 1; false when not every level could
    // be made.
    virtual bool makeMipLevels();
    // One level from the one above it; false when it could not be made.
    bool makeMipLevel(u32 level);
    // The version's box filter for a format; false (logged) for a format it
    // cannot filter.
    virtual bool filterLevel(D3DFORMAT levelFormat, const mipmaps::Level& upper, const mipmaps::Level& lower) = 0;
    // Whether the level below one of this size is made too.
    virtual bool continuesAfter(u32 upperWidth, u32 upperHeight) const = 0;
    // Copies level 0 of a render target into readBack (made when missing).
    virtual bool readRenderTarget(Surface* level0, const D3DSURFACE_DESC& desc) = 0;
    // The Direct3D format of an image texture of the engine format: the
    // same in both versions.
    static D3DFORMAT imageFormat(EColorFormat format);
    // The colour format and pitch that go with the Direct3D format.
    void takeFormat(D3DFORMAT d3dFormat);
    // Copies the image into level 0 (locked) at its top-left corner and
    // repeats its edges into the padding; false when level 0 cannot be
    // locked or unlocked (logged).
    bool fillLevelZero();
    // Safe to call without a copy in place; the next lock of the render target makes a new one.
    void releaseReadBack();

    // Holds a reference while it is not null. detach leaves it alone; releaseImage and the
    // destructor drop it.
    IImage* image;
    // The texture has its own reference, taken in the constructor and given up in detach; null
    // afterwards, which stops restoreDeviceTexture from making anything.
    typename Api::Device* device;
    Texture* texture = nullptr;
    // System-memory copy of a render target's level 0, the memory that lock hands out for such a
    // texture.
    Surface* readBack = nullptr;
    Driver* driver;
    // The size of the Direct3D texture, which fitSize may make larger or smaller than imageSize.
    // Texture coordinates have to be divided by this size, not by the image's.
    core::dimension2d<u32> textureSize{0, 0};
    core::dimension2d<u32> imageSize{0, 0};
    // Bytes from one row to the next. It starts as width times pixel size and is replaced by what
    // Direct3D reports whenever the texture is locked.
    u32 pitch = 0;
    EColorFormat colorFormat = ECF_A8R8G8B8;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // Set only after the levels below level 0 were filled, so regenerateMipMapLevels does nothing
    // for a texture that has none.
    bool mipMaps = false;
    // Whether the device was asked to make the levels itself. It has to be cleared whenever a
    // texture is created again without that usage.
    bool hardwareMipMaps = false;
    bool renderTarget;
};

// ---------------------------------------------------------------------------
// driver base: declaration

template <class Api>
class D3DDriverBase : public NullVideoDriver, public IMaterialRendererServices, public virtual ReferenceCounted {
public:
    using Device = typename Api::Device;
    using Surface = typename Api::Surface;
    using TextureBase = D3DTextureBase<Api>;

    using NullVideoDriver::draw2DImage;
    using NullVideoDriver::draw2DRectangle;

    ~D3DDriverBase() override;
    D3DDriverBase(const D3DDriverBase&) = delete;
    D3DDriverBase& operator=(const D3DDriverBase&) = delete;

    // IVideoDriver
    // Keeps the window override and source rectangle for the present; a
    // lost device is tested (and reset when it can be); then the clear and
    // BeginScene. False when the frame is skipped.
    bool beginScene(bool clearBackBuffer, bool clearZBuffer, video::SColor color,
                    const SExposedVideoData& exposedVideoData, const core::rect<s32>* sourceRect) override;
    bool queryFeature(EVideoDriverFeature feature) const override;
    bool setRenderMode3D() override;
    bool setRenderMode2D() override;
    void setTransform(ETransformationState state, const core::matrix4& matrix) override;
    void setMaterial(const SMaterial& material) override;
    void setViewPort(const core::rect<s32>& area) override;
    void drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices, u32 primitiveCount,
                                 EVertexType vertexType, EIndexType indexType,
                                 EPrimitiveType primitiveType) override;
    void draw2DImage(const ITexture* texture, const core::vector2d<s32>& position, const core::rect<s32>& sourceRect,
                     const core::rect<s32>* clipRect = nullptr, video::SColor color = video::SColor(0xFFFFFFFF),
                     bool useAlphaChannelOfTexture = false) override;
    void draw2DRectangle(const core::rect<s32>& area, video::SColor colorLeftUp, video::SColor colorRightUp,
                         video::SColor colorLeftDown, video::SColor colorRightDown,
                         const core::rect<s32>* clipRect = nullptr) override;
    void draw2DLine(const core::vector2d<s32>& start, const core::vector2d<s32>& end, video::SColor color) override;
    void drawPixel(u32 x, u32 y, video::SColor color) override;
    void drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail) override;
    void drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge,
                           video::SColor leftDownEdge, video::SColor rightDownEdge) override;
    void setFog(video::SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                bool rangeFog) override;
    const core::dimension2d<u32>& getCurrentRenderTargetSize() const override;
    void deleteAllDynamicLights() override;
    s32 addDynamicLight(const SLight& light) override;
    u32 getMaximalDynamicLightAmount() const override { return caps.MaxActiveLights; }
    void turnLightOn(s32 lightIndex, bool turnOn) override;
    u32 getMaximalPrimitiveCount() const override { return caps.MaxPrimitiveCount; }
    u32 setTextureCreationFlag(ETextureCreationFlag flag, bool enabled) override;
    void OnResize(const core::dimension2d<u32>& size) override;
    EDriverType getDriverType() const override { return Api::driverType; }
    IGPUProgrammingServices* getGPUProgrammingServices() override { return this; }
    void clearZBuffer() override;
    bool setClipPlane(u32 index, const core::plane3df& plane, bool enable) override;
    void enableClipPlane(u32 index, bool enable) override;
    void setAmbientLight(const video::SColorf& color) override;

    // IMaterialRendererServices
    void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                              bool resetAllRenderStates) override;
    IVideoDriver* getVideoDriver() override { return this; }

    // Binds texture to a stage (null: none). False, logged, for a texture
    // that this driver did not make; binding the bound texture costs nothing.
    bool setActiveTexture(u32 stage, const ITexture* texture);
    // A line in 3D; the device's answer.
    bool draw3DLine(const core::vector3df& start, const core::vector3df& end, video::SColor color);

    // Lent, and null until a device was created; the public drawing methods test for that first.
    Device* getDevice() const { return device; }
    const typename Api::Caps& getCaps() const { return caps; }
    // 0 none, 1 2D, 2 3D, 3 stencil fill, 4 and 5 shadow volumes.
    u32 getRenderMode() const { return renderMode; }
    const SMaterial& getLastMaterial() const { return lastMaterial; }
    D3DFORMAT getBackBufferFormat() const { return backBufferFormat; }
    bool isDeviceLost() const { return deviceLost; }
    const typename Api::PresentParameters& getPresentParameters() const { return present; }

    // The texture list (see the class comment).
    void registerTexture(TextureBase* texture);
    void unregisterTexture(TextureBase* texture);

protected:
    D3DDriverBase(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem);

    // Selects the vertex format of a vertex type on the device.
    virtual void setVertexType(u32 vertexType) = 0;
    // The vertices of a draw in the order the selected format reads them;
    // Direct3D 9 reads the engine's own order.
    virtual const void* vertexData(const void* vertices, u32 vertexCount, u32 vertexType) { return vertices; }
    // A bare position format, for the shadow volumes.
    virtual void setPositionOnlyFormat() = 0;
    // The anti-aliasing states of a material (Direct3D 9 only).
    virtual void setAntiAliasingStates(const SMaterial& material, const SMaterial& last, bool resetAll) {}
    // The states of the image draws that differ between the versions.
    virtual void set2DImageHeadStates() = 0;
    virtual void set2DImageFilters() = 0;
    // Render to texture, which Direct3D 9 reads from its capabilities.
    virtual bool canRenderToTexture() const = 0;
    virtual bool hasHighLevelShaders() const = 0;
    // Logs why Reset failed; the device-lost case is handled by the caller.
    virtual void logResetFailure(HRESULT result) = 0;
    // Before and after a successful reset (Direct3D 9 keeps its reset flag).
    virtual void onReset() {}
    // Sets the back buffer as the render target again and forgets the kept
    // one; false when Direct3D refuses.
    virtual bool restoreBackBufferTarget() = 0;

    // Runs the lost-device test of beginScene; false when the frame is skipped.
    bool recoverLostDevice();
    // Present with the kept source rectangle and window override.
    HRESULT presentFrame();
    // Loads the system library moduleName and creates the Direct3D object
    // through its export functionName, unless there is one; false, logged,
    // when either step fails.
    bool createDirect3D(const char* moduleName, const char* functionName);
    // The adapter's description, driver name and version, as one line.
    static void logAdapter(const char* description, const char* driverName, const LARGE_INTEGER& version);
    // The render-target texture of this driver that setRenderTarget may
    // set (no larger than limit), or null after logging why not.
    TextureBase* renderTargetOf(ITexture* texture, const core::dimension2d<s32>& limit);
    // setRenderTarget's clear of the new target.
    void clearTarget(bool clearBackBuffer, bool clearZBuffer, video::SColor color);
    // A screenshot from a system-memory copy of the back buffer; null for a
    // format that is not 32 bits.
    IImage* screenShotOf(Surface* copy, const D3DSURFACE_DESC& desc);
    // The four corners of an image draw (upper-left, upper-right,
    // lower-right, lower-left) at the given positions with the source
    // rectangle's texture coordinates and the colours left-up, left-down,
    // right-down, right-up (white without colours); true when one is
    // translucent.
    static bool imageCorners(S3DVertex vertices[4], f32 left, f32 top, f32 right, f32 bottom, const ITexture* texture,
                             const core::rect<s32>& sourceRect, const video::SColor* colors);
    // Makes a shader renderer; the material type it registered at, or -1.
    template <class Renderer, class... Arguments>
    s32 addShaderRenderer(Arguments... arguments)
    {
        return device ? addShaderMaterialRenderer<Renderer>(arguments...) : -1;
    }
    // Reset with the kept presentation parameters, render targets released
    // before it and made again after it.
    bool reset();
    // The driver's own states once a device is (again) in place.
    void restoreStates();
    // Depth-stencil format for the back buffer format (Part of creation):
    // false when the device has no depth buffer format at all.
    bool chooseDepthStencilFormat(typename Api::Direct3D* d3d, D3DFORMAT format);
    // CreateDevice with hardware, mixed, then software vertex processing.
    HRESULT createDevice(typename Api::Direct3D* d3d, HWND window, bool highPrecisionFpu);
    // The depth-stencil format, the device (logging failedAll when every
    // try failed and noDevice when there is none) and its capabilities, the
    // stencil buffer given up when they lack its operations; false without
    // a device.
    bool makeDevice(HWND focus, bool highPrecisionFpu, const char* failedAll, const char* noDevice);
    // Unbinds the textures of all four stages.
    void unbindAllTextures();
    void unbindTexture(u32 stage);
    // The 2D image states (Direct3D image draws only).
    void setRenderStates2DMode(bool alpha, bool texture, bool alphaChannel);
    // Unsets the renderer of the last material when the material's type
    // differs from it, then sets the material's renderer.
    void applyMaterial();
    // OnUnsetMaterial of the last material's renderer, once.
    void unsetLastMaterial();
    IMaterialRenderer* rendererOf(u32 type) const;
    void drawQuad(const void* vertices, u32 vertexType);
    void setStencilFillMode(bool alpha);
    void setShadowVolumeMode(bool depthFail);
    // x, y and depth 0 in pixels; the colour; zero texture coordinates.
    static S2DVertex pixelVertex(f32 x, f32 y, video::SColor color) { return S2DVertex(x, y, 0.f, color, 0.f, 0.f); }

    // Each mode method compares this with its own number to see whether its matrices and states
    // are still on the device. The value 0 matches no mode and so forces the next one to load
    // everything.
    u32 renderMode = 0;
    // Kept for the driver's whole life because Reset needs the parameters again; OnResize changes
    // the back buffer size in it and then resets.
    typename Api::PresentParameters present;
    // The material asked for by setMaterial. Its textures are bound at once, its states wait for
    // the next render mode call.
    SMaterial material;
    // The material whose states were sent last, against which applyMaterial and the renderers
    // compare.
    SMaterial lastMaterial;
    // Makes the next applyMaterial send all states without regard to lastMaterial. Whoever changes
    // device states behind the material's back has to set it.
    bool resetRenderStates = true;
    // The last material's renderer has undone its states already.
    bool lastMaterialUnset = false;
    // The identity transforms and states of the image draws are in force.
    bool imageStates = false;
    // Begins as what the creation parameters ask for and is turned off when no fitting format or
    // not all needed stencil operations are found. The shadow methods and the per-frame stencil
    // clear depend on it.
    bool stencilBuffer;
    // What each stage has bound, as lent pointers. unregisterTexture has to clear a dying texture
    // from here, since setActiveTexture compares addresses.
    const ITexture* currentTexture[4] = {};
    typename Api::Direct3D* d3d = nullptr;
    Device* device = nullptr;
    // The back buffer surface kept while a render target is set. The driver holds a reference to
    // it, which has to go before a reset.
    Surface* previousRenderTarget = nullptr;
    // Width 0 means that the back buffer is the target; getCurrentRenderTargetSize then answers
    // with the screen size.
    core::dimension2d<u32> renderTargetSize{0, 0};
    core::dimension2d<s32> creationSize{0, 0};
    // Taken from each beginScene for that frame's Present. Null presents into the window the
    // device was created for.
    HWND presentWindow = nullptr;
    core::rect<s32> presentSource;
    bool hasPresentSource = false;
    typename Api::Caps caps;
    // The vertex type whose format is on the device, passed on to the renderers' OnRender; -1 when
    // none of the numbered types is in force.
    s32 lastVertexType = -1;
    u32 textureStageCount = 0;
    // Clip plane calls with an index from this number up are refused, so with 0 they are all
    // refused.
    u32 clipPlaneCount = 0;
    // The square root of the largest float, about 3.4e38, which is the greatest range Direct3D
    // accepts for a light: 1.8446743e19 squared just stays within a float.
    f32 maxLightDistance = 1.8446743e19f;
    // Index of the light added last, so the lights in use are 0 to lastLight; -1 means none.
    s32 lastLight = -1;
    EColorFormat colorFormat = ECF_A8R8G8B8;
    D3DFORMAT backBufferFormat = D3DFMT_A8R8G8B8;
    // While this is set, beginScene tests the device before it draws; a successful reset clears
    // it.
    bool deviceLost = false;
    bool fullscreen;
    u8 antiAlias;
    // Remembered besides being sent, because a reset returns the device to its default states and
    // restoreStates has to send it again.
    video::SColorf ambientLight{0.f, 0.f, 0.f, 0.f};
    HWND window = nullptr;
    // Every living texture of this driver, not counted. Constructors add themselves and
    // destructors take themselves out.
    core::array<TextureBase*> textures;
};

// ---------------------------------------------------------------------------
// texture base: definitions

template <class Api>
D3DTextureBase<Api>::D3DTextureBase(Driver* owner, IImage* source, bool isRenderTarget)
    : image(source), device(owner->getDevice()), driver(owner), renderTarget(isRenderTarget)
{
    // The image is grabbed and the device referenced here, and both are undone in the destructor
    // and detach. The owner is used without a test, so it must not be null; its device may be.
    if (image)
        image->grab();
    if (device)
        device->AddRef();
    // From here on the driver knows the texture and can call releaseDeviceTexture,
    // restoreDeviceTexture or detach on it.
    driver->registerTexture(this);
}

// The texture leaves the driver's list first, because detach sets driver to null. If the driver
// went before the texture, it has already detached it and there is no list left to leave.
template <class Api>
D3DTextureBase<Api>::~D3DTextureBase()
{
    if (driver)
        driver->unregisterTexture(this);
    detach();
    if (image)
        image->drop();
}

// Used both by the destructor and by a driver that is going away. The resources are released
// before the device reference, and all pointers are set to null, so a second call does nothing and
// later locks return null. The sizes and the image stay.
template <class Api>
void D3DTextureBase<Api>::detach()
{
    releaseReadBack();
    if (texture)
        texture->Release();
    texture = nullptr;
    if (device)
        device->Release();
    device = nullptr;
    driver = nullptr;
}

template <class Api>
void D3DTextureBase<Api>::releaseReadBack()
{
    if (readBack)
        readBack->Release();
    readBack = nullptr;
}

template <class Api>
void D3DTextureBase<Api>::releaseImage()
{
    if (image)
        image->drop();
    image = nullptr;
}

// Direct3D refuses to reset a device while default-pool resources exist, so render targets have to
// go. Image textures return at once: they are in the managed pool, which survives a reset. The
// copy for reading back is released along with the target it belongs to.
template <class Api>
void D3DTextureBase<Api>::releaseDeviceTexture()
{
    if (!renderTarget)
        return;
    releaseReadBack();
    if (texture)
        texture->Release();
    texture = nullptr;
}

template <class Api>
void D3DTextureBase<Api>::restoreDeviceTexture()
{
    // The test of texture keeps a target that was not released from being created twice. Size and
    // format are still those of the first creation; the content is not brought back.
    if (renderTarget && !texture && device)
        createRenderTargetTexture();
}

template <class Api>
typename D3DTextureBase<Api>::Surface* D3DTextureBase<Api>::getRenderTargetSurface() const
{
    if (!renderTarget || !texture)
        return nullptr;
    Surface* surface = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &surface)))
        return nullptr;
    // The texture keeps the surface alive; the caller only borrows it.
    surface->Release();
    return surface;
}

// The steps build on each other: powers of two first, then the square, then the limit. With all
// three in force and a maximum of 2048, 300x100 becomes 512x128 and then 512x512. With a maximum
// of 256 it ends at 256x256.
template <class Api>
core::dimension2d<u32> D3DTextureBase<Api>::fitSize(const core::dimension2d<u32>& wanted) const
{
    core::dimension2d<u32> size = wanted;
    if (!driver->queryFeature(EVDF_TEXTURE_NPOT)) {
        size.Width = d3d::nextPowerOfTwo(size.Width);
        size.Height = d3d::nextPowerOfTwo(size.Height);
    }
    if (!driver->queryFeature(EVDF_TEXTURE_NSQUARE)) {
        // The longer side wins, so the image still fits into the square.
        const u32 side = size.Width > size.Height ? size.Width : size.Height;
        size.Width = side;
        size.Height = side;
    }
    // One limit serves both sides. Zero means that the capabilities name no limit, and the size
    // then stays as it is.
    const u32 maximum = driver->getCaps().MaxTextureWidth;
    if (maximum != 0) {
        if (size.Width > maximum)
            size.Width = maximum;
        if (size.Height > maximum)
            size.Height = maximum;
    }
    return size;
}

template <class Api>
D3DFORMAT D3DTextureBase<Api>::imageFormat(EColorFormat format)
{
    switch (format) {
    case ECF_A4R4G4B4:
        return D3DFMT_A4R4G4B4;
    case ECF_R5G6B5:
        return D3DFMT_R5G6B5;
    case ECF_R8G8B8:
        return D3DFMT_R8G8B8;
    case ECF_A8R8G8B8:
        return D3DFMT_A8R8G8B8;
    // A1R5G5B5 itself and every engine format not listed above end here, so the image is stored
    // with 16 bits a pixel in those cases.
    default:
        return D3DFMT_A1R5G5B5;
    }
}

// The creation may have fallen back to another format than the one wanted, so the engine's format
// is derived from the Direct3D one and not from the image. The pitch is a first value until a lock
// reports the true one; 256 pixels of 4 bytes give 1024.
template <class Api>
void D3DTextureBase<Api>::takeFormat(D3DFORMAT d3dFormat)
{
    format = d3dFormat;
    colorFormat = Api::engineFormat(d3dFormat);
    const u32 bytes = Api::bytesPerPixel(d3dFormat);
    if (bytes)
        pitch = textureSize.Width * bytes;
    else if (Api::driverType == EDT_DIRECT3D9)
        pitch = 0;
}

template <class Api>
void D3DTextureBase<Api>::createFromImage(u32 creationFlags)
{
    if (!device || !image) {
        logWarning(Api::textureCreateFailed);
        return;
    }
    imageSize = image->getDimension();
    textureSize = fitSize(imageSize);
    const EColorFormat wanted = driver->getBestColorFormat(EColorFormat(image->getColorFormat()));
    D3DFORMAT d3dFormat = imageFormat(wanted);
    const bool wantMipMaps = (creationFlags & ETCF_CREATE_MIP_MAPS) != 0;
    const DWORD usage = imageTextureUsage(d3dFormat, wantMipMaps);
    // 0 asks Direct3D for the whole chain down to 1x1, which is 9 levels for 256x64; 1 gives level
    // 0 alone.
    const UINT levels = wantMipMaps ? 0 : 1;

    // An empty size is not offered to Direct3D but treated as an invalid call, so it takes the
    // same failure path as a refused creation.
    HRESULT result = textureSize.Width && textureSize.Height
                         ? Api::createTexture(device, textureSize.Width, textureSize.Height, levels, usage,
                                              d3dFormat, D3DPOOL_MANAGED, &texture)
                         : D3DERR_INVALIDCALL;
    if (FAILED(result)) {
        // The fallbacks below are created with usage 0, so the device will not make their levels
        // even if it was to do so for the first format.
        hardwareMipMaps = false;
        texture = nullptr;
        // Few devices have 24-bit textures: 32 bits with an unused byte
        // lose nothing, 16 bits come last.
        D3DFORMAT fallbacks[2] = {D3DFMT_UNKNOWN, D3DFMT_UNKNOWN};
        if (d3dFormat == D3DFMT_A8R8G8B8) {
            fallbacks[0] = D3DFMT_A1R5G5B5;
        } else if (d3dFormat == D3DFMT_R8G8B8) {
            fallbacks[0] = D3DFMT_X8R8G8B8;
            fallbacks[1] = D3DFMT_R5G6B5;
        }
        for (D3DFORMAT fallback : fallbacks) {
            // The list is filled from the front, so the first unknown entry ends it. An A8R8G8B8
            // texture has one fallback, R8G8B8 has two and the other formats have none.
            if (fallback == D3DFMT_UNKNOWN || !textureSize.Width || !textureSize.Height)
                break;
            d3dFormat = fallback;
            texture = nullptr;
            result = Api::createTexture(device, textureSize.Width, textureSize.Height, levels, 0, d3dFormat,
                                        D3DPOOL_MANAGED, &texture);
            if (SUCCEEDED(result) && texture)
                break;
        }
    }
    if (FAILED(result) || !texture) {
        texture = nullptr;
        logWarning(Api::textureCreateFailed);
        return;
    }
    // This has to come before fillLevelZero, which converts the image to colorFormat.
    takeFormat(d3dFormat);

    D3DSURFACE_DESC desc;
    // Texture coordinates are later divided by textureSize, so it is taken from the texture that
    // really exists.
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
        textureSize.Width = desc.Width;
        textureSize.Height = desc.Height;
    }
    const bool copied = fillLevelZero();
    // Levels are made from level 0, so they are worth making only when the image got there. The
    // level count is asked from the texture itself, not assumed from the request.
    if (copied && wantMipMaps && texture->GetLevelCount() > 1) {
        if (makeMipLevels()) {
            mipMaps = true;
        } else {
            // Levels that could not be filled would show whatever memory
            // they hold: the texture keeps level 0 alone.
            Texture* single = nullptr;
            // The old texture is released only once its replacement exists, so the object still
            // has a texture if this creation fails. The new one is empty and takes the image
            // again.
            if (SUCCEEDED(Api::createTexture(device, textureSize.Width, textureSize.Height, 1, 0, d3dFormat,
                                             D3DPOOL_MANAGED, &single))) {
                texture->Release();
                texture = single;
                hardwareMipMaps = false;
                fillLevelZero();
            }
        }
    }
    // This stands last because fillLevelZero may have to read the image a second time above.
    if (creationFlags & ETCF_DISCARD_SOURCE_IMAGE)
        releaseImage();
}

template <class Api>
bool D3DTextureBase<Api>::fillLevelZero()
{
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        logError(Api::textureLockFailed);
        return false;
    }
    // The row length Direct3D reports may be larger than width times pixel size, and both the copy
    // and the padding step from row to row by it.
    pitch = u32(locked.Pitch);
    image->copyToNoScaling(locked.pBits, textureSize.Width, textureSize.Height, colorFormat, pitch);
    const core::dimension2d<u32>& source = image->getDimension();
    // A 100x60 image in a 128x64 texture leaves 28 columns and 4 rows; they repeat the image's
    // edge, so that filtering there does not blend in leftover memory.
    d3d::padEdges(static_cast<u8*>(locked.pBits), pitch, getBitsPerPixelFromFormat(colorFormat) / 8, source.Width,
                  source.Height, textureSize.Width, textureSize.Height);
    if (FAILED(texture->UnlockRect(0))) {
        logError(Api::textureUnlockFailed);
        return false;
    }
    return true;
}

template <class Api>
void D3DTextureBase<Api>::regenerateMipMapLevels()
{
    if (mipMaps && texture)
        makeMipLevels();
}

template <class Api>
bool D3DTextureBase<Api>::makeMipLevels()
{
    // Each level is made from the one just above it, so a failure ends the chain.
    const u32 levels = texture->GetLevelCount();
    for (u32 level = 1; level < levels; ++level) {
        if (!makeMipLevel(level))
            return false;
        D3DSURFACE_DESC upper;
        texture->GetLevelDesc(level - 1, &upper);
        // continuesAfter may end the chain before the last level. That counts as success only if
        // the level just made is the last one: in a chain of 9 levels, stopping after level 8
        // gives 8 + 1 == 9, while stopping after level 7 gives false.
        if (!continuesAfter(upper.Width, upper.Height))
            return level + 1 == levels;
    }
    return true;
}

// Averages one level down into the next through the two level surfaces. GetSurfaceLevel adds a
// reference to each, so both have to be released on every way out, and a surface is unlocked only
// if its own lock succeeded.
template <class Api>
bool D3DTextureBase<Api>::makeMipLevel(u32 level)
{
    Surface* upperSurface = nullptr;
    Surface* lowerSurface = nullptr;
    if (FAILED(texture->GetSurfaceLevel(level - 1, &upperSurface))) {
        logWarning("Could not get upper surface level for mip map generation");
        return false;
    }
    if (FAILED(texture->GetSurfaceLevel(level, &lowerSurface))) {
        logWarning("Could not get lower surface level for mip map generation");
        upperSurface->Release();
        return false;
    }
    D3DSURFACE_DESC upperDesc;
    D3DSURFACE_DESC lowerDesc;
    upperSurface->GetDesc(&upperDesc);
    lowerSurface->GetDesc(&lowerDesc);
    D3DLOCKED_RECT upperRect;
    D3DLOCKED_RECT lowerRect;
    // Both locks are tried even if the first one fails, so the log names each surface that could
    // not be locked.
    const bool upperLocked = SUCCEEDED(upperSurface->LockRect(&upperRect, nullptr, 0));
    if (!upperLocked)
        logWarning("Could not lock upper texture for mip map generation");
    const bool lowerLocked = SUCCEEDED(lowerSurface->LockRect(&lowerRect, nullptr, 0));
    if (!lowerLocked)
        logWarning("Could not lock lower texture for mip map generation");

    bool filtered = false;
    if (upperLocked && lowerLocked) {
        const mipmaps::Level upper{static_cast<u8*>(upperRect.pBits), u32(upperRect.Pitch), upperDesc.Width,
                                   upperDesc.Height};
        const mipmaps::Level lower{static_cast<u8*>(lowerRect.pBits), u32(lowerRect.Pitch), lowerDesc.Width,
                                   lowerDesc.Height};
        // The filter is chosen by one format and reads and writes both levels with it, so levels
        // of different formats are not filtered.
        if (upperDesc.Format != lowerDesc.Format)
            logWarning("Cannot copy mip maps with different formats.");
        else
            filtered = filterLevel(upperDesc.Format, upper, lower);
    }
    bool unlocked = true;
    if (upperLocked && FAILED(upperSurface->UnlockRect()))
        unlocked = false;
    if (lowerLocked && FAILED(lowerSurface->UnlockRect()))
        unlocked = false;
    upperSurface->Release();
    lowerSurface->Release();
    // A level that was not filtered is not made, whatever the unlocks say.
    return filtered && unlocked;
}

// The pointer is valid until unlock, and rows have to be stepped by getPitch, which is updated
// here. Null comes back when there is no texture or a Direct3D call fails; the second case is
// logged.
template <class Api>
void* D3DTextureBase<Api>::lock(bool readOnly)
{
    if (!texture)
        return nullptr;
    const DWORD flags = readOnly ? D3DLOCK_READONLY : 0;
    D3DLOCKED_RECT locked;
    bool ready;
    if (renderTarget) {
        D3DSURFACE_DESC desc;
        Surface* surface = nullptr;
        // The description is needed to make a system-memory copy of the same size and format. The
        // surface is only borrowed for the copying and released right after it.
        ready = SUCCEEDED(texture->GetLevelDesc(0, &desc)) && SUCCEEDED(texture->GetSurfaceLevel(0, &surface));
        if (ready) {
            ready = readRenderTarget(surface, desc);
            surface->Release();
        }
        // The lock is on the copy: what a caller writes there stays in the copy, as unlock sends
        // nothing back to the render target.
        ready = ready && SUCCEEDED(readBack->LockRect(&locked, nullptr, flags));
    } else {
        ready = SUCCEEDED(texture->LockRect(0, &locked, nullptr, flags));
    }
    if (!ready) {
        logError(Api::lockFailed);
        return nullptr;
    }
    pitch = u32(locked.Pitch);
    return locked.pBits;
}

// Mirrors the choice lock made: a render target was locked through its copy, any other texture at
// level 0.
template <class Api>
void D3DTextureBase<Api>::unlock()
{
    if (renderTarget) {
        if (readBack)
            readBack->UnlockRect();
    } else if (texture) {
        texture->UnlockRect(0);
    }
}

// ---------------------------------------------------------------------------
// driver base: construction, textures, features, frame

template <class Api>
D3DDriverBase<Api>::D3DDriverBase(const DeviceCreationParameters& params, VirtualFileSystem* fs)
    : NullVideoDriver(params, fs), stencilBuffer(params.stencilBuffer), fullscreen(params.fullscreen),
      antiAlias(params.antiAlias)
{
    // Until makeDevice fills them, the zeroed capabilities show no shader version, no stencil
    // operation and no light.
    std::memset(&present, 0, sizeof present);
    std::memset(&caps, 0, sizeof caps);
}

template <class Api>
D3DDriverBase<Api>::~D3DDriverBase()
{
    // The textures that outlive the driver keep only their sizes.
    while (!textures.empty()) {
        // Taken from the end, so that erasing moves no other entry. detach gives up the texture's
        // device reference and clears its driver pointer, which keeps its own destructor from
        // calling into this driver later.
        TextureBase* texture = textures[textures.size() - 1];
        textures.erase(textures.size() - 1);
        texture->detach();
    }
    // Everything that lives on the device goes before the device, and the device before the
    // Direct3D object that made it.
    if (previousRenderTarget)
        previousRenderTarget->Release();
    previousRenderTarget = nullptr;
    // Shader renderers use the device through a plain pointer and release their shaders when
    // destroyed, so the table's references are dropped while the device is still held.
    for (u32 i = 0; i < materialRenderers.size(); ++i) {
        if (materialRenderers[i].renderer)
            materialRenderers[i].renderer->drop();
    }
    materialRenderers.clear();
    if (device)
        device->Release();
    device = nullptr;
    if (d3d)
        d3d->Release();
    d3d = nullptr;
}

template <class Api>
void D3DDriverBase<Api>::registerTexture(TextureBase* texture)
{
    textures.push_back(texture);
}

// Called from the texture's destructor. Besides the list, the stage table must forget the pointer:
// a new texture could be given the same address, and setActiveTexture would then take it as
// already bound.
template <class Api>
void D3DDriverBase<Api>::unregisterTexture(TextureBase* texture)
{
    for (u32 i = 0; i < textures.size(); ++i) {
        if (textures[i] == texture) {
            textures.erase(i);
            break;
        }
    }
    for (const ITexture*& bound : currentTexture) {
        if (bound == texture)
            bound = nullptr;
    }
}

template <class Api>
bool D3DDriverBase<Api>::queryFeature(EVideoDriverFeature feature) const
{
    // The cast makes a negative feature fail the range test too. A feature switched off in
    // featureEnabled is answered with false before the device's capabilities are looked at.
    if (u32(feature) >= EVDF_COUNT || !featureEnabled[feature])
        return false;
    switch (feature) {
    case EVDF_RENDER_TO_TARGET:
        return canRenderToTexture();
    case EVDF_HARDWARE_TL:
        return (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    case EVDF_MULTITEXTURE:
    case EVDF_BILINEAR_FILTER:
        return true;
    case EVDF_MIP_MAP:
        return (caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
    case EVDF_STENCIL_BUFFER:
        return stencilBuffer && caps.StencilCaps;
    case EVDF_VERTEX_SHADER_1_1:
        // The D3DVS_VERSION and D3DPS_VERSION numbers hold the major version above the minor one,
        // so a plain comparison orders them: a 2.0 device also answers yes to 1.1.
        return caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
    case EVDF_HLSL:
        return hasHighLevelShaders() && caps.VertexShaderVersion >= D3DVS_VERSION(1, 1);
    case EVDF_VERTEX_SHADER_2_0:
        return caps.VertexShaderVersion >= D3DVS_VERSION(2, 0);
    case EVDF_VERTEX_SHADER_3_0:
        return caps.VertexShaderVersion >= D3DVS_VERSION(3, 0);
    case EVDF_PIXEL_SHADER_1_1:
        return caps.PixelShaderVersion >= D3DPS_VERSION(1, 1);
    case EVDF_PIXEL_SHADER_1_2:
        return caps.PixelShaderVersion >= D3DPS_VERSION(1, 2);
    case EVDF_PIXEL_SHADER_1_3:
        return caps.PixelShaderVersion >= D3DPS_VERSION(1, 3);
    case EVDF_PIXEL_SHADER_1_4:
        return caps.PixelShaderVersion >= D3DPS_VERSION(1, 4);
    case EVDF_PIXEL_SHADER_2_0:
        return caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
    case EVDF_PIXEL_SHADER_3_0:
        return caps.PixelShaderVersion >= D3DPS_VERSION(3, 0);
    case EVDF_TEXTURE_NSQUARE:
        // This capability states a restriction, so the feature is there when the bit is clear; the
        // same goes for the power-of-two bit below.
        return (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) == 0;
    case EVDF_TEXTURE_NPOT:
        return (caps.TextureCaps & D3DPTEXTURECAPS_POW2) == 0;
    case EVDF_COLOR_MASK:
        return (caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
    default:
        return false;
    }
}

// Asking for mip maps on a device without them turns into switching the flag off, so that textures
// created later do not ask for levels.
template <class Api>
u32 D3DDriverBase<Api>::setTextureCreationFlag(ETextureCreationFlag flag, bool enabled)
{
    if (flag == ETCF_CREATE_MIP_MAPS && !queryFeature(EVDF_MIP_MAP))
        enabled = false;
    return NullVideoDriver::setTextureCreationFlag(flag, enabled);
}

template <class Api>
const core::dimension2d<u32>& D3DDriverBase<Api>::getCurrentRenderTargetSize() const
{
    // The answer is a reference to a member, so it changes with the next resize or change of
    // target; the 2D projection and the image draws read it anew each time.
    return renderTargetSize.Width == 0 ? screenSize : renderTargetSize;
}

// True lets the frame go on. A device still reported as lost cannot be reset yet, so it gets 100
// milliseconds and a second test before the frame is skipped. Once it reports "not reset" the
// reset runs, and its success decides.
template <class Api>
bool D3DDriverBase<Api>::recoverLostDevice()
{
    if (!deviceLost)
        return true;
    HRESULT state = device->TestCooperativeLevel();
    if (state == D3DERR_DEVICELOST) {
        Sleep(100);
        state = device->TestCooperativeLevel();
        if (state == D3DERR_DEVICELOST)
            return false;
    }
    if (state == D3DERR_DEVICENOTRESET)
        return reset();
    return true;
}

template <class Api>
bool D3DDriverBase<Api>::beginScene(bool clearBackBuffer, bool clearZBuffer, video::SColor color,
                                    const SExposedVideoData& videoData, const core::rect<s32>* sourceRect)
{
    NullVideoDriver::beginScene(clearBackBuffer, clearZBuffer, color, videoData, sourceRect);
    // The window and the source rectangle are stored before any early return, because presentFrame
    // has no parameters and uses what was kept here.
    presentWindow = static_cast<HWND>(videoData.direct3D.window);
    hasPresentSource = sourceRect != nullptr;
    if (sourceRect)
        presentSource = *sourceRect;
    // The order matters: without a device there is nothing to test, and the test must pass before
    // anything is cleared.
    if (!device || !recoverLostDevice())
        return false;
    DWORD flags = 0;
    if (clearBackBuffer)
        flags |= D3DCLEAR_TARGET;
    if (clearZBuffer)
        flags |= D3DCLEAR_ZBUFFER;
    // The stencil buffer is cleared each frame whatever the caller asks, so shadow volumes start
    // counting from 0. Depth is cleared to 1, the far end.
    if (stencilBuffer)
        flags |= D3DCLEAR_STENCIL;
    if (FAILED(device->Clear(0, nullptr, flags, color.color, 1.f, 0)))
        logWarning(Api::clearFailed);
    if (FAILED(device->BeginScene())) {
        logWarning(Api::beginSceneFailed);
        return false;
    }
    return true;
}

// Without a kept rectangle the whole back buffer is shown. The null window means the one of the
// device's creation, and the null target rectangle means its whole client area.
template <class Api>
HRESULT D3DDriverBase<Api>::presentFrame()
{
    RECT source;
    if (hasPresentSource) {
        source.left = presentSource.UpperLeftCorner.X;
        source.top = presentSource.UpperLeftCorner.Y;
        source.right = presentSource.LowerRightCorner.X;
        source.bottom = presentSource.LowerRightCorner.Y;
    }
    return device->Present(hasPresentSource ? &source : nullptr, nullptr, presentWindow, nullptr);
}

// A second call returns at once with the object of the first. The module is found by name at run
// time, so a system without it gets a logged error here and not a program that fails to start.
template <class Api>
bool D3DDriverBase<Api>::createDirect3D(const char* moduleName, const char* functionName)
{
    if (d3d)
        return true;
    char line[128];
    HMODULE module = loadSystemLibrary(moduleName);
    if (!module) {
        std::snprintf(line, sizeof line, "Error, could not load %s.", moduleName);
        logError(line);
        return false;
    }
    using CreateFunction = typename Api::Direct3D*(WINAPI*)(UINT);
    const auto create = procAddress<CreateFunction>(module, functionName);
    if (!create) {
        std::snprintf(line, sizeof line, "Error, could not get proc adress of %s.", functionName);
        logError(line);
        return false;
    }
    // The version number is the one of the headers compiled against; Direct3D returns null when
    // the installed runtime does not support it.
    d3d = create(D3D_SDK_VERSION);
    if (!d3d) {
        logError("Error initializing D3D.");
        return false;
    }
    return true;
}

// The version is four 16-bit numbers in a 64-bit value, highest first: a high part of 0x0006000E
// and a low part of 0x000A0001 print as 6.14.10.1.
template <class Api>
void D3DDriverBase<Api>::logAdapter(const char* description, const char* driverName, const LARGE_INTEGER& version)
{
    char line[1024];
    const DWORD high = DWORD(version.HighPart);
    const DWORD low = DWORD(version.LowPart);
    std::snprintf(line, sizeof line, "%s %s %d.%d.%d.%d", description, driverName, int(HIWORD(high)),
                  int(LOWORD(high)), int(HIWORD(low)), int(LOWORD(low)));
    logInfo(line);
}

// The tests go from ownership to kind to size, and each failure has its own message. The texture
// is used before any null test, so the caller must have one. A texture whose driver is gone has a
// null driver and fails the first test.
template <class Api>
typename D3DDriverBase<Api>::TextureBase* D3DDriverBase<Api>::renderTargetOf(ITexture* texture,
                                                                             const core::dimension2d<s32>& limit)
{
    TextureBase* target = dynamic_cast<TextureBase*>(texture);
    if (texture->getDriverType() != Api::driverType || !target || target->getDriver() != this) {
        logError("Fatal Error: Tried to set a texture not owned by this driver.");
        return nullptr;
    }
    if (!texture->isRenderTarget()) {
        logError("Fatal Error: Tried to set a non render target texture as render target.");
        return nullptr;
    }
    // The texture's size counts here, not the size asked for: a target rounded up to powers of two
    // may exceed the limit though the wanted size did not.
    const core::dimension2d<u32>& size = texture->getSize();
    if (s32(size.Width) > limit.Width || s32(size.Height) > limit.Height) {
        logError("Error: Tried to set a render target texture which is bigger than the screen.");
        return nullptr;
    }
    return target;
}

// Clears the target now set on the device, so it has to follow the change of target. With neither
// flag nothing is sent.
template <class Api>
void D3DDriverBase<Api>::clearTarget(bool clearBackBuffer, bool clearZBuffer, video::SColor color)
{
    if (!clearBackBuffer && !clearZBuffer)
        return;
    DWORD flags = 0;
    if (clearBackBuffer)
        flags |= D3DCLEAR_TARGET;
    if (clearZBuffer)
        flags |= D3DCLEAR_ZBUFFER;
    device->Clear(0, nullptr, flags, color.color, 1.f, 0);
}

// The copy has to be a lockable surface, as the pixels are read by the processor. Both accepted
// formats have 4 bytes a pixel in the same order; X8R8G8B8 is passed on as having no alpha, so its
// unused byte can be replaced.
template <class Api>
IImage* D3DDriverBase<Api>::screenShotOf(Surface* copy, const D3DSURFACE_DESC& desc)
{
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)
        return nullptr;
    D3DLOCKED_RECT locked;
    if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return nullptr;
    // The smaller of the two sizes is taken, so that neither more rows nor more columns are read
    // than the surface has.
    const u32 w = desc.Width < screenSize.Width ? desc.Width : screenSize.Width;
    const u32 h = desc.Height < screenSize.Height ? desc.Height : screenSize.Height;
    IImage* shot = d3d::makeScreenShotImage(static_cast<const u8*>(locked.pBits), u32(locked.Pitch), w, h,
                                            desc.Format == D3DFMT_X8R8G8B8);
    copy->UnlockRect();
    return shot;
}

template <class Api>
bool D3DDriverBase<Api>::imageCorners(S3DVertex vertices[4], f32 left, f32 top, f32 right, f32 bottom,
                                      const ITexture* texture, const core::rect<s32>& sourceRect,
                                      const video::SColor* colors)
{
    // The image sits in the top-left corner of a texture that may be larger.
    const core::dimension2d<u32>& textureSize = texture->getSize();
    // Only keeps the division below from dividing by 0 for a texture without a size.
    const f32 W = f32(textureSize.Width ? textureSize.Width : 1);
    const f32 H = f32(textureSize.Height ? textureSize.Height : 1);
    // Pixels of the texture become fractions of it: a source from 0 to 32 in a texture 64 wide
    // runs from 0 to 0.5.
    const f32 u0 = f32(sourceRect.UpperLeftCorner.X) / W;
    const f32 v0 = f32(sourceRect.UpperLeftCorner.Y) / H;
    const f32 u1 = f32(sourceRect.LowerRightCorner.X) / W;
    const f32 v1 = f32(sourceRect.LowerRightCorner.Y) / H;
    const video::SColor white(0xFFFFFFFF);
    // Colours arrive in the order left-up, left-down, right-down, right-up, but the corners run
    // left-up, right-up, right-down, left-down, so entries 1 and 3 change places.
    const video::SColor corner[4] = {colors ? colors[0] : white, colors ? colors[3] : white,
                                     colors ? colors[2] : white, colors ? colors[1] : white};
    const f32 corners[4][4] = {{left, top, u0, v0}, {right, top, u1, v0}, {right, bottom, u1, v1},
                               {left, bottom, u0, v1}};
    bool translucent = false;
    for (u32 i = 0; i < 4; ++i) {
        vertices[i].position = core::vector3df(corners[i][0], corners[i][1], 0.f);
        vertices[i].color = corner[i];
        vertices[i].texCoord = core::vector2df(corners[i][2], corners[i][3]);
        translucent = translucent || corner[i].getAlpha() < 255;
    }
    return translucent;
}

template <class Api>
bool D3DDriverBase<Api>::reset()
{
    // Releases what would block the reset, resets with the kept parameters, then remakes render
    // targets and resends the driver's states. False leaves the render targets released, so their
    // textures bind nothing until a later reset succeeds.
    logInfo(Api::resetting);
    onReset();
    // Default-pool resources keep Reset from succeeding: the kept back
    // buffer and the render targets go first and come back after it.
    if (previousRenderTarget)
        restoreBackBufferTarget();
    // The back buffer is the target after a reset, and width 0 says so.
    renderTargetSize = core::dimension2d<u32>(0, 0);
    for (u32 i = 0; i < textures.size(); ++i)
        textures[i]->releaseDeviceTexture();

    // Reset returns the device to its default states, which is why everything remembered about it
    // is thrown away in restoreStates.
    const HRESULT result = device->Reset(&present);
    if (FAILED(result)) {
        if (result == D3DERR_DEVICELOST) {
            deviceLost = true;
            logWarning("Resetting failed due to device lost.");
        } else {
            logResetFailure(result);
        }
        return false;
    }
    // Cleared once Reset has succeeded. When recovery fails the flag is still set, and the next
    // beginScene tests the device again.
    deviceLost = false;
    for (u32 i = 0; i < textures.size(); ++i)
        textures[i]->restoreDeviceTexture();
    restoreStates();
    return true;
}

// The device is at its defaults here, so what the driver remembers about it is made invalid first
// and the states are then sent again. A vertex type is selected before setRenderMode3D, since that
// passes the type to the renderer. Mode 0 makes setRenderMode3D load its matrices although 3D may
// have been the last mode.
template <class Api>
void D3DDriverBase<Api>::restoreStates()
{
    resetRenderStates = true;
    for (const ITexture*& bound : currentTexture)
        bound = nullptr;
    lastVertexType = -1;
    setVertexType(EVT_2D);
    renderMode = 0;
    setRenderMode3D();
    setFog(fogColor, linearFog, fogStart, fogEnd, fogDensity, pixelFog, rangeFog);
    setAmbientLight(ambientLight);
}

// The new size goes into the kept parameters before the reset, because Reset creates the back
// buffer from them. transformChanged makes the 2D mode build its projection for the new size.
template <class Api>
void D3DDriverBase<Api>::OnResize(const core::dimension2d<u32>& size)
{
    if (!device)
        return;
    NullVideoDriver::OnResize(size);
    transformChanged = true;
    present.BackBufferWidth = size.Width;
    present.BackBufferHeight = size.Height;
    reset();
}

template <class Api>
void D3DDriverBase<Api>::clearZBuffer()
{
    if (device && FAILED(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.f, 0)))
        logWarning(Api::clearZBufferFailed);
}

template <class Api>
bool D3DDriverBase<Api>::chooseDepthStencilFormat(typename Api::Direct3D* direct3D, D3DFORMAT format)
{
    const auto supports = [&](D3DFORMAT depth) {
        return SUCCEEDED(direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                                                     D3DRTYPE_SURFACE, depth));
    };
    // Stencil formats are tried from 8 bits down to 1, and only when a stencil buffer was asked
    // for. If none will do, the stencil buffer is given up and the search goes on with plain depth
    // formats; that alone does not make the creation fail.
    if (stencilBuffer) {
        if (supports(D3DFMT_D24S8)) {
            // A format can exist on the device and still not work together with this colour
            // format, so the pair is checked before it is chosen.
            if (SUCCEEDED(direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, format, format, D3DFMT_D24S8))) {
                present.AutoDepthStencilFormat = D3DFMT_D24S8;
                return true;
            }
            logWarning("Depth-stencil format is not compatible with display format, disabling stencil buffer.");
            stencilBuffer = false;
        } else if (supports(D3DFMT_D24X4S4)) {
            present.AutoDepthStencilFormat = D3DFMT_D24X4S4;
            return true;
        } else if (supports(D3DFMT_D15S1)) {
            present.AutoDepthStencilFormat = D3DFMT_D15S1;
            return true;
        } else {
            logWarning("Device does not support stencilbuffer, disabling stencil buffer.");
            stencilBuffer = false;
        }
    }
    // From the most depth bits to the fewest; the first one the device takes is used.
    for (const D3DFORMAT depth : {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D16}) {
        if (supports(depth)) {
            present.AutoDepthStencilFormat = depth;
            return true;
        }
    }
    logWarning("Device does not support required depth buffer.");
    return false;
}

// Tries the fastest vertex processing first and returns at the first success, so the software path
// is reached only when the other two were refused. The result of the last try is what a complete
// failure returns.
template <class Api>
HRESULT D3DDriverBase<Api>::createDevice(typename Api::Direct3D* direct3D, HWND focus, bool highPrecisionFpu)
{
    // Direct3D 9 and 8 otherwise switch the thread's floating-point unit to single precision,
    // which would also affect the program's own double arithmetic.
    const DWORD fpu = highPrecisionFpu ? D3DCREATE_FPU_PRESERVE : 0;
    HRESULT result = E_FAIL;
    for (const DWORD processing : {DWORD(D3DCREATE_HARDWARE_VERTEXPROCESSING), DWORD(D3DCREATE_MIXED_VERTEXPROCESSING),
                                   DWORD(D3DCREATE_SOFTWARE_VERTEXPROCESSING)}) {
        result = direct3D->CreateDevice(0, D3DDEVTYPE_HAL, focus, processing | fpu, &present, &device);
        if (SUCCEEDED(result))
            return result;
        device = nullptr;
    }
    return result;
}

// The depth format must be chosen first, because CreateDevice reads it from the present
// parameters. The capabilities are asked from the finished device and come before anything that
// depends on them, such as the stencil test and the texture size limit.
template <class Api>
bool D3DDriverBase<Api>::makeDevice(HWND focus, bool highPrecisionFpu, const char* failedAll, const char* noDevice)
{
    if (!chooseDepthStencilFormat(d3d, present.BackBufferFormat))
        return false;
    if (FAILED(createDevice(d3d, focus, highPrecisionFpu)))
        logError(failedAll);
    if (!device) {
        logError(noDevice);
        return false;
    }
    device->GetDeviceCaps(&caps);
    // The shadow volumes count with exactly these operations, saturating increment and decrement,
    // and keep the value elsewhere. If one of them is missing, the stencil buffer is treated as
    // absent.
    const DWORD needed = D3DSTENCILCAPS_DECRSAT | D3DSTENCILCAPS_INCRSAT | D3DSTENCILCAPS_KEEP;
    if (stencilBuffer && (caps.StencilCaps & needed) != needed) {
        logWarning("Device not able to use stencil buffer, disabling stencil buffer.");
        stencilBuffer = false;
    }
    maxTextureSize = caps.MaxTextureWidth;
    return true;
}

// ---------------------------------------------------------------------------
// materials and basic render states

template <class Api>
IMaterialRenderer* D3DDriverBase<Api>::rendererOf(u32 type) const
{
    // A type outside the table gives null, as does an empty entry; the callers then skip the
    // renderer.
    return type < materialRenderers.size() ? materialRenderers[type].renderer : nullptr;
}

// Stores the material and binds its textures, but sends no other states: those follow in
// applyMaterial when a render mode is set, so several setMaterial calls before a draw cost only
// the last one's states.
template <class Api>
void D3DDriverBase<Api>::setMaterial(const SMaterial& newMaterial)
{
    material = newMaterial;
    for (u32 i = 0; i < material.usedLayers(); ++i) {
        const IMaterialTexture* item = material.layers[i].texture;
        setActiveTexture(i, item ? item->getTexture() : nullptr);
    }
}

template <class Api>
bool D3DDriverBase<Api>::setActiveTexture(u32 stage, const ITexture* texture)
{
    if (stage >= 4)
        return false;
    // Saves the device call for a texture that is already bound. It relies on every other change
    // of a stage going through this table as well.
    if (currentTexture[stage] == texture)
        return true;
    const TextureBase* own = nullptr;
    if (texture) {
        // Both the driver type and the owner are tested: a texture of a second driver of the same
        // type belongs to another device. A refused texture leaves the earlier one bound.
        own = dynamic_cast<const TextureBase*>(texture);
        if (texture->getDriverType() != Api::driverType || !own || own->getDriver() != this) {
            logError("Fatal Error: Tried to set a texture not owned by this driver.");
            return false;
        }
    }
    currentTexture[stage] = texture;
    // A texture whose Direct3D texture could not be made is accepted but binds nothing, and the
    // stage still remembers it as current.
    if (own && own->getD3DTexture()) {
        device->SetTexture(stage, own->getD3DTexture());
    } else {
        device->SetTexture(stage, nullptr);
        // The stage's texture matrix is switched off with the texture, so a matrix set for the old
        // one does not move the coordinates of the next.
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
    return true;
}

// Leaves the material's other states alone. As the table entry becomes null, the next setMaterial
// binds its texture again even if it is the same one.
template <class Api>
void D3DDriverBase<Api>::unbindTexture(u32 stage)
{
    if (!currentTexture[stage])
        return;
    currentTexture[stage] = nullptr;
    device->SetTexture(stage, nullptr);
    device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

// Sends the calls for all four stages without looking at the table first, so device and table
// agree afterwards whatever was bound.
template <class Api>
void D3DDriverBase<Api>::unbindAllTextures()
{
    for (u32 stage = 0; stage < 4; ++stage) {
        currentTexture[stage] = nullptr;
        device->SetTexture(stage, nullptr);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
}

// Called by the material renderers for the states that all types have in common. Each group is
// sent when resetAll is set or when it differs from the last material, so last has to be what is
// really on the device.
template <class Api>
void D3DDriverBase<Api>::setBasicRenderStates(const SMaterial& m, const SMaterial& last, bool resetAll)
{
    if (!device)
        return;
    if (resetAll || m.ambientColor != last.ambientColor || m.diffuseColor != last.diffuseColor ||
        m.specularColor != last.specularColor || m.emissiveColor != last.emissiveColor ||
        m.shininess != last.shininess) {
        typename Api::Material d3dMaterial;
        d3dMaterial.Diffuse = d3d::colorValue(m.diffuseColor);
        d3dMaterial.Ambient = d3d::colorValue(m.ambientColor);
        d3dMaterial.Specular = d3d::colorValue(m.specularColor);
        d3dMaterial.Emissive = d3d::colorValue(m.emissiveColor);
        d3dMaterial.Power = m.shininess;
        device->SetMaterial(&d3dMaterial);
    }
    if (m.colorMaterial != last.colorMaterial) {
        const u8 mode = m.colorMaterial;
        device->SetRenderState(D3DRS_COLORVERTEX, mode != ECM_NONE);
        device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE,
                               mode == ECM_DIFFUSE || mode == ECM_DIFFUSE_AND_AMBIENT ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE,
                               mode == ECM_AMBIENT || mode == ECM_DIFFUSE_AND_AMBIENT ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, mode == ECM_EMISSIVE ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
        device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, mode == ECM_SPECULAR ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    }
    // Wireframe wins over point cloud when both are set.
    if (resetAll || m.wireframe != last.wireframe || m.pointCloud != last.pointCloud) {
        device->SetRenderState(D3DRS_FILLMODE, m.wireframe    ? D3DFILL_WIREFRAME
                                               : m.pointCloud ? D3DFILL_POINT
                                                              : D3DFILL_SOLID);
    }
    if (resetAll || m.gouraudShading != last.gouraudShading)
        device->SetRenderState(D3DRS_SHADEMODE, m.gouraudShading ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
    if (resetAll || m.lighting != last.lighting)
        device->SetRenderState(D3DRS_LIGHTING, m.lighting);
    if (resetAll || m.zBuffer != last.zBuffer) {
        static const DWORD functions[8] = {0,
                                           D3DCMP_LESSEQUAL,
                                           D3DCMP_EQUAL,
                                           D3DCMP_LESS,
                                           D3DCMP_NOTEQUAL,
                                           D3DCMP_GREATEREQUAL,
                                           D3DCMP_GREATER,
                                           D3DCMP_ALWAYS};
        // ECFN_NEVER switches the depth test off; it does not make a test that rejects every
        // pixel. Values from 8 up change nothing, because the table ends at index 7.
        if (m.zBuffer == ECFN_NEVER) {
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        } else if (m.zBuffer < 8) {
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
            device->SetRenderState(D3DRS_ZFUNC, functions[m.zBuffer]);
        }
    }
    if (resetAll || m.zWriteEnable != last.zWriteEnable)
        device->SetRenderState(D3DRS_ZWRITEENABLE, m.zWriteEnable);
    if (resetAll || m.backfaceCulling != last.backfaceCulling || m.frontfaceCulling != last.frontfaceCulling) {
        // Direct3D takes clockwise triangles as front faces, so culling the counter-clockwise ones
        // removes back faces. Front-face culling wins when both are set.
        device->SetRenderState(D3DRS_CULLMODE, m.frontfaceCulling  ? D3DCULL_CW
                                               : m.backfaceCulling ? D3DCULL_CCW
                                                                   : D3DCULL_NONE);
    }
    if (resetAll || m.fogEnable != last.fogEnable)
        device->SetRenderState(D3DRS_FOGENABLE, m.fogEnable);
    if (resetAll || m.normalizeNormals != last.normalizeNormals)
        device->SetRenderState(D3DRS_NORMALIZENORMALS, m.normalizeNormals);
    if (queryFeature(EVDF_COLOR_MASK) && (resetAll || m.colorMask != last.colorMask)) {
        // The engine's mask bits are translated one by one, as nothing says that they have
        // Direct3D's values. An empty mask switches colour writing off while depth is still
        // written.
        DWORD mask = 0;
        if (m.colorMask & ECP_RED)
            mask |= D3DCOLORWRITEENABLE_RED;
        if (m.colorMask & ECP_GREEN)
            mask |= D3DCOLORWRITEENABLE_GREEN;
        if (m.colorMask & ECP_BLUE)
            mask |= D3DCOLORWRITEENABLE_BLUE;
        if (m.colorMask & ECP_ALPHA)
            mask |= D3DCOLORWRITEENABLE_ALPHA;
        device->SetRenderState(D3DRS_COLORWRITEENABLE, mask);
    }
    if (resetAll || m.antiAliasing != last.antiAliasing)
        setAntiAliasingStates(m, last, resetAll);
    if (resetAll || m.thickness != last.thickness)
        device->SetRenderState(D3DRS_POINTSIZE, d3d::floatBits(m.thickness));

    // Only the layers in use are compared and sent, at most the four stages that the driver binds.
    for (u32 i = 0; i < m.usedLayers() && i < 4; ++i) {
        const MaterialLayer& layer = m.layers[i];
        const MaterialLayer& lastLayer = last.layers[i];
        // The bias is stored in eighths of a mip level: 8 becomes 1.0, one whole level smaller,
        // and -4 becomes -0.5. Direct3D wants it as the bits of a float.
        if (resetAll || layer.lodBias != lastLayer.lodBias)
            Api::setSamplerState(device, i, ESS_MIP_LOD_BIAS, d3d::floatBits(f32(layer.lodBias) * 0.125f));
        if (resetAll || layer.textureWrap != lastLayer.textureWrap) {
            // Any mode not named in the switch repeats the texture. The same mode goes to both
            // directions.
            DWORD mode = D3DTADDRESS_WRAP;
            switch (layer.textureWrap) {
            case ETC_CLAMP:
            case ETC_CLAMP_TO_EDGE:
                mode = D3DTADDRESS_CLAMP;
                break;
            case ETC_CLAMP_TO_BORDER:
                mode = D3DTADDRESS_BORDER;
                break;
            case ETC_MIRROR:
                mode = D3DTADDRESS_MIRROR;
                break;
            default:
                break;
            }
            Api::setSamplerState(device, i, ESS_ADDRESS_U, mode);
            Api::setSamplerState(device, i, ESS_ADDRESS_V, mode);
        }
        // The three filter settings are decided together, since each of the Direct3D filters below
        // depends on more than one of them.
        if (resetAll || layer.bilinearFilter != lastLayer.bilinearFilter ||
            layer.trilinearFilter != lastLayer.trilinearFilter ||
            layer.anisotropicFilter != lastLayer.anisotropicFilter) {
            // With no filter at all the mip filter is off too, so only level 0 is read.
            if (!layer.bilinearFilter && !layer.trilinearFilter && !layer.anisotropicFilter) {
                Api::setSamplerState(device, i, ESS_MIN_FILTER, D3DTEXF_POINT);
                Api::setSamplerState(device, i, ESS_MIP_FILTER, D3DTEXF_NONE);
                Api::setSamplerState(device, i, ESS_MAG_FILTER, D3DTEXF_POINT);
            } else {
                const bool anisotropic = layer.anisotropicFilter != 0;
                // Anisotropic filtering is asked for separately in each direction, because a
                // device may offer it for shrinking but not for enlarging; the direction without
                // it falls back to linear.
                const DWORD mag = anisotropic && (caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFANISOTROPIC)
                                      ? D3DTEXF_ANISOTROPIC
                                      : D3DTEXF_LINEAR;
                const DWORD min = anisotropic && (caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC)
                                      ? D3DTEXF_ANISOTROPIC
                                      : D3DTEXF_LINEAR;
                if (mag == D3DTEXF_ANISOTROPIC || min == D3DTEXF_ANISOTROPIC) {
                    // The material's value is capped at what the device can do: 16 on a device
                    // with a maximum of 8 gives 8.
                    const DWORD level = layer.anisotropicFilter < caps.MaxAnisotropy ? layer.anisotropicFilter
                                                                                       : caps.MaxAnisotropy;
                    Api::setSamplerState(device, i, ESS_MAX_ANISOTROPY, level);
                }
                Api::setSamplerState(device, i, ESS_MAG_FILTER, mag);
                Api::setSamplerState(device, i, ESS_MIN_FILTER, min);
                // Trilinear blends two neighbouring mip levels; otherwise the nearest level is
                // taken, so mip maps still serve without it.
                Api::setSamplerState(device, i, ESS_MIP_FILTER,
                                     layer.trilinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT);
            }
        }
    }
}

// For modes that overwrite material states. The flag makes sure that OnUnsetMaterial runs once,
// although applyMaterial may leave the same material later.
template <class Api>
void D3DDriverBase<Api>::unsetLastMaterial()
{
    if (lastMaterialUnset)
        return;
    if (IMaterialRenderer* renderer = rendererOf(lastMaterial.materialType))
        renderer->OnUnsetMaterial();
    lastMaterialUnset = true;
}

template <class Api>
void D3DDriverBase<Api>::applyMaterial()
{
    // Nothing to do when the same material is in force and nobody has touched its states.
    if (!resetRenderStates && material == lastMaterial)
        return;
    // The renderer of a type that is left undoes its own states, in either mode.
    if (lastMaterial.materialType != material.materialType && !lastMaterialUnset) {
        if (IMaterialRenderer* previous = rendererOf(lastMaterial.materialType))
            previous->OnUnsetMaterial();
    }
    // lastMaterial is passed while it still holds the old values, since the renderer finds the
    // changes by comparing the two; it is overwritten only afterwards.
    if (IMaterialRenderer* renderer = rendererOf(material.materialType))
        renderer->OnSetMaterial(material, lastMaterial, resetRenderStates, this);
    lastMaterial = material;
    // Both flags describe the material just applied: its states are on the device and have not
    // been undone.
    resetRenderStates = false;
    lastMaterialUnset = false;
}

// ---------------------------------------------------------------------------
// render modes, transforms, viewport

template <class Api>
bool D3DDriverBase<Api>::setRenderMode3D()
{
    if (!device)
        return false;
    // Other modes may have put identity or pixel matrices on the device and changed states of the
    // material, so the matrices are loaded again and the material is sent in full.
    if (renderMode != 2) {
        device->SetTransform(D3DTS_VIEW, d3d::toD3D(transforms[ETS_VIEW]));
        device->SetTransform(D3DTS_WORLD, d3d::toD3D(transforms[ETS_WORLD]));
        device->SetTransform(D3DTS_PROJECTION, d3d::toD3D(transforms[ETS_PROJECTION]));
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        resetRenderStates = true;
        imageStates = false;
    }
    applyMaterial();
    renderMode = 2;
    // The renderer gets the vertex type selected last, which is why a draw selects its type before
    // setting the mode; with none selected it gets type 0.
    if (IMaterialRenderer* renderer = rendererOf(material.materialType))
        return renderer->OnRender(this, EVertexType(lastVertexType < 0 ? 0 : lastVertexType));
    return true;
}

template <class Api>
bool D3DDriverBase<Api>::setRenderMode2D()
{
    if (!device)
        return false;
    // Setting transformChanged here makes the block below load the pixel projection on the first
    // draw in this mode.
    if (renderMode != 1) {
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        resetRenderStates = true;
        transformChanged = true;
        renderMode = 1;
    }
    // imageStates is also a reason to load: the image draws run under the same mode number 1 but
    // with identity matrices.
    if (transformChanged || imageStates) {
        device->SetTransform(D3DTS_VIEW, d3d::toD3D(d3d::identityMatrix()));
        // Unlike the view, the world matrix stays the engine's own, so 2D drawing can be moved or
        // scaled with it.
        device->SetTransform(D3DTS_WORLD, d3d::toD3D(transforms[ETS_WORLD]));
        const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
        const f32 w = f32(target.Width ? target.Width : 1);
        const f32 h = f32(target.Height ? target.Height : 1);
        core::matrix4 projection;
        // The negative height turns y over, so that it runs downwards.
        projection.buildProjectionMatrixOrthoLH(w, -h, -10000.f, 10000.f);
        // Pixel coordinates from the top-left corner with a half-pixel
        // shift; depths -10000 to 10000 fill Direct3D's depth range 0 to 1.
        projection[12] = -1.f - 1.f / w;
        projection[13] = 1.f + 1.f / h;
        // With w = 800, x = 0 goes to -1.00125, which the viewport puts at pixel position -0.5,
        // and the pixel's middle, x = 0.5, lands on 0, where Direct3D has its first pixel centre.
        // Depth 0 comes out as 0.5.
        device->SetTransform(D3DTS_PROJECTION, d3d::toD3D(projection));
        transformChanged = false;
        imageStates = false;
    }
    applyMaterial();
    if (IMaterialRenderer* renderer = rendererOf(material.materialType))
        return renderer->OnRender(this, EVertexType(lastVertexType < 0 ? 0 : lastVertexType));
    return true;
}

// Sends the matrix at once and also stores it, because the other modes replace it on the device
// and load it back from transforms. transformChanged tells the 2D, image and shadow modes that the
// device no longer has their own matrices.
template <class Api>
void D3DDriverBase<Api>::setTransform(ETransformationState state, const core::matrix4& matrix)
{
    if (u32(state) >= ETS_COUNT)
        return;
    transformChanged = true;
    if (device) {
        switch (state) {
        case ETS_VIEW:
            device->SetTransform(D3DTS_VIEW, d3d::toD3D(matrix));
            break;
        case ETS_WORLD:
            device->SetTransform(D3DTS_WORLD, d3d::toD3D(matrix));
            break;
        case ETS_PROJECTION:
            device->SetTransform(D3DTS_PROJECTION, d3d::toD3D(matrix));
            break;
        default: {
            // The states after the first three are taken as texture matrices, counted from
            // ETS_TEXTURE_0. COUNT2 tells the stage to transform and use two coordinates; without
            // it the matrix would have no effect.
            const u32 stage = u32(state) - ETS_TEXTURE_0;
            device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            device->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage),
                                 d3d::toD3D(matrix.isIdentity() ? d3d::identityMatrix() : matrix));
            break;
        }
        }
    }
    // Stored even without a device, so setRenderMode3D finds the matrix later.
    transforms[state] = matrix;
}

template <class Api>
void D3DDriverBase<Api>::setViewPort(const core::rect<s32>& area)
{
    // On an 800x600 screen, (700,500)-(900,700) is cut to (700,500)-(800,600), a viewport of
    // 100x100.
    core::rect<s32> clipped = area;
    const s32 width = s32(screenSize.Width);
    const s32 height = s32(screenSize.Height);
    if (clipped.LowerRightCorner.X > width)
        clipped.LowerRightCorner.X = width;
    if (clipped.LowerRightCorner.Y > height)
        clipped.LowerRightCorner.Y = height;
    if (clipped.UpperLeftCorner.X < 0)
        clipped.UpperLeftCorner.X = 0;
    if (clipped.UpperLeftCorner.Y < 0)
        clipped.UpperLeftCorner.Y = 0;
    // An area wholly outside the screen would now have its corners the wrong way round. Pulling
    // the upper-left corner back gives it size 0, which is refused below: (900,0)-(1000,100) on
    // 800x600 gets both x values at 800.
    if (clipped.UpperLeftCorner.Y > clipped.LowerRightCorner.Y)
        clipped.UpperLeftCorner.Y = clipped.LowerRightCorner.Y;
    if (clipped.UpperLeftCorner.X > clipped.LowerRightCorner.X)
        clipped.UpperLeftCorner.X = clipped.LowerRightCorner.X;
    viewport = clipped;
    if (clipped.getWidth() <= 0 || clipped.getHeight() <= 0) {
        logWarning("Failed setting the viewport.");
        return;
    }
    typename Api::Viewport vp;
    vp.X = DWORD(clipped.UpperLeftCorner.X);
    vp.Y = DWORD(clipped.UpperLeftCorner.Y);
    vp.Width = DWORD(clipped.getWidth());
    vp.Height = DWORD(clipped.getHeight());
    vp.MinZ = 0.f;
    vp.MaxZ = 1.f;
    if (!device || FAILED(device->SetViewport(&vp)))
        logWarning("Failed setting the viewport.");
}

// ---------------------------------------------------------------------------
// fog, lights, clip planes

template <class Api>
void D3DDriverBase<Api>::setFog(video::SColor color, bool linear, f32 start, f32 end, f32 density, bool pixel,
                                bool range)
{
    // The base call comes first and runs without a device too; restoreStates later sends the fog
    // again from the driver's fog members.
    NullVideoDriver::setFog(color, linear, start, end, density, pixel, range);
    if (!device)
        return;
    device->SetRenderState(D3DRS_FOGCOLOR, color.color);
    // Direct3D has one mode for fog worked out per pixel and one for fog worked out per vertex.
    device->SetRenderState(pixel ? D3DRS_FOGTABLEMODE : D3DRS_FOGVERTEXMODE, linear ? D3DFOG_LINEAR : D3DFOG_EXP);
    if (linear) {
        // Distances and density are float states, handed over as bits. Linear fog uses start and
        // end, exponential fog only the density.
        device->SetRenderState(D3DRS_FOGSTART, d3d::floatBits(start));
        device->SetRenderState(D3DRS_FOGEND, d3d::floatBits(end));
    } else {
        device->SetRenderState(D3DRS_FOGDENSITY, d3d::floatBits(density));
    }
    // Range-based fog exists only for vertex fog in Direct3D, so the state is left alone for pixel
    // fog.
    if (!pixel)
        device->SetRenderState(D3DRS_RANGEFOGENABLE, range);
}

// The colour is remembered first, so an ambient light set before there is a device still reaches
// it through restoreStates.
template <class Api>
void D3DDriverBase<Api>::setAmbientLight(const video::SColorf& color)
{
    ambientLight = color;
    if (device)
        device->SetRenderState(D3DRS_AMBIENT, color.toSColor().color);
}

// Translates the engine's light, gives it the next index and switches it on. The result is the
// index that turnLightOn takes, or -1 without a device or when Direct3D refuses the light.
template <class Api>
s32 D3DDriverBase<Api>::addDynamicLight(const SLight& light)
{
    NullVideoDriver::addDynamicLight(light);
    if (!device)
        return -1;
    typename Api::Light d3dLight;
    // Zeroed because Direct3D reads the whole structure, including members that a light of this
    // type does not need.
    std::memset(&d3dLight, 0, sizeof d3dLight);
    switch (light.type) {
    case ELT_SPOT:
        d3dLight.Type = D3DLIGHT_SPOT;
        break;
    case ELT_DIRECTIONAL:
        d3dLight.Type = D3DLIGHT_DIRECTIONAL;
        break;
    default:
        d3dLight.Type = D3DLIGHT_POINT;
        break;
    }
    d3dLight.Diffuse = d3d::colorValue(light.diffuseColor);
    d3dLight.Specular = d3d::colorValue(light.specularColor);
    d3dLight.Ambient = d3d::colorValue(light.ambientColor);
    d3dLight.Position.x = light.position.X;
    d3dLight.Position.y = light.position.Y;
    d3dLight.Position.z = light.position.Z;
    d3dLight.Direction.x = light.direction.X;
    d3dLight.Direction.y = light.direction.Y;
    d3dLight.Direction.z = light.direction.Z;
    // An endless radius is cut to the greatest range Direct3D accepts; a larger one would make
    // SetLight fail.
    d3dLight.Range = light.radius < maxLightDistance ? light.radius : maxLightDistance;
    d3dLight.Falloff = light.falloff;
    d3dLight.Attenuation0 = light.attenuation.X;
    d3dLight.Attenuation1 = light.attenuation.Y;
    d3dLight.Attenuation2 = light.attenuation.Z;
    // The engine gives half the cone's opening in degrees, Direct3D wants all of it in radians: 20
    // becomes 20 * 2 * 0.01745, about 0.698, which is 40 degrees.
    d3dLight.Theta = light.innerCone * 2.f * 0.0174532924f;
    d3dLight.Phi = light.outerCone * 2.f * 0.0174532924f;
    ++lastLight;
    if (FAILED(device->SetLight(DWORD(lastLight), &d3dLight)))
        return -1;
    device->LightEnable(DWORD(lastLight), TRUE);
    return lastLight;
}

template <class Api>
void D3DDriverBase<Api>::deleteAllDynamicLights()
{
    // The device keeps lights until they are switched off, so each index in use is disabled before
    // lastLight is put back and the next light starts again at 0.
    if (device) {
        for (s32 i = 0; i <= lastLight; ++i)
            device->LightEnable(DWORD(i), FALSE);
    }
    lastLight = -1;
    NullVideoDriver::deleteAllDynamicLights();
}

template <class Api>
void D3DDriverBase<Api>::turnLightOn(s32 lightIndex, bool turnOn)
{
    // Indices that addDynamicLight has not handed out are ignored.
    if (device && lightIndex >= 0 && lightIndex <= lastLight)
        device->LightEnable(DWORD(lightIndex), turnOn);
}

template <class Api>
bool D3DDriverBase<Api>::setClipPlane(u32 index, const core::plane3df& plane, bool enable)
{
    if (index >= clipPlaneCount || !device)
        return false;
    if (enable) {
        // Direct3D wants fixed-function clip planes in world space, so the plane is moved by the
        // current world matrix: a point on it as a position and its normal as a direction. It
        // stays where it is when the world matrix changes later.
        const core::matrix4& world = transforms[ETS_WORLD];
        core::vector3df point = plane.getMemberPoint();
        world.transformVect(point);
        core::matrix4 inverse(core::matrix4::EM4CONST_NOTHING);
        if (!world.getInverse(inverse)) {
            for (u32 i = 0; i < 16; ++i)
                inverse[i] = 0.f;
        }
        // Normals need the transposed inverse. If the world stretches x by 2, a normal along
        // (1,1,0) has to become (0.5,1,0) to stay upright on the stretched plane; the world matrix
        // itself would tilt it the other way.
        const core::matrix4 normalMatrix = inverse.getTransposed();
        core::vector3df normal = plane.Normal;
        normalMatrix.rotateVect(normal);
        const core::plane3df transformed(point, normal);
        // Direct3D keeps the side where a*x + b*y + c*z + d is not negative.
        const f32 coefficients[4] = {transformed.Normal.X, transformed.Normal.Y, transformed.Normal.Z,
                                     transformed.D};
        device->SetClipPlane(index, coefficients);
    }
    enableClipPlane(index, enable);
    return true;
}

template <class Api>
void D3DDriverBase<Api>::enableClipPlane(u32 index, bool enable)
{
    if (index >= clipPlaneCount || !device)
        return;
    // One state holds a bit for each plane, so the present value is read and only this plane's bit
    // is changed: index 2 sets or clears the value 4. The state can be read because createDevice
    // does not ask for a pure device.
    DWORD planes = 0;
    device->GetRenderState(D3DRS_CLIPPLANEENABLE, &planes);
    if (enable)
        planes |= 1u << index;
    else
        planes &= ~(1u << index);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, planes);
}

// ---------------------------------------------------------------------------
// drawing

template <class Api>
void D3DDriverBase<Api>::drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices,
                                                 u32 primitiveCount, EVertexType vertexType, EIndexType indexType,
                                                 EPrimitiveType primitiveType)
{
    if (!checkPrimitiveCount(primitiveCount))
        return;
    NullVideoDriver::drawVertexPrimitiveList(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                             primitiveType);
    if (!device || !vertices || vertexCount == 0 || primitiveCount == 0)
        return;
    // The type is selected before the mode, because the mode passes it to the material's renderer.
    setVertexType(vertexType);
    const D3DFORMAT indexFormat = indexType == EIT_16BIT ? D3DFMT_INDEX16 : D3DFMT_INDEX32;
    // Only the 2D and the 3D mode draw from here. After an image draw the mode is 1 as well, and
    // setRenderMode2D then brings the pixel projection back. In any other mode nothing is drawn,
    // so a caller sets one of the two first.
    bool ready = false;
    if (renderMode == 1)
        ready = setRenderMode2D();
    else if (renderMode == 2)
        ready = setRenderMode3D();
    if (!ready)
        return;
    // The stride is the one of the vertex type, while vertexData may hand back a reordered copy
    // for a version that reads another order.
    const u32 stride = getVertexPitchFromType(vertexType);
    const void* data = vertexData(vertices, vertexCount, vertexType);
    // Draws from the caller's memory, with or without indices. primitiveCount counts triangles,
    // lines or points, not vertices or indices.
    const auto draw = [&](D3DPRIMITIVETYPE type) {
        if (indices)
            device->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitiveCount, indices, indexFormat, data, stride);
        else
            device->DrawPrimitiveUP(type, primitiveCount, data, stride);
    };

    switch (primitiveType) {
    case EPT_POINTS:
    case EPT_POINT_SPRITES:
        if (primitiveType == EPT_POINT_SPRITES)
            device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        // With scaling on, Direct3D takes the size as viewport height * size / sqrt(A + B*d +
        // C*d*d). With A = B = 0 and C = 1 that is height * size / d, so points shrink with the
        // distance: thickness 1 at distance 10 in a viewport 600 high covers 60 pixels.
        device->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        device->SetRenderState(D3DRS_POINTSIZE, d3d::floatBits(material.thickness));
        device->SetRenderState(D3DRS_POINTSCALE_C, d3d::floatBits(1.f));
        device->SetRenderState(D3DRS_POINTSIZE_MIN, d3d::floatBits(0.f));
        device->SetRenderState(D3DRS_POINTSCALE_A, d3d::floatBits(0.f));
        device->SetRenderState(D3DRS_POINTSCALE_B, d3d::floatBits(0.f));
        draw(D3DPT_POINTLIST);
        // Switched off again, because the material states do not cover these two and later point
        // draws would be scaled too.
        device->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        if (primitiveType == EPT_POINT_SPRITES)
            device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
        break;
    case EPT_LINE_STRIP:
        draw(D3DPT_LINESTRIP);
        break;
    case EPT_LINE_LOOP: {
        draw(D3DPT_LINESTRIP);
        // The closing segment joins the strip's last vertex to its first.
        u32 first = 0;
        // A strip of n lines has n + 1 vertices, so its last one is entry primitiveCount: 3 lines
        // run over 0, 1, 2, 3 and are closed from 3 to 0.
        u32 last = primitiveCount;
        if (indices) {
            if (indexType == EIT_16BIT) {
                first = static_cast<const u16*>(indices)[0];
                last = static_cast<const u16*>(indices)[primitiveCount];
            } else {
                first = static_cast<const u32*>(indices)[0];
                last = static_cast<const u32*>(indices)[primitiveCount];
            }
        }
        // An index outside the vertices given would read beyond them, so the closing line is then
        // left out.
        if (first < vertexCount && last < vertexCount) {
            // This list is always of 32-bit indices, whatever the caller's type, since the values
            // were widened on reading.
            const u32 closing[2] = {last, first};
            device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, vertexCount, 1, closing, D3DFMT_INDEX32, data,
                                           stride);
        }
        break;
    }
    case EPT_LINES:
        draw(D3DPT_LINELIST);
        break;
    case EPT_TRIANGLE_STRIP:
        draw(D3DPT_TRIANGLESTRIP);
        break;
    case EPT_TRIANGLE_FAN:
        draw(D3DPT_TRIANGLEFAN);
        break;
    case EPT_TRIANGLES:
        draw(D3DPT_TRIANGLELIST);
        break;
    default:
        break;
    }
}

template <class Api>
void D3DDriverBase<Api>::drawQuad(const void* vertices, u32 vertexType)
{
    // Two triangles over the corners upper-left, upper-right, lower-right, lower-left. Both run
    // clockwise on the screen and so survive the culling of counter-clockwise faces.
    static const u16 quadIndices[6] = {0, 1, 2, 0, 2, 3};
    const u32 stride = getVertexPitchFromType(vertexType);
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, quadIndices, D3DFMT_INDEX16,
                                   vertexData(vertices, 4, vertexType), stride);
}

// The colours are blended between the corners by the device. With a clip rectangle an area outside
// it shrinks to nothing; without one a reversed area is not drawn. Vertices are in pixels, for the
// projection of the 2D mode.
template <class Api>
void D3DDriverBase<Api>::draw2DRectangle(const core::rect<s32>& area, video::SColor colorLeftUp,
                                         video::SColor colorRightUp, video::SColor colorLeftDown,
                                         video::SColor colorRightDown, const core::rect<s32>* clipRect)
{
    if (!device)
        return;
    core::rect<s32> r = area;
    if (clipRect) {
        if (r.LowerRightCorner.X > clipRect->LowerRightCorner.X)
            r.LowerRightCorner.X = clipRect->LowerRightCorner.X;
        if (r.LowerRightCorner.Y > clipRect->LowerRightCorner.Y)
            r.LowerRightCorner.Y = clipRect->LowerRightCorner.Y;
        if (r.UpperLeftCorner.X < clipRect->UpperLeftCorner.X)
            r.UpperLeftCorner.X = clipRect->UpperLeftCorner.X;
        if (r.UpperLeftCorner.Y < clipRect->UpperLeftCorner.Y)
            r.UpperLeftCorner.Y = clipRect->UpperLeftCorner.Y;
        // After clipping, the corners may have changed sides. Moving the upper-left one back gives
        // an empty rectangle instead of a reversed one.
        if (r.UpperLeftCorner.Y > r.LowerRightCorner.Y)
            r.UpperLeftCorner.Y = r.LowerRightCorner.Y;
        if (r.UpperLeftCorner.X > r.LowerRightCorner.X)
            r.UpperLeftCorner.X = r.LowerRightCorner.X;
    } else if (r.LowerRightCorner.X < r.UpperLeftCorner.X) {
        return;
    }
    if (r.LowerRightCorner.Y < r.UpperLeftCorner.Y)
        return;
    const f32 left = f32(r.UpperLeftCorner.X);
    const f32 top = f32(r.UpperLeftCorner.Y);
    const f32 right = f32(r.LowerRightCorner.X);
    const f32 bottom = f32(r.LowerRightCorner.Y);
    const S2DVertex vertices[4] = {pixelVertex(left, top, colorLeftUp), pixelVertex(right, top, colorRightUp),
                                   pixelVertex(right, bottom, colorRightDown),
                                   pixelVertex(left, bottom, colorLeftDown)};
    // The mode may apply the pending material, so the texture is taken off stage 0 only after it,
    // and the quad shows its plain vertex colours.
    setRenderMode2D();
    unbindTexture(0);
    setVertexType(EVT_2D);
    drawQuad(vertices, EVT_2D);
}

template <class Api>
void D3DDriverBase<Api>::draw2DLine(const core::vector2d<s32>& start, const core::vector2d<s32>& end,
                                    video::SColor color)
{
    if (!device)
        return;
    // Through the centres of the pixels named, which the 2D mode's
    // half-pixel shift puts on Direct3D's pixel centres.
    const S2DVertex vertices[2] = {pixelVertex(f32(start.X) + 0.5f, f32(start.Y) + 0.5f, color),
                                   pixelVertex(f32(end.X) + 0.5f, f32(end.Y) + 0.5f, color)};
    // The material's states apply, but no texture: stage 0 is emptied. A line from pixel (10,10)
    // starts at 10.5 here and, after the shift, at Direct3D's pixel centre 10.
    setRenderMode2D();
    unbindTexture(0);
    setVertexType(EVT_2D);
    device->DrawPrimitiveUP(D3DPT_LINELIST, 1, vertices, sizeof(S2DVertex));
}

template <class Api>
void D3DDriverBase<Api>::drawPixel(u32 x, u32 y, video::SColor color)
{
    if (!device)
        return;
    const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
    if (x > target.Width || y > target.Height)
        return;
    // The half pixel puts the point on the middle of its pixel, so that it does not fall between
    // two of them.
    const S2DVertex vertex = pixelVertex(f32(x) + 0.5f, f32(y) + 0.5f, color);
    setRenderMode2D();
    unbindTexture(0);
    setVertexType(EVT_2D);
    device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &vertex, sizeof(S2DVertex));
}

template <class Api>
bool D3DDriverBase<Api>::draw3DLine(const core::vector3df& start, const core::vector3df& end, video::SColor color)
{
    if (!device)
        return false;
    // The type comes first so that the renderer called by setRenderMode3D learns the format of
    // this draw. The line is transformed with the current world, view and projection and uses the
    // current material.
    setVertexType(EVT_STANDARD);
    setRenderMode3D();
    S3DVertex vertices[2];
    vertices[0].position = start;
    vertices[0].color = color;
    vertices[1].position = end;
    vertices[1].color = color;
    return SUCCEEDED(
        device->DrawPrimitiveUP(D3DPT_LINELIST, 1, vertexData(vertices, 2, EVT_STANDARD), sizeof(S3DVertex)));
}

// Prepares image draws, which pass their corners in clip space. alpha says that the vertex colour
// is translucent, texture that an image is bound and alphaChannel that the image's own alpha
// counts. The first part runs only when something else was in force, the stage 0 states are sent
// each time.
template <class Api>
void D3DDriverBase<Api>::setRenderStates2DMode(bool alpha, bool texture, bool alphaChannel)
{
    if (!device)
        return;
    // The head also runs after the 2D mode's pixel projection and material
    // states were put in place.
    if (renderMode != 1 || transformChanged || !imageStates) {
        // The corners are already in clip space, so no matrix may move them.
        device->SetTransform(D3DTS_VIEW, d3d::toD3D(d3d::identityMatrix()));
        device->SetTransform(D3DTS_WORLD, d3d::toD3D(d3d::identityMatrix()));
        device->SetTransform(D3DTS_PROJECTION, d3d::toD3D(d3d::identityMatrix()));
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        // A multi-texture material may have left the later stages on, and they would mix other
        // textures into the image.
        for (u32 stage = 1; stage < 4; ++stage) {
            device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        set2DImageHeadStates();
        device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
        device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
        device->SetTransform(D3DTS_TEXTURE0, d3d::toD3D(d3d::identityMatrix()));
        transformChanged = false;
        // The states just sent replace those of the 3D material, so its renderer is told to undo
        // its own, such as a shader.
        if (renderMode == 2)
            unsetLastMaterial();
        renderMode = 1;
        imageStates = true;
    }
    // These states and the identity transforms are not the material's: the
    // next material drawn in the 2D mode sends all of its states again, and
    // the 2D mode loads its projection again.
    resetRenderStates = true;

    if (texture)
        set2DImageFilters();
    if (texture && alphaChannel) {
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        if (alpha) {
            // Both alphas count and are multiplied: half-transparent texels drawn with a
            // half-transparent colour come out at about a quarter.
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        } else {
            // The vertex colour is opaque, so the texture's alpha is used alone.
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        }
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else if (alpha) {
        // The image's own alpha is not wanted: SELECTARG2 leaves argument 1, the texture, out of
        // the alpha, and the colour given by the caller fades the image as a whole.
        if (texture) {
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        } else {
            // Without a texture the alpha comes from the vertex colour.
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        }
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    } else {
        // Neither alpha counts, so blending is off and the image replaces what is behind it.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }
}

// Cuts the image to the clip rectangle and then to the render target, moving the source along with
// every cut on the left or top, and draws the rest unscaled in clip space. Nothing is drawn once
// no pixel is left or the texture belongs to another driver.
template <class Api>
void D3DDriverBase<Api>::draw2DImage(const ITexture* texture, const core::vector2d<s32>& position,
                                     const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect,
                                     video::SColor color, bool useAlphaChannelOfTexture)
{
    if (!device || !texture)
        return;
    if (sourceRect.LowerRightCorner.X < sourceRect.UpperLeftCorner.X ||
        sourceRect.LowerRightCorner.Y < sourceRect.UpperLeftCorner.Y)
        return;
    if (!setActiveTexture(0, texture))
        return;
    core::vector2d<s32> target(position);
    core::vector2d<s32> source(sourceRect.UpperLeftCorner);
    core::dimension2d<s32> size(sourceRect.getWidth(), sourceRect.getHeight());

    if (clipRect) {
        // A cut on the left takes the same number of pixels off the source: clipping at x = 10 an
        // image placed at 4 removes 6 columns, so it starts at 10 and reads from source column 6.
        if (target.X < clipRect->UpperLeftCorner.X) {
            const s32 cut = clipRect->UpperLeftCorner.X - target.X;
            size.Width -= cut;
            source.X += cut;
            target.X = clipRect->UpperLeftCorner.X;
        }
        // On the right and at the bottom only the size shrinks, since the start of the source does
        // not change.
        if (target.X + size.Width > clipRect->LowerRightCorner.X)
            size.Width = clipRect->LowerRightCorner.X - target.X;
        if (target.Y < clipRect->UpperLeftCorner.Y) {
            const s32 cut = clipRect->UpperLeftCorner.Y - target.Y;
            size.Height -= cut;
            source.Y += cut;
            target.Y = clipRect->UpperLeftCorner.Y;
        }
        if (target.Y + size.Height > clipRect->LowerRightCorner.Y)
            size.Height = clipRect->LowerRightCorner.Y - target.Y;
        if (size.Width <= 0 || size.Height <= 0)
            return;
    }
    const core::dimension2d<u32>& targetSize = getCurrentRenderTargetSize();
    const s32 w = s32(targetSize.Width);
    const s32 h = s32(targetSize.Height);
    // target.X is negative here, so adding it shortens the image and subtracting it moves the
    // source on: at -10 a width of 64 becomes 54, read from 10 columns further in.
    if (target.X < 0) {
        size.Width += target.X;
        source.X -= target.X;
        target.X = 0;
    }
    if (target.X + size.Width > w)
        size.Width = w - target.X;
    if (target.Y < 0) {
        size.Height += target.Y;
        source.Y -= target.Y;
        target.Y = 0;
    }
    if (target.Y + size.Height > h)
        size.Height = h - target.Y;
    // This has to be tested after the cuts to the target, as an image beside it ends with a size
    // of 0 or less.
    if (size.Width <= 0 || size.Height <= 0 || w <= 0 || h <= 0)
        return;

    // The image sits in the top-left corner of a texture that may be larger.
    const core::dimension2d<u32>& textureSize = texture->getSize();
    const f32 W = f32(textureSize.Width ? textureSize.Width : 1);
    const f32 H = f32(textureSize.Height ? textureSize.Height : 1);
    // The half texel matches Direct3D's pixel centres at whole positions: the first pixel drawn
    // then reads the middle of texel source.X, so every texel lands on exactly one pixel without
    // being blended.
    const f32 u0 = (f32(source.X) + 0.5f) / W;
    const f32 v0 = (f32(source.Y) + 0.5f) / H;
    const f32 u1 = (f32(source.X) + 0.5f + f32(size.Width)) / W;
    const f32 v1 = (f32(source.Y) + 0.5f + f32(size.Height)) / H;

    setRenderStates2DMode(color.getAlpha() < 255, true, useAlphaChannelOfTexture);

    // Pixels become clip coordinates from -1 to 1 with y upwards. On an 800x600 target, x = 0
    // gives (0 - 400) * 2/800 = -1, x = 600 gives 0.5 and y = 0 gives 300 * 2/600 = 1.
    const f32 xScale = 2.f / f32(w);
    const f32 yScale = 2.f / f32(h);
    const f32 left = f32(target.X - w / 2) * xScale;
    const f32 right = f32(target.X + size.Width - w / 2) * xScale;
    const f32 top = f32(h / 2 - target.Y) * yScale;
    const f32 bottom = f32(h / 2 - (target.Y + size.Height)) * yScale;
    S3DVertex vertices[4];
    const f32 corners[4][4] = {{left, top, u0, v0}, {right, top, u1, v0}, {right, bottom, u1, v1},
                               {left, bottom, u0, v1}};
    for (u32 i = 0; i < 4; ++i) {
        vertices[i].position = core::vector3df(corners[i][0], corners[i][1], 0.f);
        vertices[i].color = color;
        vertices[i].texCoord = core::vector2df(corners[i][2], corners[i][3]);
    }
    // Selected after the states because those do not depend on the vertex type, but before
    // drawQuad, which sends vertices of this layout.
    setVertexType(EVT_STANDARD);
    drawQuad(vertices, EVT_STANDARD);
}

// Prepares a quad in clip space that covers only the pixels marked in the stencil buffer. The test
// itself is switched on by setShadowVolumeMode, so the volumes are drawn before the fill.
template <class Api>
void D3DDriverBase<Api>::setStencilFillMode(bool alpha)
{
    if (renderMode != 3 || transformChanged) {
        device->SetTransform(D3DTS_VIEW, d3d::toD3D(d3d::identityMatrix()));
        device->SetTransform(D3DTS_WORLD, d3d::toD3D(d3d::identityMatrix()));
        device->SetTransform(D3DTS_PROJECTION, d3d::toD3D(d3d::identityMatrix()));
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_FOGENABLE, FALSE);
        for (u32 stage = 1; stage < 4; ++stage) {
            device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        device->SetRenderState(D3DRS_STENCILREF, 0x1);
        // Direct3D compares reference with buffer in that order, so the test passes where 1 <=
        // stencil: a count of 0 is outside every shadow, 1 or more is inside at least one.
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
        // The fill only reads the counts and leaves them as they are, so it can be repeated.
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        transformChanged = false;
        // Stage 0 is set up here because the shadow volume mode disables it.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        if (alpha) {
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
            device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
            device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        } else {
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
            device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        }
        renderMode = 3;
        // The next material sends its states again.
        resetRenderStates = true;
    }
}

// Prepares drawing that counts in the stencil buffer and leaves colour and depth alone. The states
// shared by both methods are sent when the mode is entered or a matrix has changed; the second
// part runs on a switch between the methods, numbered 4 and 5.
template <class Api>
void D3DDriverBase<Api>::setShadowVolumeMode(bool depthFail)
{
    const u32 mode = depthFail ? 4 : 5;
    if ((renderMode != 4 && renderMode != 5) || transformChanged) {
        device->SetTransform(D3DTS_VIEW, d3d::toD3D(transforms[ETS_VIEW]));
        device->SetTransform(D3DTS_WORLD, d3d::toD3D(transforms[ETS_WORLD]));
        device->SetTransform(D3DTS_PROJECTION, d3d::toD3D(transforms[ETS_PROJECTION]));
        transformChanged = false;
        // Volumes carry nothing but positions, so textures and all stages are switched off. The
        // stage table is emptied as well, and the next setMaterial binds its textures again.
        unbindAllTextures();
        for (u32 stage = 0; stage < 4; ++stage) {
            device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
            device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        setPositionOnlyFormat();
        // The device now reads bare positions, which is none of the numbered vertex types.
        lastVertexType = -1;
        // Volumes are not visible things: if they wrote depth, they would hide later drawing and
        // disturb the counting of the next volume.
        device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        device->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        // The 3D material's renderer undoes its states, such as a vertex shader that would not fit
        // these vertices.
        if (renderMode == 2)
            unsetLastMaterial();
        resetRenderStates = true;
    }
    if (renderMode != mode) {
        // Every pixel passes the stencil test, so whether a count changes depends on the depth
        // test alone. The counting operation is set by drawStencilShadowVolume for each of its two
        // passes.
        device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
        device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
        if (depthFail) {
            device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
            device->SetRenderState(D3DRS_STENCILREF, 0x0);
        } else {
            device->SetRenderState(D3DRS_STENCILREF, 0x1);
        }
        device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        // Source times 0 plus target times 1 leaves the colour buffer as it was.
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    renderMode = mode;
}

// Draws the volume twice with opposite culling, so that each pixel ends with the number of volumes
// it lies in. A point inside one is behind the front faces (+1) but in front of the back faces (no
// change), which leaves 1; a point behind the whole volume gets +1 and -1, which is 0.
template <class Api>
void D3DDriverBase<Api>::drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail)
{
    if (!device || !stencilBuffer || !triangles || count <= 0)
        return;
    setShadowVolumeMode(zfail);
    // count is in vertices, and an incomplete last triangle is left out: 8 vertices give 2
    // triangles.
    const u32 triangleCount = u32(count) / 3;
    if (triangleCount == 0)
        return;
    const u32 stride = sizeof(core::vector3df);
    if (!zfail) {
        // Counts where the volume's faces pass the depth test, front faces up and then back faces
        // down. The increment has to come first: the operations stop at 0, so a decrement from 0
        // would be lost and leave 1 instead of 0.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangleCount, triangles, stride);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECRSAT);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangleCount, triangles, stride);
    } else {
        // Counts where the faces fail the depth test, back faces up and then front faces down.
        // This still works when the viewer stands inside a volume, where the other method misses
        // the front faces behind the viewer. Here too the increments come first.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangleCount, triangles, stride);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_DECRSAT);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangleCount, triangles, stride);
    }
}

// Darkens all shadowed pixels at once, after the volumes of the frame's shadows were counted. The
// quad covers the whole target in clip space, and the stencil test lets through only pixels with a
// count.
template <class Api>
void D3DDriverBase<Api>::drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge,
                                           video::SColor rightUpEdge, video::SColor leftDownEdge,
                                           video::SColor rightDownEdge)
{
    if (!device || !stencilBuffer)
        return;
    S3DVertex vertices[4];
    const f32 corners[4][4] = {{1.f, 1.f, 0.f, 0.f}, {1.f, -1.f, 0.f, 1.f}, {-1.f, 1.f, 1.f, 0.f},
                               {-1.f, -1.f, 1.f, 1.f}};
    const video::SColor colors[4] = {leftUpEdge, rightUpEdge, leftDownEdge, rightDownEdge};
    bool alpha = false;
    for (u32 i = 0; i < 4; ++i) {
        vertices[i].position = core::vector3df(corners[i][0], corners[i][1], 0.f);
        vertices[i].texCoord = core::vector2df(corners[i][2], corners[i][3]);
        vertices[i].color = colors[i];
        // One translucent corner is enough to need blending for the whole quad.
        alpha = alpha || colors[i].getAlpha() < 255;
    }
    setStencilFillMode(alpha);
    // The quad is to show its vertex colours only, so no texture may stay on stage 0.
    unbindTexture(0);
    setVertexType(EVT_STANDARD);
    // These corners are listed in another order than drawQuad expects, so the quad has its own
    // indices; both triangles run clockwise and are not culled.
    static const u16 indices[6] = {0, 1, 2, 1, 3, 2};
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16,
                                   vertexData(vertices, 4, EVT_STANDARD), sizeof(S3DVertex));
    // Clears the counts only, so that further volumes in the same frame start from 0; colour and
    // depth stay.
    if (clearStencilBuffer)
        device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.f, 0);
}

} // namespace engine
