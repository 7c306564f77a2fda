#include "engine/core/SystemServices.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

using namespace engine;

namespace {

RefPtr<SystemServices> makeServices()
{
    return RefPtr<SystemServices>(createSystemServices());
}

// Replaces the clipboard's contents with one block of the given format.
bool placeOnClipboard(UINT format, HANDLE data)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    const bool placed = SetClipboardData(format, data) != nullptr;
    CloseClipboard();
    return placed;
}

} // namespace

TEST(SystemServicesWin32, DescribesTheVersionWithItsBuildNumber)
{
    const core::stringw text = makeServices()->getOSVersion();
    OSVERSIONINFOEXW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)));
    const bool namedVersion = info.dwMajorVersion < 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion <= 1);
    if (namedVersion) {
        EXPECT_EQ(text.find(L"Microsoft Windows "), 0) << "a known version starts with its family name";
    } else {
        EXPECT_EQ(text.find(L"Microsoft"), -1) << "a version after 6.1 adds no family name";
    }
    if (info.dwMajorVersion == 6 && info.dwMinorVersion == 1 && info.wProductType == VER_NT_WORKSTATION) {
        EXPECT_EQ(text.find(L"Microsoft Windows 7 "), 0) << "6.1 on a workstation is Windows 7";
    }
    EXPECT_GT(text.find(L" (Build "), 0) << "the description ends with the build number";
    EXPECT_EQ(text[text.size() - 1], L')') << "the build text closes the description";
}

TEST(SystemServicesWin32, ReadsTheProcessorSpeedFromTheRegistry)
{
    u32 mhz = 0;
    ASSERT_TRUE(makeServices()->getProcessorSpeedMHz(&mhz)) << "the processor key holds ~MHz";
    EXPECT_GT(mhz, 0u) << "the speed is positive";
}

TEST(SystemServicesWin32, ClipboardWithoutTextReadsAsEmpty)
{
    HBITMAP bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(placeOnClipboard(CF_BITMAP, bitmap)) << "a bitmap can be placed on the clipboard";
    EXPECT_EQ(makeServices()->getTextFromClipboard(), core::stringw()) << "a bitmap alone gives no text";
}

TEST(SystemServicesWin32, ClipboardTextWithoutTerminatorIsBoundedByItsBlock)
{
    const wchar_t letters[] = {L'a', L'b', L'c', L'd'};
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof letters);
    ASSERT_NE(memory, nullptr);
    void* data = GlobalLock(memory);
    ASSERT_NE(data, nullptr);
    std::memcpy(data, letters, sizeof letters);
    GlobalUnlock(memory);
    ASSERT_TRUE(placeOnClipboard(CF_UNICODETEXT, memory)) << "the text block can be placed";

    // Some systems cut such text at its last character to terminate it.
    const core::stringw text = makeServices()->getTextFromClipboard();
    EXPECT_GE(text.size(), 3u) << "the placed letters are read";
    EXPECT_LE(text.size(), 4u) << "the read stops at the end of the block";
    EXPECT_EQ(core::stringw(L"abcd").subString(0, text.size()), text) << "only the placed letters are read";
}
