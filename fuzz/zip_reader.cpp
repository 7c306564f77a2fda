// Opens arbitrary bytes as a zip archive through a memory file and reads
// every entry, by index and by name, whole in one read and in pieces.

#include "engine/core/ZipArchive.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
        return 0; // no usable archive: the loader refuses it

    char buffer[4096];
    std::vector<char> whole;
    for (u32 i = 0; i < archive->getFileCount(); ++i) {
        const ZipFileEntry* entry = static_cast<const ZipFileEntry*>(archive->getEntry(i));
        // Every entry's data lies inside the archive.
        if (!entry || entry->dataOffset < 0 || static_cast<uint64_t>(entry->dataOffset) + entry->compressedSize > size)
            __builtin_trap();
        // The index finds an entry of the same name.
        const s32 found = archive->findFile(entry->simpleName);
        if (found < 0 || static_cast<const ZipFileEntry*>(archive->getEntry(static_cast<u32>(found)))->simpleName
                             != entry->simpleName)
            __builtin_trap();
        RefPtr<IReadFile> pieces(archive->openFile(i));
        if (!pieces)
            continue;
        // An entry that opens never states more than its data can hold.
        if (pieces->getSize() < 0 || static_cast<uint64_t>(pieces->getSize()) > 1032 * uint64_t(size))
            __builtin_trap();
        int64_t total = 0;
        for (s32 got; (got = pieces->read(buffer, sizeof(buffer))) > 0;)
            total += got;
        if (total > pieces->getSize())
            __builtin_trap();
        // Read whole, an entry gives all of itself or nothing.
        RefPtr<IReadFile> once(archive->openFile(i));
        whole.resize(static_cast<size_t>(once->getSize()) + 1);
        const s32 got = once->read(whole.data(), static_cast<u32>(whole.size()));
        if (got != 0 && got != once->getSize())
            __builtin_trap();
    }
    return 0;
}
