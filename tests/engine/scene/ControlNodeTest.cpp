/*
 * Drives controls with direct calls, hand-made mouse events and stage input, and checks presses,
 * hover, focus, disabling, templates and saved properties. A press puts the children into "Press",
 * and the pressed event goes up to the scene once no child is still playing that state. Timed
 * states on child nodes therefore hold a press open until the stage's clock passes their length.
 * Recording nodes count the events they see; tests that need exact press counts clear the scene's
 * record after the setup.
 */
#include "engine/scene/ControlNode.h"

#include "engine/core/Properties.h"

#include "engine/scene/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The two templates differ in child count, one against two, so a restyle shows in the count alone.
// "Face" is 20 by 20, which puts the point 10, 10 inside it and 60, 60 outside.
const char* const Templates =
    "<SceneNode Type=\"TemplateCollectionNode\">"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Round\" /></Properties>"
    "<SceneNode Type=\"RecordingNode\"><Properties><string Name=\"Name\" Value=\"Face\" />"
    "<vector3d Name=\"Bounds\" Value=\"20;20;0\" /></Properties></SceneNode>"
    "</SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Square\" /></Properties>"
    "<SceneNode Type=\"RecordingNode\"><Properties><string Name=\"Name\" Value=\"Left\" /></Properties></SceneNode>"
    "<SceneNode Type=\"RecordingNode\"><Properties><string Name=\"Name\" Value=\"Right\" /></Properties></SceneNode>"
    "</SceneNode>"
    "</SceneNode>";

// A scene shown on the stage with the given controls in it.
RefPtr<RecordingScene> showScene(Stage& stage)
{
    RefPtr<RecordingScene> scene = makeRecording<SceneNode>("Scene");
    scene->boxHit = false;
    // The tick after setScene lets the manager act on the change, so callers start with the scene
    // already in place.
    EXPECT_TRUE(stage.manager->setScene(scene.get()));
    stage.tick();
    return scene;
}

// Any type other than button down gives a button up, so only these two types may be passed.
RefPtr<CEvent> mouseAt(u32 type, s32 x, s32 y)
{
    if (type == EET_INPUT_MOUSE_LEFT_BUTTON_DOWN)
        return RefPtr<CEvent>(new CEventInputMouseLeftButtonDown(x, y));
    return RefPtr<CEvent>(new CEventInputMouseLeftButtonUp(x, y));
}

} // namespace

TEST(ControlNode, PressModesDecideWhichButtonMovesPress)
{
    const u32 Down = EET_INPUT_MOUSE_LEFT_BUTTON_DOWN;
    const u32 Up = EET_INPUT_MOUSE_LEFT_BUTTON_UP;
    struct Case {
        s32 mode;
        u32 firstType;
        bool firstOver;
        u32 secondType;
        bool secondOver;
        bool slowPress; // a child plays "Press" for 100 ms
        u32 presses;
        bool heldAfter;
        const char* what;
    };
    // The last two rows differ only in the slow child. Without it the down press is complete
    // before the up arrives, giving 2 presses. With it the up comes while "Press" is still
    // playing, so it is refused: 1 press, and the control still counts as pressed afterwards.
    const Case cases[] = {
        {0, Down, true, Up, true, false, 1, false, "mode 0: down and up over the control press once"},
        {0, Down, true, Up, false, false, 0, false, "mode 0: up elsewhere takes the held look off, no press"},
        {1, Down, true, Up, true, false, 1, false, "mode 1: down presses, up is ignored"},
        {1, Down, false, Up, false, false, 0, false, "mode 1: nothing outside"},
        {2, Down, true, Up, true, false, 1, false, "mode 2: up over the control presses"},
        {2, Down, true, Up, false, false, 0, false, "mode 2: down alone does nothing"},
        {3, Down, true, Up, true, false, 2, false, "mode 3: down and up both press"},
        {3, Down, true, Up, true, true, 1, true, "mode 3: the second is refused while the first is pending"},
    };
    // Each row gets a fresh stage, scene and control, so no pending press, held look or count
    // carries over from the row before.
    for (const Case& c : cases) {
        Stage stage;
        RefPtr<RecordingScene> scene = showScene(stage);
        RefPtr<RecordingControl> control = makeRecording("Control", scene.get());
        control->setPressMode(c.mode);
        if (c.slowPress) {
            RefPtr<RecordingNode> child = makeRecorder("Child", control.get());
            addTimedState(child.get(), "Press", 100);
        }
        scene->forget();
        // One number serves as both x and y: 50 lies over the control, 500 well outside it.
        const s32 first = c.firstOver ? 50 : 500;
        const s32 second = c.secondOver ? 50 : 500;
        // The events go straight to the control, past the scene's hit test. It thus receives
        // positions outside itself too and has to judge them on its own.
        control->onEvent(mouseAt(c.firstType, first, first).get());
        control->onEvent(mouseAt(c.secondType, second, second).get());
        // 200 ms outlasts the 100 ms "Press", so the count below holds completed presses,
        // including the one that had to wait for the slow child.
        stage.advance(200);
        EXPECT_EQ(scene->count(EET_NODE_PRESSED), c.presses) << c.what;
        EXPECT_EQ(control->isPressed(), c.heldAfter) << c.what;
    }
}

