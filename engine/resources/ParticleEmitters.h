#pragma once
// Particle emitters: the objects that fill a particle system node's pool
// with new particles at a randomly varying rate, each particle's start
// values drawn from configured ranges.
//
// - SParticle: one particle record; ParticleArray: a pool of them whose
//   room is allocated once (live records first, in no particular order).
// - BaseEmitter ("BaseEmitter", type id 0): name, position, rate and
//   lifetime; emits nothing.
// - PointEmitter ("PointEmitter", 1): particles on a ring around the
//   position ("RadiusRange").
// - RectangleEmitter ("RectangleEmitter", 2): particles in the band
//   between an inner and an outer rectangle around the position ("XRange",
//   "YRange": inner half-size min, outer half-size max), each of the four
//   sides equally likely; its start scale varies by "ScaleVariation".
//
// Ranges are (min, max) pairs held in 2-D vectors. A random value of a
// range is min + (max - min) x u with u the services hub's fast uniform
// float; no number is drawn when max - min is 0. The draws of one particle
// come in a fixed order (see RangedEmitter::emitParticle), so a seeded
// generator gives the same particles in every run. Times are milliseconds,
// speeds per second, angles degrees, colours 32-bit ARGB.
//
// Faces: a reflected object (property table, class name, type id); a
// content item of type "pemt", copied (particle collections publish named
// prototypes in the content cache, and a node runs its own instance made
// by createInstance); an updatable object with a 30 ms interval (start
// joins a timer manager, stop leaves it, and so does a destroyed emitter);
// and a Properties serializer (the persisted names differ from the
// reflected ones for the accelerations: "AccelerationXRange" and
// "AccelerationYRange" against "AccelXRange" and "AccelYRange").
//
// The target particle array belongs to the node that runs the emitter and
// is not owned; the node clears it before it lets the emitter go. Main
// thread only.

#include "engine/core/ClassIdentity.h"
#include "engine/core/IPropertiesSerializable.h"
#include "engine/core/PropertyTable.h"
#include "engine/core/TimerManager.h"
#include "engine/resources/IContent.h"

#include <memory>

namespace engine {

class Properties;
class RandomGenerator;
class XmlReader;

// One particle: 24 four-byte words.
struct SParticle {
    f32 positionX;
    f32 positionY;
    f32 velocityX;
    f32 velocityY;
    f32 accelerationX;
    f32 accelerationY;
    f32 angle;
    f32 angularVelocity;
    f32 angularAcceleration;
    f32 scale;
    f32 startScale;
    // Milliseconds of the grow-in from nothing to the start scale.
    f32 growInLeft;
    f32 growInTime;
    f32 scaleSpeed;
    // Red, green, blue, alpha from 0 to 1, and their change per second.
    f32 color[4];
    f32 colorSpeed[4];
    u32 age;
    u32 lifetime;
};

static_assert(sizeof(SParticle) == 96, "a particle record is 24 words");

// Moves a particle on by elapsedMs: it ages, moves, turns and fades, and
// grows in from nothing to its start scale or, once grown in, grows at its
// speed. Whether it outlived its lifetime is the caller's test.
inline void advanceParticle(SParticle& p, u32 elapsedMs)
{
    const f32 s = f32(elapsedMs) * 0.001f;
    p.age += elapsedMs;
    p.velocityX += s * p.accelerationX;
    p.velocityY += s * p.accelerationY;
    p.positionX += s * p.velocityX;
    p.positionY += s * p.velocityY;
    p.angularVelocity += s * p.angularAcceleration;
    p.angle += s * p.angularVelocity;
    for (u32 c = 0; c < 4; ++c)
        p.color[c] += s * p.colorSpeed[c];
    if (p.growInLeft > 0.f && p.growInTime > 0.f) {
        p.scale = (1.f - p.growInLeft / p.growInTime) * p.startScale;
        p.growInLeft -= f32(elapsedMs);
        if (p.growInLeft <= 0.f)
            p.scale = p.startScale;
    } else {
        p.scale += s * p.scaleSpeed;
    }
}

// A pool of particle records with a fixed capacity, allocated once.
class ParticleArray {
public:
    explicit ParticleArray(u32 capacity);
    ParticleArray(const ParticleArray&) = delete;
    ParticleArray& operator=(const ParticleArray&) = delete;

