#include "engine/core/posix/PosixFileSystem.h"

#include "engine/core/Properties.h"

#include "../ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace engine;
using enginetest::TempFolder;

namespace {

// Sets an environment variable for the scope's lifetime.
class EnvironmentScope {
public:
    EnvironmentScope(const char* variable, const char* value) : name(variable)
    {
        const char* old = std::getenv(variable);
        hadValue = old != nullptr;
        if (old)
            previous = old;
        if (value)
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    ~EnvironmentScope()
    {
        if (hadValue)
            setenv(name.c_str(), previous.c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    std::string name;
    std::string previous;
    bool hadValue = false;
};

} // namespace

TEST(PosixFileSystem, UserAndCommonFoldersLieBelowTheDataFolder)
{
    TempFolder temp;
    const std::string data = (temp / "data").u8string();
    EnvironmentScope xdg("XDG_DATA_HOME", data.c_str());
    RefPtr<PosixFileSystem> fs(new PosixFileSystem());
    fs->setTitleNames(L"Publisher", L"Title");

    const core::stringw user = fs->getUserFolder();
    EXPECT_EQ(user, temp.file("data/Publisher/Title")) << "the user folder is <data>/<publisher>/<title>";
    EXPECT_TRUE(enginetest::fs::is_directory(temp / "data/Publisher/Title")) << "every missing level is created";
    enginetest::writeBytes(temp / "data/Publisher/Title/profile.dat", "kept");
    EXPECT_EQ(fs->getUserFolder(), user) << "a second call gives the same path";
    EXPECT_EQ(enginetest::readBytes(temp / "data/Publisher/Title/profile.dat"), "kept") << "and keeps what is there";

    const core::stringw common = fs->getCommonFolder();
    EXPECT_EQ(common, temp.file("data/common/Publisher/Title")) << "the common folder is <data>/common/...";
    EXPECT_TRUE(enginetest::fs::is_directory(temp / "data/common/Publisher/Title")) << "and is created";

    fs->setUserFolder(L"/somewhere/else");
    fs->setCommonFolder(L"/shared");
    EXPECT_EQ(fs->getUserFolder(), core::stringw(L"/somewhere/else")) << "the setter overrides the user folder";
    EXPECT_EQ(fs->getCommonFolder(), core::stringw(L"/shared")) << "the setter overrides the common folder";
}

TEST(PosixFileSystem, DataFolderFallsBackToTheHomeFolder)
{
    TempFolder temp;
    const std::string home = temp.path.u8string();
    EnvironmentScope homeScope("HOME", home.c_str());
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        EnvironmentScope xdgScope("XDG_DATA_HOME", xdg);
        EXPECT_EQ(getUserDataFolder(), temp.file(".local/share"))
            << "without an absolute XDG_DATA_HOME (" << (xdg ? xdg : "unset") << ") the data folder is ~/.local/share";
    }
    EnvironmentScope xdgScope("XDG_DATA_HOME", nullptr);
    RefPtr<PosixFileSystem> fs(new PosixFileSystem());
    fs->setTitleNames(L"P", L"T");
    EXPECT_EQ(fs->getUserFolder(), temp.file(".local/share/P/T")) << "the folder lies below the home folder";
    EXPECT_TRUE(enginetest::fs::is_directory(temp / ".local/share/P/T")) << "including a missing .local/share";
}

TEST(PosixFileSystem, FolderNamesComeFromTheDeviceSettings)
{
    TempFolder temp;
    const std::string data = (temp / "data").u8string();
    EnvironmentScope xdg("XDG_DATA_HOME", data.c_str());
    RefPtr<Properties> settings(new Properties());
    settings->addStringW("PublisherName", L"Studio");
    settings->addStringW("TitleName", L"Game");
    RefPtr<PosixFileSystem> fs(new PosixFileSystem());
    fs->setTitleNames(L"Ignored", L"Ignored");
    fs->setSettings(settings.get());
    EXPECT_EQ(fs->getUserFolder(), temp.file("data/Studio/Game")) << "the settings name the folders";
    settings->setStringW("TitleName", L"Sequel");
    EXPECT_EQ(fs->getUserFolder(), temp.file("data/Studio/Sequel")) << "a changed setting is read on the next call";
}
