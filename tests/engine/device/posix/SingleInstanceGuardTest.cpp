#include "engine/device/SingleInstanceGuard.h"

#include "PosixTestSupport.h"
#include "engine/device/posix/WindowRaiseRequest.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

using namespace engine;

namespace {

// The second copy: this program run again with the guard's name in the
// environment. Like the game's entry point, it returns 0 at once when
// another copy runs, and 3 when it found none.
const bool secondCopy = [] {
    const char* name = std::getenv("ENGINE_TEST_GUARD_NAME");
    if (!name)
        return false;
    SingleInstanceGuard guard(name);
    std::_Exit(guard.isAlreadyRunning() ? 0 : 3);
}();

// Each test keeps its instance files in a folder of its own.
class GuardFolder {
public:
    GuardFolder()
    {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        hadPrevious = previous != nullptr;
        if (previous)
            saved = previous;
        setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
        name = "Guard Test " + std::to_string(getpid());
    }
    ~GuardFolder()
    {
        if (hadPrevious)
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    int startSecondCopy() const { return enginetest::runSelfAsHelper({"ENGINE_TEST_GUARD_NAME=" + name}); }

    enginetest::ScratchFolder folder;
    std::string name;

private:
    std::string saved;
    bool hadPrevious = false;
};

// Sets an environment variable for its lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* variable, const std::string& value) : name(variable)
    {
        const char* previous = std::getenv(variable);
        hadPrevious = previous != nullptr;
        if (previous)
            saved = previous;
        setenv(variable, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (hadPrevious)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::string saved;
    bool hadPrevious = false;
};

// Waits up to timeoutMs for a raise request in SDL's queue; the window it
// names, or null.
void* takeRaiseRequest(int timeoutMs)
{
    void* window = nullptr;
    enginetest::waitFor(
        [&] {
            SDL_Event event;
            const u32 type = getWindowRaiseEventType();
            if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, type, type) == 1)
                window = event.user.data1;
            return window != nullptr;
        },
        [] {
            SDL_PumpEvents();
            SDL_Delay(5);
        },
        timeoutMs);
    return window;
}

struct EventQueue {
    EventQueue() { started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0; }
    ~EventQueue()
    {
        if (started)
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    bool started;
};

} // namespace

TEST(SingleInstanceGuard, ASecondCopyAsksTheFirstToRaiseItsWindowAndQuits)
{
    EventQueue queue;
    ASSERT_TRUE(queue.started) << SDL_GetError();
    GuardFolder folder;
    SingleInstanceGuard first(folder.name.c_str());
    ASSERT_TRUE(first.ownsInstance()) << "the first copy holds the instance";
    EXPECT_FALSE(first.isAlreadyRunning()) << "the first copy is not kept out";

    const int startingUp = folder.startSecondCopy();
    EXPECT_TRUE(WIFEXITED(startingUp) && WEXITSTATUS(startingUp) == 0)
        << "a copy started while the first is still starting up exits with 0";
    EXPECT_EQ(takeRaiseRequest(300), nullptr) << "and has no window to raise";

    int window = 0;
    first.setWindow(&window);
    const int status = folder.startSecondCopy();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second copy exits with 0";
    EXPECT_EQ(takeRaiseRequest(5000), &window) << "the first copy is asked to raise its window";
}

TEST(SingleInstanceGuard, TheInstanceIsFreeAgainOnceTheFirstCopyEnds)
{
    GuardFolder folder;
    {
        SingleInstanceGuard first(folder.name.c_str());
        ASSERT_TRUE(first.ownsInstance()) << "the first copy holds the instance";
        SingleInstanceGuard second(folder.name.c_str());
        EXPECT_TRUE(second.isAlreadyRunning()) << "the lock is held for the first copy's lifetime";
        EXPECT_FALSE(second.ownsInstance()) << "the second copy holds nothing";
    }
    SingleInstanceGuard next(folder.name.c_str());
    EXPECT_TRUE(next.ownsInstance()) << "a later start takes the instance over";
    const int status = folder.startSecondCopy();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "and keeps other copies out in turn";
}

TEST(SingleInstanceGuard, AGuardThatCannotBeMadeLetsTheProgramRun)
{
    GuardFolder folder;
    const std::string tooLong(400, 'x');
    SingleInstanceGuard guard(tooLong.c_str());
    EXPECT_FALSE(guard.isAlreadyRunning()) << "a missing guard does not stop the program";
    EXPECT_FALSE(guard.ownsInstance()) << "it simply holds nothing";
    int window = 0;
    guard.setWindow(&window);
}

TEST(SingleInstanceGuard, KeepsItsFilesInAFolderOnlyTheUserCanEnter)
{
    GuardFolder folder;
    const std::string fileName = "Guard_Test_" + std::to_string(getpid()) + ".lock";
    {
        SingleInstanceGuard guard(folder.name.c_str());
        ASSERT_TRUE(guard.ownsInstance()) << "the guard works in a private runtime folder";
        EXPECT_TRUE(std::filesystem::exists(folder.folder.path + "/" + fileName)) << "its lock lies there";
    }

    // A runtime folder that others may enter is passed over for a folder of
    // the user's own below TMPDIR.
    enginetest::ScratchFolder temporary;
    ScopedVariable tmpdir("TMPDIR", temporary.path);
    ASSERT_EQ(chmod(folder.folder.path.c_str(), 0755), 0);
    const std::string own = temporary.path + "/engine-instances-" + std::to_string(getuid());
    {
        SingleInstanceGuard guard(folder.name.c_str());
        EXPECT_TRUE(guard.ownsInstance()) << "the guard works in the user's own folder";
        struct stat info;
        ASSERT_EQ(lstat(own.c_str(), &info), 0) << "the user's folder is made";
        EXPECT_TRUE(S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700) << "with mode 0700";
        EXPECT_TRUE(std::filesystem::exists(own + "/" + fileName)) << "the lock lies there";
    }

    // Whatever else stands in that folder's place is refused, and the
    // program runs without the guard.
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        {"a link to a folder", [&] { return symlink(folder.folder.path.c_str(), own.c_str()) == 0; }},
        {"a folder others may enter", [&] { return mkdir(own.c_str(), 0700) == 0 && chmod(own.c_str(), 0777) == 0; }},
        {"a file", [&] { return std::ofstream(own).good(); }},
        {"a folder of another user",
         [&] { return getuid() == 0 && mkdir(own.c_str(), 0700) == 0 && chown(own.c_str(), 4321, 4321) == 0; }},
    };
    for (const auto& c : cases) {
        std::error_code ignored;
        std::filesystem::remove_all(own, ignored);
        if (!c.make())
            continue; // another user's folder needs the right to give one away
        enginetest::LogCapture log;
        SingleInstanceGuard guard(folder.name.c_str());
        EXPECT_FALSE(guard.ownsInstance()) << c.what << " is not used";
        EXPECT_FALSE(guard.isAlreadyRunning()) << c.what << ": the program still runs";
        EXPECT_TRUE(log.contains("ERR: Single-instance guard: " + own + " is not a folder of this user's alone"))
            << c.what << " is logged: " << log.text();
    }
}
