// NullVideoDriver, in sections:
//   construction and destruction
//   frame, features, transforms and render targets
//   textures and colour keys
//   drawing (counting only)
//   screen, fog, lights and texture creation flags
//   material renderer registry and material attributes
//   GPU programming services

#include "engine/video/NullVideoDriver.h"

#include "engine/core/IReadFile.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/Timer.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/IImage.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include <cstdio>
#include <vector>

namespace engine {

// ---------------------------------------------------------------------------
// construction and destruction

NullVideoDriver::NullVideoDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem)
    : fileSystem(fileSystem), quadBatch(nullptr),
      viewport(0, 0, params.width, params.height),
      screenSize(u32(params.width), u32(params.height)), colorDepth(params.bits)
{
    // Both calls run after the member initialisers have set textureCreationFlags to 0, so they
    // leave the mip map bit as the only one set. A virtual call made here reaches this class's
    // version even while a derived driver is being built.
    setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true);
    setTextureCreationFlag(ETCF_DISCARD_SOURCE_IMAGE, false);
    // featureEnabled has no initialiser in the class, so this loop gives it its first values:
    // every feature starts enabled and enableFeature can switch it off.
    for (u8& enabled : featureEnabled)
        enabled = 1;
    // The batch receives the driver while the derived part of a real driver is not constructed
    // yet, so at this point it can hold the pointer but must not count on overridden methods.
    quadBatch = new QuadBatch(this);
    if (fileSystem)
        fileSystem->grab();
}

NullVideoDriver::~NullVideoDriver()
{
    // Balances the grab in the constructor; both sides test for null because a driver may be made
    // without a file system.
    if (fileSystem)
        fileSystem->drop();
    // Needs no null test, unlike its neighbours: the constructor always makes the batch and no
    // method here replaces it.
    quadBatch->drop();
    if (timer)
        timer->drop();
    // Gives back the one reference the registry holds for each entry. Placeholder entries have no
    // renderer, hence the test. A renderer registered at two indices was grabbed twice and is
    // dropped twice here.
    for (u32 i = 0; i < materialRenderers.size(); ++i) {
        if (materialRenderers[i].renderer)
            materialRenderers[i].renderer->drop();
    }
    materialRenderers.clear();
    lights.clear();
}

void NullVideoDriver::setTimer(Timer* newTimer)
{
    // The new timer is grabbed before the old one is dropped, so handing in the timer already in
    // use cannot destroy it when the driver holds its last reference. Null detaches the timer, and
    // endScene then registers frames at time 0.
    if (newTimer)
        newTimer->grab();
    if (timer)
        timer->drop();
    timer = newTimer;
}

void NullVideoDriver::printVersion(bool debug) const
{
    // getName is virtual, so the line names the real driver only when this runs on a finished
    // object; called from the base constructor it would print this class's name for every driver.
    core::stringw message(L"Using renderer: ");
    message += getName();
    Logger::getLogger()->log(message, debug ? ELL_DEBUG : ELL_INFORMATION);
}

NullVideoDriver* createNullDriver(const DeviceCreationParameters& params, VirtualFileSystem* fileSystem, bool announce)
{
    NullVideoDriver* driver = new NullVideoDriver(params, fileSystem);
    driver->printVersion(!announce);
    // The registry is empty here and the types are registered in rising order from 0, so each
    // renderer lands at the index equal to its material type and no placeholders arise. A null
    // name makes addMaterialRenderer take the built-in type name.
    for (u32 type = 0; type < EMT_BUILT_IN_COUNT; ++type)
        driver->addAndDropMaterialRenderer(s32(type), new IMaterialRenderer());
    return driver;
}

// ---------------------------------------------------------------------------
// frame, features, transforms and render targets

bool NullVideoDriver::beginScene(bool, bool, video::SColor, const SExposedVideoData&, const core::rect<s32>*)
{
    // Starts the count of the frame. Primitives drawn after endScene and before the next
    // beginScene are wiped here and never reach the frame statistics.
    primitivesDrawn = 0;
    return true;
}

bool NullVideoDriver::endScene()
{
    // Hands the count gathered since beginScene to the counter, which getFPS and
    // getPrimitiveCountDrawn read. Those answers therefore change once a frame, here, and not
    // while the frame is being drawn.
    fpsCounter.registerFrame(timer ? timer->getRealTime() : 0, primitivesDrawn);
    return true;
}

