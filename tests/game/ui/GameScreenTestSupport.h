#pragma once
// What the tests of every screen share, without the application: the
// game (TestGameContext, a GGameContext whose every answer is a member the
// test or its fixture fills, null or a plain default until it does, and
// that records where the screens go), one player in a scratch folder
// (ScratchPlayerGame), and the nodes of a screen's tree made in code
// (addNode, StateProbe). Nothing here uses the test framework, so that a
// benchmark can run a screen over the same game.

#include "game/meta/GAchievementsProgress.h"
#include "game/meta/GLevelScores.h"
#include "game/meta/GPlayStatistics.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/ui/GGameContext.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/SceneManager.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace gametest {

using namespace engine;
using namespace game;

inline core::stringw wide(const std::filesystem::path& p) { return core::stringw(p.wstring().c_str()); }
inline std::string text8(const core::stringw& text) { return core::stringc(text.c_str()).c_str(); }

class TestGameContext : public GGameContext {
public:
    // A way through the loading screen a screen asked for.
    struct Trip {
        SceneNode* from;
        ELoadingMode mode;
        std::string path;
        s32 flags;
    };
    // Which timer managers getTimerManager gives: none, only the running
    // level's, or the one for every index.
    enum class Timers { None, Level, All };

    TestGameContext() = default;
    TestGameContext(const TestGameContext&) = delete;
    TestGameContext& operator=(const TestGameContext&) = delete;
    virtual ~TestGameContext() { releaseScenes(); }

    // The managers' scenes let go; the queued events and the scenes are
    // delivered and freed at the managers' ticks.
    void releaseScenes()
    {
        for (SceneManager* manager : {levelManager.get(), mainManager.get()})
            if (manager) {
                manager->setScene(nullptr);
                manager->update(0);
                manager->setTemplateCollection(nullptr);
            }
    }

    // The two scene managers, without a device.
    void makeSceneManagers()
    {
        mainManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        levelManager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
    }

    ProfileStore* getProfileStore() const override { return store.get(); }
    Parameters* getActiveProfile() const override { return store ? store->getActiveProfile() : nullptr; }
    void applySoundSettings() override { ++soundSettingsApplied; }
    void applyPlayerSettings() override {}
    void applyCursor(bool) override {}
    void setFullScreen(bool) override {}
    NameId getAspectRatioStateName() const override { return aspectRatio; }
    CContentManager* getContentManager() const override { return content; }
    VirtualFileSystem* getFileSystem() const override { return files.get(); }
    void holdResource(ReferenceCounted*) override {}
    LogosConfiguration* getLogosConfiguration() const override { return nullptr; }
    GComicsConfiguration* getComicsConfiguration() const override { return comics.get(); }
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return catalogue.get(); }
    GUpgradesConfiguration* getUpgradesConfiguration() const override { return upgrades.get(); }
    GLevelScores* getLevelScores() const override { return scores.get(); }
    GAchievementsProgress* getAchievementsProgress() const override { return achievements.get(); }
    GPlayStatistics* getPlayStatistics() const override { return statistics.get(); }
    SoundManager* getSoundManager() const override { return sound.get(); }
    SceneManager* getMainSceneManager() const override { return mainManager.get(); }
    SceneManager* getLevelSceneManager() const override { return levelManager.get(); }
    TimerManager* getTimerManager(u32 index) const override
    {
        const bool given = timersGiven == Timers::All || (timersGiven == Timers::Level && index == EGT_LEVEL);
        return given ? const_cast<TimerManager*>(&timers) : nullptr;
    }
    s32 getLastStep() const override { return lastStep; }
    EngineDevice* getDevice() const override { return nullptr; }
    bool goThroughLoadingScreen(SceneNode* from, ELoadingMode mode, const core::stringw& path, s32 flags) override
    {
        trips.push_back({from, mode, text8(path), flags});
        return loadingScreenOpens;
    }
    bool recoverToMainMenu(const core::stringw&) override { return false; }
    core::stringw takeFailureMessage() override { return core::stringw(); }
    void quit(s32) override {}
    bool isDeveloperMode() const override { return developer; }
    void redrawFrame() override { ++redraws; }

    RefPtr<VirtualFileSystem> files;
    RefPtr<ProfileStore> store;
    CContentManager* content = nullptr;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GUpgradesConfiguration> upgrades;
    RefPtr<GLevelScores> scores;
    RefPtr<GComicsConfiguration> comics;
    RefPtr<GAchievementsProgress> achievements;
    RefPtr<GPlayStatistics> statistics;
    RefPtr<SoundManager> sound;
    RefPtr<SceneManager> mainManager;
    RefPtr<SceneManager> levelManager;
    TimerManager timers;
    Timers timersGiven = Timers::None;
    NameId aspectRatio = NameId("Ratio_4/3");
    s32 lastStep = 20;
    bool loadingScreenOpens = true;
    bool developer = false;
    std::vector<Trip> trips;
    s32 soundSettingsApplied = 0;
    s32 redraws = 0;
};

