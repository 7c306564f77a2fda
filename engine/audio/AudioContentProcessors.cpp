/*
 * Turns sound and sound pack files into content items and ties the cached sounds to the life of
 * the audio driver. A load uses the driver or file system its processor holds at that moment and
 * gives null without one. When the driver's release is announced, one handler empties the sound
 * map and another gives up the processor's own reference; a created event then supplies the next
 * driver.
 */
#include "engine/audio/AudioContentProcessors.h"

#include "engine/audio/IAudioDriver.h"
#include "engine/audio/ISoundSource.h"
#include "engine/audio/SoundPack.h"
#include "engine/core/IReadFile.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/HeldServices.h"

namespace engine {

CSoundProcessor::CSoundProcessor(IAudioDriver* driver) : audioDriver(driver)
{
    eventMask |= EEC_DEVICE;
    grabIfAny(audioDriver);
}

CSoundProcessor::~CSoundProcessor() { dropField(audioDriver); }

IContent* CSoundProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    return audioDriver ? audioDriver->createSound(file, id) : nullptr;
}

void CSoundProcessor::onContentEvent(CEvent* event, ContentMap& items)
{
    if (!event || event->getTypeId() != EET_DEVICE_AUDIO_DRIVER_RELEASING)
        return;
    // Out of the map first: a dying sound may call back into the manager.
    ContentMap released(std::move(items));
    // A moved-from map may still hold entries, so it is emptied explicitly before the first drop.
    items.clear();
    for (ContentMap::Iterator it = released.getIterator(); !it.atEnd(); ++it)
        it.getValue()->drop();
}

bool CSoundProcessor::onAudioDriverReleased(CEventDeviceAudioDriverReleasing* event)
{
    dropField(audioDriver);
    return false;
}

bool CSoundProcessor::onAudioDriverCreated(CEventDeviceAudioDriverCreated* event)
{
    replaceField(audioDriver, event->getDriver());
    return false;
}

CSoundPackProcessor::CSoundPackProcessor(VirtualFileSystem* files) : fileSystem(files) { grabIfAny(fileSystem); }

CSoundPackProcessor::~CSoundPackProcessor() { dropField(fileSystem); }

IContent* CSoundPackProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    XmlReader* reader = fileSystem ? fileSystem->createXMLReader(file) : nullptr;
    if (!reader)
        return nullptr;
    SoundPack* pack = new SoundPack(id);
    // The pack's directory has to be current while loadXml runs, and each push needs its pop, or
    // later relative names would resolve against this pack.
    if (manager)
        manager->pushDirectory(file->getFileName());
    pack->loadXml(*reader);
    if (manager)
        manager->popDirectory();
    reader->drop();
    return pack;
}

void addAudioContentProcessors(CContentProcessorsManager& manager, IAudioDriver* driver)
{
    IContentProcessor* processors[] = {new CSoundProcessor(driver),
                                       new CSoundPackProcessor(manager.getFileSystem())};
    // The reference from new is given up after adding, so the manager's hold is what keeps a
    // processor alive.
    for (IContentProcessor* processor : processors) {
        manager.addProcessor(processor);
        processor->drop();
    }
}

} // namespace engine
