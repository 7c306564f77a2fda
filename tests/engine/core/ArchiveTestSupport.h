#pragma once
// Helpers of the file system and archive tests: temporary folders, disk
// files, a working-folder scope, a builder of small zip archives (for the
// damaged cases that no zip tool writes) and a runner of Info-ZIP's zip.

#include "engine/core/FilePaths.h"
#include "engine/core/IReadFile.h"
#include "engine/core/Unicode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        path = fs::temp_directory_path() / ("engine_archives_" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    engine::core::stringw folder() const { return wide(path); }
    engine::core::stringw file(const std::string& relative) const { return wide(path / fs::u8path(relative)); }
    fs::path operator/(const std::string& relative) const { return path / fs::u8path(relative); }

    static engine::core::stringw wide(const fs::path& p)
    {
        const std::string utf8 = p.u8string();
        return engine::fromUtf8(utf8.data(), utf8.size());
    }

    fs::path path;
};

inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything the file gives from its current position on.
inline std::string readAll(engine::IReadFile* file)
{
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const engine::s32 got = file->read(chunk, sizeof(chunk));
        if (got <= 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    return bytes;
}

// Bytes that do not compress.
inline std::string randomBytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Makes its folder the working folder while it lives.
class WorkingFolderScope {
public:
    explicit WorkingFolderScope(const engine::core::stringw& folder) : previous(engine::getWorkingFolder())
    {
        EXPECT_TRUE(engine::setWorkingFolder(folder)) << "the test folder can become the working folder";
    }
    ~WorkingFolderScope() { engine::setWorkingFolder(previous); }

private:
    engine::core::stringw previous;
};

// True when Info-ZIP's zip can be run (not under Wine).
inline bool haveZipTool()
{
#ifdef _WIN32
    return false;
#else
    static const bool present = std::system("zip -v >/dev/null 2>&1") == 0;
    return present;
#endif
}

// True when Python 3 can be run (not under Wine).
inline bool havePython()
{
#ifdef _WIN32
    return false;
#else
    static const bool present = std::system("python3 -c pass >/dev/null 2>&1") == 0;
    return present;
#endif
}

// Runs a shell command in a folder; true when it exits with 0.
inline bool runIn(const fs::path& folder, const std::string& command)
{
    const std::string line = "cd '" + folder.u8string() + "' && ( " + command + " ) >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

inline std::string rawDeflate(const std::string& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A raw deflate stream of that many MiB of zero bytes, made of one block
// repeated: gigabytes of real data at about a thousandth of their size.
inline std::string deflatedZeroMebibytes(uint64_t mebibytes)
{
    const std::string zeros(1u << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    auto step = [&](bool input, int flush) {
        std::string out(1u << 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = input ? static_cast<uInt>(zeros.size()) : 0;
        stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    std::string out = step(true, Z_SYNC_FLUSH);
    const std::string repeated = step(true, Z_SYNC_FLUSH);
    // Once the window is all zeros, every further MiB compresses alike.
    EXPECT_EQ(step(true, Z_SYNC_FLUSH), repeated) << "the repeated block is stable";
    out.reserve(out.size() + repeated.size() * mebibytes);
    for (uint64_t i = 1; i < mebibytes; ++i)
        out += repeated;
    out += step(false, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// Builds zip archives entry by entry, with switches for the damage that the
// reader must survive and for the Zip64 form of sizes and offsets.
class ZipBuilder {
public:
    struct Entry {
        std::string name;
        std::string data;
        uint16_t method = 0;          // 0 stored, 8 deflated, anything else
        bool sizesAfterData = false;  // flag bit 3 with a data descriptor
        int64_t statedCompressed = -1;   // overrides the sizes written (-1: true size)
        int64_t statedUncompressed = -1;
        bool damageData = false;      // flips bytes in the middle of the stored data
        bool damageLocalHeader = false; // breaks the local header's signature
        int64_t statedCrc = -1;       // overrides the CRC-32 written
        // Data already deflated (method 8), written as it is; data stays
        // empty, and the uncompressed size and CRC-32 are stated.
        std::string precompressed;
        uint16_t flags = 0;
    };

    Entry& add(const std::string& name, const std::string& data, uint16_t method = 0)
    {
        Entry entry;
        entry.name = name;
        entry.data = data;
        entry.method = method;
        entries.push_back(entry);
        return entries.back();
    }

    bool writeCentralDirectory = true;
    // Every size and offset in Zip64 form (0xFFFFFFFF in the headers, the
    // values in the Zip64 extra fields), with the Zip64 end records.
    bool zip64 = false;
    // Cuts the finished archive's central directory to this many bytes.
    int64_t centralDirectoryBytes = -1;
    std::string comment;

    std::string build() const
    {
        std::string out, central;
        for (const Entry& e : entries) {
            std::string stored = e.method == 8 ? rawDeflate(e.data) : e.data;
            if (!e.precompressed.empty())
                stored = e.precompressed;
            if (e.damageData && stored.size() > 2) {
                for (size_t i = stored.size() / 3; i < stored.size() * 2 / 3; ++i)
                    stored[i] = static_cast<char>(stored[i] ^ 0x5A);
            }
            const Bytef* plain = reinterpret_cast<const Bytef*>(e.data.data());
            const uint32_t crc = static_cast<uint32_t>(
                e.statedCrc >= 0 ? static_cast<uLong>(e.statedCrc) : crc32(0, plain, static_cast<uInt>(e.data.size())));
            const uint64_t csize = e.statedCompressed >= 0 ? static_cast<uint64_t>(e.statedCompressed) : stored.size();
            const uint64_t usize =
                e.statedUncompressed >= 0 ? static_cast<uint64_t>(e.statedUncompressed) : e.data.size();
            const uint16_t flags = static_cast<uint16_t>(e.flags | (e.sizesAfterData ? 8 : 0));
            const uint64_t offset = out.size();
            const uint32_t csize32 = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(csize);
            const uint32_t usize32 = zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(usize);
            std::string localExtra, centralExtra;
            if (zip64) {
                put16(localExtra, 1);
                put16(localExtra, 16);
                put64(localExtra, usize);
                put64(localExtra, csize);
                put16(centralExtra, 1);
                put16(centralExtra, 24);
                put64(centralExtra, usize);
                put64(centralExtra, csize);
                put64(centralExtra, offset);
            }
            localExtra += std::string("\xFE\xCA\x00\x00", 4); // an empty extra block
            put32(out, e.damageLocalHeader ? 0x04034B49 : 0x04034B50);
            put16(out, zip64 ? 45 : 20);
            put16(out, flags);
            put16(out, e.method);
            put16(out, 0);
            put16(out, 0);
            put32(out, e.sizesAfterData ? 0 : crc);
            put32(out, e.sizesAfterData ? 0 : csize32);
            put32(out, e.sizesAfterData ? 0 : usize32);
            put16(out, static_cast<uint16_t>(e.name.size()));
            put16(out, static_cast<uint16_t>(localExtra.size()));
            out += e.name;
            out += localExtra;
            out += stored;
            if (e.sizesAfterData) {
                put32(out, 0x08074B50);
                put32(out, crc);
                put32(out, static_cast<uint32_t>(csize));
                put32(out, static_cast<uint32_t>(usize));
            }
            put32(central, 0x02014B50);
            put16(central, zip64 ? 45 : 20);
            put16(central, zip64 ? 45 : 20);
            put16(central, flags);
            put16(central, e.method);
            put16(central, 0);
            put16(central, 0);
            put32(central, crc);
            put32(central, csize32);
            put32(central, usize32);
            put16(central, static_cast<uint16_t>(e.name.size()));
            put16(central, static_cast<uint16_t>(centralExtra.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put32(central, 0);
            put32(central, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
            central += e.name;
            central += centralExtra;
        }
        if (!writeCentralDirectory)
            return out;
        const uint64_t centralOffset = out.size();
        const uint64_t centralSize = central.size();
        if (centralDirectoryBytes >= 0)
            central.resize(static_cast<size_t>(centralDirectoryBytes));
        out += central;
        if (zip64) {
            const uint64_t recordOffset = out.size();
            put32(out, 0x06064B50);
            put64(out, 44);
            put16(out, 45);
            put16(out, 45);
            put32(out, 0);
            put32(out, 0);
            put64(out, entries.size());
            put64(out, entries.size());
            put64(out, centralSize);
            put64(out, centralOffset);
            put32(out, 0x07064B50);
            put32(out, 0);
            put64(out, recordOffset);
            put32(out, 1);
        }
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, zip64 ? 0xFFFF : static_cast<uint16_t>(entries.size()));
        put16(out, zip64 ? 0xFFFF : static_cast<uint16_t>(entries.size()));
        put32(out, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(centralSize));
        put32(out, zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(centralOffset));
        put16(out, static_cast<uint16_t>(comment.size()));
        out += comment;
        return out;
    }

    std::vector<Entry> entries;

private:
    static void put16(std::string& s, uint32_t v)
    {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    }
    static void put32(std::string& s, uint32_t v)
    {
        put16(s, v & 0xFFFF);
        put16(s, v >> 16);
    }
    static void put64(std::string& s, uint64_t v)
    {
        put32(s, static_cast<uint32_t>(v));
        put32(s, static_cast<uint32_t>(v >> 32));
    }
};

} // namespace enginetest
