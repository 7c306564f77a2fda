// vcapack: packs a folder into an engine archive (".vca").
//
//   vcapack [--key KEY] <folder> <archive.vca>
//
// Every file below the folder becomes one entry named by its path relative
// to the folder, with "/" between folders, in name order. The archive key
// comes from --key, else from the environment variable VCAPACK_KEY; without
// either the archive is written unscrambled. The key must be the one the
// game is configured with. Names must be Latin-1 text; files of 2 GB and
// more cannot be packed. Exits with 0 on success, 1 on any failure (after
// removing the half-written archive).

#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/Unicode.h"
#include "engine/core/VcaArchive.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace engine;

namespace {

core::stringw widePath(const fs::path& path)
{
    const std::string utf8 = path.u8string();
    return fromUtf8(utf8.data(), utf8.size());
}

// The entry name of a relative path: Latin-1 bytes, "/" separators; false
// when a character does not fit in one byte.
bool entryName(const fs::path& relative, core::stringc& name)
{
    const std::string utf8 = relative.generic_u8string();
    const core::stringw wide = fromUtf8(utf8.data(), utf8.size());
    name = core::stringc();
    for (u32 i = 0; i < wide.size(); ++i) {
        if (static_cast<u32>(wide[i]) > 0xFF)
            return false;
        name.append(static_cast<char>(static_cast<u32>(wide[i])));
    }
    return true;
}

bool readWhole(const fs::path& path, std::vector<u8>& bytes)
{
    RefPtr<ReadFile> file(openReadFile(widePath(path)));
    if (!file)
        return false;
    bytes.resize(static_cast<size_t>(file->getSize()));
    return bytes.empty() || file->read(bytes.data(), static_cast<u32>(bytes.size())) == file->getSize();
}

int usage()
{
    std::fprintf(stderr, "usage: vcapack [--key KEY] <folder> <archive.vca>\n"
                         "       (the key may also come from the environment variable VCAPACK_KEY)\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* key = std::getenv("VCAPACK_KEY");
    std::vector<const char*> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--key") == 0 && i + 1 < argc)
            key = argv[++i];
        else if (std::strncmp(argv[i], "--key=", 6) == 0)
            key = argv[i] + 6;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return usage();
        else
            paths.push_back(argv[i]);
    }
    if (paths.size() != 2)
        return usage();
    if (!key || !*key)
        std::fprintf(stderr, "vcapack: no key given; the archive is written unscrambled\n");

    const fs::path folder = fs::u8path(paths[0]);
    const fs::path output = fs::u8path(paths[1]);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "vcapack: not a folder: %s\n", paths[0]);
        return 1;
    }
    std::vector<std::pair<std::string, fs::path>> files;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            files.emplace_back(fs::relative(it->path(), folder).generic_u8string(), it->path());
    }
    if (error) {
        std::fprintf(stderr, "vcapack: cannot list %s: %s\n", paths[0], error.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());

    bool ok = true;
    unsigned packed = 0;
    {
        RefPtr<WriteFile> archive(openWriteFile(widePath(output), false));
        if (!archive) {
            std::fprintf(stderr, "vcapack: cannot create %s\n", paths[1]);
            return 1;
        }
        VcaArchiveWriter writer(archive.get(), key);
        std::vector<u8> bytes;
        for (const auto& [relative, path] : files) {
            core::stringc name;
            if (fs::equivalent(path, output, error)) {
                continue; // the archive being written inside the folder
            } else if (!entryName(fs::u8path(relative), name)) {
                std::fprintf(stderr, "vcapack: name is not Latin-1 text: %s\n", relative.c_str());
                ok = false;
            } else if (!readWhole(path, bytes)) {
                std::fprintf(stderr, "vcapack: cannot read %s\n", relative.c_str());
                ok = false;
            } else if (!writer.addEntry(name, bytes.data(), static_cast<u32>(bytes.size()))) {
                std::fprintf(stderr, "vcapack: cannot add %s (name too long, archive too large or disk full)\n",
                             relative.c_str());
                ok = false;
            } else {
                ++packed;
            }
            if (!ok)
                break;
        }
        ok = ok && writer.finish();
    }
    if (!ok) {
        fs::remove(output, error);
        std::fprintf(stderr, "vcapack: %s not written\n", paths[1]);
        return 1;
    }
    std::printf("vcapack: %u files packed into %s\n", packed, paths[1]);
    return 0;
}
