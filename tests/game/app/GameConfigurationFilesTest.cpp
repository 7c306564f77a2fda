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
#include <functional>
#include <string>
#include <vector>

using namespace game;
namespace fs = std::filesystem;

namespace {

using Loader = std::function<bool(XmlReader*)>;

template <class Catalogue>
Loader loaderOf()
{
    return [](XmlReader* reader) { return RefPtr<Catalogue>(new Catalogue)->load(reader); };
}

// The file name of each configuration file and the reader that takes it.
const std::vector<std::pair<std::string, Loader>>& readersByFileName()
{
    static const std::vector<std::pair<std::string, Loader>> readers = {
        {"BuildingsConfiguration.xml", loaderOf<GBuildingsConfiguration>()},
        {"UpgradesConfiguration.xml", loaderOf<GUpgradesConfiguration>()},
        {"LevelScores.xml", loaderOf<GLevelScores>()},
        {"ComicsConfiguration.xml", loaderOf<GComicsConfiguration>()},
        {"LevelConfiguration.xml", loaderOf<GLevelConfiguration>()},
        {"LevelPaths.xml", loaderOf<GLevelPaths>()},
        {"BgTrafficPaths.xml", loaderOf<GLevelPaths>()},
    };
    return readers;
}

// Checks every file below folder whose name is a configuration file's.
u32 checkConfigurationFiles(const fs::path& folder)
{
    u32 checked = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        for (const auto& reader : readersByFileName()) {
            if (entry.path().filename() == reader.first) {
                enginetest::expectReadsCleanly(entry.path().u8string(), reader.second);
                ++checked;
            }
        }
    }
    return checked;
}

} // namespace

TEST(GameConfigurationFiles, FixturesReadWithoutErrorOrWarning)
{
    EXPECT_EQ(checkConfigurationFiles(fs::u8path(ENGINE_TEST_DATA_DIR) / "game"), 6u);
}

TEST(GameConfigurationFiles, DefaultContentReadsWithoutErrorOrWarning)
{
    const fs::path assets = fs::u8path(ENGINE_TEST_DATA_DIR) / ".." / ".." / "assets";
    if (!fs::is_directory(assets))
        GTEST_SKIP() << "the default content is not in the tree yet";
    EXPECT_GT(checkConfigurationFiles(assets), 0u) << "the content should hold configuration files";
}
