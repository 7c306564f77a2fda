// Reading one value of 1 MB (1,048,576 characters) of each text kind from
// its XML in memory: the document is written once, then each iteration
// makes a reader over it and reads the collection. Reading must be linear
// in the value's length; the figure per megabyte shows it.

#include "engine/core/FileObjects.h"
#include "engine/core/Properties.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace engine;

namespace {

constexpr u32 kLength = 1u << 20;

enum class Kind { String, StringW, StringWArray };

// Both texts are built whatever the kind, but only one is stored, under "Long", so the collection
// holds exactly one value, the count readLongValue checks for.
std::vector<char> document(Kind kind)
{
    core::stringc narrowText;
    core::stringw wideText;
    narrowText.reserve(kLength + 1);
    wideText.reserve(kLength + 1);
    // The ampersand and angle brackets can't stand as they are in XML text, so the value also
    // exercises escaping.
    const char pattern[] = "Caf\xE9 & 5 <euros>; ";
    for (u32 i = 0; i < kLength; ++i) {
        // sizeof counts the terminating zero, hence the minus 1: the 18 characters repeat and no
        // zero gets into the text.
        narrowText.append(pattern[i % (sizeof pattern - 1)]);
        // Index 0, 64, 128 and so on get a euro sign, which lies outside Latin-1. The cast through
        // unsigned char keeps \xE9 (index 3) at 0xE9 where plain char is signed; a direct cast
        // would extend the sign.
        wideText.append(i % 64 == 0 ? L'\u20AC' : static_cast<wchar_t>(static_cast<unsigned char>(pattern[i % (sizeof pattern - 1)])));
    }
    RefPtr<Properties> p(new Properties());
    if (kind == Kind::String) {
        p->addString("Long", narrowText);
    } else if (kind == Kind::StringW) {
        p->addStringW("Long", wideText);
    } else {
        core::array<core::stringw> strings;
        strings.push_back(wideText);
        p->addStringWArray("Long", strings);
    }
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"long.xml", 1 << 16));
    {
        // The inner scope releases this reference to the writer before the file's size is taken.
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        p->writeXml(writer.get(), true, L"", true);
    }
    std::vector<char> bytes(static_cast<size_t>(file->getSize()));
    file->seek(0);
    file->read(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

void readLongValue(benchmark::State& state, Kind kind)
{
    // Built before the loop, so writing the XML isn't timed.
    std::vector<char> bytes = document(kind);
    for (auto _ : state) {
        RefPtr<MemoryFile> file(new MemoryFile(bytes.data(), static_cast<s32>(bytes.size()), L"long.xml", false));
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        // Stops on the first element, where readXml takes over, or at the end of the input.
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        RefPtr<Properties> p(new Properties());
        p->readXml(reader.get(), true, L"");
        if (p->getCount() != 1)
            state.SkipWithError("the value was not read");
        benchmark::DoNotOptimize(p.get());
    }
    // The rate counts the whole document's bytes, markup included, not the value's characters.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void ReadStringValue(benchmark::State& state) { readLongValue(state, Kind::String); }
void ReadStringWValue(benchmark::State& state) { readLongValue(state, Kind::StringW); }
void ReadStringWArrayValue(benchmark::State& state) { readLongValue(state, Kind::StringWArray); }

} // namespace

BENCHMARK(ReadStringValue)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStringWValue)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStringWArrayValue)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
