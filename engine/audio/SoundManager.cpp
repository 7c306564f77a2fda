#include "engine/audio/SoundManager.h"

#include "engine/audio/IAudioDriver.h"
#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundEvents.h"

namespace engine {

SoundManager::SoundManager(IAudioDriver* driver) : audioDriver(driver)
{
    if (audioDriver)
        audioDriver->grab();
    eventMask |= EEC_DEVICE | EEC_SYSTEM_FLOW;
}

SoundManager::~SoundManager()
{
    for (TreeMap<NameId, SoundCue*>::Iterator it = cues.getIterator(); !it.atEnd(); ++it)
        it.getValue()->setOwner(nullptr);
    for (u32 i = 0; i < playing.size(); ++i)
        playing[i]->setOwner(nullptr);
    for (TreeMap<NameId, SoundCue*>::Iterator it = cues.getIterator(); !it.atEnd(); ++it)
        it.getValue()->drop();
    cues.clear();
    for (u32 i = 0; i < playing.size(); ++i)
        playing[i]->drop();
    playing.clear();
    groups.clear();
    if (audioDriver)
        audioDriver->drop();
}

const EventMap& SoundManager::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(EventReceiver::getEventMap())
                                    .on<&SoundManager::onUpdate>()
                                    .on<&SoundManager::onAudioDriverReleasing>()
                                    .on<&SoundManager::onAudioDriverCreated>();
    return map;
}

SoundCue* SoundManager::playCue(const NameId& name, bool skipIfPlaying, s32 fadeInMs)
{
    if (skipIfPlaying && isCuePlaying(name))
        return nullptr;
    SoundCue* cue = findCue(name);
    if (!cue)
        return nullptr;
    if (fadeInMs == 0)
        fadeInMs = getGroup(cue->getGroup()).defaultFadeInMs;
    return cue->play(fadeInMs);
}

void SoundManager::stopCue(const NameId& name, s32 fadeOutMs)
{
    for (u32 i = 0; i < playing.size(); ++i) {
        SoundCue* instance = playing[i];
        if (instance->getName() != name)
            continue;
        if (fadeOutMs == 0)
            fadeOutMs = getGroup(instance->getGroup()).defaultFadeOutMs;
        instance->stop(fadeOutMs);
        return;
    }
}

bool SoundManager::isCuePlaying(const NameId& name) const
{
    for (u32 i = 0; i < playing.size(); ++i) {
        if (playing[i]->getName() == name)
            return true;
    }
    return false;
}

void SoundManager::stopGroup(s32 group)
{
    for (u32 i = 0; i < playing.size(); ++i) {
        if (group == MasterGroup || playing[i]->getGroup() == group)
            playing[i]->stop(0);
    }
}

void SoundManager::setGroupPaused(bool paused, s32 group)
{
    if (group != MasterGroup)
        getGroup(group).paused = paused;
    for (u32 i = 0; i < playing.size(); ++i) {
        if (group == MasterGroup || playing[i]->getGroup() == group)
            playing[i]->setPaused(paused);
    }
}

void SoundManager::setGroupVolume(f32 volume, s32 group)
{
    getGroup(group).volume = volume;
    for (TreeMap<NameId, SoundCue*>::Iterator it = cues.getIterator(); !it.atEnd(); ++it) {
        if (group == MasterGroup || it.getValue()->getGroup() == group)
            it.getValue()->updateVolume();
    }
    for (u32 i = 0; i < playing.size(); ++i) {
        if (group == MasterGroup || playing[i]->getGroup() == group)
            playing[i]->updateVolume();
    }
}

f32 SoundManager::getGroupVolume(s32 group) { return getGroup(group).volume; }

SoundGroupSettings& SoundManager::getGroup(s32 group)
{
    return groups.insert(group, SoundGroupSettings()).iterator.getValue();
}

bool SoundManager::addCue(SoundCue* cue)
{
    if (!cue || !cues.insert(cue->getName(), cue).inserted)
        return false;
    cue->grab();
    cue->setOwner(this);
    cue->updateVolume();
    return true;
}

SoundCue* SoundManager::findCue(const NameId& name) const
{
    TreeMap<NameId, SoundCue*>::ConstIterator it = cues.find(name);
    return it.atEnd() ? nullptr : it.getValue();
}

bool SoundManager::canPlay(const SoundCue& cue)
{
    const SoundGroupSettings& settings = getGroup(cue.getGroup());
    if (settings.volume == 0.0f)
        return false;
    if (settings.maxInstances == 0)
        return true;
    u32 count = 0;
    SoundCue* oldest = nullptr;
    for (u32 i = 0; i < playing.size(); ++i) {
        SoundCue* instance = playing[i];
        if (instance->getGroup() != cue.getGroup() || instance->getState() == 0 ||
            instance->getFadeState() == ESCF_OUT)
            continue;
        if (!oldest)
            oldest = instance;
        ++count;
    }
    if (count < settings.maxInstances)
        return true;
    if (settings.overflowPolicy == ESOP_REFUSE)
        return false;
    if (settings.overflowPolicy == ESOP_STOP_OLDEST && oldest)
        oldest->stop(settings.defaultFadeOutMs);
    return true;
}

void SoundManager::addPlaying(SoundCue* instance)
{
    if (!instance)
        return;
    instance->grab();
    playing.push_back(instance);
}

bool SoundManager::onUpdate(CEventSystemFlowUpdate* event)
{
    const u32 dt = event->getElapsed();
    u32 i = 0;
    while (i < playing.size()) {
        SoundCue* instance = playing[i];
        instance->update(dt);
        if (instance->getState() != 0) {
            ++i;
            continue;
        }
        const RefPtr<CEvent> finished(new CEventSoundCueFinished(instance));
        instance->onEvent(finished.get());
        playing.erase(i);
        instance->drop();
    }
    return false;
}

bool SoundManager::onAudioDriverReleasing(CEventDeviceAudioDriverReleasing* event)
{
    if (audioDriver)
        audioDriver->drop();
    audioDriver = nullptr;
    return false;
}

bool SoundManager::onAudioDriverCreated(CEventDeviceAudioDriverCreated* event)
{
    IAudioDriver* driver = event->getDriver();
    if (driver)
        driver->grab();
    if (audioDriver)
        audioDriver->drop();
    audioDriver = driver;
    return false;
}

} // namespace engine