// The game with one player, "Ann", active in a profile store on a scratch
// folder of its own (its "user" and "common" folders; the common one is
// also an archive of the file system where commonArchive). Whether it got
// so far is ready(); the folder goes with the game.
class ScratchPlayerGame : public TestGameContext {
public:
    // The scratch folder's name starts with prefix; the profiles are saved
    // once the player is made where saveProfiles.
    explicit ScratchPlayerGame(const std::string& prefix = "tavorin_game_", bool saveProfiles = true,
                               bool commonArchive = false)
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
        std::filesystem::create_directories(folder / "user");
        std::filesystem::create_directories(folder / "common");
        userFiles = RefPtr<VirtualFileSystem>(new VirtualFileSystem);
        userFiles->setUserFolder(wide(folder / "user"));
        userFiles->setCommonFolder(wide(folder / "common"));
        files = userFiles;
        made = !commonArchive || userFiles->addFileArchive(wide(folder / "common"), nullptr);
        openStore();
        made = made && store->addProfile(L"Ann") && store->setActiveProfile(0);
        if (saveProfiles)
            made = made && store->saveUserProfiles();
        timers.setEnabled(false);
    }
    ~ScratchPlayerGame() override
    {
        releaseScenes();
        achievements = RefPtr<GAchievementsProgress>();
        store = RefPtr<ProfileStore>();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The player's store read again from the user folder.
    void openStore()
    {
        store = RefPtr<ProfileStore>(new ProfileStore(userFiles.get(), nullptr));
        store->load();
    }

    bool ready() const { return made && getActiveProfile(); }
    Parameters* player() const { return getActiveProfile(); }
    std::filesystem::path userFile(const char* name) const { return folder / "user" / name; }

    // Writes a file below the common folder (as the content would hold it).
    void writeCommon(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path path = folder / "common" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path folder;
    // The player's side of the files (the store's); files answers with it
    // unless the fixture gives the content's.
    RefPtr<VirtualFileSystem> userFiles;

private:
    bool made = false;
};

// A node of the class named name, made without a manager unless one is
// given, as the last child of parent.
template <class Node = BaseNode>
Node* addNode(BaseNode* parent, const char* name, SceneManager* manager = nullptr)
{
    Node* node = new Node(ContentId(), nullptr, manager);
    node->setName(NameId(name));
    parent->addChild(node);
    node->drop();
    return node;
}

// A plain node that records the states it is asked to play (each after
// playPrefix) and, where recordsSet, the states it is given instead of
// taking them.
class StateProbe : public BaseNode {
public:
    using BaseNode::BaseNode;
    void setState(NameId state, StateFallback fallback) override
    {
        if (recordsSet)
            states.push_back(state.getString().c_str());
        else
            BaseNode::setState(state, fallback);
    }
    void playStateAnimator(NameId state, StateFallback, NameId) override
    {
        states.push_back(playPrefix + state.getString().c_str());
    }
    std::string last() const { return states.empty() ? std::string() : states.back(); }

    std::vector<std::string> states;
    bool recordsSet = true;
    std::string playPrefix;
};

} // namespace gametest
