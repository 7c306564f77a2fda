// The front end as it runs on the test content: the logos one after the
// other (sizes, colours, skipping), the loading screen's steps and bar, the
// main menu's buttons, keys and traffic, and the base scene's navigation,
// update face and layout states.

#include "GameTestSupport.h"

#include "game/app/GLogosScene.h"
#include "game/app/GMainMenuScene.h"
#include "game/nodes/GRectangleNode.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gametest;

namespace {

// Logo2 is the layer of the logo now on show; Logo1 holds the one shown before it.
SpriteNode* shownLogo(SceneNode* logos)
{
    return nodeCast<SpriteNode>(path(logos, {"Scene", "Logo2", "Logo"}));
}

// The same rectangle serves one logo after another, so the logos test fetches it once and reads
// its colour again as the logos change.
GRectangleNode* shownBackground(SceneNode* logos)
{
    return nodeCast<GRectangleNode>(path(logos, {"Scene", "Logo2", "Bg"}));
}

// Runs through the logos and the loading screen within the 20000 ms of game time that advanceUntil
// allows by default. The cast relies on the type id advanceUntil has checked; if time runs out the
// result is null, so callers assert it before use.
GMainMenuScene* openMainMenu(GameHarness& game)
{
    return static_cast<GMainMenuScene*>(game.advanceUntil(GCI_MAIN_MENU_SCENE));
}

} // namespace

TEST(GLogosScene, FitsStretchedLogosToTheScreenAndCentresTheOthers)
{
    struct Case {
        u32 w, h;
        bool stretched;
        core::vector2df position, size;
        s32 stretch;
    };
    const core::vector3df layer(1024, 768, 0);
    // A stretched logo takes the smaller of the two scales that fit the layer and is centred on
    // the other axis. 2048 x 512 gives min(0.5, 1.5) = 0.5, so 1024 x 256 at y = (768 - 256) / 2 =
    // 256. 600 x 800 gives min(1.71, 0.96) = 0.96, so 576 x 768 at x = (1024 - 576) / 2 = 224.
    for (const Case& c : {Case{2048, 512, true, {0, 256}, {1024, 256}, SpriteNode::EIS_STRETCH},
                          Case{600, 800, true, {224, 0}, {576, 768}, SpriteNode::EIS_STRETCH},
                          Case{64, 32, false, {480, 368}, {0, 0}, SpriteNode::EIS_FIT_NODE},
                          Case{0, 32, true, {512, 368}, {0, 0}, SpriteNode::EIS_FIT_NODE}}) {
        // An unstretched logo gets a zero size and is only centred: 64 x 32 lands at ((1024 - 64)
        // / 2, (768 - 32) / 2) = (480, 368). A picture without width cannot be scaled to fit, so
        // it is placed the same way although stretching was asked for, at x = 1024 / 2 = 512.
        const GLogoPlacement place = placeLogo(core::dimension2d<u32>(c.w, c.h), c.stretched, layer);
        EXPECT_EQ(place.position, c.position) << c.w << " x " << c.h;
        EXPECT_EQ(place.size, c.size) << c.w << " x " << c.h;
        EXPECT_EQ(place.stretch, c.stretch) << c.w << " x " << c.h;
    }
}

