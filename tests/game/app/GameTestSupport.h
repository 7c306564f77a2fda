#pragma once
// The game started for a test: the application on the engine's device with
// the Null video driver, in a scratch folder holding a copy of the test
// content (tests/data/game/app/assets) and a user folder of its own, with
// the system message box replaced by a recorder. Time passes by update and
// render events handed to the device's receivers, 30 ms at a time. The
// harness captures the log from its start; a test asks log for it once it
// has done what it checks (the capture ends there).

#include "game/app/GGameApplication.h"
#include "game/app/GIntroScene.h"
#include "game/app/GameSettings.h"
#include "game/app/SystemMessage.h"
#include "game/nodes/GMainMenuTraffic.h"
#include "game/ui/GBaseSceneNode.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/device/EngineDevice.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gametest {

using namespace game;

// Starts every driver as the Null driver and records what it was asked for.
class TestApplication : public GGameApplication {
public:
    std::vector<DeviceCreationParameters> asked;

    void switchDeveloperModeOn() { enableDeveloperMode(); }

protected:
    bool startVideoDriver(const DeviceCreationParameters& params) override
    {
        asked.push_back(params);
        DeviceCreationParameters null(params);
        null.driverType = EDT_NULL;
        return getDevice()->setCreationParameters(null);
    }
};

struct SystemMessages {
    static std::vector<std::string>& shown()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static void record(const core::stringw& title, const core::stringw& text)
    {
        shown().push_back(core::stringc(text.c_str()).c_str());
    }
};

class GameHarness {
public:
    using ProfileSetup = std::function<void(ProfileStore&)>;
    using ContentChange = std::function<void(const std::filesystem::path& assets)>;

