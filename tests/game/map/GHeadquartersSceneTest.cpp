// The headquarters against a game of the test's own: its parts and rank
// board as plain nodes in the shape of the scene file, a real profile
// store, the ranks read from text.

#include "tests/game/map/MapTestGame.h"

#include "game/map/GHeadquartersScene.h"
#include "game/map/GMapScene.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"

using namespace maptest;

namespace {

using Segment = GHeadquartersScene::RankSegment;

// Reads the ranks the way the game does, from a LevelScores text. An empty string gives an empty
// array, and the result is a copy that outlives the scores it came from.
core::array<GRank> ranksOf(const std::string& ranks)
{
    RefPtr<GLevelScores> scores(new GLevelScores);
    scores->load(enginetest::xmlReaderOn("<LevelScores><GameRanks>" + ranks + "</GameRanks></LevelScores>").get());
    return scores->getRanks();
}

// Each rank runs up to one below the next rating: Low covers 0 to 99, Mid 100 to 299, and Top
// starts at 300 with no upper end.
const char* const ThreeRanks = "<Rank Name=\"Low\" Rating=\"0\"/><Rank Name=\"Mid\" Rating=\"100\"/>"
                               "<Rank Name=\"Top\" Rating=\"300\"/>";

// Parts: up01 with up03 inside it, and up02 beside; each with a 100 x 100
// hit area (up01 at 0, up02 at 200, up03 at 400 on the x axis). The rank
// board with its nodes.
struct HQStage {
    // The game and its ranks are set first, then the tree is built under the names the scene looks
    // for, and onLoaded comes last, when every node and hit area is in place.
    HQStage() : hq(new GHeadquartersScene(ContentId(), nullptr, nullptr))
    {
        hq->setGameContext(&game);
        game.scores->load(enginetest::xmlReaderOn(std::string("<LevelScores><GameRanks>") + ThreeRanks +
                                                  "</GameRanks></LevelScores>").get());
        BaseNode* scene = addChild<BaseNode>(hq.get(), "Scene");
        BaseNode* upgrades = addChild<BaseNode>(scene, "Upgrades");
        up01 = addChild<StateProbe>(upgrades, "up01");
        up03 = addChild<StateProbe>(up01, "up03");
        up02 = addChild<StateProbe>(upgrades, "up02");
        // The x at which each hit area should lie in the scene, whatever part it is nested in.
        const std::pair<BaseNode*, f32> areas[] = {{up01, 0.f}, {up02, 200.f}, {up03, 400.f}};
        for (const auto& [part, x] : areas) {
            BaseNode* area = addChild<BaseNode>(part, "HitArea");
            area->setBounds(core::vector3df(100.f, 100.f, 0.f));
            core::vector3df at(x, 0.f, 0.f);
            // Positions are relative to the parent, so those of the part and of each part around
            // it are taken off: for up03 its own and then that of up01. The walk ends at
            // "Upgrades".
            for (BaseNode* up = part->getParent(); up && up->getName() != NameId("Upgrades"); up = up->getParent())
                at -= up->getPosition();
            area->setPosition(at);
        }
        BaseNode* label = addChild<BaseNode>(scene, "RankLabel");
        totalRank = addChild<TextNode>(label, "TotalRank");
        totalRating = addChild<GCounterTextNode>(label, "TotalRating");
        nextRank = addChild<TextNode>(label, "NextRank");
        effect = addChild<StateProbe>(label, "RankProgressBarEffect");
        BaseNode* bar = addChild<BaseNode>(label, "RankProgressBar");
        // The width of 400 is the full length of the bar, against which bar() measures the
        // progress node.
        addChild<BaseNode>(bar, "ProgressBg")->setBounds(core::vector3df(400.f, 20.f, 0.f));
        progress = addChild<BaseNode>(bar, "Progress");
        hq->updateAbsoluteTransform();
        hq->onLoaded();
    }
    Parameters* player() const { return game.player(); }
    // Plays the arrival at the headquarters. Without a scene to come from no previous scene is
    // set, which stands for coming from a finished level.
    bool enter(SceneNode* from = nullptr)
    {
        if (from)
            hq->setPreviousScene(from);
        RefPtr<CEventSceneSwitchStarted> event(new CEventSceneSwitchStarted(from, hq.get(), true));
        return hq->onSceneChanging(event.get());
    }
    // A click is preceded by a move to the same point, as with a real mouse, so the hover is up to
    // date when the button goes down. The y of 50 is the middle of the hit areas.
    void mouse(f32 x, bool click)
    {
        RefPtr<CEventInputMouseMove> move(new CEventInputMouseMove(s32(x), 50));
        hq->routeToChildren(EEP_SELF_THEN_DOWN, move.get());
        if (click) {
            RefPtr<CEventInputMouseLeftButtonDown> down(new CEventInputMouseLeftButtonDown(s32(x), 50));
            hq->routeToChildren(EEP_SELF_THEN_DOWN, down.get());
        }
    }
    // The filled share of the bar, from 0 to 1, comparable with the fractions of a rank segment.
    f32 bar() const { return progress->getBounds().X / 400.f; }

