/*
 * Checks how particle emitters get from XML into the content manager's cache and back out as
 * copies. The tests build their own ContentSetup, give it XML text under a made-up path, then look
 * emitters up by name or request them through getContent. A collection publishes its emitters as
 * prototypes while it is read, so the order of loading decides which emitter a name stands for.
 * Standalone emitter files take another path: there an unknown Type falls back to the base emitter
 * and is logged, while a collection skips it silently.
 */
#include "engine/resources/ParticleCollection.h"

#include "engine/resources/ParticleEmitters.h"

#include "tests/engine/resources/ParticleTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using enginetest::collectionXml;
using enginetest::ContentSetup;
using enginetest::emitterXml;
using enginetest::LogCapture;
using enginetest::range;

namespace {

// The name goes in as an ordinary string property ahead of the others, so an emitter gets its
// lookup name from its properties. An empty type is passed on as it is, which gives the case of an
// emitter without a Type.
std::string named(const char* type, const char* name, const std::string& more = "")
{
    return emitterXml(type, std::string("<string Name=\"Name\" Value=\"") + name + "\" />" + more);
}

// The cached prototype of that name, lent; null when none is cached.
BaseEmitter* cachedEmitter(ContentSetup& setup, const wchar_t* name)
{
    ContentId key;
    key.set(setup.manager.get(), name);
    // The cast of a null pointer is null, so a name that is not cached and content of another
    // class give the same answer.
    return dynamic_cast<BaseEmitter*>(setup.manager->findCached(ECT_PARTICLE_EMITTER, key));
}

} // namespace

TEST(ParticleCollection, PublishesItsNamedEmittersWhileItLives)
{
    ContentSetup setup;
    RefPtr<ParticleCollection> collection = enginetest::loadCollection(
        setup, "scenes/ParticleCollection.xml",
        collectionXml(named("PointEmitter", "Sparks", range("RadiusRange", 3.f, 4.f)) +
                      named("RectangleEmitter", "Rain") + named("PointEmitter", "Smoke")));
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->getEmitterCount(), 3u);
    EXPECT_EQ(setup.manager->getCachedCount(ECT_PARTICLE_COLLECTION), 0u) << "a collection is never cached";
    for (const wchar_t* name : {L"Sparks", L"Rain", L"Smoke"})
        EXPECT_TRUE(cachedEmitter(setup, name)) << "findable by name as pemt content";
    // The same object, not an equal one: the cache and the collection share the prototype.
    EXPECT_EQ(cachedEmitter(setup, L"Sparks"), collection->findEmitter("Sparks"));
    EXPECT_EQ(cachedEmitter(setup, L"Rain")->getTypeId(), u32(EPET_RECTANGLE_EMITTER)) << "made by its Type";

    RefPtr<IContent> copy(setup.manager->getContent(ECT_PARTICLE_EMITTER, L"Sparks", false));
    PointEmitter* sparks = dynamic_cast<PointEmitter*>(copy.get());
    ASSERT_TRUE(sparks) << "a request by name gets a copy of the prototype";
    // The cast brings both pointers to one type for the comparison. Equal pointers would mean that
    // a caller's changes reach the prototype.
    EXPECT_NE(static_cast<BaseEmitter*>(sparks), cachedEmitter(setup, L"Sparks"));
    EXPECT_EQ(sparks->getRadiusRange(), core::vector2df(3.f, 4.f));

    // The collection has to go before releaseUnused, because its hold keeps the emitters in use.
    // Smoke was not requested by name, so no copy or other holder is involved.
    collection.reset();
    setup.manager->releaseUnused();
    EXPECT_FALSE(cachedEmitter(setup, L"Smoke")) << "gone with the collection once nothing else holds it";
}

TEST(ParticleCollection, SkipsWhatItCannotKeepAndReadsOn)
{
    ContentSetup setup;
    LogCapture log;
    RefPtr<ParticleCollection> collection = enginetest::loadCollection(
        setup, "fx.xml",
        collectionXml(named("SpiralEmitter", "Unknown") + named("", "Untyped") + emitterXml("PointEmitter", "") +
                      "<ParticleEmitter Type=\"RectangleEmitter\" />" + named("PointEmitter", "Kept") +
                      named("RectangleEmitter", "Kept") + "<Other><ParticleEmitter Type=\"PointEmitter\" /></Other>" +
                      named("PointEmitter", "Last")));
    ASSERT_TRUE(collection);
    // Of the eight emitter elements two remain: one has an unknown Type, one an empty Type, two
    // have no name, one repeats Kept, and one is nested in another element.
    EXPECT_EQ(collection->getEmitterCount(), 2u) << "Kept and Last";
    EXPECT_FALSE(cachedEmitter(setup, L"Unknown")) << "a class the factory does not know";
    EXPECT_FALSE(cachedEmitter(setup, L"Untyped")) << "no Type";
    ASSERT_TRUE(cachedEmitter(setup, L"Kept"));
    // The two emitters named Kept differ in class, so the type id tells which of them was stored.
    EXPECT_EQ(cachedEmitter(setup, L"Kept")->getTypeId(), u32(EPET_POINT_EMITTER))
        << "an emitter written as an empty element holds nothing and takes nothing of the next one; the first of a "
           "name stays";
    EXPECT_TRUE(cachedEmitter(setup, L"Last"));
    EXPECT_EQ(log.text(), "") << "none of it is reported";
}

