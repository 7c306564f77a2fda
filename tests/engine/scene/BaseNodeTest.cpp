/*
 * Checks the scene tree's base node: its children and references, transforms and colours, drawing
 * and hit tests, properties, cloning, and events. Setters mark a node dirty and
 * updateAbsoluteTransform or render brings the absolute values up to date, so the tests call one
 * of these before they read such values. Drawing runs in two steps, render collecting items into a
 * list and draw working from what was collected. Posted events wait in the scene manager's queue
 * until its update, whereas routed ones arrive within the call. Reference counts are compared
 * throughout to pin down who owns a node or an event.
 */
#include "engine/scene/BaseNode.h"

#include "engine/core/DeviceEvents.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/video/QuadBatch.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"
#include "support/StubVideoDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using namespace enginetest;

namespace {

// The returned pointer takes over the reference made by new, and addChild adds the parent's own. A
// listed child therefore has a count of 2 while the test holds it, and a node without a parent has
// 1.
RefPtr<BaseNode> makeNode(const char* name = nullptr, BaseNode* parent = nullptr)
{
    BaseNode* node = new BaseNode(noContent(), nullptr, nullptr);
    if (name)
        node->setName(NameId(name));
    if (parent)
        parent->addChild(node);
    return RefPtr<BaseNode>(node);
}

std::vector<std::string> childNames(const BaseNode& node)
{
    std::vector<std::string> names;
    for (u32 i = 0; i < node.getChildCount(); ++i)
        names.push_back(node.getChild(i)->getName().getString().c_str());
    return names;
}

// Uses the transform as it was last computed, so updateAbsoluteTransform has to run after the node
// or a parent was placed.
core::vector3df placed(BaseNode& node, const core::vector3df& local)
{
    core::vector3df out = local;
    node.getAbsoluteTransform().transformVect(out);
    return out;
}

// The tolerance absorbs the float rounding of sines and cosines, as in the 90 degree turn.
void expectNear(const core::vector3df& actual, const core::vector3df& expected, const std::string& what)
{
    EXPECT_NEAR(actual.X, expected.X, 1e-3) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 1e-3) << what;
    EXPECT_NEAR(actual.Z, expected.Z, 1e-3) << what;
}

// Records the driver calls of a clipped draw and the batch flushes.
class ClipDriver : public StubVideoDriver {
public:
    // Its flush draws nothing and just notes the call in the driver's own log, so flushes and
    // scissor changes appear in one sequence and their order can be compared.
    class CountingBatch : public QuadBatch {
    public:
        CountingBatch(IVideoDriver* driver, std::vector<std::string>& callLog) : QuadBatch(driver), log(callLog) {}
        void flush() override { log.push_back("flush"); }
        std::vector<std::string>& log;
    };

    ClipDriver() : batch(new CountingBatch(this, log)) {}
    QuadBatch* getQuadBatch() override { return batch.get(); }
    // Logs the two corners, left, top, right and bottom, and not a width and height.
    void setScissorRect(const core::rect<s32>& area) override
    {
        log.push_back("scissor " + std::to_string(area.UpperLeftCorner.X) + "," +
                      std::to_string(area.UpperLeftCorner.Y) + "," + std::to_string(area.LowerRightCorner.X) + "," +
                      std::to_string(area.LowerRightCorner.Y));
    }
    void enableScissor(bool enable) override { log.push_back(enable ? "scissor on" : "scissor off"); }

    // Declared before batch, which keeps a reference to it: members are built in this order and
    // destroyed in reverse, so the log is there for as long as the driver holds the batch.
    std::vector<std::string> log;
    RefPtr<CountingBatch> batch;
};

// Adds an item for itself with a texture of its choice and logs its draws.
class DrawingNode : public BaseNode {
public:
    // textureKey is a plain number carried in a pointer field to give the item a sort key; it must
    // never be dereferenced. A null callLog turns the logging off.
    DrawingNode(BaseNode* parent, std::vector<std::string>* callLog, uintptr_t textureKey = 0)
        : BaseNode(noContent(), parent, nullptr), log(callLog), texture(textureKey)
    {
    }
    void render(RenderList& list) override
    {
        // Returning here also skips BaseNode::render, so an invisible node takes its whole subtree
        // out of the list.
        if (!isVisible())
            return;
        // The depth read below comes from the absolute transform, which would be stale after a
        // setter without this update.
        if (isTransformDirty())
            updateAbsoluteTransform();
        // Element 14 is the matrix's Z translation, the absolute depth that items are sorted by.
        // The node's own item goes in before those of its children.
        list.push_back(RenderItem{this, reinterpret_cast<CImageTexture*>(texture), getAbsoluteTransform()[14]});
        BaseNode::render(list);
    }
    void draw(IVideoDriver*, const core::rect<s32>*) override
    {
        if (log)
            log->push_back("draw " + std::string(getName().getString().c_str()));
    }
    std::vector<std::string>* log;
    uintptr_t texture;
};

} // namespace

