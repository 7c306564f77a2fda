// COpenGLDriver, in sections (render states and drawing are in
// COpenGLDriverDrawing.cpp):
//   creation and destruction
//   start-up: name, initial OpenGL state
//   frame and queries
//   render targets, viewport, scissor, resize, screenshots
//   lights, fog and clip planes
//   material renderer services and GPU programming services

#include "engine/video/opengl/COpenGLDriver.h"

#include "engine/core/Logger.h"
#include "engine/video/opengl/COpenGLMaterialRenderer.h"
#include "engine/video/opengl/COpenGLSLMaterialRenderer.h"
#include "engine/video/opengl/COpenGLShaderMaterialRenderer.h"
#include "engine/video/opengl/COpenGLTexture.h"
#include "engine/video/IImage.h"
#include "engine/video/opengl/OpenGLContext.h"
#include "engine/video/opengl/OpenGLDriverFactory.h"

#include <cstdio>
#include <cstring>

namespace engine {

namespace {

const char* const ForeignTextureMessage = "Fatal Error: Tried to set a texture not owned by this driver.";

// Gives the driver access to the render-target flag of a texture it made
// without frame-buffer objects.
struct RenderTargetMarker : COpenGLTexture {
    // Naming the member through the derived class passes the access check for a protected member,
    // while the resulting pointer to member still applies to a plain COpenGLTexture that is no
    // RenderTargetMarker.
    static void mark(COpenGLTexture* texture) { texture->*(&RenderTargetMarker::renderTarget) = true; }
};

// n & (n - 1) clears the lowest set bit, so a single-bit value leaves nothing: 8 & 7 is 0, while
// 12 & 11 is 8. Zero has to be excluded separately.
bool isPowerOfTwo(u32 n) { return n != 0 && (n & (n - 1)) == 0; }

// Gives the largest power of two not above n, with 0 and 1 both giving 1. For 600, p doubles up to
// 512 and stops there because 1024 is too large.
u32 roundDownToPowerOfTwo(u32 n)
{
    if (n < 2)
        return 1;
    u32 p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// creation and destruction

COpenGLDriver::COpenGLDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem,
                             OpenGLContext* context)
    : NullVideoDriver(params, fileSystem), samples(params.antiAlias), window(params.windowHandle), context(context)
{
}

// The driver owns the context it was given and deletes it after the renderers have been dropped.
// The context may be null, since initDriver reports that case instead of the constructor.
COpenGLDriver::~COpenGLDriver()
{
    // Renderers may own OpenGL objects, so they go while the context lives.
    if (context)
        context->makeCurrent();
    requestedLights.clear();
    releaseKeptFrame();
    for (u32 i = 0; i < materialRenderers.size(); ++i) {
        if (materialRenderers[i].renderer)
            materialRenderers[i].renderer->drop();
    }
    materialRenderers.clear();
    if (context) {
        context->doneCurrent();
        delete context;
    }
}

// Makes the context current before the first gl call, because OpenGL queries need one. The size
// and vsync come from the request in params, while antialiasing and stencil follow what the
// context obtained. False means that there was no context or that it could not be activated.
bool COpenGLDriver::initDriver(const DeviceCreationParameters& params)
{
    if (!context) {
        logError("Cannot create a GL rendering context.");
        return false;
    }
    deviceContext = context->getNativeDisplay();
    renderingContext = context->getNativeContext();
    // The handle from the creation parameters stays in place when the context has no window of its
    // own.
    if (context->getNativeWindow())
        window = context->getNativeWindow();
    if (!context->makeCurrent()) {
        logError("Cannot activate GL rendering context");
        return false;
    }

    // What the frame buffer really got.
    const DeviceCreationParameters& obtained = context->getParameters();
    samples = obtained.antiAlias;
    GLint redBits = 0;
    GLint alphaBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_RED_BITS, &redBits);
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Having any alpha bits selects a format with alpha, then 8 red bits select the wide one: red
    // 8 with alpha 8 gives A8R8G8B8, red 8 with alpha 0 gives R8G8B8, and red 5 with alpha 0 gives
    // R5G6B5.
    if (alphaBits > 0)
        colorFormat = redBits == 8 ? ECF_A8R8G8B8 : ECF_A1R5G5B5;
    else
        colorFormat = redBits == 8 ? ECF_R8G8B8 : ECF_R5G6B5;

    // Stencil counts as present only when the frame buffer has stencil bits and the obtained
    // parameters include it.
    genericDriverInit(core::dimension2d<u32>(u32(params.width), u32(params.height)),
                      stencilBits > 0 && obtained.stencilBuffer);
    context->setSwapInterval(params.vsync ? 1 : 0);

