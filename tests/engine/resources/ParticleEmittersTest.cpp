/*
 * Checks the emitters themselves: when they emit, what each particle starts with, and how their
 * properties are read, saved and copied. Most tests build an emitter from property XML, give it a
 * ParticleArray as target and call update with a number of milliseconds, then inspect the
 * particles that were added. Emitters draw from the random generator shared through
 * EngineServices, so tests that predict values restart it first and repeat the same draws on a
 * copy. The order of those draws is therefore part of what is tested. The last tests cover the
 * timer manager that runs an emitter and the factory that creates one by class name.
 */
#include "engine/resources/ParticleEmitters.h"

#include "engine/core/Properties.h"
#include "engine/resources/ParticleEmitterFactory.h"

#include "tests/engine/resources/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;
using enginetest::makeEmitter;
using enginetest::range;

namespace {

// Particles emitted by each of the updates.
std::vector<u32> emittedPerUpdate(BaseEmitter& emitter, ParticleArray& particles, const std::vector<u32>& updates)
{
    // The target must already be set to this same array. Counting by difference works because no
    // particle is removed between the updates.
    std::vector<u32> counts;
    for (u32 ms : updates) {
        const u32 before = particles.getCount();
        emitter.update(ms);
        counts.push_back(particles.getCount() - before);
    }
    return counts;
}

// Whether the two generators are at the same point of their sequences.
bool sameDraws(RandomGenerator a, RandomGenerator b)
{
    // Both generators are passed by value, so these draws advance only the copies and the caller's
    // sequences stay where they were. A single extra draw on one side shifts its sequence and
    // shows up here as a mismatch.
    for (int i = 0; i < 4; ++i) {
        if (a.nextFast() != b.nextFast())
            return false;
    }
    return true;
}

} // namespace

TEST(PointEmitter, EmitsAtTheRateOfItsPPSRangeAndCarriesTheRemainder)
{
    struct Case {
        const char* what;
        f32 pps;
        std::vector<u32> expected;
    };
    // Five equal steps show the remainder being carried. With a period of 50 ms the clock reads
    // 30, then 60 (one emitted, 10 left), 40, 70 (one emitted, 20 left) and 50 (one emitted, 0
    // left), which gives 0, 1, 0, 1, 1.
    const std::vector<u32> updates = {30, 30, 30, 30, 30};
    for (const Case& c : {Case{"20 per second: a period of 50 ms", 20.f, {0, 1, 0, 1, 1}},
                          Case{"0 per second: an endless period", 0.f, {0, 0, 0, 0, 0}},
                          Case{"a negative rate emits nothing either", -20.f, {0, 0, 0, 0, 0}},
                          Case{"100 per second: 3 in every 30 ms", 100.f, {3, 3, 3, 3, 3}}}) {
        enginetest::restartRandomGenerator();
        RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(range("PPSRange", c.pps, c.pps));
        // At most 15 particles are due in a case, so the size of the pool never limits the counts.
        ParticleArray particles(500);
        emitter->setTarget(&particles);
        EXPECT_EQ(emittedPerUpdate(*emitter, particles, updates), c.expected) << c.what;
    }
}

