/*
 * Drives a scene manager through whole scene changes and checks what each scene has received,
 * where it hangs and what is registered with the device. A change is requested first, runs while
 * time advances and completes at a tick, so most tests check once right after the request and
 * again after advancing. Helper scenes have one child with timed states, and the length of those
 * states decides how long a change lasts. The render test works without a stage and records the
 * order of batch calls and draws in one log.
 */
#include "engine/scene/SceneManager.h"

#include "engine/video/QuadBatch.h"

#include "engine/scene/ControlTestSupport.h"
#include "support/StubVideoDriver.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// A scene whose child plays each of the given states for ms.
RefPtr<RecordingScene> makeScene(const char* name, std::initializer_list<const char*> states, u32 ms = 100)
{
    // The child is made first under the scene and is found again by index 0. Without states it has
    // nothing to play, so a change of such a scene needs only a tick.
    RefPtr<RecordingScene> scene = makeRecording<SceneNode>(name);
    RefPtr<RecordingControl> child = makeRecording((std::string(name) + "Child").c_str(), scene.get());
    for (const char* state : states)
        addTimedState(child.get(), state, ms);
    return scene;
}

// Holds only for scenes from makeScene, whose first child is a RecordingControl; the cast itself
// checks nothing.
RecordingControl* childOf(SceneNode* scene)
{
    return static_cast<RecordingControl*>(scene->getChild(0));
}

// False means either that the receiver isn't listed or that it is listed with another priority.
// Only addresses are compared, so a pointer to a timer manager that is already gone may be passed.
bool isReceiver(EngineDevice* device, EventReceiver* receiver, s32 priority)
{
    for (u32 i = 0; i < device->getReceiverCount(); ++i) {
        if (device->getReceiver(i) == receiver)
            return device->getReceiverPriority(i) == priority;
    }
    return false;
}

// Logs the quad batch's begin, flush and end and what is drawn in between.
class PassDriver : public StubVideoDriver {
public:
    class LoggingBatch : public QuadBatch {
    public:
        LoggingBatch(IVideoDriver* driver, std::vector<std::string>& callLog) : QuadBatch(driver), log(callLog) {}
        // The overrides don't call the base class, so nothing is batched and the log holds the
        // bare order of calls.
        void begin() override { log.push_back("begin"); }
        void flush() override { log.push_back("flush"); }
        void end() override { log.push_back("end"); }
        std::vector<std::string>& log;
    };

    // The batch takes a reference to the log, which is declared before it and therefore exists
    // first and is destroyed last.
    PassDriver() : batch(new LoggingBatch(this, log)) {}
    QuadBatch* getQuadBatch() override { return batch.get(); }

    std::vector<std::string> log;
    RefPtr<LoggingBatch> batch;
};

// Adds one item for itself at its depth and logs its draws.
class DrawnNode : public BaseNode {
public:
    DrawnNode(const char* name, BaseNode* parent, f32 depth, std::vector<std::string>* callLog)
        : BaseNode(noContent(), parent, nullptr), log(callLog)
    {
        setName(NameId(name));
        setPosition(point3(0.f, 0.f, depth));
    }
    void render(RenderList& list) override
    {
        // The depth is read from the absolute matrix, which is out of date after setPosition until
        // it is computed again.
        if (isTransformDirty())
            updateAbsoluteTransform();
        // Element 14 of the matrix is the Z translation. Being absolute, it includes the positions
        // of all parents.
        list.push_back(RenderItem{this, nullptr, getAbsoluteTransform()[14]});
    }
    void draw(IVideoDriver*, const core::rect<s32>*) override { log->push_back(getName().getString().c_str()); }
    std::vector<std::string>* log;
};

} // namespace

