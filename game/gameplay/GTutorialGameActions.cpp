/*
 * Implements the hint actions that watch the player and talk to the level. A factory turns each
 * action type into its class; the hint's owner then offers it events and updates it until it calls
 * setDone. Press handlers answer true to withhold an event from the screen and false to let it
 * through, and the handlers for completions and level requests only observe. Generators work the
 * other way round and send requests to the level they were started with.
 */
#include "game/gameplay/GTutorialGameActions.h"

#include "game/level/GBuildingNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"

namespace game {

namespace {

const NameId& abortButtonName()
{
    static const NameId name("AbortButton");
    return name;
}

// A press without a control yields the default name; callers that compare it test the control as
// well.
NameId pressedName(const CEventControl* event)
{
    return event->getControl() ? event->getControl()->getName() : NameId();
}

// The building of a completion, when it matches.
bool completionMatches(const GBuildingCompletedEvent* event, const GTutorialActionBuildings& action)
{
    // A building without a description never matches here, even for an action that lists no kinds.
    const GBuildingNode* building = event->building.get();
    return building && building->getDescription() &&
           tutorialBuildingMatches(building, action.getBuildings(), action.getPlaces());
}

// A template, so that one function fills each request event that has these two fields.
template <class Request>
void fillRequest(Request* request, const GTutorialActionRequest& action)
{
    request->buildingTypes = action.getBuildingTypes();
    request->placeNames = action.getPlaceNames();
}

} // namespace

// ---- making the kinds ------------------------------------------------------------------

GTutorialAction* createGameplayTutorialAction(const core::stringc& type)
{
    // The record's factory names the kind; the screen's class replaces it.
    RefPtr<GTutorialAction> record(createTutorialAction(type));
    if (!record)
        return nullptr;
    switch (record->getKind()) {
    // The record is complete in itself for this kind, so it is handed out; in the other cases it
    // is dropped on return and a new object takes its place.
    case GTutorialActionKind::Timed:
        return record.release();
    case GTutorialActionKind::MouseClick:
        return new GTutorialMouseClick;
    case GTutorialActionKind::BuildingPress:
        return new GTutorialBuildingPress;
    case GTutorialActionKind::ControlPress:
        return new GTutorialControlPress;
    case GTutorialActionKind::ListItemPress:
        return new GTutorialListItemPress;
    case GTutorialActionKind::ListItemHovered:
        return new GTutorialListItemHovered;
    case GTutorialActionKind::BuildingCompleted:
        return new GTutorialBuildingCompleted;
    case GTutorialActionKind::BuildingCompletedOrExist:
        return new GTutorialBuildingCompletedOrExist;
    case GTutorialActionKind::WaitDirty:
        return new GTutorialWaitDirty;
    case GTutorialActionKind::WaitLetter:
        return new GTutorialWaitLetter;
    // Four kinds share one class, which picks its event by the kind passed on here.
    case GTutorialActionKind::GenerateSellBuildingRequest:
    case GTutorialActionKind::GenerateBrokenBuildingRequest:
    case GTutorialActionKind::GenerateDirtyBuildingRequest:
    case GTutorialActionKind::GenerateLetterRequest:
        return new GTutorialRequestGenerator(record->getKind());
    case GTutorialActionKind::GeneratePauseRequest:
        return new GTutorialPauseGenerator;
    }
    // A kind without a case above gives null, just like an unknown type.
    return nullptr;
}

// Only actions that can refuse a press take a sound manager; any other action, or null, is passed
// over by the cast.
void setTutorialActionSound(GTutorialAction* action, SoundManager* sound)
{
    if (GTutorialRefusal* refusing = dynamic_cast<GTutorialRefusal*>(action))
        refusing->setSoundManager(sound);
}

void sendTutorialRequest(EventReceiver* level, CEvent* event)
{
    if (!level || !event)
        return;
    // The level itself is asked first; only a request it does not take travels up from it. Whether
    // anyone took it in the end is not reported.
    if (!level->onEvent(event))
        level->routeToParent(GAME_EVENT_PHASE, event);
}

// Answers true with or without a sound, so that a handler can return its result directly to
// withhold the event.
bool GTutorialRefusal::refuse() const
{
    if (sound)
        sound->playCue(SoundCues::ButtonMissed, false, 0);
    return true;
}

// An empty list sets no condition, and two filled lists must both match. Kinds {Shop} with no
// places accepts any building described as Shop; no kinds with places {A} accepts only the
// building named A. A null building fails even when both lists are empty.
bool tutorialBuildingMatches(const GBuildingNode* building, const core::array<NameId>& kinds,
                             const core::array<NameId>& places)
{
    if (!building)
        return false;
    if (!kinds.empty()) {
        const GBuildingDescription* description = building->getDescription();
        if (!description || kinds.linear_search(description->getName()) < 0)
            return false;
    }
    return places.empty() || places.linear_search(building->getName()) >= 0;
}

// ---- presses ---------------------------------------------------------------------------

const EventMap& GTutorialMouseClick::getEventMap()
{
    // Built on the first call and shared by all objects of the class. Event kinds without a
    // handler here are left to the base map.
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GTutorialMouseClick::onNodePressed>()
                                    .on<&GTutorialMouseClick::onListItemPressed>();
    return map;
}

// Any press counts, yet it is still refused: the click moves the hint on without working the
// control that was hit.
bool GTutorialMouseClick::onNodePressed(CEventNodePressed*)
{
    setDone();
    return refuse();
}

bool GTutorialMouseClick::onListItemPressed(CEventListItemPressed*)
{
    setDone();
    return refuse();
}

const EventMap& GTutorialBuildingPress::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GTutorialBuildingPress::onNodePressed>()
                                    .on<&GTutorialBuildingPress::onListItemPressed>();
    return map;
}