    u32 getCount() const { return count; }
    u32 getCapacity() const { return capacity; }
    u32 getRoom() const { return capacity - count; }
    SParticle* getRecords() { return records.get(); }
    const SParticle* getRecords() const { return records.get(); }
    SParticle& operator[](u32 index) { return records[index]; }
    const SParticle& operator[](u32 index) const { return records[index]; }

    // Makes n more records live (at most the room) and returns the first of
    // them; their contents are the caller's to fill.
    SParticle* append(u32 n);
    // Keeps the first n records (n at most the count).
    void truncate(u32 n) { count = n < count ? n : count; }
    void clear() { count = 0; }

private:
    std::unique_ptr<SParticle[]> records;
    u32 capacity;
    u32 count = 0;
};

// Sines of whole degrees from 0 to 449, so that the cosine of a is entry
// a + 90 for a from 0 to 359.
const f32* getDegreeSines();

// The type ids of the emitter classes.
enum EParticleEmitterTypeId : u32 {
    EPET_BASE_EMITTER = 0,
    EPET_POINT_EMITTER = 1,
    EPET_RECTANGLE_EMITTER = 2,
};

class BaseEmitter : public PropertyObject, public IContent, public IUpdatable, public IPropertiesSerializable {
public:
    static constexpr u32 TYPE_ID = EPET_BASE_EMITTER;

    explicit BaseEmitter(const ContentId& key);
    ~BaseEmitter() override;
    BaseEmitter(const BaseEmitter&) = delete;
    BaseEmitter& operator=(const BaseEmitter&) = delete;

    // ---- The emitter's own slots, in order ------------------------------
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    virtual const core::stringc& getClassName() const;
    virtual const core::stringw& getClassNameW() const;
    virtual u32 getTypeId() const { return TYPE_ID; }
    // True for the class's own id; the two emitter kinds also for 0.
    virtual bool isKindOf(u32 typeId) const { return typeId == TYPE_ID; }
    // Becomes an updatable of the manager, leaving the one it was in.
    virtual void start(ITimerManager* manager);
    virtual void stop();
    // Name, rate and lifetime.
    virtual void copyBaseFrom(const BaseEmitter* other);
    // Every property of an emitter of the same class (only the base's of
    // another); never the position, the target or the emission clock.
    virtual void copyFrom(const BaseEmitter* other);

    // ---- Serializer, content and updatable faces -------------------------
    // Every property of the table that differs from its default ("Name"
    // when not empty), in table order: the base's, the shape's, then the
    // shared ones.
    void saveProperties(Properties* properties) override;
    void loadProperties(Properties* properties) override;
    u32 getContentType() const override { return ECT_PARTICLE_EMITTER; }
    // A new emitter of the same class and content key with the same
    // properties, for the caller.
    IContent* createInstance() override;
    // Emits the particles due after elapsedMs; false without a target.
    bool update(u32 elapsedMs) override;

    // Reads the "ParticleEmitter" element the reader stands on up to its
    // end tag: each "Properties" element inside is applied with
    // loadProperties. An element written empty holds nothing.
    void loadXml(XmlReader* reader);

    const core::stringc& getName() const { return name; }
    void setName(const core::stringc& value) { name = value; }
    // The emission centre, in the coordinates of the target's owner.
    const core::vector2df& getPosition() const { return position; }
    void setPosition(const core::vector2df& value) { position = value; }
    ParticleArray* getTarget() const { return target; }
    void setTarget(ParticleArray* particles) { target = particles; }
    const core::vector2df& getPPSRange() const { return ppsRange; }
    const core::vector2df& getLifeTimeRange() const { return lifeTimeRange; }

    static const PropertyTable& getClassPropertyTable();

protected:
    // A new emitter of this class and content key, for createInstance.
    virtual BaseEmitter* createEmpty() const { return new BaseEmitter(contentId); }

private:
    core::stringc name;
    core::vector2df position;
    core::vector2df ppsRange;
    core::vector2df lifeTimeRange;
    ParticleArray* target = nullptr;
};

// What the point and rectangle emitters share: the ranges of a particle's
// motion, colour and size, and the emission clock. The two classes differ
// in where a particle starts and in how its start scale is drawn.
class RangedEmitter : public BaseEmitter {
public:
    bool update(u32 elapsedMs) override;

