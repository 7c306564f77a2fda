// Reads a level configuration from arbitrary bytes, then runs what it read:
// the goals against an empty level and a level with one place, and the
// random requests on a timer manager for a few minutes of play, with a
// skip and a pause.

#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelRequests.h"
#include "game/simulation/IGameLevel.h"

#include "engine/core/XmlReader.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace game;

namespace {

class FuzzPlace : public IBuildingPlace {
public:
    NameId getPlaceName() const override { return NameId("Place1"); }
    bool isVisibleAndEnabled() const override { return true; }
    bool isOwned() const override { return true; }
    bool isOnSale() const override { return false; }
    EBuildingState getState() const override { return EBS_IDLE; }
    EServiceState getServiceState() const override { return ESV_IN_SERVICE; }
    const GBuildingDescription* getDescription() const override { return &description; }
    const GBuildingDescription* getPreviousDescription() const override { return nullptr; }
    f32 getIncomeBonusPercent() const override { return 10.f; }
    s32 getServedGuests() const override { return 5; }
    bool isFeatureRunning(s32 index) const override { return index == 0; }

    GBuildingDescription description;
};

class FuzzLevel : public IGameLevel {
public:
    f32 getMoney() const override { return 1000.f; }
    f32 getDailyIncome() const override { return 200.f; }
    s32 getHiredWorkers() const override { return 3; }
    s32 getGuests() const override { return 40; }
    f32 getRating() const override { return 12.5f; }
    u32 getPlaceCount() const override { return withPlace ? 1u : 0u; }
    const IBuildingPlace* getPlace(u32 index) const override { return withPlace && index == 0 ? &place : nullptr; }
    const core::array<GActionsHistoryEntry>& getActionsHistory() const override { return history; }

    bool withPlace = false;
    FuzzPlace place;
    core::array<GActionsHistoryEntry> history;
};

class CountingReceiver : public EventReceiver {
public:
    bool onEvent(CEvent* event) override
    {
        ++events;
        return event->isKindOf(4096);
    }
    u32 events = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    enginefuzz::InputFile input(data, size, L"LevelConfiguration.xml");
    RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
    RefPtr<GLevelConfiguration> level(new GLevelConfiguration);
    level->load(reader.get());
    if (level->getMaterialsOffers().size() != 6 || level->getWorkersOffers().size() != 5)
        __builtin_trap();

    FuzzLevel play;
    GActionsHistoryEntry entry;
    play.history.push_back(entry);
    volatile u32 sink = 0;
    GLevelGoals* goals = level->getGoals();
    for (int pass = 0; pass < 2; ++pass) {
        play.withPlace = pass == 1;
        for (u32 i = 0; i < goals->getCount(); ++i) {
            GLevelGoal* goal = goals->get(i);
            goal->reset();
            sink = sink + (goal->isDone(play) ? 1u : 0u) + goal->getProgressText(play).size() +
                   goal->getInfoText(pass == 1).size() + goal->getHintText().size() + goal->getIconPath().size();
        }
    }

    RefPtr<CountingReceiver> receiver(new CountingReceiver);
    TimerManager timers;
    GLevelRequests* requests = level->getRandomEvents();
    for (u32 i = 0; i < requests->getCount(); ++i)
        requests->get(i)->start(receiver.get(), &timers);
    for (u32 step = 0; step < 600; ++step) {
        timers.update(500);
        if (step == 200) {
            for (u32 i = 0; i < requests->getCount(); ++i) {
                requests->get(i)->skipTime(30000);
                requests->get(i)->setHalted(!requests->get(i)->isHalted());
            }
        }
    }
    for (u32 i = 0; i < requests->getCount(); ++i)
        requests->get(i)->stop();
    sink = sink + receiver->events;
    return 0;
}