    exposedVideoData.openGL.deviceContext = deviceContext;
    exposedVideoData.openGL.renderingContext = renderingContext;
    exposedVideoData.openGL.window = window;
    return true;
}

IVideoDriver* createOpenGLDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem,
                                 OpenGLContext* context)
{
    return createInitialisedDriver<COpenGLDriver>(params, fileSystem, context);
}

// ---------------------------------------------------------------------------
// start-up: name, initial OpenGL state

core::stringw COpenGLDriver::makeName(const char* versionText)
{
    // Keeps the version text up to its first blank: "2.1.0 build 7" becomes "OpenGL 2.1.0". The
    // search starts after the prefix, which contains a blank itself and would otherwise be cut to
    // "OpenGL". A null version leaves the prefix alone.
    core::stringw result(L"OpenGL ");
    const u32 prefixLength = result.size();
    if (versionText)
        result += core::stringw(versionText);
    const s32 blank = result.findNext(L' ', prefixLength);
    if (blank >= 0)
        result = result.subString(0, u32(blank));
    return result;
}

// Needs a current context. The order matters: the name is made before printVersion, and extensions
// are set up before the feature tests and the material renderers that follow.
bool COpenGLDriver::genericDriverInit(const core::dimension2d<u32>& size, bool stencil)
{
    name = makeName(reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    printVersion();

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    if (renderer && vendor) {
        core::stringc line(renderer);
        line += vendor;
        logInfo(line.c_str());
        vendorName = vendor;
    }

    for (const ITexture*& texture : currentTexture)
        texture = nullptr;
    initExtensions(stencil);

    if (queryFeature(EVDF_ARB_GLSL)) {
        char line[64];
        // The version is held as major * 100 + minor, so 120 is printed as 1.20.
        std::snprintf(line, sizeof(line), "GLSL version: %u.%u", u32(shaderLanguageVersion / 100),
                      u32(shaderLanguageVersion % 100));
        logInfo(line);
    } else {
        logInfo("GLSL not available.");
    }

    // Screenshots and the copies into render-target textures read what has
    // been drawn, which is the back buffer until the swap.
    glReadBuffer(GL_BACK);
    // Rows are read back without padding: 5 RGB pixels take 15 bytes, where the default alignment
    // of 4 would make it 16 and shift the following rows in createScreenShot.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glViewport(0, 0, GLsizei(size.Width), GLsizei(size.Height));
    setAmbientLight(video::SColorf(0.f, 0.f, 0.f, 0.f));

    // Specular light is then added after texturing, so a dark texture does not swallow the
    // highlights.
    if (featureAvailable[EOGL_EXT_separate_specular_color])
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glClearDepth(1.0);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // Accepting equal depth lets a further pass over the same geometry draw on top of the first.
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CW);

    setProvokingVertex(true);

    if (samples > 1) {
        if (featureAvailable[EOGL_ARB_multisample])
            glEnable(GL_MULTISAMPLE_ARB);
        glEnable(GL_LINE_SMOOTH);
    }
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);

    // Fills one slot per available plane with a plane through the origin facing up. The table's
    // size is afterwards the bound that setClipPlane and enableClipPlane check.
    userClipPlanes.clear();
    for (u32 i = 0; i < maxUserClipPlanes; ++i) {
        SUserClipPlane plane;
        plane.plane = core::plane3df(core::vector3df(0.f, 1.f, 0.f), 0.f);
        userClipPlanes.push_back(plane);
    }

    for (u32 i = 0; i < ETS_COUNT; ++i)
        setTransform(ETransformationState(i), core::IdentityMatrix);

    createMaterialRenderers();

    resetRenderStates = true;
    setRenderStates3DMode();

    // Sends the fog values the driver already holds, so that OpenGL's own defaults do not differ
    // from what the driver reports.
    setFog(fogColor, linearFog, fogStart, fogEnd, fogDensity, pixelFog, rangeFog);

    // (u, v) becomes (u, 1 - v): render targets are drawn bottom row first.
    textureFlipMatrix.makeIdentity();
    // Element 5 scales v and element 9 offsets it: v = 0.25 gives -0.25 + 1 = 0.75, and v = 0
    // gives 1.
    textureFlipMatrix[5] = -1.f;
    textureFlipMatrix[9] = 1.f;
    return true;
}

void COpenGLDriver::createMaterialRenderers() { addOpenGLMaterialRenderers(this); }

