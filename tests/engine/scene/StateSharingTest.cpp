// A clone shares its source's states until it first uses them: every
// operation on either side must end as it ends on a clone that copied
// every state at once (sharing off).

#include "engine/scene/Animator.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SetProps.h"

#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace engine;
using namespace enginetest;

namespace {

// A look as the game's templates hold them: a default state, a state that
// moves the root and plays a state on a child by name, a child state with
// an end item, and a state that goes on to another.
const char* const LookXml =
    "<SceneNode Type=\"RecordingNode\"><Properties><string Name=\"Name\" Value=\"Look\" /></Properties>"
    "<States><Properties><string Name=\"DefaultState\" Value=\"Idle\" /></Properties>"
    "<State Name=\"Idle\"><StartAnimator Type=\"SetProps\"><color Name=\"TintColor\" Value=\"ff808080\" />"
    "</StartAnimator></State>"
    "<State Name=\"Open\" NextState=\"Idle\"><StartAnimator Type=\"SetStates\"><State Name=\"Wave\" Children=\"Flag\" />"
    "</StartAnimator><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" />"
    "</Properties><KeyFrame t=\"0\" Value0=\"0;0;0\" /><KeyFrame t=\"100\" i=\"0\" Value0=\"50;0;0\" /></Animator>"
    "</State></States>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Flag\" />"
    "<bool Name=\"Visible\" Value=\"false\" /></Properties><States>"
    "<State Name=\"Wave\"><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Scale\" Value=\"1;1;1\" />"
    "</Properties><KeyFrame t=\"0\" Value0=\"1;1;1\" /><KeyFrame t=\"200\" i=\"0\" Value0=\"2;2;1\" /></Animator>"
    "</State>"
    "<State Name=\"Hide\"><EndAnimator Type=\"SetProps\"><bool Name=\"Visible\" Value=\"true\" /></EndAnimator>"
    "</State></States></SceneNode></SceneNode>";

// The factory is asked for the type named by the root element's Type attribute, and the same
// reader then goes on into readXml, so the text has to begin with the root element. RecordingNode
// is registered first because LookXml names it as the root's type and the factory could not make
// it otherwise.
RefPtr<BaseNode> readTree(const char* text)
{
    RecordingNode::registerClass();
    TextReader reader(text);
    RefPtr<BaseNode> root(engineFactory().createNode(reader.get()->getAttributeValue(L"Type"), noContent()));
    root->readXml(reader.get(), &engineFactory());
    return root;
}

// Puts the sharing back on whatever a case does.
struct SharingMode {
    // The setting is static on BaseNode and outlives the test that changes it. The destructor
    // turns sharing on whatever it was before, so of two nested objects the inner one would
    // already end the outer one's "off".
    explicit SharingMode(bool on) { BaseNode::setStateSharing(on); }
    ~SharingMode() { BaseNode::setStateSharing(true); }
};

// A case may leave second null or reset look; describe prints such a tree as "(none)". Members are
// destroyed in reverse order, so these references are released before the scene is.
struct Stage {
    TestScene scene;
    RefPtr<BaseNode> look;
    RefPtr<BaseNode> copy;
    RefPtr<BaseNode> second;
};

// Item 0 is cast unchecked, so this fits only states whose first Animator element is a KeyFrame,
// as in "Open" and "Wave"; start items are kept in a list of their own. Going through
// getStateAnimator matters: on a clone it yields the clone's own state, where the raw map would
// yield the shared image.
KeyFrame* keyFrameOf(BaseNode* node, const char* state)
{
    Animator* animator = node->getStateAnimator(NameId(state));
    return animator ? static_cast<KeyFrame*>(animator->getItem(0)) : nullptr;
}

void play(BaseNode* node, const char* state)
{
    node->playStateAnimator(NameId(state), nullptr, NameId());
}

// Longer and further: the state's move takes 300 ms to x = -40.
void editOpen(BaseNode* node)
{
    // Key 1 was read as t = 100 with x = 50. The array is edited in place through the reference,
    // while the value object is replaced, which leaves the old one as it was for any other holder.
    core::array<KeyFrameKey>& keys = keyFrameOf(node, "Open")->getKeys();
    keys[1].t = 300;
    keys[1].values[0] = RefPtr<CPropertyData>(new CPropertyDataVector3d(point3(-40.f, 0.f, 0.f)));
}

// Each kind of change to the look after its first clone, then a second
// clone played.
void changeThenCloneAgain(Stage& s, const std::function<void(BaseNode*)>& change)
{
    // The change comes before the clone, so the second clone has to show it, while stage.copy was
    // made earlier and is described next to it. The 400 ms outlast "Open" even at the 300 ms that
    // editOpen gives it, so the state that follows is reached too.
    change(s.look.get());
    s.second = RefPtr<BaseNode>(s.look->clone(nullptr, nullptr));
    s.scene.add(s.second.get());
    play(s.second.get(), "Open");
    s.scene.advance(400, 20);
}

// What can be seen of a tree: its saved bytes (properties, every state with
// its items and their working values), each node's current state with its
// running count, and the state events its root received.
std::string describe(BaseNode* node)
{
    if (!node)
        return "(none)";
    std::string text = asciiOf(sceneText(node));
    // A std::function, because the lambda has to call itself by name for the children. A node
    // without a current state adds, for example, " Flag=-/0".
    std::function<void(BaseNode*)> states = [&](BaseNode* n) {
        const Animator* current = n->getCurrentStateAnimator();
        text += std::string(" ") + n->getName().getString().c_str() + "=" +
                (current ? current->getCurrentState().getString().c_str() : "-") + "/" +
                std::to_string(current ? current->getRunningCount() : 0);
        for (u32 i = 0; i < n->getChildCount(); ++i)
            states(n->getChild(i));
    };
    states(node);
    // Events are kept by RecordingNode alone; for another kind of root the cast gives null and the
    // text ends with the states.
    if (auto* recorder = dynamic_cast<RecordingNode*>(node)) {
        for (const SeenEvent& e : recorder->stateEvents())
            text += " " + std::to_string(e.type) + ":" + e.state;
    }
    return text;
}

// The mode is set before the tree is read and cloned, so the whole run uses one setting. It is
// also declared before the stage, which means the nodes are gone again before sharing is put back.
// The labels tell in a failure which of the three trees differs.
std::string playOut(bool sharing, const std::function<void(Stage&)>& act)
{
    SharingMode mode(sharing);
    Stage stage;
    stage.look = readTree(LookXml);
    stage.copy = RefPtr<BaseNode>(stage.look->clone(nullptr, nullptr));
    act(stage);
    return "copy: " + describe(stage.copy.get()) + "\nlook: " + describe(stage.look.get()) +
           "\nsecond: " + describe(stage.second.get());
}

} // namespace

