// Loads a dictionary from arbitrary bytes through a memory file, then
// translates and formats texts over the tags it may have read, and
// translates the input itself as a text.

#include "engine/core/Dictionary.h"
#include "engine/core/FileObjects.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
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
    RefPtr<MemoryFile> file(new MemoryFile(bytes.data(), static_cast<s32>(bytes.size()), L"Dictionary.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    RefPtr<Dictionary> dictionary(new Dictionary);
    if (!dictionary->load(reader.get()))
        __builtin_trap();

    volatile u32 sink = 0;
    static const char* const tags[] = {"", "a", "Ok", "Title", "tag", "n", "%", "#p"};
    for (const char* tag : tags) {
        const core::stringw text = dictionary->getText(tag);
        sink = sink + text.size() + dictionary->translate(text).size();
        sink = sink + dictionary->format(tag, L"1", L"#p", L"%a%", L"").size();
    }

    // The input as a text of its own, a character per byte.
    core::stringw text = widen(reinterpret_cast<const char*>(bytes.data()), static_cast<u32>(bytes.size()));
    const core::stringw translated = dictionary->translate(text);
    sink = sink + translated.size();
    // Without a closing "%" nothing is dropped, and "%%" is the only thing
    // that shortens a text apart from tags.
    if (text.findFirst(L'%') < 0 && translated != text)
        __builtin_trap();
    return 0;
}
