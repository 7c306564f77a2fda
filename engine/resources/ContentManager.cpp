// Sections: construction and events; getting and loading content; saving;
// the cache; paths (the directory stack, joining, relative names).

#include "engine/resources/ContentManager.h"

#include "engine/core/FilePaths.h"

#include "engine/core/IReadFile.h"
#include "engine/core/IWriteFile.h"
#include "engine/core/Logger.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/HeldServices.h"
#include "engine/resources/IContentProcessor.h"
#include "engine/video/IVideoDriver.h"

#include <utility>

namespace engine {

namespace {

core::stringw widen(const core::stringc& text) { return core::stringw(text.c_str()); }

void logContentError(const wchar_t* what, u32 type, const core::stringw& name)
{
    logError(core::stringw(what) + L" (\"" + widen(contentTypeToString(type)) + L"\"): " + name);
}

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

s32 findLastSeparator(const core::stringw& path)
{
    for (s32 i = s32(path.size()) - 1; i >= 0; --i) {
        if (isSeparator(path[u32(i)]))
            return i;
    }
    return -1;
}




core::stringw tail(const core::stringw& text, u32 from)
{
    return from >= text.size() ? core::stringw() : text.subString(from, s32(text.size() - from));
}

// The name read from the folder of the file base.
core::stringw joinToBase(const core::stringw& base, const core::stringw& name)
{
    return joinRelativePath(base, name);
}

// The drive ("C:") or the share ("//server/share") a path starts with, with
// slashes; "" for a path without one.
core::stringw rootOf(const core::stringw& path)
{
    u32 length = 0;
    if (path.size() >= 2 && path[1] == L':') {
        length = 2;
    } else if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        length = 2;
        for (u32 components = 0; components < 2 && length < path.size(); ++components) {
            if (components > 0)
                ++length; // the separator between server and share
            while (length < path.size() && !isSeparator(path[length]))
                ++length;
        }
    }
    core::stringw root = path.subString(0, s32(length));
    root.replace(L'\\', L'/');
    return root;
}

core::stringw relativeToBase(const core::stringw& base, const core::stringw& name)
{
    if (base.empty() || rootOf(base) != rootOf(name))
        return name;
    s32 lastShared = -1;
    for (u32 i = 0; i < base.size() && i < name.size(); ++i) {
        if (isSeparator(base[i]) && isSeparator(name[i]))
            lastShared = s32(i);
        else if (base[i] != name[i])
            break;
    }
    core::stringw result;
    for (u32 i = u32(lastShared + 1); i < base.size(); ++i) {
        if (isSeparator(base[i]))
            result += L"../";
    }
    result += tail(name, u32(lastShared + 1));
    result.replace(L'\\', L'/');
    return result;
}

bool isImageType(u32 type) { return type == ECT_IMAGE || type == ECT_IMAGE_TEXTURE || type == ECT_ATLAS_TEXTURE; }

// The path with the extension of its file name replaced by ".vimg" (or
// ".vimg" appended when the file name has none).
core::stringw engineImageNameOf(const core::stringw& path)
{
    const s32 dot = path.findLast(L'.');
    const bool inFileName = dot > findLastSeparator(path);
    return (inFileName ? path.subString(0, dot) : path) + L".vimg";
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and events

CContentManager::CContentManager(IVideoDriver* video, VirtualFileSystem* files,
                                 CContentProcessorsManager* processors)
    : videoDriver(video), fileSystem(files), processorsManager(processors)
{
    eventMask |= EEC_DEVICE;
    grabIfAny(videoDriver);
    grabIfAny(fileSystem);
    grabIfAny(processorsManager);
    directoryStack.push_back(core::stringw());
}

CContentManager::~CContentManager()
{
    clearCache();
    dropField(processorsManager);
    dropField(videoDriver);
    dropField(fileSystem);
}

const EventMap& CContentManager::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&CContentManager::onVideoDriverReleasing>()
                                    .on<&CContentManager::onVideoDriverCreated>();
    return map;
}

bool CContentManager::onVideoDriverReleasing(CEventDeviceVideoDriverReleasing* event)
{
    dropField(videoDriver);
    return false;
}

bool CContentManager::onVideoDriverCreated(CEventDeviceVideoDriverCreated* event)
{
    replaceField(videoDriver, event->getDriver());
    return false;
}

bool CContentManager::routeToChildren(u32 phase, CEvent* event)
{
    if (!event || !processorsManager)
        return false;

    struct Record {
        IContentProcessor* processor;
        ContentMap* items;
        s32 priority;
        bool operator<(const Record& other) const { return priority < other.priority; }
    };
    core::array<Record> records;
    for (TreeMap<u32, ContentMap>::Iterator it = cache.getIterator(); !it.atEnd(); ++it) {
        if (it.getValue().empty())
            continue;
        if (IContentProcessor* processor = processorsManager->findProcessor(it.getKey()))
            records.push_back(Record{processor, &it.getValue(), processor->getPriority()});
    }
    records.sort();
    for (u32 i = 0; i < records.size(); ++i)
        records[i].processor->onContentEvent(event, *records[i].items);
    return false;
}

void CContentManager::setCachingEnabled(bool enabled) { cachingEnabled = enabled; }

bool CContentManager::isCachingEnabled() const { return cachingEnabled; }

// ---------------------------------------------------------------------------
// Getting and loading content

IContent* CContentManager::getContent(u32 type, const core::stringw& name, bool resolveRelative)
{
    if (name.empty())
        return nullptr;
    // A name taken as it stands is used in place (no copy of it).
    core::stringw resolved;
    if (resolveRelative)
        resolvePath(resolved, name);
    const core::stringw& path = resolveRelative ? resolved : name;

    ContentId id;
    id.set(this, path);
    if (IContent* cached = findCached(type, id))
        return handOutCached(cached);
    // A picture is named by every sprite that shows it: one that failed is
    // not looked for or decoded again until the next purge.
    const bool picture = isImageType(type);
    const u64 failureKey = static_cast<u64>(type) << 32 | static_cast<u32>(id.nameId);
    if (picture && !failedPictures.find(failureKey).atEnd())
        return nullptr;

    IReadFile* file = fileSystem ? fileSystem->createAndOpenFile(path) : nullptr;
    if (!file && fileSystem && picture)
        file = fileSystem->createAndOpenFile(engineImageNameOf(path));
    if (!file) {
        logContentError(L"Content file not found", type, path);
        if (picture)
            failedPictures.insert(failureKey, true);
        return nullptr;
    }
    bool cached = false;
    IContent* item = loadContent(type, id, file, cached);
    file->drop();
    if (!item) {
        if (picture)
            failedPictures.insert(failureKey, true);
        return nullptr;
    }
    return cached ? handOutCached(item) : item;
}

IContent* CContentManager::getContentFromFile(u32 type, IReadFile* file)
{
    if (!file)
        return nullptr;
    ContentId id;
    id.set(this, file->getFileName());
    if (IContent* cached = findCached(type, id))
        return handOutCached(cached);
    bool cached = false;
    IContent* item = loadContent(type, id, file, cached);
    if (!item)
        return nullptr;
    return cached ? handOutCached(item) : item;
}

IContent* CContentManager::loadContent(u32 type, const ContentId& id, IReadFile* file, bool& cached)
{
    cached = false;
    IContentProcessor* processor = processorsManager ? processorsManager->findProcessor(type) : nullptr;
    if (!processor) {
        logContentError(L"No content processor for the type", type, id.getName());
        return nullptr;
    }
    IContent* item = processor->load(this, file, id);
    if (!item) {
        logContentError(L"Content file could not be read", type, id.getName());
        return nullptr;
    }
    if (addToCache(item)) {
        item->drop();
        cached = true;
    }
    return item;
}

IContent* CContentManager::handOutCached(IContent* item)
{
    // A never-cached item can only be here if its flags changed after it
    // was cached; it is shared then, since the cache still holds it.
    if (item->getContentFlags() & (ECFL_SHARED | ECFL_NEVER_CACHED)) {
        item->grab();
        return item;
    }
    IContent* copy = item->createInstance();
    if (!copy)
        logContentError(L"Content could not be copied", item->getContentType(), item->getContentId().getName());
    return copy;
}

// ---------------------------------------------------------------------------
// Saving

bool CContentManager::saveContent(u32 type, IContent* item, const core::stringw& name, void* option)
{
    if (!item)
        return false;
    IContentProcessor* processor = processorsManager ? processorsManager->findProcessor(type) : nullptr;
    if (!processor) {
        logContentError(L"No content processor for the type", type, name);
        return false;
    }
    IWriteFile* file = fileSystem ? fileSystem->createWriteFile(name, false) : nullptr;
    if (!file) {
        logContentError(L"Content file could not be created", type, name);
        return false;
    }
    const bool saved = processor->save(this, item, file, option);
    file->drop();
    return saved;
}

// ---------------------------------------------------------------------------
// The cache

IContent* CContentManager::findCached(u32 type, const ContentId& id)
{
    TreeMap<u32, ContentMap>::Iterator inner = cache.find(type);
    if (inner.atEnd())
        return nullptr;
    ContentMap::Iterator entry = inner.getValue().find(id.nameId);
    return entry.atEnd() ? nullptr : entry.getValue();
}

bool CContentManager::addToCache(const ContentId& key, IContent* item)
{
    if (!item || !cachingEnabled || (item->getContentFlags() & ECFL_NEVER_CACHED))
        return false;
    ContentMap& items = cache.insert(item->getContentType(), ContentMap()).iterator.getValue();
    if (!items.insert(key.nameId, item).inserted)
        return false;
    item->grab();
    return true;
}

bool CContentManager::addToCache(IContent* item) { return item && addToCache(item->getContentId(), item); }

void CContentManager::removeFromCache(IContent* item)
{
    if (!item)
        return;
    TreeMap<u32, ContentMap>::Iterator inner = cache.find(item->getContentType());
    if (inner.atEnd())
        return;
    ContentMap::Iterator entry = inner.getValue().find(item->getContentId().nameId);
    if (entry.atEnd() || entry.getValue() != item)
        return;
    inner.getValue().remove(entry);
    item->drop();
}

void CContentManager::releaseUnused()
{
    failedPictures.clear();
    for (TreeMap<u32, ContentMap>::Iterator inner = cache.getIterator(); !inner.atEnd(); ++inner) {
        ContentMap& items = inner.getValue();
        ContentMap::Iterator entry = items.getIterator();
        while (!entry.atEnd()) {
            IContent* item = entry.getValue();
            if (item->getReferenceCount() == 1) {
                // Out of the map first: the item's destructor may release
                // other cached items.
                entry = items.remove(entry);
                item->drop();
            } else {
                ++entry;
            }
        }
    }
}

void CContentManager::clearCache()
{
    failedPictures.clear();
    // The cache is emptied before any item dies, so destructors that call
    // back into the manager see a consistent (empty) cache.
    TreeMap<u32, ContentMap> old(std::move(cache));
    for (TreeMap<u32, ContentMap>::Iterator inner = old.getIterator(); !inner.atEnd(); ++inner) {
        for (ContentMap::Iterator entry = inner.getValue().getIterator(); !entry.atEnd(); ++entry)
            entry.getValue()->drop();
    }
}

u32 CContentManager::getCachedCount(u32 type) const
{
    TreeMap<u32, ContentMap>::ConstIterator inner = cache.find(type);
    return inner.atEnd() ? 0 : inner.getValue().size();
}

// ---------------------------------------------------------------------------
// Paths

void CContentManager::pushDirectory(const core::stringw& path) { directoryStack.push_back(path); }

void CContentManager::popDirectory()
{
    if (directoryStack.size() > 1)
        directoryStack.erase(directoryStack.size() - 1);
}

void CContentManager::resolvePath(core::stringw& out, const core::stringw& name)
{
    out = joinToBase(directoryStack.getLast(), name);
}

void CContentManager::makeRelativePath(core::stringw& out, const core::stringw& name)
{
    out = relativeToBase(directoryStack.getLast(), name);
}

} // namespace engine
