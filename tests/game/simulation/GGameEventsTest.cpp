/*
 * Checks the type ids of the game events and how deliverGameEvent passes an event on. A table
 * pairs event classes with their ids and a factory, and each event is compared with all the other
 * ids. The delivery test uses a Receiver that takes one id and counts its calls, which shows the
 * order: the receiver is asked first, and its parent only if it declines.
 */
#include "game/simulation/GGameEvents.h"

#include <gtest/gtest.h>

#include <memory>

using namespace game;

namespace {

struct Identity {
    // A plain function pointer lets one table create objects of different classes.
    std::unique_ptr<CEvent> (*make)();
    u32 typeId;
    bool request;
};

// Needs a default constructor and converts to the base class, so all instances of this template
// have the same signature and fit Identity::make.
template <class Event>
std::unique_ptr<CEvent> make()
{
    return std::unique_ptr<CEvent>(new Event);
}

// A receiver that takes the events of one type id and remembers the rest
// going up to its parent.
class Receiver : public EventReceiver {
public:
    explicit Receiver(u32 takenId) : taken(takenId) {}
    bool onEvent(CEvent* event) override
    {
        ++seen;
        return event->getTypeId() == taken;
    }
    bool routeToParent(u32 phase, CEvent* event) override
    {
        routedPhase = phase;
        ++routed;
        return false;
    }

    u32 taken;
    int seen = 0;
    int routed = 0;
    u32 routedPhase = 0;
};

} // namespace

TEST(GGameEvents, EveryClassAnswersItsIdTheGameCategoryAndTheSharedName)
{
    const Identity table[] = {
        {&make<GGameEvent>, 4096, false},
        {&make<GNewDayEvent>, 4097, false},
        {&make<GBuildingChangedEvent>, 4098, false},
        {&make<GLevelStatsChangedEvent>, 4100, false},
        {&make<GFeatureEffectEvent>, 4101, false},
        {&make<GInstantMaterialsDeliveryEvent>, 4102, false},
        {&make<GBuildingCompletedEvent>, 4103, false},
        {&make<GRepairFinishedEvent>, 4104, false},
        {&make<GCleaningFinishedEvent>, 4105, false},
        {&make<GSteakHouseServedEvent>, 4106, false},
        {&make<GFeatureRechargedEvent>, 4107, false},
        {&make<GFeatureIncomeEvent>, 4108, false},
        {&make<GFeatureFinishedEvent>, 4109, false},
        {&make<GDestroyFinishedEvent>, 4110, false},
        {&make<GTaskEndedEvent>, 4111, false},
        {&make<GSellBuildingRequestEvent>, 4113, true},
        {&make<GBrokenBuildingRequestEvent>, 4114, true},
        {&make<GDirtyBuildingRequestEvent>, 4115, true},
        {&make<GSteakHouseRequestEvent>, 4116, true},
        {&make<GMoneyLetterRequestEvent>, 4117, true},
        {&make<GPauseRequestEvent>, 4118, false},
        {&make<GBuildingExistsQueryEvent>, 4119, false},
        {&make<GWeatherRequestEvent>, 4120, false},
        {&make<GUniqUpgradeCompletedEvent>, 4121, false},
    };
    for (const Identity& entry : table) {
        std::unique_ptr<CEvent> event = entry.make();
        SCOPED_TRACE(entry.typeId);
        EXPECT_EQ(event->getTypeId(), entry.typeId) << "the class should answer its own id";
        EXPECT_EQ(event->getCategory(), 4096u) << "every game event is of the game category";
        EXPECT_EQ(event->getClassName(), core::stringw(L"#thisClassName")) << "all share one class name";
        EXPECT_TRUE(event->isKindOf(entry.typeId) && event->isKindOf(4096) && event->isKindOf(0))
            << "a kind of its own id, of the family and of the root";
        // 4112 is a kind between the family and the building requests: 4113 to 4117 answer to it,
        // and no class in the table has it as its own id.
        EXPECT_EQ(event->isKindOf(4112), entry.request) << "only the building requests are kinds of 4112";
        EXPECT_FALSE(event->isKindOf(4099)) << "no event is of the unused id";
        for (const Identity& other : table) {
            // 4096 is left out because every event is a kind of it, which the check above already
            // requires.
            if (other.typeId != entry.typeId && other.typeId != 4096) {
                EXPECT_FALSE(event->isKindOf(other.typeId)) << "not a kind of " << other.typeId;
            }
        }
    }
}

TEST(GGameEvents, DeliveringGoesUpInPhaseThreeOnlyWhenTheReceiverDoesNotTakeIt)
{
    // Takes the repair event and declines the income event, so one receiver shows both paths.
    RefPtr<Receiver> level(new Receiver(EGET_REPAIR_FINISHED));
    RefPtr<CEvent> taken(new GRepairFinishedEvent);
    RefPtr<CEvent> passed(new GFeatureIncomeEvent(nullptr, 12.5f));

    EXPECT_TRUE(deliverGameEvent(level.get(), taken.get()));
    EXPECT_EQ(level->routed, 0) << "a taken event stays with the receiver";
    EXPECT_FALSE(deliverGameEvent(level.get(), passed.get()));
    // Both events reached the receiver, but only the declined one went on to the parent.
    EXPECT_EQ(level->seen, 2);
    EXPECT_EQ(level->routed, 1) << "an event the receiver does not take climbs to its parent";
    EXPECT_EQ(level->routedPhase, GAME_EVENT_PHASE);
    EXPECT_EQ(taken->getReferenceCount(), 1) << "delivering keeps no reference";
    // Without a receiver there is nobody to ask, and the result is false as for a declined event.
    EXPECT_FALSE(deliverGameEvent(nullptr, taken.get()));
}