TEST(ControlNode, ThePressedEventReachesTheSceneOnlyAfterThePressStateIsReached)
{
    Stage stage;
    RefPtr<RecordingScene> scene = showScene(stage);
    RefPtr<RecordingControl> control = makeRecording("Control", scene.get());
    RefPtr<RecordingNode> child = makeRecorder("Child", control.get());
    addTimedState(child.get(), "Press", 100);
    scene->forget();

    // The first call starts "Press" on the child, and the control stays pending until that state
    // ends. No time passes between the two calls, so the second one meets the pending press.
    EXPECT_TRUE(control->press());
    EXPECT_FALSE(control->press()) << "a second press while \"Press\" plays is refused";
    stage.tick();
    EXPECT_EQ(scene->count(EET_NODE_PRESSED_PREVIEW), 1u) << "the preview climbs to the scene at the next tick";
    EXPECT_EQ(scene->count(EET_NODE_PRESSED), 0u) << "the action waits for the \"Press\" state";
    EXPECT_TRUE(control->isPressPending());

    // 120 ms takes the clock beyond the 100 ms state.
    stage.advance(120);
    EXPECT_FALSE(control->isPressPending());
    EXPECT_EQ(scene->count(EET_NODE_PRESSED), 1u) << "once the state is reached the action reaches the scene";
    // The refused second call sent no press event of its own, so the control saw just one.
    EXPECT_EQ(control->count(EET_NODE_PRESS), 1u);
}

TEST(ControlNode, ChildrenWithoutAnimatorsFollowTheFallbackChain)
{
    TestScene scene;
    RefPtr<ControlNode> control(new ControlNode(noContent(), nullptr, nullptr));
    scene.add(control.get());
    RefPtr<RecordingNode> normalOnly = makeRecorder("NormalOnly", control.get());
    addState(normalOnly.get(), "<State Name=\"Normal\"></State>");
    RefPtr<RecordingNode> focusOnly = makeRecorder("FocusOnly", control.get());
    addState(focusOnly.get(), "<State Name=\"Focus\"></State>");

    // Turns a missing animator into the word "nothing", so the table can expect "no state" like
    // any other name.
    const auto playing = [](BaseNode* node) {
        Animator* current = node->getCurrentStateAnimator();
        return current ? std::string(current->getName().getString().c_str()) : std::string("nothing");
    };
    // Both children get the same call and resolve it separately. "Press" ends at "Focus" on the
    // child that has it and at "Normal" on the other. "FocusDisable" comes down to "Normal"
    // without trying "Focus", and "FocusHover" tries neither, so a child lacking it is left as it
    // is.
    const struct {
        const char* state;
        const char* normalOnlyPlays;
        const char* focusOnlyPlays;
    } cases[] = {
        {"FocusDisable", "Normal", "nothing"},
        {"Press", "Normal", "Focus"},
        {"KillPressed", "Normal", "Focus"},
        {"FocusHover", "nothing", "nothing"},
    };
    for (const auto& c : cases) {
        // Stopped before each row, or a state left from the previous row would pass for the new
        // result; "FocusHover" would then seem to play "Normal".
        normalOnly->stopCurrentStateAnimator(false);
        focusOnly->stopCurrentStateAnimator(false);
        control->setState(NameId(c.state), &controlStateFallback);
        EXPECT_EQ(playing(normalOnly.get()), c.normalOnlyPlays) << c.state;
        EXPECT_EQ(playing(focusOnly.get()), c.focusOnlyPlays) << c.state;
    }

    // With no child to wait for, the press is already complete when press() returns.
    RefPtr<ControlNode> bare(new ControlNode(noContent(), nullptr, nullptr));
    scene.add(bare.get());
    bare->setPressMode(1);
    EXPECT_TRUE(bare->press());
    EXPECT_FALSE(bare->isPressPending()) << "a control without children presses within the press call";
}

