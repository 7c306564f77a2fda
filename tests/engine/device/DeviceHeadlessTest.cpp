#include "engine/device/DeviceHeadless.h"
#include "engine/device/VideoDriverTable.h"
#include "engine/core/PropertyData.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/AnimatorItem.h"
#include "engine/scene/BaseNode.h"

#include "DeviceTestSupport.h"
#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;
using enginetest::ManualClock;
using enginetest::RecordingReceiver;

namespace {

size_t countOf(const std::string& text, const std::string& needle)
{
    size_t count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

bool isReceiver(EngineDevice* device, EventReceiver* receiver, s32* priority = nullptr)
{
    for (u32 i = 0; i < device->getReceiverCount(); ++i) {
        if (device->getReceiver(i) == receiver) {
            if (priority)
                *priority = device->getReceiverPriority(i);
            return true;
        }
    }
    return false;
}

// A headless device of the default parameters on the manual clock, made
// without its start-up lines in the log.
DeviceHeadless* quietDevice()
{
    LogCapture quiet;
    return new DeviceHeadless(DeviceCreationParameters(), ManualClock::functions());
}

} // namespace

TEST(EngineDevice, GetDeviceCreatesOneNullDeviceUntilItIsDropped)
{
    EngineDevice* device;
    {
        LogCapture capture;
        device = getDevice();
        ASSERT_NE(device, nullptr) << "the first call creates the device";
        EXPECT_EQ(getDevice(), device) << "later calls return the same device";
        EXPECT_EQ(countOf(capture.text(), "INF: VRK Game Engine version 0.9.5"), 1u) << "one device was built";
        // The headless device runs on its Null drivers; a window device (on
        // a display) holds them until the program starts its own, and does
        // not announce them as the drivers in use.
        const bool headless = dynamic_cast<DeviceHeadless*>(device) != nullptr;
        EXPECT_EQ(capture.contains("INF: Using audio: Null audio device"), headless);
        EXPECT_EQ(capture.contains("INF: Using renderer: Null Device"), headless) << "the null video driver was made";
    }
    ASSERT_NE(device->getVideoDriver(), nullptr) << "the default device has the null video driver";
    EXPECT_EQ(device->getCreationParameters().driverType, EDT_NULL) << "the default device runs on the null driver";
    ASSERT_NE(device->getAudioDriver(), nullptr) << "and on the null audio driver";
    EXPECT_NE(device->getSystemServices(), nullptr);
    ASSERT_NE(device->getFileSystem(), nullptr) << "the device makes the platform's file system";
    EXPECT_EQ(static_cast<NullAudioDriver*>(device->getAudioDriver())->getFileSystem(), device->getFileSystem())
        << "the audio driver reads through the device's file system";
    s32 priority = 0;
    EXPECT_TRUE(isReceiver(device, device->getAudioDriver(), &priority)) << "the audio driver receives events";
    EXPECT_EQ(priority, 1) << "the audio driver's priority";
    EXPECT_TRUE(isReceiver(device, device->getContentProcessorsManager(), &priority))
        << "the content processors manager hears device events";
    EXPECT_EQ(priority, -1) << "before every other receiver";
    EXPECT_NE(dynamic_cast<CSoundProcessor*>(device->getContentProcessorsManager()->findProcessor(ECT_SOUND)), nullptr)
        << "sounds load through the audio library's processor";
    EXPECT_NE(dynamic_cast<CSoundPackProcessor*>(device->getContentProcessorsManager()->findProcessor(ECT_SOUND_PACK)),
              nullptr);
    ASSERT_NE(device->getSoundManager(), nullptr) << "the device makes the sound manager";
    EXPECT_EQ(device->getSoundManager()->getAudioDriver(), device->getAudioDriver()) << "over its audio driver";
    EXPECT_TRUE(isReceiver(device, device->getSoundManager(), &priority)) << "the sound manager receives events";
    EXPECT_EQ(priority, 1);
    RefPtr<CPropertyData> frame(getPropertyDataFactory().create("atlasTexture", nullptr));
    EXPECT_NE(frame.get(), nullptr) << "the device makes the content value kinds creatable by name";
    NodeFactory* nodes = EngineServices::getInstance()->getNodeFactory();
    EXPECT_TRUE(RefPtr<BaseNode>(nodes->createNode(L"BaseNode", ContentId())))
        << "the device registers the engine's node classes";
    EXPECT_TRUE(RefPtr<Base>(nodes->createAnimatorItem(L"KeyFrame"))) << "and its animation items";
    EXPECT_NE(device->getContentProcessorsManager()->findProcessor(ECT_SCENE_NODE), nullptr)
        << "scene files have their processor";
    CContentManager* contentManager = device->createContentManager();
    ASSERT_NE(contentManager, nullptr) << "the device makes content managers on request";
    contentManager->drop();
    device->drop();

    LogCapture capture;
    device = getDevice();
    EXPECT_TRUE(capture.contains("INF: VRK Game Engine version 0.9.5"))
        << "dropping the device cleared the singleton, so a new device is built";
    device->drop();
}

TEST(EngineDevice, CreateDeviceFailsForAVideoDriverItCannotMake)
{
    LogCapture quiet;
    EngineDevice* singleton = getDevice();
    ASSERT_NE(singleton, nullptr);
    quiet.text();

    // Every driver of the table that this build does not have, and a
    // number the engine does not know.
    struct Case {
        u32 driverType;
        std::string error;
    };
    std::vector<Case> cases;
    u32 count = 0;
    const VideoDriverEntry* table = getVideoDriverTable(count);
    for (u32 i = 0; i < count; ++i) {
        if (!table[i].isBuilt())
            cases.push_back({u32(table[i].type), std::string("ERR: ") + table[i].failure});
    }
    cases.push_back({77, "ERR: Unable to create video driver of unknown type."});
    EXPECT_GE(cases.size(), 3u) << "no build has the OpenGL ES drivers";
    for (const auto& c : cases) {
        DeviceCreationParameters params;
        params.driverType = EDriverType(c.driverType);
        LogCapture capture;
        EXPECT_EQ(createDevice(params), nullptr) << "driver type " << c.driverType << " gives no device";
        EXPECT_TRUE(capture.contains(c.error.c_str())) << "driver type " << c.driverType << " logs why";
        EXPECT_TRUE(capture.contains("INF: closeDevice() was called")) << "the failed device is closed first";
        EXPECT_EQ(getDevice(), singleton) << "the singleton is unchanged";
    }
    singleton->drop();
}

TEST(EngineDevice, StartVideoDriverFallsBackAlongTheTableOfVideoDrivers)
{
    // The headless device can make no driver with a window: the default
    // driver fails, then every driver after it in the table that the build
    // has, each announced, and the Null driver is never taken.
    DeviceHeadless* device = quietDevice();
    DeviceCreationParameters params;
    params.driverType = DefaultVideoDriver;
    LogCapture capture;
    EXPECT_FALSE(device->startVideoDriver(params)) << "no driver with a window starts without one";
    EXPECT_EQ(device->getVideoDriver(), nullptr) << "not even the Null driver stands in";

    std::vector<std::string> expected;
    u32 count = 0;
    const VideoDriverEntry* table = getVideoDriverTable(count);
    ASSERT_EQ(table[0].type, DefaultVideoDriver) << "the chain starts at the default driver";
    // A build without the default driver (Linux has no Direct3D) starts at
    // the first driver it has, with no error for the one it never had.
    u32 start = 0;
    while (start < count && !table[start].isBuilt())
        ++start;
    ASSERT_LT(start, count);
    expected.push_back(std::string("ERR: ") + table[start].failure);
    for (u32 i = start + 1; i < count && table[i].type != EDT_NULL; ++i) {
        if (!table[i].isBuilt())
            continue;
        expected.push_back(std::string("WRN: Falling back to the ") + table[i].name + " driver.");
        expected.push_back(std::string("ERR: ") + table[i].failure);
    }
    const std::string text = capture.text();
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << "in order: " << line << "\n" << text;
        if (found != std::string::npos)
            at = found + line.size();
    }
    for (u32 i = 0; i < start; ++i)
        EXPECT_EQ(text.find(table[i].failure), std::string::npos) << "not built, not tried: " << table[i].name;
    EXPECT_EQ(text.find(std::string("Falling back to the ") + table[start].name), std::string::npos)
        << "the driver the chain starts at is no fallback";
    EXPECT_NE(text.find(start == 0 ? "Falling back to the OpenGL driver." : "Could not create OpenGL driver."),
              std::string::npos)
        << "every build ends at OpenGL";
    EXPECT_EQ(text.find("Falling back to the Null driver."), std::string::npos);
    EXPECT_EQ(text.find("Falling back to the OpenGL ES"), std::string::npos) << "drivers no build has are passed over";
    {
        LogCapture quiet;
        device->drop();
    }
}

