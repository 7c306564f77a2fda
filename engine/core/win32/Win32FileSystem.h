#pragma once
// Win32FileSystem: the file system on Windows.
//
// The user folder is <application data>\<PublisherName>\<TitleName> below
// the user's roaming application-data folder, the common folder the same
// below the all-users application-data folder. Missing levels are created;
// when the common title folder is created, the built-in Users group
// (S-1-5-32-545, named by its SID so that it is found on every language of
// the system) is granted modify rights on it, inherited by everything
// below, so that every user can keep files there. The paths are built again
// on every call and have no trailing separator; they are "" when the system
// folder cannot be had. The cache folder is "cache" in the working folder.

#include "engine/core/VirtualFileSystem.h"

struct _ACL;

namespace engine {

class Win32FileSystem : public VirtualFileSystem {
public:
    // Files and folders count (file attributes), no wildcards.
    bool existFile(const core::stringw& name, bool searchArchives) override;
    core::stringw getUserFolder() override;
    core::stringw getCommonFolder() override;
    core::stringw getCacheFolder() override;

private:
    core::stringw titleFolderBelow(int systemFolder, bool shared);
};

// Adds an inherited "modify" entry for the built-in Users group to the
// folder's access list. False, with a logged error, when any step fails.
bool grantUsersModifyAccess(const core::stringw& folder);

// The access list of grantUsersModifyAccess: oldList (may be null) with the
// Users entry added. The caller frees *newList with LocalFree. False when
// the list cannot be built.
bool addUsersModifyEntry(_ACL* oldList, _ACL** newList);

} // namespace engine
