// The program's entry point. Until the game layer exists it starts the
// engine: a 1024 x 768 window on the default video driver (Direct3D 9, then
// along the table of video drivers: Direct3D 8, OpenGL) whose frames are
// cleared and presented at the engine's pace until the window is closed.

#include "engine/core/DeviceEvents.h"
#include "engine/core/EventMap.h"
#include "engine/core/Logger.h"
#include "engine/device/EngineDevice.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/video/DeviceCreationParameters.h"
#include "engine/video/IVideoDriver.h"

using namespace engine;

namespace {

// Clears and presents one frame on every render event.
class FramePresenter : public EventReceiver {
public:
    explicit FramePresenter(EngineDevice* owner) : device(owner) { eventMask = EEC_SYSTEM_FLOW; }

    static const EventMap& getEventMap()
    {
        static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap()).on<&FramePresenter::onRender>();
        return map;
    }
    bool onEvent(CEvent* event) override { return dispatchThroughEventMap(getEventMap(), event); }

    virtual bool onRender(CEventSystemFlowRender*)
    {
        IVideoDriver* driver = device->getVideoDriver();
        if (!driver)
            return false;
        driver->beginScene(true, true, video::SColor(255, 32, 48, 72), SExposedVideoData(), nullptr);
        driver->endScene();
        return false;
    }

private:
    EngineDevice* device;
};

} // namespace

int main()
{
    EngineDevice* device = getDevice();
    if (!device) {
        logError("Failed to create the engine device");
        return 1;
    }
    DeviceCreationParameters params;
    params.driverType = DefaultVideoDriver;
    params.width = 1024;
    params.height = 768;
    params.bits = 32;
    params.depthBits = 0;
    if (!device->startVideoDriver(params)) {
        logError("Failed to create the window and a video driver");
        device->drop();
        return 1;
    }
    device->setWindowCaption(L"Tavorin Dunes");
    device->setMinUpdateInterval(10);
    device->setUpdateStep(200);

    FramePresenter* presenter = new FramePresenter(device);
    device->addEventReceiver(presenter, 0);
    while (device->run()) {
    }
    device->removeEventReceiver(presenter);
    presenter->drop();
    device->drop();
    return 0;
}
