#include "engine/core/MountArchive.h"

#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"

namespace engine {

namespace {

core::stringw mountName(const core::stringw& folder)
{
    core::stringw name = folder;
    name.replace(L'\\', L'/');
    if (name.size() == 0 || name[name.size() - 1] != L'/')
        name += L"/";
    return name;
}

} // namespace

MountPointReader::MountPointReader(const core::stringw& folder, VirtualFileSystem* owner)
    : CVirtualFilesReaderZip(mountName(folder), L"mount"), fileSystem(owner)
{
}

IReadFile* MountPointReader::openFile(const core::stringw& name)
{
    MountReadFile* file = new MountReadFile(toNativePath(getArchiveName() + name), name);
    if (!file->isOpen()) {
        file->drop();
        return nullptr;
    }
    return file;
}

s32 MountPointReader::findFile(const core::stringw& name)
{
    IReadFile* file = openFile(name);
    if (!file)
        return -1;
    file->drop();
    return 1;
}

MountArchiveLoader::MountArchiveLoader(VirtualFileSystem* owner) : fileSystem(owner) {}

bool MountArchiveLoader::isALoadableFileFormat(const core::stringw& name)
{
    return getFileExtension(name).size() == 0;
}

bool MountArchiveLoader::isALoadableFileFormat(IReadFile* file) { return false; }

IFileArchive* MountArchiveLoader::createArchive(IReadFile* file, const char* key) { return nullptr; }

IFileArchive* MountArchiveLoader::createArchive(const core::stringw& name, const char* key)
{
    // Tested in place rather than by switching the working folder there and
    // back, which would leave the process elsewhere whenever the way back
    // failed.
    const core::stringw folder = getAbsolutePath(name);
    if (folder.size() == 0 || !isEnterableFolder(folder))
        return nullptr;
    return new MountPointReader(folder, fileSystem);
}

} // namespace engine
