// Archive reading and name lookup through the virtual file system.
//
// ReadZip*: every entry of a zip archive of 2,000 files (50 MB before
// compression, deflated by libzip's writer, generated once into a temporary
// folder), the archive opened anew each iteration, by the engine and by
// libzip in the same run: by name (the engine through its file system), by
// index, each entry read whole in one read, and by index in 16 KB pieces.
// Both sides check every entry's size and CRC-32 as it is read to its end.
// FindName/N: the cost of finding one name among N spread over a mounted
// folder, a zip archive and an engine archive (the name lies in the archive
// searched last), for N of 1,000 to 100,000; the cost should grow with
// log N, not N.

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/VcaArchive.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/ZipArchive.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kZipFiles = 2000;
constexpr size_t kZipBytes = 50u << 20;
const char* const kBenchKey = "benchmark key";

// A temporary folder for the generated archives, removed at exit.
struct BenchFolder {
    BenchFolder()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("engine_bench_archives_" + std::to_string(random()));
        fs::create_directories(path);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

BenchFolder& benchFolder()
{
    static BenchFolder folder;
    return folder;
}

core::stringw wide(const fs::path& path)
{
    const std::string utf8 = path.u8string();
    return fromUtf8(utf8.data(), utf8.size());
}

// Content that compresses about as well as game data: runs of words and
// numbers, with a random block in every fourth file.
std::string fileContent(int index, size_t size, std::mt19937& random)
{
    static const char* const words[] = {"SceneNode ", "Position ", "Texture ", "0.500000 ", "true ",
                                        "<Animator/> ", "Frame ", "ff80c0a0 ", "\r\n"};
    std::string out;
    out.reserve(size);
    if (index % 4 == 0) {
        while (out.size() < size / 2)
            out += static_cast<char>(random() & 0xFF);
    }
    while (out.size() < size) {
        out += words[random() % 9];
        out += std::to_string(random() % 1000);
    }
    out.resize(size);
    return out;
}

struct ZipFixture {
    fs::path path;
    std::vector<std::string> names;
    size_t totalBytes = 0;
    size_t largest = 0;
};

const ZipFixture& zipFixture()
{
    static const ZipFixture fixture = [] {
        ZipFixture f;
        f.path = benchFolder().path / "content.zip";
        std::mt19937 random(12345);
        std::vector<std::string> contents;
        for (int i = 0; i < kZipFiles; ++i) {
            // Sizes from 5 KB to 45 KB, 25 KB on average.
            const size_t size = kZipBytes / kZipFiles - 20000 + (static_cast<size_t>(i) * 7919u) % 40000;
            contents.push_back(fileContent(i, size, random));
            char name[64];
            std::snprintf(name, sizeof name, "content/folder%02d/file%04d.dat", i % 40, i);
            f.names.push_back(name);
            f.totalBytes += size;
            f.largest = std::max(f.largest, size);
        }
        int error = 0;
        zip_t* archive = zip_open(f.path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (int i = 0; i < kZipFiles; ++i) {
            zip_source_t* source = zip_source_buffer(archive, contents[i].data(), contents[i].size(), 0);
            zip_file_add(archive, f.names[i].c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        if (zip_close(archive) != 0)
            std::fprintf(stderr, "could not write %s\n", f.path.string().c_str());
        return f;
    }();
    return fixture;
}

constexpr size_t kPiece = 16u << 10;

// A buffer for whole reads holds one byte more than the largest entry, so
// that every read reaches the entry's end (where both sides check it).
std::vector<u8> readBuffer(bool inPieces) { return std::vector<u8>(inPieces ? kPiece : zipFixture().largest + 1); }

// Calls read(target, room) until it gives no more: whole, into buffer from
// its start on, or in pieces of the buffer's size. Returns the last result
// (0 at the end, negative on an error) and adds what was read to total.
template <class Read>
long long readToEnd(std::vector<u8>& buffer, bool inPieces, size_t& total, Read read)
{
    long long got = 0;
    do {
        const size_t at = inPieces ? 0 : total;
        got = read(buffer.data() + at, buffer.size() - at);
        total += got > 0 ? static_cast<size_t>(got) : 0;
    } while (got > 0);
    return got;
}

// Reads the entry to its end through the engine; false when it does not
// open or reads short (a CRC-32 mismatch among the causes).
bool readWithEngine(IReadFile* entry, std::vector<u8>& buffer, bool inPieces)
{
    if (!entry)
        return false;
    size_t total = 0;
    readToEnd(buffer, inPieces, total,
              [entry](u8* at, size_t room) { return entry->read(at, static_cast<u32>(room)); });
    const bool whole = total == static_cast<size_t>(entry->getSize());
    entry->drop();
    return whole;
}

// The same through libzip; false when libzip reports an error.
bool readWithLibzip(zip_file_t* entry, std::vector<u8>& buffer, bool inPieces)
{
    if (!entry)
        return false;
    size_t total = 0;
    const long long last =
        readToEnd(buffer, inPieces, total, [entry](u8* at, size_t room) { return zip_fread(entry, at, room); });
    zip_fclose(entry);
    return last == 0;
}

void ReadZipThroughFileSystem(benchmark::State& state)
{
    const ZipFixture& f = zipFixture();
    std::vector<u8> buffer = readBuffer(false);
    std::vector<core::stringw> names;
    for (const std::string& name : f.names)
        names.push_back(widen(name.c_str()));
    for (auto _ : state) {
        RefPtr<VirtualFileSystem> fileSystem(createPlatformFileSystem());
        fileSystem->addFileArchive(wide(f.path), nullptr);
        for (const core::stringw& name : names) {
            if (!readWithEngine(fileSystem->createAndOpenFile(name), buffer, false))
                state.SkipWithError("an entry did not read");
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}
BENCHMARK(ReadZipThroughFileSystem)->Unit(benchmark::kMillisecond);

void ReadZipByNameWithLibzip(benchmark::State& state)
{
    const ZipFixture& f = zipFixture();
    std::vector<u8> buffer = readBuffer(false);
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(f.path.string().c_str(), ZIP_RDONLY, &error);
        for (const std::string& name : f.names) {
            if (!archive || !readWithLibzip(zip_fopen(archive, name.c_str(), 0), buffer, false))
                state.SkipWithError("an entry did not read");
        }
        if (archive)
            zip_close(archive);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}
BENCHMARK(ReadZipByNameWithLibzip)->Unit(benchmark::kMillisecond);

// Every entry by index, whole or in pieces, through the engine's zip reader
// or through libzip.
void readEveryEntry(benchmark::State& state, bool inPieces, bool withLibzip)
{
    const ZipFixture& f = zipFixture();
    std::vector<u8> buffer = readBuffer(inPieces);
    for (auto _ : state) {
        bool read = true;
        if (withLibzip) {
            int error = 0;
            zip_t* archive = zip_open(f.path.string().c_str(), ZIP_RDONLY, &error);
            const zip_int64_t count = archive ? zip_get_num_entries(archive, 0) : 0;
            for (zip_int64_t i = 0; i < count; ++i)
                read &= readWithLibzip(zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0), buffer, inPieces);
            if (archive)
                zip_close(archive);
        } else {
            RefPtr<ReadFile> file(openReadFile(wide(f.path)));
            RefPtr<CVirtualFilesReaderZip> reader(new CVirtualFilesReaderZip(file.get()));
            for (u32 i = 0; i < reader->getFileCount(); ++i)
                read &= readWithEngine(reader->openFile(i), buffer, inPieces);
        }
        if (!read)
            state.SkipWithError("an entry did not read");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.totalBytes));
}

void ReadZipByIndex(benchmark::State& state) { readEveryEntry(state, false, false); }
BENCHMARK(ReadZipByIndex)->Unit(benchmark::kMillisecond);

void ReadZipWithLibzip(benchmark::State& state) { readEveryEntry(state, false, true); }
BENCHMARK(ReadZipWithLibzip)->Unit(benchmark::kMillisecond);

void ReadZipInPieces(benchmark::State& state) { readEveryEntry(state, true, false); }
BENCHMARK(ReadZipInPieces)->Unit(benchmark::kMillisecond);

void ReadZipInPiecesWithLibzip(benchmark::State& state) { readEveryEntry(state, true, true); }
BENCHMARK(ReadZipInPiecesWithLibzip)->Unit(benchmark::kMillisecond);

// N names: a hundredth in a mounted folder, the rest split between a zip
// archive and an engine archive. The looked-up names are the engine
// archive's, mounted last.
struct LookupFixture {
    fs::path folder;
    fs::path zip;
    fs::path vca;
    std::vector<core::stringw> lookups;
};

const LookupFixture& lookupFixture(int count)
{
    static std::map<int, std::unique_ptr<LookupFixture>> fixtures;
    std::unique_ptr<LookupFixture>& slot = fixtures[count];
    if (slot)
        return *slot;
    slot.reset(new LookupFixture);
    LookupFixture& f = *slot;
    const fs::path base = benchFolder().path / ("lookup" + std::to_string(count));
    f.folder = base / "folder";
    f.zip = base / "names.zip";
    f.vca = base / "names.vca";
    fs::create_directories(f.folder);
    const int inFolder = count / 100;
    const int inZip = (count - inFolder) / 2;
    const int inVca = count - inFolder - inZip;
    char name[64];
    for (int i = 0; i < inFolder; ++i) {
        std::snprintf(name, sizeof name, "folder%05d.txt", i);
        std::FILE* file = std::fopen((f.folder / name).string().c_str(), "wb");
        if (file)
            std::fclose(file);
    }
    int error = 0;
    zip_t* archive = zip_open(f.zip.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < inZip; ++i) {
        std::snprintf(name, sizeof name, "zip/names/entry%06d.txt", i);
        zip_file_add(archive, name, zip_source_buffer(archive, "x", 1, 0), 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    RefPtr<WriteFile> out(openWriteFile(wide(f.vca), false));
    VcaArchiveWriter writer(out.get(), kBenchKey);
    std::mt19937 random(7);
    for (int i = 0; i < inVca; ++i) {
        std::snprintf(name, sizeof name, "vca/names/entry%06d.txt", i);
        writer.addEntry(core::stringc(name), "x", 1);
        f.lookups.push_back(widen(name));
    }
    writer.finish();
    std::shuffle(f.lookups.begin(), f.lookups.end(), random);
    return f;
}

// The timed part of both lookup benchmarks: one name per iteration, in turn.
void timeLookups(benchmark::State& state, VirtualFileSystem* fileSystem, const std::vector<core::stringw>& lookups)
{
    size_t next = 0;
    for (auto _ : state) {
        const bool found = fileSystem->existFile(lookups[next], true);
        benchmark::DoNotOptimize(found);
        if (++next == lookups.size())
            next = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void FindName(benchmark::State& state)
{
    const LookupFixture& f = lookupFixture(static_cast<int>(state.range(0)));
    RefPtr<VirtualFileSystem> fileSystem(createPlatformFileSystem());
    if (!fileSystem->addFileArchive(wide(f.folder), nullptr) || !fileSystem->addFileArchive(wide(f.zip), nullptr)
        || !fileSystem->addFileArchive(wide(f.vca), kBenchKey)) {
        state.SkipWithError("the archives did not mount");
        return;
    }
    timeLookups(state, fileSystem.get(), f.lookups);
}
BENCHMARK(FindName)->Arg(1000)->Arg(10000)->Arg(100000);

// The same lookups in the archives alone, without the mounted folder's
// disk probe, to show the index by itself.
void FindNameInArchives(benchmark::State& state)
{
    const LookupFixture& f = lookupFixture(static_cast<int>(state.range(0)));
    RefPtr<VirtualFileSystem> fileSystem(createPlatformFileSystem());
    if (!fileSystem->addFileArchive(wide(f.zip), nullptr) || !fileSystem->addFileArchive(wide(f.vca), kBenchKey)) {
        state.SkipWithError("the archives did not mount");
        return;
    }
    timeLookups(state, fileSystem.get(), f.lookups);
}
BENCHMARK(FindNameInArchives)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