TEST(BaseNode, AddInsertAndRemoveKeepTheChildrenInOrder)
{
    RefPtr<BaseNode> root = makeNode("Root");
    RefPtr<BaseNode> a = makeNode("A", root.get());
    RefPtr<BaseNode> b = makeNode("B", root.get());
    RefPtr<BaseNode> c = makeNode("C");
    RefPtr<BaseNode> d = makeNode("D");
    RefPtr<BaseNode> stranger = makeNode("Stranger");

    root->insertChild(c.get(), nullptr);
    // The stranger has no place in root's list, so D goes to the end: A, B became C, A, B with the
    // insert before, and now C, A, B, D.
    root->insertChild(d.get(), stranger.get());
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"C", "A", "B", "D"}))
        << "insert after null puts the node first, after a node that is no child last";
    // B is already a child here, so it has to leave its old place first; a second entry would show
    // up in the names.
    root->insertChild(b.get(), c.get());
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"C", "B", "A", "D"})) << "insert moves a child after the sibling";

    RefPtr<BaseNode> other = makeNode("Other");
    // addChild alone must detach the node from root; the test does not remove it there beforehand.
    other->addChild(a.get());
    EXPECT_EQ(a->getParent(), other.get()) << "a node added elsewhere leaves its old parent";
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"C", "B", "D"}));
    // One reference is the test's and one is other's; a count of 3 would mean that root had kept
    // its own.
    EXPECT_EQ(a->getReferenceCount(), 2) << "the new parent holds the only tree reference";

    EXPECT_FALSE(root->removeChild(stranger.get())) << "a node that is no child is not removed";
    root->addChild(nullptr);
    root->addChild(root.get());
    EXPECT_EQ(root->getChildCount(), 3u) << "null and the node itself are ignored";
    EXPECT_TRUE(root->removeChild(b.get()));
    EXPECT_EQ(b->getParent(), nullptr);
    EXPECT_EQ(b->getReferenceCount(), 1) << "removing releases the parent's reference";

    d->setParent(nullptr);
    EXPECT_EQ(childNames(*root), (std::vector<std::string>{"C"})) << "setParent(null) leaves the parent";
    d->setParent(other.get());
    EXPECT_EQ(childNames(*other), (std::vector<std::string>{"A", "D"}));

    RefPtr<BaseNode> hidden = makeNode("Hidden");
    // The flag is set before the node is added, since it decides whether addChild enters the node
    // in the children list.
    hidden->setUnlisted(true);
    root->addChild(hidden.get());
    EXPECT_EQ(hidden->getParent(), root.get()) << "an unlisted node gets its parent";
    EXPECT_EQ(root->getChildCount(), 1u) << "but stands in no children list";
    EXPECT_EQ(hidden->getReferenceCount(), 2) << "and the parent's reference, which its class releases";
    // Stands in for the class that would normally release it: root has no list entry to let go of,
    // so without this drop the node would leak.
    hidden->drop();
}

