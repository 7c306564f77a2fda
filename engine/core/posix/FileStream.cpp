#include "engine/core/FileStream.h"

#include "engine/core/Unicode.h"

#include <sys/stat.h>

namespace engine {

std::FILE* openFileStream(const core::stringw& name, const char* mode)
{
    if (name.size() == 0 || !mode)
        return nullptr;
    const std::string path = toUtf8(name);
    if (path.find('\0') != std::string::npos)
        return nullptr;
    std::FILE* stream = std::fopen(path.c_str(), mode);
    if (!stream)
        return nullptr;
    // A folder opens as a stream here but not on Windows; refuse it alike.
    struct stat info;
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

} // namespace engine
