/*
 * Checks how the paths of a level are loaded from XML, looked up and picked at random. Car paths
 * are grouped by their ID, and several paths may share one, while pedestrian paths form a single
 * list that needs no ID. The first test reads a fixture file and compares attributes and points;
 * the others load short texts through readPaths() to cover defaults, random choice, place numbers,
 * self-closing elements and reloading.
 */
#include "game/simulation/GLevelPaths.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <set>

using namespace game;

namespace {

const char* const kFixture = "game/simulation/LevelPaths.xml";

RefPtr<GLevelPaths> readPaths(const std::string& xml)
{
    RefPtr<GLevelPaths> paths(new GLevelPaths);
    // The reader is a temporary that lives until the end of this statement, so it is there for the
    // whole load and gone afterwards.
    EXPECT_TRUE(paths->load(enginetest::xmlReaderOn(xml).get()));
    return paths;
}

} // namespace

TEST(GLevelPaths, ReadsCarGroupsAndPedestrianPaths)
{
    enginetest::expectCatalogueReadsCleanly<GLevelPaths>(enginetest::fixturePath(kFixture));

    RefPtr<GLevelPaths> paths(new GLevelPaths);
    ASSERT_TRUE(paths->load(enginetest::openFixture(kFixture).get()));
    EXPECT_EQ(paths->getGroupCount(), 2u) << "the car path without ID should be dropped";
    const core::array<RefPtr<GLevelPath>> neutral = paths->getPathsOfGroup("NeutralCar");
    ASSERT_EQ(neutral.size(), 2u);
    const GLevelPath& first = *neutral[0];
    EXPECT_EQ(first.getSpeedRange().X, 90);
    EXPECT_EQ(first.getSpeedRange().Y, 110);
    EXPECT_EQ(first.getTimeRange().Y, 5000);
    ASSERT_EQ(first.getCars().size(), 2u);
    EXPECT_EQ(first.getCars()[1], NameId("Car2"));
    EXPECT_TRUE(first.getBFlag()) << "a b attribute of 0 still switches the flag on";
    EXPECT_EQ(first.getCrossId(), 2);
    EXPECT_EQ(first.getPriority(), 1);
    EXPECT_EQ(first.getPlaceToUnlock(), 3);
    ASSERT_EQ(first.getPoints().size(), 2u);
    const PathPoint& a = first.getPoints()[0];
    EXPECT_FLOAT_EQ(a.x, 100.f);
    EXPECT_FLOAT_EQ(a.y, 200.f);
    EXPECT_FLOAT_EQ(a.z, 200.f) << "a point without z takes its y";
    EXPECT_FLOAT_EQ(a.s, 1.f);
    // Loading leaves the length of a point at -1.
    EXPECT_FLOAT_EQ(a.length, -1.f);
    const PathPoint& b = first.getPoints()[1];
    EXPECT_FLOAT_EQ(b.d1, 5.f);
    EXPECT_FLOAT_EQ(b.d2, 6.f);
    EXPECT_FLOAT_EQ(b.z, 10.f);
    EXPECT_FLOAT_EQ(b.s, 0.8f);

    const GLevelPath& second = *neutral[1];
    EXPECT_EQ(second.getSpeedRange().X, 70) << "a missing v keeps 70 to 80";
    EXPECT_EQ(second.getSpeedRange().Y, 80);
    EXPECT_FALSE(second.getBFlag());
    EXPECT_EQ(second.getPlaceToUnlock(), 0);

    ASSERT_EQ(paths->getPedestrianPaths().size(), 2u) << "pedestrian paths are kept with or without an ID";
    EXPECT_EQ(paths->getPedestrianPaths()[1]->getPoints().size(), 0u);
    // An unknown group gives an empty array here, whereas getRandomPath() answers the same
    // question with null.
    EXPECT_EQ(paths->getPathsOfGroup("Unknown").size(), 0u);
}

