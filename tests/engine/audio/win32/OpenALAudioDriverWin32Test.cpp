#include "engine/audio/OpenALAudioDriver.h"
#include "engine/audio/OpenALFunctions.h"
#include "engine/core/EngineServices.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace engine;
using enginetest::LogCapture;

// Where the system has no OpenAL32.dll (Wine has none) the driver cannot
// start and says why; the device then falls back to the Null driver.
TEST(OpenALAudioDriverWin32, WithoutTheSystemsOpenALTheDriverFailsAndSaysWhy)
{
    HMODULE present = LoadLibraryW(L"OpenAL32.dll");
    if (present) {
        FreeLibrary(present);
        GTEST_SKIP() << "this system has OpenAL32.dll";
    }
    LogCapture capture;
    AudioCreationParameters params;
    params.driverType = EADT_OPENAL;
    params.threaded = true;
    EXPECT_EQ(getOpenALFunctions(), nullptr);
    EXPECT_EQ(createOpenALAudioDriver(params, nullptr, EngineServices::getInstance()->getSoundDecoderRegistry()), nullptr);
    EXPECT_TRUE(capture.contains("INF: OpenAL32.dll could not be loaded"));
    EXPECT_TRUE(capture.contains("INF: Failed to open the OpenAL best audio device: no OpenAL library"));
    EXPECT_EQ(capture.text().find("ERR: "), std::string::npos) << "a system without OpenAL is no error";
}
