// File objects: disk files (ReadFile, MountReadFile, WriteFile), MemoryFile,
// LimitReadFile and ChunkedMemoryFile, then the creation functions.
// Position arithmetic is done in 64 bits so that position + count never
// wraps an s32.

#include "engine/core/FileObjects.h"

#include "engine/core/FileStream.h"
#include "engine/core/Logger.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace engine {

namespace {

using s64 = long long;

constexpr s64 kMaxS32 = INT_MAX;

// A byte count as the s32 that read and write return.
u32 clampCount(u32 count) { return count > static_cast<u32>(INT_MAX) ? static_cast<u32>(INT_MAX) : count; }

s32 clampToS32(s64 value)
{
    if (value < 0)
        return 0;
    return value > kMaxS32 ? INT_MAX : static_cast<s32>(value);
}

s32 streamPosition(std::FILE* stream) { return stream ? clampToS32(std::ftell(stream)) : 0; }

bool seekStream(std::FILE* stream, s32 position, bool relative)
{
    return stream && std::fseek(stream, position, relative ? SEEK_CUR : SEEK_SET) == 0;
}

// Measures an open stream: seek to the end, take the position, seek back.
s32 measureStream(std::FILE* stream)
{
    if (!stream || std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    const s32 size = streamPosition(stream);
    std::fseek(stream, 0, SEEK_SET);
    return size;
}

// The target of a seek within [0, size], or -1 when it lies outside.
s64 seekTarget(s32 current, s32 offset, bool relative, s32 size)
{
    const s64 target = relative ? s64(current) + offset : s64(offset);
    return (target < 0 || target > size) ? -1 : target;
}

} // namespace

// ---------------------------------------------------------------------------
// ReadFile, MountReadFile

ReadFile::ReadFile(const core::stringw& name) : fileName(name)
{
    stream = openFileStream(name, "rb");
    fileSize = measureStream(stream);
}

ReadFile::~ReadFile()
{
    if (stream)
        std::fclose(stream);
}

s32 ReadFile::read(void* buffer, u32 count)
{
    if (!stream || !buffer)
        return 0;
    return static_cast<s32>(std::fread(buffer, 1, clampCount(count), stream));
}

bool ReadFile::seek(s32 position, bool relative) { return seekStream(stream, position, relative); }

s32 ReadFile::getSize() const { return fileSize; }

s32 ReadFile::getPos() const { return streamPosition(stream); }

const core::stringw& ReadFile::getFileName() const { return fileName; }

bool ReadFile::isOpen() const { return stream != nullptr; }

MountReadFile::MountReadFile(const core::stringw& fullPath, const core::stringw& askedName)
    : ReadFile(fullPath), reportedName(askedName)
{
}

const core::stringw& MountReadFile::getFileName() const { return reportedName; }

// ---------------------------------------------------------------------------
// WriteFile

WriteFile::WriteFile(const core::stringw& name, bool append) : fileName(name)
{
    stream = openFileStream(name, append ? "ab" : "wb");
    fileSize = measureStream(stream);
}

WriteFile::~WriteFile()
{
    if (stream)
        std::fclose(stream);
}

s32 WriteFile::write(const void* buffer, u32 count)
{
    if (!stream || !buffer)
        return 0;
    return static_cast<s32>(std::fwrite(buffer, 1, clampCount(count), stream));
}

bool WriteFile::seek(s32 position, bool relative) { return seekStream(stream, position, relative); }

s32 WriteFile::getPos() const { return streamPosition(stream); }

const core::stringw& WriteFile::getFileName() const { return fileName; }

// ---------------------------------------------------------------------------
// MemoryFile

template <class Copy>
s32 MemoryFileBase::transfer(const void* buffer, u32 count, Copy copy)
{
    const s64 amount = std::min<s64>(count, s64(size) - position);
    if (amount <= 0 || !buffer)
        return 0;
    copy(static_cast<u32>(amount));
    position += static_cast<s32>(amount);
    return static_cast<s32>(amount);
}

bool MemoryFileBase::seek(s32 offset, bool relative)
{
    const s64 target = seekTarget(position, offset, relative, size);
    if (target < 0)
        return false;
    position = static_cast<s32>(target);
    return true;
}

MemoryFile::MemoryFile(void* buffer, s32 bufferSize, const core::stringw& name, bool ownsBuffer)
    : MemoryFileBase(name, buffer && bufferSize > 0 ? bufferSize : 0), data(static_cast<u8*>(buffer)),
      deleteWhenDone(ownsBuffer)
{
}

MemoryFile::~MemoryFile()
{
    if (deleteWhenDone)
        delete[] data;
}

s32 MemoryFile::read(void* buffer, u32 count)
{
    return transfer(buffer, count, [&](u32 amount) { std::memcpy(buffer, data + position, amount); });
}

s32 MemoryFile::write(const void* buffer, u32 count)
{
    return transfer(buffer, count, [&](u32 amount) { std::memcpy(data + position, buffer, amount); });
}

// ---------------------------------------------------------------------------
// LimitReadFile

LimitReadFile::LimitReadFile(const core::stringw& name, IReadFile* parentFile, s32 start, s32 size)
    : fileName(name), areaStart(start), areaEnd(start), parent(parentFile)
{
    if (start < 0 || size < 0) {
        logError(core::stringw(L"Invalid file area for ") + name);
        areaStart = areaEnd = 0;
    } else {
        // A window reaching past the largest position ends there.
        areaEnd = clampToS32(s64(start) + size);
    }
    if (parent)
        parent->grab();
}

LimitReadFile::~LimitReadFile()
{
    if (parent)
        parent->drop();
}

s32 LimitReadFile::read(void* buffer, u32 count)
{
    if (!parent || !buffer)
        return 0;
    const s64 from = s64(areaStart) + position;
    const s64 amount = std::min<s64>(areaEnd, from + count) - std::max<s64>(areaStart, from);
    if (amount <= 0)
        return 0;
    // A parent that cannot reach the window's position has nothing to give;
    // reading where it stands would hand out bytes from outside the window.
    if (!parent->seek(static_cast<s32>(from)))
        return 0;
    const s32 got = parent->read(buffer, static_cast<u32>(amount));
    if (got <= 0)
        return 0;
    position += got;
    return got;
}

bool LimitReadFile::seek(s32 offset, bool relative)
{
    const s64 target = relative ? s64(position) + offset : s64(offset);
    const s64 limit = s64(areaEnd) - areaStart;
    position = static_cast<s32>(target < 0 ? 0 : (target > limit ? limit : target));
    return true;
}

s32 LimitReadFile::getSize() const { return areaEnd - areaStart; }

s32 LimitReadFile::getPos() const { return position; }

const core::stringw& LimitReadFile::getFileName() const { return fileName; }

// ---------------------------------------------------------------------------
// ChunkedMemoryFile

ChunkedMemoryFile::ChunkedMemoryFile(const core::stringw& name, s32 chunkBytes)
    : MemoryFileBase(name, 0), chunkSize(chunkBytes)
{
    if (chunkSize <= 0)
        logError(core::stringw(L"Invalid chunk size for virtualFile ") + name);
}

ChunkedMemoryFile::~ChunkedMemoryFile()
{
    for (u8* chunk : chunks)
        delete[] chunk;
}

bool ChunkedMemoryFile::addChunks(size_t count)
{
    const size_t before = chunks.size();
    for (size_t i = 0; i < count; ++i) {
        u8* chunk = new (std::nothrow) u8[static_cast<size_t>(chunkSize)];
        bool added = chunk != nullptr;
        if (added) {
            try {
                chunks.push_back(chunk);
            } catch (const std::bad_alloc&) {
                delete[] chunk;
                added = false;
            }
        }
        if (!added) {
            // Leave the file as it was before this write.
            while (chunks.size() > before) {
                delete[] chunks.back();
                chunks.pop_back();
            }
            return false;
        }
    }
    return true;
}

template <class Visit>
void ChunkedMemoryFile::forEachPiece(s32 from, u32 count, Visit visit) const
{
    while (count > 0) {
        const size_t index = static_cast<size_t>(from / chunkSize);
        const s32 offset = from % chunkSize;
        const u32 part = std::min<u32>(count, static_cast<u32>(chunkSize - offset));
        visit(chunks[index] + offset, part);
        from += static_cast<s32>(part);
        count -= part;
    }
}

s32 ChunkedMemoryFile::write(const void* buffer, u32 count)
{
    if (count == 0 || !buffer || chunkSize <= 0)
        return 0;
    const s64 end = s64(position) + count;
    const s64 capacity = s64(chunkSize) * static_cast<s64>(chunks.size());
    // A file cannot grow past the largest s32 position.
    bool ok = end <= kMaxS32;
    if (ok && end >= capacity)
        ok = addChunks(static_cast<size_t>(end / chunkSize) + 1 - chunks.size());
    if (!ok) {
        logError(core::stringw(L"Not enough memory for write data in virtualFile ") + fileName);
        return 0;
    }
    const u8* source = static_cast<const u8*>(buffer);
    forEachPiece(position, count, [&](u8* bytes, u32 length) {
        std::memcpy(bytes, source, length);
        source += length;
    });
    position = static_cast<s32>(end);
    if (position > size)
        size = position;
    return static_cast<s32>(count);
}

s32 ChunkedMemoryFile::read(void* buffer, u32 count)
{
    return transfer(buffer, count, [&](u32 amount) {
        u8* target = static_cast<u8*>(buffer);
        forEachPiece(position, amount, [&](const u8* bytes, u32 length) {
            std::memcpy(target, bytes, length);
            target += length;
        });
    });
}

// ---------------------------------------------------------------------------
// Creation

ReadFile* openReadFile(const core::stringw& name)
{
    if (name.size() == 0)
        return nullptr;
    ReadFile* file = new ReadFile(name);
    if (!file->isOpen()) {
        file->drop();
        return nullptr;
    }
    return file;
}

WriteFile* openWriteFile(const core::stringw& name, bool append)
{
    if (name.size() == 0)
        return nullptr;
    WriteFile* file = new WriteFile(name, append);
    if (!file->isOpen()) {
        file->drop();
        return nullptr;
    }
    return file;
}

LimitReadFile* createLimitReadFile(const core::stringw& name, IReadFile* parent, s32 start, s32 size)
{
    return new LimitReadFile(name, parent, start, size);
}

} // namespace engine