TEST(ControlNode, HoveringAControlUnhoversTheSiblingThatHadTheHover)
{
    Stage stage;
    RefPtr<RecordingScene> scene = showScene(stage);
    RefPtr<RecordingControl> first = makeRecording("First", scene.get());
    RefPtr<RecordingControl> second = makeRecording("Second", scene.get());
    // Moves the second control away from the point 50, 50, so the mouse move there meets only the
    // first. The absolute transforms are refreshed afterwards so that hit testing sees the new
    // position.
    second->setPosition(point3(200.f, 0.f));
    scene->updateAbsoluteTransform();
    first->setFocusOnHover(true);

    EXPECT_TRUE(stage.mouse(EET_INPUT_MOUSE_MOVE, 50, 50));
    EXPECT_TRUE(first->isHovered());
    EXPECT_TRUE(first->isFocused()) << "IsFocusOnHover takes the focus with the hover";
    EXPECT_TRUE(scene->isHovered()) << "the control above is hovered too";

    // Hovered by a call and not by the mouse, so the first control can lose its hover only through
    // its sibling.
    second->setHovered(true);
    EXPECT_TRUE(second->isHovered());
    EXPECT_FALSE(first->isHovered()) << "the sibling loses the hover without seeing a mouse move";
    EXPECT_TRUE(first->isFocused()) << "the focus stays";
    stage.tick();
    // Three hovers: first, scene and second. The single unhover is the first control's; the scene
    // stays hovered throughout.
    EXPECT_EQ(scene->count(EET_NODE_HOVERED), 3u) << "both controls' hovers and the scene's own reached the scene";
    EXPECT_EQ(scene->count(EET_NODE_UNHOVERED), 1u);

    // The point 900, 900 is off both controls, so with tracking on this move would be expected to
    // end the hover.
    second->setHoverTrack(false);
    EXPECT_FALSE(stage.mouse(EET_INPUT_MOUSE_MOVE, 900, 900));
    EXPECT_TRUE(second->isHovered()) << "without HoverTrack mouse moves leave the hover alone";
}

TEST(ControlNode, ArrowKeysMoveTheFocusOnlyToANamedSiblingThatWantsIt)
{
    Stage stage;
    RefPtr<RecordingScene> scene = showScene(stage);
    RefPtr<RecordingControl> start = makeRecording("Start", scene.get());
    RefPtr<RecordingControl> right = makeRecording("Right", scene.get());
    RefPtr<RecordingControl> aloof = makeRecording("Aloof", scene.get());
    aloof->setWantFocus(false);
    RefPtr<RecordingNode> plain = makeRecorder("Plain", scene.get());
    // The names are given in the order left, right, down, up. Only "Right" is a control that wants
    // the focus; "Nowhere" matches no node at all.
    start->setNavObjectNames(NameId("Aloof"), NameId("Right"), NameId("Plain"), NameId("Nowhere"));
    start->setFocused(true);
    ASSERT_EQ(scene->getFocusedChild(), start.get());

    // Keys 37 to 40 are left, up, right and down. The row that moves the focus has to stay last:
    // after it "Start" is no longer focused and takes no keys, so a later row would not test its
    // names.
    const struct {
        s32 key;
        bool moves;
        const char* what;
    } cases[] = {
        {37, false, "left names a control that does not want the focus"},
        {40, false, "down names a node that is not a control"},
        {38, false, "up names nothing"},
        {13, false, "other keys are not navigation"},
        {39, true, "right moves the focus"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stage.key(c.key), c.moves) << c.what;
        EXPECT_EQ(start->isFocused(), !c.moves) << c.what;
    }
    EXPECT_TRUE(right->isFocused());
    EXPECT_EQ(scene->getFocusedChild(), right.get());
    EXPECT_TRUE((start->getEventMask() & EEC_KEYBOARD) == 0) << "only a focused control takes keys";

    // Takes the control out of the scene and then drops the test's own reference, so the scene
    // must not go on handing out a pointer to it.
    scene->removeChild(right.get());
    right.reset();
    EXPECT_EQ(scene->getFocusedChild(), nullptr) << "a focused child that is gone is forgotten";
    EXPECT_FALSE(stage.key(37));
}

