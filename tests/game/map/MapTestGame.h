#pragma once
// A game of one player for the map and the headquarters, without the
// application: a real profile store in a scratch folder (whose common
// folder can hold the tutorial files), the score and upgrade catalogues,
// the developer switch, and a record of where the screens go.

#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/ui/GGameContext.h"

#include "engine/core/ProfileStore.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlEvents.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace maptest {

using namespace engine;
using namespace game;

inline core::stringw wide(const std::filesystem::path& p) { return core::stringw(p.wstring().c_str()); }
inline std::string text8(const core::stringw& text) { return core::stringc(text.c_str()).c_str(); }

class MapTestGame : public GGameContext {
public:
    struct Trip {
        ELoadingMode mode;
        std::string path;
    };

    MapTestGame()
    {
        std::random_device random;
        folder = std::filesystem::temp_directory_path() / ("tavorin_map_" + std::to_string(random()));
        std::filesystem::create_directories(folder / "user");
        std::filesystem::create_directories(folder / "common" / "scenes");
        files = RefPtr<VirtualFileSystem>(new VirtualFileSystem);
        files->setUserFolder(wide(folder / "user"));
        files->setCommonFolder(wide(folder / "common"));
        EXPECT_TRUE(files->addFileArchive(wide(folder / "common"), nullptr));
        openStore();
        EXPECT_TRUE(store->addProfile(L"Ann"));
        EXPECT_TRUE(store->setActiveProfile(0));
        EXPECT_TRUE(store->saveUserProfiles());
        scores = RefPtr<GLevelScores>(new GLevelScores);
        upgrades = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        comics = RefPtr<GComicsConfiguration>(new GComicsConfiguration);
        timers.setEnabled(false);
    }
    ~MapTestGame()
    {
        store = RefPtr<ProfileStore>();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void openStore()
    {
        store = RefPtr<ProfileStore>(new ProfileStore(files.get(), nullptr));
        store->load();
    }

    // Writes a file into the common folder (as the content would hold it).
    void writeFile(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories((folder / "common" / name).parent_path());
        std::ofstream(folder / "common" / name, std::ios::binary) << text;
    }

    Parameters* player() const { return store->getActiveProfile(); }

    ProfileStore* getProfileStore() const override { return store.get(); }
    Parameters* getActiveProfile() const override { return store->getActiveProfile(); }
    void applySoundSettings() override {}
    void applyPlayerSettings() override {}
    void applyCursor(bool) override {}
    void setFullScreen(bool) override {}
    NameId getAspectRatioStateName() const override { return NameId("Ratio_4/3"); }
    CContentManager* getContentManager() const override { return nullptr; }
    VirtualFileSystem* getFileSystem() const override { return files.get(); }
    void holdResource(ReferenceCounted*) override {}
    LogosConfiguration* getLogosConfiguration() const override { return nullptr; }
    GComicsConfiguration* getComicsConfiguration() const override { return comics.get(); }
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return nullptr; }
    GUpgradesConfiguration* getUpgradesConfiguration() const override { return upgrades.get(); }
    GLevelScores* getLevelScores() const override { return scores.get(); }
    GAchievementsProgress* getAchievementsProgress() const override { return nullptr; }
    GPlayStatistics* getPlayStatistics() const override { return nullptr; }
    SoundManager* getSoundManager() const override { return nullptr; }
    SceneManager* getMainSceneManager() const override { return nullptr; }
    SceneManager* getLevelSceneManager() const override { return nullptr; }
    TimerManager* getTimerManager(u32) const override { return const_cast<TimerManager*>(&timers); }
    s32 getLastStep() const override { return 30; }
    EngineDevice* getDevice() const override { return nullptr; }
    bool goThroughLoadingScreen(SceneNode*, ELoadingMode mode, const core::stringw& path, s32) override
    {
        trips.push_back({mode, text8(path)});
        return true;
    }
    bool recoverToMainMenu(const core::stringw&) override { return false; }
    core::stringw takeFailureMessage() override { return core::stringw(); }
    void quit(s32) override {}
    bool isDeveloperMode() const override { return developer; }

    std::filesystem::path folder;
    RefPtr<VirtualFileSystem> files;
    RefPtr<ProfileStore> store;
    RefPtr<GUpgradesConfiguration> upgrades;
    RefPtr<GLevelScores> scores;
    RefPtr<GComicsConfiguration> comics;
    TimerManager timers;
    std::vector<Trip> trips;
    bool developer = false;
};

// A plain node that records the states it is given and asked to play.
class StateProbe : public BaseNode {
public:
    using BaseNode::BaseNode;
    void setState(NameId state, StateFallback) override { states.push_back(state.getString().c_str()); }
    void playStateAnimator(NameId state, StateFallback, NameId) override
    {
        states.push_back(std::string("play ") + state.getString().c_str());
    }
    std::string last() const { return states.empty() ? std::string() : states.back(); }
    std::vector<std::string> states;
};

template <class Node>
Node* addChild(BaseNode* parent, const char* name)
{
    Node* node = new Node(ContentId(), nullptr, nullptr);
    node->setName(NameId(name));
    parent->addChild(node);
    node->drop();
    return node;
}

} // namespace maptest
