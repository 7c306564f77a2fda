// Particle emitters
//   - particle pool and the table of sines
//   - property keys and value helpers
//   - BaseEmitter
//   - RangedEmitter: emission
//   - PointEmitter
//   - RectangleEmitter

#include "engine/resources/ParticleEmitters.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/XmlReader.h"

#include <cmath>

namespace engine {

// ---- Particle pool and the table of sines ------------------------------------

ParticleArray::ParticleArray(u32 size) : records(new SParticle[size]), capacity(size) {}

// Only the count moves; the records keep whatever an earlier particle left in them. With 4 places
// free, append(10) makes 4 records live, so a caller must limit its writes to the room it read
// beforehand. On a full pool the result points one past the last record and must not be written
// to.
SParticle* ParticleArray::append(u32 n)
{
    SParticle* first = records.get() + count;
    count += n < getRoom() ? n : getRoom();
    return first;
}

const f32* getDegreeSines()
{
    // 450 entries cover the largest cosine lookup, 359 + 90 = 449, without wrapping the index. The
    // table is filled once, on the first call.
    struct Table {
        f32 values[450];
        Table()
        {
            for (u32 a = 0; a < 450; ++a)
                values[a] = f32(std::sin(f64(a) * core::DEGTORAD64));
        }
    };
    static const Table table;
    return table.values;
}

// ---- Property keys and value helpers ------------------------------------------

namespace {

const u32 EmitterInterval = 30;

const core::vector2df NoRange(0.f, 0.f);
const core::vector2df DefaultPPSRange(10.f, 10.f);
const core::vector2df DefaultLifeTimeRange(2000.f, 3000.f);
const core::vector2df DefaultScaleRange(1.f, 1.f);
const u32 White = 0xFFFFFFFFu;

// A random value of the range (min, max); no draw when max - min is 0.
f32 randomValue(RandomGenerator& random, const core::vector2df& range)
{
    return random.randomFloatRange(range.X, range.Y);
}

// Milliseconds as a whole lifetime: truncated, and kept within the u32
// range (below 0 and NaN give 0).
u32 toLifetime(f32 ms)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // here.
    if (!(ms > 0.f))
        return 0;
    // 4294967040 is the largest f32 below 2^32; converting a float beyond the u32 range is
    // undefined, so larger values stop there. 2500.7 becomes 2500.
    return ms < 4294967040.f ? u32(ms) : 4294967040u;
}

RandomGenerator& randomGenerator() { return *EngineServices::getInstance()->getRandomGenerator(); }

} // namespace

// ---- BaseEmitter ------------------------------------------------------------------

BaseEmitter::BaseEmitter(const ContentId& key)
    : IContent(key, ECFL_COPIED), ppsRange(DefaultPPSRange), lifeTimeRange(DefaultLifeTimeRange)
{
    interval = EmitterInterval;
}

BaseEmitter::~BaseEmitter() = default;

const core::stringc& BaseEmitter::getClassName() const
{
    static const core::stringc className("BaseEmitter");
    return className;
}

const core::stringw& BaseEmitter::getClassNameW() const
{
    static const core::stringw className(L"BaseEmitter");
    return className;
}

const PropertyTable& BaseEmitter::getClassPropertyTable()
{
    // The defaults are the same constants the constructor uses. Saving leaves out a value equal to
    // its default, so the two must stay equal for a reloaded emitter to match the saved one.
    static const PropertyTable table = PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable())
                                           .add<&BaseEmitter::name>("Name", core::stringc())
                                           .add<&BaseEmitter::ppsRange>("PPSRange", DefaultPPSRange)
                                           .add<&BaseEmitter::lifeTimeRange>("LifeTimeRange", DefaultLifeTimeRange);
    return table;
}

void BaseEmitter::start(ITimerManager* manager) { setTimerManager(manager); }

void BaseEmitter::stop() { setTimerManager(nullptr); }