    explicit GameHarness(const ProfileSetup& profiles = ProfileSetup(), const ContentChange& change = ContentChange())
        : previousFolder(std::filesystem::current_path())
    {
        namespace fs = std::filesystem;
        static u32 runs = 0;
        root = fs::temp_directory_path() /
               ("tavorin-game-test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                "-" + std::to_string(runs++));
        fs::remove_all(root);
        fs::create_directories(root / "user");
        fs::create_directories(root / "common");
        fs::create_directories(root / "work");
        fs::copy(enginetest::fixturePath("game/app/assets"), root / "work" / "assets", fs::copy_options::recursive);
        if (change)
            change(root / "work" / "assets");
        fs::current_path(root / "work");

        SystemMessages::shown().clear();
        setSystemMessageFunction(&SystemMessages::record);
        GIntroScene::setFirstStart(true);
        setMainMenuCarWarmUpCount(40);

        device = engine::getDevice();
        EXPECT_TRUE(device) << "the engine device starts";
        if (!device)
            return;
        device->getFileSystem()->setUserFolder(widen(root / "user"));
        device->getFileSystem()->setCommonFolder(widen(root / "common"));
        if (profiles) {
            ProfileStore& store = *device->getProfileStore();
            store.setKey(getProfileKey());
            writePlayerDefaults(*store.getDefaultPlayer());
            writeMachineDefaults(*store.getDefaultCommon());
            profiles(store);
        }
        application = new TestApplication();
        started = application->init();
    }

    ~GameHarness()
    {
        // The application holds the device's reference: both end here.
        if (application)
            application->drop();
        else if (device)
            device->drop();
        setSystemMessageFunction(nullptr);
        std::error_code ignored;
        std::filesystem::current_path(previousFolder, ignored);
        std::filesystem::remove_all(root, ignored);
    }

    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // Update and render events of 30 ms each, as the frame step sends them.
    void advance(u32 totalMs)
    {
        for (u32 t = 0; t < totalMs; t += 30) {
            RefPtr<CEvent> update(new CEventSystemFlowUpdate(30));
            device->dispatchEvent(EEP_SELF_THEN_DOWN, update.get());
            RefPtr<CEvent> render(new CEventSystemFlowRender());
            device->dispatchEvent(EEP_SELF_THEN_DOWN, render.get());
        }
    }
    // Until the current scene is of the type, at most maxMs; the scene or null.
    SceneNode* advanceUntil(u32 typeId, u32 maxMs = 20000)
    {
        for (u32 t = 0; t <= maxMs; t += 30) {
            SceneNode* scene = current();
            if (scene && scene->isKindOf(typeId) && !manager()->isInTransition(scene))
                return scene;
            advance(30);
        }
        return nullptr;
    }
    void key(s32 virtualKey, u16 character = 0, bool shift = false, bool ctrl = false, bool alt = false)
    {
        RefPtr<CEvent> down(new CEventInputKeyDown(character, virtualKey, shift, ctrl, alt));
        device->dispatchEvent(EEP_SELF_THEN_DOWN, down.get());
        RefPtr<CEvent> up(new CEventInputKeyUp(character, virtualKey, shift, ctrl, alt));
        device->dispatchEvent(EEP_SELF_THEN_DOWN, up.get());
    }
    bool send(CEvent* event) { return device->dispatchEvent(EEP_SELF_THEN_DOWN, event); }

    SceneManager* manager() const { return application->getMainSceneManager(); }
    SceneNode* current() const { return manager() ? manager()->getCurrentScene() : nullptr; }
    std::filesystem::path userFolder() const { return root / "user"; }

    enginetest::LogCapture log;
    std::filesystem::path previousFolder;
    EngineDevice* device = nullptr;
    TestApplication* application = nullptr;
    bool started = false;

private:
    static core::stringw widen(const std::filesystem::path& path)
    {
        const std::string text = path.string();
        return core::stringw(text.c_str());
    }
    std::filesystem::path root;
};

// The node along the names, each a direct child of the one before.
inline BaseNode* path(BaseNode* from, std::initializer_list<const char*> names)
{
    BaseNode* node = from;
    for (const char* name : names)
        node = node ? node->findChild(NameId(name), 1) : nullptr;
    return node;
}

// Presses a control of the current scene (found anywhere in it) as a
// button's press does: the action event at the scene.
inline void pressButton(GameHarness& game, const char* name)
{
    ControlNode* control = nodeCast<ControlNode>(game.current()->findChild(NameId(name)));
    ASSERT_TRUE(control) << name;
    RefPtr<CEvent> pressed(new CEventNodePressed(control));
    game.current()->deliver(EEP_SELF, pressed.get());
}

// Opens the scene file over the current scene ("NavFrom", "NavTo") and lets
// the change end; the scene or null.
inline SceneNode* openOver(GameHarness& game, const wchar_t* file)
{
    SceneNode* scene = game.current() ? game.current()->navigateToFile(file, true) : nullptr;
    game.advance(600);
    return scene;
}

// A stand-in for the gameplay screen: a game scene of its type id, made
// for the game's content manager (scene files open from it).
inline ContentId gameContentId(const GameHarness& game)
{
    ContentId id;
    id.set(game.application ? game.application->getContentManager() : nullptr, L"scenes/GamePlayScene.vscn");
    return id;
}

class FakeGamePlayScene : public GBaseSceneNode {
public:
    explicit FakeGamePlayScene(const GameHarness& game) : GBaseSceneNode(gameContentId(game), nullptr, nullptr) {}
    u32 getTypeId() const override { return GCI_GAME_PLAY_SCENE; }
    bool isKindOf(u32 typeId) const override { return typeId == GCI_GAME_PLAY_SCENE || GBaseSceneNode::isKindOf(typeId); }
};

// A player profile named name, active, with the game's defaults.
inline void addActivePlayer(ProfileStore& store, const wchar_t* name)
{
    store.addProfile(name);
    store.setActiveProfile(store.getProfileCount() - 1);
}

// The player most front-end tests start with: "Ann", active.
inline void addAnn(ProfileStore& store)
{
    addActivePlayer(store, L"Ann");
}

} // namespace gametest
