// Path and disk calls for Windows: the C runtime's wide functions and the
// wide Win32 calls. The system takes "/" and "\" alike.

#include "engine/core/FilePaths.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

namespace engine {

namespace {

// False for names that hold a zero character: the system would see a
// shorter, different name.
bool usableName(const core::stringw& name)
{
    if (name.size() == 0)
        return false;
    for (u32 i = 0; i < name.size(); ++i) {
        if (name[i] == 0)
            return false;
    }
    return true;
}

} // namespace

core::stringw toNativePath(const core::stringw& name) { return name; }

core::stringw getWorkingFolder()
{
    wchar_t buffer[1024];
    const DWORD length = GetCurrentDirectoryW(1024, buffer);
    if (length == 0 || length >= 1024)
        return core::stringw();
    return core::stringw(buffer);
}

bool setWorkingFolder(const core::stringw& folder)
{
    return usableName(folder) && SetCurrentDirectoryW(folder.c_str()) != 0;
}

core::stringw getAbsolutePath(const core::stringw& path)
{
    const core::stringw source = path.size() ? path : core::stringw(L".");
    if (!usableName(source))
        return core::stringw();
    wchar_t buffer[260];
    if (!_wfullpath(buffer, source.c_str(), 260))
        return core::stringw();
    return core::stringw(buffer);
}

bool diskEntryExists(const core::stringw& name)
{
    // Attributes rather than a directory search, whose wildcards would make
    // "*" exist in every folder that holds anything.
    return usableName(name) && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isEnterableFolder(const core::stringw& name)
{
    if (!usableName(name))
        return false;
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool makeFolder(const core::stringw& name)
{
    if (!usableName(name))
        return false;
    if (_wmkdir(name.c_str()) == 0)
        return true;
    return isEnterableFolder(name);
}

bool removeDiskFile(const core::stringw& name) { return usableName(name) && _wremove(name.c_str()) == 0; }

bool renameDiskFile(const core::stringw& oldName, const core::stringw& newName)
{
    return usableName(oldName) && usableName(newName) && _wrename(oldName.c_str(), newName.c_str()) == 0;
}

} // namespace engine