TEST(ControlNode, ADisabledControlIgnoresPressesAndKeepsInputFromItsChildren)
{
    Stage stage;
    RefPtr<RecordingScene> scene = showScene(stage);
    RefPtr<RecordingControl> group = makeRecording("Group", scene.get());
    RefPtr<RecordingControl> inner = makeRecording("Inner", group.get());
    group->boxHit = false;
    RefPtr<RecordingNode> look = makeRecorder("Look", group.get());
    // The child is given a hover state so that finding no animator means something: the look was
    // available and the disabled control did not play it.
    addState(look.get(), "<State Name=\"NormalHover\"></State>");

    group->setEnabled(false);
    stage.mouse(EET_INPUT_MOUSE_MOVE, 50, 50);
    EXPECT_TRUE(group->isHovered()) << "hover is still tracked";
    EXPECT_EQ(look->getCurrentStateAnimator(), nullptr) << "without a change of look";
    EXPECT_EQ(inner->count(EET_INPUT_MOUSE_MOVE), 0u) << "input stops at the disabled control";
    // In mode 1 the button down alone presses an enabled control, so the click would count at once
    // if disabling did not block it.
    group->setPressMode(1);
    stage.click(50, 50);
    stage.advance(50);
    // The sum is zero only if neither the group nor the inner control was pressed.
    EXPECT_EQ(group->count(EET_NODE_PRESS) + inner->count(EET_NODE_PRESS), 0u) << "no press";

    group->setEnabled(true);
    // The same click at the same point as before; only the enabled flag has changed, so the press
    // must come from that.
    stage.click(50, 50);
    stage.advance(50);
    EXPECT_EQ(inner->count(EET_NODE_PRESS), 1u) << "enabled again, the inner control is pressed";
}

