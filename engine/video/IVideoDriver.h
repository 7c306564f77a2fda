#pragma once
// IVideoDriver: everything that draws talks to this interface. The scene
// nodes draw through the driver's QuadBatch or, after flushing it, directly
// (the sprites); the game draws its frame and letterbox bars; the content
// processors make textures. 2D positions are integer pixels with the origin
// at the top-left corner and y downwards; colours are 32-bit ARGB.
//
// Ownership: add.../create... hand the caller a new reference (textures,
// images, attribute collections); get... lend one. The driver grabs the
// material renderers it registers.
//
// The operations that are defined through others (the indexed triangle
// lists and fans, the image and rectangle shorthands, the polygon outline and
// drawMeshBuffer) are implemented here once, so that a driver that overrides
// the primitive operations gets them for free.

#include "engine/core/ReferenceCounted.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"
#include "engine/video/VideoTypes.h"

namespace engine {

class IImage;
class CMeshBuffer;
class IGPUProgrammingServices;
class IMaterialRenderer;
class ITexture;
class Properties;
class QuadBatch;

class IVideoDriver : public virtual ReferenceCounted {
public:
    // Frame. sourceRect is the part of the back buffer to present, or null.
    virtual bool beginScene(bool clearBackBuffer, bool clearZBuffer, video::SColor color,
                            const SExposedVideoData& exposedVideoData, const core::rect<s32>* sourceRect) = 0;
    virtual bool endScene() = 0;

    virtual bool queryFeature(EVideoDriverFeature feature) const = 0;
    virtual void enableFeature(EVideoDriverFeature feature, bool enabled) = 0;

    virtual bool setRenderMode3D() = 0;
    virtual bool setRenderMode2D() = 0;
    virtual void setTransform(ETransformationState state, const core::matrix4& matrix) = 0;
    virtual const core::matrix4& getTransform(ETransformationState state) const = 0;
    virtual void setMaterial(const SMaterial& material) = 0;

    // Textures; the caller owns what these return (null on failure).
    virtual ITexture* addTexture(IImage* image) = 0;
    virtual ITexture* addTexture(const core::dimension2d<u32>& size, EColorFormat format) = 0;
    virtual ITexture* addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format) = 0;
    // Makes every pixel of the key colour transparent: the colour at a pixel,
    // or a given colour.
    virtual void makeColorKeyTexture(ITexture* texture, core::vector2d<s32> keyPixelPosition) = 0;
    virtual void makeColorKeyTexture(ITexture* texture, video::SColor keyColor) = 0;

