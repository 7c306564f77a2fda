// The gameplay screen of the default content with level 1 started on it,
// drawn for real by the OpenGL driver as the application draws its main
// scene manager: the level under the screen's frame (the band across the
// top, the dial's plate, the action panel), at half size, before any time
// has passed, compared with a committed picture (tests/data/game/gameplay).
// A mismatch, or a missing picture, writes the screenshot beside the test
// program as gameplay_<name>.actual.png.

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/ui/GameContent.h"

#include "tests/assets/ContentFolder.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/game/gameplay/GamePlayOverContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace engine;
using namespace enginetest;
using namespace game;
using gametest::ContentGame;

namespace {

constexpr u32 Width = 512, Height = 384;

testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/gameplay", "gameplay_", name, 12, 300);
}

class GamePlayOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    GamePlayOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : {L"atlases/Common.xml", L"atlases/Buildings.xml", L"atlases/LevelInterface.xml",
                                    L"atlases/LevelTasks.xml", L"atlases/Level1.xml", L"atlases/GamePlay.xml"}) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "the atlas loads on the OpenGL driver";
        }
        // The screen's texts as the player reads them.
        RefPtr<XmlReader> words(files->createXMLReader(L"strings/Dictionary.xml"));
        ASSERT_TRUE(words && EngineServices::getInstance()->getDictionary()->load(words.get()));
        game.reset(new ContentGame(files.get(), content.get()));
        ASSERT_TRUE(game->ready());
        loadMainCollectionAtlases();
        std::string error;
        ASSERT_TRUE(game->setTemplateCollections(error)) << error;
    }

    void releaseContent() override
    {
        game.reset();
        atlases.clear();
        EngineServices::getInstance()->getDictionary()->clear();
    }

    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    std::unique_ptr<ContentGame> game;
};

} // namespace

TEST_F(GamePlayOnOpenGLTest, LevelOneLiesUnderTheScreensFrame)
{
    std::string error;
    ASSERT_TRUE(game->startLevel(L"levels/level1/", error)) << "level 1 on the gameplay screen: " << error;
    GGamePlayScene* screen = game->screen.get();

    // Entered from the loading screen: the level's manager goes under "Scene".
    SceneManager& main = *game->mainManager;
    main.setScale(core::vector3df(0.5f, 0.5f, 1.f));
    main.updateAbsoluteTransform();
    ASSERT_TRUE(main.setScene(screen));
    BaseNode* inner = screen->findInnerScene();
    ASSERT_TRUE(inner && inner->getChildCount() > 0);
    EXPECT_EQ(inner->getChild(0), game->levelManager.get());

    beginFrame(video::SColor(0xFF000000));
    main.draw(driver, nullptr);
    if (QuadBatch* batch = driver->getQuadBatch())
        batch->flush();
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "level1")) << "level 1 on the gameplay screen";
}