TEST(PointEmitter, DrawsEachParticleFromItsRangesInTheirFixedOrder)
{
    // Each range has its own distinct limits, so a value drawn from the wrong range, or in the
    // wrong order, does not match. PPSRange has equal ends, which makes the number of particles
    // certain.
    RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(
        range("PPSRange", 1000.f, 1000.f) + range("LifeTimeRange", 1000.f, 2000.f) + range("RadiusRange", 5.f, 10.f) +
        range("VelocityXRange", -1.f, 1.f) + range("VelocityYRange", 2.f, 3.f) +
        range("AccelerationXRange", 4.f, 5.f) + range("AccelerationYRange", 6.f, 7.f) +
        range("AngleRange", 0.f, 90.f) + range("AngVelocityRange", 10.f, 20.f) + range("ScaleRange", 2.f, 4.f) +
        range("StartScaleTimeRange", 100.f, 200.f) + "<color Name=\"ColorStart\" Value=\"ff8040c0\" />" +
        "<color Name=\"ColorEnd\" Value=\"00ffffff\" />");
    emitter->setPosition(core::vector2df(100.f, 50.f));
    ParticleArray particles(10);
    emitter->setTarget(&particles);
    // This copy starts at the same point as the shared generator. Anything that drew from the
    // shared one between here and the update would put the two out of step.
    RandomGenerator replay = enginetest::restartRandomGenerator();
    ASSERT_TRUE(emitter->update(2));
    ASSERT_EQ(particles.getCount(), 2u) << "1000 per second: two in 2 ms, the rate drawing nothing";

    for (u32 i = 0; i < 2; ++i) {
        const SParticle& p = particles[i];
        // These three draws must stay in this order: radius, angle, then lifetime. They are kept
        // in variables because drawing again inside an expectation would advance the sequence.
        const f32 radius = replay.randomFloatRange(5.f, 10.f);
        const u32 angle = replay.nextFast() % 360u;
        const u32 lifetime = u32(replay.randomFloatRange(1000.f, 2000.f));
        // The sine table is indexed in degrees, and a cosine is read 90 entries further on. The
        // angle reaches 359, so the table is read up to index 449.
        EXPECT_EQ(p.positionX, 100.f + radius * getDegreeSines()[angle + 90]) << "on the ring, at a whole degree";
        EXPECT_EQ(p.positionY, 50.f + radius * getDegreeSines()[angle]);
        EXPECT_EQ(p.lifetime, lifetime);
        EXPECT_EQ(p.age, 0u);
        EXPECT_EQ(p.velocityX, replay.randomFloatRange(-1.f, 1.f));
        EXPECT_EQ(p.velocityY, replay.randomFloatRange(2.f, 3.f));
        EXPECT_EQ(p.accelerationX, replay.randomFloatRange(4.f, 5.f));
        EXPECT_EQ(p.accelerationY, replay.randomFloatRange(6.f, 7.f));
        EXPECT_EQ(p.angle, replay.randomFloatRange(0.f, 90.f));
        EXPECT_EQ(p.angularVelocity, replay.randomFloatRange(10.f, 20.f));
        EXPECT_EQ(p.angularAcceleration, 0.f);
        EXPECT_EQ(p.startScale, 2.f) << "a point emitter starts at ScaleRange.min";
        EXPECT_EQ(p.scale, 2.f);
        // Drawn once and compared with two fields: growInTime keeps the full time, and growInLeft
        // starts out equal to it.
        const f32 growIn = replay.randomFloatRange(100.f, 200.f);
        EXPECT_EQ(p.growInTime, growIn);
        EXPECT_EQ(p.growInLeft, growIn);
        // The scale grows only after the grow-in, so that time is taken off the lifetime. With a
        // lifetime of 1500 ms and a grow-in of 150 ms, the 2 units from 2 to 4 are spread over
        // 1.35 seconds, about 1.48 per second.
        EXPECT_FLOAT_EQ(p.scaleSpeed, 2.f / ((f32(lifetime) - growIn) * 0.001f)) << "reaches ScaleRange.max at death";
        const f32 seconds = f32(lifetime) * 0.001f;
        // The colour text is alpha, red, green, blue: in ff8040c0 red is 80 hex, or 128, and blue
        // is c0 hex, or 192. The channels of a particle run red, green, blue, alpha, so index 3 is
        // the alpha that fades from 1 to 0.
        EXPECT_FLOAT_EQ(p.color[0], 128.f / 255.f) << "ColorStart in floating channels, red first";
        EXPECT_FLOAT_EQ(p.color[3], 1.f);
        EXPECT_FLOAT_EQ(p.colorSpeed[0], (1.f - 128.f / 255.f) / seconds) << "towards ColorEnd over the lifetime";
        EXPECT_FLOAT_EQ(p.colorSpeed[2], (1.f - 192.f / 255.f) / seconds);
        EXPECT_FLOAT_EQ(p.colorSpeed[3], -1.f / seconds);
    }
    // Catches draws that leave no trace in a particle, such as one made for a range whose ends are
    // equal.
    EXPECT_TRUE(sameDraws(replay, *EngineServices::getInstance()->getRandomGenerator())) << "and nothing else drawn";
}

