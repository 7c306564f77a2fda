// The map and the headquarters of the default content: the map's scene
// file with the front end's templates shows each location's state through
// its marker, and the tutorials of both screens read cleanly, press only
// controls their screen has and have a text for every tag.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/game/map/MapTestGame.h"

#include "game/map/GMapLocationButton.h"
#include "game/map/GMapScene.h"
#include "game/simulation/GTutorialHints.h"

#include "engine/core/Dictionary.h"
#include "engine/core/Unicode.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

using namespace maptest;
using namespace enginetest;

namespace {

// Gives the name of the state a node is in, or an empty string when the node is null or has no
// current animator. A comparison with an expected state then fails with a readable message instead
// of a crash.
std::string playing(const BaseNode* node)
{
    const Animator* animator = node ? node->getCurrentStateAnimator() : nullptr;
    return animator ? animator->getName().getString().c_str() : "";
}

} // namespace

// A made-up player's progress is set before the map is entered, the scene is then led by hand
// through the events of a scene change, and the markers are read by the names of the states they
// play. Time moves only when the test updates its own timer manager, so the first-pass show can be
// examined both before and after it ends.
TEST(MapScreensContent, EachLocationShowsItsStateThroughTheMarkerOfTheTemplates)
{
    ContentOnDisk disk(&gameNodeFactory());
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    RefPtr<BaseNode> templates(disk.content->getSceneNode(L"scenes/TemplateCollection.vscn"));
    ASSERT_TRUE(templates && templates->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
    // The templates must be with the manager before the map joins it, because the controls take
    // their templates at that moment. The cast rests on the kind check above.
    manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(templates.get()));
    RefPtr<BaseNode> loaded(disk.content->getSceneNode(L"scenes/MapNewScene.vscn"));
    GMapScene* map = nodeCast<GMapScene>(loaded.get());
    ASSERT_TRUE(map) << "the map's scene file makes the map";
    RefPtr<TimerManager> timers(new TimerManager());
    static_cast<SceneNode*>(map)->setTimerManager(timers.get());

    MapTestGame game;
    map->setGameContext(&game);
    // The indices count from zero: level 6 has just been passed, level 7 is selected and level 8
    // is still closed. The ranks are listed by the same index: entry 0 is 1 and shows bronze,
    // entries 2 and 6 are 3 and show gold, entry 3 is 0 and shows no medal.
    game.player()->setInt("MaxUnlockedLevelIndex", 6);
    game.player()->setInt("LevelIndex", 7);
    game.player()->setInt("FirstPassedLevelNum", 6);
    game.player()->setString("Ranks", "1;2;3;0;3;2;3");
    // As the scene manager enters a scene: the start of the change, then
    // the scene joins the manager (its controls take their templates),
    // then the change ends.
    RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, map, true));
    map->onSceneChanging(enter.get());
    map->setSceneManager(manager.get(), map);
    RefPtr<CEvent> attached(new CEventNodeAttached(manager.get()));
    // The event goes to the map itself and then down its tree, so the controls below it hear of
    // the manager as well.
    map->deliver(EEP_SELF_THEN_DOWN, attached.get());
    RefPtr<CEventSceneSwitchFinished> entered(new CEventSceneSwitchFinished(nullptr, map, false, false));
    map->onSceneChanged(entered.get());

    const core::array<GMapLocationButton*>& locations = map->getLocations();
    // This has to be an assert: the checks below use fixed indices up to 8.
    ASSERT_EQ(locations.size(), 39u) << "a location per level of the campaign";
    for (u32 i = 0; i < locations.size(); ++i) {
        SCOPED_TRACE("location " + std::to_string(i + 1));
        ASSERT_TRUE(locations[i]->getMarkerBg() && locations[i]->getMarkerBg2() && locations[i]->getMarkerText());
        EXPECT_TRUE(locations[i]->getArrows());
        // Location numbers start at one while the array starts at zero, so locations[0] must read
        // "1" and locations[38] must read "39".
        EXPECT_EQ(text8(locations[i]->getMarkerText()->getText()), std::to_string(i + 1));
    }
    // The medal is a child of the second marker background, looked up anew on each call so that
    // the checks see its present state.
    const auto medal = [&](u32 i) { return locations[i]->getMarkerBg2()->findChild(NameId("Medal"), 1); };
    EXPECT_EQ(playing(medal(2)), "RatingGold");
    EXPECT_TRUE(medal(2)->isVisible());
    EXPECT_EQ(playing(medal(0)), "RatingBronze");
    EXPECT_FALSE(medal(3)->isVisible()) << "no medal, none shown";
    EXPECT_EQ(playing(locations[6]->getMarkerBg()), "FirstPassed") << "the level just passed";
    EXPECT_EQ(playing(medal(6)), "RatingGold");
    EXPECT_EQ(playing(locations[7]->getMarkerText()), "FirstEnabled") << "the level it opens";
    EXPECT_EQ(playing(locations[7]->getMarkerBg2()), "FirstEnabled");
    EXPECT_EQ(playing(locations[7]->getMarkerBg2()->findChild(NameId("Dot"), 1)), "CurrentHover") << "selected";
    EXPECT_EQ(playing(locations[8]->getMarkerBg2()), "Locked");
    EXPECT_EQ(playing(locations[8]->getMarkerText()), "Locked");
    EXPECT_EQ(playing(locations[7]->getMarkerBg()), "Show") << "the selected location shows its marker";
    const Animator* firstPass = locations[6]->getMarkerBg()->getCurrentStateAnimator();
    ASSERT_TRUE(firstPass);
    // The follow-on state is read while FirstPassed is still playing, before any timer update;
    // after the loop below the animator would already be the one of Hide.
    EXPECT_EQ(firstPass->getNextState(), NameId("Hide")) << "the first-pass show ends before its marker hides";
    // 200 updates of 30 ms make six seconds, in which the show has to run out and the marker has
    // to hide. Small steps let the change from one state to the next happen along the way.
    for (int t = 0; t < 6000; t += 30)
        timers->update(30);
    EXPECT_EQ(playing(locations[6]->getMarkerBg()), "Hide");
    EXPECT_FALSE(locations[6]->getMarkerBg()->isVisible());

    // The timers and the game are declared after the map and so are destroyed before it. The map
    // has to let go of both here, or it would be left pointing at destroyed objects while it is
    // torn down itself.
    static_cast<SceneNode*>(map)->setTimerManager(nullptr);
    manager->setTemplateCollection(nullptr);
    map->setGameContext(nullptr);
}

