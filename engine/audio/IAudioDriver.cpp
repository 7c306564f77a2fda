#include "engine/audio/IAudioDriver.h"

namespace engine {

const EventMap& IAudioDriver::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap()).on<&IAudioDriver::onUpdate>();
    return map;
}

} // namespace engine