TEST(PointEmitter, WithoutARadiusEmitsAtThePositionAndDrawsNoAngle)
{
    RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(range("PPSRange", 100.f, 100.f));
    emitter->setPosition(core::vector2df(7.f, -3.f));
    ParticleArray particles(10);
    emitter->setTarget(&particles);
    RandomGenerator replay = enginetest::restartRandomGenerator();
    emitter->update(30);
    ASSERT_EQ(particles.getCount(), 3u);
    for (u32 i = 0; i < 3; ++i) {
        EXPECT_EQ(particles[i].positionX, 7.f);
        EXPECT_EQ(particles[i].positionY, -3.f);
        // Ranges whose ends are equal must not touch the generator. One hidden draw for the first
        // particle would make the lifetime of the second one wrong.
        EXPECT_EQ(particles[i].lifetime, u32(replay.randomFloatRange(2000.f, 3000.f)))
            << "the lifetime is the only draw of a particle with the default ranges";
        EXPECT_EQ(particles[i].growInTime, 0.f);
    }
    EXPECT_TRUE(sameDraws(replay, *EngineServices::getInstance()->getRandomGenerator()));
}

TEST(RectangleEmitter, FillsTheBandBetweenItsInnerAndOuterRectangleOnFourEqualSides)
{
    struct Case {
        const char* what;
        // X is the half-size of the inner rectangle and Y that of the outer one, both measured
        // from the emitter's position. An x of {90, 100} leaves strips 10 units wide at the left
        // and right of a rectangle 200 units wide.
        core::vector2df x, y;
    };
    for (const Case& c : {Case{"no inner rectangle: the whole 200 x 100", {0.f, 100.f}, {0.f, 50.f}},
                          Case{"a frame 10 units wide", {90.f, 100.f}, {40.f, 50.f}}}) {
        enginetest::restartRandomGenerator();
        RefPtr<RectangleEmitter> emitter = makeEmitter<RectangleEmitter>(
            range("PPSRange", 1000.f, 1000.f) + range("XRange", c.x.X, c.x.Y) + range("YRange", c.y.X, c.y.Y) +
            range("ScaleRange", 2.f, 2.f) + "<float Name=\"ScaleVariation\" Value=\"0.5\" />");
        ParticleArray particles(4000);
        emitter->setTarget(&particles);
        // One particle per millisecond fills the pool exactly, enough for the shares of the sides
        // to be compared.
        emitter->update(4000);
        ASSERT_EQ(particles.getCount(), 4000u);
        u32 quarters[4] = {}; // below, right, above, left of the inner rectangle
        bool scalesVary = false;
        for (u32 i = 0; i < particles.getCount(); ++i) {
            const SParticle& p = particles[i];
            ASSERT_LE(std::fabs(p.positionX), c.x.Y) << c.what;
            ASSERT_LE(std::fabs(p.positionY), c.y.Y) << c.what;
            // Being outside the inner rectangle on one axis is enough: a particle at (0, 45) lies
            // in the frame although its x is well inside.
            ASSERT_TRUE(std::fabs(p.positionX) >= c.x.X || std::fabs(p.positionY) >= c.y.X)
                << c.what << ": never inside the inner rectangle";
            ASSERT_GE(p.startScale, 1.5f) << "ScaleRange.min less ScaleVariation at the least";
            ASSERT_LE(p.startScale, 2.5f);
            scalesVary |= p.startScale != particles[0].startScale;
            // The second condition matters when the inner edge is 0, since a coordinate of exactly
            // 0 would otherwise count for two opposite sides. A particle in a corner does count
            // for both sides that meet there, so the four counts can add up to more than 4000.
            if (p.positionY >= c.y.X && p.positionY > 0.f)
                ++quarters[0];
            if (p.positionX >= c.x.X && p.positionX > 0.f)
                ++quarters[1];
            if (p.positionY <= -c.y.X && p.positionY < 0.f)
                ++quarters[2];
            if (p.positionX <= -c.x.X && p.positionX < 0.f)
                ++quarters[3];
        }
        EXPECT_TRUE(scalesVary) << "the start scale varies by ScaleVariation";
        // The bound tells equal sides from an even spread over the area. In the frame the left
        // strip covers 1000 of 5600 square units, so an even spread would put only about 714 of
        // the 4000 particles there, below 800.
        for (u32 side = 0; side < 4; ++side)
            EXPECT_GT(quarters[side], 800u) << c.what << ": every side gets about a quarter, side " << side;
    }
}