// Follows one scene in, then replaces it, sets the same scene twice and finally sets none. Every
// replacement has two halves: the current scene changes at once, while the old one stays a child
// until the tick.
TEST(SceneManager, SetSceneReplacesEverySceneAtTheNextTick)
{
    Stage stage;
    // Its child needs 100 ms to enter, which leaves the manager in a transition for the next
    // checks.
    RefPtr<RecordingScene> first = makeScene("First", {"NavTo"});
    ASSERT_TRUE(stage.manager->setScene(first.get()));
    EXPECT_EQ(stage.manager->getCurrentScene(), first.get());
    EXPECT_TRUE(stage.manager->isInTransition(first.get()));
    EXPECT_FALSE(stage.manager->setScene(first.get())) << "a scene that is still entering cannot be set";
    TimerManager* timers = first->getTimerManager();
    ASSERT_NE(timers, nullptr) << "an attached scene gets a timer manager of its own";
    EXPECT_TRUE(isReceiver(stage.device.get(), timers, 1000)) << "registered with the device after everything else";
    EXPECT_EQ(first->getOwningScene(), first.get());
    EXPECT_EQ(childOf(first.get())->getOwningScene(), first.get());
    EXPECT_EQ(first->count(EET_NODE_ATTACHED), 1u);
    EXPECT_EQ(first->count(EET_SCENE_SWITCH_STARTED), 1u);

    // 120 ms cover the 100 ms of the state and the tick that completes the change.
    stage.advance(120);
    EXPECT_FALSE(stage.manager->isInTransition(first.get()));
    EXPECT_TRUE(first->isFocused()) << "a scene that has entered takes the focus";
    EXPECT_EQ(first->count(EET_SCENE_SWITCH_FINISHED), 1u);

    RefPtr<RecordingScene> second = makeScene("Second", {});
    ASSERT_TRUE(stage.manager->setScene(second.get()));
    EXPECT_EQ(first->getParent(), stage.manager.get()) << "the old scene stays until the tick";
    EXPECT_EQ(first->count(EET_SCENE_SWITCH), 2u) << "it is told of its arrival and of the change";
    stage.tick();
    EXPECT_EQ(first->getParent(), nullptr);
    // The pointer is only compared here. The scene has let go of the timer manager, so it must not
    // be used otherwise.
    EXPECT_FALSE(isReceiver(stage.device.get(), timers, 1000)) << "its timer manager leaves with it";
    EXPECT_EQ(first->getTimerManager(), nullptr);
    EXPECT_EQ(stage.manager->getChildCount(), 1u);

    ASSERT_TRUE(stage.manager->setScene(second.get())) << "setting the shown scene again";
    // The old and the new scene are the same one here, so releasing everything old at this tick
    // would remove the scene just set.
    stage.tick();
    EXPECT_EQ(second->getParent(), stage.manager.get()) << "keeps it";
    EXPECT_EQ(stage.manager->getCurrentScene(), second.get());

    ASSERT_TRUE(stage.manager->setScene(nullptr));
    EXPECT_EQ(stage.manager->getCurrentScene(), nullptr);
    stage.tick();
    EXPECT_EQ(stage.manager->getChildCount(), 0u) << "null removes every scene at the next tick";
}

