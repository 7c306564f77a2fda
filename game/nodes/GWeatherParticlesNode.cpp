// GWeatherParticlesNode
//   - construction and reflection
//   - configuration file
//   - emission and particle update
//   - rendering, drawing and the timed update
//   - copying

#include "game/nodes/GWeatherParticlesNode.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/resources/ContentPropertyData.h"
#include "engine/resources/ParticleEmitters.h"

#include <limits>

namespace game {

namespace {

const u32 NodeInterval = 30;
const u32 StartEmissionMs = 500;
// The start y runs from here to the first number of EmitRectangleYSize.
const f32 TopOfEmission = -20.f;
const char* const What = "Weather particle configuration";

RandomGenerator* random()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

f32 drawRange(const core::vector2df& range)
{
    return random()->randomFloatRange(range.X, range.Y);
}

s32 addMs(s32 accumulated, u32 elapsedMs)
{
    const s64 sum = s64(accumulated) + s64(elapsedMs);
    return sum < s64(std::numeric_limits<s32>::max()) ? s32(sum) : std::numeric_limits<s32>::max();
}

// The sway's whole degree: the phase's share of the period as a whole
// number of degrees, a quarter turn on, so that the sway is a cosine wave.
u32 swayDegree(s32 phase, s32 period)
{
    s64 degrees = (s64(phase) * 360) / s64(period) + 90;
    degrees %= 360;
    return u32(degrees < 0 ? degrees + 360 : degrees);
}

} // namespace

// ---- Construction and reflection -------------------------------------------------

GWeatherParticlesNode::GWeatherParticlesNode(const ContentId& contentId, BaseNode* parent,
                                             SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = NodeInterval;
    particles.reallocate(POOL_SIZE);
}

GWeatherParticlesNode::~GWeatherParticlesNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GWeatherParticlesNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GWeatherParticlesNode::setConfigurationFilename, &GWeatherParticlesNode::configurationFilename>(
                "ConfigurationFilename", core::stringc())
            .copiedByClass()
            .add<&GWeatherParticlesNode::setEnabled, &GWeatherParticlesNode::enabled>("Enabled", true)
            .add<&GWeatherParticlesNode::setAtlasTexture, &GWeatherParticlesNode::getAtlasTexture>("AtlasTexture",
                                                                                                  nullptr)
            .copiedByClass();
    return table;
}

// ---- Configuration file -------------------------------------------------------------

void GWeatherParticlesNode::setConfigurationFilename(const core::stringc& name)
{
    configurationFilename = name;
    RefPtr<XmlReader> reader(openConfiguration(this, name, What));
    if (reader) {
        readConfiguration(reader.get());
        if (reader->isDamaged())
            logDamagedConfiguration(What, name);
    }
    particles.set_used(0);
}

void GWeatherParticlesNode::readConfiguration(XmlReader* reader)
{
    struct RangeElement {
        const wchar_t* name;
        core::vector2df GWeatherParticlesNode::*field;
    };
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
    if (pps <= 0) {
        accumulated = 0;
        return;
    }
    accumulated = addMs(accumulated, elapsedMs);
    const f32 particleInterval = 1000.f / f32(pps);
    s32 count = truncateToS32(f32(accumulated) / particleInterval);
    if (count <= 0)
        return;
    accumulated -= truncateToS32(particleInterval * f32(count));
    const s32 room = s32(POOL_SIZE - particles.size());
    if (count > room)
        count = room;

    const f32 startScaleX = firstKeyValue(scaleXKeys, 1.f);
    const f32 startScaleY = firstKeyValue(scaleYKeys, 1.f);
    const f32 startOpacity = firstKeyValue(colorAKeys, 1.f);
    for (s32 i = 0; i < count; ++i) {
        Particle p = {};
        const f32 lifetime = drawRange(particleLifetimeRange);
        // A lifetime of 0 or less (or none at all) is over at once, and so
        // is one too long to age at all.
        const f32 ageRate = 1000.f / lifetime;
        if (!(lifetime > 0.f) || !(ageRate > 0.f)) {
            p.age = 1.f;
            particles.push_back(p);
            continue;
        }
        p.ageRate = ageRate;
        p.x = drawRange(emitRectangleXSize);
        p.y = random()->randomFloatRange(TopOfEmission, emitRectangleYSize.X);
        const core::vector2df toCentre(centerPoint.X - p.x, centerPoint.Y - p.y);
        const f32 heading = f32(270.0 - toCentre.getAngle());
        const f32 speed = drawRange(particleVelRange);
        core::vector2df velocity(0.f, speed);
        velocity.rotateBy(heading);
        p.velocityX = velocity.X;
        p.velocityY = velocity.Y;
        p.rotation = heading;
        p.angularVelocity = drawRange(particleAngularVelocityRange);
        core::vector2df sway(-velocity.Y, velocity.X);
        sway.normalize();
        p.swayX = sway.X;
        p.swayY = sway.Y;
        p.swayAmplitude = drawRange(particleNormalDeltaRange);
        p.swayPeriod = truncatedMs(drawRange(particleNormalDeltaPeriodRange));
        p.swayPhase = truncatedMs(random()->randomFloatRange(0.f, f32(p.swayPeriod)));
        p.scaleX = startScaleX;
        p.scaleY = startScaleY;
        p.opacity = startOpacity;
        p.scaleXKey = 1;
        p.scaleYKey = 1;
        p.colorAKey = 1;
        particles.push_back(p);
    }
}

