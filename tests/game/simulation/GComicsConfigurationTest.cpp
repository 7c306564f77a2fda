/*
 * Loads comics lists from XML and looks their scene paths up by level. Entries are keyed by level,
 * so the first entry of a level wins, and loading again replaces what an earlier load stored.
 */
#include "game/simulation/GComicsConfiguration.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

using namespace game;

TEST(GComicsConfiguration, KeepsTheFirstEntryOfALevel)
{
    const char* const fixture = "game/simulation/ComicsConfiguration.xml";
    enginetest::expectCatalogueReadsCleanly<GComicsConfiguration>(enginetest::fixturePath(fixture));

    RefPtr<GComicsConfiguration> comics(new GComicsConfiguration);
    ASSERT_TRUE(comics->load(enginetest::openFixture(fixture).get()));
    EXPECT_EQ(comics->getEntries().size(), 3u);
    EXPECT_STREQ(comics->getScenePath(3).c_str(), "scenes/Comics/episode1/ComicsScene.vscn");
    ASSERT_NE(comics->find(6), nullptr) << "a level of 6.9 should be truncated to 6";
    // An empty path is not a missing entry: find still returns level 6, but returns null for level
    // 4.
    EXPECT_STREQ(comics->getScenePath(6).c_str(), "") << "an empty scene path hides the level's comics";
    EXPECT_STREQ(comics->getScenePath(0).c_str(), "scenes/Comics/intro/ComicsScene.vscn")
        << "an entry without Level should be stored under level 0";
    EXPECT_EQ(comics->find(4), nullptr);
}

TEST(GComicsConfiguration, SelfClosingEntriesSwallowNothingAndReloadingReplaces)
{
    RefPtr<GComicsConfiguration> comics(new GComicsConfiguration);
    EXPECT_TRUE(
        comics->load(enginetest::xmlReaderOn("<ComicsConfiguration><Comics/>"
                                             "<Comics><Level Value=\"2\"/><ScenePath Value=\"a.vscn\"/></Comics>"
                                             "</ComicsConfiguration>")
                         .get()));
    EXPECT_STREQ(comics->getScenePath(2).c_str(), "a.vscn") << "the entry after an empty one should be its own";
    // The empty Comics element has no Level and so is stored under 0.
    EXPECT_NE(comics->find(0), nullptr);

    EXPECT_TRUE(comics->load(enginetest::xmlReaderOn("<ComicsConfiguration/>").get()));
    // The entries for levels 0 and 2 are gone after loading an empty root element.
    EXPECT_EQ(comics->getEntries().size(), 0u);
    enginetest::LogCapture log;
    // Both Comics and the root stay open here, yet the Level already read is enough to keep the
    // entry.
    EXPECT_FALSE(comics->load(enginetest::xmlReaderOn("<ComicsConfiguration><Comics><Level Value=\"5\"/>").get()));
    EXPECT_TRUE(log.contains("ERR: Comics configuration: the file ends"));
    EXPECT_NE(comics->find(5), nullptr) << "what was read before the end should stay";
}