bool NullVideoDriver::queryFeature(EVideoDriverFeature) const { return false; }

void NullVideoDriver::enableFeature(EVideoDriverFeature feature, bool enabled)
{
    // The cast turns a negative value into a very large one, so a single comparison keeps both
    // ends within the table. An unknown feature is ignored. The stored switch does not affect this
    // class's queryFeature, which answers false regardless.
    if (u32(feature) < EVDF_COUNT)
        featureEnabled[feature] = enabled ? 1 : 0;
}

bool NullVideoDriver::setRenderMode3D() { return false; }

bool NullVideoDriver::setRenderMode2D() { return false; }

// Stores nothing, so in this driver getTransform keeps returning the matrices as they were
// constructed; a driver that needs transforms overrides this and fills the table.
void NullVideoDriver::setTransform(ETransformationState, const core::matrix4&) {}

const core::matrix4& NullVideoDriver::getTransform(ETransformationState state) const
{
    // An unknown state reads the world transform rather than beyond the table.
    return transforms[u32(state) < ETS_COUNT ? state : ETS_WORLD];
}

void NullVideoDriver::setMaterial(const SMaterial&) {}

bool NullVideoDriver::setRenderTarget(ERenderTarget target, bool clearTarget, bool clearZBuffer, video::SColor color)
{
    if (target != ERT_FRAME_BUFFER)
        return false;
    // The frame buffer is expressed as a null texture and passed to the virtual texture overload,
    // so a driver that overrides that overload serves both forms. In this class the overload
    // answers false, and so does this call.
    return setRenderTarget(static_cast<ITexture*>(nullptr), clearTarget, clearZBuffer, color);
}

bool NullVideoDriver::setRenderTarget(ITexture*, bool, bool, video::SColor) { return false; }

void NullVideoDriver::setViewPort(const core::rect<s32>&) {}

const core::rect<s32>& NullVideoDriver::getViewPort() const { return viewport; }

bool NullVideoDriver::checkPrimitiveCount(u32 count) const
{
    // The limit is asked through the virtual method, so each driver is checked against its own.
    // With a limit of 65535, a count of 65535 passes and 65536 is refused. This class's own limit
    // is the largest u32, which no count can exceed.
    const u32 maximum = getMaximalPrimitiveCount();
    if (count <= maximum)
        return true;
    char message[128];
    std::snprintf(message, sizeof(message), "Could not draw triangles, too many primitives(%u), maxium is %u.",
                  count, maximum);
    logError(message);
    return false;
}

// ---------------------------------------------------------------------------
// textures and colour keys

ITexture* NullVideoDriver::addTexture(IImage* image)
{
    if (!image)
        return nullptr;
    // The texture is made by a virtual method, so a driver that overrides
    // createDeviceDependentTexture gets both addTexture forms working. The image stays the
    // caller's; no reference is dropped here.
    return createDeviceDependentTexture(image);
}

ITexture* NullVideoDriver::addTexture(const core::dimension2d<u32>& size, EColorFormat format)
{
    IImage* image = createImage(format, size);
    if (!image)
        return nullptr;
    ITexture* texture = createDeviceDependentTexture(image);
    // The image served only as the source of the texture, so the reference from createImage is
    // given back whether or not a texture was made.
    image->drop();
    return texture;
}

ITexture* NullVideoDriver::addRenderTargetTexture(const core::dimension2d<u32>&, EColorFormat) { return nullptr; }

ITexture* NullVideoDriver::createDeviceDependentTexture(IImage*) { return nullptr; }

