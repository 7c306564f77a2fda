// Opens arbitrary bytes as a zip archive through a memory file and reads
// every entry, by index and by name.

#include "engine/core/ZipArchive.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();

    enginefuzz::InputFile input(data, size, L"fuzz.zip");
    ZipArchiveLoader loader(nullptr);
    if (!loader.isALoadableFileFormat(input.file.get()))
        return 0;
    RefPtr<IFileArchive> archive(loader.createArchive(input.file.get(), nullptr));
    if (!archive)
        __builtin_trap();

    char buffer[4096];
    for (u32 i = 0; i < archive->getFileCount(); ++i) {
        const ZipFileEntry* entry = static_cast<const ZipFileEntry*>(archive->getEntry(i));
        // Every entry's data lies inside the archive.
        if (!entry || entry->dataOffset < 0 || static_cast<int64_t>(entry->dataOffset) + entry->header.compressedSize > static_cast<int64_t>(size))
            __builtin_trap();
        // The index finds an entry of the same name.
        const s32 found = archive->findFile(entry->simpleName);
        if (found < 0 || static_cast<const ZipFileEntry*>(archive->getEntry(static_cast<u32>(found)))->simpleName
                             != entry->simpleName)
            __builtin_trap();
        RefPtr<IReadFile> opened(archive->openFile(i));
        if (!opened)
            continue;
        int64_t total = 0;
        for (s32 got; (got = opened->read(buffer, sizeof(buffer))) > 0;)
            total += got;
        if (total != opened->getSize())
            __builtin_trap();
    }
    return 0;
}
