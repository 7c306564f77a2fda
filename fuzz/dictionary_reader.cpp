// Loads a dictionary from arbitrary bytes through a memory file, then
// translates and formats texts over the tags it may have read, and
// translates the input itself as a text.

#include "engine/core/Dictionary.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();

    enginefuzz::InputFile input(data, size, L"Dictionary.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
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
    core::stringw text =
        widen(reinterpret_cast<const char*>(input.bytes.data()), static_cast<u32>(input.bytes.size()));
    const core::stringw translated = dictionary->translate(text);
    sink = sink + translated.size();
    // Without a closing "%" nothing is dropped, and "%%" is the only thing
    // that shortens a text apart from tags.
    if (text.findFirst(L'%') < 0 && translated != text)
        __builtin_trap();
    return 0;
}
