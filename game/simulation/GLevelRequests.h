#pragma once
// Random events and requests: the <Event> entries of a level configuration's
// <RandomEvents> list. Each becomes a GLevelRequest that counts down on the
// timer manager it is registered with (every 500 ms) and, when it fires,
// delivers a game event with the entry's parameters to the level, which
// carries it out. Eleven kinds, by "Type":
//
//   OneTime / Regular + SellBuildingRequest, BrokenBuildingRequest,
//     DirtyBuildingRequest, SteakHouseBuildingRequest, LetterRequest;
//   RegularWeatherEffectRequest.
//
// A one-time request fires once when its countdown runs out ("TimeRange").
// A regular one waits "FirstTimeRange" (one "PeriodRange" without it), then
// fires every "PeriodRange"; with "LastTimeRange" it stops for good when
// that time has run out. Ranges are (min, max) integer milliseconds written
// a,b, drawn with both ends included; a missing range is (0, 0).
//
// While halted (the level's pause request, or a skip past the end) a
// request stays registered and does nothing. Requests are counted; the
// timer manager holds its own reference while they are registered; the
// receiver is not held. Main thread only.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"
#include "engine/core/TimerManager.h"

namespace engine {
class XmlReader;
}

namespace game {

class GLevelRequest : public IUpdatable {
public:
    ~GLevelRequest() override = default;

    // Counts down and fires; false detaches the request from its manager.
    bool update(u32 elapsedMs) override = 0;
    // Draws the first countdown, keeps the receiver and moves the request's
    // registration to timerManager.
    virtual void start(EventReceiver* receiver, ITimerManager* timerManager) = 0;
    // Forgets the receiver and leaves the timer manager; the countdowns stay.
    virtual void stop();
    // Reads the attributes of the <Event> element the reader stands on.
    virtual void read(XmlReader* reader) = 0;
    // Advances the request by time that passed while the level was saved.
    virtual void skipTime(s32 elapsedMs) = 0;

    bool isHalted() const { return halted; }
    void setHalted(bool halt) { halted = halt; }
    s32 getCountdown() const { return countdown; }
    EventReceiver* getReceiver() const { return receiver; }

protected:
    GLevelRequest() { interval = 500; }
    // Attaches the receiver and registers with the manager.
    void attach(EventReceiver* newReceiver, ITimerManager* timerManager);
    // Builds the request's event, delivers it to the receiver (its handler
    // first, then up from it) and releases it.
    void fire();
    virtual CEvent* createEvent() const = 0;

    EventReceiver* receiver = nullptr;
    bool halted = false;
    s32 countdown = 0;
};

// A new request of the kind named exactly so, or null.
GLevelRequest* createLevelRequest(const core::stringc& type);

class GLevelRequests : public ReferenceCounted {
public:
    GLevelRequests() = default;
    // Stops every request before releasing it, so that none goes on firing
    // at a receiver that is going away with the list's owner.
    ~GLevelRequests() override;
    GLevelRequests(const GLevelRequests&) = delete;
    GLevelRequests& operator=(const GLevelRequests&) = delete;

    // The reader stands on <RandomEvents>: stops and releases the requests
    // held, then appends one per <Event> of a known "Type" up to
    // </RandomEvents> (a self-closing list is complete and empty). False
    // when the document ended first.
    bool load(XmlReader* reader);

    u32 getCount() const { return requests.size(); }
    GLevelRequest* get(u32 index) const { return requests[index].get(); }

private:
    void stopAll();

    core::array<RefPtr<GLevelRequest>> requests;
};

} // namespace game
