#pragma once
// VirtualFileSystem: the one place where the engine turns names into files.
//
// Files are opened from disk first (the name as given: relative to the
// working folder, or absolute), then from the mounted archives (folders,
// zip archives, engine archives) in the order they were mounted. The game
// mounts the folder "assets" and then the engine archive "assets.vca", so
// content comes from the working folder, then "assets", then the archive.
//
// Every create... operation hands the caller a new reference (or null when
// the name is found nowhere; nothing is logged then). Archives returned by
// addFileArchive and getFileArchive are borrowed: the mount list holds them.
// The constructor adds the three standard loaders: engine archive, zip,
// folder. Main thread only.
//
// The per-user, all-users and cache folders are computed on demand by the
// platform's file system (createPlatformFileSystem); the setters override
// them for the rest of the run. The folders are named after the device
// settings "PublisherName" and "TitleName" (setSettings).

#include "engine/core/IFileArchive.h"
#include "engine/core/IWriteFile.h"

#include <functional>
#include <random>
#include <vector>

namespace engine {

class ChunkedMemoryFile;
class Properties;
class XmlReader;
class XmlWriter;

class VirtualFileSystem : public virtual ReferenceCounted {
public:
    VirtualFileSystem();
    ~VirtualFileSystem() override;
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    // True when a mounted archive holds the name (with searchArchives), or
    // when the name opens as a file on disk.
    virtual bool existFile(const core::stringw& name, bool searchArchives);
    virtual bool removeFile(const core::stringw& name);
    virtual bool renameFile(const core::stringw& oldName, const core::stringw& newName);
    // prefix followed by six random digits, such that folder + "/" + result
    // is no existing file. "" (with a logged error) when no free name turns
    // up after a great many draws.
    virtual core::stringw makeUniqueName(const core::stringw& folder, const core::stringw& prefix);
    virtual IReadFile* createAndOpenFile(const core::stringw& name);
    // A memory file over buffer (freed with delete[] when deleteWhenDone);
    // null when buffer is null.
    virtual IReadFile* createMemoryReadFile(void* buffer, s32 size, const core::stringw& name, bool deleteWhenDone);
    virtual ChunkedMemoryFile* createChunkedMemoryFile(const core::stringw& name, s32 chunkSize);
    virtual IWriteFile* createMemoryWriteFile(void* buffer, s32 size, const core::stringw& name, bool deleteWhenDone);
    virtual IWriteFile* createWriteFile(const core::stringw& name, bool append);
    // Mounts an open file as an archive, recognised by its content; the file
    // is grabbed by the archive, not dropped here. Null (logged) when no
    // loader takes it; null without a message for a null file.
    virtual IFileArchive* addFileArchive(IReadFile* file, const char* key);
    // Mounts a folder or an archive file by name: first by the name's form,
    // then by the content of the file the name opens (which may itself come
    // from an archive mounted earlier). Null (logged) when nothing mounts,
    // which is also the answer for a file that is no archive, or an archive
    // too damaged to keep a single entry: nothing is ever mounted empty
    // because of an error.
    virtual IFileArchive* addFileArchive(const core::stringw& name, const char* key);
    // Takes the archive out of the search list. The list's reference passes
    // to the caller, who drops it.
    virtual void removeFileArchive(IFileArchive* archive);
    virtual u32 getFileArchiveCount() const;
    virtual IFileArchive* getFileArchive(u32 index) const;
    // A null loader is ignored; the list grabs the loader.
    virtual void addArchiveLoader(IArchiveLoader* loader);
    // A reader over the whole file; null for a null file.
    virtual XmlReader* createXMLReader(IReadFile* file);
    virtual XmlReader* createXMLReader(const core::stringw& name);
    // The writer grabs the file (which may be null: nothing is written).
    virtual XmlWriter* createXMLWriter(IWriteFile* file);
    // Creates (empties) the file; null when it cannot be created.
    virtual XmlWriter* createXMLWriter(const core::stringw& name);
    virtual void setUserFolder(const core::stringw& folder);
    virtual core::stringw getUserFolder();
    virtual void setCommonFolder(const core::stringw& folder);
    virtual core::stringw getCommonFolder();
    virtual void setCacheFolder(const core::stringw& folder);
    virtual core::stringw getCacheFolder();

    // The settings that name the user and all-users folders ("PublisherName"
    // and "TitleName", read on every call; empty when missing). Not grabbed:
    // the device owns them and outlives the file system.
    void setSettings(const Properties* deviceSettings) { settings = deviceSettings; }
    // Names used while no settings are set.
    void setTitleNames(const core::stringw& publisher, const core::stringw& title);
    core::stringw getPublisherName() const;
    core::stringw getTitleName() const;

    // The source of the random numbers of makeUniqueName, for tests. Until
    // one is set, the services hub's Mersenne twister is drawn from.
    void setRandomSource(std::function<u32()> source);

protected:
    core::stringw userFolder;
    core::stringw commonFolder;
    core::stringw cacheFolder;

private:
    // The first archive a loader makes of the file by its content, passing
    // over the loaders marked as already tried.
    IFileArchive* createArchiveFromFile(IReadFile* file, const char* key, const std::vector<bool>& triedByName);
    u32 nextRandom();

    core::array<IArchiveLoader*> loaders;
    core::array<IFileArchive*> archives;
    const Properties* settings = nullptr;
    core::stringw publisherName;
    core::stringw titleName;
    std::function<u32()> randomSource;
    // Drawn from only when the hub has no generator.
    std::mt19937 ownRandom;
};

// The file system of the platform the engine was built for (user folders
// under the system's application-data folders); the caller drops it.
VirtualFileSystem* createPlatformFileSystem();

} // namespace engine