namespace {

const char* const UnsupportedColorKeyFormat = "Error: Unsupported texture color format for making color key channel.";
const char* const ColorKeyLockFailed = "Could not lock texture for making color key channel.";

bool isColorKeyFormat(EColorFormat format) { return format == ECF_A1R5G5B5 || format == ECF_A8R8G8B8; }

// Makes every pixel of the key transparent and every other one opaque.
// pixels is the locked texture.
void applyColorKey(ITexture* texture, void* pixels, u32 key)
{
    // The loops run over pitch bytes of each row, not over the width, so padding at the end of a
    // row is rewritten as well. The texture must be locked and in one of the two formats
    // isColorKeyFormat accepts, because the else branch treats everything else as 16-bit pixels.
    const u32 pitch = texture->getPitch();
    const u32 height = texture->getSize().Height;
    u8* row = static_cast<u8*>(pixels);
    if (texture->getColorFormat() == ECF_A8R8G8B8) {
        // Setting the alpha bits on both sides makes the comparison one of colour alone. With the
        // key 0x00FF00FF, a pixel 0x80FF00FF becomes 0xFFFF00FF, matches and is written as 0,
        // while 0x40102030 does not match and is written as 0xFF102030.
        const u32 opaqueKey = key | 0xFF000000u;
        for (u32 y = 0; y < height; ++y, row += pitch) {
            u32* p = reinterpret_cast<u32*>(row);
            for (u32 x = 0; x < pitch / 4; ++x) {
                const u32 c = p[x] | 0xFF000000u;
                p[x] = c == opaqueKey ? 0 : c;
            }
        }
    } else {
        // The same comparison with the single alpha bit of A1R5G5B5: a key of 0x7C1F becomes
        // 0xFC1F, so pixels 0x7C1F and 0xFC1F both turn into 0. A matching pixel loses its colour
        // along with its alpha.
        const u16 opaqueKey = u16(key | 0x8000);
        for (u32 y = 0; y < height; ++y, row += pitch) {
            u16* p = reinterpret_cast<u16*>(row);
            for (u32 x = 0; x < pitch / 2; ++x) {
                const u16 c = u16(p[x] | 0x8000);
                p[x] = c == opaqueKey ? 0 : c;
            }
        }
    }
}

} // namespace

void NullVideoDriver::makeColorKeyTexture(ITexture* texture, video::SColor keyColor)
{
    if (!texture)
        return;
    // The format is checked before the lock, so this refusal leaves no texture locked. From a
    // successful lock onwards there is a single path, and it ends in unlock.
    const EColorFormat format = texture->getColorFormat();
    if (!isColorKeyFormat(format)) {
        logError(UnsupportedColorKeyFormat);
        return;
    }
    void* pixels = texture->lock(false);
    if (!pixels) {
        logError(ColorKeyLockFailed);
        return;
    }
    // The key has to be in the texture's own format before pixels are compared, so a 16-bit
    // texture gets the colour reduced to 5 bits a channel. Different 32-bit colours can then
    // become the same key.
    const u32 key = format == ECF_A8R8G8B8 ? keyColor.color : colorToA1R5G5B5(keyColor.color);
    applyColorKey(texture, pixels, key);
    texture->unlock();
}

void NullVideoDriver::makeColorKeyTexture(ITexture* texture, core::vector2d<s32> keyPixelPosition)
{
    if (!texture)
        return;
    const EColorFormat format = texture->getColorFormat();
    if (!isColorKeyFormat(format)) {
        logError(UnsupportedColorKeyFormat);
        return;
    }
    const core::dimension2d<u32>& size = texture->getSize();
    // The position is a pixel index from 0 to width - 1 and height - 1. Without this test the key
    // would be read from outside the locked memory.
    if (keyPixelPosition.X < 0 || keyPixelPosition.Y < 0 || u32(keyPixelPosition.X) >= size.Width ||
        u32(keyPixelPosition.Y) >= size.Height) {
        logError("Could not make color key channel: the key pixel lies outside the texture.");
        return;
    }
    void* pixels = texture->lock(false);
    if (!pixels) {
        logError(ColorKeyLockFailed);
        return;
    }
    // Rows are found in bytes and columns in pixels: in a 32-bit texture with a pitch of 64,
    // position (3, 2) is at byte 2 * 64 + 3 * 4 = 140. The key is copied out before applyColorKey
    // starts, since that overwrites the key pixel too.
    const u8* row = static_cast<const u8*>(pixels) + u32(keyPixelPosition.Y) * texture->getPitch();
    const u32 key = format == ECF_A8R8G8B8 ? reinterpret_cast<const u32*>(row)[keyPixelPosition.X]
                                           : reinterpret_cast<const u16*>(row)[keyPixelPosition.X];
    applyColorKey(texture, pixels, key);
    texture->unlock();
}

IImage* NullVideoDriver::createImageFromData(EColorFormat format, const core::dimension2d<u32>& size, void* data,
                                             bool ownForeignMemory, bool deleteMemory)
{
    return createImage(format, size, data, ownForeignMemory, deleteMemory);
}

IImage* NullVideoDriver::createScreenShot() { return nullptr; }

