#include "engine/video/NullVideoDriver.h"

#include "engine/core/IReadFile.h"
#include "engine/core/Properties.h"
#include "engine/core/Timer.h"
#include "engine/core/TimerClock.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/Image.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/IMaterialRenderer.h"
#include "engine/video/QuadBatch.h"

#include "support/LogCapture.h"
#include "support/MemoryTexture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

using namespace engine;
using enginetest::LogCapture;
using enginetest::MemoryTexture;

namespace {

DeviceCreationParameters parameters(s32 width = 1024, s32 height = 768, u32 bits = 32)
{
    DeviceCreationParameters params;
    params.width = width;
    params.height = height;
    params.bits = bits;
    return params;
}

// A driver that shows its bookkeeping and counts what reaches the hooks a
// real driver overrides.
class ProbeDriver : public NullVideoDriver {
public:
    using NullVideoDriver::addHighLevelShaderMaterial;
    using NullVideoDriver::addShaderMaterial;

    explicit ProbeDriver(const DeviceCreationParameters& params = parameters(), VirtualFileSystem* fs = nullptr)
        : NullVideoDriver(params, fs)
    {
    }

    ITexture* createDeviceDependentTexture(IImage* image) override
    {
        ++texturesMade;
        lastImageFormat = image->getColorFormat();
        lastImageSize = image->getDimension();
        return new MemoryTexture(image);
    }
    u32 getMaximalPrimitiveCount() const override { return primitiveLimit; }

    // The text forms record what the file forms hand them.
    s32 addShaderMaterial(const char* vertexProgram, const char* pixelProgram, IShaderConstantSetCallBack*,
                          EMaterialType, s32 userData) override
    {
        receivedVertex = vertexProgram ? vertexProgram : "<none>";
        receivedPixel = pixelProgram ? pixelProgram : "<none>";
        receivedUserData = userData;
        return 40;
    }
    s32 addHighLevelShaderMaterial(const char* vertexProgram, const char*, EVertexShaderType,
                                   const char* pixelProgram, const char*, EPixelShaderType,
                                   IShaderConstantSetCallBack*, EMaterialType, s32 userData) override
    {
        receivedVertex = vertexProgram ? vertexProgram : "<none>";
        receivedPixel = pixelProgram ? pixelProgram : "<none>";
        receivedUserData = userData;
        return 41;
    }

    using NullVideoDriver::featureEnabled;
    using NullVideoDriver::fogColor;
    using NullVideoDriver::fogDensity;
    using NullVideoDriver::fogEnd;
    using NullVideoDriver::fogStart;
    using NullVideoDriver::linearFog;
    using NullVideoDriver::pixelFog;
    using NullVideoDriver::rangeFog;
    using NullVideoDriver::transformChanged;
    using NullVideoDriver::viewport;

    int texturesMade = 0;
    s32 lastImageFormat = -1;
    core::dimension2d<u32> lastImageSize;
    u32 primitiveLimit = 0xFFFFFFFF;
    std::string receivedVertex;
    std::string receivedPixel;
    s32 receivedUserData = 0;
};

// A clock the test moves by hand.
struct FakeClock {
    static u32 now;
    static bool queryFrequency(s64*) { return false; }
    static bool readCounter(s64*, bool) { return false; }
    static u32 readTickCount() { return now; }
};
u32 FakeClock::now = 0;
const TimerClockFunctions fakeClock = {&FakeClock::queryFrequency, &FakeClock::readCounter,
                                       &FakeClock::readTickCount};

// createNullDriver with its renderer log kept off the test output.
RefPtr<NullVideoDriver> makeNullDriver(const DeviceCreationParameters& params = parameters())
{
    LogCapture log;
    return RefPtr<NullVideoDriver>(createNullDriver(params, nullptr));
}

CImage* makeImage(s32 format, u32 width, u32 height)
{
    return new CImage(ContentId(), format, core::dimension2d<u32>(width, height));
}

} // namespace