// No case states absolute values: each one is played on a fresh stage with sharing on, then on
// another with sharing off, and the second text is what the first must equal. A new case needs
// only an action that does the same thing on both runs.
TEST(StateSharing, EveryOperationEndsAsOnACloneThatCopiedEveryState)
{
    // An action starts with the look and one clone of it, neither of them in the scene, so it has
    // to add the trees it wants to see move.
    const struct {
        const char* name;
        std::function<void(Stage&)> act;
    } cases[] = {
        {"the clone saved as it was made", [](Stage&) {}},
        {"the clone plays a state that plays one on its child",
         [](Stage& s) {
             s.scene.add(s.copy.get());
             play(s.copy.get(), "Open");
             // At 60 ms both the root's 100 ms move and the child's 200 ms scaling are under way,
             // so the working values are compared in mid-motion.
             s.scene.advance(60, 20);
         }},
        {"the look plays the state, then the clone",
         [](Stage& s) {
             s.scene.add(s.look.get());
             s.scene.add(s.copy.get());
             play(s.look.get(), "Open");
             // By 260 ms the look is through "Open" (100 ms) and its child through "Wave" (200
             // ms). The clone enters the state only after its source has used it up, and must
             // still start from the beginning.
             s.scene.advance(260, 20);
             play(s.copy.get(), "Open");
             s.scene.advance(40, 20);
         }},
        {"the clone's state edited, then played",
         [](Stage& s) {
             s.scene.add(s.copy.get());
             // The edit is the clone's first use of "Open", so the state must become its own
             // before the keys change; the look, described afterwards, would otherwise show them
             // too.
             editOpen(s.copy.get());
             play(s.copy.get(), "Open");
             s.scene.advance(400, 20);
         }},
        {"the look's state edited after the clone, then both played",
         [](Stage& s) {
             // The clone already exists and has not used "Open" yet, so it must still play the
             // move as it was read, 100 ms to x = 50, while the look takes 300 ms to x = -40.
             editOpen(s.look.get());
             s.scene.add(s.look.get());
             s.scene.add(s.copy.get());
             play(s.look.get(), "Open");
             play(s.copy.get(), "Open");
             s.scene.advance(400, 20);
         }},
        {"the look's keys edited, then cloned again", [](Stage& s) { changeThenCloneAgain(s, editOpen); }},
        {"the look's NextState changed, then cloned again",
         [](Stage& s) {
             // Takes away the "Idle" that followed "Open", a change to the state itself and not to
             // one of its items.
             changeThenCloneAgain(
                 s, [](BaseNode* look) { look->getStateAnimator(NameId("Open"))->setNextState(NameId()); });
         }},
        {"the look's set values changed, then cloned again",
         [](Stage& s) {
             changeThenCloneAgain(s, [](BaseNode* look) {
                 Animator* idle = look->getStateAnimator(NameId("Idle"));
                 // The change lies below the state, in the property set of its start item. The
                 // second clone meets it when it plays its default state "Idle", and again when
                 // "Open" goes on to "Idle".
                 static_cast<SetProps*>(idle->getStartItem(0))
                     ->getProperties()
                     ->set("TintColor", RefPtr<CPropertyData>(new CPropertyDataColor(0xff0000ffu)));
             });
         }},
        {"the look's key frame given a time shift, then cloned again",
         [](Stage& s) { changeThenCloneAgain(s, [](BaseNode* look) { keyFrameOf(look, "Open")->setTimeShift(50); }); }},
        {"the look's child state given another item, then cloned again",
         [](Stage& s) {
             changeThenCloneAgain(s, [](BaseNode* look) {
                 RefPtr<Animator> more(readAnimator("<State Name=\"More\"><StartAnimator Type=\"SetProps\">"
                                                    "<bool Name=\"Visible\" Value=\"true\" /></StartAnimator></State>",
                                                    nullptr));
                 // "Wave" belongs to the child, and the second clone gets to the added item
                 // because "Open" on the root plays "Wave" by name.
                 look->getChild(0)->getStateAnimator(NameId("Wave"))->addStartItem(more->getStartItem(0));
             });
         }},
        {"the look plays part of a state, then is cloned again",
         [](Stage& s) {
             s.scene.add(s.look.get());
             play(s.look.get(), "Open");
             s.scene.advance(60, 20);
             // The source is cloned 60 ms into its 100 ms move, so its states hold running values
             // at that moment. The second clone is not put in the scene: what counts is how it was
             // made.
             s.second = RefPtr<BaseNode>(s.look->clone(nullptr, nullptr));
         }},
        {"a clone of the clone, the first clone edited and played",
         [](Stage& s) {
             // Cloned before the first clone has used "Open", so that state passes through two
             // generations. The later edit must stay with the first clone: after 120 ms the second
             // is past its 100 ms move, while the edited one has 180 ms left.
             s.second = RefPtr<BaseNode>(s.copy->clone(nullptr, nullptr));
             s.scene.add(s.copy.get());
             s.scene.add(s.second.get());
             editOpen(s.copy.get());
             play(s.copy.get(), "Open");
             play(s.second.get(), "Open");
             s.scene.advance(120, 20);
         }},
        {"a clone of the clone made after the first one played",
         [](Stage& s) {
             s.scene.add(s.copy.get());
             play(s.copy.get(), "Open");
             s.scene.advance(40, 20);
             // Taken 40 ms into the move. The remaining 300 ms carry only the first clone on to
             // its end, and none of that may show in the second.
             s.second = RefPtr<BaseNode>(s.copy->clone(nullptr, nullptr));
             s.scene.advance(300, 20);
         }},
        {"the look dropped before the clone plays",
         [](Stage& s) {
             // The clone still has to play states that it has not copied yet, so they must not
             // depend on the look being alive.
             s.look.reset();
             s.scene.add(s.copy.get());
             play(s.copy.get(), "Open");
             s.scene.advance(300, 20);
         }},
        {"every state stopped, with and without jumping to the end",
         [](Stage& s) {
             // "Open", "Wave" and "Hide" have not been played here, so the stops meet states
             // nobody entered. Jumping to the end can still set values, so it has to act on the
             // tree it was asked for.
             s.copy->getChild(0)->stopStateAnimators(false);
             s.copy->stopStateAnimators(true);
             s.look->getChild(0)->stopStateAnimator(NameId("Wave"), true);
         }},
        {"a state handed out and started by hand",
         [](Stage& s) {
             s.scene.add(s.copy.get());
             // start is called on the animator itself, past playStateAnimator, so getStateAnimator
             // must already have returned one that belongs to this clone's child.
             s.copy->getChild(0)->getStateAnimator(NameId("Wave"))->start(s.scene.timers.get(), NameId());
             s.scene.advance(100, 20);
         }},
    };
    for (const auto& c : cases) {
        const std::string shared = playOut(true, c.act);
        const std::string copied = playOut(false, c.act);
        EXPECT_EQ(shared, copied) << c.name;
    }
}

