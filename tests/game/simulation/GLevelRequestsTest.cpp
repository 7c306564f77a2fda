/*
 * Checks the timed requests of a level, which count down under a TimerManager and send an event to
 * a receiver when their time comes. The request() helper builds one from an Event element, start()
 * ties it to a receiver and a timer manager, and the fixture's run() advances time and reports
 * when events arrived at the recording receiver. One-time requests leave the manager after firing,
 * while regular ones draw a new period until their time left is used up. Halting, skipping time,
 * stopping, the contents of events and the loading and release of whole lists are covered as well.
 */
#include "game/simulation/GLevelRequests.h"

#include "game/simulation/GGameEvents.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <vector>

using namespace game;

namespace {

// Keeps every event it is offered; takes them unless told not to, and
// records what is routed up from it.
class RecordingReceiver : public EventReceiver {
public:
    bool onEvent(CEvent* event) override
    {
        // Takes a shared reference, so the event can still be examined after the call that
        // delivered it has returned.
        events.push_back(RefPtr<CEvent>::share(event));
        return takeEvents;
    }
    bool routeToParent(u32 phase, CEvent* event) override
    {
        // Only the phase is noted; returning false says that nothing above took the event either.
        routedUp.push_back(phase);
        return false;
    }

    std::vector<RefPtr<CEvent>> events;
    std::vector<u32> routedUp;
    bool takeEvents = true;
};

// One request read from an <Event> element with these attributes.
RefPtr<GLevelRequest> request(const std::string& attributes)
{
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn("<Event " + attributes + "/>");
    reader->read();
    // The Type attribute picks the class first; read() then takes the remaining attributes from
    // the same element, so the reader must not move in between. An unknown type is reported as a
    // failure and gives null.
    RefPtr<GLevelRequest> result(createLevelRequest(narrow(reader->getAttributeValue(L"Type"))));
    EXPECT_TRUE(result) << "the request type should be known: " << attributes;
    if (result)
        result->read(reader.get());
    return result;
}

// Each test gets a fresh receiver and timer manager. Time moves only through run() or a direct
// update, so the results do not depend on the real clock.
class GLevelRequestTest : public testing::Test {
protected:
    RefPtr<RecordingReceiver> receiver{new RecordingReceiver};
    TimerManager timers;

    // Runs the timer manager in steps of 100 ms for ms and returns the
    // times (ms since the run began) at which events arrived.
    std::vector<u32> run(u32 ms)
    {
        std::vector<u32> times;
        for (u32 t = 100; t <= ms; t += 100) {
            // Comparing counts before and after the step means that several events in one step add
            // a single time to the result.
            const size_t before = receiver->events.size();
            timers.update(100);
            if (receiver->events.size() != before)
                times.push_back(t);
        }
        return times;
    }
};

} // namespace

TEST_F(GLevelRequestTest, OneTimeRequestFiresOnceWhenItsCountdownRunsOut)
{
    RefPtr<GLevelRequest> now = request("Type=\"OneTimeSellBuildingRequest\" TimeRange=\"0,0\"");
    now->start(receiver.get(), &timers);
    EXPECT_EQ(run(1000), std::vector<u32>{500}) << "a time range 0,0 should fire at the first update";
    EXPECT_EQ(now->getTimerManager(), nullptr) << "a one-time request should leave its manager after firing";

    RefPtr<GLevelRequest> later = request("Type=\"OneTimeDirtyBuildingRequest\" TimeRange=\"2000,2000\"");
    later->start(receiver.get(), &timers);
    // Times start again from 0 with each run. The request is updated every 500 ms, so 2000 reaches
    // 0 at the fourth update, and a one-time request fires at exactly 0.
    EXPECT_EQ(run(5000), std::vector<u32>{2000});
    ASSERT_EQ(receiver->events.size(), 2u);
    EXPECT_EQ(receiver->events[0]->getTypeId(), 4113u);
    EXPECT_EQ(receiver->events[1]->getTypeId(), 4115u);
}

