// A save killed while it writes: the previous save stays whole and loads.
// The program is forked, and the child dies in the middle of its write.

#include "tests/game/gameplay/GamePlayCommandsStage.h"

#include "engine/core/DurableFile.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace gameplaytest;

TEST(GGamePlaySave, AProgramKilledInTheMiddleOfASaveLosesNothing)
{
    Stage stage;
    stage.player()->setInt("LevelIndex", 4);
    ASSERT_TRUE(stage.screen->saveGame());
    const std::string previous = readDisk(stage.game.userFile("s123456"));
    const std::string before = summary(*stage.running);
    ASSERT_TRUE(stage.running->buildBuilding(stage.place(0), stage.kind("Camping1")));

    // The writer dies after half of the new save reached its file.
    const s32 half = static_cast<s32>(previous.size() / 2);
    stage.screen->setSaveFileFactory([half](const core::stringw& name) -> DurableWriteFile* {
        class DyingFile : public DurableWriteFile {
        public:
            DyingFile(const core::stringw& n, s32 left) : DurableWriteFile(n), budget(left) {}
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
        return new DyingFile(name, half);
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
    stage.screen->setSaveFileFactory(nullptr);
    stage.makeLevel({"", "Camping1", "Camping1"}, levelText());
    EXPECT_TRUE(stage.screen->loadGame()) << "and it loads";
    EXPECT_EQ(summary(*stage.running), before);
}

