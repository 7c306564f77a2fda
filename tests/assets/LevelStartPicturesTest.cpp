// Every level of the default content started the way the loading screen
// starts it: the loading scene of the content runs the steps of the level
// table (the atlases, the configurations, the collections, the level's
// scene, the gameplay screen) and the level start on the gameplay screen,
// then the screen is entered with its objectives window over it; nothing
// they ask for may be missing. While the atlases of those steps are loaded,
// the pictures the screen and its windows fetch by name are found: the icon
// of every goal of the level, of every building kind and level, and the
// plates of the level-completed window's new items.

#include "tests/assets/ContentFolder.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/app/GIntroScene.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/ui/GGameContentManager.h"
#include "game/ui/GGameContext.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "tests/engine/resources/TextureTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

using namespace engine;
using namespace enginetest;
using namespace game;

namespace {

const s32 LevelCount = 39;

// The game as far as the loading scene and the gameplay screen ask for it,
// over the built content: a player in a scratch folder, the catalogues the
// configuration step fills, the two scene managers, and what the steps
// hold for the whole run.
class LevelStartGame : public GGameContext {
public:
    LevelStartGame()
        : files(new VirtualFileSystem()), driver(new TextureMakingDriver()),
          processors(new CContentProcessorsManager(driver.get(), files.get(), &gameNodeFactory())),
          content(new GGameContentManager(driver.get(), files.get(), processors.get(), this))
    {
        addSceneContentProcessors(*processors);
        EXPECT_TRUE(files->addFileArchive(fromUtf8(contentFolder().data(), contentFolder().size()), nullptr));
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("tavorin_level_start_" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        users = RefPtr<VirtualFileSystem>(new VirtualFileSystem);
        users->setUserFolder(core::stringw(folder.wstring().c_str()));
        store = RefPtr<ProfileStore>(new ProfileStore(users.get(), nullptr));
        store->load();
        EXPECT_TRUE(store->addProfile(L"Ann"));
        EXPECT_TRUE(store->setActiveProfile(0));
        store->getActiveProfile()->setBool("ShowTutorialOn", false);
        store->getActiveProfile()->setBool("ShowTipsOn", false);
        mainManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        levelManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        RefPtr<XmlReader> words(files->createXMLReader(L"strings/Dictionary.xml"));
        EXPECT_TRUE(words && EngineServices::getInstance()->getDictionary()->load(words.get()));
    }
    ~LevelStartGame()
    {
        for (SceneManager* manager : {mainManager.get(), levelManager.get()}) {
            manager->setScene(nullptr);
            manager->update(0);
            manager->setTemplateCollection(nullptr);
        }
        held.clear();
        content->clearCache();
        store = RefPtr<ProfileStore>();
        EngineServices::getInstance()->getDictionary()->clear();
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
    CContentManager* getContentManager() const override { return content.get(); }
    VirtualFileSystem* getFileSystem() const override { return files.get(); }
    void holdResource(ReferenceCounted* resource) override
    {
        held.push_back(RefPtr<ReferenceCounted>::share(resource));
    }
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
    bool recoverToMainMenu(const core::stringw& what) override
    {
        ADD_FAILURE() << "the level start gave up on " << toUtf8(what);
        return false;
    }
    core::stringw takeFailureMessage() override { return core::stringw(); }
    void quit(s32) override {}

    // A new loading scene of the content, made current in the main
    // manager with the target of the level mode.
    GIntroScene* enterLoadingScene()
    {
        RefPtr<BaseNode> file(content->getSceneNode(L"scenes/IntroScene.vscn"));
        GIntroScene* intro = nodeCast<GIntroScene>(file.get());
        if (!intro)
            return nullptr;
        intro->setTarget(ELM_LEVEL, core::stringw(), 0);
        mainManager->setScene(intro);
        return intro;
    }
    void letTimePass(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 30)
            mainManager->update(30);
    }

    RefPtr<VirtualFileSystem> files;
    RefPtr<TextureMakingDriver> driver;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<GGameContentManager> content;
    std::filesystem::path folder;
    RefPtr<VirtualFileSystem> users;
    RefPtr<ProfileStore> store;
    RefPtr<GBuildingsConfiguration> catalogue{new GBuildingsConfiguration};
    RefPtr<GUpgradesConfiguration> upgrades{new GUpgradesConfiguration};
    RefPtr<GLevelScores> scores{new GLevelScores};
    RefPtr<SceneManager> mainManager;
    RefPtr<SceneManager> levelManager;
    std::vector<RefPtr<ReferenceCounted>> held;
};

// The lines of a log that tell of content missing or refused: a picture,
// an atlas, a scene file or any other file asked for by its name.
std::string complaints(const std::string& log)
{
    std::istringstream lines(log);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        if (line.find("ERR: ") != std::string::npos || line.find("without the atlas") != std::string::npos ||
            line.find("could not be opened") != std::string::npos)
            found += line + "\n";
    return found;
}

// The levels draw from the engine's random generator for many game
// seconds; the tests after this one find it as it was.
class RandomStateKept {
public:
    RandomStateKept()
        : generator(*EngineServices::getInstance()->getRandomGenerator()), kept(new RandomGenerator(generator))
    {
    }
    ~RandomStateKept() { generator = *kept; }

private:
    RandomGenerator& generator;
    RefPtr<RandomGenerator> kept;
};

bool hasPicture(CContentManager& content, const core::stringw& name)
{
    return RefPtr<CAtlasTexture>(content.getAtlasTexture(name, false)).get() != nullptr;
}

} // namespace

TEST(LevelStartPictures, EveryLevelStartsWithNothingMissingAndFindsTheIconsItsScreensFetch)
{
    const RandomStateKept random;
    LevelStartGame game;
    // What the first start left held by the application: the common atlas
    // and those of the main collection's templates.
    {
        LogCapture log;
        GIntroScene* first = game.enterLoadingScene();
        ASSERT_TRUE(first) << "the loading scene loads as its class";
        first->runStep(ELoadingStep::LoadCommonAtlas);
        EXPECT_EQ(complaints(log.text()), "");
    }

    for (s32 index = 0; index < LevelCount; ++index) {
        SCOPED_TRACE("level " + std::to_string(index + 1));
        game.getActiveProfile()->setInt("LevelIndex", index);
        std::unique_ptr<LogCapture> log(new LogCapture);
        GIntroScene* intro = game.enterLoadingScene();
        ASSERT_TRUE(intro);
        const RefPtr<GIntroScene> held = RefPtr<GIntroScene>::share(intro);
        const LoadingTable& table = intro->getTable();
        ASSERT_GT(table.count, 5u) << "the level table";
        // One step an update, as the device's updates run them.
        for (u32 t = 0; t < 20000 && intro->getNextStep() < table.count; t += 30)
            game.letTimePass(30);
        EXPECT_EQ(intro->getNextStep(), table.count);
        game.letTimePass(1500);
        EXPECT_EQ(complaints(log->text()), "");
        log.reset();
        GGamePlayScene* screen = nodeCast<GGamePlayScene>(game.mainManager->getCurrentScene());
        if (!screen) {
            // The objectives window opens over the screen at the start.
            SceneNode* over = game.mainManager->getCurrentScene();
            screen = over ? nodeCast<GGamePlayScene>(over->getPreviousScene()) : nullptr;
        }
        ASSERT_TRUE(screen) << "the level runs on the gameplay screen";
        ASSERT_TRUE(screen->getLevel() && screen->getLevel()->getLevelConfiguration());

        const GLevelGoals* goals = screen->getLevel()->getLevelConfiguration()->getGoals();
        ASSERT_TRUE(goals && goals->getCount() > 0);
        for (u32 i = 0; i < goals->getCount(); ++i)
            EXPECT_TRUE(hasPicture(*game.content, goals->get(i)->getIconPath()))
                << "goal " << i + 1 << ": " << toUtf8(goals->get(i)->getIconPath());

        if (index == 0) {
            // Every kind and level: the information panel shows the icon of
            // the description it describes, the level-completed window that
            // of each new item; the window's plates by shop group.
            u32 kinds = 0;
            for (auto it = game.catalogue->getBuildings().getIterator(); !it.atEnd(); ++it, ++kinds) {
                const core::stringw icon = core::stringw(L"scenes/images/GameMenu/Icons/") +
                                           core::stringw(it.getValue()->getName().getString().c_str()) + L".png";
                EXPECT_TRUE(hasPicture(*game.content, icon)) << toUtf8(icon);
            }
            EXPECT_GT(kinds, 30u);
            for (const wchar_t* group : {L"Gen", L"Com", L"Dec", L"Ser"}) {
                const core::stringw plate = core::stringw(L"scenes/images/ShopNew/Bg_button_shop") + group + L".png";
                EXPECT_TRUE(hasPicture(*game.content, plate)) << toUtf8(plate);
            }
        }
        game.mainManager->setScene(nullptr);
        game.mainManager->update(0);
    }
}