TEST_F(GLevelRequestTest, RegularRequestWaitsAPeriodWithoutAFirstTime)
{
    RefPtr<GLevelRequest> regular = request("Type=\"RegularBrokenBuildingRequest\" PeriodRange=\"1000,1000\"");
    regular->start(receiver.get(), &timers);
    // A regular request must fall below 0: 1000, 500, 0, then -500 at 1500 ms. The overshoot is
    // not carried over, since the next event again takes a full 1500 ms and comes at 3000.
    EXPECT_EQ(run(4000), (std::vector<u32>{1500, 3000})) << "events come once the countdown falls below 0";

    RefPtr<GLevelRequest> first =
        request("Type=\"RegularSteakHouseBuildingRequest\" FirstTimeRange=\"200,200\" PeriodRange=\"3000,3000\"");
    RecordingReceiver other;
    first->start(&other, &timers);
    receiver->events.clear();
    // The first time of 200 is passed at 500 ms; the period of 3000 then needs seven updates,
    // which ends at 4000 and so outside this run. The other request, already 4000 ms old, fires at
    // 4500 and 6000 of its own time, giving two events.
    run(3000);
    EXPECT_EQ(other.events.size(), 1u) << "the first event should come after the first time, the next a period later";
    EXPECT_EQ(receiver->events.size(), 2u);
    regular->stop();
    // The local receiver is destroyed before the request that was started with it, so the request
    // is stopped while its receiver still exists.
    first->stop();
}

TEST_F(GLevelRequestTest, RegularRequestEndsWhenItsTimeLeftReachesZero)
{
    // 60000 ms in updates of 500 ms: the time left lands exactly on 0.
    RefPtr<GLevelRequest> letters = request("Type=\"RegularLetterRequest\" PeriodRange=\"10000,10000\" "
                                            "LastTimeRange=\"60000,60000\" MoneyRange=\"1000,5000\"");
    letters->start(receiver.get(), &timers);
    // Each period of 10000 takes 10500 ms to fall below 0. The sixth event would be due at 63000,
    // past the 60000 allowed, and the long run shows that nothing follows.
    const std::vector<u32> times = run(120000);
    EXPECT_EQ(times, (std::vector<u32>{10500, 21000, 31500, 42000, 52500}));
    EXPECT_EQ(letters->getTimerManager(), nullptr) << "the request should have ended for good";

    RefPtr<GLevelRequest> rain =
        request("Type=\"RegularWeatherEffectRequest\" PeriodRange=\"100,100\" LastTimeRange=\"1000,1000\" "
                "DurationTimeRange=\"20000,30000\"");
    receiver->events.clear();
    rain->start(receiver.get(), &timers);
    // The period of 100 is overrun at each 500 ms update. The second update at 1000 ms would fire
    // too, but the time left is 0 by then, and the end takes precedence over the event.
    run(5000);
    EXPECT_EQ(receiver->events.size(), 1u) << "only the event before the time ran out";
    ASSERT_FALSE(receiver->events.empty());
    const GWeatherRequestEvent* weather = static_cast<const GWeatherRequestEvent*>(receiver->events[0].get());
    EXPECT_EQ(weather->getTypeId(), 4120u);
    // The event carries the duration as the range from the entry, not as a value drawn from it.
    EXPECT_EQ(weather->durationRange.X, 20000);
    EXPECT_EQ(weather->durationRange.Y, 30000);
}

TEST_F(GLevelRequestTest, HaltedRequestStaysRegisteredAndWaits)
{
    RefPtr<GLevelRequest> once = request("Type=\"OneTimeBrokenBuildingRequest\" TimeRange=\"1000,1000\"");
    once->start(receiver.get(), &timers);
    once->setHalted(true);
    EXPECT_TRUE(run(3000).empty());
    // Halting differs from stopping: the request keeps its manager and can go on without a new
    // start().
    EXPECT_EQ(once->getTimerManager(), &timers);
    once->setHalted(false);
    // The full 1000 ms are still to run, so the 3000 ms spent halted did not touch the countdown.
    EXPECT_EQ(run(3000), std::vector<u32>{1000});
}