TEST(GLogosScene, ShowsEachLogoForItsTimeOverItsColourSkipsOnEscapeThenGoesOnToTheLoadingScreen)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    SceneNode* logos = game.advanceUntil(GCI_LOGOS_SCENE);
    ASSERT_TRUE(logos);
    GLogosScene* scene = static_cast<GLogosScene*>(logos);
    game.advance(30);
    EXPECT_EQ(game.device->getSettings()->getStringW("TitleCaption"), L"Fixture Dunes") << "caption from the dictionary";
    EXPECT_EQ(getThousandsDelimiter(), L'.');

    GRectangleNode* background = shownBackground(logos);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->getFillColor(), video::SColor(0xFF000000)) << "the first logo over opaque black";
    EXPECT_TRUE(scene->isSkippable());
    EXPECT_FALSE(shownLogo(logos)->getAtlasTexture()) << "an image that cannot be loaded shows its colour alone";

    // Both presses arrive before the next update, yet together they end just one logo: the colour
    // 60 ms later is the second logo's, not that of the one after it.
    game.key(27);
    game.key(27);
    game.advance(60);
    EXPECT_EQ(background->getFillColor(), video::SColor(0xFF102030)) << "Escape ended the skippable logo";
    EXPECT_EQ(nodeCast<GRectangleNode>(path(logos, {"Scene", "Logo1", "Bg"}))->getFillColor(),
              video::SColor(0xFF000000))
        << "the one before fades on layer 1";
    EXPECT_FALSE(scene->isSkippable());
    game.key(27);
    // The click is routed through the manager's children so that the result tells whether a scene
    // took it. Being taken is not the same as ending the logo, which the unchanged colour 300 ms
    // later shows.
    RefPtr<CEvent> click(new CEventInputMouseLeftButtonDown(10, 10));
    EXPECT_TRUE(game.manager()->routeToChildren(EEP_DOWN_THEN_SELF, click.get())) << "a click is taken";
    game.advance(300);
    EXPECT_EQ(background->getFillColor(), video::SColor(0xFF102030)) << "neither ends a logo that is not skippable";

    // The second logo now ends by its own time. The limit of 600 ms lets a logo that stays on fail
    // the check below instead of keeping the test in the loop.
    for (u32 t = 0; t < 600 && background->getFillColor() != video::SColor(0); t += 30)
        game.advance(30);
    EXPECT_EQ(background->getFillColor(), video::SColor(0)) << "no colour: transparent black";
    game.advance(30);
    EXPECT_TRUE(scene->isFinished()) << "a logo without a time is gone at the next update";
    EXPECT_TRUE(game.current()->isKindOf(GCI_LOGOS_SCENE)) << "the last one fades out for a second";
    // The last logo was finished by the update just before, so 900 ms still falls inside its fade
    // of 1000 ms. The 300 ms allowed next carry the time past the end of the fade and leave room
    // for the change of scene.
    game.advance(900);
    EXPECT_TRUE(game.current()->isKindOf(GCI_LOGOS_SCENE));
    EXPECT_TRUE(game.advanceUntil(GCI_INTRO_SCENE, 300));
    // Asking the log ends its capture, so this check has to stay last.
    EXPECT_TRUE(game.log.contains("ERR: Content file not found (\"atex\"): logos/Studio.png"));
}

TEST(GIntroScene, RunsTheFirstStartStepsWithTheBarAndOpensTheMainMenu)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    GIntroScene* intro = static_cast<GIntroScene*>(game.advanceUntil(GCI_INTRO_SCENE));
    ASSERT_TRUE(intro);
    // The last step replaces this scene with the main menu. The reference keeps it alive so that
    // its progress bar can still be read afterwards.
    RefPtr<GIntroScene> held = RefPtr<GIntroScene>::share(intro);
    EXPECT_EQ(intro->getTotalWeight(), 105.f) << "the first start";
    // The harness sets this flag before the application starts. It is already cleared while the
    // loading screen runs, so the weight of 105 must have been settled from it earlier, and a
    // later start in the same process would not count as the first.
    EXPECT_FALSE(GIntroScene::isFirstStart());
    EXPECT_TRUE(game.device->runWhileInactive) << "loading goes on in a window that lost the focus";
    // Stops once steps 0 to 4 are done. The second condition ends the loop if another scene takes
    // over first, since the step number might then not move any more.
    while (intro->getNextStep() < 5 && game.current() == intro)
        game.advance(30);
    // Classes, sounds, nothing, comics, the common atlas: 45 of 105.
    ASSERT_TRUE(intro->getProgressBar());
    // The bar's width is the share of the weight done, on a full width of 600: 45 / 105 * 600 is
    // about 257.14. The tolerance covers float rounding.
    EXPECT_NEAR(intro->getProgressBar()->getBounds().X, 45.f / 105.f * 600.f, 0.01f);
    EXPECT_EQ(intro->getProgressBar()->getBounds().Y, 20.f);

    GMainMenuScene* menu = openMainMenu(game);
    ASSERT_TRUE(menu) << "the last step opens the main menu";
    ASSERT_TRUE(path(menu, {"Scene_bubl"}));
    EXPECT_FALSE(path(menu, {"Scene_bubl"})->isVisible()) << "no player yet: no one to greet";
    EXPECT_FALSE(game.device->runWhileInactive);
    // All 105 of 105 are done, so the bar has its full width.
    EXPECT_EQ(intro->getProgressBar()->getBounds().X, 600.f);
    EXPECT_TRUE(game.manager()->getTemplateCollection()) << "the collections step gave the menus their templates";
}