void GWeatherParticlesNode::updateParticles(f32 seconds)
{
    const s32 phaseStep = truncatedMs(1000.f * seconds);
    for (u32 i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += p.ageRate * seconds;
        if (!(p.age < 1.f)) {
            p = particles.getLast();
            particles.set_used(particles.size() - 1);
            continue;
        }
        p.x += p.velocityX * seconds;
        p.y += p.velocityY * seconds;
        p.rotation += p.angularVelocity * seconds;
        const s64 phase = s64(p.swayPhase) + phaseStep;
        p.swayPhase = phase > s64(p.swayPeriod) ? 0 : s32(phase);
        followTimeline(scaleXKeys, p.age, p.scaleXKey, p.scaleX);
        followTimeline(scaleYKeys, p.age, p.scaleYKey, p.scaleY);
        followTimeline(colorAKeys, p.age, p.colorAKey, p.opacity);
        ++i;
    }
}

// ---- Rendering, drawing and the timed update --------------------------------------------

void GWeatherParticlesNode::render(RenderList& renderList)
{
    if (!isVisible())
        return;
    BaseNode::render(renderList);
    CAtlasTexture* texture = quads.getAtlasTexture();
    if (quads.hasPageTexture() && particles.size() != 0)
        renderList.push_back(RenderItem{this, texture->getImageTexture(), getAbsoluteTransform()[14]});
    if (enabled && !getTimerManager() && texture) {
        particles.set_used(0);
        accumulated = 0;
        emitParticles(StartEmissionMs);
        setTimerManager(getSceneTimerManager());
    }
}

void GWeatherParticlesNode::draw(IVideoDriver* driver, const core::rect<s32>*)
{
    core::matrix4 world = getAbsoluteTransform();
    world[14] = 0.f;
    quads.draw(driver, world);
}

bool GWeatherParticlesNode::update(u32 elapsedMs)
{
    if (!quads.getAtlasTexture())
        return false;
    updateParticles(f32(elapsedMs) / 1000.f);
    if (enabled)
        emitParticles(elapsedMs);
    else if (particles.size() == 0)
        return false;
    writeQuads();
    return true;
}

void GWeatherParticlesNode::writeQuads()
{
    core::vector2df frame(0.f, 0.f);
    quads.getFrameSize(frame);
    const u32 count = particles.size();
    quads.prepare(count, POOL_SIZE);
    const f32* sines = getDegreeSines();
    const u32 tint = getAbsoluteColor().color;
    S2DVertex* v = quads.getVertices();
    for (u32 i = 0; i < count; ++i, v += 4) {
        const Particle& p = particles[i];
        f32 x = p.x;
        f32 y = p.y;
        if (p.swayPeriod >= 1) {
            const f32 offset = p.scaleX * p.swayAmplitude * sines[swayDegree(p.swayPhase, p.swayPeriod)];
            x += p.swayX * offset;
            y += p.swayY * offset;
        }
        const f32 hw = 0.5f * p.scaleX * frame.X;
        const f32 hh = 0.5f * p.scaleY * frame.Y;
        const s32 degrees = s32(wholeDegreeOf(p.rotation));
        core::vector2df a(-hw, -hh);
        core::vector2df b(hw, -hh);
        rotateByDegrees(a, degrees);
        rotateByDegrees(b, degrees);
        const video::SColor colour(multiplyColors(opacityColor(p.opacity), tint));
        v[0].position.set(x + a.X, y + a.Y, 0.f);
        v[1].position.set(x + b.X, y + b.Y, 0.f);
        v[2].position.set(x - a.X, y - a.Y, 0.f);
        v[3].position.set(x - b.X, y - b.Y, 0.f);
        v[0].color = v[1].color = v[2].color = v[3].color = colour;
    }
}

// ---- Copying -----------------------------------------------------------------------------

void GWeatherParticlesNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    BaseNode::copyFrom(source, sceneManager);
    GWeatherParticlesNode* other = nodeCast<GWeatherParticlesNode>(source);
    if (!other || other == this)
        return;
    configurationFilename = other->configurationFilename;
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
    quads.setMaterial(other->quads.getMaterial());
    quads.setAtlasTexture(other->quads.getAtlasTexture());
}

} // namespace game
