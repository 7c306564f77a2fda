// Writing and reading a Properties collection of 10,000 values of mixed
// kinds (as a scene file's nodes hold them) through the XML writer and
// reader, in memory. The counter "per_value" is the time per value.

#include "engine/core/FileObjects.h"
#include "engine/core/Properties.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr u32 kValueCount = 10000;

RefPtr<Properties> makeCollection()
{
    RefPtr<Properties> p(new Properties());
    for (u32 i = 0; p->getCount() < kValueCount; ++i) {
        const core::stringc index(i);
        p->addVector3d(core::stringc("Position") + index, core::vector3df(static_cast<f32>(i % 1024), static_cast<f32>(i % 768), 0.f));
        p->addFloat(core::stringc("Rotation") + index, static_cast<f32>(i % 360) + 0.5f);
        p->addColor(core::stringc("TintColor") + index, 0xFF000000u | (i * 2654435761u & 0xFFFFFFu));
        p->addBool(core::stringc("Visible") + index, (i & 1) != 0);
        p->addInt(core::stringc("PressMode") + index, static_cast<s32>(i % 4));
        p->addVector2d(core::stringc("PivotPoint") + index, core::vector2df(0.5f, 0.5f));
        p->addString(core::stringc("DefaultState") + index, "Idle");
        p->addStringW(core::stringc("Text") + index, L"Caf\u00E9 & 5 \u20AC");
    }
    return p;
}

void setPerValue(benchmark::State& state)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kValueCount);
    state.counters["per_value"] = benchmark::Counter(static_cast<double>(state.iterations()) * kValueCount,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::vector<char> writtenBytes(const Properties& p)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"bench.xml", 1 << 16));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        p.writeXml(writer.get(), true, L"", true);
    }
    std::vector<char> bytes(static_cast<size_t>(file->getSize()));
    file->seek(0);
    file->read(bytes.data(), static_cast<u32>(bytes.size()));
    return bytes;
}

void BM_PropertiesWrite(benchmark::State& state)
{
    const RefPtr<Properties> p = makeCollection();
    for (auto _ : state) {
        RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"bench.xml", 1 << 16));
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        p->writeXml(writer.get(), true, L"", true);
        benchmark::DoNotOptimize(file->getSize());
    }
    setPerValue(state);
}
BENCHMARK(BM_PropertiesWrite)->Unit(benchmark::kMillisecond);

void BM_PropertiesRead(benchmark::State& state)
{
    std::vector<char> bytes = writtenBytes(*makeCollection());
    for (auto _ : state) {
        RefPtr<MemoryFile> file(new MemoryFile(bytes.data(), static_cast<s32>(bytes.size()), L"bench.xml", false));
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
        }
        RefPtr<Properties> p(new Properties());
        p->readXml(reader.get(), true, L"");
        if (p->getCount() != kValueCount)
            state.SkipWithError("the collection did not read back whole");
        benchmark::DoNotOptimize(p->getCount());
    }
    setPerValue(state);
}
BENCHMARK(BM_PropertiesRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