TEST(GIntroScene, RunsTheCheapStepsInOneUpdateWithTheStepAfterThem)
{
    GameHarness game;
    ASSERT_TRUE(game.started);
    GIntroScene* intro = static_cast<GIntroScene*>(game.advanceUntil(GCI_INTRO_SCENE));
    ASSERT_TRUE(intro);
    // Needed because the loop below still asks the scene for its step after the update that opened
    // the main menu.
    RefPtr<GIntroScene> held = RefPtr<GIntroScene>::share(intro);
    std::vector<u32> afterEachStepUpdate;
    for (u32 t = 0; t < 3000 && intro->getNextStep() < intro->getTable().count; t += 30) {
        // Comparing the step before and after a single 30 ms update shows how many steps that
        // update ran. Going from 0 to 5 records one entry, 5, while updates that finish no step
        // record nothing.
        const u32 before = intro->getNextStep();
        game.advance(30);
        if (intro->getNextStep() != before)
            afterEachStepUpdate.push_back(intro->getNextStep());
    }
    // Classes, sounds, nothing and comics with the common atlas; the menu's
    // atlas alone; the collections with the opening of the menu.
    EXPECT_EQ(afterEachStepUpdate, (std::vector<u32>{5, 6, 8}));
    EXPECT_TRUE(isCheapStep(ELoadingStep::LoadSoundPack));
    EXPECT_FALSE(isCheapStep(ELoadingStep::LoadMainMenuAtlas)) << "pictures are uploaded one step an update";
    EXPECT_FALSE(isCheapStep(ELoadingStep::OpenMainMenu)) << "nothing runs after a step that opens a screen";
}

TEST(GMainMenuScene, GreetsThePlayerPlaysItsMusicAndOpensItsScenesOverItself)
{
    // The harness runs this setup before the application's init, so the player already exists when
    // the menu is first entered.
    GameHarness game([](ProfileStore& store) { addActivePlayer(store, L"Ann"); });
    ASSERT_TRUE(game.started);
    GMainMenuScene* menu = openMainMenu(game);
    ASSERT_TRUE(menu);
    TextNode* welcome = nodeCast<TextNode>(path(menu, {"Scene_bubl", "WelcomeText"}));
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->getText(), L"Hello Ann!");
    EXPECT_TRUE(path(menu, {"Scene_bubl"})->isVisible());
    EXPECT_EQ(getMainMenuCarWarmUpCount(), 40) << "entered from the loading screen: the cars warm up again";
    EXPECT_EQ(menu->getTrafficPaths()->getGroupCount(), 1u);

    // The bicycle found its loop and rides on the menu's timers.
    GMainMenuBikeNode* bike =
        nodeCast<GMainMenuBikeNode>(path(menu, {"BgScene", "Layers", "Bikes", "Bike1"}));
    ASSERT_TRUE(bike);
    // Three updates give the bicycle time to look up its path. Its position is compared only after
    // that, so the check sees riding along the loop and not the first placement.
    game.advance(90);
    EXPECT_TRUE(bike->hasPath());
    const core::vector3df before = bike->getPosition();
    game.advance(300);
    EXPECT_NE(bike->getPosition(), before);

    pressButton(game, "CreditsButton");
    game.advance(60);
    ASSERT_TRUE(game.current());
    // The scene is recognised by its name, which comes with the test content, rather than by a
    // type id.
    EXPECT_EQ(game.current()->getName(), NameId("CreditsScene"));
    EXPECT_EQ(game.current()->getPreviousScene(), menu) << "the menu stays below";
    EXPECT_TRUE(menu->isVisible());

    game.key(27);
    game.advance(60);
    EXPECT_EQ(game.current()->getName(), NameId("CreditsScene")) << "a scene without back keys keeps Escape";
}

