// Animator: construction and reflection; items; start, stop and the
// items' reports; reading, writing and cloning.

#include "engine/scene/Animator.h"

#include "engine/core/EngineServices.h"
#include "engine/core/EventPool.h"
#include "engine/core/Logger.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneXml.h"

#include <initializer_list>

namespace engine {

namespace {

// Shared by readXml and writeXml. The element name alone tells which list an item belongs to, so
// changing one makes existing scene files lose those items.
const wchar_t* const TimelineElement = L"Animator";
const wchar_t* const StartElement = L"StartAnimator";
const wchar_t* const EndElement = L"EndAnimator";

} // namespace

// ---- Construction and reflection -------------------------------------------

Animator::Animator(NameId stateName) : name(stateName)
{
    eventMask |= EEC_NODE | EEC_GAME;
}

Animator::~Animator()
{
    // Items may outlive this object if someone else holds them, so they are stopped and told to
    // forget it first.
    clearItems();
}

const PropertyTable& Animator::getClassPropertyTable()
{
    // Built on the first call and shared by all instances.
    static const PropertyTable table =
        PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable()).add<&Animator::name>("Name");
    return table;
}

const EventMap& Animator::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&Animator::onReservedEvent>(EET_NODE_RESERVED)
                                    .on<&Animator::onItemFinished>();
    return map;
}

// Hands the event to the node alone. Without a node, or when the node does not accept the event's
// category, nothing is delivered and the result is false.
bool Animator::routeToParent(u32 phase, CEvent* event)
{
    if (!node || !event || !node->acceptsCategory(event))
        return false;
    return node->deliver(phase, event);
}

// ---- Items -------------------------------------------------------------------

void Animator::setNode(BaseNode* target)
{
    // Retargets the items already present; those added later get the node in addItem.
    node = target;
    for (core::array<Base*>* list : {&timelineItems, &startItems, &endItems}) {
        for (u32 i = 0; i < list->size(); ++i)
            (*list)[i]->setTarget(target);
    }
}

// Takes a reference of its own, so the caller still has to drop the one it holds, as readXml and
// clone do. A null item is ignored.
void Animator::addItem(core::array<Base*>& list, Base* item)
{
    if (!item)
        return;
    // The copy cached by shareImage would no longer match the lists.
    forgetImage();
    item->grab();
    item->setAnimator(this);
    item->setTarget(node);
    list.push_back(item);
}

void Animator::addTimelineItem(Base* item)
{
    addItem(timelineItems, item);
}

void Animator::addStartItem(Base* item)
{
    addItem(startItems, item);
}

void Animator::addEndItem(Base* item)
{
    addItem(endItems, item);
}

void Animator::clearItems()
{
    forgetImage();
    // Taken out of the lists first: dropping an item may run code that
    // looks at this Animator.
    core::array<Base*> timeline;
    core::array<Base*> starts;
    core::array<Base*> ends;
    timeline.swap(timelineItems);
    starts.swap(startItems);
    ends.swap(endItems);
    for (u32 i = 0; i < timeline.size(); ++i) {
        // Only timeline items are ever set playing by play, so only they need stopping; start and
        // end items are merely started.
        timeline[i]->stop(false, false);
        timeline[i]->setAnimator(nullptr);
        timeline[i]->setTarget(nullptr);
        timeline[i]->drop();
    }
    for (core::array<Base*>* others : {&starts, &ends}) {
        for (u32 i = 0; i < others->size(); ++i) {
            (*others)[i]->setAnimator(nullptr);
            (*others)[i]->setTarget(nullptr);
            (*others)[i]->drop();
        }
    }
}

// Searches the timeline items alone. With duplicate names the first added wins, and the returned
// pointer carries no new reference.
Base* Animator::findAnimator(NameId itemName) const
{
    for (u32 i = 0; i < timelineItems.size(); ++i) {
        if (timelineItems[i]->getName() == itemName)
            return timelineItems[i];
    }
    return nullptr;
}

// ---- Start, stop and the items' reports --------------------------------------

