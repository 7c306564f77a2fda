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

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

using namespace engine;
using namespace enginetest;
using namespace game;

namespace {

constexpr u32 Width = 512, Height = 384;

testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/gameplay", "gameplay_", name, 12, 300);
}

// The game as far as the screen asks for it: the built content, a player
// in a scratch folder, the catalogues of the content and the two scene
// managers.
class ContentGame : public GGameContext {
public:
    ContentGame(VirtualFileSystem* contentFiles, CContentManager* contentManager)
        : files(contentFiles), content(contentManager)
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("tavorin_gameplay_gl_" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        users = RefPtr<VirtualFileSystem>(new VirtualFileSystem);
        users->setUserFolder(core::stringw(folder.wstring().c_str()));
        store = RefPtr<ProfileStore>(new ProfileStore(users.get(), nullptr));
        store->load();
        EXPECT_TRUE(store->addProfile(L"Ann"));
        EXPECT_TRUE(store->setActiveProfile(0));
        store->getActiveProfile()->setInt("LevelIndex", 0);
        store->getActiveProfile()->setBool("ShowTutorialOn", false);
        store->getActiveProfile()->setBool("ShowTipsOn", false);
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        upgrades = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        scores = RefPtr<GLevelScores>(new GLevelScores);
        readXmlFile(files, L"levels/common/BuildingsConfiguration.xml",
                    [&](XmlReader* reader) { catalogue->load(reader); });
        readXmlFile(files, L"levels/common/UpgradesConfiguration.xml",
                    [&](XmlReader* reader) { upgrades->load(reader); });
        readXmlFile(files, L"levels/common/LevelScores.xml", [&](XmlReader* reader) { scores->load(reader); });
        mainManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        levelManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
    }
    ~ContentGame()
    {
        for (SceneManager* manager : {mainManager.get(), levelManager.get()}) {
            manager->setScene(nullptr);
            manager->update(0);
            manager->setTemplateCollection(nullptr);
        }
        store = RefPtr<ProfileStore>();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    ProfileStore* getProfileStore() const override { return store.get(); }
    Parameters* getActiveProfile() const override { return store->getActiveProfile(); }
    void applySoundSettings() override {}
    void applyPlayerSettings() override {}
    void applyCursor(bool) override {}
    void setFullScreen(bool) override {}
    NameId getAspectRatioStateName() const override { return NameId("Ratio_4/3"); }
    CContentManager* getContentManager() const override { return content; }
    VirtualFileSystem* getFileSystem() const override { return files; }
    void holdResource(ReferenceCounted*) override {}
    LogosConfiguration* getLogosConfiguration() const override { return nullptr; }
    GComicsConfiguration* getComicsConfiguration() const override { return nullptr; }
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return catalogue.get(); }
    GUpgradesConfiguration* getUpgradesConfiguration() const override { return upgrades.get(); }
    GLevelScores* getLevelScores() const override { return scores.get(); }
    GAchievementsProgress* getAchievementsProgress() const override { return nullptr; }
    GPlayStatistics* getPlayStatistics() const override { return nullptr; }
    SoundManager* getSoundManager() const override { return nullptr; }
    SceneManager* getMainSceneManager() const override { return mainManager.get(); }
    SceneManager* getLevelSceneManager() const override { return levelManager.get(); }
    TimerManager* getTimerManager(u32) const override { return nullptr; }
    s32 getLastStep() const override { return 20; }
    EngineDevice* getDevice() const override { return nullptr; }
    bool goThroughLoadingScreen(SceneNode*, ELoadingMode, const core::stringw&, s32) override { return false; }
    bool recoverToMainMenu(const core::stringw&) override { return false; }
    core::stringw takeFailureMessage() override { return core::stringw(); }
    void quit(s32) override {}

    VirtualFileSystem* files;
    CContentManager* content;
    std::filesystem::path folder;
    RefPtr<VirtualFileSystem> users;
    RefPtr<ProfileStore> store;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GUpgradesConfiguration> upgrades;
    RefPtr<GLevelScores> scores;
    RefPtr<SceneManager> mainManager;
    RefPtr<SceneManager> levelManager;
};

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
        loadMainCollectionAtlases();
        templates.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        levelTemplates.reset(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        ASSERT_TRUE(templates && levelTemplates);
        game->mainManager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
        game->levelManager->setTemplateCollection(static_cast<TemplateCollectionNode*>(levelTemplates.get()));
    }

    void releaseContent() override
    {
        game.reset();
        templates.reset();
        levelTemplates.reset();
        atlases.clear();
        EngineServices::getInstance()->getDictionary()->clear();
    }

    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    std::unique_ptr<ContentGame> game;
    RefPtr<BaseNode> templates;
    RefPtr<BaseNode> levelTemplates;
};

} // namespace

TEST_F(GamePlayOnOpenGLTest, LevelOneLiesUnderTheScreensFrame)
{
    RefPtr<BaseNode> screenFile(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
    RefPtr<GGamePlayScene> screen = RefPtr<GGamePlayScene>::share(nodeCast<GGamePlayScene>(screenFile.get()));
    ASSERT_TRUE(screen) << "the gameplay screen loads as its class";
    RefPtr<BaseNode> levelFile(content->getSceneNode(L"levels/level1/Level.vscn"));
    RefPtr<GGameLevelScene> level = RefPtr<GGameLevelScene>::share(nodeCast<GGameLevelScene>(levelFile.get()));
    ASSERT_TRUE(level) << "level 1 loads as the level's class";
    screen->setGameContext(game.get());
    ASSERT_TRUE(screen->startLevel(L"levels/level1/", level.get()));

    // Entered from the loading screen: the level's manager goes under "Scene".
    SceneManager& main = *game->mainManager;
    main.setScale(core::vector3df(0.5f, 0.5f, 1.f));
    main.updateAbsoluteTransform();
    ASSERT_TRUE(main.setScene(screen.get()));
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
    screen->dropTutorial();
}
