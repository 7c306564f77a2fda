// The map against a game of the test's own: a node tree of probes in the
// shape of the map's scene file, a real profile store, the catalogues read
// from text. The location states with the real marker templates are
// checked against the content (tests/assets).

#include "tests/game/map/MapTestGame.h"

#include "game/map/GMapCloudNode.h"
#include "game/map/GMapLocationButton.h"
#include "game/map/GMapScene.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"

using namespace maptest;

namespace {

// The order is that of MapStage::cloud. The first four numbers are also the zero-based indices at
// which the second to fifth districts begin (7, 15, 23, 31); the headquarters' clouds come last,
// at index 4.
const char* const CloudNames[5] = {"Clouds7", "Clouds15", "Clouds23", "Clouds31", "HQClouds"};

// The map's tree: count locations (each with a probe child that records
// the button's states), the clouds, five district areas 200 pixels wide
// side by side, the HQ button with two parts, the shop button with its
// marker and the six info panels.
struct MapStage {
    // Builds the whole tree before onLoaded. The profile is not read for the tests here: a test
    // fills it afterwards with setProgress and then calls enter(). A smaller count gives a map
    // with fewer locations, which the clamping tests use.
    explicit MapStage(u32 count = 39) : map(new GMapScene(ContentId(), nullptr, nullptr))
    {
        map->setGameContext(&game);
        BaseNode* scene = addChild<BaseNode>(map.get(), "Scene");
        BaseNode* holder = addChild<ControlNode>(scene, "LocationButtons");
        for (u32 i = 0; i < count; ++i) {
            // Node names count from 1 while the vectors count from 0, so locations[6] is
            // "Location7".
            locations.push_back(addChild<GMapLocationButton>(holder, ("Location" + std::to_string(i + 1)).c_str()));
            looks.push_back(addChild<StateProbe>(locations.back(), "Look"));
        }
        BaseNode* clouds = addChild<BaseNode>(scene, "Clouds");
        for (u32 i = 0; i < 5; ++i)
            cloud[i] = addChild<StateProbe>(clouds, CloudNames[i]);
        BaseNode* areas = addChild<BaseNode>(scene, "SettingsHitAreas");
        for (u32 i = 0; i < 5; ++i) {
            BaseNode* area = addChild<BaseNode>(areas, ("District" + std::to_string(i + 1)).c_str());
            // District i covers X from i * 200 up to the next multiple of 200 and Y from 0 to 100.
            // A mouse at (250, 50) is therefore in the area with index 1.
            area->setPosition(core::vector3df(f32(i) * 200.f, 0.f, 0.f));
            area->setBounds(core::vector3df(200.f, 100.f, 0.f));
        }
        hq = addChild<ButtonNode>(scene, "HQButton");
        BaseNode* parts = addChild<BaseNode>(hq, "Upgrades");
        up01 = addChild<BaseNode>(parts, "up01");
        // Nested inside up01 on purpose, so that a search through the direct children of
        // "Upgrades" alone would miss it.
        up02 = addChild<BaseNode>(up01, "up02");
        shop = addChild<ButtonNode>(scene, "ShopButton");
        marker = addChild<StateProbe>(shop, "NewItemMarkerShop");
        hintNode = addChild<StateProbe>(scene, "HintNode");
        for (u32 k = 0; k < 6; ++k) {
            hints[k] = addChild<StateProbe>(hintNode, ("Hint" + std::to_string(k + 1)).c_str());
            addChild<TextNode>(hints[k], "LevelText");
            addChild<TextNode>(hints[k], "TimeText");
            // The probe has to stay the first child of RankText: the info panel test reaches it
            // with getChild(0) and an unchecked cast.
            addChild<StateProbe>(addChild<TextNode>(hints[k], "RankText"), "Look");
            for (const char* part : {"Place1Text", "Place2Text"})
                addChild<TextNode>(hints[k], part);
            for (const char* part : {"Place1Sign", "Place2Sign", "Icon1", "Icon2"})
                addChild<SpriteNode>(hints[k], part);
        }
        // The areas were placed by their local positions, so the absolute transforms are brought
        // up to date before the map is loaded.
        map->updateAbsoluteTransform();
        map->onLoaded();
    }
    Parameters* player() const { return game.player(); }
    // Both numbers are zero-based level indices: maxPassed is the highest level passed, -1 for
    // none, and levelIndex is the selected one. The level after maxPassed is the next to play.
    // Ranks holds one number per level, separated by semicolons, and 3 is gold. Call it before
    // enter(), which is when the map takes up the profile.
    void setProgress(s32 maxPassed, s32 levelIndex, const char* ranks = "")
    {
        player()->setInt("MaxUnlockedLevelIndex", maxPassed);
        player()->setInt("LevelIndex", levelIndex);
        player()->setString("Ranks", ranks);
    }
    // Stands in for a scene switch by handing the map its event directly. The scene being left
    // matters for the tutorials, which do not start when the player comes from the shop. It can be
    // called again on the same stage to make the map read a changed profile.
    bool enter(SceneNode* from = nullptr)
    {
        RefPtr<CEventSceneSwitchStarted> event(new CEventSceneSwitchStarted(from, map.get(), true));
        return map->onSceneChanging(event.get());
    }
    // Whether the location's button was given the state.
    bool has(u32 location, const char* state) const
    {
        // Searches the whole record and not just the last entry, because entering the map can give
        // a button several states in a row.
        const std::vector<std::string>& seen = looks[location]->states;
        return std::find(seen.begin(), seen.end(), std::string("play ") + state) != seen.end();
    }
    std::string text(u32 panel, const char* part) const
    {
        return text8(findChildAs<TextNode>(hints[panel], NameId(part))->getText());
    }
    // Goes straight to the map's handler, without a mouse position or hit test, so a press works
    // wherever the control lies. The cast is unchecked: the node passed must really be a
    // ControlNode.
    void press(BaseNode* control)
    {
        RefPtr<CEventNodePressed> event(new CEventNodePressed(static_cast<ControlNode*>(control)));
        map->onNodePressed(event.get());
    }
    // Press and release reach different handlers, and the map uses both: the developer key U acts
    // on the press, while the digits and Escape act on the release. A test has to send the right
    // half.
    void key(s32 code, bool down)
    {
        if (down) {
            RefPtr<CEventInputKeyDown> event(new CEventInputKeyDown(0, code, false, false, false));
            map->onKeyDown(event.get());
        } else {
            RefPtr<CEventInputKeyUp> event(new CEventInputKeyUp(0, code, false, false, false));
            map->onKeyUp(event.get());
        }
    }
    // Unlike press() and key(), this routes the event from the map down through its tree, so it
    // depends on the positions and bounds of the district areas. Fractions are cut off, as the
    // event takes whole pixels.
    void moveMouse(f32 x, f32 y)
    {
        RefPtr<CEventInputMouseMove> event(new CEventInputMouseMove(s32(x), s32(y)));
        map->routeToChildren(EEP_SELF_THEN_DOWN, event.get());
    }

