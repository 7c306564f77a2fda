/*
 * Keeps the content processors in a plain array that is searched from front to back by content
 * type, and relays events to them in that order. The manager and its processors each hold a
 * reference of their own to the video driver, so each has to react to the driver events. The array
 * owns one reference per entry, taken in addProcessor and given back in the destructor.
 */
#include "engine/resources/ContentProcessorsManager.h"

#include "engine/core/NodeFactory.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/HeldServices.h"
#include "engine/resources/IContentProcessor.h"
#include "engine/video/IVideoDriver.h"

namespace engine {

CContentProcessorsManager::CContentProcessorsManager(IVideoDriver* video, VirtualFileSystem* files,
                                                     NodeFactory* factory)
    : videoDriver(video), fileSystem(files), nodeFactory(factory)
{
    eventMask |= EEC_DEVICE;
    grabIfAny(videoDriver);
    grabIfAny(fileSystem);
    grabIfAny(nodeFactory);
    // This comes last because the list receives this manager, whose getters must already give the
    // driver, the file system and the node factory.
    addStandardContentProcessors(*this);
}

CContentProcessorsManager::~CContentProcessorsManager()
{
    for (u32 i = 0; i < processors.size(); ++i)
        processors[i]->drop();
    processors.clear();
    dropField(videoDriver);
    dropField(fileSystem);
    dropField(nodeFactory);
}

const EventMap& CContentProcessorsManager::getEventMap()
{
    // Built once, on first use, on top of the base class's map, so the handlers of EventReceiver
    // stay in force.
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&CContentProcessorsManager::onVideoDriverReleased>()
                                    .on<&CContentProcessorsManager::onVideoDriverCreated>();
    return map;
}

bool CContentProcessorsManager::routeToChildren(u32 phase, CEvent* event)
{
    if (!event)
        return false;
    for (u32 i = 0; i < processors.size(); ++i) {
        if (processors[i]->acceptsCategory(event))
            processors[i]->onEvent(event);
    }
    return false;
}

IContentProcessor* CContentProcessorsManager::findProcessor(u32 type) const
{
    for (u32 i = 0; i < processors.size(); ++i) {
        if (processors[i]->getContentType() == type)
            return processors[i];
    }
    return nullptr;
}

void CContentProcessorsManager::addProcessor(IContentProcessor* processor)
{
    // The earlier processor wins, which keeps types unique and findProcessor's answer unambiguous.
    if (!processor || findProcessor(processor->getContentType()))
        return;
    // The caller keeps its own reference and still has to drop it.
    processor->grab();
    processors.push_back(processor);
}

bool CContentProcessorsManager::onVideoDriverReleased(CEventDeviceVideoDriverReleasing* event)
{
    dropField(videoDriver);
    return false;
}

bool CContentProcessorsManager::onVideoDriverCreated(CEventDeviceVideoDriverCreated* event)
{
    replaceField(videoDriver, event->getDriver());
    return false;
}

} // namespace engine
