#include "engine/resources/IContentProcessor.h"

namespace engine {

const EventMap& IContentProcessor::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&IContentProcessor::onVideoDriverReleased>()
                                    .on<&IContentProcessor::onVideoDriverCreated>()
                                    .on<&IContentProcessor::onAudioDriverReleased>()
                                    .on<&IContentProcessor::onAudioDriverCreated>();
    return map;
}

bool IContentProcessor::save(CContentManager* manager, IContent* item, IWriteFile* file, void* option)
{
    return false;
}

void IContentProcessor::onContentEvent(CEvent* event, ContentMap& items) {}

bool IContentProcessor::onVideoDriverReleased(CEventDeviceVideoDriverReleasing* event) { return false; }

bool IContentProcessor::onVideoDriverCreated(CEventDeviceVideoDriverCreated* event) { return false; }

bool IContentProcessor::onAudioDriverReleased(CEventDeviceAudioDriverReleasing* event) { return false; }

bool IContentProcessor::onAudioDriverCreated(CEventDeviceAudioDriverCreated* event) { return false; }

} // namespace engine