TEST(BaseNode, FindChildSearchesAsDeepAsAsked)
{
    RefPtr<BaseNode> root = makeNode("Root");
    RefPtr<BaseNode> a = makeNode("A", root.get());
    // The pointer to Mid is a temporary that ends with this statement; the reference held by A
    // keeps the node alive.
    RefPtr<BaseNode> deepX = makeNode("X", makeNode("Mid", a.get()).get());
    RefPtr<BaseNode> b = makeNode("B", root.get());
    RefPtr<BaseNode> shallowX = makeNode("X", b.get());
    RefPtr<BaseNode> directY = makeNode("Y", root.get());
    RefPtr<BaseNode> nestedY = makeNode("Y", makeNode("M", root.get()).get());

    struct Case {
        const char* name;
        s32 depth;
        BaseNode* expected;
    };
    // X lies at depth 3 under A and Mid, and at depth 2 under B. Depth 2 therefore finds B's, but
    // depth 3 finds the deeper one, because A's subtree is searched to the limit before B's.
    // Depths 0 and -1 search without a limit and -5 finds nothing. Y is found among the direct
    // children before M's subtree is entered.
    const Case cases[] = {
        {"X", 1, nullptr},         {"X", 2, shallowX.get()}, {"X", 3, deepX.get()}, {"X", -1, deepX.get()},
        {"X", 0, deepX.get()},     {"X", -5, nullptr},       {"Y", -1, directY.get()},
        {"Missing", -1, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(root->findChild(NameId(c.name), c.depth), c.expected)
            << c.name << " at depth " << c.depth << ": direct children first, then subtree by subtree";
}

TEST(BaseNode, AbsoluteTransformsPlaceLocalPointsThroughTheParents)
{
    RefPtr<BaseNode> parent = makeNode();
    parent->setPosition(point3(100.f, 50.f, 5.f));
    parent->setRotation(point3(0.f, 0.f, 90.f));
    parent->setScale(point3(2.f, 2.f, 1.f));
    RefPtr<BaseNode> child = makeNode(nullptr, parent.get());
    child->setPosition(point3(10.f, 0.f, 3.f));
    child->setPivotPoint(core::vector2df(5.f, 5.f));
    RefPtr<BaseNode> plain = makeNode(nullptr, child.get());

    // The child was never updated, so this also shows that placing a node computes nothing by
    // itself.
    EXPECT_TRUE(child->isTransformDirty()) << "setters only mark";
    parent->updateAbsoluteTransform();
    EXPECT_FALSE(child->isTransformDirty()) << "the update reaches the subtree";
    // Parent: p -> (100, 50) + rot90(2p); child: p -> (10, 0) + (p - (5, 5)).
    expectNear(placed(*parent, point3(1.f, 0.f)), point3(100.f, 52.f, 5.f), "rotation and scale about the origin");
    // The child maps (5, 5) to (10, 0); the parent doubles that to (20, 0), turns it to (0, 20)
    // and adds (100, 50), which gives (100, 70). The depth is 5 + 3 = 8. For (6, 5) the steps are
    // (11, 0), (22, 0), (0, 22) and (100, 72).
    expectNear(placed(*child, point3(5.f, 5.f)), point3(100.f, 70.f, 8.f),
               "the pivot lands on the position; depths add up");
    expectNear(placed(*child, point3(6.f, 5.f)), point3(100.f, 72.f, 8.f), "and the parent's transform follows");
    expectNear(placed(*plain, point3(5.f, 5.f)), placed(*child, point3(5.f, 5.f)),
               "an unplaced child takes its parent's transform");
    // The flag speaks of the whole chain: plain has no placement of its own, but its parents do.
    EXPECT_FALSE(plain->isAbsoluteTransformIdentity());

    // The second tree has an unplaced root, the case in which a child's absolute transform needs
    // no multiplication.
    RefPtr<BaseNode> root = makeNode();
    RefPtr<BaseNode> top = makeNode(nullptr, root.get());
    top->setPosition(point3(7.f, 8.f, 9.f));
    root->updateAbsoluteTransform();
    EXPECT_TRUE(root->isAbsoluteTransformIdentity());
    expectNear(top->getAbsolutePosition(), point3(7.f, 8.f, 9.f), "below an identity the own placement is copied whole");
}

TEST(BaseNode, AbsoluteColourIsTheProductOfTheTints)
{
    RefPtr<BaseNode> parent = makeNode();
    parent->setTintColor(video::SColor(0x80FF8000));
    RefPtr<BaseNode> child = makeNode(nullptr, parent.get());
    child->setTintColor(video::SColor(0xFF808080));
    // No update was called before, so render itself has to work out the colours, the parent's
    // before the child's.
    RenderList list;
    parent->render(list);
    EXPECT_EQ(parent->getAbsoluteColor().color, 0x80FF8000u);
    // The expected value comes from the engine's own function because products such as 0x80 times
    // 0x80 have to be rounded, and the node must round in the same way.
    EXPECT_EQ(child->getAbsoluteColor().color, multiplyColors(0x80FF8000, 0xFF808080));
    EXPECT_FALSE(child->isColorDirty()) << "render consumes the dirty flags";
}

TEST(BaseNode, RenderCollectsVisibleItemsAndClippedGroups)
{
    std::vector<std::string> log;
    RefPtr<BaseNode> root = makeNode();
    RefPtr<DrawingNode> shown(new DrawingNode(root.get(), &log));
    RefPtr<BaseNode> hiddenGroup = makeNode(nullptr, root.get());
    hiddenGroup->setVisible(false);
    RefPtr<DrawingNode> underHidden(new DrawingNode(hiddenGroup.get(), &log));
    RefPtr<BaseNode> clipped = makeNode(nullptr, root.get());
    clipped->setChildrenClipped(true);
    clipped->setPosition(point3(0.f, 0.f, 4.f));
    // Visible, yet expected to be missing from the list: its clipped parent keeps it back to draw
    // it inside the scissor.
    RefPtr<DrawingNode> inClip(new DrawingNode(clipped.get(), &log));
    // A clipped group with nothing to draw must add no item, or the list would have three.
    RefPtr<BaseNode> emptyClipped = makeNode(nullptr, root.get());
    emptyClipped->setChildrenClipped(true);

    RenderList list;
    root->render(list);
    ASSERT_EQ(list.size(), 2u) << "the drawing node and the clipped group; nothing under the hidden group";
    EXPECT_EQ(list[0].node, shown.get());
    EXPECT_EQ(list[1].node, clipped.get()) << "a clipped group stands for its children";
    EXPECT_EQ(list[1].depth, 4.f) << "at its absolute depth";
}

TEST(BaseNode, RenderItemsSortByDepthThenTexture)
{
    RenderList list;
    const f32 depths[] = {3.f, 1.f, 2.f, 1.f, 1.f};
    const uintptr_t textures[] = {1, 9, 4, 2, 9};
    // The nodes are null, so the sort may look at nothing but the depth and the texture key.
    for (u32 i = 0; i < 5; ++i)
        list.push_back(RenderItem{nullptr, reinterpret_cast<CImageTexture*>(textures[i]), depths[i]});
    sortRenderList(list);
    // The three items of depth 1 come first with their keys in order, 2, 9, 9; then key 4 at depth
    // 2 and key 1 at depth 3, although 1 is the smallest key of all.
    const uintptr_t expected[] = {2, 9, 9, 4, 1};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(list[i].texture), expected[i]) << "item " << i;
}

TEST(BaseNode, DrawingAClippedGroupScissorsItsChildrenToItsBox)
{
    ClipDriver driver;
    RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
    // The group takes its sorting from the manager, so this and setSceneManager must come before
    // the drawing.
    manager->setSortRenderItems(true);
    RefPtr<BaseNode> group = makeNode();
    manager->addChild(group.get());
    group->setSceneManager(manager.get(), nullptr);
    group->setChildrenClipped(true);
    group->setPosition(point3(10.f, 20.f, 0.f));
    group->setBounds(point3(30.5f, 40.f, 0.f));
    RefPtr<DrawingNode> back(new DrawingNode(group.get(), &driver.log));
    back->setName(NameId("Back"));
    back->setPosition(point3(0.f, 0.f, 1.f));
    RefPtr<DrawingNode> front(new DrawingNode(group.get(), &driver.log));
    front->setName(NameId("Front"));
    // At depth -1 this child is drawn before Back, which was added first. Its x of 500 lies far
    // outside the box, and it is still drawn: the scissor does the clipping, and children are not
    // left out by position.
    front->setPosition(point3(500.f, 0.f, -1.f));

    RenderList list;
    // This call collects the children into the group; draw works from that collection and would
    // have nothing to draw without it.
    group->render(list);
    ASSERT_EQ(list.size(), 1u);
    group->draw(&driver, nullptr);
    // The box runs from (10, 20) to (40.5, 60), and the fraction is dropped. The first flush sends
    // out quads batched earlier, which would otherwise be cut by this group's scissor.
    EXPECT_EQ(driver.log, (std::vector<std::string>{"flush", "scissor 10,20,40,60", "scissor on", "draw Front",
                                                    "draw Back", "flush", "scissor off"}))
        << "the box gives the scissor rectangle; the children are sorted because the manager sorts; what they "
           "batched is drawn before the scissor goes off";
    driver.log.clear();
    // Called without another render, so the first draw must not have used up the collected
    // children.
    group->draw(&driver, nullptr);
    EXPECT_EQ(driver.log.size(), 7u) << "the group draws again on the next frame";

    group->setScale(point3(-1.f, 1.f, 1.f));
    // setScale only marks the transform, and draw takes its rectangle from the computed one.
    group->updateAbsoluteTransform();
    driver.log.clear();
    group->draw(&driver, nullptr);
    ASSERT_GE(driver.log.size(), 2u);
    // Mirrored, the box reaches from x = 10 to 10 - 30.5 = -20.5, which becomes -20. The corners
    // arrive swapped and have to be put in order. Entry 1 is the scissor, since entry 0 is the
    // flush.
    EXPECT_EQ(driver.log[1], "scissor -20,20,10,60") << "a mirrored group still gives a proper rectangle";
}

TEST(BaseNode, HitTestsFindTheFirstHitInChildrenOrder)
{
    RefPtr<BaseNode> root = makeNode();
    RefPtr<RecordingNode> first = makeRecorder("First", root.get());
    RefPtr<RecordingNode> second = makeRecorder("Second", root.get());
    // First covers 0 to 100 on both axes and Second 50 to 150, so (60, 60) lies in both and (120,
    // 120) in Second alone.
    second->setPosition(point3(50.f, 50.f));
    RefPtr<BaseNode> clipped = makeNode(nullptr, root.get());
    clipped->setChildrenClipped(true);
    clipped->setPosition(point3(1000.f, 0.f));
    clipped->setBounds(point3(10.f, 10.f, 0.f));
    RefPtr<RecordingNode> outside = makeRecorder("Outside", clipped.get());
    // Its absolute x runs from 1000 + 200 = 1200 to 1300, while the parent's clip box ends at
    // 1010.
    outside->setPosition(point3(200.f, 0.f));
    root->updateAbsoluteTransform();

    EXPECT_EQ(root->getHitNode(core::vector2df(60.f, 60.f)), first.get()) << "overlap: the first in children order";
    EXPECT_EQ(root->getHitNode(core::vector2df(120.f, 120.f)), second.get());
    EXPECT_EQ(root->getHitNode(core::vector2df(1250.f, 50.f)), outside.get())
        << "a child outside its clipped parent's box is still found";
    EXPECT_EQ(root->getHitNode(core::vector2df(100.f, 60.f)), second.get())
        << "the first node's edge (x = width) is outside it";
    // A node that cannot be hit lets the point through to the next one; it does not block it.
    first->setCanBeHit(false);
    EXPECT_EQ(root->getHitNode(core::vector2df(60.f, 60.f)), second.get());
    root->setVisible(false);
    EXPECT_EQ(root->getHitNode(core::vector2df(60.f, 60.f)), nullptr) << "an invisible node hides its subtree";

    struct Case {
        f32 x, y;
        bool inside;
    };
    // All four edges are outside: a coordinate has to be greater than 0 and less than 100. First
    // stands at the origin, so these absolute points are also its local ones.
    const Case edges[] = {{0.f, 50.f, false}, {100.f, 50.f, false}, {50.f, 0.f, false},
                          {50.f, 100.f, false}, {0.5f, 99.5f, true}};
    for (const Case& c : edges)
        EXPECT_EQ(first->isPointInside(core::vector2df(c.x, c.y)), c.inside) << c.x << ", " << c.y;
}

TEST(BaseNode, SavesOnlyWhatDiffersFromTheDefaults)
{
    RefPtr<BaseNode> node = makeNode();
    RefPtr<Properties> saved(new Properties());
    node->saveProperties(saved.get());
    EXPECT_EQ(saved->getCount(), 0u) << "a default node saves nothing";

    node->setName(NameId("Panel"));
    // Off by about 5e-7, inside the tolerance for the scale, so Scale must be missing from the
    // list below even though it was set.
    node->setScale(point3(1.f, 1.f, 1.0000005f));
    node->setPivotPoint(core::vector2df(0.0000001f, 0.f));
    node->setBounds(point3(100.f, 100.f, 2.f));
    node->setTintColor(video::SColor(0x80FFFFFF));
    node->setVisible(false);
    node->setDefaultState(NameId("Idle"));
    node->setChildrenClipped(true);
    node->setCanBeHit(false);
    // A fresh set, so that the names below come from this one save.
    saved.reset(new Properties());
    node->saveProperties(saved.get());
    std::vector<std::string> names;
    for (u32 i = 0; i < saved->getCount(); ++i)
        names.push_back(saved->getNameAt(s32(i)).c_str());
    // The comparison fixes the order of the entries as well as their choice, so moving a property
    // within the saved order breaks it.
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Bounds", "PivotPoint", "TintColor", "Visible", "DefaultState",
                                                "ChildrenClipped", "CanBeHit"}))
        << "a scale within 1e-6 of 1 is not saved; a pivot that is not exactly 0 is";

    RefPtr<BaseNode> loaded = makeNode();
    // Loads into a default node, so the values checked below can come from nothing but the saved
    // set.
    loaded->loadProperties(saved.get());
    EXPECT_EQ(loaded->getName(), NameId("Panel"));
    EXPECT_EQ(loaded->getDefaultState(), NameId("Idle"));
    EXPECT_FALSE(loaded->isVisible());
    EXPECT_FALSE(loaded->canBeHit());
    EXPECT_TRUE(loaded->isChildrenClipped());
    EXPECT_EQ(loaded->getTintColor().color, 0x80FFFFFFu);
}

