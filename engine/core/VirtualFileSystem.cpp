// The virtual file system. Sections: construction, disk files, memory files,
// mounting, XML, folders.

#include "engine/core/VirtualFileSystem.h"

#include "engine/core/EngineServices.h"
#include "engine/core/FileObjects.h"
#include "engine/core/FilePaths.h"
#include "engine/core/FileStream.h"
#include "engine/core/Logger.h"
#include "engine/core/MountArchive.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/VcaArchive.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/core/ZipArchive.h"

namespace engine {

namespace {

// Draws of makeUniqueName before it gives up: a folder would need most of
// the 999999 names taken to come near this.
constexpr u32 kMaxUniqueNameDraws = 10000;

// A disk file opened under its native name but reporting the name as asked.
ReadFile* openDiskFile(const core::stringw& name)
{
    const core::stringw native = toNativePath(name);
    if (native == name)
        return openReadFile(name);
    if (name.size() == 0)
        return nullptr;
    ReadFile* file = new MountReadFile(native, name);
    if (!file->isOpen()) {
        file->drop();
        return nullptr;
    }
    return file;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

VirtualFileSystem::VirtualFileSystem()
{
    loaders.push_back(new VcaArchiveLoader(this));
    loaders.push_back(new ZipArchiveLoader(this));
    loaders.push_back(new MountArchiveLoader(this));
}

VirtualFileSystem::~VirtualFileSystem()
{
    for (u32 i = 0; i < archives.size(); ++i)
        archives[i]->drop();
    for (u32 i = 0; i < loaders.size(); ++i)
        loaders[i]->drop();
}

void VirtualFileSystem::setTitleNames(const core::stringw& publisher, const core::stringw& title)
{
    publisherName = publisher;
    titleName = title;
}

core::stringw VirtualFileSystem::getPublisherName() const
{
    return settings ? settings->getStringW("PublisherName") : publisherName;
}

core::stringw VirtualFileSystem::getTitleName() const
{
    return settings ? settings->getStringW("TitleName") : titleName;
}

void VirtualFileSystem::setRandomSource(std::function<u32()> source) { randomSource = std::move(source); }

u32 VirtualFileSystem::nextRandom()
{
    if (randomSource)
        return randomSource();
    RandomGenerator* generator = EngineServices::getInstance()->getRandomGenerator();
    return generator ? generator->next() : static_cast<u32>(ownRandom());
}

// ---------------------------------------------------------------------------
// Disk files

bool VirtualFileSystem::existFile(const core::stringw& name, bool searchArchives)
{
    if (searchArchives) {
        for (u32 i = 0; i < archives.size(); ++i) {
            if (archives[i]->findFile(name) != -1)
                return true;
        }
    }
    std::FILE* stream = openFileStream(toNativePath(name), "rb");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

bool VirtualFileSystem::removeFile(const core::stringw& name) { return removeDiskFile(name); }

bool VirtualFileSystem::renameFile(const core::stringw& oldName, const core::stringw& newName)
{
    return renameDiskFile(oldName, newName);
}

core::stringw VirtualFileSystem::makeUniqueName(const core::stringw& folder, const core::stringw& prefix)
{
    for (u32 draw = 0; draw < kMaxUniqueNameDraws; ++draw) {
        u32 number = nextRandom() % 999999u;
        wchar_t digits[7];
        for (int i = 5; i >= 0; --i) {
            digits[i] = static_cast<wchar_t>(L'0' + number % 10);
            number /= 10;
        }
        digits[6] = 0;
        const core::stringw name = prefix + digits;
        if (!existFile(folder + L"/" + name, false))
            return name;
    }
    logError(core::stringw(L"Could not find a free file name in: ") + folder);
    return core::stringw();
}

IReadFile* VirtualFileSystem::createAndOpenFile(const core::stringw& name)
{
    if (IReadFile* file = openDiskFile(name))
        return file;
    for (u32 i = 0; i < archives.size(); ++i) {
        if (IReadFile* file = archives[i]->openFile(name))
            return file;
    }
    return nullptr;
}

IWriteFile* VirtualFileSystem::createWriteFile(const core::stringw& name, bool append)
{
    return openWriteFile(toNativePath(name), append);
}

// ---------------------------------------------------------------------------
// Memory files

IReadFile* VirtualFileSystem::createMemoryReadFile(void* buffer, s32 size, const core::stringw& name,
                                                   bool deleteWhenDone)
{
    return buffer ? new MemoryFile(buffer, size, name, deleteWhenDone) : nullptr;
}

ChunkedMemoryFile* VirtualFileSystem::createChunkedMemoryFile(const core::stringw& name, s32 chunkSize)
{
    return new ChunkedMemoryFile(name, chunkSize);
}

IWriteFile* VirtualFileSystem::createMemoryWriteFile(void* buffer, s32 size, const core::stringw& name,
                                                     bool deleteWhenDone)
{
    return buffer ? new MemoryFile(buffer, size, name, deleteWhenDone) : nullptr;
}

// ---------------------------------------------------------------------------
// Mounting

IFileArchive* VirtualFileSystem::createArchiveFromFile(IReadFile* file, const char* key,
                                                      const std::vector<bool>& triedByName)
{
    for (u32 i = 0; i < loaders.size(); ++i) {
        // A loader that already refused this file by its name would refuse
        // it again (and log its reasons twice).
        if (i < triedByName.size() && triedByName[i])
            continue;
        file->seek(0);
        const bool accepted = loaders[i]->isALoadableFileFormat(file);
        file->seek(0);
        if (accepted) {
            if (IFileArchive* archive = loaders[i]->createArchive(file, key))
                return archive;
        }
    }
    return nullptr;
}

IFileArchive* VirtualFileSystem::addFileArchive(IReadFile* file, const char* key)
{
    if (!file)
        return nullptr;
    IFileArchive* archive = createArchiveFromFile(file, key, {});
    if (!archive) {
        logError(core::stringw(L"Could not create archive for: ") + file->getFileName());
        return nullptr;
    }
    archives.push_back(archive);
    return archive;
}

IFileArchive* VirtualFileSystem::addFileArchive(const core::stringw& name, const char* key)
{
    IFileArchive* archive = nullptr;
    std::vector<bool> triedByName(loaders.size(), false);
    for (u32 i = 0; i < loaders.size() && !archive; ++i) {
        if (loaders[i]->isALoadableFileFormat(name)) {
            triedByName[i] = true;
            archive = loaders[i]->createArchive(name, key);
        }
    }
    if (!archive) {
        if (IReadFile* file = createAndOpenFile(name)) {
            archive = createArchiveFromFile(file, key, triedByName);
            file->drop();
        }
    }
    if (!archive) {
        logError(core::stringw(L"Could not create archive for: ") + name);
        return nullptr;
    }
    archives.push_back(archive);
    return archive;
}

void VirtualFileSystem::removeFileArchive(IFileArchive* archive)
{
    for (u32 i = 0; i < archives.size(); ++i) {
        if (archives[i] == archive) {
            archives.erase(i);
            return;
        }
    }
}

u32 VirtualFileSystem::getFileArchiveCount() const { return archives.size(); }

IFileArchive* VirtualFileSystem::getFileArchive(u32 index) const
{
    return index < archives.size() ? archives[index] : nullptr;
}

void VirtualFileSystem::addArchiveLoader(IArchiveLoader* loader)
{
    if (!loader)
        return;
    loader->grab();
    loaders.push_back(loader);
}

// ---------------------------------------------------------------------------
// XML

XmlReader* VirtualFileSystem::createXMLReader(IReadFile* file) { return file ? new XmlReader(file) : nullptr; }

XmlReader* VirtualFileSystem::createXMLReader(const core::stringw& name)
{
    IReadFile* file = createAndOpenFile(name);
    if (!file)
        return nullptr;
    XmlReader* reader = new XmlReader(file);
    file->drop();
    return reader;
}

XmlWriter* VirtualFileSystem::createXMLWriter(IWriteFile* file) { return new XmlWriter(file); }

XmlWriter* VirtualFileSystem::createXMLWriter(const core::stringw& name)
{
    IWriteFile* file = createWriteFile(name, false);
    if (!file)
        return nullptr;
    XmlWriter* writer = new XmlWriter(file);
    file->drop();
    return writer;
}

// ---------------------------------------------------------------------------
// Folders

void VirtualFileSystem::setUserFolder(const core::stringw& folder) { userFolder = folder; }

core::stringw VirtualFileSystem::getUserFolder() { return userFolder; }

void VirtualFileSystem::setCommonFolder(const core::stringw& folder) { commonFolder = folder; }

core::stringw VirtualFileSystem::getCommonFolder() { return commonFolder; }

void VirtualFileSystem::setCacheFolder(const core::stringw& folder) { cacheFolder = folder; }

core::stringw VirtualFileSystem::getCacheFolder() { return cacheFolder; }

} // namespace engine
