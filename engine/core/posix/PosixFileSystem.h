#pragma once
// PosixFileSystem: the file system on Linux and other POSIX systems.
//
// The user folder is <data>/<PublisherName>/<TitleName> and the common
// (all-users) folder <data>/common/<PublisherName>/<TitleName>, where
// <data> is $XDG_DATA_HOME when that is an absolute path, else
// $HOME/.local/share. There is no folder that every user of the machine
// may write, so the common folder is the user's own, kept apart from the
// user folder. Missing levels are created (mode 0777 less the umask); the
// paths are built again on every call and have no trailing separator. Both
// are "" when no home folder is known. The cache folder is "cache" in the
// working folder, as on every platform.

#include "engine/core/VirtualFileSystem.h"

namespace engine {

class PosixFileSystem : public VirtualFileSystem {
public:
    // Files and folders count (stat), no wildcards.
    bool existFile(const core::stringw& name, bool searchArchives) override;
    core::stringw getUserFolder() override;
    core::stringw getCommonFolder() override;
    core::stringw getCacheFolder() override;

private:
    core::stringw titleFolderBelow(const core::stringw& base);
};

// $XDG_DATA_HOME when absolute, else $HOME/.local/share (the home folder
// from the password database when HOME is unset); "" when neither is known.
core::stringw getUserDataFolder();

} // namespace engine