TEST(PointEmitter, AFullPoolTakesWhatFitsAndTheTimeIsStillConsumed)
{
    RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(range("PPSRange", 1000.f, 1000.f));
    ParticleArray particles(20);
    // The false result tells the caller that the update did nothing. Time spent without a target
    // must not pile up, or the first update after setTarget would emit all of it at once.
    EXPECT_FALSE(emitter->update(30)) << "without a target nothing is emitted";
    EXPECT_EQ(emitter->getAccumulator(), 0.f) << "and no time is counted";
    emitter->setTarget(&particles);
    EXPECT_TRUE(emitter->update(50));
    EXPECT_EQ(particles.getCount(), 20u) << "50 are due, 20 fit";
    EXPECT_EQ(emitter->getAccumulator(), 0.f) << "the 50 ms are used up";
    // Room is made for ten while only five are due. If the 30 that did not fit had been carried
    // over, the pool would be full again at 20 instead of holding 15.
    particles.truncate(10);
    emitter->update(5);
    EXPECT_EQ(particles.getCount(), 15u) << "no burst of the 30 that did not fit";
}

TEST(PointEmitter, GrowsInOnlyWithinTheLifetime)
{
    struct Case {
        f32 growIn;
        f32 expectedGrowIn;
    };
    // A grow-in must be above zero and shorter than the lifetime, otherwise it is dropped
    // altogether rather than clipped. The case of 400 ms is the limit: kept, it would leave no
    // time for growing and a division by zero.
    for (const Case& c : {Case{500.f, 0.f}, Case{400.f, 0.f}, Case{300.f, 300.f}, Case{-10.f, 0.f}}) {
        RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(
            range("PPSRange", 100.f, 100.f) + range("LifeTimeRange", 400.f, 400.f) +
            range("StartScaleTimeRange", c.growIn, c.growIn) + range("ScaleRange", 1.f, 3.f));
        ParticleArray particles(10);
        emitter->setTarget(&particles);
        emitter->update(10);
        ASSERT_EQ(particles.getCount(), 1u);
        EXPECT_EQ(particles[0].growInTime, c.expectedGrowIn) << "a grow-in of " << c.growIn << " ms in 400 ms";
        // With the grow-in of 300 ms the 2 units of scale have 0.1 seconds left, a speed of 20 per
        // second. In the other cases they have the full 0.4 seconds, a speed of 5.
        EXPECT_FLOAT_EQ(particles[0].scaleSpeed, 2.f / ((400.f - c.expectedGrowIn) * 0.001f));
    }
}