TEST(NullVideoDriver, NewDriverReportsItsDefaults)
{
    LogCapture log;
    RefPtr<NullVideoDriver> driver(createNullDriver(parameters(640, 480, 16), nullptr));
    EXPECT_TRUE(log.contains("INF: Using renderer: Null Device")) << "creation logs the renderer at level 1";

    ASSERT_EQ(driver->getMaterialRendererCount(), 26u) << "one renderer per built-in material type";
    for (u32 type = 0; type < 26; ++type) {
        EXPECT_STREQ(driver->getMaterialRendererName(type), getBuiltInMaterialTypeName(type))
            << "renderer " << type << " carries the type's name";
        EXPECT_NE(driver->getMaterialRenderer(type), nullptr) << "renderer " << type << " exists";
    }
    EXPECT_EQ(driver->getMaterialRenderer(26), nullptr) << "no renderer beyond the registry";
    EXPECT_EQ(driver->getMaterialRendererName(26), nullptr) << "no name beyond the registry";

    EXPECT_STREQ(driver->getName(), L"Null Device");
    EXPECT_EQ(driver->getFPS(), 60) << "the frame rate is 60 until the first measurement";
    EXPECT_EQ(driver->getDriverType(), EDT_NULL);
    EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(640, 480)) << "screen size from the parameters";
    EXPECT_EQ(driver->getCurrentRenderTargetSize(), core::dimension2d<u32>(640, 480));
    EXPECT_EQ(driver->getViewPort(), core::rect<s32>(0, 0, 640, 480)) << "the viewport covers the screen";
    EXPECT_EQ(driver->getColorDepth(), 16u) << "depth from the parameters";
    EXPECT_EQ(driver->getColorFormat(), ECF_R5G6B5);
    EXPECT_EQ(driver->getMaxTextureSize(), 0u);
    EXPECT_EQ(driver->getMaximalPrimitiveCount(), 0xFFFFFFFFu);
    EXPECT_EQ(driver->getMaximalDynamicLightAmount(), 0u);
    EXPECT_EQ(driver->getVendorInfo(), core::stringc("Not available on this driver."));
    EXPECT_TRUE(driver->getTextureCreationFlag(ETCF_CREATE_MIP_MAPS)) << "a new driver creates mip maps";
    EXPECT_FALSE(driver->getTextureCreationFlag(ETCF_DISCARD_SOURCE_IMAGE)) << "and keeps source images";
    EXPECT_EQ(driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, true), u32(ETCF_CREATE_MIP_MAPS))
        << "flag 4 is the only one set";
    for (u32 state = 0; state < ETS_COUNT; ++state)
        EXPECT_TRUE(driver->getTransform(ETransformationState(state)).isIdentity())
            << "transform " << state << " starts as the identity";
    for (void* handle : driver->getExposedVideoData().handles)
        EXPECT_EQ(handle, nullptr) << "the Null driver exposes no handles";
    EXPECT_NE(driver->getQuadBatch(), nullptr) << "the driver owns a quad batch";
    EXPECT_EQ(driver->getGPUProgrammingServices(), nullptr) << "the Null driver offers no shader services";
}

TEST(NullVideoDriver, ConstructedDriverStartsWithEmptyRegistryAndAllFeaturesOn)
{
    LogCapture log;
    RefPtr<ProbeDriver> driver(new ProbeDriver());
    EXPECT_EQ(log.text(), "") << "the base constructor leaves the renderer log to the concrete driver";
    EXPECT_EQ(driver->getMaterialRendererCount(), 0u) << "the base constructor registers no renderer";
    EXPECT_TRUE(driver->transformChanged) << "transforms count as changed at first";
    for (u32 id = 0; id < EVDF_COUNT; ++id)
        EXPECT_EQ(driver->featureEnabled[id], 1) << "feature " << id << " starts enabled";

    driver->enableFeature(EVDF_BILINEAR_FILTER, false);
    EXPECT_EQ(driver->featureEnabled[EVDF_BILINEAR_FILTER], 0) << "a feature can be switched off";
    driver->enableFeature(EVideoDriverFeature(26), false);
    for (u32 id = 0; id < EVDF_COUNT; ++id)
        EXPECT_EQ(driver->featureEnabled[id], id == EVDF_BILINEAR_FILTER ? 0 : 1)
            << "feature id 26 changes nothing";
    EXPECT_FALSE(driver->queryFeature(EVDF_RENDER_TO_TARGET)) << "the Null driver supports no feature";
}