    // Declared before map, so it is built first and destroyed last. The map is given its address
    // in the constructor and must not outlive it.
    MapTestGame game;
    RefPtr<GMapScene> map;
    // These and the pointers below are plain references into the map's tree. The stage releases
    // none of them, and they are of use as long as the map keeps its nodes.
    std::vector<GMapLocationButton*> locations;
    std::vector<StateProbe*> looks;
    StateProbe* cloud[5];
    ButtonNode* hq;
    BaseNode* up01;
    BaseNode* up02;
    ButtonNode* shop;
    StateProbe* marker;
    StateProbe* hintNode;
    StateProbe* hints[6];
};

} // namespace

TEST(getLevelDistrict, PutsSevenLevelsInTheFirstDistrictAndEightInEachOther)
{
    // The cases sit on both sides of each border: 0 to 6 are the first district, then come 7 to
    // 14, 15 to 22, 23 to 30, and 31 onwards. An index beyond the real levels still counts as the
    // last district, up to 998. Both -1 and 999 give the first district.
    const std::pair<s32, s32> cases[] = {{-1, 0}, {0, 0}, {6, 0}, {7, 1}, {14, 1}, {15, 2}, {22, 2}, {23, 3},
                                         {30, 3}, {31, 4}, {38, 4}, {998, 4}, {999, 0}};
    for (const auto& [index, district] : cases)
        EXPECT_EQ(getLevelDistrict(index), district) << "level index " << index;
}

