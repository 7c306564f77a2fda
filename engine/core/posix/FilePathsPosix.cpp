// Path and disk calls for POSIX systems. Wide names reach the system as
// UTF-8 bytes; "\" in a name is a separator and becomes "/".

#include "engine/core/FilePaths.h"

#include "engine/core/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

namespace {

// The UTF-8 form of a native name; false when it holds a zero character,
// which would make the system see a shorter, different name.
bool systemName(const core::stringw& name, std::string& out)
{
    out = toUtf8(toNativePath(name));
    return !out.empty() && out.find('\0') == std::string::npos;
}

} // namespace

core::stringw toNativePath(const core::stringw& name)
{
    core::stringw result = name;
    for (u32 i = 0; i < result.size(); ++i) {
        if (result[i] == L'\\')
            result[i] = L'/';
    }
    return result;
}

core::stringw getWorkingFolder()
{
    std::vector<char> buffer(1024);
    while (buffer.size() <= 1u << 20) {
        if (getcwd(buffer.data(), buffer.size()))
            return fromUtf8(buffer.data(), std::char_traits<char>::length(buffer.data()));
        if (errno != ERANGE)
            break;
        buffer.resize(buffer.size() * 2);
    }
    return core::stringw();
}

bool setWorkingFolder(const core::stringw& folder)
{
    std::string path;
    return systemName(folder, path) && chdir(path.c_str()) == 0;
}

core::stringw getAbsolutePath(const core::stringw& path)
{
    core::stringw full = toNativePath(path);
    for (u32 i = 0; i < full.size(); ++i) {
        if (full[i] == 0)
            return core::stringw();
    }
    if (full.size() == 0 || full[0] != L'/') {
        const core::stringw working = getWorkingFolder();
        if (working.size() == 0)
            return core::stringw();
        full = working + L"/" + full;
    }
    // Lexical clean-up, as the Windows full-path function does it: "." and
    // empty segments go, ".." removes the segment before it (none above the
    // root), and no separator is left at the end.
    std::vector<core::stringw> segments;
    u32 start = 1;
    for (u32 i = 1; i <= full.size(); ++i) {
        if (i < full.size() && full[i] != L'/')
            continue;
        const core::stringw segment = full.subString(start, i - start);
        start = i + 1;
        if (segment.size() == 0 || segment == L".")
            continue;
        if (segment == L"..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    core::stringw result;
    for (const core::stringw& segment : segments) {
        result += L"/";
        result += segment;
    }
    return result.size() ? result : core::stringw(L"/");
}

bool diskEntryExists(const core::stringw& name)
{
    std::string path;
    struct stat info;
    return systemName(name, path) && stat(path.c_str(), &info) == 0;
}

bool isEnterableFolder(const core::stringw& name)
{
    std::string path;
    struct stat info;
    return systemName(name, path) && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && access(path.c_str(), X_OK) == 0;
}

bool makeFolder(const core::stringw& name)
{
    std::string path;
    if (!systemName(name, path))
        return false;
    if (mkdir(path.c_str(), 0777) == 0)
        return true;
    struct stat info;
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool removeDiskFile(const core::stringw& name)
{
    std::string path;
    return systemName(name, path) && std::remove(path.c_str()) == 0;
}

bool renameDiskFile(const core::stringw& oldName, const core::stringw& newName)
{
    std::string from, to;
    return systemName(oldName, from) && systemName(newName, to) && std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace engine
