#include "engine/device/SingleInstanceGuard.h"

#include "Win32TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

using namespace engine;

namespace {

// The second copy of the program: meets the guard of the name it is given
// and quits with 0 as the game does, or with 7 when it found no other copy.
const bool secondCopy = enginetest::runChildRole(L"second-copy", [](const std::wstring& name) {
    const SingleInstanceGuard guard(std::string(name.begin(), name.end()).c_str());
    ExitProcess(guard.isAlreadyRunning() ? 0 : 7);
});

std::string uniqueName(const char* what)
{
    return std::string("Engine Test ") + what + " " + std::to_string(GetCurrentProcessId());
}

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

TEST(SingleInstanceGuard, TheGameUsesItsTitleForTheName)
{
    EXPECT_STREQ(kGameInstanceName, "Tavorin Dunes Game Instance");
}

TEST(SingleInstanceGuard, SecondCopyBringsTheFirstWindowBackAndQuits)
{
    const std::string name = uniqueName("guard");
    SingleInstanceGuard guard(name.c_str());
    EXPECT_FALSE(guard.isAlreadyRunning()) << "the first copy runs";
    EXPECT_TRUE(guard.ownsInstance()) << "and keeps the block";

    enginetest::TestWindow window;
    guard.setWindow(window.handle);
    ShowWindow(window.handle, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window.handle));

    EXPECT_EQ(enginetest::runChild(L"second-copy", wide(name)), 0u) << "the second copy quits with code 0";
    EXPECT_FALSE(IsIconic(window.handle)) << "after restoring the first copy's window";
}

TEST(SingleInstanceGuard, SecondCopyDuringStartUpOnlyQuits)
{
    const std::string name = uniqueName("start-up");
    SingleInstanceGuard guard(name.c_str());
    // No window stored yet.
    EXPECT_EQ(enginetest::runChild(L"second-copy", wide(name)), 0u) << "another copy is running";

    SingleInstanceGuard sameProcess(name.c_str());
    EXPECT_TRUE(sameProcess.isAlreadyRunning()) << "any later guard of the name sees the first";
    EXPECT_FALSE(sameProcess.ownsInstance()) << "and keeps nothing";
    sameProcess.setWindow(reinterpret_cast<void*>(0x1234));
}

TEST(SingleInstanceGuard, ReleasedBlockLetsTheNextCopyRun)
{
    const std::string name = uniqueName("released");
    { SingleInstanceGuard first(name.c_str()); }
    EXPECT_EQ(enginetest::runChild(L"second-copy", wide(name)), 7u) << "the first copy's exit freed the name";
}

TEST(SingleInstanceGuard, WithoutABlockTheGameRunsUnguarded)
{
    // A name in an object directory that does not exist cannot be made.
    SingleInstanceGuard guard("No Such Directory\\Engine Test Guard");
    EXPECT_FALSE(guard.ownsInstance()) << "no block was made";
    EXPECT_FALSE(guard.isAlreadyRunning()) << "a failed block is not another copy";
    guard.setWindow(reinterpret_cast<void*>(0x1234));
}

} // namespace
