// The program's entry flow: one copy of the game at a time, its start-up,
// the main loop until the window is gone, and the shutdown. The platform's
// entry point (posix/ProgramEntry.cpp, win32/ProgramEntry.cpp) runs it.
//
// Before the entry point, static initialisation installs the crash handler
// (it asks the player before writing a dump) and takes the single-instance
// block; a second copy has brought the first copy's window to the front by
// then and ends at once with exit code 0.

#include "game/app/GGameApplication.h"
#include "game/app/ProgramEntry.h"
#include "game/app/SystemMessage.h"

#include "engine/core/Logger.h"
#include "engine/device/CrashDumpHandler.h"
#include "engine/device/DeviceHeadless.h"
#include "engine/device/EngineDevice.h"
#include "engine/device/SingleInstanceGuard.h"

namespace game {

namespace {

engine::CrashDumpHandler crashHandler(true, engine::CrashDumpHandler::DUMP_NORMAL);
engine::SingleInstanceGuard instanceGuard(engine::kGameInstanceName);

} // namespace

// Exit codes: 0 after a normal end and when another copy runs, 1 when the
// game could not start or could not go on.
int runGame()
{
    if (instanceGuard.isAlreadyRunning())
        return 0;
    GGameApplication* application = new GGameApplication();
    if (!application->init()) {
        logError("Failed to initialize game");
        // A windowed program has no console: the player is told why, where
        // there is a display to tell it on.
        if (!dynamic_cast<engine::DeviceHeadless*>(application->getDevice()))
            showSystemMessage(L"Tavorin Dunes", core::stringw(L"The game could not start. ") +
                                                    application->getStartUpFailure());
        application->drop();
        return 1;
    }
    EngineDevice* device = application->getDevice();
    void* window = device->getCreationParameters().windowHandle;
    instanceGuard.setWindow(window);
    while (device->run()) {
        // A full-screen switch may have made a new window.
        if (device->getCreationParameters().windowHandle != window) {
            window = device->getCreationParameters().windowHandle;
            instanceGuard.setWindow(window);
        }
    }
    const int code = application->getExitCode();
    application->drop();
    return code;
}

} // namespace game