    const core::vector2df& getVelocityXRange() const { return velocityXRange; }
    const core::vector2df& getVelocityYRange() const { return velocityYRange; }
    const core::vector2df& getAccelXRange() const { return accelXRange; }
    const core::vector2df& getAccelYRange() const { return accelYRange; }
    const core::vector2df& getAngleRange() const { return angleRange; }
    const core::vector2df& getAngVelocityRange() const { return angVelocityRange; }
    video::SColor getColorStart() const { return colorStart; }
    video::SColor getColorEnd() const { return colorEnd; }
    f32 getColorVariation() const { return colorVariation; }
    const core::vector2df& getScaleRange() const { return scaleRange; }
    f32 getScaleVariation() const { return scaleVariation; }
    const core::vector2df& getStartScaleTimeRange() const { return startScaleTimeRange; }
    // Emission time not yet turned into particles, in ms.
    f32 getAccumulator() const { return accumulator; }

protected:
    explicit RangedEmitter(const ContentId& key) : BaseEmitter(key) {}

    // The offset of a new particle from the position (the first draws).
    virtual core::vector2df drawOffset(RandomGenerator& random) = 0;
    // The start scale of a new particle.
    virtual f32 drawStartScale(RandomGenerator& random) = 0;

    // The shared properties after the class's own, as the tables list them.
    static PropertyTable& addSharedProperties(PropertyTable& table);

private:
    // Fills one new record, the random picks in their fixed order.
    void emitParticle(RandomGenerator& random, SParticle& particle);

    core::vector2df velocityXRange;
    core::vector2df velocityYRange;
    core::vector2df accelXRange;
    core::vector2df accelYRange;
    core::vector2df angleRange;
    core::vector2df angVelocityRange;
    video::SColor colorStart{0xFFFFFFFF};
    video::SColor colorEnd{0xFFFFFFFF};
    f32 colorVariation = 0.f;
    core::vector2df scaleRange{1.f, 1.f};
    f32 scaleVariation = 0.f;
    core::vector2df startScaleTimeRange;
    f32 accumulator = 0.f;
};

class PointEmitter : public ClassIdentity<PointEmitter, RangedEmitter> {
public:
    static constexpr u32 TYPE_ID = EPET_POINT_EMITTER;
    static constexpr char CLASS_NAME[] = "PointEmitter";

    explicit PointEmitter(const ContentId& key) : ClassIdentity(key) {}

    const core::vector2df& getRadiusRange() const { return radiusRange; }

    static const PropertyTable& getClassPropertyTable();

protected:
    BaseEmitter* createEmpty() const override { return new PointEmitter(contentId); }
    // A radius r; when r > 0 a whole-degree angle from the fast generator's
    // next draw, modulo 360, and the point on that ring.
    core::vector2df drawOffset(RandomGenerator& random) override;
    // ScaleRange.min.
    f32 drawStartScale(RandomGenerator& random) override;

private:
    core::vector2df radiusRange;
};

// Not a kind of PointEmitter.
class RectangleEmitter : public ClassIdentity<RectangleEmitter, RangedEmitter> {
public:
    static constexpr u32 TYPE_ID = EPET_RECTANGLE_EMITTER;
    static constexpr char CLASS_NAME[] = "RectangleEmitter";

    explicit RectangleEmitter(const ContentId& key) : ClassIdentity(key) {}

    const core::vector2df& getXRange() const { return xRange; }
    const core::vector2df& getYRange() const { return yRange; }

    static const PropertyTable& getClassPropertyTable();

protected:
    BaseEmitter* createEmpty() const override { return new RectangleEmitter(contentId); }
    // One draw of the fast generator picks the side by its two lowest bits
    // (those of the 18000-multiplier word): 0 below, 1 right, 2 above,
    // 3 left; then x and y within that side's band.
    core::vector2df drawOffset(RandomGenerator& random) override;
    // ScaleRange.min varied by up to ScaleVariation either way.
    f32 drawStartScale(RandomGenerator& random) override;

private:
    core::vector2df xRange;
    core::vector2df yRange;
};

} // namespace engine