TEST(BaseNode, LoadingTakesTheZeroOfAWrongKindAndLeavesAbsentKeys)
{
    RefPtr<BaseNode> node = makeNode();
    node->setPosition(point3(1.f, 2.f, 3.f));
    node->setBounds(point3(5.f, 6.f, 7.f));
    RefPtr<Properties> values(new Properties());
    // A vector written as text, to show that loading by key does not parse it into the vector it
    // spells.
    values->addString("Position", "10;20;30");
    values->addInt("Name", 42);
    values->addBool("DefaultState", true);
    node->loadProperties(values.get());
    EXPECT_EQ(node->getPosition(), point3(0.f, 0.f, 0.f)) << "a text is no vector: the vector's zero";
    EXPECT_EQ(node->getBounds(), point3(5.f, 6.f, 7.f)) << "an absent key changes nothing";
    EXPECT_EQ(node->getName(), NameId("42")) << "names take the text of any kind";
    EXPECT_EQ(node->getDefaultState(), NameId("true"));

    const PropertyTable& table = node->getPropertyTable();
    RefPtr<CPropertyData> position;
    // The getter hands its result back through the pointer passed in, which starts out null.
    table[u32(table.find("Position"))].getter(position, node.get());
    EXPECT_EQ(position->getTypeName(), core::stringw(L"vector3d"));
    // The node was visible and 1 might be read as true, so ending up invisible shows that the
    // integer is not converted: the setter falls back to false, the zero of its kind.
    node->setProperty("Visible", RefPtr<CPropertyData>(new CPropertyDataInt(1)));
    EXPECT_FALSE(node->isVisible()) << "the table's setter takes only its own kind";
}

