// The screen base against game contexts of the test's own, without the
// application or a device: which game a scene finds, and what it asks of it.

#include "game/ui/GBaseSceneNode.h"
#include "game/ui/GGameContentManager.h"

#include "support/LogCapture.h"
#include "tests/game/ui/GameScreenTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace game;
using namespace enginetest;

namespace {

// A game with nothing in it that records the ways screens ask for.
class TestContext : public gametest::TestGameContext {
public:
    // The fields belong to the base class, so they are set in the body. lastStep replaces the
    // base's default of 20, which means no time passes unless a test says so.
    explicit TestContext(const char* ratio = "Ratio_4/3")
    {
        aspectRatio = NameId(ratio);
        lastStep = 0;
    }
};

// A screen that notes the game it finds when it is loaded and the states
// it is given.
class ProbeScene : public GBaseSceneNode {
public:
    using GBaseSceneNode::GBaseSceneNode;
    void onLoaded() override
    {
        // The base runs first, so what is noted next is the game a scene can rely on once the
        // base's own loading is done.
        GBaseSceneNode::onLoaded();
        contextWhenLoaded = getGameContext();
    }
    void setState(NameId state, StateFallback fallback = nullptr) override
    {
        // Noted before it is passed on, so the list holds what was asked for whatever the base
        // makes of it. The base still gets the call and the scene behaves as usual.
        states.push_back(state);
        GBaseSceneNode::setState(state, fallback);
    }

    GGameContext* contextWhenLoaded = nullptr;
    std::vector<NameId> states;
};

// Makes the id a loaded scene would carry. Its manager, which may be null, is how the scene finds
// its game, and its path is the one that appears in the logged error further down.
ContentId madeBy(CContentManager* manager)
{
    ContentId id;
    id.set(manager, L"scenes/ProbeScene.vscn");
    return id;
}

RefPtr<ProbeScene> makeScene(CContentManager* manager)
{
    RefPtr<ProbeScene> scene(new ProbeScene(madeBy(manager), nullptr, nullptr));
    // Called by hand, because the scene is made in code and nothing loads it.
    scene->onLoaded();
    return scene;
}

} // namespace

TEST(GBaseSceneNode, FindsTheGameOfTheContentManagerThatMadeItFromItsLoadingOn)
{
    // Two games side by side: each scene reaches its own.
    TestContext first, second;
    // The managers are given the bare address of a context. Declared after the contexts, they are
    // destroyed before them.
    RefPtr<GGameContentManager> firstContent(new GGameContentManager(nullptr, nullptr, nullptr, &first));
    RefPtr<GGameContentManager> secondContent(new GGameContentManager(nullptr, nullptr, nullptr, &second));
    // The engine's base manager is given no game, so its scenes must find none, just like scenes
    // without a manager.
    RefPtr<CContentManager> engineContent(new CContentManager(nullptr, nullptr, nullptr));

    const struct {
        const char* what;
        CContentManager* manager;
        GGameContext* expected;
    } cases[] = {
        {"the first game's content", firstContent.get(), &first},
        {"the second game's content", secondContent.get(), &second},
        {"the engine's own content manager", engineContent.get(), nullptr},
        {"no content manager", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        RefPtr<ProbeScene> scene = makeScene(c.manager);
        EXPECT_EQ(scene->contextWhenLoaded, c.expected) << c.what << ": the game a scene finds in onLoaded";
        EXPECT_EQ(scene->getGameContext(), c.expected) << c.what;
    }

    RefPtr<ProbeScene> given = makeScene(engineContent.get());
    given->setGameContext(&second);
    EXPECT_EQ(given->getGameContext(), &second) << "a scene made otherwise runs in the game it is given";
    RefPtr<ProbeScene> both = makeScene(firstContent.get());
    // The scene already finds the first game through its manager; the game set directly takes
    // precedence.
    both->setGameContext(&second);
    EXPECT_EQ(both->getGameContext(), &second) << "the game given wins over the content manager's";

    RefPtr<ProbeScene> orphan = makeScene(firstContent.get());
    // The scene was loaded while the manager still had its game. Finding null now shows that the
    // game is looked up through the manager at each call and not remembered from loading, which
    // would leave a dangling pointer once the game is destroyed.
    firstContent->setGameContext(nullptr);
    EXPECT_EQ(orphan->getGameContext(), nullptr) << "once the game has gone, its scenes find none";
}

TEST(GBaseSceneNode, GoesThroughTheLoadingScreenOfItsGame)
{
    // The last case has the game refuse, so an answer that was simply true would fail. The third
    // has flags other than 0 to show that they are passed on.
    const struct {
        ELoadingMode mode;
        const wchar_t* path;
        s32 flags;
        bool opens;
    } cases[] = {
        {ELM_MAIN_MENU, L"", 0, true},
        {ELM_COMICS, L"scenes/comics/episode1/Comics.vscn", 0, true},
        {ELM_SCENE, L"scenes/HelpScene.vscn", 1, true},
        {ELM_MAP, L"", 0, false},
    };
    for (const auto& c : cases) {
        // A new context for each case, so its trips hold this one request only.
        TestContext context;
        context.loadingScreenOpens = c.opens;
        RefPtr<ProbeScene> scene = makeScene(nullptr);
        scene->setGameContext(&context);
        EXPECT_EQ(scene->goThroughIntroScene(c.mode, c.path, c.flags), c.opens)
            << "the answer is the game's, mode " << c.mode;
        // Holds for the refused case too, as the test context records a trip before it answers.
        // The ASSERT protects the indexing below.
        ASSERT_EQ(context.trips.size(), 1u);
        EXPECT_EQ(context.trips[0].from, scene.get());
        EXPECT_EQ(context.trips[0].mode, c.mode);
        EXPECT_EQ(context.trips[0].path, gametest::text8(c.path));
        EXPECT_EQ(context.trips[0].flags, c.flags);
    }

    RefPtr<ProbeScene> alone = makeScene(nullptr);
    // Has to exist before the call whose message it is to catch.
    LogCapture log;
    EXPECT_FALSE(alone->goThroughIntroScene(ELM_MAP, L"", 0)) << "a scene without a game goes nowhere";
    EXPECT_TRUE(log.contains("ERR: A scene without a game cannot go on through the loading screen: "
                             "scenes/ProbeScene.vscn"))
        << log.text();
}

TEST(GBaseSceneNode, TakesTheLayoutStateOfItsGamesScreen)
{
    // In the last case the context has Ratio_16/9 but is never given to the scene, which must then
    // fall back to Ratio_4/3 and not pick up the context's ratio.
    const struct {
        const char* ratio;
        bool withGame;
        const char* expected;
    } cases[] = {
        {"Ratio_16/10", true, "Ratio_16/10"},
        {"Ratio_3/2", true, "Ratio_3/2"},
        {"Ratio_16/9", false, "Ratio_4/3"},
    };
    for (const auto& c : cases) {
        TestContext context(c.ratio);
        RefPtr<ProbeScene> scene = makeScene(nullptr);
        if (c.withGame)
            scene->setGameContext(&context);
        // No driver is needed: the call itself makes the scene choose its layout state.
        scene->onVideoDriverCreated(nullptr);
        // Stops the test here if no state was set, since back() on an empty vector is undefined.
        ASSERT_FALSE(scene->states.empty());
        // Only the latest state counts; others may have been recorded before it.
        EXPECT_EQ(scene->states.back(), NameId(c.expected))
            << "a new video driver lays the scene out for " << c.expected;
    }
}
