#include "engine/core/SystemServices.h"
#include "engine/core/posix/ClipboardHooks.h"

#include <gtest/gtest.h>

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>

using namespace engine;

namespace {

RefPtr<SystemServices> makeServices()
{
    return RefPtr<SystemServices>(createSystemServices());
}

// The first "cpu MHz" value of /proc/cpuinfo; false when there is none.
bool firstCpuMHz(double* mhz)
{
    std::FILE* file = std::fopen("/proc/cpuinfo", "r");
    if (!file)
        return false;
    bool found = false;
    char line[512];
    while (!found && std::fgets(line, sizeof line, file))
        found = std::sscanf(line, "cpu MHz : %lf", mhz) == 1;
    std::fclose(file);
    return found;
}

core::stringw hookedText;
u32 hookedCopies = 0;

void hookCopy(const core::stringw& text)
{
    hookedText = text;
    ++hookedCopies;
}

core::stringw hookPaste()
{
    return L"from the window layer";
}

} // namespace

TEST(SystemServicesPosix, DescribesSystemReleaseAndMachine)
{
    const core::stringw text = makeServices()->getOSVersion();
    EXPECT_EQ(text.find(L"Linux "), 0) << "the description starts with the system name";
    ASSERT_GT(text.size(), 0u);
    EXPECT_EQ(text[text.size() - 1], L' ') << "every piece ends with a blank";
    u32 blanks = 0;
    for (u32 i = 0; i < text.size(); ++i)
        blanks += text[i] == L' ' ? 1 : 0;
    EXPECT_EQ(blanks, 3u) << "three pieces: system, release, machine";
}

TEST(SystemServicesPosix, ReadsTheProcessorSpeedFromCpuInfo)
{
    double expected = 0;
    u32 mhz = 0;
    const bool known = makeServices()->getProcessorSpeedMHz(&mhz);
    if (!firstCpuMHz(&expected)) {
        EXPECT_FALSE(known) << "no cpu MHz line means the speed is unknown";
        return;
    }
    ASSERT_TRUE(known) << "the cpu MHz line gives the speed";
    EXPECT_EQ(mhz, u32(expected + 0.5)) << "the speed is the first value, rounded";
}

TEST(SystemServicesPosix, MemoryTotalMatchesTheKernel)
{
    struct sysinfo info;
    ASSERT_EQ(sysinfo(&info), 0);
    const unsigned long long expected = (unsigned long long)info.totalram * info.mem_unit / 1024;
    u32 total = 0;
    ASSERT_TRUE(makeServices()->getSystemMemory(&total, nullptr));
    EXPECT_EQ(total, expected) << "MemTotal is the kernel's total RAM in kilobytes";
}

TEST(SystemServicesPosix, ClipboardHooksReplaceTheProcessClipboard)
{
    RefPtr<SystemServices> services = makeServices();
    services->copyToClipboard(L"kept inside");

    hookedCopies = 0;
    setClipboardHooks(hookCopy, hookPaste);
    services->copyToClipboard(L"to the window layer");
    services->copyToClipboard(core::stringw());
    EXPECT_EQ(hookedCopies, 1u) << "an empty text is not handed on";
    EXPECT_EQ(hookedText, core::stringw(L"to the window layer")) << "copies go to the installed hook";
    EXPECT_EQ(services->getTextFromClipboard(), core::stringw(L"from the window layer"))
        << "reads come from the installed hook";

    setClipboardHooks(nullptr, nullptr);
    EXPECT_EQ(services->getTextFromClipboard(), core::stringw(L"kept inside"))
        << "removing the hooks brings back the text kept inside the process";
}
