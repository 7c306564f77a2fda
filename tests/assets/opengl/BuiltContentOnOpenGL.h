#pragma once
// The built content on the OpenGL driver: a fixture with a content manager
// over the content folder that reads scenes with the game's node factory,
// and screenshots compared with committed pictures of tests/data.

#include "game/app/LoadingSteps.h"

#include "engine/core/FileObjects.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"

#include "tests/assets/ContentFolder.h"
#include "tests/engine/scene/DrawingOnOpenGLSupport.h"
#include "tests/engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace enginetest {

// A scene of its own, whose half node draws what it holds at half size, on
// timers of its own or the given ones (given a manager, the scene and the
// half node are on it). The scene lets go of the timers when this goes.
struct HalfSizeScene {
    explicit HalfSizeScene(engine::SceneManager* manager = nullptr, engine::TimerManager* given = nullptr)
        : scene(new engine::SceneNode(noContent(), nullptr, nullptr)),
          timers(given ? engine::RefPtr<engine::TimerManager>::share(given)
                       : engine::RefPtr<engine::TimerManager>(new engine::TimerManager()))
    {
        scene->setTimerManager(timers.get());
        scene->setSceneManager(manager, scene.get());
        half = new engine::BaseNode(noContent(), scene.get(), nullptr);
        half->drop();
        half->setScale(engine::core::vector3df(0.5f, 0.5f, 1.f));
        if (manager)
            half->setSceneManager(manager, scene.get());
    }
    ~HalfSizeScene() { scene->setTimerManager(nullptr); }

    // The timers run for ms in 20 ms steps.
    void run(engine::u32 ms)
    {
        for (engine::u32 t = 0; t < ms; t += 20)
            timers->update(20);
    }

    engine::RefPtr<engine::SceneNode> scene;
    engine::RefPtr<engine::TimerManager> timers;
    engine::BaseNode* half = nullptr;
};

class BuiltContentOnOpenGLFixture : public NodeDrawingOnOpenGLFixture {
protected:
    BuiltContentOnOpenGLFixture(engine::u32 width, engine::u32 height, engine::NodeFactory& nodes)
        : NodeDrawingOnOpenGLFixture(width, height), nodes(nodes)
    {
    }

    void SetUp() override
    {
        using namespace engine;
        NodeDrawingOnOpenGLFixture::SetUp();
        if (!driver)
            return;
        files.reset(new VirtualFileSystem());
        ASSERT_TRUE(files->addFileArchive(fromUtf8(contentFolder().data(), contentFolder().size()), nullptr));
        processors.reset(new CContentProcessorsManager(driver, files.get(), &nodes));
        addSceneContentProcessors(*processors);
        content.reset(new CContentManager(driver, files.get(), processors.get()));
    }

    void TearDown() override
    {
        if (driver) {
            driver->setMaterial(engine::SMaterial());
            driver->setActiveTexture(0, nullptr);
        }
        releaseContent();
        mainAtlases.clear();
        if (content)
            content->clearCache();
        content.reset();
        processors.reset();
        files.reset();
        NodeDrawingOnOpenGLFixture::TearDown();
    }

    // Lets go of what the test holds of the content, before the cache.
    virtual void releaseContent() {}

    // An atlas collection of the content on the driver (null if it fails).
    engine::RefPtr<engine::CAtlasTextureCollection> loadAtlas(const wchar_t* name)
    {
        using namespace engine;
        return RefPtr<CAtlasTextureCollection>(
            static_cast<CAtlasTextureCollection*>(content->getContent(ECT_ATLAS_TEXTURE_COLLECTION, name, true)));
    }

    // What the game loads before its main template collection: the common
    // and the main menu's pictures and those of the collection's templates.
    void loadMainCollectionAtlases()
    {
        mainAtlases.push_back(loadAtlas(L"atlases/Common.xml"));
        mainAtlases.push_back(loadAtlas(L"atlases/MainMenu.xml"));
        for (const wchar_t* name : game::MainCollectionAtlases)
            mainAtlases.push_back(loadAtlas(name));
        for (const auto& atlas : mainAtlases)
            ASSERT_TRUE(atlas) << "every atlas of the main collection loads";
    }

    // The scene drawn over the background, as a screenshot.
    engine::RefPtr<engine::IImage> shoot(const HalfSizeScene& drawn, engine::video::SColor background)
    {
        beginFrame(background);
        runRenderPass(drawn.scene.get(), driver);
        return engine::RefPtr<engine::IImage>(driver->createScreenShot());
    }

    engine::NodeFactory& nodes;
    std::vector<engine::RefPtr<engine::CAtlasTextureCollection>> mainAtlases;
    engine::RefPtr<engine::VirtualFileSystem> files;
    engine::RefPtr<engine::CContentProcessorsManager> processors;
    engine::RefPtr<engine::CContentManager> content;
};

// The top-left width x height pixels of shot written as the PNG file.
inline void writeScreenshot(engine::IImage* shot, engine::u32 width, engine::u32 height, const std::string& file)
{
    using namespace engine;
    RefPtr<CImage> image(new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(width, height)));
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            image->setPixel(x, y, shot->getPixel(x, y));
    if (RefPtr<engine::WriteFile> out{openWriteFile(fromUtf8(file.data(), file.size()), false)})
        getImageLoaderRegistry()->writeImage(image.get(), out.get(), nullptr);
}

// The top-left width x height pixels of shot agree with the committed
// picture tests/data/<folder>/<name>.png: at most maxOff pixels differ by
// more than tolerance in a channel. A mismatch, or a missing picture,
// writes the screenshot beside the test program as <prefix><name>.actual.png.
inline testing::AssertionResult matchesBuiltPicture(engine::IImage* shot, engine::u32 width, engine::u32 height,
                                                    const std::string& folder, const std::string& prefix,
                                                    const std::string& name, engine::s32 tolerance,
                                                    engine::u32 maxOff)
{
    using namespace engine;
    const std::string reference = std::string(ENGINE_TEST_DATA_DIR) + "/" + folder + "/" + name + ".png";
    RefPtr<CImage> expected;
    if (RefPtr<engine::ReadFile> file{openReadFile(fromUtf8(reference.data(), reference.size()))})
        expected.reset(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));
    const bool sized = expected && expected->getDimension() == core::dimension2d<u32>(width, height);
    u32 off = 0;
    for (u32 y = 0; sized && y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            const video::SColor a = shot->getPixel(x, y), e = expected->getPixel(x, y);
            off += std::abs(s32(a.getRed()) - s32(e.getRed())) > tolerance ||
                   std::abs(s32(a.getGreen()) - s32(e.getGreen())) > tolerance ||
                   std::abs(s32(a.getBlue()) - s32(e.getBlue())) > tolerance;
        }
    if (sized && off <= maxOff)
        return testing::AssertionSuccess();
    const std::string written = prefix + name + ".actual.png";
    writeScreenshot(shot, width, height, written);
    if (!sized)
        return testing::AssertionFailure() << "no picture " << reference << " of " << width << " x " << height
                                           << "; the screenshot is " << written;
    return testing::AssertionFailure() << off << " pixels differ from " << reference << "; the screenshot is " << written;
}

} // namespace enginetest