TEST(NullVideoDriver, RegistryFillsGapsWithPlaceholders)
{
    RefPtr<ProbeDriver> driver(new ProbeDriver());
    IMaterialRenderer* renderer = new IMaterialRenderer();
    EXPECT_EQ(driver->addMaterialRenderer(0, renderer, nullptr), 0);
    EXPECT_EQ(driver->addMaterialRenderer(1, renderer, nullptr), 1);
    EXPECT_EQ(driver->addMaterialRenderer(9, renderer, nullptr), 9);
    EXPECT_EQ(renderer->getReferenceCount(), 4) << "each registration grabs the renderer";

    ASSERT_EQ(driver->getMaterialRendererCount(), 10u);
    EXPECT_STREQ(driver->getMaterialRendererName(1), "solid_2layer");
    for (u32 i = 2; i <= 8; ++i) {
        EXPECT_STREQ(driver->getMaterialRendererName(i), "null") << "entry " << i << " is a placeholder";
        EXPECT_EQ(driver->getMaterialRenderer(i), nullptr) << "placeholder " << i << " has no renderer";
    }
    EXPECT_STREQ(driver->getMaterialRendererName(9), "detail_map") << "a registration without name takes the type name";
    EXPECT_EQ(driver->getMaterialRenderer(9), renderer);

    EXPECT_EQ(driver->addMaterialRenderer(3, nullptr, "x"), -1) << "a null renderer is refused";
    EXPECT_STREQ(driver->getMaterialRendererName(3), "null") << "a refused registration changes nothing";

    IMaterialRenderer* replacement = new IMaterialRenderer();
    EXPECT_EQ(driver->addAndDropMaterialRenderer(9, replacement), 9);
    EXPECT_EQ(replacement->getReferenceCount(), 1) << "the registry holds the only reference after add-and-drop";
    EXPECT_EQ(renderer->getReferenceCount(), 3) << "the replaced renderer is dropped";

    driver.reset();
    EXPECT_EQ(renderer->getReferenceCount(), 1) << "the driver drops every renderer it holds";
    renderer->drop();
}

TEST(NullVideoDriver, RegistryBeyondBuiltInTypesAndNaming)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    RefPtr<IMaterialRenderer> renderer(new IMaterialRenderer());

    EXPECT_EQ(driver->addMaterialRenderer(30, renderer.get(), nullptr), 30);
    ASSERT_EQ(driver->getMaterialRendererCount(), 31u);
    for (u32 i = 26; i <= 29; ++i)
        EXPECT_STREQ(driver->getMaterialRendererName(i), "null") << "entry " << i << " is a placeholder";
    EXPECT_STREQ(driver->getMaterialRendererName(30), "") << "no type name above 25";

    driver->setMaterialRendererName(5, "renamed");
    EXPECT_STREQ(driver->getMaterialRendererName(5), "lightmap_m4") << "built-in names cannot be changed";
    driver->setMaterialRendererName(30, "x");
    EXPECT_STREQ(driver->getMaterialRendererName(30), "x") << "an added entry can be renamed";
    driver->setMaterialRendererName(31, "y");
    EXPECT_EQ(driver->getMaterialRendererCount(), 31u) << "renaming beyond the end adds nothing";

    EXPECT_EQ(driver->addMaterialRenderer(-1, renderer.get(), "shader"), 31)
        << "a renderer without an index goes after the last entry";
    EXPECT_STREQ(driver->getMaterialRendererName(31), "shader");
    EXPECT_EQ(driver->addMaterialRenderer(-1, renderer.get(), nullptr), 32);
    EXPECT_STREQ(driver->getMaterialRendererName(32), "") << "an appended renderer above 25 has no type name";
}

