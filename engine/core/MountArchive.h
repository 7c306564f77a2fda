#pragma once
// Mounted folders: MountArchiveLoader takes names without an extension that
// are folders and MountPointReader opens any path below such a folder.
//
// The reader keeps no list and no open file: opening a name opens mount
// folder + name on disk, reported under the name as asked. Its archive name
// is the folder's absolute path with "/" separators and a trailing "/".
// It has no entries to count, open by index or look up by index.

#include "engine/core/ZipArchive.h"

namespace engine {

class MountPointReader : public CVirtualFilesReaderZip {
public:
    MountPointReader(const core::stringw& folder, VirtualFileSystem* fileSystem);

    IReadFile* openFile(const core::stringw& name) override;
    using CVirtualFilesReaderZip::openFile;
    // 1 when the name opens below the folder, else -1.
    s32 findFile(const core::stringw& name) override;

    VirtualFileSystem* getFileSystem() const { return fileSystem; }

private:
    VirtualFileSystem* fileSystem;
};

class MountArchiveLoader : public IArchiveLoader {
public:
    explicit MountArchiveLoader(VirtualFileSystem* fileSystem);

    // Names without an extension.
    bool isALoadableFileFormat(const core::stringw& name) override;
    // Never: a folder has no content to test.
    bool isALoadableFileFormat(IReadFile* file) override;
    IFileArchive* createArchive(IReadFile* file, const char* key) override;
    // A reader on the name made absolute, when that is a folder; else null.
    IFileArchive* createArchive(const core::stringw& name, const char* key) override;

private:
    VirtualFileSystem* fileSystem;
};

} // namespace engine