EColorFormat NullVideoDriver::getBestColorFormat(EColorFormat format) const
{
    // Alpha is removed first and the depth rule then works on the result. With no alpha and always
    // 16 bit, A8R8G8B8 becomes R8G8B8 here and R5G6B5 below, not the A4R4G4B4 it would give with
    // always 16 bit alone.
    if (textureCreationFlags & ETCF_NO_ALPHA_CHANNEL) {
        switch (format) {
        case ECF_A1R5G5B5:
        case ECF_A4R4G4B4:
            format = ECF_R5G6B5;
            break;
        case ECF_A8R8G8B8:
            format = ECF_R8G8B8;
            break;
        default:
            break;
        }
    }
    const bool always16 = (textureCreationFlags & ETCF_ALWAYS_16_BIT) != 0;
    const bool always32 = (textureCreationFlags & ETCF_ALWAYS_32_BIT) != 0;
    // At most one of the two depth flags is set, because setTextureCreationFlag clears both before
    // setting either. The 16-bit formats thus only need to look at always32 and the larger ones
    // only at always16. R8G8B8 stays at 24 bits under always32, and an unknown format becomes
    // A8R8G8B8.
    switch (format) {
    case ECF_A1R5G5B5:
        return always32 ? ECF_A8R8G8B8 : ECF_A1R5G5B5;
    case ECF_A4R4G4B4:
        return always32 ? ECF_A8R8G8B8 : ECF_A4R4G4B4;
    case ECF_R5G6B5:
        return always32 ? ECF_A8R8G8B8 : ECF_R5G6B5;
    case ECF_R8G8B8:
        return always16 ? ECF_R5G6B5 : ECF_R8G8B8;
    case ECF_A8R8G8B8:
        return always16 ? ECF_A4R4G4B4 : ECF_A8R8G8B8;
    default:
        return ECF_A8R8G8B8;
    }
}

// ---------------------------------------------------------------------------
// drawing (counting only)

void NullVideoDriver::drawVertexPrimitiveList(const void*, u32, const void*, u32 primitiveCount, EVertexType,
                                              EIndexType, EPrimitiveType)
{
    // Counts what the caller claims to draw, without looking at the vertices or indices, so null
    // pointers do no harm here. The 2D methods of this class leave the counter alone.
    primitivesDrawn += primitiveCount;
}

void NullVideoDriver::draw2DVertexPrimitiveList(const void*, u32, const void*, u32, EVertexType, EIndexType,
                                                EPrimitiveType)
{
}

void NullVideoDriver::draw2DImage(const ITexture*, const core::rect<s32>&, const core::rect<s32>&,
                                  const core::rect<s32>*, const video::SColor*, bool)
{
}

void NullVideoDriver::draw2DImage(const ITexture*, const core::vector2d<s32>&, const core::rect<s32>&,
                                  const core::rect<s32>*, video::SColor, bool)
{
}

void NullVideoDriver::draw2DRectangle(const core::rect<s32>&, video::SColor, video::SColor, video::SColor,
                                      video::SColor, const core::rect<s32>*)
{
}

void NullVideoDriver::draw2DLine(const core::vector2d<s32>&, const core::vector2d<s32>&, video::SColor) {}

void NullVideoDriver::drawPixel(u32, u32, video::SColor) {}

void NullVideoDriver::drawStencilShadowVolume(const core::vector3df*, s32, bool) {}

void NullVideoDriver::drawStencilShadow(bool, video::SColor, video::SColor, video::SColor, video::SColor) {}

void NullVideoDriver::clearZBuffer() {}

bool NullVideoDriver::setClipPlane(u32, const core::plane3df&, bool) { return false; }

void NullVideoDriver::enableClipPlane(u32, bool) {}

void NullVideoDriver::setScissorRect(const core::rect<s32>&) {}

void NullVideoDriver::enableScissor(bool) {}

void NullVideoDriver::setAmbientLight(const video::SColorf&) {}

// ---------------------------------------------------------------------------
// screen, fog, lights and texture creation flags

void NullVideoDriver::setFog(video::SColor color, bool linear, f32 start, f32 end, f32 density, bool pixel,
                             bool range)
{
    fogColor = color;
    linearFog = linear;
    fogStart = start;
    fogEnd = end;
    fogDensity = density;
    pixelFog = pixel;
    rangeFog = range;
}

const core::dimension2d<u32>& NullVideoDriver::getScreenSize() const { return screenSize; }

u32 NullVideoDriver::getColorDepth() const { return colorDepth; }

EColorFormat NullVideoDriver::getColorFormat() const { return ECF_R5G6B5; }

