// GHOHintParticlesNode
//   - construction
//   - configuration file
//   - emission and particle update
//   - quads
//   - copying

#include "game/nodes/GHOHintParticlesNode.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/NumberParsing.h"

#include <cmath>

namespace game {

namespace {

// One full turn in radians, the unit std::cos and std::sin take.
const f32 TwoPi = 6.28318530718f;

} // namespace

// ---- Construction -----------------------------------------------------------------

GHOHintParticlesNode::GHOHintParticlesNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // Room for the whole pool is taken once. emitParticles stops at POOL_SIZE, so its push_back
    // calls stay within this reservation.
    particles.reallocate(POOL_SIZE);
}

// ---- Configuration file -------------------------------------------------------------

const char* GHOHintParticlesNode::configurationWhat() const
{
    return "Hint particle configuration";
}

void GHOHintParticlesNode::readConfiguration(XmlReader* reader)
{
    // The callback picks the setting by element name. A name that matches none of the branches
    // changes nothing, and a setting whose element is absent keeps the value it had before the
    // read.
    readDocument(reader, L"HintParticle", [&] {
        const core::stringw name = reader->getNodeName();
        if (name == L"EmitRadiusXRange")
            emitRadiusXRange = readRangeValue(reader);
        else if (name == L"EmitRadiusYRange")
            emitRadiusYRange = readRangeValue(reader);
        else if (name == L"ParticlesDensity")
            particlesDensity = readRangeValue(reader);
        else if (name == L"ParticlesVelRange")
            particlesVelRange = readRangeValue(reader);
        else if (name == L"ParticlesLifetimeRange")
            particlesLifetimeRange = readRangeValue(reader);
        else if (name == L"PPS")
            pps = readIntValue(reader);
        else if (name == L"ParticlesTimeline")
            readElementContent(reader, L"ParticlesTimeline", [&] {
                // Inside ParticlesTimeline the current node's name is asked for again, since each
                // timeline is an element of its own and goes to its own key list.
                const core::stringw timeline = reader->getNodeName();
                if (timeline == L"AngularVelocity")
                    readTimeline(reader, angularVelocityKeys);
                else if (timeline == L"Scale")
                    readTimeline(reader, scaleKeys);
                else if (timeline == L"ColorA")
                    readTimeline(reader, colorAKeys);
            });
    });
}

// ---- Emission and particle update ------------------------------------------------------

void GHOHintParticlesNode::emitParticles(u32 elapsedMs)
{
    // pps counts bursts, not particles: each of the emissions due becomes a ring of its own below.
    s32 bursts = takeEmissions(pps, elapsedMs);
    // More bursts than the pool holds particles cannot all add one.
    if (bursts > s32(POOL_SIZE))
        bursts = s32(POOL_SIZE);

    // The three starting values do not depend on the particle, so they are looked up once per
    // call. The fallbacks are no turning, full size and full opacity.
    const f32 startAngularVelocity = firstKeyValue(angularVelocityKeys, 0.f);
    const f32 startScale = firstKeyValue(scaleKeys, 1.f);
    const f32 startOpacity = firstKeyValue(colorAKeys, 1.f);
    for (s32 burst = 0; burst < bursts && particles.size() < POOL_SIZE; ++burst) {
        // The density is drawn anew for each burst and truncated, then cut to the room left: with
        // 4090 particles living and 20 drawn, the ring gets 6.
        s32 count = truncateToS32(drawRange(particlesDensity));
        const s32 room = s32(POOL_SIZE - particles.size());
        if (count > room)
            count = room;
        // A density drawn below 1 makes an empty burst. Leaving here also keeps the division by
        // count below from meeting 0.
        if (count <= 0)
            continue;
        f32 angle = drawBetween(0.f, 360.f);
        // Taken after the cut to the room left, so a shortened ring is still spaced evenly: 6
        // particles stand about 1.047 radians apart.
        const f32 step = TwoPi / f32(count);
        for (s32 i = 0; i < count; ++i) {
            Particle p = {};
            // When no age rate comes of the drawn lifetime, the particle is added with its age
            // already at 1, the end of life. It still takes a pool slot until it is removed, but
            // the angle does not advance, so the next living particle gets its place on the ring.
            if (!ageRateOf(drawRange(particlesLifetimeRange), p.ageRate)) {
                p.ageRate = 0.f;
                p.age = 1.f;
                particles.push_back(p);
                continue;
            }
            angle += step;
            const f32 radiusX = drawRange(emitRadiusXRange);
            p.x = radiusX * std::cos(angle);
            const f32 radiusY = drawRange(emitRadiusYRange);
            p.y = radiusY * std::sin(angle);
            // The start point seen from the origin is also the flight direction. Normalizing it
            // makes the drawn speed independent of the radii.
            core::vector2df direction(p.x, p.y);
            direction.normalize();
            const f32 speed = drawRange(particlesVelRange);
            p.velocityX = direction.X * speed;
            p.velocityY = direction.Y * speed;
            p.angularVelocity = startAngularVelocity;
            p.scale = startScale;
            p.opacity = startOpacity;
            // The first key is already applied through the starting values, so the timelines are
            // followed from key 1 on.
            p.angularVelocityKey = 1;
            p.scaleKey = 1;
            p.colorAKey = 1;
            particles.push_back(p);
        }
    }
}