    virtual bool setRenderTarget(ERenderTarget target, bool clearTarget, bool clearZBuffer, video::SColor color) = 0;
    // A null texture renders to the frame buffer again.
    virtual bool setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color) = 0;
    virtual void setViewPort(const core::rect<s32>& area) = 0;
    virtual const core::rect<s32>& getViewPort() const = 0;
    virtual ITexture* createDeviceDependentTexture(IImage* image) = 0;

    // Draws primitiveCount primitives; the index type comes before the
    // primitive type. indices may be null for primitives drawn in vertex order.
    virtual void drawVertexPrimitiveList(const void* vertices, u32 vertexCount, const void* indices,
                                         u32 primitiveCount, EVertexType vertexType, EIndexType indexType,
                                         EPrimitiveType primitiveType) = 0;
    virtual void drawIndexedTriangleList(const S3DVertexTangents* vertices, u32 vertexCount, const u16* indices,
                                         u32 triangleCount);
    virtual void drawIndexedTriangleList(const S3DVertex2TCoords* vertices, u32 vertexCount, const u16* indices,
                                         u32 triangleCount);
    virtual void drawIndexedTriangleList(const S3DVertex* vertices, u32 vertexCount, const u16* indices,
                                         u32 triangleCount);
    virtual void drawIndexedTriangleFan(const S3DVertex2TCoords* vertices, u32 vertexCount, const u16* indices,
                                        u32 triangleCount);
    virtual void drawIndexedTriangleFan(const S3DVertex* vertices, u32 vertexCount, const u16* indices,
                                        u32 triangleCount);

    // colors: four corner colours or null (white).
    virtual void draw2DImage(const ITexture* texture, const core::rect<s32>& destRect,
                             const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect = nullptr,
                             const video::SColor* colors = nullptr, bool useAlphaChannelOfTexture = false) = 0;
    // Draws sourceRects[indices[i]] one after another from position, each
    // advancing x by its width plus kerningWidth. An index outside the list
    // ends the row.
    virtual void draw2DImage(const ITexture* texture, const core::vector2d<s32>& position,
                             const core::array<core::rect<s32>>& sourceRects, const core::array<s32>& indices,
                             s32 kerningWidth, const core::rect<s32>* clipRect, video::SColor color,
                             bool useAlphaChannelOfTexture);
    virtual void draw2DImage(const ITexture* texture, const core::vector2d<s32>& position,
                             const core::rect<s32>& sourceRect, const core::rect<s32>* clipRect = nullptr,
                             video::SColor color = video::SColor(0xFFFFFFFF),
                             bool useAlphaChannelOfTexture = false) = 0;
    // The whole texture at position, white, without clipping or alpha.
    virtual void draw2DImage(const ITexture* texture, const core::vector2d<s32>& position);
    virtual void draw2DRectangle(const core::rect<s32>& area, video::SColor colorLeftUp, video::SColor colorRightUp,
                                 video::SColor colorLeftDown, video::SColor colorRightDown,
                                 const core::rect<s32>* clipRect = nullptr) = 0;
    virtual void draw2DRectangle(video::SColor color, const core::rect<s32>& area,
                                 const core::rect<s32>* clipRect = nullptr);
    virtual void draw2DLine(const core::vector2d<s32>& start, const core::vector2d<s32>& end,
                            video::SColor color) = 0;
    virtual void drawPixel(u32 x, u32 y, video::SColor color) = 0;
    // The outline through vertexCount points on a circle, starting straight
    // below the centre (angle 0 is +y); nothing for fewer than 2 points.
    virtual void draw2DPolygon(core::vector2d<s32> center, f32 radius, video::SColor color, s32 vertexCount);
    virtual void drawStencilShadowVolume(const core::vector3df* triangles, s32 count, bool zfail) = 0;
    virtual void drawStencilShadow(bool clearStencilBuffer, video::SColor leftUpEdge, video::SColor rightUpEdge,
                                   video::SColor leftDownEdge, video::SColor rightDownEdge) = 0;
    virtual void drawMeshBuffer(const CMeshBuffer* meshBuffer);

    // Linear fog when linearFog, else exponential.
    virtual void setFog(video::SColor color, bool linearFog, f32 start, f32 end, f32 density, bool pixelFog,
                        bool rangeFog) = 0;

    virtual const core::dimension2d<u32>& getScreenSize() const = 0;
    // Bits per pixel of the frame buffer.
    virtual u32 getColorDepth() const = 0;
    virtual EColorFormat getColorFormat() const = 0;
    virtual const core::dimension2d<u32>& getCurrentRenderTargetSize() const = 0;
    virtual s32 getFPS() const = 0;
    // mode 0: last frame, 1: average per second, 2: total.
    virtual u32 getPrimitiveCountDrawn(u32 mode) const = 0;

    virtual void deleteAllDynamicLights() = 0;
    // Stores a copy; returns its index.
    virtual s32 addDynamicLight(const SLight& light) = 0;
    virtual u32 getMaximalDynamicLightAmount() const = 0;
    virtual u32 getDynamicLightCount() const = 0;
    virtual void turnLightOn(s32 lightIndex, bool turnOn) = 0;
    // Null for an index out of range.
    virtual const SLight* getDynamicLight(u32 index) const = 0;

    virtual const wchar_t* getName() const = 0;
    virtual u32 getMaximalPrimitiveCount() const = 0;
    // Returns the flag bits after the change.
    virtual u32 setTextureCreationFlag(ETextureCreationFlag flag, bool enabled) = 0;
    virtual bool getTextureCreationFlag(ETextureCreationFlag flag) const = 0;
    // An image over the given pixels; the caller owns it.
    virtual IImage* createImageFromData(EColorFormat format, const core::dimension2d<u32>& size, void* data,
                                        bool ownForeignMemory, bool deleteMemory) = 0;
    virtual void OnResize(const core::dimension2d<u32>& size) = 0;

    // Material renderer registry, indexed by material type. The renderer is
    // registered at index (not appended); a null name takes the built-in type
    // name. Returns the index, -1 on failure.
    virtual s32 addMaterialRenderer(s32 index, IMaterialRenderer* renderer, const char* name) = 0;
    virtual IMaterialRenderer* getMaterialRenderer(u32 index) const = 0;
    virtual u32 getMaterialRendererCount() const = 0;
    virtual const char* getMaterialRendererName(u32 index) const = 0;
    virtual void setMaterialRendererName(s32 index, const char* name) = 0;
    virtual Properties* createAttributesFromMaterial(const SMaterial& material) = 0;
    virtual void fillMaterialStructureFromAttributes(SMaterial& material, Properties* attributes) = 0;

    virtual const SExposedVideoData& getExposedVideoData() const = 0;
    virtual EDriverType getDriverType() const = 0;
    virtual IGPUProgrammingServices* getGPUProgrammingServices() = 0;
    virtual QuadBatch* getQuadBatch() = 0;
    virtual void clearZBuffer() = 0;
    // An image of what has been drawn into the back buffer this frame (take
    // it before endScene): R8G8B8 from OpenGL, A8R8G8B8 from Direct3D; or null.
    virtual IImage* createScreenShot() = 0;
    virtual bool setClipPlane(u32 index, const core::plane3df& plane, bool enable) = 0;
    virtual void enableClipPlane(u32 index, bool enable) = 0;
    virtual void setScissorRect(const core::rect<s32>& area) = 0;
    virtual void enableScissor(bool enable) = 0;
    virtual void setAmbientLight(const video::SColorf& color) = 0;
    virtual core::stringc getVendorInfo() const = 0;
    virtual u32 getMaxTextureSize() const = 0;
    // Frame reuse: a driver that offers it keeps each finished frame and
    // redraws of the next one only the areas where the 2D quads it is given
    // differ from the last frame's, the same pixels as a whole redraw. Off
    // until asked for; a driver without it ignores the call.
    virtual void setFrameReuse(bool on) { (void)on; }
};

} // namespace engine