const core::dimension2d<u32>& NullVideoDriver::getCurrentRenderTargetSize() const { return screenSize; }

s32 NullVideoDriver::getFPS() const { return fpsCounter.getFPS(); }

u32 NullVideoDriver::getPrimitiveCountDrawn(u32 mode) const
{
    // All three figures come from the counter filled by endScene, so primitives of the unfinished
    // frame are not included. Any other mode reads as 0.
    switch (mode) {
    case 0:
        return fpsCounter.getPrimitive();
    case 1:
        return fpsCounter.getPrimitiveAverage();
    case 2:
        return fpsCounter.getPrimitiveTotal();
    default:
        return 0;
    }
}

void NullVideoDriver::OnResize(const core::dimension2d<u32>& size)
{
    // The viewport follows the resize only while it covers the whole old screen, so the comparison
    // must come before screenSize is overwritten. From 800 x 600 to 1024 x 768, a viewport of (0,
    // 0, 800, 600) grows to the new size, while (0, 0, 400, 600) stays as it was.
    if (viewport == core::rect<s32>(0, 0, s32(screenSize.Width), s32(screenSize.Height)))
        viewport = core::rect<s32>(0, 0, s32(size.Width), s32(size.Height));
    screenSize = size;
}

void NullVideoDriver::deleteAllDynamicLights() { lights.clear(); }

s32 NullVideoDriver::addDynamicLight(const SLight& light)
{
    lights.push_back(light);
    // The index stays valid until deleteAllDynamicLights, since lights are otherwise only
    // appended. The maximum of 0 reported by getMaximalDynamicLightAmount is not enforced: lights
    // are stored all the same.
    return s32(lights.size() - 1);
}

u32 NullVideoDriver::getMaximalDynamicLightAmount() const { return 0; }

u32 NullVideoDriver::getDynamicLightCount() const { return lights.size(); }

void NullVideoDriver::turnLightOn(s32, bool) {}

const SLight* NullVideoDriver::getDynamicLight(u32 index) const
{
    // The pointer leads into the light array itself, so it should not be kept across a later
    // addDynamicLight or deleteAllDynamicLights.
    return index < lights.size() ? &lights[index] : nullptr;
}

const wchar_t* NullVideoDriver::getName() const { return L"Null Device"; }

u32 NullVideoDriver::getMaximalPrimitiveCount() const { return 0xFFFFFFFF; }

u32 NullVideoDriver::setTextureCreationFlag(ETextureCreationFlag flag, bool enabled)
{
    // Always 16 and always 32 bit exclude each other.
    if (enabled && (flag == ETCF_ALWAYS_16_BIT || flag == ETCF_ALWAYS_32_BIT)) {
        // These calls pass false and so do not come back into this branch. By the flag values 1, 2
        // and 8, a set of 10 (always 32 bit, no alpha) first becomes 8 and then 9 when always 16
        // bit is enabled. Disabling one depth flag does not enable the other.
        setTextureCreationFlag(ETCF_ALWAYS_16_BIT, false);
        setTextureCreationFlag(ETCF_ALWAYS_32_BIT, false);
    }
    if (enabled)
        textureCreationFlags |= u32(flag);
    else
        textureCreationFlags &= ~u32(flag);
    return textureCreationFlags;
}

bool NullVideoDriver::getTextureCreationFlag(ETextureCreationFlag flag) const
{
    return (textureCreationFlags & u32(flag)) != 0;
}

const SExposedVideoData& NullVideoDriver::getExposedVideoData() const { return exposedVideoData; }

EDriverType NullVideoDriver::getDriverType() const { return EDT_NULL; }

// Null although the class implements the interface, so callers have to test the answer before they
// ask for shader materials.
IGPUProgrammingServices* NullVideoDriver::getGPUProgrammingServices() { return nullptr; }

// The batch is returned without a grab; it belongs to the driver and a caller must not drop it.
QuadBatch* NullVideoDriver::getQuadBatch() { return quadBatch; }

core::stringc NullVideoDriver::getVendorInfo() const { return "Not available on this driver."; }

u32 NullVideoDriver::getMaxTextureSize() const { return maxTextureSize; }

// ---------------------------------------------------------------------------
// material renderer registry and material attributes