TEST(ControlNode, ATemplateStylesTheControlAndIsWhereItIsHit)
{
    // The templates name RecordingNode as a node type, so the class has to be registered before
    // they are read.
    RecordingNode::registerClass();
    Stage stage;
    stage.useTemplates(Templates);
    RefPtr<RecordingScene> scene = showScene(stage);
    RefPtr<RecordingControl> control = makeRecording("Control", scene.get());
    control->boxHit = false;
    // Gives the control one listed child of its own. A child count of 1 further down then shows
    // that the template root is left out of the list, not merely that the list is short.
    RefPtr<RecordingNode> own = makeRecorder("Own", control.get());
    own->setPosition(point3(0.f, 0.f, 5.f));
    control->setTemplateName(NameId("Round"));

    // Held as a plain pointer across the restyles below. That works because a new template name
    // replaces the root's children and leaves the root itself in place.
    ControlNode* root = control->getTemplateRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->isUnlisted());
    EXPECT_EQ(root->getParent(), control.get());
    ASSERT_EQ(root->getChildCount(), 1u);
    EXPECT_EQ(root->getChild(0)->getName(), NameId("Face"));
    EXPECT_EQ(control->getChildCount(), 1u) << "the root stands in no children list";

    // The template's nodes were added after the scene was set up, so their absolute positions are
    // brought up to date before the hit tests.
    control->updateAbsoluteTransform();
    EXPECT_TRUE(control->hitTest(core::vector2df(10.f, 10.f))) << "over the template's node";
    EXPECT_FALSE(control->hitTest(core::vector2df(60.f, 60.f))) << "the control's own box does not count";

    control->setTemplateName(NameId("Square"));
    ASSERT_EQ(control->getTemplateRoot(), root) << "restyling keeps the root";
    ASSERT_EQ(root->getChildCount(), 2u);
    EXPECT_EQ(root->getChild(1)->getName(), NameId("Right"));

    // The template's nodes join the control's states like one more child.
    addState(root->getChild(0), timedState("Focus", 100));
    // Only the template's first node has a "Focus" state, so exactly one child is pending. It
    // lasts 100 ms, and advancing by 120 brings the count to 0.
    control->setState(NameId("Focus"));
    EXPECT_EQ(control->getPendingStateCount(NameId("Focus")), 1u) << "the template plays on";
    stage.advance(120);
    EXPECT_EQ(control->getPendingStateCount(NameId("Focus")), 0u);

    // The clone keeps the split between listed and template nodes: one child in its own list and
    // two under a root of its own. Had the root been copied as an ordinary child, the list would
    // hold two.
    RefPtr<BaseNode> copy(control->clone(nullptr, nullptr));
    ControlNode* copied = nodeCast<ControlNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->getTemplateRoot(), nullptr) << "a clone has its own copy of the template";
    EXPECT_NE(copied->getTemplateRoot(), root);
    EXPECT_EQ(copied->getTemplateRoot()->getChildCount(), 2u);
    EXPECT_EQ(copied->getChildCount(), 1u);

    // An unknown name is not ignored: the nodes of the template shown before are removed as well.
    control->setTemplateName(NameId("Missing"));
    EXPECT_EQ(root->getChildCount(), 0u) << "an unknown template leaves the root empty";
}

TEST(ControlNode, SavesIsFocusOnHoverAlwaysAndTakesLoadedValuesByKind)
{
    RefPtr<ControlNode> control(new ControlNode(noContent(), nullptr, nullptr));
    RefPtr<Properties> saved(new Properties());
    control->saveProperties(saved.get());
    // With a single entry, the name at index 0 below is the whole content.
    ASSERT_EQ(saved->getCount(), 1u) << "a default control writes only IsFocusOnHover";
    EXPECT_EQ(saved->getNameAt(0), core::stringc("IsFocusOnHover"));

    control->setDefaultFocusObject(NameId("Ok"));
    control->setPressMode(2);
    control->setEnabled(false);
    // Cleared so that the checks below see only what the second save writes.
    saved->clear();
    control->saveProperties(saved.get());
    EXPECT_EQ(saved->getString("DefaultFocusObjectName"), core::stringc("Ok"))
        << "the default focus object is saved under its longer name";
    EXPECT_EQ(saved->getInt("PressMode"), 2);
    EXPECT_FALSE(saved->getBool("Enabled"));

    // Three outcomes, starting from mode 2 each time: an int in range is taken (3), an int out of
    // range leaves the mode as it was (7 keeps 2), and a value that is not an int resets it to 0,
    // even where its text is a valid number.
    const struct {
        const char* kind;
        const char* value;
        s32 mode;
    } modes[] = {{"int", "3", 3}, {"int", "7", 2}, {"string", "1", 0}};
    for (const auto& m : modes) {
        control->setPressMode(2);
        RefPtr<Properties> loaded(new Properties());
        // "Enabled" is written as a string in each row, so its text "true" is never read as a
        // bool.
        TextReader xml(std::string("<Properties><") + m.kind + " Name=\"PressMode\" Value=\"" + m.value +
                       "\" /><string Name=\"Enabled\" Value=\"true\" /></Properties>");
        loaded->readXml(xml.get(), true, L"Properties");
        // Enabled again before each load, so the disabled result can only come from loading.
        control->setEnabled(true);
        control->loadProperties(loaded.get());
        EXPECT_EQ(control->getPressMode(), m.mode) << m.kind << " " << m.value;
        EXPECT_FALSE(control->isEnabled()) << "Enabled of another kind disables";
    }
}