void Animator::start(ITimerManager* timers, NameId state)
{
    // The node's handlers may let go of this Animator while it starts.
    RefPtr<Animator> self = RefPtr<Animator>::share(this);
    // An id of -1 means no state was given, so the Animator's own name is used.
    if (state.getId() == -1)
        state = name;
    // Kept for sendEnded, so that the ended event names the same state as the started one.
    currentState = state;
    {
        // Pooled: states are played on every frame.
        static EventPool<CEventAnimatorStarted> pool;
        const RefPtr<CEventAnimatorStarted> started = pool.take(this, state);
        routeToParent(EEP_SELF, started.get());
    }
    // Lets the end items run once more for this new round.
    endItemsStarted = false;
    // Indexes are checked again at every step: an item's start may change
    // the node, and the node this Animator.
    for (u32 i = 0; i < startItems.size(); ++i)
        startItems[i]->start(0.f, true);
    for (u32 i = 0; i < timelineItems.size(); ++i)
        timelineItems[i]->start(0.f, true);
    // Without timers the items are only put at their start: nothing plays and no ended event
    // follows. A later stop still starts the end items.
    if (!timers) {
        runningCount = 0;
        return;
    }
    // Set before any item plays, because an item may finish inside play and report at once; its
    // report would be ignored while the count was 0.
    runningCount = timelineItems.size();
    for (u32 i = 0; i < timelineItems.size(); ++i)
        timelineItems[i]->play(timers);
    // With no timeline items no report will ever come, so the end is announced here. The end items
    // still wait for stop.
    if (timelineItems.size() == 0)
        sendEnded(false);
}

// Timeline items halt first, then the end items run unless they already did in this round, and the
// ended event comes last.
void Animator::stop(bool jumpToEnd)
{
    RefPtr<Animator> self = RefPtr<Animator>::share(this);
    for (u32 i = 0; i < timelineItems.size(); ++i)
        timelineItems[i]->stop(jumpToEnd, false);
    if (!endItemsStarted)
        startEndItems();
    // A count of 0 means the ended event has already gone out or nothing was playing. It is
    // cleared before sending, so a handler that calls stop again causes no second event.
    if (runningCount > 0) {
        runningCount = 0;
        sendEnded(true);
    }
}

// Counts down the playing items. With two of them, the first report takes the count from 2 to 1
// and returns; the second reaches 0 and ends the state. The node sees each report first, including
// late ones.
bool Animator::onItemFinished(CEventAnimatorItemFinished* event)
{
    RefPtr<Animator> self = RefPtr<Animator>::share(this);
    routeToParent(EEP_SELF, event);
    // The round is already over, for instance through stop, so a late report must not take the
    // unsigned count below zero.
    if (runningCount == 0)
        return false;
    --runningCount;
    if (runningCount > 0)
        return false;
    // An item that ended by looping plays on: the end items wait for stop.
    if (!event->isLooped())
        startEndItems();
    // Sent even when the last item looped, so the node learns that one full round is done.
    sendEnded(false);
    return false;
}

bool Animator::onReservedEvent(CEvent* event)
{
    return routeToParent(EEP_SELF, event);
}

void Animator::startEndItems()
{
    // Set before the loop, so that an item whose start leads back to stop does not start the end
    // items again.
    endItemsStarted = true;
    for (u32 i = 0; i < endItems.size(); ++i)
        endItems[i]->start(0.f, true);
}

// The flag is true when stop cut the playing short and false when the items ran out by themselves.
void Animator::sendEnded(bool stopped)
{
    static EventPool<CEventAnimatorEnded> pool;
    const RefPtr<CEventAnimatorEnded> ended = pool.take(this, currentState, stopped);
    routeToParent(EEP_SELF, ended.get());
}

// ---- Reading, writing and cloning -------------------------------------------

