#include "engine/device/CrashDumpHandler.h"

#include "PosixTestSupport.h"
#include "engine/device/posix/CrashDumpPosix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace engine;

namespace {

// The crashing child: this program run again with a mode in the
// environment. The prompt stand-in writes each text it is shown to the file
// ENGINE_TEST_PROMPT_LOG and answers as the mode says.
bool answerYes = false;

bool recordPrompt(const char* text, bool question)
{
    const int log = open(std::getenv("ENGINE_TEST_PROMPT_LOG"), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        const ssize_t written = write(log, text, std::strlen(text));
        (void)written;
        close(log);
    }
    return question && answerYes;
}

const bool crashingChild = [] {
    const char* mode = std::getenv("ENGINE_TEST_CRASH");
    if (!mode)
        return false;
    const std::string how(mode);
    answerYes = how.find("yes") != std::string::npos;
    const bool ask = how.find("quiet") == std::string::npos;
    const bool full = how.find("full") != std::string::npos;
    CrashDumpHandler::setPromptFunction(&recordPrompt);
    CrashDumpHandler handler(ask, full ? CrashDumpHandler::DUMP_FULL_MEMORY : CrashDumpHandler::DUMP_NORMAL);
    CrashDumpHandler ignored(false, CrashDumpHandler::DUMP_NORMAL);
    if (how.find("segv") == 0) {
        // Just past null: a real fault that the sanitizers' null check lets by.
        volatile int* nowhere = reinterpret_cast<volatile int*>(std::uintptr_t(8));
        *nowhere = 1;
    } else if (how.find("abort") == 0) {
        std::abort();
    } else {
        raise(SIGFPE);
    }
    std::_Exit(0);
}();

std::string readFile(const std::string& path)
{
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// The dump files next to this program written from `since` on.
std::vector<std::string> dumpsSince(long since)
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string prefix = program.filename().string() + ".";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(program.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || entry.path().extension() != ".dmp")
            continue;
        if (std::atol(name.c_str() + prefix.size()) >= since)
            found.push_back(entry.path().string());
    }
    return found;
}

} // namespace

TEST(CrashDumpHandler, ACrashingProcessWritesItsDumpAndEndsWithTheSignalsCode)
{
    enginetest::ScratchFolder folder;
    const std::string prompts = folder.path + "/prompts";
    const std::string question = "There was an unexpected error:\n\nWould you like to create a mini-dump file?\n\n";
    const struct {
        const char* mode;
        int signal;
        bool dumped;
        bool asked;
        const char* signalLine;
    } cases[] = {
        {"segv-yes", SIGSEGV, true, true, "Signal: 11 (SIGSEGV)"},
        {"abort-no", SIGABRT, false, true, nullptr},
        {"fpe-quiet-full", SIGFPE, true, false, "Signal: 8 (SIGFPE)"},
    };
    for (const auto& c : cases) {
        std::remove(prompts.c_str());
        const long started = long(std::time(nullptr));
        const int status = enginetest::runSelfAsHelper(
            {std::string("ENGINE_TEST_CRASH=") + c.mode, "ENGINE_TEST_PROMPT_LOG=" + prompts});
        EXPECT_TRUE(WIFEXITED(status)) << c.mode << ": the handler ends the process itself";
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << c.mode << ": with a non-zero code after the signal";

        const std::vector<std::string> dumps = dumpsSince(started);
        const std::string asked = readFile(prompts);
        if (c.asked) {
            EXPECT_EQ(asked.rfind(question, 0), 0u) << c.mode << ": the player is asked first";
        } else {
            EXPECT_TRUE(asked.empty()) << c.mode << ": nobody is asked without askUser";
        }
        ASSERT_EQ(dumps.size(), c.dumped ? 1u : 0u) << c.mode << ": a dump only after a yes, or without asking";
        if (!c.dumped)
            continue;
        if (c.asked) {
            EXPECT_EQ(asked, question + dumps[0] + " ") << "the question names the dump file";
        }
        const std::string dump = readFile(dumps[0]);
        std::remove(dumps[0].c_str());
        EXPECT_NE(dump.find(c.signalLine), std::string::npos) << c.mode << ": the dump names the signal";
        EXPECT_NE(dump.find("Backtrace:\n"), std::string::npos) << c.mode << ": and holds a backtrace";
        if (c.signal == SIGSEGV) {
            EXPECT_NE(dump.find("Address: 0x8\n"), std::string::npos) << "the faulting address";
        }
        EXPECT_EQ(dump.find("Memory map:") != std::string::npos, std::string(c.mode).find("full") != std::string::npos)
            << c.mode << ": the full kind adds the memory map";
    }
}

TEST(CrashDumpHandler, RefusesDumpNamesThatDoNotFit)
{
    char name[32];
    EXPECT_TRUE(formatDumpFileName(name, sizeof name, "/games/", "dunes", 1700000000L)) << "a name that fits is made";
    EXPECT_STREQ(name, "/games/dunes.1700000000.dmp") << "folder, program, time and extension";
    EXPECT_FALSE(formatDumpFileName(name, sizeof name, "/games/longer/", "dunes", 1700000000L))
        << "a name cut short is refused, so no dump lands under a wrong name";
    EXPECT_FALSE(formatDumpFileName(name, 27, "/games/", "dunes", 1700000000L)) << "no room for the terminator";
}
