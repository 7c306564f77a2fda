// Feeds arbitrary bytes to the XML reader through a memory file and walks
// every node and attribute, asking for each value as text and as numbers.

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();

    enginefuzz::InputFile input(data, size, L"fuzz.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));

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
