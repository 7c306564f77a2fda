/*
 * Checks how the processors manager keeps its content processors and passes device events on to
 * them, using test processors that write what they hear into a shared log. The first tests
 * register processors and then compare lookups, reference counts and log lines, and a bare
 * processor shows what the base class answers by itself. The last test runs one script over both
 * the processors manager and the content manager: give a driver, announce its release, announce a
 * new one, then drop the test's own reference. Reference counts are exact throughout, so the order
 * of resets and checks matters.
 */
#include "engine/resources/ContentProcessorsManager.h"

#include "tests/engine/resources/ContentTestSupport.h"
#include "tests/support/StubVideoDriver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace engine;
using enginetest::TestProcessor;

namespace {

// The four letters come back as the prefix of the log lines expected below, for example
// "tone:video released".
constexpr u32 kFirst = makeContentType("tone");
constexpr u32 kSecond = makeContentType("ttwo");
constexpr u32 kThird = makeContentType("tthr");

// The manager starts without a video driver, so getVideoDriver() gives null until an event brings
// one.
RefPtr<CContentProcessorsManager> makeManager()
{
    return RefPtr<CContentProcessorsManager>(new CContentProcessorsManager(nullptr, nullptr, nullptr));
}

// A processor that overrides only what it must.
class BareProcessor : public IContentProcessor {
public:
    // Shares its type with the first test processor, which is harmless because this one is never
    // added to a manager.
    u32 getContentType() const override { return kFirst; }
    IContent* load(CContentManager*, IReadFile*, const ContentId&) override { return nullptr; }
};

} // namespace

TEST(CContentProcessorsManager, KeepsTheFirstProcessorOfEachType)
{
    RefPtr<CContentProcessorsManager> manager = makeManager();
    // A new manager may already hold processors of its own, so the count is compared with this
    // starting value and not with zero.
    const u32 standard = manager->getProcessorCount();
    RefPtr<TestProcessor> first(new TestProcessor(kFirst, ECFL_SHARED));
    // Same type but different flags: only the type decides whether a processor is refused.
    RefPtr<TestProcessor> duplicate(new TestProcessor(kFirst, ECFL_COPIED));
    RefPtr<TestProcessor> second(new TestProcessor(kSecond, ECFL_SHARED));

    manager->addProcessor(first.get());
    manager->addProcessor(duplicate.get());
    manager->addProcessor(nullptr);
    manager->addProcessor(second.get());

    EXPECT_EQ(manager->getProcessorCount(), standard + 2) << "a duplicate type and a null processor are not added";
    EXPECT_EQ(manager->findProcessor(kFirst), first.get()) << "the first processor of a type stays";
    EXPECT_EQ(manager->findProcessor(kSecond), second.get());
    EXPECT_EQ(manager->findProcessor(kThird), nullptr) << "an unknown type has no processor";
    // One reference is the local RefPtr's, the other the manager's.
    EXPECT_EQ(first->getReferenceCount(), 2) << "the manager grabs what it adds";
    EXPECT_EQ(duplicate->getReferenceCount(), 1) << "a refused processor is not grabbed";

    // This is the manager's only reference, so resetting it destroys the manager. The local
    // RefPtrs keep the processors alive, which lets their counts be read afterwards.
    manager.reset();
    EXPECT_EQ(first->getReferenceCount(), 1) << "the manager drops its processors when it dies";
    EXPECT_EQ(second->getReferenceCount(), 1);
}

TEST(CContentProcessorsManager, PassesDeviceEventsToProcessorsThatTakeThem)
{
    RefPtr<CContentProcessorsManager> manager = makeManager();
    // All three processors write into one log, so it shows the order between processors and not
    // just what each one heard.
    std::vector<std::string> log;
    RefPtr<TestProcessor> first(new TestProcessor(kFirst, ECFL_SHARED, 5, &log));
    RefPtr<TestProcessor> deaf(new TestProcessor(kSecond, ECFL_SHARED, 0, &log));
    RefPtr<TestProcessor> last(new TestProcessor(kThird, ECFL_SHARED, -5, &log));
    // The mask names another category than the device events sent below, so this processor must be
    // skipped although it sits between two that listen.
    deaf->setEventMask(EEC_NODE);
    manager->addProcessor(first.get());
    manager->addProcessor(deaf.get());
    manager->addProcessor(last.get());

    RefPtr<CEvent> events[] = {
        RefPtr<CEvent>(new CEventDeviceVideoDriverReleasing()),
        RefPtr<CEvent>(new CEventDeviceVideoDriverCreated(nullptr)),
        RefPtr<CEvent>(new CEventDeviceAudioDriverReleasing()),
        RefPtr<CEvent>(new CEventDeviceAudioDriverCreated(nullptr)),
    };
    for (const RefPtr<CEvent>& event : events) {
        EXPECT_TRUE(manager->acceptsCategory(event.get())) << "the manager takes device events";
        // The result stays false even though two processors handled the event, so other receivers
        // still get it.
        EXPECT_FALSE(manager->deliver(EEP_SELF_THEN_DOWN, event.get())) << "the manager never takes an event";
    }
    // Four events times two listening processors give eight lines. They are grouped by event: both
    // processors hear one event before the next is sent.
    EXPECT_EQ(log, (std::vector<std::string>{"tone:video released", "tthr:video released", "tone:video created",
                                             "tthr:video created", "tone:audio released", "tthr:audio released",
                                             "tone:audio created", "tthr:audio created"}))
        << "every processor whose mask takes the event hears it, in the order of adding";
    EXPECT_TRUE(deaf->driverEvents.empty()) << "a processor whose mask misses the category hears nothing";
    EXPECT_EQ(manager->getVideoDriver(), nullptr) << "the manager keeps the driver the event carries";
}