TEST(BaseNode, CloningCopiesChildrenAndStatesButNotUserData)
{
    RefPtr<BaseNode> source = makeNode("Source");
    source->setPosition(point3(3.f, 4.f, 5.f));
    RefPtr<BaseNode> child = makeNode("Child", source.get());
    RefPtr<BaseNode> secret = makeNode("Secret");
    // Flagged before it is added, so Secret never enters the children list. Flagged, below, is
    // listed first and marked afterwards, so cloning has to check the flag as well as walk the
    // list.
    secret->setUnlisted(true);
    source->addChild(secret.get());
    RefPtr<BaseNode> flaggedLater = makeNode("Flagged", source.get());
    flaggedLater->setUnlisted(true);
    addState(source.get(), "<State Name=\"Idle\"><StartAnimator Type=\"SetProps\">"
                           "<color Name=\"TintColor\" Value=\"ff00ff00\" /></StartAnimator></State>");
    source->setDefaultState(NameId("Idle"));
    RefPtr<BaseNode> data = makeNode("Data");
    source->setUserData(data.get());

    // No scene is given, and still the default state has to play: the green tint checked below is
    // set nowhere else.
    RefPtr<BaseNode> copy(source->clone(nullptr, nullptr));
    EXPECT_EQ(childNames(*copy), (std::vector<std::string>{"Child"})) << "unlisted children are not cloned";
    EXPECT_EQ(copy->getPosition(), point3(3.f, 4.f, 5.f));
    ASSERT_NE(copy->getStateAnimator(NameId("Idle")), nullptr);
    EXPECT_NE(copy->getStateAnimator(NameId("Idle")), source->getStateAnimator(NameId("Idle")));
    // The copied animator has to drive the copy; one still tied to source would tint the wrong
    // node.
    EXPECT_EQ(copy->getStateAnimator(NameId("Idle"))->getNode(), copy.get());
    EXPECT_EQ(copy->getTintColor().color, 0xFF00FF00u) << "the clone's DefaultState plays";
    EXPECT_EQ(copy->getUserData(), nullptr);
    EXPECT_EQ(copy->getReferenceCount(), 1) << "without a parent the caller owns the clone";

    RefPtr<BaseNode> holder = makeNode();
    // Kept as a raw pointer because holder owns the one reference; a RefPtr made from it would
    // release a reference it does not have.
    BaseNode* attached = source->clone(holder.get(), nullptr);
    EXPECT_EQ(attached->getParent(), holder.get());
    EXPECT_EQ(attached->getReferenceCount(), 1) << "with a parent, the parent holds the only reference";
    // Gives back the reference that source took for the unlisted child, as no list entry will
    // release it.
    secret->drop();
    // source still lists this node, so the flag is taken back to agree with the list again before
    // the tree is destroyed.
    flaggedLater->setUnlisted(false);
}

