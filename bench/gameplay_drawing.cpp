// The gameplay screen of the default content with level 1 started on it
// (the screen's scene file, level 1's scene, the catalogues, all read from
// the built content; the game of tests/game/gameplay/GamePlayOverContent.h)
// drawn on the engine's OpenGL driver at 1024 x 768 as the application
// draws its main scene manager (needs a display: run under Xvfb). The
// screen is entered as from the loading screen, so the level's scene
// manager lies under its "Scene", and then made busy, every area of it on
// at once: the HUD with its goals, an empty lot of the player's selected
// with the hotels' build list open over it, the list's first building
// hovered (the list's hint, the cost tooltip and the building's preview on
// the lot), the tutorial's first hint in its window (faded in over 400 ms
// of the screen's time), the HUD refreshed; the texts are the dictionary's.
// Two contenders draw the same frozen moment, interleaved in one run
// (bench/SceneDrawingBench.h):
// - "screen": the main scene manager's draw (render items collected through
//   the screen, its frame, its panels and the level, sorted, each drawn);
// - "quad batch floor": the quads the sprites of that pass gave, captured
//   once in the pass's order and fed straight to the quad batch.
// The summary prints what is shown, the frame times and their ratio (goal:
// the screen within 1.3 times the floor), the render items the floor leaves
// out, and the heap allocations of the warm frames (goal: none).

#include "bench/AllocationCounting.h"
#include "bench/ContentBench.h"
#include "bench/SceneDrawingBench.h"

#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"

#include "engine/core/Dictionary.h"
#include "engine/core/TimerManager.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/TabSceneNode.h"

#include "tests/game/gameplay/GamePlayOverContent.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace engine;
using namespace enginebench;
using namespace game;

class DrawnScreen : public DrawnScene {
public:
    // The game goes before its content, and both before the window and its
    // driver.
    ~DrawnScreen() override
    {
        game.reset();
        EngineServices::getInstance()->getDictionary()->clear();
        releaseBuiltContent(files, processors, content, atlases);
    }

    // Whether the named node of the screen is there and shown.
    bool shown(const char* name) const
    {
        const BaseNode* node = game->screen->findChild(NameId(name));
        return node && node->isVisible();
    }

    void printBusy() const
    {
        const auto* tabs = nodeCast<TabSceneNode>(game->screen->findChild(NameId("ActionsTabScene")));
        const GTutorialController* tutorial = game->screen->getTutorial();
        const BaseNode* window = tutorial ? tutorial->getWindow() : nullptr;
        std::printf("\nshown: goals plate %s; action tab %d (the hotels' list: 0); cost tooltip %s; "
                    "building preview %s on %s; tutorial window %s\n",
                    shown("UpperGoalsPanelBg") ? "yes" : "no", tabs ? tabs->getActiveTabIndex() : -1,
                    shown("MaterialsWorkersRatingTooltipNode") || shown("MaterialsWorkersTooltipNode") ? "yes" : "no",
                    hoveredName.c_str(), lotName.c_str(), window && window->isVisible() ? "yes" : "no");
    }

    std::unique_ptr<gametest::ContentGame> game;
    unsigned long long screenAllocations = 0;
    unsigned long long screenFrames = 0;

protected:
    bool openScene(IVideoDriver* driver, std::string& error) override
    {
        if (!loadBuiltContent(driver, files, processors, content, atlases, error))
            return false;
        // The screen's texts as the player reads them.
        RefPtr<XmlReader> words(files->createXMLReader(L"strings/Dictionary.xml"));
        if (!words || !EngineServices::getInstance()->getDictionary()->load(words.get())) {
            error = "the dictionary does not load";
            return false;
        }
        game.reset(new gametest::ContentGame(files.get(), content.get()));
        if (!game->ready()) {
            error = "the player's profile cannot be made";
            return false;
        }
        // Level 1's tutorial is made for the player.
        game->player()->setBool("ShowTutorialOn", true);
        game->player()->setInt("ShowTutorialLevel", -1);
        game->mainManager->setSortRenderItems(true);
        game->levelManager->setSortRenderItems(true);
        game->levelManager->setPosition(core::vector3df(0.f, 0.f, -4000.f));
        if (!game->setTemplateCollections(error) || !game->startLevel(L"levels/level1/", error))
            return false;
        game->mainManager->setScene(game->screen.get());
        return makeBusy(error);
    }

    void drawContents() override
    {
        game->mainManager->draw(window.driver, nullptr);
        if (QuadBatch* batch = window.driver->getQuadBatch())
            batch->flush();
    }

    BaseNode* captureRoot() override { return game->screen.get(); }

private:
    bool makeBusy(std::string& error)
    {
        GGamePlayScene* screen = game->screen.get();
        GGameLevelScene* level = game->level.get();
        GTutorialController* tutorial = screen->getTutorial();
        if (!tutorial) {
            error = "level 1 has no tutorial";
            return false;
        }
        tutorial->start(0);
        GBuildingNode* lot = nullptr;
        for (u32 i = 0; i < level->getBuildingCount() && !lot; ++i) {
            GBuildingNode* place = level->getBuilding(i);
            if (place->isOwned() && place->getDescription() && place->getDescription()->getLevel() == 0)
                lot = place;
        }
        auto* list = nodeCast<ListNode>(screen->findChild(NameId("HotelsBuildList")));
        if (!lot || !list || list->getItemsCount() == 0) {
            error = "level 1 has no empty lot of the player's, or the screen no hotels' list with items";
            return false;
        }
        lot->setFocused(true);
        screen->refreshSelectionOnCommand(lot);
        // The hotels' page: the first of the action panel's.
        screen->setActionTabOnCommand(0);
        screen->refreshActiveTabPanel();
        RefPtr<CEventListItemHovered> hovered(new CEventListItemHovered(list, 0));
        screen->onListItemHovered(hovered.get());
        screen->refreshHud();
        // The tutorial's window fades in over the screen's time: 400 ms of it,
        // the screen collected for drawing before each step as a frame does.
        TimerManager* timers = static_cast<SceneNode*>(screen)->getTimerManager();
        for (u32 t = 0; timers && t < 400; t += 20) {
            RenderList items;
            screen->render(items);
            timers->update(20);
            tutorial->update(20);
        }
        lotName = lot->getName().getString().c_str();
        if (const auto* hotel = dynamic_cast<const GBuildingDescription*>(list->getItemUserData(0)))
            hoveredName = hotel->getName().getString().c_str();
        return true;
    }

    RefPtr<VirtualFileSystem> files;
    RefPtr<CContentProcessorsManager> processors;
    RefPtr<CContentManager> content;
    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    std::string lotName;
    std::string hoveredName = "none";
};

// Two passes settle the nodes' quads before the capture.
DrawnScreen* openScreen(benchmark::State& state) { return openDrawn<DrawnScreen>(state, "gameplay", 2); }

void BM_ScreenFrame(benchmark::State& state)
{
    DrawnScreen* screen = openScreen(state);
    if (!screen)
        return;
    const auto frame = [&]() {
        const unsigned long long before = allocationCount.load(std::memory_order_relaxed);
        screen->drawScene();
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
    return runDrawingBenchmarks<DrawnScreen>(argc, argv, "bench_gameplay_drawing", "the screen",
                                             [](const DrawnScreen& screen) {
                                                 screen.printBusy();
                                                 screen.printSummary("screen");
                                                 if (screen.screenFrames > 0)
                                                     std::printf("  heap allocations in the screen's warm frames: "
                                                                 "%llu in %llu frames\n",
                                                                 screen.screenAllocations, screen.screenFrames);
                                             });
}
