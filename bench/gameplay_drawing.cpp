// The gameplay screen of the default content with level 1 started on it
// (the screen's scene file, level 1's scene, the catalogues, all read from
// the built content) drawn on the engine's OpenGL driver at 1024 x 768 as
// the application draws its main scene manager (needs a display: run under
// Xvfb). The screen is entered as from the loading screen, so the level's
// scene manager lies under its "Scene", and its HUD is refreshed once.
// Two contenders draw the same frozen moment, interleaved in one run:
// - "screen": the main scene manager's draw (render items collected through
//   the screen, its frame, its panels and the level, sorted, each drawn);
// - "quad batch floor": the quads the sprites of that pass gave, captured
//   once in the pass's order and fed straight to the quad batch.
// The summary prints the frame times and their ratio (goal: the screen
// within 1.3 times the floor), the render items the floor leaves out, and
// the heap allocations of the warm frames (goal: none).

#include "bench/AllocationCounting.h"
#include "bench/FrameBenchSupport.h"
#include "bench/OpenGLBenchWindow.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/RenderListSorter.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/app/GameClasses.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/ui/GameContent.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace engine;
using namespace enginebench;
using namespace game;

std::string contentFolder() { return std::string(ENGINE_CONTENT_DIR) + "/assets"; }

// The game as far as the screen asks for it.
class BenchGame : public GGameContext {
public:
    bool open(IVideoDriver* driver, std::string& error)
    {
        NodeFactory& nodes = *EngineServices::getInstance()->getNodeFactory();
        registerEngineClasses(nodes);
        registerStartUpClasses(nodes);
        registerGameClasses(nodes);
        files.reset(new VirtualFileSystem());
        const std::string folder = contentFolder();
        if (!files->addFileArchive(core::stringw(folder.c_str()), nullptr)) {
            error = "no content folder " + folder;
            return false;
        }
        processors.reset(new CContentProcessorsManager(driver, files.get(), &nodes));
        addSceneContentProcessors(*processors);
        content.reset(new CContentManager(driver, files.get(), processors.get()));
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/atlases"))
            if (entry.path().extension() == ".xml") {
                const std::string name = "atlases/" + entry.path().filename().string();
                atlases.emplace_back(static_cast<CAtlasTextureCollection*>(
                    content->getContent(ECT_ATLAS_TEXTURE_COLLECTION, core::stringw(name.c_str()), true)));
            }
        scratch = std::filesystem::temp_directory_path() / "tavorin_bench_gameplay";
        std::filesystem::create_directories(scratch);
        users.reset(new VirtualFileSystem());
        users->setUserFolder(core::stringw(scratch.wstring().c_str()));
        store.reset(new ProfileStore(users.get(), nullptr));
        store->load();
        if (!store->getActiveProfile()) {
            store->addProfile(L"Bench");
            store->setActiveProfile(0);
        }
        Parameters* player = store->getActiveProfile();
        player->setInt("LevelIndex", 0);
        player->setBool("ShowTutorialOn", false);
        player->setBool("ShowTipsOn", false);
        catalogue.reset(new GBuildingsConfiguration);
        upgrades.reset(new GUpgradesConfiguration);
        scores.reset(new GLevelScores);
        readXmlFile(files.get(), L"levels/common/BuildingsConfiguration.xml",
                    [&](XmlReader* reader) { catalogue->load(reader); });
        readXmlFile(files.get(), L"levels/common/UpgradesConfiguration.xml",
                    [&](XmlReader* reader) { upgrades->load(reader); });
        readXmlFile(files.get(), L"levels/common/LevelScores.xml", [&](XmlReader* reader) { scores->load(reader); });
        mainManager.reset(new SceneManager(ContentId(), nullptr, nullptr));
        mainManager->setSortRenderItems(true);
        levelManager.reset(new SceneManager(ContentId(), nullptr, nullptr));
        levelManager->setSortRenderItems(true);
        levelManager->setPosition(core::vector3df(0.f, 0.f, -4000.f));
        templates.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        levelTemplates.reset(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        if (!templates || !levelTemplates) {
            error = "the template collections do not load";
            return false;
        }
        mainManager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
        levelManager->setTemplateCollection(static_cast<TemplateCollectionNode*>(levelTemplates.get()));
        RefPtr<BaseNode> screenFile(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        RefPtr<BaseNode> levelFile(content->getSceneNode(L"levels/level1/Level.vscn"));
        screen = RefPtr<GGamePlayScene>::share(nodeCast<GGamePlayScene>(screenFile.get()));
        level = RefPtr<GGameLevelScene>::share(nodeCast<GGameLevelScene>(levelFile.get()));
        if (!screen || !level) {
            error = "the gameplay screen or level 1 does not load as its class";
            return false;
        }
        screen->setGameContext(this);
        if (!screen->startLevel(L"levels/level1/", level.get())) {
            error = "level 1 does not start on the screen";
            return false;
        }
        mainManager->setScene(screen.get());
        screen->refreshHud();
        return true;
    }

    void close()
    {
        if (screen)
            screen->dropTutorial();
        for (SceneManager* manager : {mainManager.get(), levelManager.get()})
            if (manager) {
                manager->setScene(nullptr);
                manager->update(0);
                manager->setTemplateCollection(nullptr);
            }
        screen.reset();
        level.reset();
        mainManager.reset();
        levelManager.reset();
        templates.reset();
        levelTemplates.reset();
        atlases.clear();
        store.reset();
        if (content)
            content->clearCache();
        content.reset();
        processors.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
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

    RefPtr<VirtualFileSystem> files;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> content;
    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    std::filesystem::path scratch;
    RefPtr<VirtualFileSystem> users;
    RefPtr<ProfileStore> store;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GUpgradesConfiguration> upgrades;
    RefPtr<GLevelScores> scores;
    RefPtr<SceneManager> mainManager;
    RefPtr<SceneManager> levelManager;
    RefPtr<BaseNode> templates;
    RefPtr<BaseNode> levelTemplates;
    RefPtr<GGamePlayScene> screen;
    RefPtr<GGameLevelScene> level;
};

struct DrawnScreen {
    bool open(benchmark::State& state)
    {
        if (!window.open(state, "gameplay"))
            return false;
        Logger::getLogger()->setMinLevel(ELL_ERROR + 1);
        std::string error;
        if (!game.open(window.driver, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        // Two passes to settle the nodes' quads, then the capture, in the
        // order the manager's pass draws them.
        drawScreen();
        drawScreen();
        capture(game.screen.get());
        return true;
    }

    // The sprites' quads of a scene's sorted pass; a scene manager inside
    // it (the level's) draws its own scene's pass in its place.
    void capture(BaseNode* scene)
    {
        RenderList items;
        scene->render(items);
        RenderListSorter sorter;
        sorter.sort(items);
        for (u32 i = 0; i < items.size(); ++i) {
            if (auto* manager = dynamic_cast<SceneManager*>(items[i].node)) {
                if (manager->getCurrentScene())
                    capture(manager->getCurrentScene());
                continue;
            }
            ++renderItems;
            if (const auto* sprite = dynamic_cast<const SpriteNode*>(items[i].node))
                quads.push_back(sprite->getQuad());
            else
                ++otherItems;
        }
    }

    void drawScreen()
    {
        SDL_PumpEvents();
        window.driver->beginScene(true, false, video::SColor(255, 0, 0, 0), SExposedVideoData(), nullptr);
        game.mainManager->draw(window.driver, nullptr);
        if (QuadBatch* batch = window.driver->getQuadBatch())
            batch->flush();
        window.driver->endScene();
    }

    void drawFloor()
    {
        SDL_PumpEvents();
        window.driver->beginScene(true, false, video::SColor(255, 0, 0, 0), SExposedVideoData(), nullptr);
        QuadBatch* batch = window.driver->getQuadBatch();
        batch->begin();
        for (const SQuad& quad : quads)
            batch->addQuad(quad);
        batch->end();
        window.driver->endScene();
    }

    // The game goes before the window and its driver.
    ~DrawnScreen() { game.close(); }

    EngineWindow window;
    BenchGame game;
    std::vector<SQuad> quads;
    u32 renderItems = 0;
    u32 otherItems = 0;
    unsigned long long screenAllocations = 0;
    unsigned long long screenFrames = 0;
};

std::unique_ptr<DrawnScreen>& drawn()
{
    static std::unique_ptr<DrawnScreen> screen;
    return screen;
}

DrawnScreen* openScreen(benchmark::State& state)
{
    if (!drawn()) {
        drawn().reset(new DrawnScreen);
        if (!drawn()->open(state)) {
            drawn().reset();
            return nullptr;
        }
    }
    return drawn().get();
}

void BM_ScreenFrame(benchmark::State& state)
{
    DrawnScreen* screen = openScreen(state);
    if (!screen)
        return;
    const auto frame = [&]() {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        screen->drawScreen();
        screen->screenAllocations += allocationCount.load(std::memory_order_relaxed) - before;
        ++screen->screenFrames;
    };
    runFrames(state, "screen", frame);
}

void BM_QuadBatchFloor(benchmark::State& state)
{
    DrawnScreen* screen = openScreen(state);
    if (!screen)
        return;
    const auto frame = [&]() { screen->drawFloor(); };
    runFrames(state, "quad batch floor", frame);
}

BENCHMARK(BM_ScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_QuadBatchFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_gameplay_drawing: skipped: DISPLAY is not set; the screen is drawn into an X display "
                    "(run under Xvfb)\n");
        return 0;
    }
    if (!runBenchmarks(argc, argv))
        return 1;
    if (DrawnScreen* screen = drawn().get()) {
        const double screenFps = median(frameResults()["screen"]);
        const double floorFps = median(frameResults()["quad batch floor"]);
        std::printf("\n%u render items, %zu sprite quads (the floor's), %u other items; median of each "
                    "contender's runs:\n",
                    screen->renderItems, screen->quads.size(), screen->otherItems);
        if (screenFps > 0.0 && floorFps > 0.0)
            std::printf("  screen %.2f ms, quad batch floor %.2f ms a frame: %.2f times the floor\n",
                        1000.0 / screenFps, 1000.0 / floorFps, floorFps / screenFps);
        if (screen->screenFrames > 0)
            std::printf("  heap allocations in the screen's warm frames: %llu in %llu frames\n",
                        screen->screenAllocations, screen->screenFrames);
    }
    drawn().reset();
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}
