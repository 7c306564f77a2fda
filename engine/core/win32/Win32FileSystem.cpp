#include "engine/core/win32/Win32FileSystem.h"

#include "engine/core/FilePaths.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"

#include <windows.h>
#include <accctrl.h>
#include <aclapi.h>
#include <shlobj.h>

namespace engine {

bool addUsersModifyEntry(PACL oldList, PACL* newList)
{
    *newList = nullptr;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    if (!CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &sidSize))
        return false;
    EXPLICIT_ACCESSW access;
    ZeroMemory(&access, sizeof(access));
    // Read, write, execute and delete: the "Modify" set, short of the right
    // to change owner or permissions.
    access.grfAccessPermissions = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
    return SetEntriesInAclW(1, &access, oldList, newList) == ERROR_SUCCESS;
}

bool grantUsersModifyAccess(const core::stringw& folder)
{
    const char* failed = nullptr;
    HANDLE handle = CreateFileW(folder.c_str(), WRITE_DAC | READ_CONTROL, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    PACL oldList = nullptr;
    PACL newList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (handle == INVALID_HANDLE_VALUE)
        failed = "open";
    else if (GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &oldList, nullptr,
                             &descriptor)
             != ERROR_SUCCESS)
        failed = "read access list";
    else if (!addUsersModifyEntry(oldList, &newList))
        failed = "build access list";
    else if (SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, newList, nullptr)
             != ERROR_SUCCESS)
        failed = "write access list";
    if (newList)
        LocalFree(newList);
    if (descriptor)
        LocalFree(descriptor);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    if (failed) {
        logError(core::stringw(L"Could not give the Users group access (") + widen(failed) + L") to: " + folder);
        return false;
    }
    return true;
}

bool Win32FileSystem::existFile(const core::stringw& name, bool searchArchives)
{
    if (searchArchives) {
        for (u32 i = 0; i < getFileArchiveCount(); ++i) {
            if (getFileArchive(i)->findFile(name) != -1)
                return true;
        }
    }
    return diskEntryExists(name);
}

core::stringw Win32FileSystem::titleFolderBelow(int systemFolder, bool shared)
{
    wchar_t base[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, base, systemFolder, FALSE))
        return core::stringw();
    core::stringw path = core::stringw(base) + L"\\" + getPublisherName();
    if (!existFile(path, false))
        CreateDirectoryW(path.c_str(), nullptr);
    path += L"\\";
    path += getTitleName();
    if (!existFile(path, false) && CreateDirectoryW(path.c_str(), nullptr) && shared)
        grantUsersModifyAccess(path);
    return path;
}

core::stringw Win32FileSystem::getUserFolder()
{
    return userFolder.size() > 0 ? userFolder : titleFolderBelow(CSIDL_APPDATA, false);
}

core::stringw Win32FileSystem::getCommonFolder()
{
    return commonFolder.size() > 0 ? commonFolder : titleFolderBelow(CSIDL_COMMON_APPDATA, true);
}

core::stringw Win32FileSystem::getCacheFolder()
{
    if (cacheFolder.size() > 0)
        return cacheFolder;
    makeFolder(L"cache");
    return L"cache";
}

VirtualFileSystem* createPlatformFileSystem() { return new Win32FileSystem(); }

} // namespace engine