TEST(ParticleCollection, ASecondReadingLeavesTheFirstEmittersInTheCache)
{
    ContentSetup setup;
    const std::string first = collectionXml(named("PointEmitter", "Glow", range("PPSRange", 1.f, 1.f)));
    RefPtr<ParticleCollection> one = enginetest::loadCollection(setup, "a.xml", first);
    // Taken before the second load, so the comparison below shows whether the cache entry was
    // replaced.
    BaseEmitter* glow = cachedEmitter(setup, L"Glow");
    RefPtr<ParticleCollection> two = enginetest::loadCollection(
        setup, "b.xml", collectionXml(named("PointEmitter", "Glow", range("PPSRange", 2.f, 2.f))));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(cachedEmitter(setup, L"Glow"), glow) << "the cached name keeps its first emitter";
    EXPECT_EQ(cachedEmitter(setup, L"Glow")->getPPSRange(), core::vector2df(1.f, 1.f));
    EXPECT_NE(two->findEmitter("Glow"), glow) << "the second collection keeps its own, uncached";

    RefPtr<ParticleCollection> again = enginetest::loadCollection(setup, "a.xml", first);
    // The first collection is still held here, so its address cannot have been reused and
    // different pointers do mean different objects.
    EXPECT_NE(again.get(), one.get()) << "every request reads the file anew";

    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    ParticleCollection unowned{ContentId()};
    enginetest::TextReader reader(first);
    unowned.loadXml(reader.get());
    EXPECT_EQ(unowned.getEmitterCount(), 0u) << "without a content manager nothing is read";
}

TEST(CParticleEmitterProcessor, MakesAStandaloneEmitterByItsType)
{
    ContentSetup setup;
    setup.files->addFile("fx/Spark.pemt",
                         named("PointEmitter", "Spark", range("PPSRange", 100.f, 100.f) + range("RadiusRange", 2.f, 2.f)));
    setup.files->addFile("fx/Odd.pemt", named("SpiralEmitter", "Odd", range("PPSRange", 100.f, 100.f)));
    setup.files->addFile("fx/Empty.pemt", "<Nothing />");

    RefPtr<IContent> spark(setup.manager->getContent(ECT_PARTICLE_EMITTER, L"fx/Spark.pemt", false));
    PointEmitter* point = dynamic_cast<PointEmitter*>(spark.get());
    ASSERT_TRUE(point) << "a point emitter, not the base that emits nothing";
    EXPECT_EQ(point->getRadiusRange(), core::vector2df(2.f, 2.f));
    ParticleArray particles(10);
    point->setTarget(&particles);
    // At 100 per second the period is 10 ms, so 30 ms give three particles. A base emitter would
    // leave the array empty.
    point->update(30);
    EXPECT_EQ(particles.getCount(), 3u) << "and it emits";

    LogCapture log;
    // Unlike in a collection, the caller asked for this one file, and gets a base emitter plus a
    // log line naming both the type and the path.
    RefPtr<IContent> odd(setup.manager->getContent(ECT_PARTICLE_EMITTER, L"fx/Odd.pemt", false));
    BaseEmitter* base = dynamic_cast<BaseEmitter*>(odd.get());
    ASSERT_TRUE(base) << "an unknown Type still gives an emitter";
    EXPECT_EQ(base->getTypeId(), u32(EPET_BASE_EMITTER));
    EXPECT_EQ(base->getName(), core::stringc("Odd")) << "with the file's properties";
    EXPECT_TRUE(log.contains("SpiralEmitter") && log.contains("fx/Odd.pemt")) << log.text();

    RefPtr<IContent> empty(setup.manager->getContent(ECT_PARTICLE_EMITTER, L"fx/Empty.pemt", false));
    ASSERT_TRUE(dynamic_cast<BaseEmitter*>(empty.get())) << "a file without the element: an emitter holding nothing";
}

TEST(CParticleEmitterProcessor, NeitherParticleFormatIsSaved)
{
    ContentSetup setup;
    RefPtr<ParticleCollection> collection(new ParticleCollection(ContentId()));
    RefPtr<PointEmitter> emitter(new PointEmitter(ContentId()));
    LogCapture log;
    // The refusal shows twice, as a false result for the caller and as a warning with the target
    // path. The collection is empty and the emitter has only defaults, so no particular content is
    // needed to trigger it.
    EXPECT_FALSE(setup.manager->saveContent(ECT_PARTICLE_COLLECTION, collection.get(), L"out/c.xml", nullptr));
    EXPECT_FALSE(setup.manager->saveContent(ECT_PARTICLE_EMITTER, emitter.get(), L"out/e.pemt", nullptr));
    EXPECT_TRUE(log.contains("WRN: Particle collection can't be saved: out/c.xml")) << log.text();
    EXPECT_TRUE(log.contains("WRN: Particle emitter can't be saved: out/e.pemt")) << log.text();
}
