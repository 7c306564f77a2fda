// Feeds arbitrary bytes to the particle processors, as a particle
// collection file and as a standalone emitter file, then runs the emitter
// of the file on a particle system node for a few updates, so that the
// values read (rates, lifetimes, ranges, colours of any size or none) go
// through emission, motion and the building of the quads.

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/resources/ParticleCollection.h"
#include "engine/resources/ParticleEmitters.h"
#include "engine/scene/ParticleSystemNode.h"

#include "fuzz/ContentFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/SizeOnlyTexture.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

namespace {

CAtlasTexture* dot()
{
    static CAtlasTexture* frame = [] {
        RefPtr<enginetest::SizeOnlyTexture> device(new enginetest::SizeOnlyTexture({16, 16}));
        RefPtr<CImageTexture> image(new CImageTexture(ContentId(), device.get(), L"dot.png", false));
        return new CAtlasTexture(ContentId(), image.get(), core::rectf(0.f, 0.f, 1.f, 1.f));
    }();
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static enginefuzz::EmptyContent content;
    {
        enginefuzz::InputFile input(data, size, L"scenes/fuzz.xml");
        RefPtr<IContent> item(content.manager->getContentFromFile(ECT_PARTICLE_COLLECTION, input.file.get()));
        if (!dynamic_cast<ParticleCollection*>(item.get()))
            __builtin_trap(); // the collection is made before it reads
    }
    enginefuzz::InputFile input(data, size, L"fx/fuzz.pemt");
    RefPtr<IContent> item(content.manager->getContentFromFile(ECT_PARTICLE_EMITTER, input.file.get()));
    if (!dynamic_cast<BaseEmitter*>(item.get()))
        __builtin_trap(); // a file that reads as no emitter still gives one
    ContentId id;
    id.manager = content.manager.get();
    RefPtr<ParticleSystemNode> node(new ParticleSystemNode(id, nullptr, nullptr));
    node->setTexture(dot());
    node->setEmitterName("fx/fuzz.pemt");
    if (BaseEmitter* emitter = node->getEmitter()) {
        for (u32 step = 0; step < 6; ++step) {
            emitter->update(step == 0 ? 200 : 30);
            node->update(step == 5 ? 5000 : 30);
            if (node->getParticles().getCount() > node->getParticles().getCapacity())
                __builtin_trap();
        }
    }
    node.reset();
    item.reset();
    content.manager->clearCache();
    return 0;
}