TEST(BaseNode, JoiningASceneStartsEveryDefaultState)
{
    TestScene scene;
    RefPtr<BaseNode> group = makeNode("Group");
    RefPtr<BaseNode> leaf = makeNode("Leaf", group.get());
    for (BaseNode* node : {group.get(), leaf.get()}) {
        // The state hides the node, so visibility shows for group and leaf separately whether it
        // has played.
        addState(node, "<State Name=\"Appear\"><StartAnimator Type=\"SetProps\">"
                       "<bool Name=\"Visible\" Value=\"false\" /></StartAnimator></State>");
        node->setDefaultState(NameId("Appear"));
    }
    EXPECT_TRUE(leaf->isVisible()) << "outside a scene nothing plays";
    scene.add(group.get());
    EXPECT_FALSE(group->isVisible());
    EXPECT_FALSE(leaf->isVisible()) << "every node of the subtree plays its DefaultState";
    EXPECT_EQ(leaf->getOwningScene(), scene.scene.get());
    // Goes through getParent because the scene decides which node it attaches to. The test's own
    // pointer keeps group alive after the removal.
    group->getParent()->removeChild(group.get());
    EXPECT_EQ(leaf->getOwningScene(), nullptr) << "removing clears the scene of the subtree";
}

TEST(BaseNode, PostedEventsArriveAtTheManagersTick)
{
    RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    manager->addChild(parent.get());
    RefPtr<RecordingNode> child = makeRecorder("Child", parent.get());
    RefPtr<RecordingNode> other = makeRecorder("Other", parent.get());
    // Set on the parent after both children were added; child can post below because the manager
    // is handed down the subtree.
    parent->setSceneManager(manager.get(), nullptr);

    RefPtr<CEvent> first(new CEventLanguageChanged(1));
    RefPtr<CEvent> second(new CEventTemplatesChanged(nullptr));
    child->postEventToParent(EEP_SELF, first.get());
    child->postEvent(other.get(), EEP_SELF, second.get());
    EXPECT_TRUE(parent->seen_.empty()) << "posting delivers nothing at once";
    EXPECT_EQ(manager->getPostedEventCount(), 2u);
    // Time does not move on: delivery depends on the call to update and not on elapsed time.
    manager->update(0);
    EXPECT_EQ(parent->types(), (std::vector<u32>{EET_NODE_LANGUAGE_CHANGED}));
    EXPECT_EQ(other->types(), (std::vector<u32>{EET_NODE_TEMPLATES_CHANGED}));
    // Just the test's reference is left; a queue that held on to delivered events would show 2.
    EXPECT_EQ(first->getReferenceCount(), 1) << "the queue lets go of delivered events";

    RefPtr<BaseNode> loose = makeNode();
    RefPtr<BaseNode> looseChild = makeNode(nullptr, loose.get());
    looseChild->postEventToParent(EEP_SELF, first.get());
    // The event was not stored anywhere, so it cannot arrive later if the node joins a scene.
    EXPECT_EQ(first->getReferenceCount(), 1) << "without a scene manager the event is dropped";
}

