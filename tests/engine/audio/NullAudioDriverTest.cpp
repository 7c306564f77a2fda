/*
 * Checks the audio driver that plays nothing: its hold on the decoder registry, its fixed inactive
 * state, its streaming threshold and the events it takes. A counting subclass sits on the update
 * hook and passes each call on to the base, so the test follows an event from onEvent down to
 * onUpdate.
 */
#include "engine/audio/NullAudioDriver.h"

#include "engine/audio/decoders/SoundDecoderRegistry.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Counts the update events that the driver's event map hands to onUpdate.
class CountingDriver : public NullAudioDriver {
public:
    using NullAudioDriver::NullAudioDriver;
    bool onUpdate(CEventSystemFlowUpdate* event) override
    {
        ++updates;
        lastElapsed = event->getElapsed();
        return NullAudioDriver::onUpdate(event);
    }
    u32 updates = 0;
    u32 lastElapsed = 0;
};

} // namespace

TEST(NullAudioDriver, PlaysNothingAndTakesDeviceAndFlowEvents)
{
    // The test keeps the reference it got from new, so the registry's count can still be read
    // after the driver is gone.
    SoundDecoderRegistry* registry = new SoundDecoderRegistry();
    AudioCreationParameters params;
    CountingDriver* driver = new CountingDriver(params, nullptr, registry);
    EXPECT_EQ(registry->getReferenceCount(), 2) << "the driver grabs the decoder registry";

    EXPECT_EQ(driver->getName(), core::stringc("Null audio device"));
    EXPECT_FALSE(driver->isActive()) << "the null driver is never active";
    driver->setActive(true);
    EXPECT_FALSE(driver->isActive()) << "and cannot be made active";
    EXPECT_EQ(driver->getStreamingThreshold(), 0x40000u) << "default streaming threshold";
    driver->setStreamingThreshold(0);
    EXPECT_EQ(driver->getStreamingThreshold(), 0u);
    EXPECT_EQ(driver->getEventMask(), u32(EEC_DEVICE | EEC_SYSTEM_FLOW)) << "device and system-flow events";

    // Elapsed time 25 comes back as lastElapsed, so the handler gets this very event; the render
    // event must not raise the counter.
    const RefPtr<CEvent> update(new CEventSystemFlowUpdate(25));
    const RefPtr<CEvent> render(new CEventSystemFlowRender());
    EXPECT_FALSE(driver->onEvent(update.get())) << "the update event goes on to other receivers";
    EXPECT_FALSE(driver->onEvent(render.get()));
    EXPECT_EQ(driver->updates, 1u) << "only the update event reaches onUpdate";
    EXPECT_EQ(driver->lastElapsed, 25u);

    driver->drop();
    EXPECT_EQ(registry->getReferenceCount(), 1) << "the driver releases the registry";
    registry->drop();
}
