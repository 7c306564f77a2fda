// GHOHintParticlesNode
//   - construction and reflection
//   - configuration file
//   - emission and particle update
//   - rendering, drawing and the timed update
//   - copying

#include "game/nodes/GHOHintParticlesNode.h"

#include "game/simulation/GConfigReading.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/resources/ContentPropertyData.h"

#include <cmath>
#include <limits>

namespace game {

namespace {

const u32 NodeInterval = 30;
const u32 StartEmissionMs = 500;
const f32 TwoPi = 6.28318530718f;
const char* const What = "Hint particle configuration";

RandomGenerator* random()
{
    return EngineServices::getInstance()->getRandomGenerator();
}

f32 drawRange(const core::vector2df& range)
{
    return random()->randomFloatRange(range.X, range.Y);
}

// Milliseconds added to an accumulated count without passing the s32 range.
s32 addMs(s32 accumulated, u32 elapsedMs)
{
    const s64 sum = s64(accumulated) + s64(elapsedMs);
    return sum < s64(std::numeric_limits<s32>::max()) ? s32(sum) : std::numeric_limits<s32>::max();
}

} // namespace

// ---- Construction and reflection -------------------------------------------------

GHOHintParticlesNode::GHOHintParticlesNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = NodeInterval;
    particles.reallocate(POOL_SIZE);
}

GHOHintParticlesNode::~GHOHintParticlesNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GHOHintParticlesNode::getClassPropertyTable()
{
    // The file name is copied without reading the file again, the texture
    // with the rest of the particle settings (copyFrom).
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GHOHintParticlesNode::setConfigurationFilename, &GHOHintParticlesNode::configurationFilename>(
                "ConfigurationFilename", core::stringc())
            .copiedByClass()
            .add<&GHOHintParticlesNode::setEnabled, &GHOHintParticlesNode::enabled>("Enabled", true)
            .add<&GHOHintParticlesNode::setAtlasTexture, &GHOHintParticlesNode::getAtlasTexture>("AtlasTexture",
                                                                                                nullptr)
            .copiedByClass();
    return table;
}

// ---- Configuration file -------------------------------------------------------------

void GHOHintParticlesNode::setConfigurationFilename(const core::stringc& name)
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

void GHOHintParticlesNode::readConfiguration(XmlReader* reader)
{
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
    // Without bursts per second nothing accumulates: the count would only
    // run towards its limit.
    if (pps <= 0) {
        accumulated = 0;
        return;
    }
    accumulated = addMs(accumulated, elapsedMs);
    const f32 burstInterval = 1000.f / f32(pps);
    s32 bursts = truncateToS32(f32(accumulated) / burstInterval);
    if (bursts <= 0)
        return;
    accumulated -= truncateToS32(burstInterval * f32(bursts));
    // More bursts than the pool holds particles cannot all add one.
    if (bursts > s32(POOL_SIZE))
        bursts = s32(POOL_SIZE);

    const f32 startAngularVelocity = firstKeyValue(angularVelocityKeys, 0.f);
    const f32 startScale = firstKeyValue(scaleKeys, 1.f);
    const f32 startOpacity = firstKeyValue(colorAKeys, 1.f);
    for (s32 burst = 0; burst < bursts && particles.size() < POOL_SIZE; ++burst) {
        s32 count = truncateToS32(drawRange(particlesDensity));
        const s32 room = s32(POOL_SIZE - particles.size());
        if (count > room)
            count = room;
        if (count <= 0)
            continue;
        f32 angle = random()->randomFloatRange(0.f, 360.f);
        const f32 step = TwoPi / f32(count);
        for (s32 i = 0; i < count; ++i) {
            Particle p = {};
            const f32 lifetime = drawRange(particlesLifetimeRange);
            // A lifetime of 0 or less (or none at all) is over at once, and so
            // is one too long to age at all.
            const f32 ageRate = 1000.f / lifetime;
            if (!(lifetime > 0.f) || !(ageRate > 0.f)) {
                p.age = 1.f;
                particles.push_back(p);
                continue;
            }
            p.ageRate = ageRate;
            angle += step;
            const f32 radiusX = drawRange(emitRadiusXRange);
            p.x = radiusX * std::cos(angle);
            const f32 radiusY = drawRange(emitRadiusYRange);
            p.y = radiusY * std::sin(angle);
            core::vector2df direction(p.x, p.y);
            direction.normalize();
            const f32 speed = drawRange(particlesVelRange);
            p.velocityX = direction.X * speed;
            p.velocityY = direction.Y * speed;
            p.angularVelocity = startAngularVelocity;
            p.scale = startScale;
            p.opacity = startOpacity;
            p.angularVelocityKey = 1;
            p.scaleKey = 1;
            p.colorAKey = 1;
            particles.push_back(p);
        }
    }
}