TEST(BaseEmitter, KindsNamesAndTheBaseThatEmitsNothing)
{
    struct Case {
        RefPtr<BaseEmitter> emitter;
        const char* name;
        u32 typeId;
    };
    const Case cases[] = {{RefPtr<BaseEmitter>(new BaseEmitter(ContentId())), "BaseEmitter", EPET_BASE_EMITTER},
                          {RefPtr<BaseEmitter>(new PointEmitter(ContentId())), "PointEmitter", EPET_POINT_EMITTER},
                          {RefPtr<BaseEmitter>(new RectangleEmitter(ContentId())), "RectangleEmitter",
                           EPET_RECTANGLE_EMITTER}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.emitter->getClassName(), core::stringc(c.name));
        EXPECT_EQ(c.emitter->getClassNameW(), core::stringw(c.name));
        EXPECT_EQ(c.emitter->getTypeId(), c.typeId);
        // An emitter is a kind of its own id and of 0, the id of the base. The point and rectangle
        // emitters are not kinds of each other.
        for (u32 id = 0; id < 3; ++id)
            EXPECT_EQ(c.emitter->isKindOf(id), id == c.typeId || (id == 0 && c.typeId != 0))
                << c.name << " is a kind of " << id;
        EXPECT_EQ(c.emitter->getContentType(), u32(ECT_PARTICLE_EMITTER));
        EXPECT_EQ(c.emitter->getContentFlags(), u32(ECFL_COPIED)) << "nodes run copies of the cached emitters";
        EXPECT_EQ(c.emitter->getInterval(), 30u);
    }
    ParticleArray particles(10);
    cases[0].emitter->setTarget(&particles);
    // The result is true even though no particle is added, so it tells that the update ran, not
    // that anything was emitted.
    EXPECT_TRUE(cases[0].emitter->update(1000));
    EXPECT_EQ(particles.getCount(), 0u) << "the base emitter emits nothing";
}

TEST(PointEmitter, ReadsPersistedNamesAndTakesWrongKindsAsZero)
{
    // The input mixes three situations: a persisted name next to the reflected name of the same
    // property, values stored under the right name but with the wrong kind, and properties left
    // out.
    RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(
        "<string Name=\"Name\" Value=\"Sparks\" />" + range("AccelerationXRange", 1.f, 2.f) +
        range("AccelXRange", 8.f, 9.f) + "<float Name=\"RadiusRange\" Value=\"3\" />" +
        "<string Name=\"ColorStart\" Value=\"ff00ff00\" />" + "<color Name=\"ColorVariation\" Value=\"ff000000\" />" +
        range("PPSRange", 5.f, 6.f));
    EXPECT_EQ(emitter->getName(), core::stringc("Sparks"));
    EXPECT_EQ(emitter->getPPSRange(), core::vector2df(5.f, 6.f));
    EXPECT_EQ(emitter->getLifeTimeRange(), core::vector2df(2000.f, 3000.f)) << "absent: the default stays";
    EXPECT_EQ(emitter->getAccelXRange(), core::vector2df(1.f, 2.f))
        << "read as AccelerationXRange, not under its reflected name";
    // A value of the wrong kind is not treated like an absent one: it replaces the default with
    // zero, where a missing property leaves the default alone.
    EXPECT_EQ(emitter->getRadiusRange(), core::vector2df(0.f, 0.f)) << "a range of another kind reads as (0, 0)";
    EXPECT_EQ(emitter->getColorStart().color, 0u) << "a colour of another kind reads as 0";
    EXPECT_EQ(emitter->getColorVariation(), 0.f) << "a float of another kind reads as 0";

    const PropertyTable& table = emitter->getPropertyTable();
    // The table uses the reflected names, AccelXRange and AccelYRange, where the XML has
    // AccelerationXRange and AccelerationYRange. Position matters too, since saving follows the
    // order of the table.
    const char* const names[] = {"Name",          "PPSRange",         "LifeTimeRange",   "RadiusRange",
                                 "VelocityXRange", "VelocityYRange",  "AccelXRange",     "AccelYRange",
                                 "AngleRange",     "AngVelocityRange", "ColorStart",     "ColorEnd",
                                 "ColorVariation", "ScaleRange",       "ScaleVariation", "StartScaleTimeRange"};
    ASSERT_EQ(table.size(), 16u);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(table[i].name, core::stringc(names[i])) << "entry " << i;
    const PropertyTable& rectangle = RectangleEmitter::getClassPropertyTable();
    // The rectangle has XRange and YRange where the point emitter has its single RadiusRange,
    // hence 17 entries instead of 16, with the later ones moved down by one.
    ASSERT_EQ(rectangle.size(), 17u);
    EXPECT_EQ(rectangle[3].name, core::stringc("XRange"));
    EXPECT_EQ(rectangle[4].name, core::stringc("YRange"));
    EXPECT_EQ(rectangle[5].name, core::stringc("VelocityXRange"));

    RefPtr<CPropertyData> value;
    // Setting by name goes through the table, so here the reflected name works, while the loader
    // above passed over AccelXRange.
    emitter->setProperty("AccelYRange", CPropertyDataVector2d::create(value, core::vector2df(3.f, 4.f)));
    EXPECT_EQ(emitter->getAccelYRange(), core::vector2df(3.f, 4.f)) << "the reflected name sets it";
}