TEST(NullVideoDriver, TextureCreationFlagsAndBestColorFormat)
{
    RefPtr<ProbeDriver> driver(new ProbeDriver());
    driver->setTextureCreationFlag(ETCF_ALWAYS_16_BIT, true);
    EXPECT_EQ(driver->setTextureCreationFlag(ETCF_ALWAYS_32_BIT, true), u32(ETCF_ALWAYS_32_BIT | ETCF_CREATE_MIP_MAPS))
        << "always 32 bit clears always 16 bit";
    EXPECT_EQ(driver->setTextureCreationFlag(ETCF_ALWAYS_16_BIT, true), u32(ETCF_ALWAYS_16_BIT | ETCF_CREATE_MIP_MAPS))
        << "always 16 bit clears always 32 bit";
    EXPECT_EQ(driver->setTextureCreationFlag(ETCF_ALWAYS_16_BIT, false), u32(ETCF_CREATE_MIP_MAPS));

    struct Case {
        u32 flags;
        EColorFormat in;
        EColorFormat out;
    };
    const Case cases[] = {
        {0, ECF_A1R5G5B5, ECF_A1R5G5B5},
        {0, ECF_A4R4G4B4, ECF_A4R4G4B4},
        {0, ECF_R5G6B5, ECF_R5G6B5},
        {0, ECF_R8G8B8, ECF_R8G8B8},
        {0, ECF_A8R8G8B8, ECF_A8R8G8B8},
        {0, ECF_R16F, ECF_A8R8G8B8},
        {ETCF_ALWAYS_32_BIT, ECF_A1R5G5B5, ECF_A8R8G8B8},
        {ETCF_ALWAYS_32_BIT, ECF_A4R4G4B4, ECF_A8R8G8B8},
        {ETCF_ALWAYS_32_BIT, ECF_R5G6B5, ECF_A8R8G8B8},
        {ETCF_ALWAYS_32_BIT, ECF_R8G8B8, ECF_R8G8B8},
        {ETCF_ALWAYS_16_BIT, ECF_R8G8B8, ECF_R5G6B5},
        {ETCF_ALWAYS_16_BIT, ECF_A8R8G8B8, ECF_A4R4G4B4},
        {ETCF_ALWAYS_16_BIT, ECF_A1R5G5B5, ECF_A1R5G5B5},
        {ETCF_NO_ALPHA_CHANNEL, ECF_A8R8G8B8, ECF_R8G8B8},
        {ETCF_NO_ALPHA_CHANNEL, ECF_A1R5G5B5, ECF_R5G6B5},
        {ETCF_NO_ALPHA_CHANNEL, ECF_A4R4G4B4, ECF_R5G6B5},
        {ETCF_NO_ALPHA_CHANNEL | ETCF_ALWAYS_16_BIT, ECF_A8R8G8B8, ECF_R5G6B5},
        {ETCF_NO_ALPHA_CHANNEL | ETCF_ALWAYS_32_BIT, ECF_A1R5G5B5, ECF_A8R8G8B8},
    };
    for (const Case& c : cases) {
        for (u32 bit : {1u, 2u, 8u})
            driver->setTextureCreationFlag(ETextureCreationFlag(bit), (c.flags & bit) != 0);
        EXPECT_EQ(driver->getBestColorFormat(c.in), c.out)
            << "format " << c.in << " with flags " << c.flags << " becomes " << c.out;
    }
}

TEST(NullVideoDriver, FramesCountPrimitivesAndMeasureTheFrameRate)
{
    FakeClock::now = 5000;
    RefPtr<Timer> timer(new Timer(fakeClock));
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    driver->setTimer(timer.get());
    EXPECT_EQ(timer->getReferenceCount(), 2) << "the driver grabs its timer";

    const SExposedVideoData none;
    const S3DVertex vertices[3];
    const u16 indices[3] = {0, 1, 2};
    EXPECT_TRUE(driver->beginScene(true, true, 0, none, nullptr));
    driver->drawVertexPrimitiveList(vertices, 3, indices, 5, EVT_STANDARD, EIT_16BIT, EPT_TRIANGLES);
    driver->drawIndexedTriangleList(vertices, 3, indices, 1);
    EXPECT_TRUE(driver->endScene());
    EXPECT_EQ(driver->getPrimitiveCountDrawn(0), 6u) << "the last frame drew 6 primitives";
    EXPECT_EQ(driver->getPrimitiveCountDrawn(2), 6u);
    EXPECT_EQ(driver->getFPS(), 1) << "the first frame at 5 s measures 1 frame over 5 s at once";
    EXPECT_EQ(driver->getPrimitiveCountDrawn(1), 2u) << "6 primitives over 5 s round up to 2 per second";

    // 20 frames of 2 primitives over the next 2 s, the last one long.
    for (int frame = 0; frame < 20; ++frame) {
        FakeClock::now += frame < 19 ? 50 : 1050;
        driver->beginScene(true, true, 0, none, nullptr);
        driver->drawVertexPrimitiveList(vertices, 3, indices, 2, EVT_STANDARD, EIT_16BIT, EPT_TRIANGLES);
        driver->endScene();
    }
    EXPECT_EQ(driver->getFPS(), 10) << "20 frames in 2 s";
    EXPECT_EQ(driver->getPrimitiveCountDrawn(0), 2u) << "beginScene starts each frame's count at 0";
    EXPECT_EQ(driver->getPrimitiveCountDrawn(1), 20u) << "40 primitives in 2 s";
    EXPECT_EQ(driver->getPrimitiveCountDrawn(2), 46u) << "the total covers every frame";
    EXPECT_EQ(driver->getPrimitiveCountDrawn(3), 0u) << "an unknown mode answers 0";

    driver.reset();
    EXPECT_EQ(timer->getReferenceCount(), 1) << "the driver drops its timer";
}