TEST(BaseNode, EventsPostedDuringDeliveryArriveLastPostedFirst)
{
    RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
    // On word 1 it posts 10 and 11 to itself from inside the handler. Other words post nothing, so
    // the chain ends and update can return.
    struct Words : public BaseNode {
        Words(std::vector<u32>& seenWords) : BaseNode(noContent(), nullptr, nullptr), seen(seenWords) {}
        bool onLanguageChanged(CEventLanguageChanged* event) override
        {
            seen.push_back(event->getWord());
            if (event->getWord() == 1) {
                for (u32 word : {10u, 11u}) {
                    RefPtr<CEvent> posted(new CEventLanguageChanged(word));
                    postEvent(this, EEP_SELF, posted.get());
                }
            }
            return true;
        }
        std::vector<u32>& seen;
    };
    std::vector<u32> seen;
    RefPtr<Words> node(new Words(seen));
    manager->addChild(node.get());
    node->setSceneManager(manager.get(), nullptr);
    for (u32 word : {1u, 2u}) {
        RefPtr<CEvent> posted(new CEventLanguageChanged(word));
        node->postEvent(node.get(), EEP_SELF, posted.get());
    }
    manager->update(0);
    // After word 1 is taken the queue holds 2. Posting 10 at the front gives 10, 2 and posting 11
    // gives 11, 10, 2. All four arrive in the one update, so events posted during delivery do not
    // wait for the next tick.
    EXPECT_EQ(seen, (std::vector<u32>{1, 11, 10, 2})) << "front insertion while delivering";
}