TEST(RectangleEmitter, SavesWhatDiffersFromTheDefaultsAndReadsItBack)
{
    const std::string properties = "<string Name=\"Name\" Value=\"Rain\" />" + range("LifeTimeRange", 100.f, 200.f) +
                                   range("XRange", 0.f, 512.f) + range("AccelerationYRange", 20.f, 40.f) +
                                   "<color Name=\"ColorEnd\" Value=\"80ffffff\" />" +
                                   "<float Name=\"ScaleVariation\" Value=\"0.25\" />";
    RefPtr<RectangleEmitter> emitter = makeEmitter<RectangleEmitter>(properties);
    RefPtr<Properties> saved(new Properties());
    emitter->saveProperties(saved.get());
    const char* const expected[] = {"Name", "LifeTimeRange", "XRange", "AccelerationYRange", "ColorEnd",
                                    "ScaleVariation"};
    // The properties still at their defaults are left out, so a changed default also changes what
    // older saved data means when it is read.
    ASSERT_EQ(saved->getCount(), 6u) << "only values that differ from the defaults";
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ(saved->getNameAt(i), core::stringc(expected[i])) << "under the persisted names, in table order";

    // Reading into a new emitter, not the one that was saved, makes sure the values come from the
    // saved properties. What was left out is filled by the defaults of the constructor.
    RefPtr<RectangleEmitter> back(new RectangleEmitter(ContentId()));
    back->loadProperties(saved.get());
    EXPECT_EQ(back->getName(), core::stringc("Rain"));
    EXPECT_EQ(back->getXRange(), core::vector2df(0.f, 512.f));
    EXPECT_EQ(back->getAccelYRange(), core::vector2df(20.f, 40.f));
    EXPECT_EQ(back->getColorEnd().color, 0x80FFFFFFu);
    EXPECT_EQ(back->getScaleVariation(), 0.25f);
    EXPECT_EQ(back->getLifeTimeRange(), core::vector2df(100.f, 200.f));
}

TEST(PointEmitter, AnInstanceCopiesThePropertiesButNotTheRunningState)
{
    ContentId key;
    key.nameId = 3;
    RefPtr<PointEmitter> prototype = makeEmitter<PointEmitter>(
        "<string Name=\"Name\" Value=\"Dust\" />" + range("RadiusRange", 1.f, 2.f) +
            range("ScaleRange", 0.5f, 0.25f) + range("PPSRange", 100.f, 100.f),
        key);
    ParticleArray particles(10);
    prototype->setTarget(&particles);
    prototype->setPosition(core::vector2df(5.f, 5.f));
    // 25 ms at a period of 10 ms emit two particles and leave 5 ms on the clock, so the copy has a
    // running state it could wrongly take over.
    prototype->update(25);
    ASSERT_NE(prototype->getAccumulator(), 0.f);

    RefPtr<IContent> content(prototype->createInstance());
    PointEmitter* copy = dynamic_cast<PointEmitter*>(content.get());
    ASSERT_TRUE(copy) << "an emitter of the same class";
    EXPECT_EQ(copy->getContentId().nameId, 3) << "with the same content key";
    EXPECT_EQ(copy->getName(), core::stringc("Dust"));
    EXPECT_EQ(copy->getRadiusRange(), core::vector2df(1.f, 2.f));
    // The minimum is above the maximum here, and the copy keeps the two as they are, without
    // sorting them.
    EXPECT_EQ(copy->getScaleRange(), core::vector2df(0.5f, 0.25f));
    EXPECT_EQ(copy->getTarget(), nullptr) << "the target is not copied";
    EXPECT_EQ(copy->getPosition(), core::vector2df(0.f, 0.f)) << "nor the position";
    EXPECT_EQ(copy->getAccumulator(), 0.f) << "nor the emission clock";

    RefPtr<RectangleEmitter> other(new RectangleEmitter(ContentId()));
    // The source is a point emitter and the receiver a rectangle emitter, so only what both share
    // through BaseEmitter is taken. ScaleRange is not part of that and keeps its default of (1, 1)
    // instead of the 0.5 and 0.25 of the source.
    other->copyFrom(copy);
    EXPECT_EQ(other->getName(), core::stringc("Dust")) << "another class takes the base part only";
    EXPECT_EQ(other->getScaleRange(), core::vector2df(1.f, 1.f));
}