TEST(IContentProcessor, BaseMapsTheDriverEventsAndAnswersNeutrally)
{
    const EventMap& map = IContentProcessor::getEventMap();
    for (u32 id : {EET_DEVICE_VIDEO_DRIVER_RELEASING, EET_DEVICE_VIDEO_DRIVER_CREATED,
                   EET_DEVICE_AUDIO_DRIVER_RELEASING, EET_DEVICE_AUDIO_DRIVER_CREATED})
        EXPECT_NE(map.find(id), nullptr) << "event " << id << " has a handler";

    // Whatever this object answers beyond its type and load() comes from the base class.
    RefPtr<BareProcessor> processor(new BareProcessor());
    EXPECT_EQ(processor->getPriority(), 0);
    EXPECT_EQ(processor->getEventMask(), 0u) << "a processor takes no device events unless it asks for them";
    EXPECT_FALSE(processor->save(nullptr, nullptr, nullptr, nullptr)) << "the base cannot save";
    RefPtr<CEvent> created(new CEventDeviceVideoDriverCreated(nullptr));
    EXPECT_FALSE(processor->onEvent(created.get())) << "driver events go on past the processor";
}

// Both managers (and the processors that follow the driver) keep the driver
// they were given alive, follow the device's driver events, and never point
// at a driver the device has let go.
TEST(CContentProcessorsManager, BothManagersHoldTheirVideoDriverUntilItsReleasingEvent)
{
    // Pairs a way to build a manager with a way to read its driver, so one loop body can test two
    // classes. driverOf casts down without a check and may only be given a receiver made by the
    // same row.
    struct Held {
        const char* name;
        std::function<RefPtr<EventReceiver>(IVideoDriver*)> make;
        std::function<IVideoDriver*(EventReceiver*)> driverOf;
    };
    const Held cases[] = {
        {"processors manager",
         [](IVideoDriver* d) {
             return RefPtr<EventReceiver>(new CContentProcessorsManager(d, nullptr, nullptr));
         },
         [](EventReceiver* r) { return static_cast<CContentProcessorsManager*>(r)->getVideoDriver(); }},
        {"content manager",
         [](IVideoDriver* d) { return RefPtr<EventReceiver>(new CContentManager(d, nullptr, nullptr)); },
         [](EventReceiver* r) { return static_cast<CContentManager*>(r)->getVideoDriver(); }},
    };
    for (const Held& c : cases) {
        RefPtr<enginetest::StubVideoDriver> first(new enginetest::StubVideoDriver);
        RefPtr<EventReceiver> manager = c.make(first.get());
        // The exact count is left open because processors inside the manager may hold the driver
        // as well.
        EXPECT_GT(first->getReferenceCount(), 1) << c.name << " grabs the driver it is given";

        // The device delivers its events handle-first, then to the children.
        RefPtr<enginetest::StubVideoDriver> second(new enginetest::StubVideoDriver);
        // The temporary RefPtr lives until the end of the full statement, so the raw event pointer
        // stays valid during the delivery.
        manager->deliver(1, RefPtr<CEvent>(new CEventDeviceVideoDriverReleasing()).get());
        EXPECT_EQ(c.driverOf(manager.get()), nullptr) << c.name << " lets the driver go before it is released";
        EXPECT_EQ(first->getReferenceCount(), 1) << c.name << " holds no reference after the releasing event";
        manager->deliver(1, RefPtr<CEvent>(new CEventDeviceVideoDriverCreated(second.get())).get());
        EXPECT_EQ(c.driverOf(manager.get()), second.get()) << c.name << " takes the new driver";
        // Subtracts the local RefPtr's reference, leaving just those held through the manager.
        const s32 held = second->getReferenceCount() - 1;
        EXPECT_GT(held, 0) << c.name << " grabs the new driver";

        // The device lets its driver go; the manager still holds a live one.
        IVideoDriver* kept = second.get();
        // The raw pointer adds no reference. From here on only the manager keeps the driver alive,
        // so the count must be read before the manager is reset below.
        second.reset();
        EXPECT_EQ(kept->getReferenceCount(), held) << c.name << " keeps the driver alive while it holds it";
        manager.reset();
    }
}