// ---------------------------------------------------------------------------
// frame and queries

void COpenGLDriver::clearBuffers(bool backBuffer, bool zBuffer, bool stencilBuffer, video::SColor color)
{
    // Collects the requested buffers into one mask for a single glClear; with nothing requested
    // the mask is 0 and nothing is cleared. The new clear colour is set only when the colour
    // buffer takes part.
    GLbitfield mask = 0;
    if (backBuffer) {
        const f32 inv = 1.f / 255.f;
        glClearColor(color.getRed() * inv, color.getGreen() * inv, color.getBlue() * inv, color.getAlpha() * inv);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (zBuffer) {
        // glClear obeys the depth mask, so with depth writing off the depth buffer would keep its
        // old contents. lastMaterial is updated too, to keep the remembered state in step with
        // OpenGL.
        glDepthMask(GL_TRUE);
        lastMaterial.zWriteEnable = true;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencilBuffer)
        mask |= GL_STENCIL_BUFFER_BIT;
    glClear(mask);
}

bool COpenGLDriver::beginScene(bool clearBackBuffer, bool clearZBuffer, video::SColor color,
                               const SExposedVideoData& videoData, const core::rect<s32>* sourceRect)
{
    NullVideoDriver::beginScene(clearBackBuffer, clearZBuffer, color, videoData, sourceRect);
    // A frame left unfinished drew nothing of what it recorded: the kept
    // frame is still the last finished one.
    recording = false;
    // Only a frame that starts cleared on the screen, without a scissor of
    // the caller's, can be recorded: its pixels are its quads' alone.
    if (frameReuse && clearBackBuffer && !renderTargetTexture && !userScissor && prepareKeptFrame()) {
        recording = true;
        // On this path the clear is noted rather than carried out, and the lists of the previous
        // recording are emptied. endScene hands the recording to finishRecordedFrame.
        frameClearsColor = clearBackBuffer;
        frameClearsDepth = clearZBuffer;
        frameClear = color;
        recordedCalls.set_used(0);
        recordedVertices.set_used(0);
        return true;
    }
    clearBuffers(clearBackBuffer, clearZBuffer, false, color);
    return true;
}

bool COpenGLDriver::endScene()
{
    // A recorded frame has to be finished before the buffers are swapped, or its drawing would
    // miss the frame being shown. The result is that of the swap, and false without a context.
    if (recording)
        finishRecordedFrame();
    NullVideoDriver::endScene();
    glFlush();
    return context && context->swapBuffers();
}

bool COpenGLDriver::queryFeature(EVideoDriverFeature feature) const
{
    // The unsigned cast turns a negative value into a large one, so this single test keeps the
    // index into featureEnabled within range at both ends.
    if (u32(feature) >= EVDF_COUNT)
        return false;
    // A feature must be both enabled in the driver and supported by the OpenGL implementation.
    return featureEnabled[feature] && COpenGLExtensionHandler::queryFeature(feature);
}

// Stores the material without touching OpenGL; lastMaterial, which mirrors the state in force,
// stays as it was.
void COpenGLDriver::setMaterial(const SMaterial& newMaterial) { material = newMaterial; }

ITexture* COpenGLDriver::createDeviceDependentTexture(IImage* image) { return new COpenGLTexture(image, this); }

EColorFormat COpenGLDriver::getColorFormat() const { return colorFormat; }

const core::dimension2d<u32>& COpenGLDriver::getCurrentRenderTargetSize() const
{
    // A width of 0 stands for the screen; setRenderTarget stores 0 x 0 when it returns to the
    // frame buffer.
    return renderTargetSize.Width == 0 ? screenSize : renderTargetSize;
}

u32 COpenGLDriver::getMaximalDynamicLightAmount() const { return maxLights; }

const wchar_t* COpenGLDriver::getName() const { return name.c_str(); }

u32 COpenGLDriver::getMaximalPrimitiveCount() const { return 65535; }

EDriverType COpenGLDriver::getDriverType() const { return EDT_OPENGL; }

IGPUProgrammingServices* COpenGLDriver::getGPUProgrammingServices() { return this; }

core::stringc COpenGLDriver::getVendorInfo() const { return vendorName; }

void COpenGLDriver::clearZBuffer()
{
    // A frame can be reused only while its pixels come from its recorded quads alone, so
    // operations that step outside that, here and below, break the reuse before they call OpenGL.
    breakFrameReuse();
    glDepthMask(GL_TRUE);
    lastMaterial.zWriteEnable = true;
    glClear(GL_DEPTH_BUFFER_BIT);
}

// True means an error was pending. glGetError reports one error flag and resets it, so the same
// error is not reported twice unless it occurs again.
bool COpenGLDriver::testGLError() const
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return false;
    const char* text = "unknown";
    switch (error) {
    case GL_INVALID_ENUM:
        text = "GL_INVALID_ENUM";
        break;
    case GL_INVALID_VALUE:
        text = "GL_INVALID_VALUE";
        break;
    case GL_INVALID_OPERATION:
        text = "GL_INVALID_OPERATION";
        break;
    case GL_STACK_OVERFLOW:
        text = "GL_STACK_OVERFLOW";
        break;
    case GL_STACK_UNDERFLOW:
        text = "GL_STACK_UNDERFLOW";
        break;
    case GL_OUT_OF_MEMORY:
        text = "GL_OUT_OF_MEMORY";
        break;
    default:
        break;
    }
    char line[64];
    // GL_INVALID_VALUE, for example, is logged as "OpenGL error: GL_INVALID_VALUE (0x501)"; a code
    // outside the switch appears as "unknown" with its number.
    std::snprintf(line, sizeof(line), "OpenGL error: %s (0x%x)", text, u32(error));
    logWarning(line);
    return true;
}