TEST(GMainMenuScene, ANewGameWithoutItsScreenComesBackToTheMenuWithAMessage)
{
    GameHarness game([](ProfileStore& store) {
        addActivePlayer(store, L"Ann");
        // The player default for this setting is -1. The value has to be set after
        // addActivePlayer, because getActiveProfile needs the new profile to be the active one.
        store.getActiveProfile()->setInt("MaxUnlockedLevelIndex", 0);
    });
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(openMainMenu(game));
    pressButton(game, "NewGameButton");
    // The message box becomes the current scene itself, which is why advanceUntil can wait for it
    // by type and why its previous scene tells where the player ends up.
    SceneNode* box = game.advanceUntil(ENT_MESSAGE_BOX_NODE);
    ASSERT_TRUE(box) << "the map does not exist in the test content";
    EXPECT_TRUE(box->getPreviousScene()->isKindOf(GCI_MAIN_MENU_SCENE));
    EXPECT_TRUE(game.log.contains("scenes/MapNewScene.vscn"));
}

TEST(GMainMenuScene, EscapeAsksToQuitAndEnterDoesNothing)
{
    GameHarness game([](ProfileStore& store) { addActivePlayer(store, L"Ann"); });
    ASSERT_TRUE(game.started);
    GMainMenuScene* menu = openMainMenu(game);
    ASSERT_TRUE(menu);
    // Enter goes first, while the menu is still current; after Escape the confirmation scene would
    // receive it.
    game.key(13);
    game.advance(60);
    EXPECT_EQ(game.current(), menu);
    game.key(27);
    game.advance(60);
    ASSERT_TRUE(game.current());
    EXPECT_TRUE(game.current()->isKindOf(GCI_QUIT_CONFIRMATION_SCENE)) << "Escape asks for the quit confirmation";
}

TEST(GBaseSceneNode, CountsItsTimeOnlyWhileCurrentAndTakesTheWindowsLayout)
{
    GameHarness game([](ProfileStore& store) { addActivePlayer(store, L"Ann"); });
    ASSERT_TRUE(game.started);
    GMainMenuScene* menu = openMainMenu(game);
    ASSERT_TRUE(menu);
    RefPtr<GMainMenuScene> held = RefPtr<GMainMenuScene>::share(menu);
    game.advance(300);
    // Ten updates of 30 ms were sent. The bound of 240 leaves a slack of two updates instead of
    // fixing which update is the first to count.
    EXPECT_GE(menu->getSceneTime(), 240u);
    EXPECT_EQ(menu->getAspectRatioStateName(), NameId("Ratio_4/3")) << "the test device has no desktop to fill";

    pressButton(game, "CreditsButton");
    game.advance(60);
    // Read after the 60 ms of the change, when the credits are already current, so that 300 ms
    // more must leave it exactly as it is.
    const u32 frozen = menu->getSceneTime();
    game.advance(300);
    EXPECT_EQ(menu->getSceneTime(), frozen) << "a scene that is not current keeps its time";
    ASSERT_TRUE(game.current()->navigateBack(0));
    game.advance(90);
    // The kept time was at least 240 ms. A time that went on from there would now be larger, while
    // one started again can have counted only about the 90 ms just sent.
    EXPECT_LT(menu->getSceneTime(), frozen) << "coming back starts the time again";
}

namespace {

// A scene of any type id that keeps the states it is given, to see which
// state a scene going back to it asks for.
class RecordingScene : public GBaseSceneNode {
public:
    // The scene borrows the gameplay scene's content id so that scene files can be opened from it.
    // States set while the base constructor runs are not recorded, because the override is not yet
    // in effect then.
    RecordingScene(const GameHarness& game, u32 kind)
        : GBaseSceneNode(gameContentId(game), nullptr, nullptr), kind(kind)
    {
    }
    u32 getTypeId() const override { return kind; }
    // Answers to the given type as well as to the base scene's own. With GCI_MAIN_MENU_SCENE it
    // passes for the menu in type checks without being a GMainMenuScene, so it must not be cast to
    // one.
    bool isKindOf(u32 typeId) const override { return typeId == kind || GBaseSceneNode::isKindOf(typeId); }
    void setState(NameId state, StateFallback fallback = nullptr) override
    {
        // Recorded before the base class acts on it, so the list keeps the order of the requests
        // even if handling one leads to another.
        states.push_back(state);
        GBaseSceneNode::setState(state, fallback);
    }

