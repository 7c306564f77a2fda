// The self-destructing node: when it leaves for its state, listening to its
// children or to its own animation, held by nothing but its parent.

#include "game/nodes/GSelfDestructNode.h"

#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

namespace {

// A self-destructing node whose only reference is its parent's, with
// children whose "ForSelfDestruct" states take the given times.
GSelfDestructNode* addSelfDestruct(TestScene& scene, bool listen, std::initializer_list<u32> childTimes,
                                   u32 ownTime = 0)
{
    // Starts with one reference, held here until the scene has taken its own.
    GSelfDestructNode* node = new GSelfDestructNode(ContentId(), nullptr, nullptr);
    node->setListeningToChildren(listen);
    for (u32 ms : childTimes) {
        // Attached to the node by its constructor; the drop that follows gives up the creating
        // reference and leaves the child to its parent.
        BaseNode* child = new BaseNode(ContentId(), node, nullptr);
        child->drop();
        addState(child, timedState("ForSelfDestruct", ms));
    }
    if (ownTime)
        addState(node, timedState("ForSelfDestruct", ownTime));
    scene.add(node);
    // From here the scene alone keeps the node alive. The returned pointer is good just as long as
    // the node is in the scene, so the tests check the scene's child count after advancing and do
    // not touch the node.
    node->drop();
    return node;
}

} // namespace

TEST(GSelfDestructNode, ListeningToItsChildrenItLeavesWhenTheLastHasFinished)
{
    TestScene scene;
    addSelfDestruct(scene, true, {90, 300}, 60);
    GSelfDestructNode* node = static_cast<GSelfDestructNode*>(scene.scene->getChild(0));
    node->setState(NameId("ForSelfDestruct"));
    node->playStateAnimator(NameId("ForSelfDestruct"));
    // At 120 ms the node's own 60 and the first child's 90 have passed, the second child's 300
    // have not.
    scene.advance(120, 30);
    EXPECT_EQ(scene.scene->getChildCount(), 1u) << "its own animation and one child are done, one is not";
    scene.advance(150, 30);
    EXPECT_EQ(scene.scene->getChildCount(), 1u) << "30 ms before the last child";
    // Takes the total from 270 to 330 ms, past the 300 of the last child.
    scene.advance(60, 30);
    EXPECT_EQ(scene.scene->getChildCount(), 0u) << "gone once every child reached the state";
}

TEST(GSelfDestructNode, NotListeningItLeavesWhenItsOwnAnimationEnds)
{
    TestScene scene;
    // The child's 600 ms far outlast the node's 120, so leaving by 150 ms shows that the child was
    // not waited for.
    addSelfDestruct(scene, false, {600}, 120);
    GSelfDestructNode* node = static_cast<GSelfDestructNode*>(scene.scene->getChild(0));
    node->setState(NameId("ForSelfDestruct"));
    node->playStateAnimator(NameId("ForSelfDestruct"));
    scene.advance(90, 30);
    EXPECT_EQ(scene.scene->getChildCount(), 1u);
    scene.advance(60, 30);
    EXPECT_EQ(scene.scene->getChildCount(), 0u) << "its own 120 ms are over, whatever its child does";
}

TEST(GSelfDestructNode, OtherStatesAndTheOtherWayOfListeningLeaveItAlone)
{
    // The node plays a state other than the one it should leave for, once in each listening mode.
    const struct {
        bool listen;
        const char* destructState;
    } cases[] = {{true, "Other"}, {false, "Other"}};
    for (const auto& c : cases) {
        TestScene scene;
        addSelfDestruct(scene, c.listen, {60}, 60);
        GSelfDestructNode* node = static_cast<GSelfDestructNode*>(scene.scene->getChild(0));
        node->setDestructStateName(NameId(c.destructState));
        node->setState(NameId("ForSelfDestruct"));
        node->playStateAnimator(NameId("ForSelfDestruct"));
        // Five times the 60 ms that the animations last, so a late departure would be caught too.
        scene.advance(300, 30);
        EXPECT_EQ(scene.scene->getChildCount(), 1u) << (c.listen ? "listening" : "not listening");
    }
}

TEST(GSelfDestructNode, BothPropertiesAreAlwaysWritten)
{
    RefPtr<GSelfDestructNode> node(new GSelfDestructNode(ContentId(), nullptr, nullptr));
    const std::string text = asciiOf(sceneText(node.get()));
    // Pins the key exactly as it is spelled in scene files, along with its starting value;
    // renaming it would break the reading of files that use it.
    EXPECT_NE(text.find("Name=\"ListenToChildrens\" Value=\"true\""), std::string::npos) << text;
    EXPECT_NE(text.find("Name=\"DestructStateName\" Value=\"ForSelfDestruct\""), std::string::npos) << text;
}