// ---------------------------------------------------------------------------
// render targets, viewport, scissor, resize, screenshots

ITexture* COpenGLDriver::addRenderTargetTexture(const core::dimension2d<u32>& size, EColorFormat format)
{
    // The flag is shared by all texture creation, so it is saved, switched off for the target and
    // put back below, on failure as well as on success.
    const bool mipMaps = getTextureCreationFlag(ETCF_CREATE_MIP_MAPS);
    setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);

    ITexture* result = nullptr;
    if (queryFeature(EVDF_FRAMEBUFFER_OBJECT)) {
        COpenGLFBOTexture* texture = new COpenGLFBOTexture(size, this, format);
        COpenGLFBODepthTexture* depth = nullptr;
        // A depth texture is made only for a colour texture that came out as a usable frame-buffer
        // target, and takes its size from that texture.
        if (texture->isRenderTarget() && texture->isFrameBufferObject())
            depth = new COpenGLFBODepthTexture(texture->getSize(), this, false);
        if (depth && depth->attach(texture)) {
            result = texture;
        } else {
            // Without an attached depth texture the target is given up as a whole, and the result
            // stays null.
            texture->drop();
        }
        // This drops the reference held here, whether or not the attachment succeeded.
        if (depth)
            depth->drop();
    } else {
        // Without frame-buffer objects the image is drawn in the back buffer and copied from
        // there, so it cannot be larger than the screen.
        core::dimension2d<u32> limited(core::min_(size.Width, screenSize.Width),
                                       core::min_(size.Height, screenSize.Height));
        // A power-of-two request stays one after the limit: 1024 x 1024 on an 800 x 600 screen is
        // cut to 800 x 600 and then to 512 x 512. A request of 1000 x 700 simply becomes 800 x
        // 600.
        if (isPowerOfTwo(size.Width) && isPowerOfTwo(size.Height)) {
            limited.Width = roundDownToPowerOfTwo(limited.Width);
            limited.Height = roundDownToPowerOfTwo(limited.Height);
        }
        result = addTexture(limited, ECF_A8R8G8B8);
        if (result)
            RenderTargetMarker::mark(static_cast<COpenGLTexture*>(result));
    }

    setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, mipMaps);
    return result;
}