TEST(NullVideoDriver, QuadBatchDrawsThroughTheDriver)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    QuadBatch* batch = driver->getQuadBatch();
    SMaterial material;
    SQuad quad;
    quad.material = &material;
    const SExposedVideoData none;
    driver->beginScene(true, true, 0, none, nullptr);
    batch->begin();
    for (int i = 0; i < 3; ++i)
        batch->addQuad(quad);
    batch->end();
    driver->endScene();
    EXPECT_EQ(driver->getPrimitiveCountDrawn(0), 6u) << "three quads are drawn as six triangles";
}

TEST(NullVideoDriver, ResizeMovesOnlyAFullScreenViewport)
{
    RefPtr<ProbeDriver> driver(new ProbeDriver(parameters(1024, 768)));
    driver->OnResize(core::dimension2d<u32>(1280, 720));
    EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(1280, 720));
    EXPECT_EQ(driver->getViewPort(), core::rect<s32>(0, 0, 1280, 720)) << "a full-screen viewport follows the screen";

    driver->viewport = core::rect<s32>(10, 10, 200, 100);
    driver->OnResize(core::dimension2d<u32>(800, 600));
    EXPECT_EQ(driver->getScreenSize(), core::dimension2d<u32>(800, 600));
    EXPECT_EQ(driver->getViewPort(), core::rect<s32>(10, 10, 200, 100)) << "a partial viewport is kept";

    driver->setViewPort(core::rect<s32>(0, 0, 5, 5));
    EXPECT_EQ(driver->getViewPort(), core::rect<s32>(10, 10, 200, 100)) << "the Null driver keeps its viewport";
}

TEST(NullVideoDriver, UnsupportedOperationsAnswerNeutrally)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    RefPtr<CImage> image(makeImage(ECF_A8R8G8B8, 4, 4));
    EXPECT_FALSE(driver->setRenderTarget(ERT_RENDER_TEXTURE, true, true, 0)) << "only the frame buffer is a target";
    EXPECT_FALSE(driver->setRenderTarget(ERT_FRAME_BUFFER, true, true, 0)) << "the Null driver has no frame buffer";
    EXPECT_FALSE(driver->setRenderMode2D());
    EXPECT_FALSE(driver->setRenderMode3D());
    EXPECT_FALSE(driver->setClipPlane(0, core::plane3df(), true));
    EXPECT_EQ(driver->addTexture(static_cast<IImage*>(nullptr)), nullptr);
    EXPECT_EQ(driver->addTexture(image.get()), nullptr) << "the Null driver makes no textures";
    EXPECT_EQ(driver->addTexture(core::dimension2d<u32>(8, 8), ECF_A8R8G8B8), nullptr);
    EXPECT_EQ(driver->addRenderTargetTexture(core::dimension2d<u32>(8, 8), ECF_A8R8G8B8), nullptr);
    EXPECT_EQ(driver->createScreenShot(), nullptr);
    EXPECT_EQ(image->getReferenceCount(), 1) << "a refused texture keeps no reference to the image";

    driver->setTransform(ETS_WORLD, core::matrix4().setTranslation(core::vector3df(1.f, 2.f, 3.f)));
    EXPECT_TRUE(driver->getTransform(ETS_WORLD).isIdentity()) << "the Null driver stores no transform";

    RefPtr<Properties> attributes(driver->createAttributesFromMaterial(SMaterial()));
    ASSERT_TRUE(attributes) << "material attributes are a new collection";
    EXPECT_EQ(attributes->getCount(), 0u) << "which is empty";
    EXPECT_EQ(attributes->getContentManager(), nullptr);
}