TEST(GLevelPaths, RandomChoiceAvoidsThePathChosenLast)
{
    // The groups hold one, two and three paths, which are the sizes where avoiding the last choice
    // behaves differently. Paths without points can be chosen as well.
    RefPtr<GLevelPaths> paths =
        readPaths("<LevelPaths><CarPaths>"
                  "<Path ID=\"One\"><p p=\"0;0\"/></Path>"
                  "<Path ID=\"Two\"><p p=\"0;0\"/></Path><Path ID=\"Two\"><p p=\"1;1\"/></Path>"
                  "<Path ID=\"Three\"></Path><Path ID=\"Three\"></Path><Path ID=\"Three\"></Path>"
                  "</CarPaths><PedestrianPaths><Path/><Path/></PedestrianPaths></LevelPaths>");
    GLevelPath* single = paths->getPathsOfGroup("One")[0].get();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(paths->getRandomPath("One"), single) << "a group of one path returns it every time";

    // The first choice is free and only sets the path to avoid. From then on a group of two leaves
    // one candidate, so the result is certain despite the random draw.
    GLevelPath* last = paths->getRandomPath("Two");
    for (int i = 0; i < 10; ++i) {
        GLevelPath* next = paths->getRandomPath("Two");
        EXPECT_NE(next, last) << "two paths should alternate after the first choice";
        last = next;
    }

    std::set<GLevelPath*> seen;
    last = paths->getRandomPath("Three");
    // With three paths each draw has two candidates. If they are equally likely, the chance that
    // 60 draws miss one of the paths is about 1 in 2^58, so the check on the set is stable.
    for (int i = 0; i < 60; ++i) {
        GLevelPath* next = paths->getRandomPath("Three");
        EXPECT_NE(next, last);
        seen.insert(next);
        last = next;
    }
    EXPECT_EQ(seen.size(), 3u) << "every path other than the last one should come up";

    GLevelPath* walker = paths->getRandomPedestrianPath();
    EXPECT_NE(walker, nullptr);
    // This is a second draw, and with two pedestrian paths it has to give the other one.
    EXPECT_NE(paths->getRandomPedestrianPath(), walker);
    EXPECT_EQ(paths->getRandomPath("Unknown"), nullptr);
}

TEST(GLevelPaths, PlaceToUnlockOutsideTheLevelCountsAsNone)
{
    // PlaceToUnlock counts from 1 and the index from 0, with -1 for no place. In a level of 8
    // places, 3 becomes index 2, while 9, -2 and an empty value become -1.
    RefPtr<GLevelPaths> paths =
        readPaths("<LevelPaths><CarPaths>"
                  "<Path ID=\"A\" PlaceToUnlock=\"3\"></Path><Path ID=\"A\" PlaceToUnlock=\"9\"></Path>"
                  "<Path ID=\"A\" PlaceToUnlock=\"-2\"></Path><Path ID=\"A\" PlaceToUnlock=\"\"></Path>"
                  "</CarPaths></LevelPaths>");
    const core::array<RefPtr<GLevelPath>> group = paths->getPathsOfGroup("A");
    ASSERT_EQ(group.size(), 4u);
    EXPECT_EQ(group[0]->getPlaceToUnlockIndex(8), 2) << "PlaceToUnlock 3 ties the path to the third place";
    EXPECT_EQ(group[1]->getPlaceToUnlockIndex(8), -1) << "a place the level does not have counts as none";
    EXPECT_EQ(group[2]->getPlaceToUnlockIndex(8), -1);
    EXPECT_EQ(group[3]->getPlaceToUnlockIndex(8), -1);
    // The same path that gave 2 above gives -1 for a level of two places, so the limit is the
    // count passed in, not something fixed at load time.
    EXPECT_EQ(group[0]->getPlaceToUnlockIndex(2), -1);
}

TEST(GLevelPaths, SelfClosingElementsSwallowNothingAndReloadingReplaces)
{
    // The self-closing CarPaths comes first on purpose: looking for its closing tag would swallow
    // the pedestrian paths. The empty Path elements set the same trap for the sibling after them.
    RefPtr<GLevelPaths> paths = readPaths(
        "<LevelPaths><CarPaths/><PedestrianPaths><Path/><Path><p p=\"3;4\"/></Path></PedestrianPaths>"
        "<CarPaths><Path ID=\"B\"/><Path ID=\"B\" v=\"\"><p p=\"1;2\" z=\"\" s=\"\"/></Path></CarPaths></LevelPaths>");
    ASSERT_EQ(paths->getPedestrianPaths().size(), 2u);
    EXPECT_EQ(paths->getPedestrianPaths()[1]->getPoints().size(), 1u);
    // Group B comes from the second CarPaths element, so an earlier empty one does not end the
    // reading of car paths.
    const core::array<RefPtr<GLevelPath>> group = paths->getPathsOfGroup("B");
    ASSERT_EQ(group.size(), 2u) << "a path written self-closing is a path without points";
    EXPECT_EQ(group[1]->getSpeedRange().X, 70) << "an empty v keeps the default speeds";
    ASSERT_EQ(group[1]->getPoints().size(), 1u);
    EXPECT_FLOAT_EQ(group[1]->getPoints()[0].z, 2.f) << "an empty z takes the point's y";
    EXPECT_FLOAT_EQ(group[1]->getPoints()[0].s, 1.f);

    GLevelPath* kept = group[1].get();
    // Takes a reference of its own, as a mover would, and the drop() at the end gives it back.
    // After that, kept must not be used.
    kept->grab();
    // Loading into a filled object replaces its contents, so a document with nothing in it empties
    // both kinds of paths.
    EXPECT_TRUE(paths->load(enginetest::xmlReaderOn("<LevelPaths/>").get()));
    EXPECT_EQ(paths->getGroupCount(), 0u);
    EXPECT_EQ(paths->getPedestrianPaths().size(), 0u);
    EXPECT_EQ(kept->getPoints().size(), 1u) << "a mover holding a path keeps it across a reload";
    kept->drop();
}
