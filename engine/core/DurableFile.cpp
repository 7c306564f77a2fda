#include "engine/core/DurableFile.h"

#include "engine/core/FilePaths.h"
#include "engine/core/FileStream.h"

#include <climits>

namespace engine {

DurableWriteFile::DurableWriteFile(const core::stringw& name) : fileName(name)
{
    stream = openFileStream(toNativePath(name), "wb");
}

DurableWriteFile::~DurableWriteFile()
{
    if (stream)
        std::fclose(stream);
}

s32 DurableWriteFile::write(const void* buffer, u32 count)
{
    if (count == 0)
        return 0;
    if (!stream || !buffer) {
        failed = true;
        return 0;
    }
    const u32 wanted = count > static_cast<u32>(INT_MAX) ? static_cast<u32>(INT_MAX) : count;
    const size_t written = std::fwrite(buffer, 1, wanted, stream);
    if (written != count)
        failed = true;
    return static_cast<s32>(written);
}

bool DurableWriteFile::seek(s32 position, bool relative)
{
    return stream && std::fseek(stream, position, relative ? SEEK_CUR : SEEK_SET) == 0;
}

s32 DurableWriteFile::getPos() const
{
    if (!stream)
        return 0;
    const long position = std::ftell(stream);
    return position < 0 ? 0 : static_cast<s32>(position > INT_MAX ? INT_MAX : position);
}

const core::stringw& DurableWriteFile::getFileName() const { return fileName; }

bool DurableWriteFile::finish()
{
    if (!stream)
        return false;
    bool ok = !failed && std::ferror(stream) == 0;
    ok = std::fflush(stream) == 0 && ok;
    ok = ok && syncFileStream(stream);
    ok = std::fclose(stream) == 0 && ok;
    stream = nullptr;
    failed = !ok;
    return ok;
}

DurableWriteFile* openDurableWriteFile(const core::stringw& name)
{
    DurableWriteFile* file = new DurableWriteFile(name);
    if (!file->isOpen()) {
        file->drop();
        return nullptr;
    }
    return file;
}

} // namespace engine
