/*
 * Loads the two particle file formats through one pattern: make an XML reader for the file, let
 * the content object read itself inside the file's folder, drop the reader and return the object.
 * The shared base class keeps the file system that the readers are made with and answers save
 * requests with a warning built from the text its subclass passes in. That text is kept as a bare
 * pointer, so it has to outlive the processor; the string literals used here do.
 */
#include "engine/resources/ParticleContentProcessors.h"

#include "engine/core/IWriteFile.h"
#include "engine/core/Logger.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/resources/ContentProcessors.h"
#include "engine/resources/HeldServices.h"
#include "engine/resources/ParticleCollection.h"
#include "engine/resources/ParticleEmitterFactory.h"
#include "engine/resources/ParticleEmitters.h"

namespace engine {

CParticleFileProcessor::CParticleFileProcessor(VirtualFileSystem* files, const wchar_t* refusalText)
    : fileSystem(files), refusal(refusalText)
{
    grabIfAny(fileSystem);
}

CParticleFileProcessor::~CParticleFileProcessor() { dropField(fileSystem); }

bool CParticleFileProcessor::save(CContentManager*, IContent*, IWriteFile* file, void*)
{
    // Without a file the warning is the refusal text alone.
    logWarning(core::stringw(refusal) + (file ? file->getFileName() : core::stringw()));
    return false;
}

CParticleCollectionProcessor::CParticleCollectionProcessor(VirtualFileSystem* files)
    : CParticleFileProcessor(files, L"Particle collection can't be saved: ")
{
}

IContent* CParticleCollectionProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    XmlReader* reader = createContentXmlReader(fileSystem, file);
    // Tested before the collection is created, so this early return has nothing to release.
    if (!reader)
        return nullptr;
    ParticleCollection* collection = new ParticleCollection(id);
    readInFileFolder(manager, file, [&] { collection->loadXml(reader); });
    reader->drop();
    return collection;
}

CParticleEmitterProcessor::CParticleEmitterProcessor(VirtualFileSystem* files)
    : CParticleFileProcessor(files, L"Particle emitter can't be saved: ")
{
}

IContent* CParticleEmitterProcessor::load(CContentManager* manager, IReadFile* file, const ContentId& id)
{
    XmlReader* reader = createContentXmlReader(fileSystem, file);
    if (!reader)
        return nullptr;
    BaseEmitter* emitter = nullptr;
    // Stops at the first emitter element: the return inside leaves the lambda, not load, so later
    // elements of the file are not read and the reader is still dropped below.
    readInFileFolder(manager, file, [&] {
        while (reader->read()) {
            if (reader->getNodeType() != XmlNodeType::Element || reader->getNodeName() != L"ParticleEmitter")
                continue;
            const core::stringw& type = reader->getAttributeValue(L"Type");
            // The emitter gets the requested content key itself, unlike the emitters of a
            // collection, which start without a name.
            emitter = getParticleEmitterFactory()->create(type, id);
            if (!emitter) {
                logWarning(core::stringw(L"Particle emitter file names no emitter type the engine knows (\"") + type +
                           L"\"); its emitter emits nothing: " + file->getFileName());
                emitter = new BaseEmitter(id);
            }
            emitter->loadXml(reader);
            return;
        }
    });
    reader->drop();
    // The pointer is still null when the file held no emitter element.
    return emitter ? emitter : new BaseEmitter(id);
}

} // namespace engine
