// Every configuration file of the game's default content must read without
// an error or a warning, up to its closing root element. The content lives
// in assets/ at the top of the tree; until it is there, the test is skipped.

#include "game/meta/GLevelScores.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelPaths.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace game;
namespace fs = std::filesystem;

namespace {

using Check = void (*)(const std::string& path);

// The file name of each configuration file and the check of its reader.
const std::vector<std::pair<std::string, Check>>& checksByFileName()
{
    static const std::vector<std::pair<std::string, Check>> checks = {
        {"BuildingsConfiguration.xml", &enginetest::expectCatalogueReadsCleanly<GBuildingsConfiguration>},
        {"UpgradesConfiguration.xml", &enginetest::expectCatalogueReadsCleanly<GUpgradesConfiguration>},
        {"LevelScores.xml", &enginetest::expectCatalogueReadsCleanly<GLevelScores>},
        {"ComicsConfiguration.xml", &enginetest::expectCatalogueReadsCleanly<GComicsConfiguration>},
        {"LevelConfiguration.xml", &enginetest::expectCatalogueReadsCleanly<GLevelConfiguration>},
        {"LevelPaths.xml", &enginetest::expectCatalogueReadsCleanly<GLevelPaths>},
        {"BgTrafficPaths.xml", &enginetest::expectCatalogueReadsCleanly<GLevelPaths>},
    };
    return checks;
}

// Checks every file below folder whose name is a configuration file's.
u32 checkConfigurationFiles(const fs::path& folder)
{
    u32 checked = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        for (const auto& check : checksByFileName()) {
            if (entry.path().filename() == check.first) {
                check.second(entry.path().u8string());
                ++checked;
            }
        }
    }
    return checked;
}

} // namespace

TEST(GameConfigurationFiles, FixturesReadWithoutErrorOrWarning)
{
    EXPECT_EQ(checkConfigurationFiles(fs::u8path(ENGINE_TEST_DATA_DIR) / "game"), 7u);
}

TEST(GameConfigurationFiles, DefaultContentReadsWithoutErrorOrWarning)
{
    const fs::path assets = fs::u8path(ENGINE_TEST_DATA_DIR) / ".." / ".." / "assets";
    if (!fs::is_directory(assets))
        GTEST_SKIP() << "the default content is not in the tree yet";
    EXPECT_GT(checkConfigurationFiles(assets), 0u) << "the content should hold configuration files";
}