void GHOHintParticlesNode::updateParticles(f32 seconds)
{
    for (u32 i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.age += p.ageRate * seconds;
        // NaN ages die as well.
        if (!(p.age < 1.f)) {
            p = particles.getLast();
            particles.set_used(particles.size() - 1);
            continue;
        }
        p.x += p.velocityX * seconds;
        p.y += p.velocityY * seconds;
        p.rotation += p.angularVelocity * seconds;
        followTimeline(angularVelocityKeys, p.age, p.angularVelocityKey, p.angularVelocity);
        followTimeline(scaleKeys, p.age, p.scaleKey, p.scale);
        followTimeline(colorAKeys, p.age, p.colorAKey, p.opacity);
        ++i;
    }
}

// ---- Rendering, drawing and the timed update --------------------------------------------

void GHOHintParticlesNode::render(RenderList& renderList)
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

void GHOHintParticlesNode::draw(IVideoDriver* driver, const core::rect<s32>*)
{
    quads.draw(driver, getAbsoluteTransform());
}

bool GHOHintParticlesNode::update(u32 elapsedMs)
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

void GHOHintParticlesNode::writeQuads()
{
    core::vector2df frame(0.f, 0.f);
    quads.getFrameSize(frame);
    const u32 count = particles.size();
    quads.prepare(count, POOL_SIZE);
    const u32 tint = getAbsoluteColor().color;
    S2DVertex* v = quads.getVertices();
    for (u32 i = 0; i < count; ++i, v += 4) {
        const Particle& p = particles[i];
        const f32 hw = frame.X * p.scale * 0.5f;
        const f32 hh = frame.Y * p.scale * 0.5f;
        const s32 degrees = s32(wholeDegreeOf(p.rotation));
        core::vector2df a(-hw, -hh);
        core::vector2df b(hw, -hh);
        rotateByDegrees(a, degrees);
        rotateByDegrees(b, degrees);
        const video::SColor colour(multiplyColors(opacityColor(p.opacity), tint));
        v[0].position.set(p.x + a.X, p.y + a.Y, 0.f);
        v[1].position.set(p.x + b.X, p.y + b.Y, 0.f);
        v[2].position.set(p.x - a.X, p.y - a.Y, 0.f);
        v[3].position.set(p.x - b.X, p.y - b.Y, 0.f);
        v[0].color = v[1].color = v[2].color = v[3].color = colour;
    }
}

// ---- Copying -----------------------------------------------------------------------------

void GHOHintParticlesNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    BaseNode::copyFrom(source, sceneManager);
    GHOHintParticlesNode* other = nodeCast<GHOHintParticlesNode>(source);
    if (!other || other == this)
        return;
    configurationFilename = other->configurationFilename;
    emitRadiusXRange = other->emitRadiusXRange;
    emitRadiusYRange = other->emitRadiusYRange;
    particlesDensity = other->particlesDensity;
    particlesVelRange = other->particlesVelRange;
    particlesLifetimeRange = other->particlesLifetimeRange;
    pps = other->pps;
    angularVelocityKeys = other->angularVelocityKeys;
    scaleKeys = other->scaleKeys;
    colorAKeys = other->colorAKeys;
    quads.setMaterial(other->quads.getMaterial());
    quads.setAtlasTexture(other->quads.getAtlasTexture());
}

} // namespace game