s32 NullVideoDriver::addMaterialRenderer(s32 index, IMaterialRenderer* renderer, const char* name)
{
    // Refused before the registry is touched, so a null renderer neither creates placeholders nor
    // clears an existing entry.
    if (!renderer)
        return -1;
    // The registry has no entry below 0: such a renderer goes after the last.
    const u32 slot = index < 0 ? materialRenderers.size() : u32(index);
    // Without a name the entry is called after the built-in type of the final slot, or gets an
    // empty name where the slot has no built-in type.
    const char* entryName = name;
    if (!entryName) {
        const char* typeName = getBuiltInMaterialTypeName(slot);
        entryName = typeName ? typeName : "";
    }
    // Grows the registry until the slot exists. With 26 entries and index 30, five placeholders
    // are added at 26 to 30; the last is filled in below and 26 to 29 keep the name "null" and no
    // renderer.
    while (materialRenderers.size() < slot + 1) {
        SMaterialRendererEntry placeholder;
        placeholder.name = "null";
        materialRenderers.push_back(placeholder);
    }
    // The reference is taken only after the growth above, because adding entries may move the ones
    // already there.
    SMaterialRendererEntry& entry = materialRenderers[slot];
    // Grabbing before dropping lets the same renderer be registered again at its own index: in the
    // other order its last reference could go before it is stored.
    renderer->grab();
    if (entry.renderer)
        entry.renderer->drop();
    entry.renderer = renderer;
    entry.name = entryName;
    return s32(slot);
}

s32 NullVideoDriver::addAndDropMaterialRenderer(s32 index, IMaterialRenderer* renderer)
{
    // The registry takes its own reference, after which the caller's is dropped, so a freshly
    // created renderer is left owned by the registry alone. A null renderer gives -1 and nothing
    // to drop.
    const s32 result = addMaterialRenderer(index, renderer, nullptr);
    if (renderer)
        renderer->drop();
    return result;
}

IMaterialRenderer* NullVideoDriver::getMaterialRenderer(u32 index) const
{
    // Null has two meanings here: an index beyond the end, or a placeholder.
    // getMaterialRendererName tells them apart, as a placeholder still has a name.
    return index < materialRenderers.size() ? materialRenderers[index].renderer : nullptr;
}

u32 NullVideoDriver::getMaterialRendererCount() const { return materialRenderers.size(); }

const char* NullVideoDriver::getMaterialRendererName(u32 index) const
{
    return index < materialRenderers.size() ? materialRenderers[index].name.c_str() : nullptr;
}

void NullVideoDriver::setMaterialRendererName(s32 index, const char* name)
{
    // Negative indices fall under the first test, so the cast in the second is only reached with a
    // positive value. A refused index is ignored without a message.
    if (index < s32(EMT_BUILT_IN_COUNT) || u32(index) >= materialRenderers.size())
        return;
    materialRenderers[u32(index)].name = name ? name : "";
}

Properties* NullVideoDriver::createAttributesFromMaterial(const SMaterial&) { return new Properties(nullptr); }

void NullVideoDriver::fillMaterialStructureFromAttributes(SMaterial&, Properties*) {}

// ---------------------------------------------------------------------------
// GPU programming services

namespace {

// The whole file as a zero-terminated text; empty (just the terminator) for
// a null file.
std::vector<char> readWholeFile(IReadFile* file)
{
    // The file is read from its start wherever its position was. A short read cuts the text to
    // what arrived and a failed one leaves it empty: with a size of 10 and 7 bytes read, the
    // result is 8 bytes, terminator included.
    std::vector<char> text;
    if (file) {
        const s32 size = file->getSize();
        if (size > 0) {
            text.resize(size_t(size));
            file->seek(0);
            const s32 read = file->read(text.data(), u32(size));
            text.resize(size_t(read > 0 ? read : 0));
        }
    }
    text.push_back('\0');
    return text;
}

} // namespace

bool NullVideoDriver::openProgramFile(const core::stringw& name, const char* stageMessage, IReadFile*& file) const
{
    // Cleared first so that the caller can test and drop the pointer after any outcome. An empty
    // name counts as success because a material may leave out one of its two programs.
    file = nullptr;
    if (name.size() == 0)
        return true;
    // Without a file system the pointer stays null, so a name that is not empty ends in the
    // warning and false, just like a file that cannot be opened.
    if (fileSystem)
        file = fileSystem->createAndOpenFile(name);
    if (file)
        return true;
    core::stringw message(stageMessage);
    message += name;
    logWarning(message);
    return false;
}

