// The random requests:
//   - the base: attaching, firing, stopping
//   - one-time kinds
//   - regular kinds
//   - the kind factory and the list

#include "game/simulation/GLevelRequests.h"

#include "game/simulation/GConfigReading.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GTextLists.h"

#include "engine/core/EngineServices.h"
#include "engine/core/EventPool.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/Unicode.h"

namespace game {

namespace {

// A request's event from a pool of its class, handed over as a new one
// would be (one count for the caller): requests fire now and then for the
// whole level, and their events need not be made each time.
template <class Event>
Event* pooledEvent()
{
    // Being static inside the template, the pool exists once per event class and is shared by all
    // requests that send that class.
    static EventPool<Event> pool;
    RefPtr<Event> event = pool.take();
    // The local RefPtr drops its count on return, so this extra grab is the count the caller
    // receives. Without it, the caller would release a count it does not own.
    event->grab();
    return event.get();
}

using IntRange = core::vector2d<s32>;

s32 draw(const IntRange& range)
{
    return EngineServices::getInstance()->getRandomGenerator()->randomInt(range.X, range.Y);
}

// A range counts as given when either end differs from 0. An attribute written as 0,0 therefore
// acts like a missing one, while (0, 5000) is set.
bool isSet(const IntRange& range) { return range.X != 0 || range.Y != 0; }

// value - ms without overflow, kept in the s32 range.
s32 minus(s32 value, s64 ms)
{
    // The subtraction is done in 64 bits, which hold any s32 less any u32 step. Only the lower end
    // is clamped because callers never pass a negative ms: 300 - 500 gives -200, and a value near
    // the bottom stays at the s32 minimum.
    const s64 result = static_cast<s64>(value) - ms;
    return result < -2147483647 - 1 ? -2147483647 - 1 : static_cast<s32>(result);
}

IntRange readRange(const XmlReader* reader, const wchar_t* name)
{
    return parseIntPair(reader->getAttributeValue(name));
}

core::vector2df readFloatPair(const XmlReader* reader, const wchar_t* name)
{
    return parseVector2dW(reader->getAttributeValue(name).c_str());
}

} // namespace

// ---- the base ------------------------------------------------------------

void GLevelRequest::attach(EventReceiver* newReceiver, ITimerManager* timerManager)
{
    receiver = newReceiver;
    setTimerManager(timerManager);
}

void GLevelRequest::stop()
{
    // With no receiver, a later fire() returns before it builds an event. The halted flag is left
    // alone, and neither start method clears it, so a halted request that is started again still
    // does nothing until setHalted(false).
    receiver = nullptr;
    setTimerManager(nullptr);
}

void GLevelRequest::fire()
{
    if (!receiver)
        return;
    // The level's handling may stop or release this request.
    RefPtr<GLevelRequest> self = RefPtr<GLevelRequest>::share(this);
    // The RefPtr takes over the one count createEvent hands out and gives it back when this method
    // ends, whatever the receiver did with the event.
    RefPtr<CEvent> event(createEvent());
    receiver->deliver(EEP_SELF_THEN_UP, event.get());
}

namespace {

// What the building requests carry: the kinds and places they may pick.
struct BuildingChoice {
    core::array<NameId> buildingTypes;
    core::array<NameId> placeNames;

    void read(const XmlReader* reader)
    {
        buildingTypes = attributeNameIds(reader, L"BuildingTypes");
        placeNames = attributeNameIds(reader, L"PlaceNames");
    }
    void copyInto(GBuildingRequestEvent& event) const
    {
        event.buildingTypes = buildingTypes;
        event.placeNames = placeNames;
    }
};

// What the money letters carry besides the kinds and places.
struct LetterTerms {
    core::vector2df moneyRange{0.f, 0.f};
    core::vector2df waitTimeRange{0.f, 0.f};