TEST(GMapScene, ANewPlayerHasOnlyTheFirstLocationOpenAndNeitherShopNorHeadquarters)
{
    MapStage stage;
    // No level passed and the first one selected, as for a fresh profile.
    stage.setProgress(-1, 0);
    EXPECT_TRUE(stage.enter());
    EXPECT_TRUE(stage.locations[0]->isEnabled() && stage.locations[0]->isCurrent()) << "the first level is current";
    EXPECT_TRUE(stage.locations[0]->isSelected());
    for (u32 i = 1; i < 39; ++i) {
        EXPECT_FALSE(stage.locations[i]->isEnabled()) << "location " << i << " is locked";
        EXPECT_TRUE(stage.has(i, "Locked")) << i;
    }
    // Index 7 is the first location of the second district and index 6 the last of the first, so
    // the pair pins down the border of the clouds.
    EXPECT_TRUE(stage.locations[7]->isInHiddenDistrict()) << "the second district lies under clouds";
    EXPECT_FALSE(stage.locations[6]->isInHiddenDistrict());
    EXPECT_FALSE(stage.shop->isEnabled());
    EXPECT_FALSE(stage.hq->isEnabled());
    EXPECT_EQ(text8(stage.locations[38]->getText()), "39") << "each location shows its number";
    EXPECT_EQ(stage.locations[38]->getAssociatedLevelName(), core::stringc("level39"));
    // setProgress did not write this key. The map derives it on entry from the selected index, 0
    // giving "level1".
    EXPECT_EQ(stage.player()->getString("LevelName"), core::stringc("level1"));
    EXPECT_FALSE(stage.map->getTutorial()) << "no map tutorial for a new player";
}

