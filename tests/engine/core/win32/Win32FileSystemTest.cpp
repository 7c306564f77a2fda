#include "engine/core/win32/Win32FileSystem.h"

#include "../ArchiveTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

using namespace engine;

namespace {

core::stringw systemFolder(int id)
{
    wchar_t path[MAX_PATH];
    return SHGetSpecialFolderPathW(nullptr, path, id, FALSE) ? core::stringw(path) : core::stringw();
}

// A publisher name of this run, so that runs do not meet, removed afterwards.
class PublisherScope {
public:
    PublisherScope() : name(core::stringw(L"EngineTestPublisher") + core::stringw(static_cast<s32>(GetCurrentProcessId()))) {}
    ~PublisherScope()
    {
        std::error_code ignored;
        for (int id : {CSIDL_APPDATA, CSIDL_COMMON_APPDATA})
            enginetest::fs::remove_all(enginetest::fs::path(std::wstring((systemFolder(id) + L"\\" + name).c_str())),
                                       ignored);
    }
    core::stringw name;
};

// The access mask the folder's list allows the built-in Users group.
DWORD usersAccess(const core::stringw& folder)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return 0;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    DWORD mask = 0;
    if (list && CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &sidSize)) {
        for (DWORD i = 0; i < list->AceCount; ++i) {
            ACE_HEADER* header = nullptr;
            if (!GetAce(list, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
            if (EqualSid(&ace->SidStart, sid))
                mask |= ace->Mask;
        }
    }
    LocalFree(descriptor);
    return mask;
}

} // namespace

TEST(Win32FileSystem, UserFolderLiesBelowTheApplicationDataFolder)
{
    PublisherScope publisher;
    RefPtr<Win32FileSystem> fs(new Win32FileSystem());
    fs->setTitleNames(publisher.name, L"Title");
    const core::stringw base = systemFolder(CSIDL_APPDATA);
    ASSERT_GT(base.size(), 0u) << "the system has an application-data folder";

    const core::stringw user = fs->getUserFolder();
    EXPECT_EQ(user, base + L"\\" + publisher.name + L"\\Title") << "<application data>\\<publisher>\\<title>";
    EXPECT_TRUE(isEnterableFolder(user)) << "the folders are created";
    enginetest::writeBytes(enginetest::fs::path(std::wstring((user + L"\\profile.dat").c_str())), "kept");
    EXPECT_EQ(fs->getUserFolder(), user) << "a second call gives the same path";
    EXPECT_TRUE(diskEntryExists(user + L"\\profile.dat")) << "and keeps what is there";
    fs->setUserFolder(L"C:\\elsewhere");
    EXPECT_EQ(fs->getUserFolder(), core::stringw(L"C:\\elsewhere")) << "the setter overrides it";
}

TEST(Win32FileSystem, CommonFolderGrantsTheUsersGroupModifyRights)
{
    PublisherScope publisher;
    RefPtr<Win32FileSystem> fs(new Win32FileSystem());
    fs->setTitleNames(publisher.name, L"Title");
    const core::stringw base = systemFolder(CSIDL_COMMON_APPDATA);
    ASSERT_GT(base.size(), 0u) << "the system has an all-users application-data folder";

    const core::stringw common = fs->getCommonFolder();
    EXPECT_EQ(common, base + L"\\" + publisher.name + L"\\Title") << "<all users data>\\<publisher>\\<title>";
    ASSERT_TRUE(isEnterableFolder(common)) << "the folders are created";
    const DWORD mask = usersAccess(common);
    EXPECT_EQ(mask & (FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE),
              static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE))
        << "the Users group may read, write, run and delete";
    EXPECT_EQ(mask & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL), 0u) << "but not change permissions or owner";
    EXPECT_EQ(fs->getCommonFolder(), common) << "a second call gives the same path";
}
