// Opens arbitrary bytes as an engine archive through a memory file and
// reads every entry, by index and by name. Inputs of odd length are read
// with a key, even ones without.

#include "engine/core/VcaArchive.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();

    enginefuzz::InputFile input(data, size, L"fuzz.vca");
    VcaArchiveLoader loader(nullptr);
    if (!loader.isALoadableFileFormat(input.file.get()))
        return 0;
    RefPtr<IFileArchive> archive(loader.createArchive(input.file.get(), (size & 1) ? "fuzz key" : nullptr));
    if (!archive)
        return 0; // no usable archive: the loader refuses it

    for (u32 i = 0; i < archive->getFileCount(); ++i) {
        const VcaEntry* entry = static_cast<const VcaEntry*>(archive->getEntry(i));
        // Every entry that holds data lies inside the archive.
        if (!entry || (entry->dataSize > 0 && static_cast<uint64_t>(entry->dataOffset) + entry->dataSize > size))
            __builtin_trap();
        const s32 found = archive->findFile(entry->name);
        if (found < 0 || static_cast<const VcaEntry*>(archive->getEntry(static_cast<u32>(found)))->name != entry->name)
            __builtin_trap();
        RefPtr<IReadFile> opened(archive->openFile(i));
        if (!opened) {
            if (entry->dataSize > 0)
                __builtin_trap(); // an entry inside the file always opens
            continue;
        }
        std::vector<uint8_t> copy(static_cast<size_t>(opened->getSize()));
        if (opened->read(copy.data(), static_cast<u32>(copy.size())) != opened->getSize()
            || copy.size() != entry->dataSize)
            __builtin_trap();
    }
    return 0;
}