TEST(NullVideoDriver, TexturesOfADerivedDriverComeFromImages)
{
    RefPtr<ProbeDriver> driver(new ProbeDriver());
    RefPtr<ITexture> blank(driver->addTexture(core::dimension2d<u32>(16, 8), ECF_A1R5G5B5));
    ASSERT_TRUE(blank) << "addTexture of a size goes through createDeviceDependentTexture";
    EXPECT_EQ(driver->lastImageFormat, ECF_A1R5G5B5) << "the blank image has the asked format";
    EXPECT_EQ(driver->lastImageSize, core::dimension2d<u32>(16, 8)) << "and size";
    EXPECT_EQ(blank->getImage()->getReferenceCount(), 1) << "the driver dropped its blank image";

    RefPtr<CImage> image(makeImage(ECF_A8R8G8B8, 2, 2));
    RefPtr<ITexture> texture(driver->addTexture(image.get()));
    EXPECT_EQ(texture->getImage(), image.get()) << "addTexture of an image hands that image on";
    EXPECT_EQ(driver->texturesMade, 2);
}

TEST(NullVideoDriver, ColorKeyByColor)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();

    RefPtr<CImage> image32(makeImage(ECF_A8R8G8B8, 2, 2));
    u32* p32 = reinterpret_cast<u32*>(image32->getData());
    p32[0] = 0x00FF00FF;  // the key colour with another alpha
    p32[1] = 0x80123456;
    p32[2] = 0xFFFF00FF;
    p32[3] = 0x00000000;
    RefPtr<MemoryTexture> texture32(new MemoryTexture(image32.get()));
    driver->makeColorKeyTexture(texture32.get(), video::SColor(0x40FF00FF));
    EXPECT_EQ(p32[0], 0u) << "a pixel of the key colour becomes transparent whatever its alpha";
    EXPECT_EQ(p32[1], 0xFF123456u) << "other pixels become opaque";
    EXPECT_EQ(p32[2], 0u);
    EXPECT_EQ(p32[3], 0xFF000000u);
    EXPECT_EQ(texture32->unlockCount, 1) << "the texture is unlocked again";

    RefPtr<CImage> image16(makeImage(ECF_A1R5G5B5, 3, 1));
    u16* p16 = reinterpret_cast<u16*>(image16->getData());
    p16[0] = 0x001F;  // pure blue without the alpha bit
    p16[1] = 0x7C00;
    p16[2] = 0x801F;
    RefPtr<MemoryTexture> texture16(new MemoryTexture(image16.get()));
    driver->makeColorKeyTexture(texture16.get(), video::SColor(0xFF0000FF));
    EXPECT_EQ(p16[0], 0u) << "the key is compared with the alpha bit set";
    EXPECT_EQ(p16[1], 0xFC00u) << "other pixels get the alpha bit";
    EXPECT_EQ(p16[2], 0u);

    driver->makeColorKeyTexture(static_cast<ITexture*>(nullptr), video::SColor(0));
}

TEST(NullVideoDriver, ColorKeyByPixelPosition)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    RefPtr<CImage> image(makeImage(ECF_A8R8G8B8, 2, 2));
    u32* p = reinterpret_cast<u32*>(image->getData());
    p[0] = 0xFF111111;
    p[1] = 0xFF222222;
    p[2] = 0xFF333333;
    p[3] = 0x00222222;
    RefPtr<MemoryTexture> texture(new MemoryTexture(image.get()));
    driver->makeColorKeyTexture(texture.get(), core::vector2d<s32>(1, 0));
    EXPECT_EQ(p[1], 0u) << "the key pixel itself becomes transparent";
    EXPECT_EQ(p[3], 0u) << "so does every pixel of its colour";
    EXPECT_EQ(p[0], 0xFF111111u);
    EXPECT_EQ(p[2], 0xFF333333u);

    p[0] = 0xFF111111;
    LogCapture log;
    driver->makeColorKeyTexture(texture.get(), core::vector2d<s32>(2, 0));
    driver->makeColorKeyTexture(texture.get(), core::vector2d<s32>(0, -1));
    EXPECT_TRUE(log.contains("ERR: Could not make color key channel: the key pixel lies outside the texture."))
        << "a key position outside the texture is refused";
    EXPECT_EQ(p[0], 0xFF111111u) << "and nothing is changed";
}