TEST_F(GLevelRequestTest, SkippingTimeEndsOrAdvancesTheCountdown)
{
    RefPtr<GLevelRequest> once = request("Type=\"OneTimeLetterRequest\" TimeRange=\"5000,5000\"");
    once->start(receiver.get(), &timers);
    once->skipTime(3000);
    EXPECT_EQ(once->getCountdown(), 2000);
    // Only 2000 of the countdown is left, so skipping 2500 passes its end. The request is halted
    // and leaves the manager without sending its event.
    once->skipTime(2500);
    EXPECT_TRUE(once->isHalted());
    EXPECT_EQ(once->getTimerManager(), nullptr);
    EXPECT_TRUE(run(10000).empty()) << "a request that ran out while the level was saved never fires";
    // The level registers it again when it becomes the entered scene, and
    // a resuming pause request clears the halt.
    once->start(receiver.get(), &timers);
    once->setHalted(false);
    // Starting again draws the whole time anew, which is why the event comes after 5000 ms.
    EXPECT_EQ(run(10000), std::vector<u32>{5000});

    RefPtr<GLevelRequest> regular =
        request("Type=\"RegularSellBuildingRequest\" FirstTimeRange=\"1000,1000\" PeriodRange=\"7000,7000\" "
                "LastTimeRange=\"20000,20000\"");
    regular->start(receiver.get(), &timers);
    // Skipping 4000 passes the first time of 1000. The new period starts whole at 7000, without
    // taking off the 3000 by which the skip went too far; the next skip of 3000 then leaves 4000.
    regular->skipTime(4000);
    EXPECT_EQ(regular->getCountdown(), 7000) << "an event in the skipped time is dropped and a period drawn";
    regular->skipTime(3000);
    EXPECT_EQ(regular->getCountdown(), 4000);
    // A skip of 20000 covers even the whole LastTimeRange, whatever was used up before.
    regular->skipTime(20000);
    EXPECT_TRUE(regular->isHalted()) << "a skip as long as the time left ends the request";
    EXPECT_EQ(regular->getTimerManager(), nullptr);
}

TEST_F(GLevelRequestTest, StoppedRequestForgetsItsReceiver)
{
    RefPtr<GLevelRequest> once = request("Type=\"OneTimeSellBuildingRequest\" TimeRange=\"500,500\"");
    once->start(receiver.get(), &timers);
    once->stop();
    EXPECT_EQ(once->getReceiver(), nullptr);
    EXPECT_EQ(once->getTimerManager(), nullptr);
    // Registered without a receiver it ends without firing.
    once->start(nullptr, &timers);
    run(2000);
    EXPECT_TRUE(receiver->events.empty());
    EXPECT_EQ(once->getTimerManager(), nullptr);
}

TEST_F(GLevelRequestTest, EventsCarryTheEntrysParametersAndClimbWhenNotTaken)
{
    RefPtr<GLevelRequest> sell = request("Type=\"OneTimeSellBuildingRequest\"");
    // The list has surrounding blanks and an empty entry, and must come out as two clean names. In
    // AFArea both comma and semicolon separate numbers, and 2.7 is cut to 2.
    RefPtr<GLevelRequest> broken =
        request("Type=\"RegularBrokenBuildingRequest\" BuildingTypes=\" Hostel1;;Casino1 \" PlaceNames=\"Place2\" "
                "AFArea=\"1, 2.7;-3\"");
    RefPtr<GLevelRequest> letter = request(
        "Type=\"OneTimeLetterRequest\" BuildingTypes=\"Hostel1\" MoneyRange=\"1000.5,5000\" WaitTimeRange=\"8000\"");
    // Refusing the events makes them travel on to routeToParent(). They are recorded all the same,
    // because onEvent() stores before it answers.
    receiver->takeEvents = false;
    // Events due in the same update arrive in the order the requests were started, and the indexes
    // 0, 1 and 2 below rely on that.
    for (GLevelRequest* r : {sell.get(), broken.get(), letter.get()})
        r->start(receiver.get(), &timers);
    run(500);
    ASSERT_EQ(receiver->events.size(), 3u);
    EXPECT_EQ(receiver->routedUp, (std::vector<u32>{3, 3, 3})) << "an event not taken should go up in phase 3";

    const auto* sold = static_cast<const GBuildingRequestEvent*>(receiver->events[0].get());
    // Kinds form a chain, here 4113, 4112, 4096 and 0, and an event answers to each link of it.
    // 4114 is a sibling, so it must not match.
    EXPECT_TRUE(sold->isKindOf(4113) && sold->isKindOf(4112) && sold->isKindOf(4096) && sold->isKindOf(0));
    EXPECT_FALSE(sold->isKindOf(4114));
    EXPECT_EQ(sold->getCategory(), 4096u);
    EXPECT_TRUE(sold->buildingTypes.empty()) << "a request without BuildingTypes sends an empty list";

    const auto* broke = static_cast<const GBuildingRequestEvent*>(receiver->events[1].get());
    EXPECT_EQ(broke->getTypeId(), 4114u);
    ASSERT_EQ(broke->buildingTypes.size(), 2u);
    EXPECT_EQ(broke->buildingTypes[1], NameId("Casino1"));
    ASSERT_EQ(broke->placeNames.size(), 1u);
    ASSERT_EQ(broke->area.size(), 3u);
    EXPECT_EQ(broke->area[1], 2);
    EXPECT_EQ(broke->area[2], -3);

    const auto* mail = static_cast<const GMoneyLetterRequestEvent*>(receiver->events[2].get());
    EXPECT_EQ(mail->getTypeId(), 4117u);
    EXPECT_TRUE(mail->isKindOf(4112));
    EXPECT_FLOAT_EQ(mail->moneyRange.X, 1000.5f);
    EXPECT_FLOAT_EQ(mail->moneyRange.Y, 5000.f);
    EXPECT_FLOAT_EQ(mail->waitTimeRange.X, 8000.f);
    // A range written as a single number fills only its first half; the second stays 0.
    EXPECT_FLOAT_EQ(mail->waitTimeRange.Y, 0.f);
    EXPECT_TRUE(mail->area.empty());
    // The regular request stays registered after its event, unlike the two one-time requests, so
    // it has to be stopped here.
    broken->stop();
}

