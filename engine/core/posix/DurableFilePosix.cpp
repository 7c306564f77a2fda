#include "engine/core/DurableFile.h"

#include "engine/core/FilePaths.h"
#include "engine/core/Unicode.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace engine {

namespace {

bool systemName(const core::stringw& name, std::string& out)
{
    out = toUtf8(toNativePath(name));
    return !out.empty() && out.find('\0') == std::string::npos;
}

// Makes a rename in the folder durable. Some file systems cannot sync a
// folder; the rename itself has happened then, so this is best effort.
void syncFolderOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

} // namespace

bool syncFileStream(std::FILE* stream)
{
    if (!stream)
        return false;
    int result;
    do {
        result = fsync(fileno(stream));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool replaceDiskFile(const core::stringw& source, const core::stringw& target)
{
    std::string from, to;
    if (!systemName(source, from) || !systemName(target, to))
        return false;
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    syncFolderOf(to);
    return true;
}

} // namespace engine
