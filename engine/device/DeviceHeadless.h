#pragma once
// DeviceHeadless: the device without a window. It serves the null video
// driver (driver type 0), which draws nothing and needs no window; any
// other driver type fails its creation. It pumps no messages: each run is
// one frame step as an active window would make it, with the device's
// minimum update interval and update step and a lag limit of 200 ms.
// After closeDevice, run returns false.

#include "engine/device/EngineDevice.h"

namespace engine {

class DeviceHeadless : public EngineDevice {
public:
    explicit DeviceHeadless(const DeviceCreationParameters& params,
                            const TimerClockFunctions& clock = getPlatformTimerClock());
    ~DeviceHeadless() override = default;

    // Replaces the video driver; only the Null driver can be made.
    bool setCreationParameters(const DeviceCreationParameters& params) override;
    bool setAudioDriverType(const AudioCreationParameters& params) override;
    bool run() override;
    void closeDevice() override;

    static const u32 MaxLag = 200;

protected:
    bool prepareVideoDriver(EDriverType type, VideoDriverTarget& target) override;

private:
    void createFileSystem();

    bool closed = false;
};

} // namespace engine
