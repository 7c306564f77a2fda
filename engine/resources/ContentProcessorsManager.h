#pragma once
// CContentProcessorsManager: the registry of content processors, one per
// content type, through which the content manager loads and saves content.
//
// The device makes it once at start-up, over the video driver current at
// that moment (the null driver), the file system and the node factory, and
// registers it as an event receiver at priority -1, so that it hears every
// device event before the content manager. It follows the device's current
// video driver through the driver events, and passes each device event to
// every processor whose event mask takes it, so that a processor holds the
// new driver before the content manager relays the same event to it with
// the cached items of its type.
//
// Ownership: the video driver, the file system, the node factory and every
// processor are grabbed (each may be null) and dropped by the destructor;
// the driver is let go on the device's releasing event and the new one
// grabbed on its created event. The constructor fills the registry with the
// standard processors of this library (addStandardContentProcessors); the
// libraries above it that bring content of their own (scene, audio) have
// lists of their own, which whoever makes a manager and links them calls
// after it.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"

namespace engine {

class IContentProcessor;
class IVideoDriver;
class NodeFactory;
class VirtualFileSystem;

class CContentProcessorsManager : public EventReceiver {
public:
    CContentProcessorsManager(IVideoDriver* videoDriver, VirtualFileSystem* fileSystem, NodeFactory* nodeFactory);
    ~CContentProcessorsManager() override;
    CContentProcessorsManager(const CContentProcessorsManager&) = delete;
    CContentProcessorsManager& operator=(const CContentProcessorsManager&) = delete;

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }
    // Offers the event to every processor whose mask takes its category, in
    // the order of adding, whatever each answers; false.
    bool routeToChildren(u32 phase, CEvent* event) override;

    // The first processor of the type, or null.
    virtual IContentProcessor* findProcessor(u32 type) const;
    // Grabs and appends the processor; a null processor or one whose type
    // is registered already is ignored.
    virtual void addProcessor(IContentProcessor* processor);

    virtual bool onVideoDriverReleased(CEventDeviceVideoDriverReleasing* event);
    virtual bool onVideoDriverCreated(CEventDeviceVideoDriverCreated* event);

    IVideoDriver* getVideoDriver() const { return videoDriver; }
    VirtualFileSystem* getFileSystem() const { return fileSystem; }
    NodeFactory* getNodeFactory() const { return nodeFactory; }
    u32 getProcessorCount() const { return processors.size(); }
    IContentProcessor* getProcessor(u32 index) const { return index < processors.size() ? processors[index] : nullptr; }

    // Events 10 and 11 -> the driver handlers.
    static const EventMap& getEventMap();

private:
    IVideoDriver* videoDriver;
    VirtualFileSystem* fileSystem;
    NodeFactory* nodeFactory;
    core::array<IContentProcessor*> processors;
};

// The library's registration list: adds one processor per content type of
// this library to the manager, in a fixed order, handing each to
// addProcessor and dropping the list's own reference.
void addStandardContentProcessors(CContentProcessorsManager& manager);

} // namespace engine