    // Declared before the scene, so it is destroyed after it: the scene keeps a pointer to this
    // game.
    MapTestGame game;
    RefPtr<GHeadquartersScene> hq;
    // Plain pointers into the scene's tree, good for as long as hq is.
    StateProbe* up01;
    StateProbe* up02;
    StateProbe* up03;
    TextNode* totalRank;
    GCounterTextNode* totalRating;
    TextNode* nextRank;
    StateProbe* effect;
    BaseNode* progress;
};

} // namespace

TEST(GHeadquartersScene, BuildsOneRankSegmentPerRankTheRatingPassesThrough)
{
    // One segment of the replay: where the bar starts and ends within the rank, the ratings the
    // counter runs between, and the rank's name.
    struct Expected {
        f32 from, to;
        s32 start, end;
        const char* name;
    };
    struct Case {
        const char* ranks;
        s32 a, b;
        std::vector<Expected> segments;
    };
    // From 50 to 350 the bar does 50/99 to full in Low, all of Mid, and a full, still bar in Top.
    // At 120 it stands at (120 - 100) / (299 - 100) = 20/199 of Mid. A falling or negative span
    // gives nothing. In the last case B covers only 100 to 100, a width of 0, so the queue stops
    // after A.
    const Case cases[] = {
        {ThreeRanks, 50, 350, {{50.f / 99.f, 1.f, 50, 99, "Low"}, {0.f, 1.f, 100, 299, "Mid"}, {1.f, 1.f, 300, 300, "Top"}}},
        {ThreeRanks, 120, 120, {{20.f / 199.f, 20.f / 199.f, 120, 120, "Mid"}}},
        {ThreeRanks, 0, 0, {{0.f, 0.f, 0, 0, "Low"}}},
        {ThreeRanks, 400, 500, {{1.f, 1.f, 300, 300, "Top"}}},
        {ThreeRanks, 60, 20, {}},
        {ThreeRanks, -1, 20, {}},
        {"", 0, 50, {}},
        // a range of width 0 ends the queue there
        {"<Rank Name=\"A\" Rating=\"0\"/><Rank Name=\"B\" Rating=\"100\"/><Rank Name=\"C\" Rating=\"101\"/>"
         "<Rank Name=\"D\" Rating=\"200\"/>",
         50, 150, {{50.f / 99.f, 1.f, 50, 99, "A"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " to " + std::to_string(c.b) + " over " + c.ranks);
        const core::array<Segment> queue = GHeadquartersScene::buildRankSegments(ranksOf(c.ranks), c.a, c.b);
        ASSERT_EQ(queue.size(), c.segments.size());
        for (u32 i = 0; i < queue.size(); ++i) {
            EXPECT_NEAR(queue[i].fromFraction, c.segments[i].from, 1e-5) << i;
            EXPECT_NEAR(queue[i].toFraction, c.segments[i].to, 1e-5) << i;
            EXPECT_EQ(queue[i].ratingStart, c.segments[i].start) << i;
            EXPECT_EQ(queue[i].ratingEnd, c.segments[i].end) << i;
            EXPECT_EQ(text8(queue[i].rankName), c.segments[i].name) << i;
        }
    }
    // The times grow with the share of the rank that is crossed, but not below a fifth: 1000 of
    // 5000 ms for a bar that does not move. Half a rank takes half of the 5000.
    Segment still;
    still.fromFraction = still.toFraction = 0.5f;
    still.scaleTiming();
    EXPECT_FLOAT_EQ(still.duration, 1000.f) << "no rating earned: a fifth of the times";
    EXPECT_FLOAT_EQ(still.rankOutDelay, 860.f);
    Segment half;
    half.toFraction = 0.5f;
    half.scaleTiming();
    EXPECT_FLOAT_EQ(half.duration, 2500.f);
}

TEST(GHeadquartersScene, ReplaysTheRatingSinceTheLastVisitThroughTheRanks)
{
    setThousandsDelimiter(L',');
    HQStage stage;
    // The total is the sum of the levels' ratings, 350, and the last visit ended at 50, so the
    // replay passes through all three ranks.
    stage.player()->setString("Ratings", "150;150;50");
    stage.player()->setInt("LastHQShownRating", 50);
    stage.enter();
    // A reference to the live queue, which gets shorter as segments finish.
    const core::array<Segment>& queue = stage.hq->getRankSegments();
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[2].ratingStart, 300);
    // The builder alone ends this segment at 300, as the first test shows; the scene puts the real
    // total in its place.
    EXPECT_EQ(queue[2].ratingEnd, 350) << "the counter shows the real rating at the highest rank";
    EXPECT_NEAR(stage.bar(), 50.f / 99.f, 1e-4) << "the bar starts where the last visit ended";
    EXPECT_EQ(text8(stage.totalRank->getText()), "%Low%");
    EXPECT_EQ(text8(stage.nextRank->getText()), "%Mid%: 100");
    EXPECT_EQ(text8(stage.totalRating->getText()), "50");

    // The first segment crosses half its rank: 2500 ms long, with the
    // effect of the rank-up at 2400 ms.
    const f32 duration = queue[0].duration;
    EXPECT_NEAR(duration, 5000.f * (1.f - 50.f / 99.f), 0.5f);
    stage.hq->update(30);
    EXPECT_TRUE(stage.totalRating->isStartCounting()) << "the rating counts up at once";
    // The counter aims at the end of this segment, not at the total of 350.
    EXPECT_EQ(stage.totalRating->getEndValue(), 99);
    // Starts at 30 for the tick already given above and stops at about half the segment.
    for (s32 t = 30; t < s32(duration * 0.5f); t += 30)
        stage.hq->update(30);
    // Halfway in time is halfway along what the segment adds: about 0.505 + 0.247 = 0.753. The
    // tolerance covers the few ticks of rounding.
    EXPECT_NEAR(stage.bar(), 50.f / 99.f + 0.5f * (1.f - 50.f / 99.f), 0.02f);
    EXPECT_TRUE(stage.effect->states.empty());
    // The second half and a tick more, 2550 ms in all, so the segment of 2475 ms is certainly
    // over.
    for (s32 t = 0; t < s32(duration * 0.5f) + 30; t += 30)
        stage.hq->update(30);
    EXPECT_EQ(stage.effect->last(), "play Anim") << "a rank-up shows its effect";
    EXPECT_EQ(stage.hq->getRankSegments().size(), 2u) << "the next rank's segment follows";
    // Twelve seconds, enough for Mid's 5000 ms and the still segment of Top.
    for (int i = 0; i < 400; ++i)
        stage.hq->update(30);
    EXPECT_TRUE(stage.hq->getRankSegments().empty());
    EXPECT_EQ(text8(stage.totalRank->getText()), "%Top%");
    EXPECT_EQ(text8(stage.nextRank->getText()), "%YouHaveMaxRank%") << "no rating after the highest rank";
}

TEST(GHeadquartersScene, AStoredRatingAboveTheTotalStartsFromTheTotalAndNoRanksShowTheTotal)
{
    HQStage stage;
    stage.player()->setString("Ratings", "120");
    stage.player()->setInt("LastHQShownRating", 5000);
    stage.enter();
    // Starting at the total leaves nothing to earn, so one segment from 120 to 120 is left instead
    // of a fall from 5000.
    ASSERT_EQ(stage.hq->getRankSegments().size(), 1u);
    EXPECT_EQ(stage.hq->getRankSegments()[0].ratingStart, 120);
    EXPECT_EQ(text8(stage.totalRating->getText()), "120");

    HQStage bare;
    // Replaced before entering, because the queue is built from the ranks on arrival. Without
    // ranks the counter shows the total at once.
    bare.game.scores = RefPtr<GLevelScores>(new GLevelScores);
    bare.player()->setString("Ratings", "1234");
    bare.enter();
    EXPECT_TRUE(bare.hq->getRankSegments().empty());
    EXPECT_EQ(text8(bare.totalRating->getText()), "1,234");
    // The name of the next rank is empty, so only the two percent signs around it are left.
    EXPECT_EQ(text8(bare.nextRank->getText()), "%%");
}

TEST(GHeadquartersScene, SellsOnePartPerGoldMedalInnerPartsAfterTheirOuterAndSavesEachPurchaseAtOnce)
{
    HQStage stage;
    // A 3 is a gold medal, and the first three levels do not count. The fourth and fifth give two
    // medals to spend, and the 0 of the sixth gives none.
    stage.player()->setString("Ranks", "3;3;3;3;3;0");
    stage.player()->setBool("CanUpgradeHQ", true);
    stage.enter();
    // Entering uses up the flag and removes the key itself, not just its value.
    EXPECT_EQ(stage.player()->findIndex("CanUpgradeHQ"), -1);
    EXPECT_TRUE(stage.hq->canBuy()) << "two gold medals from the fourth level on";
    EXPECT_TRUE(stage.up01->isVisible() && stage.up02->isVisible());
    EXPECT_FALSE(stage.up03->isVisible()) << "the inner part waits for its outer part";
    EXPECT_EQ(stage.up01->last(), "CanBeBuy");

    stage.mouse(450.f, true); // over up03's area: hidden, nothing
    EXPECT_FALSE(stage.hq->getHoveredPart());
    // A move alone picks the part and changes its look; the purchase needs the button.
    stage.mouse(50.f, false);
    EXPECT_EQ(stage.hq->getHoveredPart(), stage.up01);
    EXPECT_EQ(stage.up01->last(), "CanBeBuySelected");
    stage.mouse(60.f, true);
    EXPECT_EQ(stage.up01->last(), "Buy");
    // A kill right after the purchase loses nothing.
    stage.game.openStore();
    EXPECT_EQ(stage.game.player()->getString("BoughtHQUpgrades"), core::stringc("up01"));
    stage.game.openStore();
    EXPECT_TRUE(stage.up03->isVisible()) << "the outer part bought, the inner one is for sale";
    EXPECT_EQ(stage.hq->getBought().size(), 1u);

    // The first move only leaves up01; it takes the second one to pick up02, so that the click
    // finds it hovered.
    stage.mouse(250.f, false); // leaves up01's area, over up02
    stage.mouse(252.f, false);
    stage.mouse(252.f, true);
    EXPECT_EQ(stage.game.player()->getString("BoughtHQUpgrades"), core::stringc("up01;up02"));
    EXPECT_FALSE(stage.hq->canBuy()) << "both medals spent";
    // The outer part of up03 is bought, so it is the missing medal that hides it here.
    EXPECT_FALSE(stage.up03->isVisible()) << "nothing left to buy shows";
    // A click where the hidden part lies buys nothing, and the count stays at 2.
    stage.mouse(450.f, true);
    EXPECT_EQ(stage.hq->getBought().size(), 2u);

    // The next visit shows the bought parts as built.
    HQStage next;
    next.player()->setString("Ranks", "3;3;3;3;3;0");
    next.player()->setString("BoughtHQUpgrades", "up01;up02");
    next.enter();
    EXPECT_EQ(next.up01->last(), "AlreadyBought");
    EXPECT_EQ(next.up02->last(), "AlreadyBought");
    EXPECT_EQ(next.hq->getHoverCount(), 0u) << "the hover starts anew with each visit";
}

TEST(GHeadquartersScene, TheDeveloperKeyEmptiesThePartsOnlyInDeveloperMode)
{
    HQStage stage;
    // One gold medal, on the fourth level, already spent on up01. Any part for sale afterwards can
    // only come from giving it back.
    stage.player()->setString("Ranks", "0;0;0;3");
    stage.player()->setString("BoughtHQUpgrades", "up01");
    stage.enter();
    EXPECT_FALSE(stage.hq->canBuy());
    RefPtr<CEventInputKeyUp> r(new CEventInputKeyUp(0, 'R', false, false, false));
    stage.hq->onKeyUp(r.get());
    EXPECT_EQ(stage.player()->getString("BoughtHQUpgrades"), core::stringc("up01"));
    // The same key event is sent a second time, so the developer setting is the only difference
    // between the two results.
    stage.game.developer = true;
    stage.hq->onKeyUp(r.get());
    // Purchases are what uses up medals, so emptying the list frees the medal at once and up01 is
    // for sale again without a new visit.
    EXPECT_TRUE(stage.player()->getString("BoughtHQUpgrades").empty());
    EXPECT_TRUE(stage.hq->canBuy());
    EXPECT_EQ(stage.up01->last(), "CanBeBuy");
}

TEST(GHeadquartersScene, LeavingStoresTheRatingAndGoesBackToTheMapOrOnAfterALevel)
{
    // Where the player came from, what is waiting to be shown, and the trip expected on leaving.
    // An empty path means the mode says it all.
    struct Case {
        bool fromMap;
        bool credits;
        bool comic;
        ELoadingMode mode; // when not back to the map
        const char* path;
    };
    // The first case has a comic waiting and still expects none, because a visit from the map goes
    // back there without asking what comes next.
    const Case cases[] = {{true, false, true, ELM_MAP, ""},
                          {false, false, true, ELM_COMICS, "scenes/Comic5.vscn"},
                          {false, true, false, ELM_MAIN_MENU, ""},
                          {false, false, false, ELM_MAP, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fromMap ? "from the map" : "after a level") + (c.credits ? ", credits" : "") +
                     (c.comic ? ", comic" : ""));
        HQStage stage;
        // The comic is tied to level 5, so it is due only in the cases that set LevelIndex to 5
        // below.
        stage.game.comics->load(enginetest::xmlReaderOn("<ComicsConfiguration><Comics><Level Value=\"5\"/>"
                                                        "<ScenePath Value=\"scenes/Comic5.vscn\"/></Comics>"
                                                        "</ComicsConfiguration>").get());
        // 40 + 2 = 42, the rating that leaving has to store.
        stage.player()->setString("Ratings", "40;2");
        stage.player()->setInt("MaxUnlockedLevelIndex", 4);
        stage.player()->setInt("LevelIndex", c.comic ? 5 : 4);
        stage.player()->setBool("ShowFinalCredits", c.credits);
        RefPtr<GMapScene> map(new GMapScene(ContentId(), nullptr, nullptr));
        stage.enter(c.fromMap ? map.get() : nullptr);
        // Letting go of Escape is the way out used here, and the scene reports the key as handled.
        RefPtr<CEventInputKeyUp> escape(new CEventInputKeyUp(0, KEY_ESCAPE, false, false, false));
        EXPECT_TRUE(stage.hq->onKeyUp(escape.get()));
        // Reopened to show that leaving saved the rating, and not only set it in memory.
        stage.game.openStore();
        EXPECT_EQ(stage.game.player()->getInt("LastHQShownRating"), 42);
        // No trip was recorded, so there is none to look at below.
        if (c.fromMap) {
            EXPECT_TRUE(stage.game.trips.empty()) << "straight back to the map below";
            continue;
        }
        ASSERT_EQ(stage.game.trips.size(), 1u);
        EXPECT_EQ(stage.game.trips[0].mode, c.mode);
        EXPECT_EQ(stage.game.trips[0].path, c.path);
    }
}