    // The states of scene changes among them ("Nav...", "NoTrans...").
    std::vector<std::string> transitions() const
    {
        std::vector<std::string> found;
        for (NameId state : states) {
            const std::string name = state.getString().c_str();
            // rfind with position 0 matches only at the start of the name, so "NavBackToSlide" is
            // kept and a name with "Nav" further on is not.
            if (name.rfind("Nav", 0) == 0 || name.rfind("NoTrans", 0) == 0)
                found.push_back(name);
        }
        return found;
    }

    std::vector<NameId> states;

private:
    u32 kind;
};

} // namespace

TEST(GBaseSceneNode, EachFrontEndSceneGoesBackOnItsButtonsAndKeysWithItsReturnState)
{
    struct Case {
        const wchar_t* file;
        // The type below can decide the return state: the options go back with "NavBackToSlide"
        // over the main menu but with "NavBackTo" over another scene.
        u32 below; // the type of the scene it opens over
        const char* returnState;
        std::vector<std::string> ways; // "Escape", "Enter" or a button pressed
    };
    const u32 other = GCI_BASE_SCENE;
    const Case cases[] = {
        {L"scenes/GameCreditsScene.vscn", other, "NavBackToSlide", {"BackButton", "Escape", "Enter"}},
        {L"scenes/AchievementsScene.vscn", other, "NavBackToSlide", {"BackButton", "Escape", "Enter"}},
        {L"scenes/OptionsScene.vscn", other, "NavBackTo", {"BackButton", "Escape", "Enter"}},
        {L"scenes/OptionsScene.vscn", GCI_MAIN_MENU_SCENE, "NavBackToSlide", {"BackButton", "Escape", "Enter"}},
        {L"scenes/QuitConfirmationScene.vscn", other, "NoTransTo", {"NoButton", "Escape"}},
        {L"scenes/WindowModeWarningScene.vscn", other, "NavBackTo", {"YesButton", "Escape"}},
        {L"scenes/AchievementUnlockedScene.vscn", other, "NavBackTo", {"OkButton", "Escape", "Enter"}},
        {L"scenes/HelpScene.vscn", other, "NavBackTo", {"CloseButton", "Escape", "Enter"}},
        {L"scenes/InGameMenuScene.vscn", other, "NavBackTo", {"ResumeButton", "Escape", "Enter"}},
        {L"scenes/SelectPlayerScene.vscn", other, "NavBackToSlide", {"OkButton", "Escape", "Enter"}},
        {L"scenes/SelectPlayerInputNameScene.vscn", other, "NavBackTo", {"CancelButton", "Escape"}},
    };
    GameHarness game(&addAnn);
    ASSERT_TRUE(game.started);
    ASSERT_TRUE(openMainMenu(game));
    for (const Case& c : cases) {
        for (const std::string& way : c.ways) {
            // The brackets matter: they make a std::string of the blank and the way first, since
            // two plain character pointers cannot be added.
            const std::string what = core::stringc(c.file).c_str() + (" " + way);
            // Each way gets a new scene below, so states recorded for one way cannot count for the
            // next.
            RefPtr<RecordingScene> below(new RecordingScene(game, c.below));
            ASSERT_TRUE(game.current()->navigateTo(below.get(), false)) << what;
            game.advance(600);
            SceneNode* scene = openOver(game, c.file);
            ASSERT_TRUE(scene && game.current() == scene) << what;
            // Being entered and then covered by the opened scene also sets states here. Clearing
            // them leaves only those of the way back, which must come to exactly one.
            below->states.clear();
            // The keys go through the device like real input, while a button's press is delivered
            // straight to the current scene.
            if (way == "Escape" || way == "Enter")
                game.key(way == "Escape" ? 27 : 13);
            else
                pressButton(game, way.c_str());
            game.advance(600);
            EXPECT_EQ(game.current(), below.get()) << what;
            EXPECT_EQ(below->transitions(), std::vector<std::string>{c.returnState}) << what;
        }
    }
}