bool GTutorialBuildingPress::onNodePressed(CEventNodePressed* event)
{
    // A control that is not a building gives null here and is refused like a wrong building.
    const GBuildingNode* building = dynamic_cast<const GBuildingNode*>(event->getControl());
    if (building && tutorialBuildingMatches(building, getBuildings(), getPlaces())) {
        setDone();
        // The right press goes through, so the building reacts to it as usual.
        return false;
    }
    return refuse();
}

// List presses are withheld silently: unlike refuse(), this plays no sound.
bool GTutorialBuildingPress::onListItemPressed(CEventListItemPressed*) { return true; }

const EventMap& GTutorialControlPress::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GTutorialControlPress::onNodePressed>()
                                    .on<&GTutorialControlPress::onListItemPressed>();
    return map;
}

bool GTutorialControlPress::onNodePressed(CEventNodePressed* event)
{
    const NameId name = pressedName(event);
    // The control is tested too, so that a press without one cannot match through its default
    // name.
    if (event->getControl() && getControls().linear_search(name) >= 0) {
        setDone();
        return false;
    }
    return refuse();
}

bool GTutorialControlPress::onListItemPressed(CEventListItemPressed*) { return true; }

const EventMap& GTutorialListItemPress::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GTutorialListItemPress::onNodePressed>()
                                    .on<&GTutorialListItemPress::onListItemPressed>();
    return map;
}

// List name and index must both fit. With indices {0, 2}, a press on item 1 of the right list
// fails, and an empty index list accepts no item at all.
bool GTutorialListItemPress::matches(const CEventListItem* event) const
{
    return event->getControl() && event->getControl()->getName() == getList() &&
           getIndices().linear_search(event->getIndex()) >= 0;
}

// While this action waits for a list item, presses reported for plain controls are all refused.
bool GTutorialListItemPress::onNodePressed(CEventNodePressed*) { return refuse(); }

bool GTutorialListItemPress::onListItemPressed(CEventListItemPressed* event)
{
    if (matches(event)) {
        setDone();
        return false;
    }
    return refuse();
}

const EventMap& GTutorialListItemHovered::getEventMap()
{
    static const EventMap map =
        EventMap::derivedFrom(EventReceiver::getEventMap()).on<&GTutorialListItemHovered::onListItemHovered>();
    return map;
}

// Pointing at the item is enough, and nothing is withheld, neither this event nor any press.
bool GTutorialListItemHovered::onListItemHovered(CEventListItemHovered* event)
{
    if (event->getControl() && event->getControl()->getName() == getList() &&
        getIndices().linear_search(event->getIndex()) >= 0)
        setDone();
    return false;
}

// ---- completions ---------------------------------------------------------------------------

const EventMap& GTutorialBuildingCompleted::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GTutorialBuildingCompleted::onBuildingCompleted>()
                                    .on<&GTutorialBuildingCompleted::onNodePressed>();
    return map;
}

// Answers false even on a match, so the completion still reaches its other receivers.
bool GTutorialBuildingCompleted::onBuildingCompleted(GBuildingCompletedEvent* event)
{
    if (completionMatches(event, *this))
        setDone();
    return false;
}

bool GTutorialBuildingCompleted::onNodePressed(CEventNodePressed* event)
{
    // Only the abort button is refused: the rest of the screen works on.
    if (event->getControl() && pressedName(event) == abortButtonName())
        return refuse();
    return false;
}