TEST(GMapScene, ShowsEachLocationLockedCurrentPassedOrJustPassedFromTheProfile)
{
    MapStage stage;
    // Gold, rank 3, stands at indices 2, 4 and 6. The one at index 2 belongs to the third level
    // and does not count for the headquarters, hence the gold count of 2 below.
    stage.setProgress(6, 7, "1;2;3;0;3;2;3");
    // Despite its name the key holds a zero-based index: 6 is the seventh location, the same level
    // as the highest one passed.
    stage.player()->setInt("FirstPassedLevelNum", 6);
    stage.enter();
    struct Case {
        u32 location;
        bool enabled, current;
        const char* state; // a state the button was given
        const char* notState;
    };
    // The states and the enabled flag are separate things. Location 7 is enabled and current, yet
    // "Locked" is among the states it was given and "Passed" is not. The notState column keeps
    // "Passed" and "FirstPassed" from both being played on one button.
    const Case cases[] = {
        {0, true, false, "Passed", "FirstPassed"}, {5, true, false, "Passed", "FirstPassed"},
        {6, true, false, "FirstPassed", "Passed"},  // just passed
        {7, true, true, "Locked", "Passed"},        // first enabled: current, the next to play
        {8, false, false, "Locked", "Passed"},      {38, false, false, "Locked", "Passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("location " + std::to_string(c.location));
        EXPECT_EQ(stage.locations[c.location]->isEnabled(), c.enabled);
        EXPECT_EQ(stage.locations[c.location]->isCurrent(), c.current);
        EXPECT_TRUE(stage.has(c.location, c.state));
        EXPECT_FALSE(stage.has(c.location, c.notState));
    }
    EXPECT_FALSE(stage.locations[14]->isInHiddenDistrict()) << "passing level 7 opens the second district";
    EXPECT_TRUE(stage.locations[15]->isInHiddenDistrict());
    // Entering the map removes the key from the profile, so -1 here means that it is no longer
    // found.
    EXPECT_EQ(stage.player()->findIndex("FirstPassedLevelNum"), -1) << "the first pass is shown once";
    EXPECT_EQ(stage.map->getHQGoldCount(), 2) << "gold from the fourth level on: levels 5 and 7";
    EXPECT_TRUE(stage.shop->isEnabled());
    EXPECT_TRUE(stage.hq->isEnabled());

    // The next visit shows the level as passed, without the first-pass show.
    MapStage again;
    // The same progress but no FirstPassedLevelNum, which is how the profile looks once the map
    // has used the key up.
    again.setProgress(6, 7, "1;2;3;0;3;2;3");
    again.enter();
    EXPECT_TRUE(again.has(6, "Passed"));
    EXPECT_FALSE(again.has(6, "FirstPassed"));
}

// The number given to setCloudState is how many levels must be passed to clear the cloud. With 7,
// a highest index of 5 means six levels passed, and the cloud appears. Index 6 makes seven: the
// cloud disappears if that level was just passed and is hidden otherwise.
TEST(GMapScene, EachDistrictCloudAppearsBeforeItsDistrictClearsOnceAndIsThenGone)
{
    struct Case {
        s32 maxPassed, firstPassed;
        const char* cloud7;
        const char* hq;
    };
    // "hidden" for a hidden cloud, else the state it plays.
    const Case cases[] = {
        {-1, -10, "play Appear", "play Appear"}, {2, 2, "play Appear", "play Appear"}, {3, 3, "play Appear", "play Disappear"},
        {5, 5, "play Appear", "hidden"},          {6, 6, "play Disappear", "hidden"},    {6, -10, "hidden", "hidden"},
        {9, 9, "hidden", "hidden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("max " + std::to_string(c.maxPassed) + ", first passed " + std::to_string(c.firstPassed));
        // New probes for each case, so that neither visibility nor a recorded state carries over.
        // They are in no tree and no RefPtr, so the loop below drops each one itself.
        StateProbe* probes[2] = {new StateProbe(ContentId(), nullptr, nullptr), new StateProbe(ContentId(), nullptr, nullptr)};
        // 7 is the count for the second district's cloud and 4 the one for the headquarters, so
        // each row tests two thresholds against the same progress.
        GMapScene::setCloudState(probes[0], 7, c.maxPassed, c.firstPassed);
        GMapScene::setCloudState(probes[1], 4, c.maxPassed, c.firstPassed);
        const char* expected[2] = {c.cloud7, c.hq};
        for (int k = 0; k < 2; ++k) {
            if (std::string(expected[k]) == "hidden") {
                EXPECT_FALSE(probes[k]->isVisible()) << k;
            } else {
                EXPECT_TRUE(probes[k]->isVisible()) << k;
                EXPECT_EQ(probes[k]->last(), expected[k]) << k;
            }
            probes[k]->drop();
        }
    }
    // On the map: the clouds of the later districts still show.
    MapStage stage;
    // Seven levels passed, the seventh just now. That meets the 7 of the first cloud, falls short
    // of 15, 23 and 31, and is well past the 4 of the headquarters' clouds.
    stage.setProgress(6, 0);
    stage.player()->setInt("FirstPassedLevelNum", 6);
    stage.enter();
    EXPECT_EQ(stage.cloud[0]->last(), "play Disappear");
    for (int k = 1; k < 4; ++k)
        EXPECT_EQ(stage.cloud[k]->last(), "play Appear") << CloudNames[k];
    EXPECT_FALSE(stage.cloud[4]->isVisible());
}

TEST(GMapScene, ASelectionPastTheLastLocationBecomesTheLastInTheProfileToo)
{
    // With three locations the last index is 2, so the selection of 9 has to be pulled back to it.
    MapStage stage(3);
    stage.setProgress(2, 9);
    stage.enter();
    EXPECT_TRUE(stage.locations[2]->isSelected());
    EXPECT_EQ(stage.map->getSelectedLocation(), stage.locations[2]);
    EXPECT_EQ(stage.player()->getInt("LevelIndex"), 2) << "the clamped selection is written back";
    // Opening the store again and reading through it shows what was really saved, not just what
    // the running profile holds.
    stage.game.openStore();
    EXPECT_EQ(stage.game.player()->getInt("LevelIndex"), 2) << "and saved";

    MapStage none(3);
    // The clamp works at the upper end only: -1 is not raised to 0 but leaves the map without a
    // selection.
    none.setProgress(2, -1);
    none.enter();
    EXPECT_FALSE(none.map->getSelectedLocation()) << "a negative selection selects nothing";
    none.press(findChildAs(none.map->findInnerScene(), NameId("PlayButton")));
    EXPECT_TRUE(none.game.trips.empty());
}

TEST(GMapScene, PressingALocationSelectsItAndPlayMenuAndEscapeGoThroughTheLoadingScreen)
{
    MapStage stage;
    stage.setProgress(3, 4);
    BaseNode* scene = stage.map->findInnerScene();
    // These two are added after the map was loaded, so their presses show that the map does not
    // need them in the tree at onLoaded.
    ButtonNode* play = addChild<ButtonNode>(scene, "PlayButton");
    ButtonNode* menu = addChild<ButtonNode>(scene, "MenuButton");
    stage.enter();
    stage.press(stage.locations[2]);
    EXPECT_TRUE(stage.locations[2]->isSelected());
    EXPECT_FALSE(stage.locations[4]->isSelected()) << "the earlier selection is let go";
    // The press alone must have saved the choice, as nothing has left the map yet.
    stage.game.openStore();
    EXPECT_EQ(stage.game.player()->getInt("LevelIndex"), 2) << "the selection is saved";
    EXPECT_EQ(stage.game.player()->getString("LevelName"), core::stringc("level3"));

    stage.press(play);
    stage.press(menu);
    stage.key(KEY_ESCAPE, false);
    // An ASSERT, since the lines below index into trips and a shorter list would be read past its
    // end.
    ASSERT_EQ(stage.game.trips.size(), 3u);
    EXPECT_EQ(stage.game.trips[0].mode, ELM_LEVEL);
    EXPECT_EQ(stage.game.trips[1].mode, ELM_MAIN_MENU);
    EXPECT_EQ(stage.game.trips[2].mode, ELM_MAIN_MENU);
}

TEST(GMapScene, TheDeveloperKeysActOnlyInDeveloperMode)
{
    MapStage stage(3);
    stage.setProgress(0, 0);
    stage.enter();
    // One key of each kind, a press and a release, so that both handlers are seen to refuse
    // developer keys.
    stage.key('U', true);
    stage.key('3', false);
    EXPECT_EQ(stage.player()->getInt("MaxUnlockedLevelIndex"), 0) << "no developer keys in a player's game";
    EXPECT_TRUE(stage.game.trips.empty());

    stage.game.developer = true;
    // Starting from 0, the first two presses raise the index to 1 and 2. The other two must change
    // nothing, as 2 is the last of three locations.
    for (int i = 0; i < 4; ++i)
        stage.key('U', true);
    EXPECT_EQ(stage.player()->getInt("MaxUnlockedLevelIndex"), 2) << "U opens the next level, up to the last location";
    EXPECT_TRUE(stage.locations[2]->isEnabled());
    // The digit picks the episode of the comic, 3 giving "episode3"; 0 has the name "episodeX"
    // instead of a number.
    stage.key('3', false);
    stage.key('0', false);
    ASSERT_EQ(stage.game.trips.size(), 2u);
    EXPECT_EQ(stage.game.trips[0].mode, ELM_COMICS);
    EXPECT_EQ(stage.game.trips[0].path, "scenes/Comics/episode3/ComicsScene.vscn");
    EXPECT_EQ(stage.game.trips[1].path, "scenes/Comics/episodeX/ComicsScene.vscn");
}

TEST(GMapScene, HighlightsTheDistrictUnderTheMouseAndKeepsItsHoverForTheVisitOnly)
{
    MapStage stage;
    // Progress does not decide the highlight here; the mouse position does, through the areas laid
    // out by MapStage.
    stage.setProgress(10, 9);
    stage.enter();
    // From district to district in both directions: one move lets the old
    // highlight go, the next highlights the new district.
    const std::pair<f32, u32> path[] = {{250.f, 1}, {50.f, 0}, {250.f, 1}, {450.f, 2}};
    stage.moveMouse(path[0].first, 50.f);
    EXPECT_TRUE(stage.map->isDistrictHovered(1));
    for (u32 k = 1; k < 4; ++k) {
        SCOPED_TRACE("into district " + std::to_string(path[k].second));
        stage.moveMouse(path[k].first, 50.f);
        for (u32 d = 0; d < 5; ++d)
            EXPECT_FALSE(stage.map->isDistrictHovered(d)) << d;
        // Two pixels further on is still the same district. The point is to send a second move, as
        // the first one only cleared the old highlight.
        stage.moveMouse(path[k].first + 2.f, 50.f);
        for (u32 d = 0; d < 5; ++d)
            EXPECT_EQ(stage.map->isDistrictHovered(d), d == path[k].second) << d;
    }
    // The path ended in district 2, so again it takes two moves to hover district 0, which the
    // checks below rely on.
    stage.moveMouse(50.f, 50.f);
    stage.moveMouse(52.f, 50.f);

    // Another visit of the map starts without a hovered district, while
    // this one keeps its own.
    MapStage other;
    other.setProgress(10, 9);
    other.enter();
    EXPECT_FALSE(other.map->isDistrictHovered(0));
    EXPECT_TRUE(stage.map->isDistrictHovered(0));
    other.moveMouse(50.f, 50.f);
    EXPECT_TRUE(other.map->isDistrictHovered(0));
}

TEST(GMapScene, OpensTheInfoPanelHalfASecondAfterAHoverWithTheLevelsTimeMedalAndOpenings)
{
    // "#p" is where the value goes in, so level 4 reads "Level 4". Keys given no text here, such
    // as Map_RankGold, are expected back between percent signs.
    Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
    dictionary->setText("GamePlay_LEVEL", L"Level #p");
    dictionary->setText("Map_YourTime", L"Your time #p");
    dictionary->setText("Map_ExpertTime", L"Expert #p");
    MapStage stage;
    // The catalogues are loaded before enter(), as the map sorts the openings by location on
    // entry. Their Level is a zero-based index: 4 lands on the fifth level, and 39 is one past the
    // last of 39 locations.
    ASSERT_TRUE(stage.game.upgrades->load(enginetest::xmlReaderOn(
        "<UpgradesConfiguration>"
        "<Upgrade><Type Value=\"Map\"/><Name Value=\"OpenA\"/><Level Value=\"4\"/></Upgrade>"
        "<Upgrade><Type Value=\"Map\"/><Name Value=\"OpenB\"/><Level Value=\"4\"/></Upgrade>"
        "<Upgrade><Type Value=\"Map\"/><Name Value=\"OpenC\"/><Level Value=\"4\"/></Upgrade>"
        "<Upgrade><Type Value=\"Map\"/><Name Value=\"OpenD\"/><Level Value=\"5\"/></Upgrade>"
        "<Upgrade><Type Value=\"Map\"/><Name Value=\"Beyond\"/><Level Value=\"39\"/></Upgrade>"
        "<Upgrade><Type Value=\"General\"/><Name Value=\"NotOnTheMap\"/><Level Value=\"5\"/></Upgrade>"
        "</UpgradesConfiguration>").get()));
    // Score names count from 1, so "level6" is location 5. Its 90 seconds are the "01:30" expected
    // below.
    stage.game.scores->load(enginetest::xmlReaderOn("<LevelScores><Score Name=\"level6\"><Gold Time=\"90\"/></Score>"
                                                    "</LevelScores>").get());
    // Five levels are passed but just four times are given, in milliseconds: index 3 has 4000,
    // shown as 00:04, and index 4 has none and shows 00:00.
    stage.setProgress(4, 4, "1;3;2;0;2");
    stage.player()->setString("Times", "1000;2000;3000;4000");
    // OpenB is already bought and still has its place on the panel, as the end of the test checks.
    stage.player()->setString("BoughtUpgrades", "OpenB");
    stage.enter();

    const std::vector<GMapScene::LocationInfo>& none = {};
    (void)none;
    const auto& infos = stage.map->getLocationInfos();
    ASSERT_EQ(infos.size(), 39u);
    EXPECT_EQ(infos[4].upgrades.size(), 3u) << "three openings on the fifth level";
    EXPECT_EQ(infos[5].upgrades.size(), 1u) << "the general upgrade is not the map's";
    for (u32 i = 0; i < infos.size(); ++i)
        for (u32 k = 0; k < infos[i].upgrades.size(); ++k)
            EXPECT_NE(infos[i].upgrades[k]->Name, NameId("Beyond")) << "an opening past the last location is nowhere";

    struct Case {
        u32 location;
        u32 panel;
        const char* time;
        bool timeShown;
        const char* medal;
        const char* rankState;
    };
    // The panels fit a simple sum: twice the number of openings, counted up to two, plus one for a
    // passed level. Location 4 is passed and has three openings, 2 * 2 + 1 = 5. Location 5 is not
    // passed and has one, 2 * 1 = 2. Location 6 has neither and gets panel 0.
    const Case cases[] = {
        {1, 1, "", false, "%Map_RankGold%", "WithoutTime"},              // passed, the first three have no time
        {3, 1, "Your time 00:04", true, "", "WithTime"},                 // passed without a medal
        {4, 5, "Your time 00:00", true, "%Map_RankSilver%", "WithTime"}, // no time recorded yet
        {5, 2, "Expert 01:30", true, "", "WithTime"},                     // the gold time to beat
        {6, 0, "Expert 06:00", true, "", "WithTime"},                     // no scores: 360 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("location " + std::to_string(c.location));
        // Panel 1 serves the first two cases, so without this the "play Appear" of the first would
        // still be its last state in the second.
        stage.hints[c.panel]->states.clear();
        RefPtr<CEventNodeHovered> hover(new CEventNodeHovered(nullptr, stage.locations[c.location]));
        EXPECT_TRUE(stage.map->onNodeHovered(hover.get()));
        // 480 ms stay below the half second and the next 30 ms bring the total to 510, so the
        // panel must open within the second update.
        stage.map->update(480);
        EXPECT_NE(stage.hints[c.panel]->last(), "play Appear") << "not yet";
        stage.map->update(30);
        EXPECT_EQ(stage.hints[c.panel]->last(), "play Appear");
        EXPECT_EQ(stage.hintNode->last(), "play level" + std::to_string(c.location + 1)) << "placed beside the location";
        EXPECT_EQ(stage.hintNode->getPosition().Z, 4000.f);
        EXPECT_EQ(stage.text(c.panel, "LevelText"), "Level " + std::to_string(c.location + 1));
        TextNode* time = findChildAs<TextNode>(stage.hints[c.panel], NameId("TimeText"));
        EXPECT_EQ(time->isVisible(), c.timeShown);
        if (c.timeShown) {
            EXPECT_EQ(text8(time->getText()), c.time);
        }
        EXPECT_EQ(stage.text(c.panel, "RankText"), c.medal);
        TextNode* rank = findChildAs<TextNode>(stage.hints[c.panel], NameId("RankText"));
        EXPECT_EQ(static_cast<StateProbe*>(rank->getChild(0))->last(), std::string("play ") + c.rankState);
    }
    // Location 4 has three openings but a panel has two places, so OpenA and OpenB are shown, in
    // catalogue order, and OpenC is not.
    EXPECT_EQ(stage.text(5, "Place1Text"), "%OpenA%");
    EXPECT_EQ(stage.text(5, "Place2Text"), "%OpenB%");

    // Location 6 was the last one hovered, so its panel 0 is the one that has to close.
    RefPtr<CEventNodeUnhovered> away(new CEventNodeUnhovered(nullptr, stage.locations[6]));
    stage.map->onNodeUnhovered(away.get());
    EXPECT_EQ(stage.hints[0]->last(), "play Disappear") << "the panel closes as the mouse leaves";
    EXPECT_EQ(stage.map->getHoverDelay(), 0);

    // A location in a district under clouds never opens a panel.
    const size_t seen = stage.hints[0]->states.size();
    RefPtr<CEventNodeHovered> hidden(new CEventNodeHovered(nullptr, stage.locations[20]));
    stage.map->onNodeHovered(hidden.get());
    // Longer than the delay in one step, so a panel that was merely waiting would have opened.
    stage.map->update(600);
    EXPECT_EQ(stage.hints[0]->states.size(), seen);
}

TEST(GMapScene, ChoosesTheMapTutorialByTheHighestPassedLevelAndNotAfterTheShop)
{
    struct Case {
        s32 maxPassed;
        bool fromShop;
        const char* flag; // the tutorial that starts, or null
    };
    // The tutorials belong to exact values of the highest passed index, 0, 1 and 3, not to
    // everything from there on: 2 and 4 start none. Coming from the shop holds back the second and
    // third.
    const Case cases[] = {{-1, false, nullptr},           {0, false, "ShowTutorialMap1"}, {1, false, "ShowTutorialMap2"},
                          {1, true, nullptr},             {2, false, nullptr},            {3, false, "ShowTutorialMap3"},
                          {3, true, nullptr},             {4, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE("max " + std::to_string(c.maxPassed) + (c.fromShop ? " from the shop" : ""));
        MapStage stage(5);
        // Each case has a new stage, so the tutorial files are written again for its game. Empty
        // tutorials will do, as just the start and the end are tested.
        for (int i = 1; i <= 3; ++i)
            stage.game.writeFile("scenes/MapTutorial" + std::to_string(i) + ".xml", "<Tutorial></Tutorial>");
        stage.setProgress(c.maxPassed, 0);
        // The general switch and the three flags are on in each case, so that progress and the
        // scene left behind are what decides.
        stage.player()->setBool("ShowTutorialOn", true);
        for (const char* flag : {"ShowTutorialMap1", "ShowTutorialMap2", "ShowTutorialMap3"})
            stage.player()->setBool(flag, true);
        RefPtr<SceneNode> shop;
        if (c.fromShop) {
            struct ShopStandIn : public SceneNode {
                using SceneNode::SceneNode;
                // Answering to the shop's kind id is enough for the map to take this for the shop;
                // nothing else of a shop is needed.
                bool isKindOf(u32 id) const override { return id == GCI_SHOP_SCENE || SceneNode::isKindOf(id); }
            };
            shop = RefPtr<SceneNode>(new ShopStandIn(ContentId(), nullptr, nullptr));
        }
        stage.enter(shop.get());
        EXPECT_EQ(stage.map->getTutorial() != nullptr, c.flag != nullptr);
        EXPECT_EQ(std::string(stage.map->getTutorialFlagKey().c_str()), c.flag ? c.flag : "");
        if (!c.flag)
            continue;
        // Play ends the tutorial for good.
        stage.press(addChild<ButtonNode>(stage.map->findInnerScene(), "PlayButton"));
        stage.game.openStore();
        EXPECT_FALSE(stage.game.player()->getBool(c.flag));
    }
}

TEST(GMapScene, ShowsTheBoughtHeadquartersPartsAndTheShopMarker)
{
    MapStage stage;
    stage.setProgress(4, 0, "0;0;0;3");
    // Just the inner part is bought. Its parent is then hidden while up02 reports itself visible,
    // so isVisible() tells a node's own flag and does not take the parent into account.
    stage.player()->setString("BoughtHQUpgrades", "up02");
    stage.player()->setInt("ShowMarkerOnShopButton", 1);
    stage.enter();
    EXPECT_FALSE(stage.up01->isVisible());
    EXPECT_TRUE(stage.up02->isVisible()) << "a part inside another is found too";
    // The probe records this without the "play " prefix that has() puts in front, so the record is
    // searched by hand. Other states may follow it, so last() would not do.
    EXPECT_TRUE(std::find(stage.marker->states.begin(), stage.marker->states.end(), "FirstShow") != stage.marker->states.end());

    // A marker value of 1 shows the marker for the first time and -1 hides it. The record is
    // cleared and the same map entered again, so "Hidden" can come from the second visit alone.
    stage.player()->setInt("ShowMarkerOnShopButton", -1);
    stage.marker->states.clear();
    stage.enter();
    EXPECT_TRUE(std::find(stage.marker->states.begin(), stage.marker->states.end(), "Hidden") != stage.marker->states.end());
}