TEST(StateSharing, UnplayedStatesStaySharedAndAPlayedOneIsTheClonesOwn)
{
    RefPtr<BaseNode> look = readTree(LookXml);
    RefPtr<BaseNode> first(look->clone(nullptr, nullptr));
    RefPtr<BaseNode> second(look->clone(nullptr, nullptr));
    // Reads the map directly, because getStateAnimator would give the clone its own copy and so
    // end the very sharing that is looked at.
    const auto entry = [](BaseNode* node, const char* state) {
        return node->getStateAnimators().find(NameId(state)).getValue();
    };
    Animator* open = entry(first.get(), "Open");
    EXPECT_TRUE(open->isSharedImage()) << "a state the clone never entered is shared";
    EXPECT_EQ(entry(second.get(), "Open"), open) << "by every clone of the same look";
    EXPECT_FALSE(entry(first.get(), "Idle")->isSharedImage()) << "the default state played on the clone";
    EXPECT_EQ(entry(first.get(), "Idle")->getNode(), first.get());

    // The look gone, the shared image lives on with its clones.
    const RefPtr<Animator> watched = RefPtr<Animator>::share(open);
    look.reset();
    EXPECT_EQ(watched->getReferenceCount(), 3);
    Animator* own = first->getStateAnimator(NameId("Open"));
    EXPECT_NE(own, open);
    EXPECT_EQ(own->getNode(), first.get());
    EXPECT_EQ(own->getItem(0)->getTarget(), first.get()) << "the copy is bound to the clone, not to the look";
    EXPECT_EQ(watched->getReferenceCount(), 2);
    second.reset();
    EXPECT_EQ(watched->getReferenceCount(), 1) << "freed with its last user";

    // Sharing is off just for this one clone and back on before the checks, since the setting is
    // static and later tests rely on it. The loop covers the states of the root, not those of its
    // child.
    BaseNode::setStateSharing(false);
    RefPtr<BaseNode> unshared(first->clone(nullptr, nullptr));
    BaseNode::setStateSharing(true);
    for (auto it = unshared->getStateAnimators().getIterator(); !it.atEnd(); ++it)
        EXPECT_FALSE(it.getValue()->isSharedImage()) << it.getKey().getString().c_str();
}
