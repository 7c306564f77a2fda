#pragma once
// The content processors of the particle formats:
//   CParticleCollectionProcessor  "prtc"  particle collection files
//                                         (ParticleCollection.h)
//   CParticleEmitterProcessor     "pemt"  a file of one "ParticleEmitter"
//                                         element, made by its "Type"
// Both read within the file's folder, hand the content manager one
// reference and refuse to save (a warning, false). A file that an XML
// reader cannot be made for gives null; one without the expected element an
// item that holds nothing (an empty collection, an emitter that emits
// nothing). An emitter file whose "Type" names no class of the particle
// emitter factory gives an emitter that emits nothing, with a warning. Each
// holds the file system it reads through (grabbed).

#include "engine/resources/IContentProcessor.h"

namespace engine {

class VirtualFileSystem;

// What both hold: the file system, and the refusal to save.
class CParticleFileProcessor : public IContentProcessor {
public:
    CParticleFileProcessor(VirtualFileSystem* fileSystem, const wchar_t* refusal);
    ~CParticleFileProcessor() override;
    // Logs the refusal followed by the file's name; false.
    bool save(CContentManager* manager, IContent* item, IWriteFile* file, void* option) override;

protected:
    VirtualFileSystem* fileSystem;

private:
    const wchar_t* refusal;
};

class CParticleCollectionProcessor : public CParticleFileProcessor {
public:
    explicit CParticleCollectionProcessor(VirtualFileSystem* fileSystem);
    u32 getContentType() const override { return ECT_PARTICLE_COLLECTION; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
};

class CParticleEmitterProcessor : public CParticleFileProcessor {
public:
    explicit CParticleEmitterProcessor(VirtualFileSystem* fileSystem);
    u32 getContentType() const override { return ECT_PARTICLE_EMITTER; }
    IContent* load(CContentManager* manager, IReadFile* file, const ContentId& id) override;
};

} // namespace engine