void GHOHintParticlesNode::updateParticles(f32 seconds)
{
    // The timelines are read by the particle's age. Each particle carries its own key index per
    // timeline, because particles of different ages stand at different keys.
    advanceParticles(particles, seconds, [this](Particle& p) {
        followTimeline(angularVelocityKeys, p.age, p.angularVelocityKey, p.angularVelocity);
        followTimeline(scaleKeys, p.age, p.scaleKey, p.scale);
        followTimeline(colorAKeys, p.age, p.colorAKey, p.opacity);
    });
}

// ---- Quads -------------------------------------------------------------------------------

void GHOHintParticlesNode::writeQuads()
{
    // Stays 0 by 0, which gives quads without area, unless getFrameSize fills it in.
    core::vector2df frame(0.f, 0.f);
    quads.getFrameSize(frame);
    const u32 count = particles.size();
    quads.prepare(count, POOL_SIZE);
    const u32 tint = getAbsoluteColor().color;
    // The vertex pointer is fetched after prepare has been told the counts. Each particle then
    // owns four consecutive vertices.
    S2DVertex* v = quads.getVertices();
    for (u32 i = 0; i < count; ++i, v += 4) {
        const Particle& p = particles[i];
        // Half the width and half the height are passed, measured from the particle's centre: a
        // frame 32 wide at scale 0.5 gives 8.
        writeParticleQuad(v, p.x, p.y, frame.X * p.scale * 0.5f, frame.Y * p.scale * 0.5f, p.rotation, p.opacity,
                          tint);
    }
}

// ---- Copying -----------------------------------------------------------------------------

void GHOHintParticlesNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    // The base part is copied first and for a source of another class too. The cast then ends the
    // copy for such a source, and a node copied onto itself also stops there.
    BaseNode::copyFrom(source, sceneManager);
    GHOHintParticlesNode* other = nodeCast<GHOHintParticlesNode>(source);
    if (!other || other == this)
        return;
    // Settings and timelines are taken over; the living particles of the source are not copied
    // here.
    copyParticleNode(*other);
    emitRadiusXRange = other->emitRadiusXRange;
    emitRadiusYRange = other->emitRadiusYRange;
    particlesDensity = other->particlesDensity;
    particlesVelRange = other->particlesVelRange;
    particlesLifetimeRange = other->particlesLifetimeRange;
    pps = other->pps;
    angularVelocityKeys = other->angularVelocityKeys;
    scaleKeys = other->scaleKeys;
    colorAKeys = other->colorAKeys;
}

} // namespace game
