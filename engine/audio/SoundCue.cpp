// SoundCue
//   - construction and reading
//   - playing an instance and picking its sound
//   - fades, stopping and volume

#include "engine/audio/SoundCue.h"

#include "engine/audio/AudioContentProcessors.h"
#include "engine/audio/IAudioDriver.h"
#include "engine/audio/ISoundSource.h"
#include "engine/audio/NullAudioDriver.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"

namespace engine {

// ---- Construction and reading --------------------------------------------------

SoundCue::SoundCue(const NameId& cueName) : name(cueName)
{
    eventMask |= EEC_SOUND;
}

SoundCue::~SoundCue()
{
    for (u32 i = 0; i < sounds.size(); ++i)
        sounds[i]->drop();
}

void SoundCue::addSound(ISoundSource* sound)
{
    if (!sound)
        return;
    sound->grab();
    sounds.push_back(sound);
}

u32 SoundCue::loadXml(XmlReader& reader, CContentManager* manager)
{
    group = reader.getAttributeValueAsInt(L"GroupID", -1);
    volume = reader.getAttributeValueAsFloat(L"Vol", 1.0f);
    loop = reader.getAttributeValue(L"Loop") == L"true";

    // The cue's "StreamingType" overrides the driver's threshold while its
    // own sounds load.
    CContentProcessorsManager* processors = manager ? manager->getProcessorsManager() : nullptr;
    IContentProcessor* found = processors ? processors->findProcessor(ECT_SOUND) : nullptr;
    CSoundProcessor* soundProcessor = dynamic_cast<CSoundProcessor*>(found);
    IAudioDriver* driver = soundProcessor ? soundProcessor->getAudioDriver() : nullptr;
    const u32 threshold = driver ? driver->getStreamingThreshold() : 0;
    const s32 streaming = driver ? reader.getAttributeValueAsInt(L"StreamingType", ESCS_THRESHOLD) : ESCS_THRESHOLD;
    if (driver && streaming == ESCS_ALWAYS)
        driver->setStreamingThreshold(0);
    else if (driver && streaming == ESCS_NEVER)
        driver->setStreamingThreshold(0xFFFFFFFFu);

    // An empty element ("<SoundCue ... />") has no sounds and ends here.
    const bool silent = isNullAudioDriver(driver);
    u32 leftOut = 0;
    if (!reader.isEmptyElement()) {
        while (reader.read()) {
            if (reader.getNodeType() == XmlNodeType::ElementEnd && reader.getNodeName() == L"SoundCue")
                break;
            if (reader.getNodeType() != XmlNodeType::Element || reader.getNodeName() != L"Sound" || !manager)
                continue;
            if (silent) {
                ++leftOut;
                continue;
            }
            IContent* item = manager->getContent(ECT_SOUND, reader.getAttributeValue(L"Filename"), true);
            if (auto* sound = dynamic_cast<ISoundSource*>(item))
                sounds.push_back(sound);
            else if (item)
                item->drop();
        }
    }

    if (driver && streaming != ESCS_THRESHOLD)
        driver->setStreamingThreshold(threshold);
    return leftOut;
}

// ---- Playing an instance and picking its sound ------------------------------------

SoundCue* SoundCue::play(s32 fadeInMs)
{
    if (!owner || !owner->canPlay(*this))
        return nullptr;

    SoundCue* instance = new SoundCue(name);
    instance->owner = owner;
    instance->group = group;
    instance->volume = volume;
    instance->loop = loop;
    for (u32 i = 0; i < sounds.size(); ++i) {
        if (ISoundSource* copy = sounds[i]->clone())
            instance->sounds.push_back(copy);
    }
    instance->updateVolume();

    if (!instance->pickAndPlay()) {
        instance->drop();
        return nullptr;
    }
    if (fadeInMs > 0) {
        instance->fadeLength = fadeInMs;
        instance->fadeState = ESCF_IN;
        instance->fadePosition = 0;
        instance->getCurrentSound()->setVolume(0.0f);
    }
    if (owner->getGroup(group).paused)
        instance->setPaused(true);
    owner->addPlaying(instance);
    instance->drop();
    return instance;
}

bool SoundCue::pickAndPlay()
{
    const u32 count = sounds.size();
    if (count == 0)
        return false;
    u32 pick = 0;
    if (count == 1) {
        sounds[0]->setLooping(loop);
    } else {
        const u32 r = EngineServices::getInstance()->getRandomGenerator()->next();
        if (current >= 0) {
            pick = r % (count - 1);
            if (pick == u32(current))
                pick = count - 1;
        } else {
            pick = r % count;
        }
    }
    if (!sounds[pick]->play())
        return false;
    current = s32(pick);
    return true;
}

// ---- Fades, stopping and volume -------------------------------------------------

s32 SoundCue::getState()
{
    ISoundSource* sound = getCurrentSound();
    if (!sound)
        return 0;
    return sound->getState() == ESSS_PAUSED ? 1 : 2;
}

void SoundCue::update(u32 dt)
{
    ISoundSource* sound = getCurrentSound();
    if (!sound)
        return;
    elapsed += dt;
    switch (fadeState) {
    case ESCF_NONE:
        if (sound->getState() == ESSS_STOPPED) {
            if (!loop || !pickAndPlay())
                current = -1;
        }
        break;
    case ESCF_IN:
        fadePosition += s32(dt);
        if (fadePosition >= fadeLength) {
            fadeState = ESCF_NONE;
            sound->setVolume(effectiveVolume);
        } else {
            sound->setVolume(effectiveVolume * f32(fadePosition) / f32(fadeLength));
        }
        break;
    case ESCF_OUT:
        fadePosition -= s32(dt);
        if (fadePosition > 0) {
            sound->setVolume(effectiveVolume * f32(fadePosition) / f32(fadeLength));
        } else {
            sound->stop();
            current = -1;
            fadeState = ESCF_NONE;
        }
        break;
    default:
        break;
    }
}

void SoundCue::stop(s32 fadeOutMs)
{
    ISoundSource* sound = getCurrentSound();
    if (!sound)
        return;
    if (fadeOutMs > 0 && elapsed >= MinimumSoundedForFadeMs && sound->getState() != ESSS_PAUSED) {
        if (fadeState == ESCF_NONE) {
            fadeLength = fadePosition = fadeOutMs;
        } else if (fadeState == ESCF_IN) {
            const f32 reached = fadeLength <= 0 ? 1.0f : f32(fadePosition) / f32(fadeLength);
            fadeLength = fadeOutMs;
            fadePosition = s32(f32(fadeOutMs) * reached + 0.5f);
        }
        fadeState = ESCF_OUT;
        return;
    }
    fadeState = ESCF_NONE;
    sound->stop();
    current = -1;
}

void SoundCue::setPaused(bool paused)
{
    if (ISoundSource* sound = getCurrentSound())
        sound->setPaused(paused);
}

f32 SoundCue::computeEffectiveVolume() const
{
    if (!owner)
        return volume;
    f32 result = volume * owner->getGroupVolume(SoundManager::MasterGroup);
    if (group != SoundManager::MasterGroup)
        result *= owner->getGroupVolume(group);
    return result;
}

void SoundCue::updateVolume()
{
    effectiveVolume = computeEffectiveVolume();
    for (u32 i = 0; i < sounds.size(); ++i)
        sounds[i]->setVolume(effectiveVolume);
}

} // namespace engine