// Each tutorial is paired with the scene it runs over. The names of that scene's nodes are
// gathered from its raw XML, so no scene has to be built, and the controls the hints wait for are
// looked up among them.
TEST(MapScreensContent, TheTutorialsPressOnlyControlsOfTheirScreenWithKnownTexts)
{
    RefPtr<Dictionary> dictionary = contentDictionary();
    ASSERT_TRUE(dictionary) << "the content's dictionary loads";
    const std::pair<const char*, const char*> tutorials[] = {{"scenes/MapTutorial1.xml", "scenes/MapNewScene.vscn"},
                                                             {"scenes/MapTutorial2.xml", "scenes/MapNewScene.vscn"},
                                                             {"scenes/MapTutorial3.xml", "scenes/MapNewScene.vscn"},
                                                             {"scenes/HQTutorial1.xml", "scenes/HeadquartersScene.vscn"},
                                                             {"scenes/ShopTutorial1.xml", "scenes/ShopNewScene.vscn"},
                                                             {"scenes/ShopTutorial2.xml", "scenes/ShopNewScene.vscn"}};
    for (const auto& [file, scene] : tutorials) {
        SCOPED_TRACE(file);
        // The set is made afresh for each pair, so a control of one screen cannot satisfy a
        // tutorial of another.
        std::set<std::string> names;
        const XmlElement document = readContentXml(scene);
        for (const XmlElement* node : document.all("SceneNode"))
            for (const XmlElement& part : node->children)
                if (part.name == "Properties")
                    for (const XmlElement& value : part.children)
                        if (value.attribute("Name") == "Name")
                            names.insert(value.attribute("Value"));
        RefPtr<game::GTutorialHintList> hints(new game::GTutorialHintList);
        expectReadsCleanly(contentPath(file), [&](XmlReader* reader) { return hints->readXml(reader); });
        ASSERT_GE(hints->size(), 2u);
        for (u32 i = 0; i < hints->size(); ++i) {
            const game::GTutorialHint& hint = *hints->getHints()[i];
            EXPECT_FALSE(hint.getActions().empty()) << "hint " << i << " says when it is left";
            // Other kinds of action give null from the cast and are passed over, since only a
            // control press refers to nodes of the scene.
            for (u32 a = 0; a < hint.getActions().size(); ++a)
                if (const auto* press = dynamic_cast<const game::GTutorialActionControlPress*>(hint.getActions()[a].get()))
                    for (u32 k = 0; k < press->getControls().size(); ++k)
                        EXPECT_TRUE(names.count(press->getControls()[k].getString().c_str()))
                            << "hint " << i << " waits for " << press->getControls()[k].getString().c_str();
            // One hint's text may hold several tags, and each is looked up separately. A text
            // without tags passes, as there is nothing to look up.
            for (const std::string& tag : dictionaryTags(engine::narrow(hint.getText().c_str()).c_str()))
                EXPECT_FALSE(dictionary->getText(core::stringc(tag.c_str())).empty()) << "%" << tag << "% has no text";
        }
    }
}