TEST(SceneManager, InputReachesTheNewSceneOnlyOnceItHasEnteredThenAMouseMoveAtTheCursor)
{
    Stage stage;
    RefPtr<RecordingScene> a = makeScene("A", {"NavFrom"});
    RefPtr<RecordingScene> b = makeScene("B", {"NavTo"});
    ASSERT_TRUE(stage.manager->setScene(a.get()));
    stage.tick();
    // The cursor is placed away from where the clicks go, so a move at 40,60 can come only from
    // the manager and not from a click.
    stage.device->placeCursor(40, 60);

    ASSERT_TRUE(a->navigateTo(b.get(), true));
    EXPECT_EQ(stage.manager->getCurrentScene(), b.get());
    EXPECT_EQ(b->getPreviousScene(), a.get());
    EXPECT_EQ(stage.manager->getPendingChangeCount(), 2u) << "one entry for each scene of the change";
    // Sent right after the request, with none of the 100 ms passed.
    stage.click(50, 50);
    EXPECT_EQ(b->count(EET_INPUT_MOUSE_LEFT_BUTTON_DOWN) + childOf(b.get())->count(EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 0u)
        << "input is dropped while the new scene enters";
    EXPECT_EQ(a->count(EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 0u) << "and never goes to the scene below";

    stage.advance(120);
    EXPECT_FALSE(stage.manager->isInTransition(b.get()));
    EXPECT_TRUE(a->isVisible()) << "keepVisible keeps the old scene shown";
    ASSERT_FALSE(childOf(b.get())->moves.empty()) << "a mouse move follows the change";
    // Only the last move is compared, so earlier ones don't matter.
    EXPECT_EQ(childOf(b.get())->moves.back(), "40,60") << "at the cursor";

    stage.click(50, 50);
    EXPECT_EQ(childOf(b.get())->count(EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 1u) << "now the scene takes input";
}

// Goes from a to b and back again. A scene left for another is kept with its timers stopped; a
// scene gone back from is released, but not before its leaving animation has played.
TEST(SceneManager, ALeavingSceneIsHiddenAndPausedAndComesBackWhenThePlayerGoesBack)
{
    Stage stage;
    RefPtr<RecordingScene> a = makeScene("A", {"NavFrom", "NavBackTo"});
    RefPtr<RecordingScene> b = makeScene("B", {"NavTo", "NavBackFrom"});
    ASSERT_TRUE(stage.manager->setScene(a.get()));
    stage.tick();
    ASSERT_TRUE(stage.manager->switchScene(a.get(), b.get(), NameId(), NameId(), false));
    stage.advance(120);
    EXPECT_FALSE(a->isVisible()) << "without keepVisible the old scene is hidden";
    EXPECT_FALSE(a->getTimerManager()->isEnabled()) << "and its animations pause";
    EXPECT_EQ(a->getParent(), stage.manager.get()) << "but it is kept";

    // Going back follows the links to previous scenes. b was opened from a, so a is on b's chain
    // but not the other way round.
    EXPECT_FALSE(stage.manager->navigateBack(a.get(), b.get())) << "b is not on a's chain";
    ASSERT_TRUE(b->navigateBack());
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(a->getTimerManager()->isEnabled());
    EXPECT_EQ(stage.manager->getCurrentScene(), a.get());
    EXPECT_EQ(b->count(EET_SCENE_SWITCH), 2u) << "told of both changes";
    // 90 of the 100 ms have passed, so b must still be there. The next 40 bring it to 130, past
    // the end and the tick that releases it.
    stage.advance(90);
    EXPECT_EQ(b->getParent(), stage.manager.get()) << "b plays NavBackFrom first";
    stage.advance(40);
    EXPECT_EQ(b->getParent(), nullptr) << "and is released at the tick after it";
    EXPECT_EQ(a->count(EET_SCENE_SWITCH_FINISHED), 3u) << "a entered, left and entered again";
}

// b is asked to leave while it is still entering. The first change has to be completed before b
// can take part in another, or b would stand in two changes at once.
TEST(SceneManager, ASwitchFromASceneThatIsStillChangingFinishesThatChangeFirst)
{
    Stage stage;
    RefPtr<RecordingScene> a = makeScene("A", {"NavFrom"});
    RefPtr<RecordingScene> b = makeScene("B", {"NavTo", "NavFrom"});
    RefPtr<RecordingScene> c = makeScene("C", {"NavTo"});
    ASSERT_TRUE(stage.manager->setScene(a.get()));
    stage.tick();
    ASSERT_TRUE(a->navigateTo(b.get(), false));
    // 30 of 100 ms, so both animations of the first change are far from their ends.
    stage.advance(30);
    ASSERT_TRUE(stage.manager->isInTransition(b.get()));

    ASSERT_TRUE(b->navigateTo(c.get(), false));
    EXPECT_FALSE(stage.manager->isInTransition(a.get())) << "the running change ended at once";
    // At 30 ms the child had not reached 10. That it stands there now shows that the animation was
    // carried to its end and not just broken off.
    EXPECT_EQ(childOf(a.get())->getPosition().X, 10.f) << "its animations stopped at their last frame";
    EXPECT_TRUE(stage.manager->isInTransition(b.get()));
    EXPECT_TRUE(stage.manager->isInTransition(c.get()));
    stage.advance(120);
    EXPECT_EQ(stage.manager->getPendingChangeCount(), 0u);
    EXPECT_FALSE(stage.manager->switchScene(c.get(), c.get())) << "a scene cannot switch to itself";
    // The refused switch must leave no entry behind, as nothing would ever complete it.
    EXPECT_EQ(stage.manager->getPendingChangeCount(), 0u);
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible()) << "the scenes below the top one are hidden";
}

// Checks the links to previous scenes when scenes are skipped, released or opened again. A link to
// a released scene would lead nowhere, and links in a circle would make a walk endless.
TEST(SceneManager, ReleasedScenesAreUnlinkedAndCircularChainsEnd)
{
    Stage stage;
    RefPtr<RecordingScene> a = makeScene("A", {});
    RefPtr<RecordingScene> b = makeScene("B", {});
    RefPtr<RecordingScene> c = makeScene("C", {});
    ASSERT_TRUE(stage.manager->setScene(a.get()));
    ASSERT_TRUE(a->navigateTo(b.get(), true));
    ASSERT_TRUE(b->navigateTo(c.get(), true));
    // The argument is the number of scenes to pass over: with 1, going back from c lands on a and
    // not on b.
    ASSERT_TRUE(c->navigateBack(1));
    EXPECT_EQ(c->getPreviousScene(), a.get()) << "going back two steps skips b";
    stage.tick();
    EXPECT_EQ(b->getParent(), nullptr) << "the scene in between is released";
    EXPECT_EQ(c->getParent(), nullptr);

    // Set over the scene it was opened from, a scene forgets it.
    RefPtr<RecordingScene> d = makeScene("D", {});
    // a is d's previous scene at this point. Setting d alone then releases a at the tick, so d has
    // to drop the link.
    ASSERT_TRUE(a->navigateTo(d.get(), true));
    ASSERT_TRUE(stage.manager->setScene(d.get()));
    stage.tick();
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(d->getPreviousScene(), nullptr) << "no link to a released scene remains";
    EXPECT_FALSE(d->navigateBack());

    // Reopened from the scene it was opened from, a scene's chain runs in a
    // circle.
    RefPtr<RecordingScene> e = makeScene("E", {});
    ASSERT_TRUE(d->navigateTo(e.get(), true));
    TimerManager* timers = d->getTimerManager();
    const u32 receivers = stage.device->getReceiverCount();
    // d is already under the manager when it is opened again. Now d leads to e and e to d.
    ASSERT_TRUE(e->navigateTo(d.get(), true));
    EXPECT_EQ(d->getTimerManager(), timers) << "a scene brought in again keeps its timer manager";
    EXPECT_EQ(stage.device->getReceiverCount(), receivers) << "and no second one is made";
    EXPECT_EQ(d->getPreviousScene(), e.get());
    EXPECT_EQ(e->getPreviousScene(), d.get());
    // Neither scene has this type, so the search goes once around and must notice that it has come
    // back.
    EXPECT_FALSE(d->navigateBackToType(12345)) << "a search along a circular chain ends";
    EXPECT_FALSE(d->navigateBack(100000)) << "so does a long walk";
}

// Covers two borders of a manager: events that climb up to it from its scenes, and a manager
// placed inside another manager's scene.
TEST(SceneManager, EventsClimbingPastTheTopCountAsHandledAndNestedManagersKeepTheirTemplates)
{
    Stage stage;
    RefPtr<RecordingScene> scene = makeScene("Scene", {});
    ASSERT_TRUE(stage.manager->setScene(scene.get()));
    RefPtr<CEvent> climbing(new CEventNodeHovered(nullptr, nullptr));
    // No node handles the event. The result is true all the same, because it reached the manager.
    EXPECT_TRUE(scene->deliver(EEP_SELF_THEN_UP, climbing.get()));

    RefPtr<SceneManager> nested(new SceneManager(noContent(), scene.get(), nullptr));
    EXPECT_EQ(nested->getHost(), stage.device.get()) << "a manager inside another uses its device";
    RefPtr<RecordingScene> inner = makeScene("Inner", {});
    ASSERT_TRUE(nested->setScene(inner.get()));
    // Drops what the scene recorded while it was being set, so that the count below covers only
    // the event sent next.
    inner->forget();
    RefPtr<CEvent> changed(new CEventTemplatesChanged(nullptr));
    scene->deliver(EEP_SELF_THEN_DOWN, changed.get());
    EXPECT_EQ(inner->count(EET_NODE_TEMPLATES_CHANGED), 0u) << "the outer manager's template events stop there";

    // The outer scene goes, and with it the nested manager.
    stage.manager->setScene(nullptr);
    // The tick takes the scene out of the manager, but the test still holds it and the nested
    // manager. Both references must go before the managers are really gone. The inner scene stays
    // held by the test, so its timer manager must leave the device even while the scene itself
    // lives.
    stage.tick();
    scene.reset();
    nested.reset();
    u32 sceneTimers = 0;
    // Timer managers of scenes are told apart by their priority of 1000.
    for (u32 i = 0; i < stage.device->getReceiverCount(); ++i)
        sceneTimers += stage.device->getReceiverPriority(i) == 1000 ? 1 : 0;
    EXPECT_EQ(sceneTimers, 0u) << "no timer manager of a scene that is gone stays with the device";
}

// The nodes get their parents on construction and no scene is set, so neither a device nor a tick
// is involved. Each draw starts a new log.
TEST(SceneManager, TheRenderPassDrawsItsItemsBetweenBeginAndEnd)
{
    PassDriver driver;
    RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
    RefPtr<BaseNode> scene(new BaseNode(noContent(), manager.get(), nullptr));
    RefPtr<DrawnNode> back(new DrawnNode("Back", scene.get(), 5.f, &driver.log));
    RefPtr<DrawnNode> front(new DrawnNode("Front", scene.get(), -5.f, &driver.log));
    RefPtr<SceneManager> nested(new SceneManager(noContent(), scene.get(), manager.get()));
    nested->setPosition(point3(0.f, 0.f, 1.f));
    // Its absolute depth is -99, nearer than Front at -5. It must still be drawn with its own
    // manager, which stands at 1.
    RefPtr<DrawnNode> inside(new DrawnNode("Inside", nested.get(), -100.f, &driver.log));

    manager->draw(&driver, nullptr);
    // Each pass flushes before it begins, so what the outer manager has drawn so far goes out
    // ahead of the nested pass. The outer end comes last.
    EXPECT_EQ(driver.log, (std::vector<std::string>{"flush", "begin", "Back", "Front", "flush", "begin", "Inside",
                                                    "end", "end"}))
        << "unsorted, the items are drawn in collection order; the nested manager draws its own pass";

    driver.log.clear();
    manager->setSortRenderItems(true);
    manager->draw(&driver, nullptr);
    // The order is -5 for Front, 1 for the nested manager and 5 for Back. Had Inside been put into
    // the outer list, it would come first.
    EXPECT_EQ(driver.log, (std::vector<std::string>{"flush", "begin", "Front", "flush", "begin", "Inside", "end",
                                                    "Back", "end"}))
        << "sorted by depth, the nested manager at its own";

    driver.log.clear();
    manager->draw(nullptr, nullptr);
    EXPECT_TRUE(driver.log.empty()) << "nothing happens without a driver";
}

// The menu is kept visible below the dialog, so hiding it can't be what ends the hover. The change
// itself has to reach down to a control two levels below the scene.
TEST(SceneManager, AControlHoveredInASceneThatStaysInSightBelowADialogLosesItsHover)
{
    Stage stage;
    RefPtr<RecordingScene> menu = makeScene("Menu", {});
    RefPtr<RecordingControl> panel = makeRecording("Panel", menu.get());
    RefPtr<RecordingControl> button = makeRecording("Button", panel.get());
    RefPtr<RecordingScene> dialog = makeScene("Dialog", {});
    ASSERT_TRUE(stage.manager->setScene(menu.get()));
    stage.tick();
    // Set directly and without a mouse event, so no control under the cursor takes part in this.
    button->setHovered(true);
    ASSERT_TRUE(button->isHovered());
    ASSERT_TRUE(stage.manager->switchScene(menu.get(), dialog.get(), NameId(), NameId(), true));
    stage.advance(120);
    EXPECT_TRUE(menu->isVisible()) << "the menu stays in sight below the dialog";
    EXPECT_FALSE(button->isHovered()) << "a control deep in it no longer looks hovered";
    EXPECT_FALSE(panel->isHovered());
}
