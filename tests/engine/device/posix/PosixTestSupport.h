#pragma once
// Helpers of the Linux device tests: the display check, SDL video kept up
// for the whole test program, programs run for a test (xdotool, this test
// program again as a helper process) and a scratch folder.

#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace enginetest {

inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Once up, SDL video and the GL library stay up until the program ends:
// closing the display or unloading the library would unload Mesa's driver,
// and LeakSanitizer could then no longer tell its one-time allocations from
// ours. Devices made afterwards share this start.
inline bool keepSDLVideoUp()
{
    static const bool up = [] {
        if (!haveDisplay() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_LoadLibrary(nullptr);
        return true;
    }();
    return up;
}

#define SKIP_WITHOUT_DISPLAY()                                                                                   \
    do {                                                                                                         \
        if (!enginetest::haveDisplay())                                                                          \
            GTEST_SKIP() << "needs an X display: DISPLAY is not set";                                            \
        ASSERT_TRUE(enginetest::keepSDLVideoUp()) << "SDL video starts on the display: " << SDL_GetError();      \
    } while (0)

// The X11 window id of an SDL window, as xdotool takes it; "" for a window
// of another window system.
std::string x11WindowId(SDL_Window* window);

// Runs a program (searched along PATH) with extra environment entries
// "NAME=value"; the wait status, or -1 when it could not be started.
inline int runProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment = {})
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry; ++entry)
        envp.push_back(*entry);
    for (const std::string& entry : extraEnvironment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return status;
}

// This test program run again; the helper that the environment names takes
// over during its static initialisation and ends the process.
inline int runSelfAsHelper(const std::vector<std::string>& environment)
{
    return runProgram({"/proc/self/exe"}, environment);
}

// Held by each test that shows windows or moves the pointer: test programs
// run side by side, and on one display their windows would cover each
// other, take each other's keyboard focus and pointer grabs. Blocks until
// no other test on the same display holds it.
class DisplayLock {
public:
    DisplayLock()
    {
        std::string display = haveDisplay() ? std::getenv("DISPLAY") : "none";
        for (char& c : display)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
                c = '_';
        const std::string path =
            (std::filesystem::temp_directory_path() / ("engine-device-tests-display" + display + ".lock")).string();
        file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (file >= 0)
            while (flock(file, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~DisplayLock()
    {
        if (file >= 0)
            close(file);
    }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    int file = -1;
};

// A new empty folder, removed with its files when the object goes.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "engine-device-test-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        path = made ? made : "";
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Calls step until done() holds or the time is up; whether it holds.
inline bool waitFor(const std::function<bool()>& done, const std::function<void()>& step, int timeoutMs = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
    }
    return true;
}

} // namespace enginetest