TEST(BaseEmitter, RunsOnTheTimerManagerItIsStartedOnUntilStopped)
{
    RefPtr<TimerManager> timers(new TimerManager());
    RefPtr<PointEmitter> emitter = makeEmitter<PointEmitter>(range("PPSRange", 100.f, 100.f));
    ParticleArray particles(10);
    emitter->setTarget(&particles);
    emitter->start(timers.get());
    EXPECT_EQ(emitter->getTimerManager(), timers.get());
    // No direct call to update is made in this test. The 30 ms match the emitter's interval, so it
    // runs once and emits three particles at 10 ms each.
    timers->update(30);
    EXPECT_EQ(particles.getCount(), 3u) << "the timer manager runs it every 30 ms";
    emitter->stop();
    // Stopping also clears the link to the manager. The target stays set, so the unchanged count
    // below comes from the emitter no longer being run.
    EXPECT_EQ(emitter->getTimerManager(), nullptr);
    timers->update(30);
    EXPECT_EQ(particles.getCount(), 3u) << "a stopped emitter is not run";
}

TEST(ParticleEmitterFactory, CreatesTheEmitterClassesByNameAndKeepsTheFirstCreator)
{
    ParticleEmitterFactory* factory = EngineServices::getInstance()->getParticleEmitterFactory();
    ASSERT_TRUE(factory) << "the library's registration list hands the hub its factory";
    EXPECT_EQ(getParticleEmitterFactory(), factory);
    ContentId key;
    key.nameId = 9;
    RefPtr<BaseEmitter> point(factory->create(L"PointEmitter", key));
    RefPtr<BaseEmitter> rectangle(factory->create(L"RectangleEmitter", key));
    ASSERT_TRUE(point && rectangle);
    EXPECT_EQ(point->getTypeId(), u32(EPET_POINT_EMITTER));
    EXPECT_EQ(rectangle->getTypeId(), u32(EPET_RECTANGLE_EMITTER));
    EXPECT_EQ(point->getContentId().nameId, 9);
    // A count of one means that this pointer is the only holder and that the factory keeps no
    // reference to what it creates.
    EXPECT_EQ(point->getReferenceCount(), 1);
    // A name that is not registered gives null, not a base emitter, so callers have to check the
    // result or supply a fallback themselves.
    EXPECT_FALSE(RefPtr<BaseEmitter>(factory->create(L"BaseEmitter", key))) << "the base is not registered";
    EXPECT_FALSE(RefPtr<BaseEmitter>(factory->create(L"pointemitter", key))) << "names are case-sensitive";

    // The second creator makes another class on purpose of the check: had it replaced the first,
    // the type id below would be that of a rectangle emitter. The factory is the shared one, so a
    // replacement would also reach later users in the same process.
    factory->registerEmitterClass(L"PointEmitter",
                                  [](const ContentId& id) -> BaseEmitter* { return new RectangleEmitter(id); });
    EXPECT_EQ(RefPtr<BaseEmitter>(factory->create(L"PointEmitter", key))->getTypeId(), u32(EPET_POINT_EMITTER))
        << "a second registration of a name changes nothing";
}
