#pragma once
// IAudioDriver: the interface of the audio output drivers. A driver is an
// event receiver that takes device and system-flow events; its event map
// sends the update event to onUpdate. The device creates the driver from its
// AudioCreationParameters, registers it as a receiver with priority 1 and
// announces it with the audio-driver-created event; on a change of type it
// announces the release, unregisters the driver and drops it.
//
// The "isnd" content processor creates every sound through createSound;
// each created sound holds a reference to its driver, so that a driver
// outlives the sounds it made.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventReceiver.h"
#include "engine/core/NameId.h"

namespace engine {

class IReadFile;
class ISoundSource;

// Audio driver types.
enum EAudioDriverType : u32 {
    EADT_NULL = 0,
    EADT_OPENAL = 1,
    // A driver the engine is never built with; the device refuses it.
    EADT_QT = 3,
};

struct AudioCreationParameters {
    u32 driverType = EADT_NULL;
    // The OpenAL driver services its streamed sounds from a thread of its own.
    bool threaded = false;
};

class IAudioDriver : public EventReceiver {
public:
    IAudioDriver() { eventMask |= EEC_DEVICE | EEC_SYSTEM_FLOW; }
    ~IAudioDriver() override = default;

    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    // Resumes or suspends the output.
    virtual void setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // Sounds whose decoded size exceeds this many bytes are streamed.
    virtual void setStreamingThreshold(u32 bytes) = 0;
    virtual u32 getStreamingThreshold() const = 0;
    // A new sound for an open file (one reference for the caller), or null.
    virtual ISoundSource* createSound(IReadFile* file, const ContentId& key) = 0;
    // Opens the file through the file system and creates its sound.
    virtual ISoundSource* createSound(const core::stringw& fileName, const ContentId& key) = 0;
    // A description for the log.
    virtual core::stringc getName() const = 0;
    // Handler of the update event; returns false so that the event goes on.
    virtual bool onUpdate(CEventSystemFlowUpdate* event) = 0;

    // Event 17 -> onUpdate.
    static const EventMap& getEventMap();
};

} // namespace engine
