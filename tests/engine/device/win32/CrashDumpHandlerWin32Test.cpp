#include "engine/device/CrashDumpHandler.h"

#include "Win32TestSupport.h"
#include "engine/device/win32/CrashDumpWin32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace engine;

namespace {

// ---- The crashing copy -------------------------------------------------------------

// Argument: "yes" or "no" (the player's answer), "|", the file that records
// what the player was shown.
std::string promptLog;
bool promptAnswer = false;

bool recordPrompt(const char* text, bool question)
{
    std::ofstream out(promptLog, std::ios::app | std::ios::binary);
    out << (question ? "Q:" : "N:") << text << "\n--\n";
    return question && promptAnswer;
}

void crashHere()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

const bool crashingCopy = enginetest::runChildRole(L"crash", [](const std::wstring& argument) {
    const std::string text(argument.begin(), argument.end());
    const size_t bar = text.find('|');
    promptAnswer = text.substr(0, bar) == "yes";
    promptLog = text.substr(bar + 1);
    static CrashDumpHandler handler(true, CrashDumpHandler::DUMP_NORMAL);
    // Only the first handler of the process counts.
    static CrashDumpHandler ignored(false, CrashDumpHandler::DUMP_FULL_MEMORY);
    CrashDumpHandler::setPromptFunction(recordPrompt);
    crashHere();
});

// ---- Helpers of the tests ------------------------------------------------------------

std::string temporaryFolder()
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    return folder;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string programPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

struct CrashOutcome {
    DWORD exitCode;
    std::string prompts;
    std::string dumpName;
};

// Crashes a copy that gives the answer; the dump's name is read from the
// question. The name is made of the program's and the time in seconds, so
// the tests that crash hold a lock: side by side they would share it.
CrashOutcome crashChild(const char* answer)
{
    const std::string log = temporaryFolder() + "engine-crash-prompts-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(log.c_str());
    const std::string argument = std::string(answer) + "|" + log;
    CrashOutcome outcome;
    outcome.exitCode = enginetest::runChild(L"crash", std::wstring(argument.begin(), argument.end()));
    outcome.prompts = readFile(log);
    DeleteFileA(log.c_str());
    const std::string intro = "Q:There was an unexpected error:\n\nWould you like to create a mini-dump file?\n\n";
    const size_t at = outcome.prompts.find(intro);
    if (at != std::string::npos) {
        const size_t start = at + intro.size();
        const size_t end = outcome.prompts.find(" \n--\n", start);
        if (end != std::string::npos)
            outcome.dumpName = outcome.prompts.substr(start, end - start);
    }
    return outcome;
}

// ---- Tests ---------------------------------------------------------------------------

TEST(CrashDumpHandler, CrashWritesAMiniDumpNextToTheProgramAndFails)
{
    const enginetest::TestProgramsLock dumpLock(L"EngineTestCrashDump");
    const CrashOutcome outcome = crashChild("yes");
    EXPECT_EQ(outcome.exitCode, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION))
        << "the crashed process ends with the exception's code, not 0";
    ASSERT_FALSE(outcome.dumpName.empty()) << "the player was asked first: " << outcome.prompts;
    EXPECT_EQ(outcome.prompts.find("N:"), std::string::npos) << "no failure was reported: " << outcome.prompts;

    const std::string program = programPath();
    EXPECT_EQ(outcome.dumpName.rfind(program + ".", 0), 0u)
        << "the dump lies next to the program and is named after it: " << outcome.dumpName;
    EXPECT_EQ(outcome.dumpName.substr(outcome.dumpName.size() - 4), ".dmp");
    const std::string dump = readFile(outcome.dumpName);
    DeleteFileA(outcome.dumpName.c_str());
    ASSERT_GT(dump.size(), 32u) << "a dump file was written";
    EXPECT_EQ(dump.substr(0, 4), "MDMP") << "in the mini-dump format";
}

TEST(CrashDumpHandler, AnsweringNoWritesNothing)
{
    const enginetest::TestProgramsLock dumpLock(L"EngineTestCrashDump");
    const CrashOutcome outcome = crashChild("no");
    EXPECT_NE(outcome.exitCode, 0u) << "the crashed process still fails";
    EXPECT_NE(outcome.exitCode, ~0u) << "and ends on its own";
    ASSERT_FALSE(outcome.dumpName.empty()) << "the question was asked: " << outcome.prompts;
    EXPECT_EQ(GetFileAttributesA(outcome.dumpName.c_str()), INVALID_FILE_ATTRIBUTES) << "no dump was written";
}

TEST(CrashDumpHandler, DumpNameThatDoesNotFitIsRefused)
{
    char name[MAX_PATH];
    ASSERT_TRUE(crashdump::formatDumpFileName(name, sizeof name, "C:\\Games\\", "game.exe", 1700000000));
    EXPECT_STREQ(name, "C:\\Games\\game.exe.1700000000.dmp");

    const std::string longFolder = "C:\\" + std::string(200, 'f') + "\\";
    const std::string longFile = std::string(100, 'g') + ".exe";
    EXPECT_FALSE(crashdump::formatDumpFileName(name, sizeof name, longFolder.c_str(), longFile.c_str(), 1700000000))
        << "two long paths do not fit";
    EXPECT_STREQ(name, "") << "and leave no cut name behind";
}

TEST(CrashDumpHandler, UnwritableProgramFolderFallsBackToTheUserFolder)
{
    EXPECT_TRUE(crashdump::canWriteFolder(temporaryFolder().c_str())) << "the temporary folder takes files";
    EXPECT_FALSE(crashdump::canWriteFolder("C:\\no such folder\\at all\\")) << "a missing folder does not";

    char folder[MAX_PATH];
    ASSERT_TRUE(crashdump::getUserDumpFolder(folder, sizeof folder));
    const std::string user(folder);
    EXPECT_EQ(user.back(), '\\') << "the folder ends with its separator";
    EXPECT_TRUE(crashdump::canWriteFolder(folder)) << "the user's folder takes files: " << user;
    char tiny[4];
    EXPECT_FALSE(crashdump::getUserDumpFolder(tiny, sizeof tiny)) << "a buffer too small gives no folder";
}

} // namespace