    void read(const XmlReader* reader)
    {
        moneyRange = readFloatPair(reader, L"MoneyRange");
        waitTimeRange = readFloatPair(reader, L"WaitTimeRange");
    }
    // Shared by the one-time and the regular letter kinds. Pooled events are used again, so each
    // firing writes its own kinds, places and ranges instead of relying on what the event held
    // before. Both ranges travel as they were read; nothing is drawn here.
    CEvent* createEvent(const BuildingChoice& choice) const
    {
        GMoneyLetterRequestEvent* event = pooledEvent<GMoneyLetterRequestEvent>();
        choice.copyInto(*event);
        event->moneyRange = moneyRange;
        event->waitTimeRange = waitTimeRange;
        return event;
    }
};

// ---- one-time kinds ------------------------------------------------------

class GOneTimeRequest : public GLevelRequest {
public:
    void start(EventReceiver* newReceiver, ITimerManager* timerManager) override
    {
        // The countdown is drawn before registering, so no update can run on an old value.
        // Starting again draws again and the wait begins anew.
        countdown = draw(timeRange);
        attach(newReceiver, timerManager);
    }
    bool update(u32 elapsedMs) override
    {
        if (halted)
            return true;
        countdown = minus(countdown, elapsedMs);
        // Reaching 0 is enough to fire here, unlike in the regular kinds. In steps of 500, a
        // countdown of 1000 goes 500, 0 and fires on the second update; 1200 goes 700, 200, -300
        // and fires on the third.
        if (countdown >= 1)
            return true;
        fire();
        // Returning false takes the request off its manager, which is what makes it fire only
        // once.
        return false;
    }
    void skipTime(s32 elapsedMs) override
    {
        if (elapsedMs < 0)
            elapsedMs = 0;
        // A skip past the end drops the event instead of firing it late. With a countdown of 3000,
        // a skip of 3001 halts the request for good, while a skip of exactly 3000 leaves 0 and the
        // next update fires.
        if (countdown < elapsedMs) {
            halted = true;
            setTimerManager(nullptr);
        } else {
            // Plain subtraction cannot overflow here, since elapsedMs lies between 0 and
            // countdown.
            countdown -= elapsedMs;
        }
    }
    void read(XmlReader* reader) override
    {
        timeRange = readRange(reader, L"TimeRange");
        choice.read(reader);
    }

protected:
    IntRange timeRange{0, 0};
    BuildingChoice choice;
};

// One template serves the four one-time building kinds. Event must derive from
// GBuildingRequestEvent, because copyInto fills the fields of that base.
template <class Event>
class GOneTimeBuildingRequest : public GOneTimeRequest {
protected:
    CEvent* createEvent() const override
    {
        Event* event = pooledEvent<Event>();
        choice.copyInto(*event);
        return event;
    }
};

class GOneTimeLetterRequest : public GOneTimeRequest {
public:
    void read(XmlReader* reader) override
    {
        GOneTimeRequest::read(reader);
        terms.read(reader);
    }

protected:
    CEvent* createEvent() const override { return terms.createEvent(choice); }

private:
    LetterTerms terms;
};

// ---- regular kinds -------------------------------------------------------

class GRegularRequest : public GLevelRequest {
public:
    void start(EventReceiver* newReceiver, ITimerManager* timerManager) override
    {
        // Without a first range, the first wait is an ordinary period. Later waits come from
        // periodRange in either case.
        countdown = isSet(firstTimeRange) ? draw(firstTimeRange) : draw(periodRange);
        if (isSet(lastTimeRange))
            timeLeft = draw(lastTimeRange);
        attach(newReceiver, timerManager);
    }
    // The time left ends the request when it reaches 0: a time left that
    // lands exactly on 0 must not turn into "no limit".
    bool update(u32 elapsedMs) override
    {
        if (halted)
            return true;
        // The time left is charged before the countdown, so when both run out in the same update
        // the request ends without firing. With 1000 left and a countdown of 900, the first step
        // of 500 leaves 500 and 400; the second brings the time left to 0 and returns false.
        if (timeLeft > 0) {
            timeLeft = minus(timeLeft, elapsedMs);
            if (timeLeft <= 0)
                return false;
        }
        countdown = minus(countdown, elapsedMs);
        // The countdown has to fall below 0. A draw of 1000 in steps of 500 goes 500, 0, -500 and
        // fires on the third update.
        if (countdown >= 0)
            return true;
        fire();
        // The new wait starts from the full draw; the overshoot of the old one is dropped. One
        // update therefore fires at most once, however long its step.
        countdown = draw(periodRange);
        return true;
    }
    // The time left is not reduced; an event that fell into the skipped
    // time is not fired.
    void skipTime(s32 elapsedMs) override
    {
        if (elapsedMs < 0)
            elapsedMs = 0;
        // The limit is checked first, so a request whose time ran out during the skip never gets a
        // new countdown. With 4000 left, a skip of 4000 ends it; a skip of 3999 does not.
        if (timeLeft > 0 && timeLeft <= elapsedMs) {
            halted = true;
            setTimerManager(nullptr);
        } else if (firstTimeRange.Y > 0 && countdown < elapsedMs) {
            // The skipped event is replaced by a full new period, counted from now. A countdown of
            // 2000 and a skip of 5000 do not carry the extra 3000 over.
            countdown = draw(periodRange);
        } else {
            countdown = minus(countdown, elapsedMs);
        }
    }
    void read(XmlReader* reader) override
    {
        firstTimeRange = readRange(reader, L"FirstTimeRange");
        lastTimeRange = readRange(reader, L"LastTimeRange");
        // A missing period makes its draws 0, and the request then fires on every update that
        // brings elapsed time.
        periodRange = readRange(reader, L"PeriodRange");
    }

protected:
    IntRange firstTimeRange{0, 0};
    IntRange lastTimeRange{0, 0};
    IntRange periodRange{0, 0};
    // Time before the request stops for good; 0 means no limit.
    s32 timeLeft = 0;
};

template <class Event>
class GRegularBuildingRequest : public GRegularRequest {
public:
    void read(XmlReader* reader) override
    {
        GRegularRequest::read(reader);
        choice.read(reader);
        // The area is the one attribute the regular building kinds have beyond the one-time ones,
        // so Event must also have an area member that takes a list of s32.
        area = parseNumberListW(reader->getAttributeValue(L"AFArea"));
    }

protected:
    CEvent* createEvent() const override
    {
        Event* event = pooledEvent<Event>();
        choice.copyInto(*event);
        event->area = area;
        return event;
    }

private:
    BuildingChoice choice;
    core::array<s32> area;
};

class GRegularLetterRequest : public GRegularRequest {
public:
    void read(XmlReader* reader) override
    {
        GRegularRequest::read(reader);
        choice.read(reader);
        terms.read(reader);
    }

protected:
    CEvent* createEvent() const override { return terms.createEvent(choice); }

private:
    BuildingChoice choice;
    LetterTerms terms;
};

class GRegularWeatherEffectRequest : public GRegularRequest {
public:
    void read(XmlReader* reader) override
    {
        GRegularRequest::read(reader);
        durationRange = readRange(reader, L"DurationTimeRange");
    }

protected:
    // This event is created with new for each firing instead of coming from a pool, and fire()
    // releases it in the same way. Both ends of the duration range are passed on undrawn.
    CEvent* createEvent() const override { return new GWeatherRequestEvent(durationRange.X, durationRange.Y); }

private:
    IntRange durationRange{0, 0};
};

// Maps the "Type" texts of the configuration to creators. A new kind becomes loadable by adding a
// row here; the text must match the file exactly.
const GKindEntry<GLevelRequest> kKinds[] = {
    {"OneTimeSellBuildingRequest", &makeKind<GLevelRequest, GOneTimeBuildingRequest<GSellBuildingRequestEvent>>},
    {"RegularSellBuildingRequest", &makeKind<GLevelRequest, GRegularBuildingRequest<GSellBuildingRequestEvent>>},
    {"OneTimeBrokenBuildingRequest", &makeKind<GLevelRequest, GOneTimeBuildingRequest<GBrokenBuildingRequestEvent>>},
    {"RegularBrokenBuildingRequest", &makeKind<GLevelRequest, GRegularBuildingRequest<GBrokenBuildingRequestEvent>>},
    {"OneTimeDirtyBuildingRequest", &makeKind<GLevelRequest, GOneTimeBuildingRequest<GDirtyBuildingRequestEvent>>},
    {"RegularDirtyBuildingRequest", &makeKind<GLevelRequest, GRegularBuildingRequest<GDirtyBuildingRequestEvent>>},
    {"OneTimeSteakHouseBuildingRequest", &makeKind<GLevelRequest, GOneTimeBuildingRequest<GSteakHouseRequestEvent>>},
    {"RegularSteakHouseBuildingRequest", &makeKind<GLevelRequest, GRegularBuildingRequest<GSteakHouseRequestEvent>>},
    {"OneTimeLetterRequest", &makeKind<GLevelRequest, GOneTimeLetterRequest>},
    {"RegularLetterRequest", &makeKind<GLevelRequest, GRegularLetterRequest>},
    {"RegularWeatherEffectRequest", &makeKind<GLevelRequest, GRegularWeatherEffectRequest>},
};

} // namespace

// ---- factory and list ------------------------------------------------------

GLevelRequest* createLevelRequest(const core::stringc& type) { return createKind(kKinds, type); }

GLevelRequests::~GLevelRequests() { stopAll(); }

void GLevelRequests::stopAll()
{
    for (u32 i = 0; i < requests.size(); ++i)
        requests[i]->stop();
}

bool GLevelRequests::load(XmlReader* reader)
{
    // Stopping comes before clearing: the timer manager has its own reference to a registered
    // request, so dropping the list's reference alone would leave the request counting down and
    // firing.
    stopAll();
    requests.clear();
    return readElementContent(reader, L"RandomEvents", [&] {
        if (reader->getNodeName() != L"Event")
            return;
        GLevelRequest* request = createLevelRequest(narrow(reader->getAttributeValue(L"Type")));
        // An unknown type is passed over without failing the load, so an index in the list counts
        // only recognised entries, not all <Event> elements.
        if (!request)
            return;
        request->read(reader);
        // The RefPtr takes over the creation count. The request has only been read at this point;
        // it neither counts nor fires until start is called on it.
        requests.push_back(RefPtr<GLevelRequest>(request));
    });
}

} // namespace game
