#include "engine/core/EngineServices.h"

#include "engine/core/NodeFactory.h"
#include "engine/core/RandomGenerator.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(EngineServices, BuildsOnceAndOwnsItsMembers)
{
    EngineServices* hub = EngineServices::getInstance();
    ASSERT_NE(hub, nullptr) << "the first call builds the hub";
    EXPECT_EQ(EngineServices::getInstance(), hub) << "later calls return the same hub";
    EXPECT_EQ(EngineServices::getExistingInstance(), hub) << "the static pointer is set once the hub is built";

    ASSERT_NE(hub->getRandomGenerator(), nullptr) << "the hub creates the random generator";
    EXPECT_EQ(hub->getRandomGenerator()->getReferenceCount(), 1) << "the hub holds the only reference to its generator";
    ASSERT_NE(hub->getNodeFactory(), nullptr) << "the hub creates the node factory";
    EXPECT_EQ(hub->getNodeFactory()->getReferenceCount(), 1) << "the hub holds the only reference to its factory";
    EXPECT_EQ(hub->getSoundDecoderRegistry(), nullptr)
        << "a program of the core alone has no sound decoders: their library hands the hub its registry";
}

TEST(EngineServices, DestructionDropsMembersAndOutsideHoldersKeepThemAlive)
{
    EngineServices* hub = EngineServices::getInstance();
    RefPtr<RandomGenerator> kept = RefPtr<RandomGenerator>::share(hub->getRandomGenerator());
    RefPtr<NodeFactory> keptFactory = RefPtr<NodeFactory>::share(hub->getNodeFactory());
    kept->next();

    EngineServices::destroyInstance();
    EXPECT_EQ(EngineServices::getExistingInstance(), nullptr) << "destruction clears the static pointer";
    EXPECT_EQ(kept->getReferenceCount(), 1) << "the hub dropped its reference to the generator";
    EXPECT_EQ(keptFactory->getReferenceCount(), 1) << "the hub dropped its reference to the factory";
    kept->next(); // still alive for its holder
    EngineServices::destroyInstance(); // a second call finds nothing to do

    EngineServices* rebuilt = EngineServices::getInstance();
    ASSERT_NE(rebuilt, nullptr) << "a later call builds a new hub";
    EXPECT_NE(rebuilt->getRandomGenerator(), kept.get()) << "the new hub has a generator of its own";
    EXPECT_EQ(rebuilt->getRandomGenerator()->nextFast(), 1455559574u) << "the new generator starts from the fixed words";
}

namespace {

int listRuns = 0;
EngineServices* lastListHub = nullptr;

void countingList(EngineServices& hub)
{
    ++listRuns;
    lastListHub = &hub;
}

} // namespace

TEST(EngineServices, RunsEveryLibraryListOnEachHubItMakes)
{
    EngineServices* hub = EngineServices::getInstance();
    listRuns = 0;
    EngineServices::addLibraryServices(&countingList);
    EXPECT_EQ(listRuns, 1) << "a hub that exists runs a list at once";
    EXPECT_EQ(lastListHub, hub) << "on itself";
    EngineServices::addLibraryServices(&countingList);
    EngineServices::addLibraryServices(nullptr);
    EXPECT_EQ(listRuns, 1) << "a list added twice is kept once";

    EngineServices::destroyInstance();
    EXPECT_EQ(listRuns, 1) << "destroying the hub runs nothing";
    EngineServices* rebuilt = EngineServices::getInstance();
    EXPECT_EQ(listRuns, 2) << "a new hub runs the list once its members are made";
    EXPECT_EQ(lastListHub, rebuilt) << "on the new hub";
}