void BaseEmitter::copyBaseFrom(const BaseEmitter* other)
{
    if (!other || other == this)
        return;
    name = other->name;
    ppsRange = other->ppsRange;
    lifeTimeRange = other->lifeTimeRange;
}

// The whole table for an emitter of the same class, the base's entries for
// another (copying reads the source only).
void BaseEmitter::copyFrom(const BaseEmitter* other)
{
    if (!other || other == this)
        return;
    getPropertyTable().copyStored(this, const_cast<BaseEmitter*>(other));
}

// The table comes from a virtual call, so this one body, like loadProperties, also serves the
// derived emitters with their own entries.
void BaseEmitter::saveProperties(Properties* properties)
{
    saveStoredProperties(getPropertyTable(), this, properties);
}

void BaseEmitter::loadProperties(Properties* properties)
{
    loadStoredProperties(getPropertyTable(), this, properties);
}

IContent* BaseEmitter::createInstance()
{
    // createEmpty is virtual, so the copy has this object's class and copyFrom takes the whole
    // table. Position, target and emission clock are not in the table and start fresh.
    BaseEmitter* copy = createEmpty();
    copy->copyFrom(this);
    return copy;
}

bool BaseEmitter::update(u32) { return true; }

void BaseEmitter::loadXml(XmlReader* reader)
{
    // An empty element has no end tag of its own; reading on would run into the following elements
    // up to some other emitter's end.
    if (!reader || reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement())
        return;
    static const core::stringw emitterElement(L"ParticleEmitter");
    static const core::stringw propertiesElement(L"Properties");
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName() == emitterElement)
            return;
        // Elements other than the properties are stepped over, and the loop goes on into their
        // children.
        if (type != XmlNodeType::Element || reader->getNodeName() != propertiesElement)
            continue;
        RefPtr<Properties> properties(new Properties(contentId.manager));
        properties->readXml(reader, true, propertiesElement);
        loadProperties(properties.get());
    }
}

// ---- RangedEmitter: emission -----------------------------------------------------

bool RangedEmitter::update(u32 elapsedMs)
{
    ParticleArray* particles = getTarget();
    // Returns before the clock is touched, so time spent without a target is not saved up for
    // later.
    if (!particles)
        return false;
    // The rate is drawn anew on each update that has a target, before any particle's draws, even
    // if no particle turns out to be due.
    accumulator += f32(elapsedMs);
    RandomGenerator& random = randomGenerator();
    // A rate of 0 (or below) has an endless period: nothing is due.
    const f32 rate = randomValue(random, getPPSRange());
    // The elapsed time stays in the accumulator here and counts once a later draw gives a positive
    // rate.
    if (!(rate > 0.f))
        return true;
    // At 20 particles per second the period is 50 ms; with 130 ms gathered, 2 particles are due
    // and 30 ms stay for the next update.
    const f32 period = 1000.f / rate;
    const f32 due = std::floor(accumulator / period);
    if (!(due >= 1.f))
        return true;
    // The time is consumed even when the pool has no room for all of them.
    accumulator -= due * period;
    // The room is read before append, which shrinks it. Comparing as floats first means a huge due
    // count is never converted to u32. With 2 due and room for 1, one particle is emitted and both
    // periods are spent.
    const u32 room = particles->getRoom();
    const u32 count = due < f32(room) ? u32(due) : room;
    SParticle* first = particles->append(count);
    for (u32 i = 0; i < count; ++i)
        emitParticle(random, first[i]);
    return true;
}