// Finishes the previous target, switches to the new one or to the screen for null, then clears. A
// texture of another driver is refused before any target changes, because the casts below rely on
// COpenGLTexture.
bool COpenGLDriver::setRenderTarget(ITexture* texture, bool clearBackBuffer, bool clearZBuffer, video::SColor color)
{
    breakFrameReuse();
    if (texture && texture->getDriverType() != EDT_OPENGL) {
        logError(ForeignTextureMessage);
        return false;
    }

    // The new target may be the texture on unit 0, and sampling a texture while drawing to it is
    // undefined. The unit is emptied together with its entry in currentTexture.
    if (maxTextureUnits > 0 && currentTexture[0]) {
        selectTextureUnit(0);
        currentTexture[0] = nullptr;
        glDisable(GL_TEXTURE_2D);
    }
    resetRenderStates = true;

    if (renderTargetTexture) {
        COpenGLTexture* previous = static_cast<COpenGLTexture*>(renderTargetTexture);
        if (previous->isFrameBufferObject()) {
            previous->unbindRTT();
        } else {
            // The finished image still lies in the lower left corner of the read buffer. It must
            // be copied into its texture now, before drawing for the next target overwrites it.
            glBindTexture(GL_TEXTURE_2D, previous->getOpenGLTextureName());
            const core::dimension2d<u32>& size = previous->getSize();
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(size.Width), GLsizei(size.Height));
        }
    }

    if (texture) {
        const core::dimension2d<u32>& size = texture->getSize();
        glViewport(0, 0, GLsizei(size.Width), GLsizei(size.Height));
        renderTargetTexture = texture;
        static_cast<COpenGLTexture*>(texture)->bindRTT();
        renderTargetSize = size;
        currentTarget = ERT_RENDER_TEXTURE;
    } else {
        glViewport(0, 0, GLsizei(screenSize.Width), GLsizei(screenSize.Height));
        renderTargetTexture = nullptr;
        renderTargetSize = core::dimension2d<u32>(0, 0);
        currentTarget = ERT_FRAME_BUFFER;
    }
    // The 2D projection follows the target's size.
    transformChanged = true;

    // Clearing comes last so that it reaches the new target and not the one just left.
    clearBuffers(clearBackBuffer, clearZBuffer, false, color);
    return true;
}

bool COpenGLDriver::setRenderTarget(ERenderTarget target, bool clearTarget, bool clearZBuffer, video::SColor color)
{
    // Returning to the frame buffer first finishes a render texture that is still active, copying
    // or unbinding it. Nothing is cleared yet, since the final target is chosen below.
    if (target != currentTarget)
        setRenderTarget(static_cast<ITexture*>(nullptr), false, false, video::SColor(0));

    if (target == ERT_RENDER_TEXTURE) {
        logError("Fatal Error: For render textures call setRenderTarget with the actual texture as first parameter.");
        return false;
    }
    if (target >= ERT_AUX_BUFFER0 && u32(target) < u32(ERT_AUX_BUFFER0) + maxAuxBuffers) {
        // The auxiliary buffers are numbered consecutively: ERT_AUX_BUFFER0 + 1 selects GL_AUX1.
        // The test above admits only as many as maxAuxBuffers.
        glDrawBuffer(GLenum(GL_AUX0 + (target - ERT_AUX_BUFFER0)));
    } else {
        // A target that is not available leaves drawing on the back buffer and returns false
        // without clearing.
        glDrawBuffer(GL_BACK_LEFT);
        if (target != ERT_FRAME_BUFFER)
            return false;
    }
    currentTarget = target;
    clearBuffers(clearTarget, clearZBuffer, false, color);
    return true;
}

// Clips the area to the current target and converts it to OpenGL's bottom-up rows. On a target 600
// high, an area from y 100 to 300 starts at 600 - 300 = 300 and is 200 high.
void COpenGLDriver::setViewPort(const core::rect<s32>& area)
{
    breakFrameReuse();
    const core::dimension2d<u32>& target = getCurrentRenderTargetSize();
    core::rect<s32> vp = area;
    vp.LowerRightCorner.X = core::min_(vp.LowerRightCorner.X, s32(target.Width));
    vp.LowerRightCorner.Y = core::min_(vp.LowerRightCorner.Y, s32(target.Height));
    vp.UpperLeftCorner.X = core::max_(vp.UpperLeftCorner.X, 0);
    vp.UpperLeftCorner.Y = core::max_(vp.UpperLeftCorner.Y, 0);
    // An area wholly outside ends up with crossed corners, which are collapsed to an empty size.
    // For X 900 to 1000 on a width of 800, the right edge becomes 800 and the left follows it.
    // glViewport is then skipped, as it would reject negative sizes.
    if (vp.UpperLeftCorner.Y > vp.LowerRightCorner.Y)
        vp.UpperLeftCorner.Y = vp.LowerRightCorner.Y;
    if (vp.UpperLeftCorner.X > vp.LowerRightCorner.X)
        vp.UpperLeftCorner.X = vp.LowerRightCorner.X;
    if (vp.getWidth() > 0 && vp.getHeight() > 0)
        glViewport(vp.UpperLeftCorner.X, s32(target.Height) - vp.LowerRightCorner.Y, vp.getWidth(), vp.getHeight());
    viewport = vp;
}

void COpenGLDriver::setScissorRect(const core::rect<s32>& area)
{
    breakFrameReuse();
    // The y of the box counts from the bottom: with a screen height of 600 and a lower edge at 200
    // it starts at 400. The box has no effect until enableScissor turns the test on.
    glScissor(area.UpperLeftCorner.X, s32(screenSize.Height) - area.LowerRightCorner.Y, area.getWidth(),
              area.getHeight());
}