TEST(BaseNode, AReceiverClosedBeforeTheTickStillGetsItsEventSafely)
{
    RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
    RefPtr<RecordingNode> sender = makeRecorder("Sender");
    manager->addChild(sender.get());
    RecordingNode* receiver = new RecordingNode(noContent(), nullptr, nullptr);
    manager->addChild(receiver);
    // Leaves the manager as the receiver's sole owner, so the removal below would destroy it if
    // the queued event did not hold it.
    receiver->drop();
    sender->setSceneManager(manager.get(), nullptr);
    RefPtr<CEvent> event(new CEventLanguageChanged(7));
    sender->postEvent(receiver, EEP_SELF, event.get());
    manager->removeChild(receiver);
    // The queue keeps the receiver alive until it has had its event.
    manager->update(0);
    // The receiver may be gone by now, so the test looks at the event's count and no longer
    // touches the pointer.
    EXPECT_EQ(event->getReferenceCount(), 1);
}

TEST(BaseNode, RenderListsSortLikeTheHeapSortOfTheirItems)
{
    // Many equal items: the order among them is the heap sort's.
    u32 state = 12345;
    // The state carries on from size to size, so each list gets other data, yet a fixed start
    // makes every run the same. Four depths and three texture keys allow 12 combinations, so the
    // 1001 items must contain many ties.
    for (u32 size : {2u, 3u, 17u, 256u, 1001u}) {
        RenderList list;
        core::array<RenderItem> expected;
        for (u32 i = 0; i < size; ++i) {
            state = state * 1664525u + 1013904223u;
            // The node pointer is a unique tag made from the index, never dereferenced; it tells
            // equal items apart after sorting.
            const RenderItem item{reinterpret_cast<BaseNode*>(uintptr_t(i + 1) * 8),
                                  reinterpret_cast<CImageTexture*>(uintptr_t((state >> 8) % 3) * 16),
                                  f32((state >> 16) % 4)};
            list.push_back(item);
            expected.push_back(item);
        }
        sortRenderList(list);
        core::heapsort(expected.pointer(), s32(expected.size()));
        for (u32 i = 0; i < size; ++i)
            ASSERT_EQ(list[i].node, expected[i].node) << "size " << size << ", item " << i;
    }
}

TEST(BaseNode, RoutesEventsToChildrenLastFirstAndToTheParentByTheirMasks)
{
    RefPtr<RecordingNode> parent = makeRecorder("Parent");
    RefPtr<RecordingNode> first = makeRecorder("First", parent.get());
    RefPtr<RecordingNode> second = makeRecorder("Second", parent.get());
    RefPtr<RecordingNode> third = makeRecorder("Third", parent.get());
    // takes lists the event types a recorder answers as handled; the others are recorded and
    // answered with false.
    second->takes.push_back(EET_NODE_LANGUAGE_CHANGED);
    RefPtr<CEvent> language(new CEventLanguageChanged());
    EXPECT_TRUE(parent->routeToChildren(EEP_SELF, language.get()));
    EXPECT_EQ(third->types(), std::vector<u32>{EET_NODE_LANGUAGE_CHANGED}) << "the last child first";
    EXPECT_EQ(second->types(), std::vector<u32>{EET_NODE_LANGUAGE_CHANGED});
    // The children are asked from the back: Third declines, Second handles it and First is never
    // reached.
    EXPECT_TRUE(first->seen_.empty()) << "delivery stops at the child that handles it";

    RefPtr<CEvent> keyboard(new CEventInputKeyDown(u16('a'), 65, false, false, false));
    EXPECT_FALSE(parent->routeToChildren(EEP_SELF, keyboard.get()));
    EXPECT_FALSE(first->routeToParent(EEP_SELF, keyboard.get()));
    EXPECT_EQ(first->seen_.size(), 0u) << "a node's mask takes no keyboard events";
    // Covers the language event too: routing to the children does not record the event at the node
    // that does the routing.
    EXPECT_EQ(parent->seen_.size(), 0u);
    // Until now the parent would have declined, so the true below has to come from its own
    // handler.
    parent->takes.push_back(EET_NODE_LANGUAGE_CHANGED);
    EXPECT_TRUE(first->routeToParent(EEP_SELF, language.get())) << "the parent's answer comes back";
}