TEST(GLevelRequests, ReadsTheElevenKindsAndSkipsUnknownEntries)
{
    const char* const kinds[] = {
        "OneTimeSellBuildingRequest",
        "RegularSellBuildingRequest",
        "OneTimeBrokenBuildingRequest",
        "RegularBrokenBuildingRequest",
        "OneTimeDirtyBuildingRequest",
        "RegularDirtyBuildingRequest",
        "OneTimeSteakHouseBuildingRequest",
        "RegularSteakHouseBuildingRequest",
        "OneTimeLetterRequest",
        "RegularLetterRequest",
        "RegularWeatherEffectRequest",
    };
    std::string xml = "<Level><RandomEvents>";
    // Each known kind is followed by an Event of unknown type and by a known type on a different
    // element. Of these 33 entries only 11 may be kept.
    for (const char* kind : kinds)
        xml += std::string("<Event Type=\"") + kind + "\"/><Event Type=\"Unknown\"/><Other Type=\"" + kind + "\"/>";
    xml += "</RandomEvents><RandomEvents/><Event Type=\"RegularLetterRequest\"/></Level>";
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn(xml);
    reader->read();
    // The first read reaches Level and the second the RandomEvents list to load.
    reader->read();
    RefPtr<GLevelRequests> requests(new GLevelRequests);
    EXPECT_TRUE(requests->load(reader.get()));
    EXPECT_EQ(requests->getCount(), 11u);
    EXPECT_EQ(createLevelRequest("regularletterrequest"), nullptr);

    // Moves on to the self-closing list. Loading it into the same object must clear the 11
    // requests and must not take the Event that follows.
    reader->read();
    EXPECT_TRUE(requests->load(reader.get()));
    EXPECT_EQ(requests->getCount(), 0u) << "a self-closing list should hold nothing of what follows";
}

TEST(GLevelRequests, ReleasingTheListStopsItsRequests)
{
    RefPtr<RecordingReceiver> receiver(new RecordingReceiver);
    TimerManager timers;
    RefPtr<GLevelRequests> requests(new GLevelRequests);
    EXPECT_TRUE(requests->load(
        enginetest::xmlReaderOn(
            "<RandomEvents><Event Type=\"RegularDirtyBuildingRequest\" PeriodRange=\"100,100\"/></RandomEvents>")
            .get()));
    ASSERT_EQ(requests->getCount(), 1u);
    // This extra reference keeps the request alive past its list, so its state can be examined
    // afterwards.
    RefPtr<GLevelRequest> kept = RefPtr<GLevelRequest>::share(requests->get(0));
    kept->start(receiver.get(), &timers);
    // Gives up the test's only reference to the list. Its release has to stop the request even
    // though someone else still holds it and the timer manager lives on.
    requests.reset();
    // With a period of 100 each update of 500 ms would bring an event, so ten updates would show a
    // request that was still running.
    for (int i = 0; i < 10; ++i)
        timers.update(500);
    EXPECT_TRUE(receiver->events.empty()) << "a request of a released list should fire no more";
    EXPECT_EQ(kept->getReceiver(), nullptr);
}