void COpenGLDriver::enableScissor(bool enable)
{
    breakFrameReuse();
    // Remembered because beginScene does not record a frame while the caller's scissor is on.
    userScissor = enable;
    if (enable)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

void COpenGLDriver::OnResize(const core::dimension2d<u32>& size)
{
    breakFrameReuse();
    NullVideoDriver::OnResize(size);
    // The viewport covers the whole new size, replacing an area set earlier by setViewPort, and
    // the 2D projection has to be worked out again.
    glViewport(0, 0, GLsizei(size.Width), GLsizei(size.Height));
    transformChanged = true;
}

// Returns a new image that the caller must drop, or null when the image or its pixels could not be
// had.
IImage* COpenGLDriver::createScreenShot()
{
    breakFrameReuse();
    IImage* image = createImage(ECF_R8G8B8, screenSize);
    if (!image)
        return nullptr;
    u8* pixels = image->getData();
    if (!pixels) {
        image->drop();
        return nullptr;
    }
    const GLsizei width = GLsizei(screenSize.Width);
    const GLsizei height = GLsizei(screenSize.Height);
    if (featureAvailable[EOGL_MESA_pack_invert]) {
        // The extension makes OpenGL write the top row first. The setting is global, so it is
        // reset at once to keep later reads from being inverted.
        glPixelStorei(GL_PACK_INVERT_MESA, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        glPixelStorei(GL_PACK_INVERT_MESA, 0);
    } else {
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
        // OpenGL hands the bottom row first.
        const u32 pitch = image->getPitch();
        core::array<u8> row;
        row.set_used(pitch);
        // Swaps rows from the outside inwards through one spare row. With 5 rows it exchanges 0
        // with 4 and 1 with 3, and the middle row stays.
        for (u32 top = 0, bottom = u32(height) - 1; top < bottom; ++top, --bottom) {
            std::memcpy(row.pointer(), pixels + top * pitch, pitch);
            std::memcpy(pixels + top * pitch, pixels + bottom * pitch, pitch);
            std::memcpy(pixels + bottom * pitch, row.pointer(), pitch);
        }
    }
    return image;
}

// ---------------------------------------------------------------------------
// lights, fog and clip planes

void COpenGLDriver::setAmbientLight(const video::SColorf& color)
{
    const GLfloat data[4] = {color.r, color.g, color.b, color.a};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, data);
}

void COpenGLDriver::deleteAllDynamicLights()
{
    // Switching off the whole range makes each hardware light free again for assignHardwareLight,
    // which takes a disabled light as an unused one.
    for (u32 i = 0; i < maxLights; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    requestedLights.clear();
    NullVideoDriver::deleteAllDynamicLights();
}

// The returned index is the light's place in requestedLights, which turnLightOn expects. A light
// that finds no free hardware light keeps its place in the list.
s32 COpenGLDriver::addDynamicLight(const SLight& light)
{
    NullVideoDriver::addDynamicLight(light);
    SRequestedLight requested;
    requested.lightData = light;
    requestedLights.push_back(requested);
    const u32 index = requestedLights.size() - 1;
    assignHardwareLight(index);
    return s32(index);
}

void COpenGLDriver::assignHardwareLight(u32 lightIndex, s32 hardwareLight)
{
    // OpenGL transforms light positions and directions by the modelview matrix in force when they
    // are set. An identity world matrix keeps an object's leftover transform from moving the
    // light.
    setTransform(ETS_WORLD, core::IdentityMatrix);

    // A negative number asks for a search. turnLightOn passes the light it has just freed instead,
    // which saves the search.
    if (hardwareLight < 0) {
        for (u32 i = 0; i < maxLights; ++i) {
            if (!glIsEnabled(GLenum(GL_LIGHT0 + i))) {
                hardwareLight = s32(i);
                break;
            }
        }
        // With the hardware lights used up, hardwareLightIndex is left alone, so the request goes
        // on waiting.
        if (hardwareLight < 0)
            return;
    }
    const GLenum id = GLenum(GL_LIGHT0 + hardwareLight);
    SRequestedLight& requested = requestedLights[lightIndex];
    const SLight& light = requested.lightData;
    GLfloat data[4];

    switch (light.type) {
    case ELT_SPOT:
        data[0] = light.direction.X;
        data[1] = light.direction.Y;
        data[2] = light.direction.Z;
        data[3] = 0.f;
        glLightfv(id, GL_SPOT_DIRECTION, data);
        data[0] = light.position.X;
        data[1] = light.position.Y;
        data[2] = light.position.Z;
        data[3] = 1.f;
        glLightfv(id, GL_POSITION, data);
        glLightf(id, GL_SPOT_EXPONENT, light.falloff);
        // OpenGL accepts a cutoff from 0 to 90 degrees, or exactly 180.
        glLightf(id, GL_SPOT_CUTOFF, light.outerCone);
        break;
    case ELT_DIRECTIONAL:
        // A fourth component of 0 makes this a direction towards the light, whereas
        // light.direction points the way the light travels. Light falling along (0, -1, 0) is
        // therefore passed as (0, 1, 0).
        data[0] = -light.direction.X;
        data[1] = -light.direction.Y;
        data[2] = -light.direction.Z;
        data[3] = 0.f;
        glLightfv(id, GL_POSITION, data);
        glLightf(id, GL_SPOT_EXPONENT, 0.f);
        glLightf(id, GL_SPOT_CUTOFF, 180.f);
        break;
    default:
        data[0] = light.position.X;
        data[1] = light.position.Y;
        data[2] = light.position.Z;
        data[3] = 1.f;
        glLightfv(id, GL_POSITION, data);
        // Exponent 0 and cutoff 180 mean no cone; they must be set because this hardware light may
        // have served as a spot before.
        glLightf(id, GL_SPOT_EXPONENT, 0.f);
        glLightf(id, GL_SPOT_CUTOFF, 180.f);
        break;
    }

    const video::SColorf* colors[3] = {&light.diffuseColor, &light.specularColor, &light.ambientColor};
    const GLenum names[3] = {GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT};
    for (u32 i = 0; i < 3; ++i) {
        data[0] = colors[i]->r;
        data[1] = colors[i]->g;
        data[2] = colors[i]->b;
        data[3] = colors[i]->a;
        glLightfv(id, names[i], data);
    }
    // The intensity is divided by X + Y * d + Z * d * d at distance d: with (1, 0.1, 0) a point 10
    // units away gets 1 / 2. OpenGL ignores this for directional lights.
    glLightf(id, GL_CONSTANT_ATTENUATION, light.attenuation.X);
    glLightf(id, GL_LINEAR_ATTENUATION, light.attenuation.Y);
    glLightf(id, GL_QUADRATIC_ATTENUATION, light.attenuation.Z);

    // Enabling also marks the hardware light as taken for the next search.
    glEnable(id);
    requested.hardwareLightIndex = hardwareLight;
}

// designEnabled holds the caller's wish, hardwareLightIndex the light in use or -1 for none. The
// two differ when more lights are wanted than the hardware has. An index outside the list is
// ignored.
void COpenGLDriver::turnLightOn(s32 lightIndex, bool turnOn)
{
    if (lightIndex < 0 || u32(lightIndex) >= requestedLights.size())
        return;
    SRequestedLight& requested = requestedLights[u32(lightIndex)];
    requested.designEnabled = turnOn;
    if (turnOn) {
        if (requested.hardwareLightIndex == -1)
            assignHardwareLight(u32(lightIndex));
        return;
    }
    // A light that was still waiting has nothing to give back; clearing its wish is enough.
    if (requested.hardwareLightIndex == -1)
        return;
    const s32 freed = requested.hardwareLightIndex;
    glDisable(GLenum(GL_LIGHT0 + freed));
    requested.hardwareLightIndex = -1;
    // The freed hardware light goes to the first waiting light in list order. With 8 hardware
    // lights and 9 requests, turning off light 2 lets light 8 take its place. The light just
    // turned off is passed over because its wish is already false.
    for (u32 i = 0; i < requestedLights.size(); ++i) {
        if (requestedLights[i].designEnabled && requestedLights[i].hardwareLightIndex == -1) {
            assignHardwareLight(i, freed);
            break;
        }
    }
}

void COpenGLDriver::setFog(video::SColor color, bool linear, f32 start, f32 end, f32 density, bool pixel, bool range)
{
    NullVideoDriver::setFog(color, linear, start, end, density, pixel, range);
    glFogf(GL_FOG_MODE, GLfloat(linear ? GL_LINEAR : GL_EXP));
    // Fog then follows each fragment's depth rather than a fog coordinate supplied with the
    // vertices.
    if (featureAvailable[EOGL_EXT_fog_coord])
        glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
    // Linear fog uses the start and end distances and exponential fog the density, so only the
    // values of the chosen mode are sent.
    if (linear) {
        glFogf(GL_FOG_START, start);
        glFogf(GL_FOG_END, end);
    } else {
        glFogf(GL_FOG_DENSITY, density);
    }
    glHint(GL_FOG_HINT, pixel ? GL_NICEST : GL_FASTEST);
    const video::SColorf c(color);
    const GLfloat data[4] = {c.r, c.g, c.b, c.a};
    glFogfv(GL_FOG_COLOR, data);
}

bool COpenGLDriver::setClipPlane(u32 index, const core::plane3df& plane, bool enable)
{
    if (index >= userClipPlanes.size())
        return false;
    // The plane is stored even when it is not enabled, and is then uploaded by the enableClipPlane
    // call that turns it on.
    userClipPlanes[index].plane = plane;
    // A plane that is on already takes the new equation at once.
    if (enable && userClipPlanes[index].enabled)
        uploadClipPlane(index);
    enableClipPlane(index, enable);
    return true;
}

void COpenGLDriver::enableClipPlane(u32 index, bool enable)
{
    if (index >= userClipPlanes.size())
        return;
    if (enable) {
        // The equation is uploaded on the change from off to on. For a plane already on,
        // setClipPlane does it before coming here, which avoids a second upload.
        if (!userClipPlanes[index].enabled) {
            uploadClipPlane(index);
            glEnable(GLenum(GL_CLIP_PLANE0 + index));
        }
    } else {
        glDisable(GLenum(GL_CLIP_PLANE0 + index));
    }
    userClipPlanes[index].enabled = enable;
}

void COpenGLDriver::uploadClipPlane(u32 index)
{
    const core::plane3df& plane = userClipPlanes[index].plane;
    // Points where Normal * p + D is at least 0 are kept: normal (0, 1, 0) with D = 0 keeps y >=
    // 0. OpenGL reads the equation through the modelview matrix in force at this call.
    const GLdouble equation[4] = {plane.Normal.X, plane.Normal.Y, plane.Normal.Z, plane.D};
    glClipPlane(GLenum(GL_CLIP_PLANE0 + index), equation);
}

// ---------------------------------------------------------------------------
// material renderer services and GPU programming services

void COpenGLDriver::setVertexShaderConstant(const f32* data, s32 startRegister, s32 count)
{
    breakFrameReuse();
    // count is in registers of four floats: with startRegister 5 and count 2, data[0] to data[3]
    // go to register 5 and data[4] to data[7] to register 6. Local parameters belong to the bound
    // program, so the vertex program must be bound first.
    for (s32 i = 0; i < count; ++i)
        callEntryPoint(entryPoints.glProgramLocalParameter4fvARB, GLenum(GL_VERTEX_PROGRAM_ARB),
                       GLuint(startRegister + i), data + 4 * i);
}

bool COpenGLDriver::setVertexShaderConstant(const char* constantName, const f32* floats, s32 count)
{
    // Shares the answer of the pixel version: the message is logged and the result is false.
    return setPixelShaderConstant(constantName, floats, count);
}

void COpenGLDriver::setPixelShaderConstant(const f32* data, s32 startRegister, s32 count)
{
    breakFrameReuse();
    // Same layout as for vertex constants, four floats a register, but for the fragment program
    // bound at the moment.
    for (s32 i = 0; i < count; ++i)
        callEntryPoint(entryPoints.glProgramLocalParameter4fvARB, GLenum(GL_FRAGMENT_PROGRAM_ARB),
                       GLuint(startRegister + i), data + 4 * i);
}

// Constants cannot be set by name on the driver itself, so this sets nothing and returns false;
// the arguments are unused.
bool COpenGLDriver::setPixelShaderConstant(const char*, const f32*, s32)
{
    logInfo("Error: Please call services->setPixelShaderConstant(), not VideoDriver->setPixelShaderConstant().");
    return false;
}

IVideoDriver* COpenGLDriver::getVideoDriver() { return this; }

s32 COpenGLDriver::addHighLevelShaderMaterial(const char* vertexProgram, const char*, EVertexShaderType,
                                              const char* pixelProgram, const char*, EPixelShaderType,
                                              IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                              s32 userData)
{
    // GLSL needs neither entry points nor compile targets.
    return addOpenGLSLShaderMaterial(this, vertexProgram, pixelProgram, callback, baseMaterial, userData);
}

s32 COpenGLDriver::addShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                     IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData)
{
    return addOpenGLShaderMaterial(this, vertexProgram, pixelProgram, callback, baseMaterial, userData);
}

} // namespace engine
