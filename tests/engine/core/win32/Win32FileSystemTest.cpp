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

// What an access list allows the built-in Users group, and with which
// inheritance flags.
struct UsersEntry {
    DWORD mask = 0;
    BYTE flags = 0;
};

UsersEntry usersEntry(PACL list)
{
    UsersEntry entry;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    if (!list || !CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &sidSize))
        return entry;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACE_HEADER* header = nullptr;
        if (!GetAce(list, i, reinterpret_cast<void**>(&header)) || header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        ACCESS_ALLOWED_ACE* ace = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if (EqualSid(&ace->SidStart, sid)) {
            entry.mask |= ace->Mask;
            entry.flags |= header->AceFlags;
        }
    }
    return entry;
}

UsersEntry folderUsersEntry(const core::stringw& folder)
{
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                              nullptr, &descriptor)
        != ERROR_SUCCESS)
        return UsersEntry();
    const UsersEntry entry = usersEntry(list);
    LocalFree(descriptor);
    return entry;
}

// Wine accepts new access lists for files but does not keep them.
bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

constexpr DWORD kModify = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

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
    EXPECT_EQ(fs->getCommonFolder(), common) << "a second call gives the same path";
    if (underWine())
        GTEST_SKIP() << "Wine does not keep the access lists of files";
    const UsersEntry entry = folderUsersEntry(common);
    EXPECT_EQ(entry.mask & kModify, kModify) << "the Users group may read, write, run and delete";
    EXPECT_EQ(entry.mask & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL), 0u) << "but not change permissions or owner";
}

TEST(Win32FileSystem, UsersEntryGrantsModifyRightsToEverythingBelow)
{
    PACL list = nullptr;
    ASSERT_TRUE(addUsersModifyEntry(nullptr, &list)) << "the list is built";
    const UsersEntry entry = usersEntry(list);
    EXPECT_EQ(entry.mask, kModify) << "the Users group gets the modify rights and no more";
    EXPECT_EQ(entry.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              static_cast<BYTE>(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE))
        << "files and folders below inherit the entry";

    // The entries already there are kept.
    PACL extended = nullptr;
    ASSERT_TRUE(addUsersModifyEntry(list, &extended)) << "a list can be extended";
    EXPECT_GE(extended->AceCount, list->AceCount) << "nothing is lost";
    LocalFree(extended);
    LocalFree(list);
}