const EventMap& GTutorialBuildingCompletedOrExist::getEventMap()
{
    // Presses have no handler here, so unlike GTutorialBuildingCompleted this action does not
    // refuse the abort button.
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&GTutorialBuildingCompletedOrExist::onBuildingCompleted>();
    return map;
}

bool GTutorialBuildingCompletedOrExist::onBuildingCompleted(GBuildingCompletedEvent* event)
{
    if (completionMatches(event, *this))
        setDone();
    return false;
}

// Asks the level on each update, which also catches a building that stood before the hint began
// and will send no completion event.
void GTutorialBuildingCompletedOrExist::update(s32)
{
    EventReceiver* level = getLevel();
    if (!level)
        return;
    RefPtr<GBuildingExistsQueryEvent> query(new GBuildingExistsQueryEvent);
    query->buildingTypes = getBuildings();
    query->placeNames = getPlaces();
    // The answer is read straight after this call, so the level has to fill it in while handling
    // the event. The query goes to the level alone and not up its parents.
    level->onEvent(query.get());
    if (query->answer)
        setDone();
}

// ---- the level's requests -------------------------------------------------------------------

const EventMap& GTutorialWaitDirty::getEventMap()
{
    static const EventMap map =
        EventMap::derivedFrom(EventReceiver::getEventMap()).on<&GTutorialWaitDirty::onDirtyRequest>();
    return map;
}

// Any such request counts, whichever building it names, and it goes on to whoever carries it out.
bool GTutorialWaitDirty::onDirtyRequest(GDirtyBuildingRequestEvent*)
{
    setDone();
    return false;
}

const EventMap& GTutorialWaitLetter::getEventMap()
{
    static const EventMap map =
        EventMap::derivedFrom(EventReceiver::getEventMap()).on<&GTutorialWaitLetter::onLetterRequest>();
    return map;
}

bool GTutorialWaitLetter::onLetterRequest(GMoneyLetterRequestEvent*)
{
    setDone();
    return false;
}

// Sends a fresh request on every update as long as the hint is current. Nothing here calls
// setDone, so another action of the hint, or the controller, has to end it.
void GTutorialRequestGenerator::update(s32)
{
    EventReceiver* level = getLevel();
    if (!level)
        return;
    RefPtr<CEvent> request;
    switch (getKind()) {
    case GTutorialActionKind::GenerateSellBuildingRequest: {
        RefPtr<GSellBuildingRequestEvent> sell(new GSellBuildingRequestEvent);
        fillRequest(sell.get(), *this);
        // The request shares ownership of the event, which therefore outlives the local pointer of
        // its case.
        request = sell;
        break;
    }
    case GTutorialActionKind::GenerateBrokenBuildingRequest: {
        RefPtr<GBrokenBuildingRequestEvent> broken(new GBrokenBuildingRequestEvent);
        fillRequest(broken.get(), *this);
        request = broken;
        break;
    }
    case GTutorialActionKind::GenerateDirtyBuildingRequest: {
        RefPtr<GDirtyBuildingRequestEvent> dirty(new GDirtyBuildingRequestEvent);
        fillRequest(dirty.get(), *this);
        request = dirty;
        break;
    }
    case GTutorialActionKind::GenerateLetterRequest: {
        RefPtr<GMoneyLetterRequestEvent> letter(new GMoneyLetterRequestEvent);
        fillRequest(letter.get(), *this);
        letter->moneyRange = core::vector2df(1.5f, 2.0f);
        // Both ends are equal, so the range leaves just one value.
        letter->waitTimeRange = core::vector2df(200000000.f, 200000000.f);
        request = letter;
        break;
    }
    default:
        return;
    }
    sendTutorialRequest(level, request.get());
}

// Without a level no pause is asked for and pausing stays as it was, so a later resume has nothing
// to lift.
void GTutorialPauseGenerator::start(EventReceiver* level)
{
    GTutorialActionPauseRequest::start(level);
    if (!level)
        return;
    RefPtr<GPauseRequestEvent> pause(new GPauseRequestEvent(true));
    // Set before sending, so that a resume called while the level handles the request already
    // finds the pause held.
    pausing = true;
    sendTutorialRequest(level, pause.get());
}

// Sends only if start asked for a pause that has not been lifted by this object since. The flag is
// cleared before sending, so a repeated or nested call does nothing until the next start.
void GTutorialPauseGenerator::resume()
{
    EventReceiver* level = getLevel();
    if (!pausing || !level)
        return;
    pausing = false;
    RefPtr<GPauseRequestEvent> resumeLevel(new GPauseRequestEvent(false));
    sendTutorialRequest(level, resumeLevel.get());
}

} // namespace game