// Writes every field of the record, because append hands out old contents. The order of the draws
// is part of the result: offset, lifetime, velocities, accelerations, angle, angular velocity,
// start scale, grow-in time. Moving one changes what a seeded generator produces for all that
// follow.
void RangedEmitter::emitParticle(RandomGenerator& random, SParticle& particle)
{
    const core::vector2df offset = drawOffset(random);
    particle.age = 0;
    particle.lifetime = toLifetime(randomValue(random, getLifeTimeRange()));
    particle.positionX = getPosition().X + offset.X;
    particle.positionY = getPosition().Y + offset.Y;
    particle.velocityX = randomValue(random, velocityXRange);
    particle.velocityY = randomValue(random, velocityYRange);
    particle.accelerationX = randomValue(random, accelXRange);
    particle.accelerationY = randomValue(random, accelYRange);
    particle.angle = randomValue(random, angleRange);
    particle.angularVelocity = randomValue(random, angVelocityRange);
    particle.angularAcceleration = 0.f;

    // A particle that lives 0 ms is removed at its first update: its speeds
    // are never used.
    const f32 lifeSeconds = f32(particle.lifetime) * 0.001f;
    const f32 start[4] = {f32(colorStart.getRed()), f32(colorStart.getGreen()), f32(colorStart.getBlue()),
                          f32(colorStart.getAlpha())};
    const f32 end[4] = {f32(colorEnd.getRed()), f32(colorEnd.getGreen()), f32(colorEnd.getBlue()),
                        f32(colorEnd.getAlpha())};
    // Channels go from 0..255 to 0..1, and the speed is set so that the end colour is reached as
    // the lifetime runs out. Alpha 255 to 0 over 2000 ms starts at 1 and changes by -0.5 per
    // second.
    for (u32 c = 0; c < 4; ++c) {
        particle.color[c] = start[c] / 255.f;
        particle.colorSpeed[c] = lifeSeconds > 0.f ? (end[c] / 255.f - particle.color[c]) / lifeSeconds : 0.f;
    }

    const f32 startScale = drawStartScale(random);
    particle.scale = startScale;
    particle.startScale = startScale;
    f32 growIn = randomValue(random, startScaleTimeRange);
    // A grow-in must end before the particle does. With a lifetime of 2000 ms, a draw of 2500 is
    // discarded and the particle appears at its start scale at once.
    if (!(growIn >= 0.f && growIn < f32(particle.lifetime)))
        growIn = 0.f;
    // Equal values mark the beginning: the first advanceParticle computes 1 - 1 = 0 and so begins
    // the growth from nothing.
    particle.growInLeft = growIn;
    particle.growInTime = growIn;
    // The scale changes only after the grow-in, so the speed is spread over the time left.
    // Lifetime 2000 ms, grow-in 500 ms, start scale 1 and ScaleRange.Y 4 give 3 / 1.5 s = 2 per
    // second.
    const f32 growingSeconds = (f32(particle.lifetime) - growIn) * 0.001f;
    particle.scaleSpeed = growingSeconds > 0.f ? (scaleRange.Y - startScale) / growingSeconds : 0.f;
}

// storedAs applies to the entry added just before it, so it must directly follow its own add. The
// defaults have to agree with the member initialisers in the class.
PropertyTable& RangedEmitter::addSharedProperties(PropertyTable& table)
{
    return table.add<&RangedEmitter::velocityXRange>("VelocityXRange", NoRange)
        .add<&RangedEmitter::velocityYRange>("VelocityYRange", NoRange)
        .add<&RangedEmitter::accelXRange>("AccelXRange", NoRange)
        .storedAs("AccelerationXRange")
        .add<&RangedEmitter::accelYRange>("AccelYRange", NoRange)
        .storedAs("AccelerationYRange")
        .add<&RangedEmitter::angleRange>("AngleRange", NoRange)
        .add<&RangedEmitter::angVelocityRange>("AngVelocityRange", NoRange)
        .add<&RangedEmitter::colorStart>("ColorStart", video::SColor(White))
        .add<&RangedEmitter::colorEnd>("ColorEnd", video::SColor(White))
        .add<&RangedEmitter::colorVariation>("ColorVariation", 0.f)
        .add<&RangedEmitter::scaleRange>("ScaleRange", DefaultScaleRange)
        .add<&RangedEmitter::scaleVariation>("ScaleVariation", 0.f)
        .add<&RangedEmitter::startScaleTimeRange>("StartScaleTimeRange", NoRange);
}