void Animator::readXml(XmlReader* reader, SceneManager* sceneManager, BaseNode* target,
                       CContentManager* contentManager)
{
    // Reading replaces the items and never adds to them, even when the element turns out to be
    // empty.
    clearItems();
    // An empty element has no closing tag; reading on would swallow the elements that follow it.
    if (!reader || (reader->getNodeType() == XmlNodeType::Element && reader->isEmptyElement()))
        return;
    NodeFactory* factory = EngineServices::getInstance()->getNodeFactory();
    while (reader->read()) {
        if (isElementEnd(reader, L"State"))
            return;
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        // Copied: the item reads on with the same reader.
        const core::stringw elementName = reader->getNodeName();
        core::array<Base*>* list = nullptr;
        if (elementName == TimelineElement)
            list = &timelineItems;
        else if (elementName == StartElement)
            list = &startItems;
        else if (elementName == EndElement)
            list = &endItems;
        else
            continue;
        // Used before the item reads on.
        const core::stringw& type = reader->getAttributeValue(sceneXmlNames().type);
        const core::stringw& itemName = reader->getAttributeValue(sceneXmlNames().name);
        Base* item = factory ? factory->createAnimatorItem(type) : nullptr;
        if (!item) {
            logError(core::stringw(L"Scene file: unknown animator item type \"") + type + L"\" in state \"" +
                     widen(name.getString()) + L"\"; the item is skipped");
            // Passes over the unknown item's children, so that none of them is taken for an item
            // of this state.
            skipSceneElement(reader);
            continue;
        }
        item->setName(itemName.empty() ? NameId() : NameId(narrow(itemName)));
        // The item reads its own content before it joins the list, so addItem sets its Animator
        // and target afterwards.
        item->readXml(reader, sceneManager, contentManager, elementName);
        addItem(*list, item);
        // addItem took its own reference; this releases the one from creation.
        item->drop();
    }
}

void Animator::writeXml(XmlWriter* writer, SceneManager* sceneManager, CContentManager* contentManager)
{
    if (!writer)
        return;
    const core::stringw stateName = widen(name.getString());
    // The attribute is left out when no next state is set, which an id of -1 marks.
    if (nextState.getId() != -1) {
        const core::stringw next = widen(nextState.getString());
        writer->writeElement(L"State", false, L"Name", stateName.c_str(), L"NextState", next.c_str());
    } else {
        writer->writeElement(L"State", false, L"Name", stateName.c_str());
    }
    writer->writeLineBreak();
    // Items keep their order within each list. The order of the three groups is free, since
    // readXml sorts them by element name.
    for (u32 i = 0; i < timelineItems.size(); ++i)
        timelineItems[i]->writeXml(writer, contentManager, TimelineElement);
    for (u32 i = 0; i < startItems.size(); ++i)
        startItems[i]->writeXml(writer, contentManager, StartElement);
    for (u32 i = 0; i < endItems.size(); ++i)
        endItems[i]->writeXml(writer, contentManager, EndElement);
    writer->writeClosingTag(L"State");
    writer->writeLineBreak();
}

// Returns a copy bound to no node or scene, made on the first call and reused until the items
// change. The copy is marked, so asking it for its image returns itself instead of cloning again.
Animator* Animator::shareImage()
{
    if (sharedImage)
        return this;
    if (!image) {
        image.reset(clone(nullptr, nullptr));
        image->sharedImage = true;
    }
    return image.get();
}

// Tells whether stop could be skipped on an Animator that is not playing. End items would start,
// so they rule it out at once.
bool Animator::isStopUnseenWhenIdle(bool jumpToEnd) const
{
    if (endItems.size() != 0)
        return false;
    for (u32 i = 0; i < timelineItems.size(); ++i) {
        const Base* item = timelineItems[i];
        switch (item->getTypeId()) {
        case EAIT_KEY_FRAME:
            // Jumping to the end can move the node only if there is more than one key: one key
            // passes, two make the answer false.
            if (jumpToEnd && static_cast<const KeyFrame*>(item)->getKeys().size() > 1)
                return false;
            break;
        case EAIT_SET_PROPS:
        case EAIT_SET_STATES:
            break;
        // Item types not listed count as having a visible stop, so a new type is handled
        // cautiously until it is added above.
        default:
            return false;
        }
    }
    return true;
}

// Copies the name, the next state and the items, but not the running state: the copy has to be
// started by itself. The caller owns the returned reference.
Animator* Animator::clone(BaseNode* target, SceneManager* sceneManager)
{
    Animator* copy = new Animator(name);
    copy->nextState = nextState;
    // The two tables run in parallel: an index must mean the same list in both, or items would
    // change their role in the copy.
    const core::array<Base*>* sources[] = {&timelineItems, &startItems, &endItems};
    core::array<Base*>* targets[] = {&copy->timelineItems, &copy->startItems, &copy->endItems};
    for (u32 list = 0; list < 3; ++list) {
        for (u32 i = 0; i < sources[list]->size(); ++i) {
            Base* item = (*sources[list])[i]->clone(target, sceneManager);
            copy->addItem(*targets[list], item);
            if (item)
                item->drop();
        }
    }
    return copy;
}

} // namespace engine