TEST(NullVideoDriver, ColorKeyRefusesOtherFormatsAndUnlockableTextures)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    RefPtr<CImage> image(makeImage(ECF_R5G6B5, 2, 1));
    u16* p = reinterpret_cast<u16*>(image->getData());
    p[0] = 0x1234;
    p[1] = 0x001F;
    RefPtr<MemoryTexture> texture(new MemoryTexture(image.get()));
    {
        LogCapture log;
        driver->makeColorKeyTexture(texture.get(), video::SColor(0xFF0000FF));
        driver->makeColorKeyTexture(texture.get(), core::vector2d<s32>(0, 0));
        const std::string expected = "ERR: Error: Unsupported texture color format for making color key channel.";
        const std::string& text = log.text();
        EXPECT_NE(text.find(expected), std::string::npos) << "an R5G6B5 texture is refused";
        EXPECT_NE(text.find(expected, text.find(expected) + 1), std::string::npos) << "by both forms";
    }
    EXPECT_EQ(p[0], 0x1234) << "the refused texture is unchanged";
    EXPECT_EQ(p[1], 0x001F);
    EXPECT_EQ(texture->lockCount, 0) << "a refused texture is not locked";

    RefPtr<MemoryTexture> unlockable(new MemoryTexture(RefPtr<CImage>(makeImage(ECF_A8R8G8B8, 1, 1)).get()));
    unlockable->releaseImage();
    LogCapture log;
    driver->makeColorKeyTexture(unlockable.get(), video::SColor(0));
    EXPECT_TRUE(log.contains("ERR: Could not lock texture for making color key channel."))
        << "a texture that cannot be locked is reported";
    EXPECT_EQ(unlockable->unlockCount, 0) << "and not unlocked";
}

TEST(NullVideoDriver, ImagesFromData)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    u8 pixels[2 * 2 * 4] = {};
    RefPtr<IImage> image(driver->createImageFromData(ECF_A8R8G8B8, core::dimension2d<u32>(2, 2), pixels, true, false));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getData(), pixels) << "an image over foreign memory uses it in place";
    EXPECT_EQ(image->getDimension(), core::dimension2d<u32>(2, 2));
    EXPECT_EQ(image->getReferenceCount(), 1) << "the caller holds the only reference";

    RefPtr<IImage> copy(driver->createImageFromData(ECF_R5G6B5, core::dimension2d<u32>(2, 2), pixels, false, false));
    EXPECT_NE(copy->getData(), pixels) << "without foreign memory the image copies the pixels";
    EXPECT_EQ(copy->getColorFormat(), ECF_R5G6B5);
}

TEST(NullVideoDriver, DynamicLightsAndFog)
{
    RefPtr<ProbeDriver> driver(new ProbeDriver());
    SLight light;
    light.radius = 7.f;
    EXPECT_EQ(driver->addDynamicLight(light), 0);
    light.radius = 9.f;
    EXPECT_EQ(driver->addDynamicLight(light), 1) << "lights are appended";
    EXPECT_EQ(driver->getDynamicLightCount(), 2u);
    ASSERT_NE(driver->getDynamicLight(0), nullptr);
    EXPECT_EQ(driver->getDynamicLight(0)->radius, 7.f) << "the driver keeps a copy of each light";
    EXPECT_EQ(driver->getDynamicLight(2), nullptr) << "an index out of range gives no light";
    driver->deleteAllDynamicLights();
    EXPECT_EQ(driver->getDynamicLightCount(), 0u);

    EXPECT_TRUE(driver->linearFog);
    EXPECT_EQ(driver->fogStart, 50.f);
    EXPECT_EQ(driver->fogEnd, 100.f);
    EXPECT_EQ(driver->fogDensity, 0.01f);
    EXPECT_EQ(driver->fogColor.color, 0x00FFFFFFu) << "fog defaults";
    driver->setFog(video::SColor(0xFF102030), false, 1.f, 2.f, 0.5f, true, true);
    EXPECT_FALSE(driver->linearFog);
    EXPECT_EQ(driver->fogStart, 1.f);
    EXPECT_EQ(driver->fogEnd, 2.f);
    EXPECT_EQ(driver->fogDensity, 0.5f);
    EXPECT_TRUE(driver->pixelFog);
    EXPECT_TRUE(driver->rangeFog);
    EXPECT_EQ(driver->fogColor.color, 0xFF102030u) << "setFog stores all seven values";
}

