#include "engine/core/posix/PosixFileSystem.h"

#include "engine/core/FilePaths.h"
#include "engine/core/Unicode.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

core::stringw fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value ? fromUtf8(value, std::strlen(value)) : core::stringw();
}

// Creates every missing level of an absolute path.
void makeFolderLevels(const core::stringw& path)
{
    for (u32 i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'/') {
            const core::stringw level = path.subString(0, i);
            if (!diskEntryExists(level))
                makeFolder(level);
        }
    }
}

} // namespace

core::stringw getUserDataFolder()
{
    core::stringw data = fromEnvironment("XDG_DATA_HOME");
    if (data.size() > 0 && data[0] == L'/')
        return data;
    core::stringw home = fromEnvironment("HOME");
    if (home.size() == 0 || home[0] != L'/') {
        const passwd* entry = getpwuid(getuid());
        home = entry && entry->pw_dir ? fromUtf8(entry->pw_dir, std::strlen(entry->pw_dir)) : core::stringw();
        if (home.size() == 0 || home[0] != L'/')
            return core::stringw();
    }
    if (home[home.size() - 1] != L'/')
        home += L"/";
    return home + L".local/share";
}

bool PosixFileSystem::existFile(const core::stringw& name, bool searchArchives)
{
    if (searchArchives) {
        for (u32 i = 0; i < getFileArchiveCount(); ++i) {
            if (getFileArchive(i)->findFile(name) != -1)
                return true;
        }
    }
    return diskEntryExists(name);
}

core::stringw PosixFileSystem::titleFolderBelow(const core::stringw& base)
{
    makeFolderLevels(base);
    core::stringw path = base + L"/" + getPublisherName();
    if (!existFile(path, false))
        makeFolder(path);
    path += L"/";
    path += getTitleName();
    if (!existFile(path, false))
        makeFolder(path);
    return path;
}

core::stringw PosixFileSystem::getUserFolder()
{
    if (userFolder.size() > 0)
        return userFolder;
    const core::stringw data = getUserDataFolder();
    return data.size() ? titleFolderBelow(data) : core::stringw();
}

core::stringw PosixFileSystem::getCommonFolder()
{
    if (commonFolder.size() > 0)
        return commonFolder;
    const core::stringw data = getUserDataFolder();
    return data.size() ? titleFolderBelow(data + L"/common") : core::stringw();
}

core::stringw PosixFileSystem::getCacheFolder()
{
    if (cacheFolder.size() > 0)
        return cacheFolder;
    makeFolder(L"cache");
    return L"cache";
}

VirtualFileSystem* createPlatformFileSystem() { return new PosixFileSystem(); }

} // namespace engine
