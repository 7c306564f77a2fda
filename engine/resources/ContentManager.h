#pragma once
// CContentManager: hands out content items by content type and name. It
// opens the named file through the virtual file system, lets the processor
// of the type (CContentProcessorsManager) make the item, keeps it in a
// two-level cache (type, then content name id) and hands it out by the
// item's flags (IContent.h): the cached object itself with one more
// reference, a copy of the cached prototype, or an item that was never
// cached. Every getter hands the caller one reference to drop.
//
// Relative names are resolved against a stack of current files: while a
// processor reads a file that refers to others, it pushes the file's name,
// so that "images/x.png" inside "scenes/Menu.vscn" means
// "scenes/images/x.png". The bottom entry is empty and never removed; a
// name resolved against it stays as it is.
//
// Cached items that nothing else holds any more stay until releaseUnused,
// which the application runs before each loading step and periodically.
// Atlas collections are never cached: the atlas textures a collection
// publishes stay cached while the collection or anybody else holds them, so
// whoever needs a collection's frames (a scene and its "Uses" list, a
// loading step) keeps the collection for as long as it needs them.
//
// Failures are logged here (a file found nowhere, a type without a
// processor, a file the processor cannot read); the processors log what
// exactly was wrong with a file. An empty name gives null silently. A
// picture (types "imag", "itex", "atex") that could not be had is
// remembered: asked for again, it gives null at once, without a message,
// until releaseUnused or clearCache forgets the failures.
//
// As an event receiver (device category) it follows the device's video
// driver and relays every device event to the processors of the cached
// types, with the cached items of each type, in ascending processor
// priority; it never takes an event.
//
// Ownership: the video driver, the file system and the processors manager
// are grabbed (each may be null); the driver is let go on the device's
// driver-releasing event and the new one grabbed on its driver-created
// event. The cache holds one reference per item.
// One manager per device, made by the device once the video driver exists.
// Main thread only.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"
#include "engine/resources/IContent.h"

namespace engine {

class BaseNode;
class CAtlasTexture;
class CContentProcessorsManager;
class IReadFile;
class IVideoDriver;
class VirtualFileSystem;

class CContentManager : public EventReceiver {
public:
    CContentManager(IVideoDriver* videoDriver, VirtualFileSystem* fileSystem,
                    CContentProcessorsManager* processorsManager);
    ~CContentManager() override;
    CContentManager(const CContentManager&) = delete;
    CContentManager& operator=(const CContentManager&) = delete;

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    // Relays the event to the processors of the cached types; false.
    bool routeToChildren(u32 phase, CEvent* event) override;

    // While caching is off, newly loaded items are handed out as loaded and
    // not cached; items cached before are still handed out by their flags.
    virtual void setCachingEnabled(bool enabled);
    virtual bool isCachingEnabled() const;

    // The item of the type made from an open file, named after the file;
    // the caller keeps its file.
    virtual IContent* getContentFromFile(u32 type, IReadFile* file);
    // The item of the type under the name (joined to the current file when
    // resolveRelative), from the cache or loaded; null when the name is
    // empty, the file is found nowhere or cannot be read.
    virtual IContent* getContent(u32 type, const core::stringw& name, bool resolveRelative);
    // The cached item, lent (no reference added); null when not cached.
    virtual IContent* findCached(u32 type, const ContentId& id);
    // Writes the item to a new file through the type's processor; option
    // goes to the processor unchanged (images: a const s32* quality or null).
    virtual bool saveContent(u32 type, IContent* item, const core::stringw& name, void* option);
    // Files the item under the key's name (the first form) or its own; true
    // when it was inserted and grabbed. Refused: a null item, any item while
    // caching is off, a never-cached item, a name already taken.
    virtual bool addToCache(const ContentId& key, IContent* item);
    virtual bool addToCache(IContent* item);
    // Removes the item from the cache (when it is the one cached under its
    // name) and drops the cache's reference.
    virtual void removeFromCache(IContent* item);
    // Drops every cached item that only the cache holds, and forgets the
    // pictures that failed.
    virtual void releaseUnused();
    // Drops every cached item, and forgets the pictures that failed.
    virtual void clearCache();

    virtual void pushDirectory(const core::stringw& path);
    // Removes the top entry; the bottom (empty) entry stays.
    virtual void popDirectory();
    // The name joined to the current file's folder ("./" and "../" at its
    // start resolved); absolute names ("C:...", "//...") stay as they are.
    virtual void resolvePath(core::stringw& out, const core::stringw& name);
    // The name written relative to the current file's folder, with slashes.
    virtual void makeRelativePath(core::stringw& out, const core::stringw& name);

    virtual bool onVideoDriverReleasing(CEventDeviceVideoDriverReleasing* event);
    virtual bool onVideoDriverCreated(CEventDeviceVideoDriverCreated* event);

    core::stringw getRelativeName(const core::stringw& name)
    {
        core::stringw relative;
        makeRelativePath(relative, name);
        return relative;
    }

    // getContent of type "atex" and "snod", as the class behind the item;
    // null (the item released) when the item is of another class. Node is
    // BaseNode or one of its subclasses.
    template <class Atlas = CAtlasTexture>
    Atlas* getAtlasTexture(const core::stringw& name, bool resolveRelative = true)
    {
        return contentAs<Atlas>(getContent(ECT_ATLAS_TEXTURE, name, resolveRelative));
    }
    template <class Node = BaseNode>
    Node* getSceneNode(const core::stringw& name, bool resolveRelative = true)
    {
        return contentAs<Node>(getContent(ECT_SCENE_NODE, name, resolveRelative));
    }

    IVideoDriver* getVideoDriver() const { return videoDriver; }
    VirtualFileSystem* getFileSystem() const { return fileSystem; }
    CContentProcessorsManager* getProcessorsManager() const { return processorsManager; }
    // The top of the directory stack ("" when no file is current).
    const core::stringw& getCurrentDirectory() const { return directoryStack.getLast(); }
    u32 getDirectoryDepth() const { return directoryStack.size(); }
    // The number of items cached under the type.
    u32 getCachedCount(u32 type) const;

    // Events 10 and 11 -> the video driver handlers.
    static const EventMap& getEventMap();

private:
    // Lets the type's processor make the item and caches it. cached tells
    // whether the cache took the processor's reference; otherwise the
    // caller owns the result.
    IContent* loadContent(u32 type, const ContentId& id, IReadFile* file, bool& cached);
    // The hand-out rule, for an item held by the cache.
    IContent* handOutCached(IContent* item);

    template <class T>
    static T* contentAs(IContent* item)
    {
        T* object = dynamic_cast<T*>(item);
        if (item && !object)
            item->drop();
        return object;
    }

    IVideoDriver* videoDriver;
    VirtualFileSystem* fileSystem;
    bool cachingEnabled = true;
    CContentProcessorsManager* processorsManager;
    core::array<core::stringw> directoryStack;
    TreeMap<u32, ContentMap> cache;
    // The pictures that failed since the last purge: type << 32 | name id.
    TreeMap<u64, bool> failedPictures;
};

} // namespace engine
