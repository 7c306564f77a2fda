#pragma once
// IContentProcessor: turns an open file into a content item of one content
// type and, for some types, writes an item back to a file. The processors
// manager owns one processor per type; the content manager calls load and
// save, and relays the device's driver events to onContentEvent together
// with the cached items of the processor's type.
//
// The processor's own event map sends the driver events to the four
// onAudio/onVideo handlers: a processor that tracks a driver overrides them
// (grabbing the new driver of a created-event, dropping its reference on a
// released-event) and sets EEC_DEVICE in its event mask, since the
// processors manager offers events only to processors whose mask takes
// their category. Every handler returns false so that the event goes on.
//
// load hands the caller (the content manager) one reference to the new item.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"
#include "engine/resources/IContent.h"

namespace engine {

class CContentManager;
class IReadFile;
class IWriteFile;

class IContentProcessor : public EventReceiver {
public:
    ~IContentProcessor() override = default;

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    // Processors of lower priority hear the relayed device events first.
    virtual s32 getPriority() const { return 0; }
    virtual u32 getContentType() const = 0;
    // The item read from file, named by id; null on failure (the processor
    // logs why).
    virtual IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) = 0;
    // Writes item to file; option is the value given to saveContent, passed
    // on unchanged. The base cannot save.
    virtual bool save(CContentManager* manager, IContent* item, IWriteFile* file, void* option);
    // A device event with the cached items of this processor's type; the
    // processor may change the items and drop entries of the map (each
    // entry holds one reference).
    virtual void onContentEvent(CEvent* event, ContentMap& items);

    virtual bool onVideoDriverReleased(CEventDeviceVideoDriverReleasing* event);
    virtual bool onVideoDriverCreated(CEventDeviceVideoDriverCreated* event);
    virtual bool onAudioDriverReleased(CEventDeviceAudioDriverReleasing* event);
    virtual bool onAudioDriverCreated(CEventDeviceAudioDriverCreated* event);

    // Events 10 to 13 -> the four driver handlers.
    static const EventMap& getEventMap();
};

} // namespace engine
