// GWeatherParticlesNode
//   - construction
//   - configuration file
//   - emission and particle update
//   - drawing and quads
//   - copying

#include "game/nodes/GWeatherParticlesNode.h"

#include "game/simulation/GConfigReading.h"

#include "engine/resources/ParticleEmitters.h"

namespace game {

namespace {

// The start y runs from here to the first number of EmitRectangleYSize.
const f32 TopOfEmission = -20.f;

// The sway's whole degree: the phase's share of the period as a whole
// number of degrees, a quarter turn on, so that the sway is a cosine wave.
u32 swayDegree(s32 phase, s32 period)
{
    // Phase 0 of 1000 gives 90 degrees (sine 1), phase 500 gives 270 (sine -1). The product is
    // taken in 64 bits because a long phase times 360 can overflow 32. The period must not be 0;
    // writeQuads() asks only for periods of 1 or more. The result lies in 0 to 359, as it indexes
    // the sine table.
    s64 degrees = (s64(phase) * 360) / s64(period) + 90;
    degrees %= 360;
    return u32(degrees < 0 ? degrees + 360 : degrees);
}

} // namespace

// ---- Construction ------------------------------------------------------------------

GWeatherParticlesNode::GWeatherParticlesNode(const ContentId& contentId, BaseNode* parent,
                                             SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // Room for the whole pool is taken once; emitParticles() stays within it, so adding a particle
    // never moves the array.
    particles.reallocate(POOL_SIZE);
}

// ---- Configuration file -------------------------------------------------------------

const char* GWeatherParticlesNode::configurationWhat() const
{
    return "Weather particle configuration";
}

// A setting whose element is missing from the document keeps the value it had, and an element with
// an unknown name is passed over.
void GWeatherParticlesNode::readConfiguration(XmlReader* reader)
{
    struct RangeElement {
        const wchar_t* name;
        core::vector2df GWeatherParticlesNode::*field;
    };
    // Pairs each range element with the field it fills, so a new range needs only a new row here,
    // besides its line in copyFrom().
    static const RangeElement ranges[] = {
        {L"EmitRectangleXSize", &GWeatherParticlesNode::emitRectangleXSize},
        {L"EmitRectangleYSize", &GWeatherParticlesNode::emitRectangleYSize},
        {L"CenterPoint", &GWeatherParticlesNode::centerPoint},
        {L"ParticleVelRange", &GWeatherParticlesNode::particleVelRange},
        {L"ParticleAccRange", &GWeatherParticlesNode::particleAccRange},
        {L"ParticleAngularVelocityRange", &GWeatherParticlesNode::particleAngularVelocityRange},
        {L"ParticleNormalDeltaRange", &GWeatherParticlesNode::particleNormalDeltaRange},
        {L"ParticleNormalDeltaPeriodRange", &GWeatherParticlesNode::particleNormalDeltaPeriodRange},
        {L"ParticleLifetimeRange", &GWeatherParticlesNode::particleLifetimeRange},
    };
    readDocument(reader, L"WeatherParticle", [&] {
        const core::stringw name = reader->getNodeName();
        for (const RangeElement& range : ranges) {
            if (name == range.name) {
                this->*range.field = readRangeValue(reader);
                return;
            }
        }
        if (name == L"PPS")
            pps = readIntValue(reader);
        else if (name == L"ParticleTimeline")
            readElementContent(reader, L"ParticleTimeline", [&] {
                const core::stringw timeline = reader->getNodeName();
                if (timeline == L"ScaleX")
                    readTimeline(reader, scaleXKeys);
                else if (timeline == L"ScaleY")
                    readTimeline(reader, scaleYKeys);
                else if (timeline == L"ColorA")
                    readTimeline(reader, colorAKeys);
            });
    });
}

// ---- Emission and particle update ------------------------------------------------------

void GWeatherParticlesNode::emitParticles(u32 elapsedMs)
{
    s32 count = takeEmissions(pps, elapsedMs);
    if (count <= 0)
        return;
    // Keeps the pool within POOL_SIZE, the limit writeQuads() also hands to the quads: with 2040
    // particles alive and 20 due, 8 are made.
    const s32 room = s32(POOL_SIZE - particles.size());
    if (count > room)
        count = room;

    const f32 startScaleX = firstKeyValue(scaleXKeys, 1.f);
    const f32 startScaleY = firstKeyValue(scaleYKeys, 1.f);
    const f32 startOpacity = firstKeyValue(colorAKeys, 1.f);
    for (s32 i = 0; i < count; ++i) {
        Particle p = {};
        // Without a usable lifetime the particle enters the pool already at the end of its life
        // (age 1). Its scales stay 0, so a quad written for it would have no area.
        if (!ageRateOf(drawRange(particleLifetimeRange), p.ageRate)) {
            p.ageRate = 0.f;
            p.age = 1.f;
            particles.push_back(p);
            continue;
        }
        p.x = drawRange(emitRectangleXSize);
        // With the default of -20 as the first number both ends are equal, and every particle
        // starts at y -20.
        p.y = drawBetween(TopOfEmission, emitRectangleYSize.X);
        const core::vector2df toCentre(centerPoint.X - p.x, centerPoint.Y - p.y);
        // Directly above the centre point getAngle() gives 270, so the heading is 0 and the
        // velocity below stays (0, speed), straight down. The same heading turns the image, which
        // keeps it aligned with the flight at the start.
        const f32 heading = f32(270.0 - toCentre.getAngle());
        const f32 speed = drawRange(particleVelRange);
        core::vector2df velocity(0.f, speed);
        velocity.rotateBy(heading);
        p.velocityX = velocity.X;
        p.velocityY = velocity.Y;
        p.rotation = heading;
        p.angularVelocity = drawRange(particleAngularVelocityRange);
        // The velocity turned by a quarter and cut to length 1: a flight of (0, 200) sways along
        // (-1, 0). The amplitude is then in pixels whatever the speed.
        core::vector2df sway(-velocity.Y, velocity.X);
        sway.normalize();
        p.swayX = sway.X;
        p.swayY = sway.Y;
        p.swayAmplitude = drawRange(particleNormalDeltaRange);
        p.swayPeriod = truncatedMs(drawRange(particleNormalDeltaPeriodRange));
        // A random place in the period keeps particles emitted together from swaying in step.
        p.swayPhase = truncatedMs(drawBetween(0.f, f32(p.swayPeriod)));
        p.scaleX = startScaleX;
        p.scaleY = startScaleY;
        p.opacity = startOpacity;
        // Key 0 of each timeline has already given the starting value, so following begins at key
        // 1.
        p.scaleXKey = 1;
        p.scaleYKey = 1;
        p.colorAKey = 1;
        particles.push_back(p);
    }
}

void GWeatherParticlesNode::updateParticles(f32 seconds)
{
    // The sway is counted in whole milliseconds: half a second is a step of 500.
    const s32 phaseStep = truncatedMs(1000.f * seconds);
    advanceParticles(particles, seconds, [this, phaseStep](Particle& p) {
        const s64 phase = s64(p.swayPhase) + phaseStep;
        // Past its period the phase restarts at 0 and the excess is dropped: 990 plus 30 in a
        // period of 1000 gives 0, not 20. A phase equal to the period may stay, since it gives the
        // same degree as 0.
        p.swayPhase = phase > s64(p.swayPeriod) ? 0 : s32(phase);
        followTimeline(scaleXKeys, p.age, p.scaleXKey, p.scaleX);
        followTimeline(scaleYKeys, p.age, p.scaleYKey, p.scaleY);
        followTimeline(colorAKeys, p.age, p.colorAKey, p.opacity);
    });
}

// ---- Drawing and quads -------------------------------------------------------------------

void GWeatherParticlesNode::draw(IVideoDriver* driver, const core::rect<s32>*)
{
    // Works on a copy whose depth translation is cleared, so the node's own transform keeps the
    // depth it is sorted by.
    core::matrix4 world = getAbsoluteTransform();
    world[14] = 0.f;
    quads.draw(driver, world);
}

void GWeatherParticlesNode::writeQuads()
{
    // Starts at 0 by 0, so the quads have no area if no frame size is filled in.
    core::vector2df frame(0.f, 0.f);
    quads.getFrameSize(frame);
    const u32 count = particles.size();
    quads.prepare(count, POOL_SIZE);
    const f32* sines = getDegreeSines();
    const u32 tint = getAbsoluteColor().color;
    S2DVertex* v = quads.getVertices();
    // Each particle owns four consecutive vertices, in the order of the pool.
    for (u32 i = 0; i < count; ++i, v += 4) {
        const Particle& p = particles[i];
        f32 x = p.x;
        f32 y = p.y;
        if (p.swayPeriod >= 1) {
            // The offset goes into local copies only, so the sway never adds up in the particle's
            // real position. It shrinks with the width scale: amplitude 10 at scale 0.5 and phase
            // 0 shifts by 5 pixels, and by -5 half a period later.
            const f32 offset = p.scaleX * p.swayAmplitude * sines[swayDegree(p.swayPhase, p.swayPeriod)];
            x += p.swayX * offset;
            y += p.swayY * offset;
        }
        // Half sizes are passed because the quad spreads both ways from its centre: a frame 64
        // wide at scale 0.5 gives 16 to each side.
        writeParticleQuad(v, x, y, 0.5f * p.scaleX * frame.X, 0.5f * p.scaleY * frame.Y, p.rotation, p.opacity,
                          tint);
    }
}

// ---- Copying -----------------------------------------------------------------------------

void GWeatherParticlesNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    // Runs before the class check, so a source of another class still passes on its BaseNode part.
    BaseNode::copyFrom(source, sceneManager);
    GWeatherParticlesNode* other = nodeCast<GWeatherParticlesNode>(source);
    if (!other || other == this)
        return;
    copyParticleNode(*other);
    // The settings are copied one by one, so a new setting must be added here too or clones fall
    // back to its default. The particles in the pool are not among them.
    emitRectangleXSize = other->emitRectangleXSize;
    emitRectangleYSize = other->emitRectangleYSize;
    centerPoint = other->centerPoint;
    particleVelRange = other->particleVelRange;
    particleAccRange = other->particleAccRange;
    particleAngularVelocityRange = other->particleAngularVelocityRange;
    particleNormalDeltaRange = other->particleNormalDeltaRange;
    particleNormalDeltaPeriodRange = other->particleNormalDeltaPeriodRange;
    particleLifetimeRange = other->particleLifetimeRange;
    pps = other->pps;
    scaleXKeys = other->scaleXKeys;
    scaleYKeys = other->scaleYKeys;
    colorAKeys = other->colorAKeys;
}

} // namespace game