TEST(DeviceHeadless, RunMakesOneFrameStepPerCallUntilClosed)
{
    ManualClock::now = 5000;
    std::vector<std::string> log;
    DeviceHeadless* device = quietDevice();
    RecordingReceiver receiver("rx", &log, EEC_SYSTEM_FLOW);
    device->addEventReceiver(&receiver, 0);
    device->setMinUpdateInterval(10);
    device->setUpdateStep(200);

    ManualClock::now += 7;
    EXPECT_TRUE(device->run());
    EXPECT_TRUE(log.empty()) << "7 ms after the start nothing is due";

    ManualClock::now += 23;
    EXPECT_TRUE(device->run());
    EXPECT_EQ(log, (std::vector<std::string>{"rx:17", "rx:18"})) << "one update, then one render";
    ASSERT_EQ(receiver.events.size(), 2u);
    EXPECT_EQ(static_cast<CEventSystemFlowUpdate*>(receiver.events[0].get())->getElapsed(), 30u)
        << "the update carries the time since the device was built";

    log.clear();
    {
        LogCapture capture;
        device->closeDevice();
        EXPECT_TRUE(capture.contains("INF: closeDevice() was called"));
    }
    ManualClock::now += 50;
    EXPECT_FALSE(device->run()) << "a closed device ends the main loop";
    EXPECT_TRUE(log.empty()) << "and sends nothing more";

    device->removeEventReceiver(&receiver);
    device->drop();
}