TEST(NullVideoDriver, PrimitiveCountCheck)
{
    RefPtr<ProbeDriver> driver(new ProbeDriver());
    driver->primitiveLimit = 100;
    EXPECT_TRUE(driver->checkPrimitiveCount(100)) << "the maximum itself may be drawn";
    LogCapture log;
    EXPECT_FALSE(driver->checkPrimitiveCount(101));
    EXPECT_TRUE(log.contains("ERR: Could not draw triangles, too many primitives(101), maxium is 100."))
        << "too many primitives are reported with both counts";
}

TEST(NullVideoDriver, ShaderMaterialsAreRefusedWithAMessage)
{
    RefPtr<NullVideoDriver> driver = makeNullDriver();
    IGPUProgrammingServices* services = driver.get();
    LogCapture log;
    EXPECT_EQ(services->addShaderMaterial("!!ARBvp1.0", static_cast<const char*>(nullptr), nullptr, EMT_SOLID, 0),
              -1);
    EXPECT_EQ(services->addHighLevelShaderMaterial("void main() {}", "main", EVST_VS_1_1, nullptr, "main",
                                                   EPST_PS_1_1, nullptr, EMT_SOLID, 0),
              -1);
    EXPECT_TRUE(log.contains("INF: Shader materials not implemented yet in this driver, sorry."));
    EXPECT_TRUE(log.contains("INF: High level shader materials not available (yet) in this driver, sorry"));
    EXPECT_EQ(driver->getMaterialRendererCount(), 26u) << "nothing is registered";
}

TEST(NullVideoDriver, ShaderProgramFilesAreReadThroughTheFileSystem)
{
    const std::string folder = testing::TempDir();
    const std::string vertexPath = folder + "null_driver_test.vert";
    const std::string pixelPath = folder + "null_driver_test.frag";
    for (const auto& [path, text] : {std::make_pair(vertexPath, "vertex text"), std::make_pair(pixelPath, "pixel")}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << "the program file can be written";
        std::fputs(text, f);
        std::fclose(f);
    }
    const core::stringw vertexName(vertexPath.c_str());
    const core::stringw pixelName(pixelPath.c_str());

    RefPtr<VirtualFileSystem> fs(new VirtualFileSystem());
    RefPtr<ProbeDriver> driver(new ProbeDriver(parameters(), fs.get()));
    EXPECT_EQ(fs->getReferenceCount(), 2) << "the driver grabs the file system";

    EXPECT_EQ(driver->addShaderMaterialFromFiles(vertexName, pixelName, nullptr, EMT_SOLID, 7), 40)
        << "the file form answers what the text form answers";
    EXPECT_EQ(driver->receivedVertex, "vertex text") << "the vertex program is read whole";
    EXPECT_EQ(driver->receivedPixel, "pixel") << "the pixel program is read whole";
    EXPECT_EQ(driver->receivedUserData, 7);

    EXPECT_EQ(driver->addHighLevelShaderMaterialFromFiles(vertexName, "main", EVST_VS_2_0, L"", "main", EPST_PS_2_0,
                                                          nullptr, EMT_SOLID, 3),
              41);
    EXPECT_EQ(driver->receivedVertex, "vertex text");
    EXPECT_EQ(driver->receivedPixel, "<none>") << "an empty name means the stage has no program";

    driver->receivedVertex.clear();
    {
        LogCapture log;
        EXPECT_EQ(driver->addShaderMaterialFromFiles(L"missing.vert", pixelName, nullptr, EMT_SOLID, 0), -1);
        EXPECT_EQ(driver->addHighLevelShaderMaterialFromFiles(vertexName, "main", EVST_VS_1_1, L"missing.frag",
                                                              "main", EPST_PS_1_1, nullptr, EMT_SOLID, 0),
                  -1);
        EXPECT_TRUE(log.contains("WRN: Could not open vertex shader program file: missing.vert"));
        EXPECT_TRUE(log.contains("WRN: Could not open pixel shader program file: missing.frag"));
    }
    EXPECT_EQ(driver->receivedVertex, "") << "nothing is compiled when a file is missing";

    driver.reset();
    EXPECT_EQ(fs->getReferenceCount(), 1) << "the driver drops the file system";
    std::remove(vertexPath.c_str());
    std::remove(pixelPath.c_str());
}
