#pragma once
// The two interfaces every archive kind implements.
//
// IFileArchive: an opened source of named files (a zip archive, a mounted
// folder, an engine archive). Entry names are matched exactly, letter case
// included, with whatever separators the archive stores ("/" for the game's
// content). Opened entries are new references that the caller drops; they
// stay valid after the archive itself is gone.
//
// IArchiveLoader: recognises one archive kind by name or by content and
// opens it. Each loader keeps a pointer to the file system that created it
// (not grabbed). createArchive hands the caller the new archive's first
// reference.
//
// The key is an 8-bit C string; null and "" both mean "no key". Only the
// engine archive uses it.

#include "engine/core/IReadFile.h"

namespace engine {

class IFileArchive : public virtual ReferenceCounted {
public:
    ~IFileArchive() override = default;

    virtual const core::stringw& getArchiveName() const = 0;
    // "zip", "mount" or "vca".
    virtual const core::stringw& getArchiveType() const = 0;
    virtual u32 getFileCount() const = 0;
    // Null when the index is not below the count or the entry cannot be read.
    virtual IReadFile* openFile(u32 index) = 0;
    virtual IReadFile* openFile(const core::stringw& name) = 0;
    // The entry's index, or -1 when the archive has no such name.
    virtual s32 findFile(const core::stringw& name) = 0;
    // The kind's own entry record (ZipFileEntry, VcaEntry), or null when the
    // index is not below the count.
    virtual const void* getEntry(u32 index) const = 0;
};

class IArchiveLoader : public virtual ReferenceCounted {
public:
    ~IArchiveLoader() override = default;

    // The file's content is of this kind. Leaves the position undefined.
    virtual bool isALoadableFileFormat(IReadFile* file) = 0;
    // The name is of this kind (by its extension).
    virtual bool isALoadableFileFormat(const core::stringw& name) = 0;
    virtual IFileArchive* createArchive(IReadFile* file, const char* key) = 0;
    virtual IFileArchive* createArchive(const core::stringw& name, const char* key) = 0;
};

} // namespace engine