TEST(EngineDevice, StartAudioDriverFallsBackAlongTheTableOfAudioDrivers)
{
    // OpenAL opens no device in the device tests (and Wine has no OpenAL):
    // every type the engine knows ends on the Null driver, the failures on
    // the way logged in chain order; an unknown type gets no fallback.
    DeviceHeadless* device = quietDevice();
    const char* const usingNull = "INF: Using audio: Null audio device";
    const struct {
        u32 type;
        bool started;
        std::vector<std::string> lines;
    } cases[] = {
        {EADT_OPENAL, true, {"WRN: Could not create the OpenAL audio driver.", usingNull}},
        {EADT_QT, true, {"ERR: Qt Audio Driver was not compiled into this dll. Try another one.", usingNull}},
        {EADT_NULL, true, {usingNull}},
        {42, false, {"ERR: Unable to create audio driver of unknown type."}},
    };
    for (const auto& c : cases) {
        AudioCreationParameters params;
        params.driverType = c.type;
        params.threaded = true;
        LogCapture capture;
        EXPECT_EQ(device->startAudioDriver(params), c.started) << "type " << c.type;
        const std::string& text = capture.text();
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = text.find(line, at);
            EXPECT_NE(at, std::string::npos) << "type " << c.type << " logs, in order: " << line << "\n" << text;
        }
        if (c.type == EADT_NULL) {
            EXPECT_EQ(countOf(text, "ERR: "), 0u) << "the Null driver starts at once\n" << text;
        }
        EXPECT_EQ(device->getAudioDriver() != nullptr, c.started) << "type " << c.type;
        EXPECT_EQ(device->getCreationParameters().audioDriverType, c.started ? u32(EADT_NULL) : c.type)
            << "the type that started is stored";
        EXPECT_TRUE(device->getCreationParameters().audioThreaded) << "a fallback keeps the threaded flag";
    }
    device->drop();
}

