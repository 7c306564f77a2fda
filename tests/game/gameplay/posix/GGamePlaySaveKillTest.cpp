// A save killed while it writes: the previous save stays whole and loads.
// The program is forked, and the child dies in the middle of its write.

#include "tests/game/gameplay/GamePlayCommandsStage.h"

#include "engine/core/DurableFile.h"

#include <cwchar>
#include <sys/wait.h>
#include <unistd.h>

using namespace gameplaytest;

namespace {

// A file that takes a number of bytes and then ends the program, as a kill
// in the middle of a write does.
class DyingFile : public DurableWriteFile {
public:
    DyingFile(const core::stringw& name, s32 left) : DurableWriteFile(name), budget(left) {}
    s32 write(const void* buffer, u32 count) override
    {
        if (static_cast<s32>(count) >= budget) {
            DurableWriteFile::write(buffer, static_cast<u32>(budget));
            std::fflush(stream);
            _exit(0);
        }
        budget -= static_cast<s32>(count);
        return DurableWriteFile::write(buffer, count);
    }

private:
    s32 budget;
};

bool endsWith(const core::stringw& name, const wchar_t* ending)
{
    const u32 n = static_cast<u32>(wcslen(ending));
    return name.size() >= n && name.subString(name.size() - n, n) == ending;
}

} // namespace

TEST(GGamePlaySave, AProgramKilledInTheMiddleOfASaveLosesNothing)
{
    const struct {
        const char* what;
        const wchar_t* dyingFile;
    } cases[] = {
        {"killed while the new save is written", L"~s123456"},
        {"killed while the previous save is copied to the backup", L"_s123456.tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        stage.player()->setInt("LevelIndex", 4);
        ASSERT_TRUE(stage.screen->saveGame());
        ASSERT_TRUE(stage.screen->saveGame());
        const std::string previous = readDisk(stage.game.userFile("s123456"));
        const std::string backup = readDisk(stage.game.userFile("_s123456"));
        const std::string before = summary(*stage.running);
        ASSERT_TRUE(stage.running->buildBuilding(stage.place(0), stage.kind("Camping1")));

        // The writer of that file dies after half of it.
        const s32 half = static_cast<s32>(previous.size() / 2);
        const wchar_t* dying = c.dyingFile;
        stage.screen->setSaveFileFactory([half, dying](const core::stringw& name) -> DurableWriteFile* {
            return endsWith(name, dying) ? new DyingFile(name, half) : openDurableWriteFile(name);
        });
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            stage.screen->saveGame();
            _exit(1); // the save should have died first
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the save was killed while it wrote";

        EXPECT_EQ(readDisk(stage.game.userFile("s123456")), previous) << "the save on disk is the previous one";
        EXPECT_EQ(readDisk(stage.game.userFile("_s123456")), backup) << "and so is its backup";
        stage.screen->setSaveFileFactory(nullptr);
        stage.makeLevel({"", "Camping1", "Camping1"}, levelText());
        EXPECT_TRUE(stage.screen->loadGame()) << "and it loads";
        EXPECT_EQ(summary(*stage.running), before);
    }
}
