#pragma once
// SystemServices: the few questions the engine asks the operating system
// directly: a readable description of the system version, the processor
// speed, the physical memory, and plain-text clipboard access. The device
// creates one at start-up and keeps it for its lifetime.
//
// Every operation fails quietly and logs nothing: texts come back empty, the
// speed query answers false. Main thread only.

#include "engine/core/ReferenceCounted.h"

namespace engine {

class SystemServices : public ReferenceCounted {
public:
    ~SystemServices() override = default;

    // Version description built of pieces separated by blanks; "" when the
    // system cannot be asked.
    virtual core::stringw getOSVersion() = 0;
    // Replaces the clipboard's text. An empty text leaves the clipboard as it is.
    virtual void copyToClipboard(const core::stringw& text) = 0;
    // The clipboard's text; "" when it holds none or cannot be read.
    virtual core::stringw getTextFromClipboard() = 0;
    // Stores the speed into mhz when mhz is not null; false when it is unknown.
    virtual bool getProcessorSpeedMHz(u32* mhz) = 0;
    // Physical memory in kilobytes, stored into the pointers that are not null.
    virtual bool getSystemMemory(u32* totalKB, u32* availableKB) = 0;
};

// The services of the platform the engine was built for; the caller drops it.
SystemServices* createSystemServices();

} // namespace engine