s32 NullVideoDriver::addHighLevelShaderMaterial(const char*, const char*, EVertexShaderType, const char*,
                                                const char*, EPixelShaderType, IShaderConstantSetCallBack*,
                                                EMaterialType, s32)
{
    logInfo("High level shader materials not available (yet) in this driver, sorry");
    return -1;
}

s32 NullVideoDriver::addHighLevelShaderMaterial(IReadFile* vertexProgram, const char* vertexEntryPoint,
                                                EVertexShaderType vertexTarget, IReadFile* pixelProgram,
                                                const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                                IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                                s32 userData)
{
    // The texts live only until this method returns, so a text form that needs the source later
    // must copy it. A program without a file is passed on as null, not as empty text, which lets
    // the text form tell a missing program from an empty file.
    const std::vector<char> vertexText = readWholeFile(vertexProgram);
    const std::vector<char> pixelText = readWholeFile(pixelProgram);
    return addHighLevelShaderMaterial(vertexProgram ? vertexText.data() : nullptr, vertexEntryPoint, vertexTarget,
                                      pixelProgram ? pixelText.data() : nullptr, pixelEntryPoint, pixelTarget,
                                      callback, baseMaterial, userData);
}

s32 NullVideoDriver::addHighLevelShaderMaterialFromFiles(const core::stringw& vertexProgramFileName,
                                                         const char* vertexEntryPoint, EVertexShaderType vertexTarget,
                                                         const core::stringw& pixelProgramFileName,
                                                         const char* pixelEntryPoint, EPixelShaderType pixelTarget,
                                                         IShaderConstantSetCallBack* callback,
                                                         EMaterialType baseMaterial, s32 userData)
{
    IReadFile* vertexFile = nullptr;
    IReadFile* pixelFile = nullptr;
    s32 result = -1;
    // When the vertex program fails to open, the pixel program is not tried and its pointer stays
    // null. When only the pixel program fails, the vertex file is already open, which is why both
    // drops below run on every path and test for null.
    if (openProgramFile(vertexProgramFileName, "Could not open vertex shader program file: ", vertexFile) &&
        openProgramFile(pixelProgramFileName, "Could not open pixel shader program file: ", pixelFile)) {
        result = addHighLevelShaderMaterial(vertexFile, vertexEntryPoint, vertexTarget, pixelFile, pixelEntryPoint,
                                            pixelTarget, callback, baseMaterial, userData);
    }
    if (vertexFile)
        vertexFile->drop();
    if (pixelFile)
        pixelFile->drop();
    return result;
}

s32 NullVideoDriver::addShaderMaterial(const char*, const char*, IShaderConstantSetCallBack*, EMaterialType, s32)
{
    logInfo("Shader materials not implemented yet in this driver, sorry.");
    return -1;
}

s32 NullVideoDriver::addShaderMaterialFromFiles(const core::stringw& vertexProgramFileName,
                                                const core::stringw& pixelProgramFileName,
                                                IShaderConstantSetCallBack* callback, EMaterialType baseMaterial,
                                                s32 userData)
{
    IReadFile* vertexFile = nullptr;
    IReadFile* pixelFile = nullptr;
    s32 result = -1;
    if (openProgramFile(vertexProgramFileName, "Could not open vertex shader program file: ", vertexFile) &&
        openProgramFile(pixelProgramFileName, "Could not open pixel shader program file: ", pixelFile)) {
        // The IReadFile arguments select the overload that reads the files, which in turn calls
        // the virtual text form. The programs are fully read by the time it returns, so both files
        // can be dropped straight after.
        result = addShaderMaterial(vertexFile, pixelFile, callback, baseMaterial, userData);
    }
    if (vertexFile)
        vertexFile->drop();
    if (pixelFile)
        pixelFile->drop();
    return result;
}

s32 NullVideoDriver::addShaderMaterial(IReadFile* vertexProgram, IReadFile* pixelProgram,
                                       IShaderConstantSetCallBack* callback, EMaterialType baseMaterial, s32 userData)
{
    // Both buffers are named locals because the pointers passed below lead into them and must stay
    // valid for the whole call.
    const std::vector<char> vertexText = readWholeFile(vertexProgram);
    const std::vector<char> pixelText = readWholeFile(pixelProgram);
    return addShaderMaterial(vertexProgram ? vertexText.data() : nullptr, pixelProgram ? pixelText.data() : nullptr,
                             callback, baseMaterial, userData);
}

} // namespace engine
