// Reads a comics catalogue from arbitrary bytes and looks every entry up by
// its level number.

#include "game/simulation/GComicsConfiguration.h"

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"ComicsConfiguration.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GComicsConfiguration> comics(new GComicsConfiguration);
    comics->load(reader.get());

    volatile u32 sink = 0;
    const TreeMap<s32, RefPtr<GComicsDescription>>& entries = comics->getEntries();
    for (TreeMap<s32, RefPtr<GComicsDescription>>::ConstIterator it = entries.getIterator(); !it.atEnd(); ++it) {
        if (comics->find(it.getKey()) != it.getValue().get() || it.getValue()->level != it.getKey())
            __builtin_trap();
        sink = sink + comics->getScenePath(it.getKey()).size();
    }
    return 0;
}