TEST(DeviceHeadless, AFrameWhoseUpdateClosesTheDeviceIsNotRendered)
{
    ManualClock::now = 5000;
    std::vector<std::string> log;
    DeviceHeadless* device = quietDevice();
    // A Quit button pressed in an update closes the device at once.
    RecordingReceiver receiver("rx", &log, EEC_SYSTEM_FLOW);
    receiver.action = [device](CEvent* event) {
        if (event->getTypeId() == EET_SYSTEM_FLOW_UPDATE)
            device->closeDevice();
    };
    device->addEventReceiver(&receiver, 0);
    device->setMinUpdateInterval(10);
    device->setUpdateStep(200);
    ManualClock::now += 30;
    {
        LogCapture quiet;
        EXPECT_TRUE(device->run());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"rx:17"})) << "the update, and no render after the close";
    device->removeEventReceiver(&receiver);
    device->drop();
}

TEST(DeviceHeadless, SetAudioDriverTypeAnnouncesEveryChange)
{
    std::vector<std::string> log;
    DeviceHeadless* device = quietDevice();
    RecordingReceiver watcher("watch", &log, EEC_DEVICE);
    device->addEventReceiver(&watcher, 0);

    const struct {
        u32 type;
        bool threaded;
        bool created;
        std::vector<std::string> events;
        const char* line;
    } cases[] = {
        {EADT_OPENAL, true, false, {"watch:12"}, "WRN: Could not create the OpenAL audio driver."},
        {EADT_NULL, false, true, {"watch:13"}, "INF: Using audio: Null audio device"},
        {EADT_QT, false, false, {"watch:12"}, "ERR: Qt Audio Driver was not compiled into this dll. Try another one."},
        {EADT_NULL, true, true, {"watch:13"}, "INF: Using audio: Null audio device"},
        {EADT_NULL, false, true, {"watch:12", "watch:13"}, "INF: Using audio: Null audio device"},
        {42, false, false, {"watch:12"}, "ERR: Unable to create audio driver of unknown type."},
    };
    for (const auto& c : cases) {
        log.clear();
        watcher.events.clear();
        IAudioDriver* previous = device->getAudioDriver();
        if (previous)
            previous->grab();

        AudioCreationParameters params;
        params.driverType = c.type;
        params.threaded = c.threaded;
        LogCapture capture;
        EXPECT_EQ(device->setAudioDriverType(params), c.created) << "type " << c.type;
        EXPECT_TRUE(capture.contains(c.line)) << "type " << c.type << " logs " << c.line;
        EXPECT_EQ(log, c.events) << "type " << c.type << ": release announced only when a driver existed";
        EXPECT_EQ(device->getCreationParameters().audioDriverType, c.type) << "the type is stored";
        EXPECT_EQ(device->getCreationParameters().audioThreaded, c.threaded) << "the threaded flag is stored";

        IAudioDriver* current = device->getAudioDriver();
        EXPECT_EQ(current != nullptr, c.created) << "type " << c.type;
        if (current) {
            ASSERT_FALSE(watcher.events.empty());
            auto* created = static_cast<CEventDeviceAudioDriverCreated*>(watcher.events.back().get());
            EXPECT_EQ(created->getDriver(), current) << "event 13 carries the new driver";
            s32 priority = 0;
            EXPECT_TRUE(isReceiver(device, current, &priority)) << "the new driver is registered";
            EXPECT_EQ(priority, 1);
        }
        EXPECT_EQ(device->getSoundManager()->getAudioDriver(), current) << "the sound manager follows the driver";
        if (previous) {
            EXPECT_FALSE(isReceiver(device, previous)) << "the old driver is no longer a receiver";
            EXPECT_EQ(previous->getReferenceCount(), 1) << "the device dropped the old driver";
            previous->drop();
        }
    }

    device->removeEventReceiver(&watcher);
    device->drop();
}
