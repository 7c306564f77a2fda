/*
 * Checks, through a scene file held in memory, that a collection of named template nodes is loaded
 * once and handed out shared, and that applying a template replaces a node's children and states
 * with copies while the node's own properties stay as they were. Each test adds the same markup to
 * its own SceneFiles, loads it through the content object and looks templates up by name. The
 * second test runs its calls on one root in sequence, so its checks depend on what earlier calls
 * left there.
 */
#include "engine/scene/TemplateCollectionNode.h"

#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The first Bar has two children, a state, a position, a tint and a default state, so a test can
// tell which of these reach a target. The second Bar has one child, so a child count of 2 also
// proves that the first was taken.
const char* const Collection =
    "<SceneNode Type=\"TemplateCollectionNode\">"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Bar\" />"
    "<vector3d Name=\"Position\" Value=\"500;500;9\" /><color Name=\"TintColor\" Value=\"ff000000\" /></Properties>"
    "<States><Properties><string Name=\"DefaultState\" Value=\"Fill\" /></Properties>"
    "<State Name=\"Fill\"><StartAnimator Type=\"SetProps\"><bool Name=\"CanBeHit\" Value=\"false\" />"
    "</StartAnimator></State></States>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Track\" /></Properties></SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Knob\" /></Properties></SceneNode>"
    "</SceneNode>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Bar\" /></Properties>"
    "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"Second\" /></Properties></SceneNode>"
    "</SceneNode>"
    "</SceneNode>";

} // namespace

TEST(TemplateCollectionNode, IsSharedAndKeepsTheFirstTemplateOfAName)
{
    SceneFiles files;
    files.add("scenes/TemplateCollection.vscn", Collection);
    RefPtr<TemplateCollectionNode> first(files.content->getSceneNode<TemplateCollectionNode>(L"scenes/TemplateCollection.vscn"));
    RefPtr<TemplateCollectionNode> second(files.content->getSceneNode<TemplateCollectionNode>(L"scenes/TemplateCollection.vscn"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get()) << "everybody gets the same collection";
    BaseNode* bar = first->getTemplate(NameId("Bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, first->getChild(0)) << "of two templates named alike the first in the file";
    EXPECT_EQ(first->getTemplate(NameId("Missing")), nullptr);

    RefPtr<BaseNode> copy(bar->clone(nullptr, nullptr));
    EXPECT_EQ(copy->getChildCount(), 2u) << "game code clones a template for a working copy";
}

TEST(TemplateCollectionNode, ApplyingATemplateCopiesItsChildrenAndStatesOnly)
{
    SceneFiles files;
    files.add("t.vscn", Collection);
    RefPtr<TemplateCollectionNode> templates(files.content->getSceneNode<TemplateCollectionNode>(L"t.vscn"));
    ASSERT_TRUE(templates);
    RefPtr<BaseNode> root(new BaseNode(noContent(), nullptr, nullptr));
    // This reference keeps the child alive after the root drops it, so its parent can still be
    // read.
    RefPtr<BaseNode> old(new BaseNode(noContent(), root.get(), nullptr));
    addState(root.get(), "<State Name=\"Old\"></State>");

    EXPECT_TRUE(templates->applyTemplate(NameId("Bar"), root.get()));
    ASSERT_EQ(root->getChildCount(), 2u);
    EXPECT_EQ(root->getChild(0)->getName(), NameId("Track"));
    EXPECT_EQ(old->getParent(), nullptr) << "the root's previous children are removed";
    EXPECT_EQ(root->getStateAnimator(NameId("Old")), nullptr) << "and its states cleared";
    ASSERT_NE(root->getStateAnimator(NameId("Fill")), nullptr);
    EXPECT_EQ(root->getStateAnimator(NameId("Fill"))->getNode(), root.get());
    EXPECT_EQ(root->getPosition(), point3(0.f, 0.f)) << "the template's own placement does not reach the root";
    EXPECT_EQ(root->getTintColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(root->getDefaultState().getId(), -1) << "nor its default state";

    EXPECT_FALSE(templates->applyTemplate(NameId("Missing"), root.get()));
    EXPECT_EQ(root->getChildCount(), 0u) << "an unknown name leaves the root empty";
    EXPECT_TRUE(templates->applyTemplate(NameId(), root.get()));
    EXPECT_FALSE(templates->applyTemplate(NameId("Bar"), nullptr));

    // The root names its own default state before the copy. Fill's start animator sets CanBeHit to
    // false, so that flag shows that the state has played.
    root->setDefaultState(NameId("Fill"));
    templates->applyTemplate(NameId("Bar"), root.get());
    EXPECT_FALSE(root->canBeHit()) << "the root's own DefaultState plays after the copy";
}
