// Feeds arbitrary bytes to the hint particle and weather nodes as their
// configuration files, then runs each node for a few updates on a picture,
// so that what was read (rates, densities, lifetimes of any sign or size,
// timelines in any order) goes through emission, ageing, the timelines and
// the building of the quads.

#include "game/nodes/GHOHintParticlesNode.h"
#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/core/XmlReader.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"

#include "fuzz/FuzzSupport.h"
#include "tests/support/SizeOnlyTexture.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

namespace {

CAtlasTexture* sparkle()
{
    static CAtlasTexture* frame = [] {
        RefPtr<enginetest::SizeOnlyTexture> device(new enginetest::SizeOnlyTexture({16, 16}));
        RefPtr<CImageTexture> image(new CImageTexture(ContentId(), device.get(), L"sparkle.png", false));
        return new CAtlasTexture(ContentId(), image.get(), core::rectf(0.f, 0.f, 1.f, 1.f));
    }();
    return frame;
}

// Reads the input into a node of the class, then starts it and updates it.
template <class Node>
void run(const uint8_t* data, size_t size)
{
    enginefuzz::InputFile input(data, size, L"fx/fuzz.xml");
    RefPtr<Node> node(new Node(ContentId(), nullptr, nullptr));
    {
        RefPtr<XmlReader> reader(new XmlReader(input.file.get()));
        node->readConfiguration(reader.get());
    }
    node->setAtlasTexture(sparkle());
    RenderList items;
    node->render(items);
    for (u32 step = 0; step < 6; ++step) {
        node->update(step == 4 ? 5000 : 30);
        if (node->getParticleCount() > Node::POOL_SIZE)
            __builtin_trap();
    }
    node->setEnabled(false);
    node->update(100000);
    if (node->getParticleCount() != 0 && node->update(1u << 31) && node->getParticleCount() != 0) {
        // Particles outlive any finite time only with a finite lifetime
        // beyond it: a lifetime read as 0 or less is dead at once.
        for (u32 i = 0; i < node->getParticleCount(); ++i)
            if (!(node->getParticle(i).ageRate > 0.f))
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    run<game::GHOHintParticlesNode>(data, size);
    run<game::GWeatherParticlesNode>(data, size);
    return 0;
}