// ---- PointEmitter ---------------------------------------------------------------------

const PropertyTable& PointEmitter::getClassPropertyTable()
{
    // The table is built in a mutable local and then kept as a constant. The order of the calls is
    // the order in which properties are saved.
    static const PropertyTable table = [] {
        PropertyTable own = PropertyTable::derivedFrom(BaseEmitter::getClassPropertyTable());
        own.add<&PointEmitter::radiusRange>("RadiusRange", NoRange);
        addSharedProperties(own);
        return own;
    }();
    return table;
}

core::vector2df PointEmitter::drawOffset(RandomGenerator& random)
{
    const f32 radius = randomValue(random, radiusRange);
    // Without a radius the angle is not drawn, so such a particle uses one number less of the
    // sequence.
    if (!(radius > 0.f))
        return core::vector2df(0.f, 0.f);
    // The angle is 0 to 359, which keeps both lookups inside the table. Radius 10 at 90 degrees
    // gives sines[180] and sines[90], an offset of about (0, 10).
    const u32 angle = random.nextFast() % 360u;
    const f32* sines = getDegreeSines();
    return core::vector2df(radius * sines[angle + 90], radius * sines[angle]);
}

// Takes no number from the generator, and ScaleVariation has no effect on this class.
f32 PointEmitter::drawStartScale(RandomGenerator&) { return getScaleRange().X; }

// ---- RectangleEmitter -----------------------------------------------------------------

const PropertyTable& RectangleEmitter::getClassPropertyTable()
{
    static const PropertyTable table = [] {
        PropertyTable own = PropertyTable::derivedFrom(BaseEmitter::getClassPropertyTable());
        own.add<&RectangleEmitter::xRange>("XRange", NoRange).add<&RectangleEmitter::yRange>("YRange", NoRange);
        addSharedProperties(own);
        return own;
    }();
    return table;
}

core::vector2df RectangleEmitter::drawOffset(RandomGenerator& random)
{
    // The sum the fast draw returns keeps the 18000-multiplier word in its
    // low half.
    const u32 side = random.nextFast() & 3u;
    const f32 outerX = xRange.Y;
    const f32 outerY = yRange.Y;
    core::vector2df offset;
    switch (side) {
    // With XRange (10, 20) and YRange (5, 8) this side gives x from -20 to 20 and y from 5 to 8.
    // The long axis spans the full outer size on every side, so each corner area is covered by two
    // sides.
    case 0:
        offset.X = random.randomFloatRange(-outerX, outerX);
        offset.Y = randomValue(random, yRange);
        break;
    case 1:
        offset.X = randomValue(random, xRange);
        offset.Y = random.randomFloatRange(-outerY, outerY);
        break;
    case 2:
        offset.X = random.randomFloatRange(-outerX, outerX);
        // The bounds run from -min to -max, here -5 to -8. The range formula works with a negative
        // difference too, so they need no swapping.
        offset.Y = random.randomFloatRange(-yRange.X, -yRange.Y);
        break;
    // The mask leaves 0 to 3, so this is side 3; as the default it also covers the switch
    // completely.
    default:
        offset.X = random.randomFloatRange(-xRange.X, -xRange.Y);
        offset.Y = random.randomFloatRange(-outerY, outerY);
        break;
    }
    return offset;
}

f32 RectangleEmitter::drawStartScale(RandomGenerator& random)
{
    const f32 variation = getScaleVariation();
    const f32 least = getScaleRange().X;
    // No number is drawn without a variation, so the draws that follow do not shift.
    if (variation == 0.f)
        return least;
    // A minimum of 1 with a variation of 0.25 gives 0.75 + 0.5 times the random number, a scale
    // between 0.75 and 1.25.
    return least - variation + 2.f * variation * random.randomFloat();
}

} // namespace engine
