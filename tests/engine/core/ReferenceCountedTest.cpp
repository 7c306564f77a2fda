#include "engine/core/ReferenceCounted.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace engine;

namespace {

class Counted : public ReferenceCounted {
public:
    explicit Counted(bool& destroyedFlag) : destroyed(destroyedFlag) {}
    ~Counted() override { destroyed = true; }

private:
    bool& destroyed;
};

// Its storage outlives it, so that one drop too many meets the count the
// last drop left (0) rather than freed memory.
class KeptStorage : public ReferenceCounted {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void*) {}
};

alignas(KeptStorage) unsigned char keptStorage[sizeof(KeptStorage)];

void* KeptStorage::operator new(std::size_t) { return keptStorage; }

} // namespace

TEST(ReferenceCountedDeathTest, OneDropTooManyAssertsInDebugBuilds)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    KeptStorage* object = new KeptStorage;
    ASSERT_TRUE(object->drop()) << "the last reference destroys the object";
    // The sanitizers would stop the call on the destroyed object before drop
    // looks at its count: give the storage a live object's class pointer
    // back (it comes first in the object), keeping the count of 0.
    const KeptStorage donor;
    std::memcpy(keptStorage, static_cast<const void*>(&donor), sizeof(void*));
    EXPECT_DEBUG_DEATH(object->drop(), "drop without a reference") << "a drop too many is caught";
}

TEST(ReferenceCounted, DropDestroysOnlyOnTheLastReference)
{
    bool destroyed = false;
    Counted* object = new Counted(destroyed);
    EXPECT_EQ(object->getReferenceCount(), 1) << "a new object holds its creator's reference";
    object->grab();
    EXPECT_FALSE(object->drop()) << "a drop from count 2 does not destroy";
    EXPECT_EQ(object->getReferenceCount(), 1) << "the drop from 2 leaves count 1";
    EXPECT_FALSE(destroyed) << "the object lives while its count is positive";
    EXPECT_TRUE(object->drop()) << "the drop from count 1 reports the destruction";
    EXPECT_TRUE(destroyed) << "the drop from count 1 destroys the object";
}

TEST(RefPtr, TakesOverCopiesAndAssignsWithoutLeaking)
{
    bool destroyedA = false;
    bool destroyedB = false;
    {
        RefPtr<Counted> a(new Counted(destroyedA));
        EXPECT_EQ(a->getReferenceCount(), 1) << "construction from a raw pointer takes over without a grab";
        RefPtr<Counted> copy(a);
        EXPECT_EQ(a->getReferenceCount(), 2) << "a copy grabs";
        copy = a;
        EXPECT_EQ(a->getReferenceCount(), 2) << "assigning the same object leaves the count unchanged";

        RefPtr<Counted> b(new Counted(destroyedB));
        copy = b;
        EXPECT_EQ(a->getReferenceCount(), 1) << "assignment drops the old target";
        EXPECT_EQ(b->getReferenceCount(), 2) << "assignment grabs the new target";

        RefPtr<Counted> shared = RefPtr<Counted>::share(b.get());
        EXPECT_EQ(b->getReferenceCount(), 3) << "share grabs what someone else holds";
    }
    EXPECT_TRUE(destroyedA) << "the last RefPtr releases its target";
    EXPECT_TRUE(destroyedB) << "the last RefPtr releases its target";
}
