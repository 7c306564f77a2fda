#pragma once
// ParticleCollection: one file that defines many named particle emitters.
// Reading it creates every emitter through the particle emitter factory by
// its "Type" and publishes each named one in the content cache as "pemt"
// content under its name (taken as given, not relative to the file), where
// particle system nodes find it. A name that is cached already keeps its
// first emitter; an emitter without a name, or of a class the factory does
// not know, is not kept (no message).
//
// File: root "ParticleCollection" holding "ParticleEmitter" elements, each
// with "Type" (a class name of the factory) and a "Properties" element of
// the emitter's values:
//   <ParticleCollection>
//     <ParticleEmitter Type="PointEmitter">
//       <Properties>
//         <string Name="Name" Value="Sparkles" />
//         <vector2d Name="PPSRange" Value="20;30" />
//       </Properties>
//     </ParticleEmitter>
//   </ParticleCollection>
//
// Content type "prtc", never cached: every request reads the file anew and
// the caller owns the collection. The collection holds one reference to
// each of its emitters by name (the first of a name stays), the cache one
// more; its emitters stay cached while it lives (or while anybody else
// holds them). Main thread only.

#include "engine/resources/IContent.h"

namespace engine {

class BaseEmitter;
class XmlReader;

class ParticleCollection : public IContent {
public:
    explicit ParticleCollection(const ContentId& key);
    ~ParticleCollection() override;
    ParticleCollection(const ParticleCollection&) = delete;
    ParticleCollection& operator=(const ParticleCollection&) = delete;

    u32 getContentType() const override { return ECT_PARTICLE_COLLECTION; }

    // Forgets the emitters held so far and reads the file's up to the end
    // of the "ParticleCollection" element. Without a content manager in the
    // content key nothing is read.
    void loadXml(XmlReader* reader);
    // Keeps the emitter under its name (a reference); a name held already
    // keeps its emitter (false).
    bool addEmitter(BaseEmitter* emitter);
    // The emitter of that name, lent; null when there is none.
    BaseEmitter* findEmitter(const core::stringc& name) const;
    u32 getEmitterCount() const { return emitters.size(); }

private:
    void clear();
    void readEmitter(XmlReader* reader);

    TreeMap<core::stringc, BaseEmitter*> emitters;
};

} // namespace engine
