// The particle collection of the content, read by the engine: every emitter
// is made, under its name, and keeps every value the file gives it.

#include "tests/assets/ContentOnDisk.h"

#include "engine/core/Properties.h"
#include "engine/resources/ParticleCollection.h"
#include "engine/resources/ParticleEmitters.h"

#include "support/LogCapture.h"

using namespace engine;
using namespace enginetest;

TEST(ParticlesContent, EveryEmitterOfTheCollectionIsMadeAndKeepsItsValues)
{
    ContentOnDisk disk;
    const std::string name = "scenes/ParticleCollection.xml";
    LogCapture log;
    RefPtr<ParticleCollection> collection(dynamic_cast<ParticleCollection*>(
        disk.content->getContent(ECT_PARTICLE_COLLECTION, fromUtf8(name.data(), name.size()), false)));
    ASSERT_TRUE(collection);
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WRN: "), std::string::npos) << log.text();

    const XmlElement file = readContentXml(name);
    const std::vector<const XmlElement*> elements = file.all("ParticleEmitter");
    EXPECT_EQ(collection->getEmitterCount(), elements.size()) << "every emitter has a name of its own and a known class";
    for (const XmlElement* element : elements) {
        std::string emitterName;
        std::vector<std::string> given;
        for (const XmlElement* value : element->all("Properties"))
            for (const XmlElement& property : value->children) {
                given.push_back(property.attribute("Name"));
                if (given.back() == "Name")
                    emitterName = property.attribute("Value");
            }
        BaseEmitter* emitter = collection->findEmitter(core::stringc(emitterName.c_str()));
        ASSERT_TRUE(emitter) << emitterName;
        EXPECT_GT(emitter->getPPSRange().Y, 0.f) << emitterName << " emits";
        EXPECT_GT(emitter->getLifeTimeRange().Y, 0.f) << emitterName << "'s particles live";
        // What the emitter writes back names every value it took that is
        // not its default: a name it does not know would be missing, and
        // so would a default written out for nothing.
        RefPtr<Properties> kept(new Properties());
        emitter->saveProperties(kept.get());
        for (const std::string& property : given)
            EXPECT_GE(kept->findIndex(core::stringc(property.c_str())), 0)
                << emitterName << " does not take " << property << ", or it is given its default";
    }
}
