// Feeds arbitrary bytes to the XML reader through a memory file and walks
// every node and attribute, asking for each value as text and as numbers.

#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        // Damaged input is logged as an error; keep the fuzzer's output readable.
        Logger::getLogger()->setMinLevel(ELL_ERROR + 1);
        return true;
    }();
    (void)quiet;

    std::vector<uint8_t> bytes(data, data + size);
    RefPtr<MemoryFile> file(new MemoryFile(bytes.data(), static_cast<s32>(bytes.size()), L"fuzz.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));

    volatile u32 sink = 0;
    size_t nodes = 0;
    while (reader->read()) {
        // Every read consumes at least one character.
        if (++nodes > size)
            __builtin_trap();
        sink = sink + static_cast<u32>(reader->getNodeType()) + reader->getNodeName().size() +
               reader->getNodeData().size() + (reader->isEmptyElement() ? 1u : 0u);
        const u32 count = reader->getAttributeCount();
        for (u32 i = 0; i <= count; ++i) {
            const core::stringw& name = reader->getAttributeName(i);
            const core::stringw& value = reader->getAttributeValue(i);
            sink = sink + name.size() + value.size() + reader->getAttributeValue(name).size();
            sink = sink + static_cast<u32>(reader->getAttributeValueAsInt(i, 1)) +
                   static_cast<u32>(reader->getAttributeValueAsInt(name, 2)) +
                   static_cast<u32>(reader->getAttributeValueAsFloat(i, 3.f) != 0.f) +
                   static_cast<u32>(reader->getAttributeValueAsFloat(name, 4.f) != 0.f);
        }
    }
    if (reader->read())
        __builtin_trap();
    return 0;
}
