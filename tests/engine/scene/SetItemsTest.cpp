// SetProps and SetStates, the instant animator items.

#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"

#include "engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

} // namespace

TEST(SetProps, SetsTheValuesTheTargetPublishesAndSkipsTheRest)
{
    RefPtr<BaseNode> node(new BaseNode(noContent(), nullptr, nullptr));
    // Glow, which BaseNode does not publish, stands between two known names, so a Position that
    // arrives proves that the item carries on after a miss. All three values are still kept in the
    // item.
    addState(node.get(), "<State Name=\"Show\"><StartAnimator Type=\"SetProps\">"
                         "<bool Name=\"Visible\" Value=\"false\" /><float Name=\"Glow\" Value=\"2\" />"
                         "<vector3d Name=\"Position\" Value=\"4;5;6\" /></StartAnimator>"
                         "<EndAnimator Type=\"SetProps\" /></State>");
    Animator* animator = node->getStateAnimator(NameId("Show"));
    // The animator owns its items, so these raw pointers hold only while the node keeps its Show
    // state. The casts rely on the Type attributes in the XML above.
    auto* set = static_cast<SetProps*>(animator->getStartItem(0));
    auto* empty = static_cast<SetProps*>(animator->getEndItem(0));
    EXPECT_EQ(set->getProperties()->getCount(), 3u);
    set->start(0.f, false);
    EXPECT_TRUE(node->isVisible()) << "nothing without apply";
    set->start(0.f, true);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getPosition(), point3(4.f, 5.f, 6.f)) << "a name the class lacks is skipped, the rest set";
    EXPECT_EQ(empty->getProperties()->getCount(), 0u) << "an empty element has no values";
    // Starting with no values must simply do nothing.
    empty->start(0.f, true);

    RefPtr<Base> copy(set->clone(nullptr, nullptr));
    EXPECT_EQ(static_cast<SetProps*>(copy.get())->getProperties()->getCount(), 3u);
    EXPECT_NE(static_cast<SetProps*>(copy.get())->getProperties(), set->getProperties());
    // Index 0 is Visible, the first value in the XML. The copy now says true where the original
    // says false.
    static_cast<SetProps*>(copy.get())->getProperties()->setValueAt(0, RefPtr<CPropertyData>(new CPropertyDataBool(true)));
    // Made visible again first, so that only the original's own false can hide the node; had the
    // two shared their values, it would stay visible.
    node->setVisible(true);
    set->start(0.f, true);
    EXPECT_FALSE(node->isVisible()) << "a clone's changed value stays its own";
}

TEST(SetStates, SetsStatesOnTheTargetOrOnNamedDirectChildren)
{
    RefPtr<RecordingNode> target = makeRecorder("Target");
    RefPtr<RecordingNode> ok = makeRecorder("Ok", target.get());
    RefPtr<RecordingNode> cancel = makeRecorder("Cancel", target.get());
    RefPtr<RecordingNode> other = makeRecorder("Other", target.get());
    // A second Ok, one level deeper, shows whether names are looked up among direct children only.
    RefPtr<RecordingNode> deepOk = makeRecorder("Ok", other.get());
    for (RecordingNode* node : {ok.get(), cancel.get(), other.get(), deepOk.get()})
        addState(node, "<State Name=\"Glow\"><StartAnimator Type=\"SetProps\">"
                       "<color Name=\"TintColor\" Value=\"ff123456\" /></StartAnimator></State>");
    // The first list splits at the semicolons into " Ok ", an empty part and " Cancel\t", which
    // leaves Ok and Cancel once trimmed. The second state has no Name and is dropped, so Wake
    // becomes entry 1.
    addState(target.get(), "<State Name=\"Open\"><StartAnimator Type=\"SetStates\">"
                           "<State Name=\"Glow\" Children=\" Ok ;; Cancel\t\" />"
                           "<State Children=\"Other\" />"
                           "<State Name=\"Wake\" Children=\"\" /></StartAnimator></State>");
    auto* item = static_cast<SetStates*>(target->getStateAnimator(NameId("Open"))->getStartItem(0));
    ASSERT_EQ(item->getEntries().size(), 2u) << "a State without Name is dropped";
    EXPECT_EQ(item->getEntries()[1].children.size(), 0u);
    core::array<NameId> expected;
    expected.push_back(NameId("Ok"));
    expected.push_back(NameId("Cancel"));
    EXPECT_TRUE(item->getEntries()[0].children == expected) << "two names, blanks and empty parts dropped";

    item->start(0.f, true);
    EXPECT_EQ(ok->getTintColor().color, 0xFF123456u);
    EXPECT_EQ(cancel->getTintColor().color, 0xFF123456u);
    // Full white is the tint of a node whose Glow state was not set. Other appears only in the
    // dropped entry.
    EXPECT_EQ(other->getTintColor().color, 0xFFFFFFFFu);
    EXPECT_EQ(deepOk->getTintColor().color, 0xFFFFFFFFu) << "a grandchild of a listed name is left alone";
    ASSERT_FALSE(target->stateEvents().empty());
    // Wake being the first state event also shows that the Glow entry, which lists children, set
    // nothing on the target itself.
    EXPECT_EQ(target->stateEvents()[0].type, u32(EET_NODE_STATE_SET)) << "no children: setState on the target";
    EXPECT_EQ(target->stateEvents()[0].state, "Wake");

    // Writing the tree out shows the parsed form, not the source text: the list comes back without
    // its blanks and empty part.
    const std::string text = asciiOf(sceneText(target.get()));
    EXPECT_NE(text.find("<State Name=\"Glow\" Children=\"Ok;Cancel\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<State Name=\"Wake\" Children=\"\" />"), std::string::npos)
        << "Children is written also when empty: " << text;
    EXPECT_EQ(text.find("Children=\"Other\""), std::string::npos) << "the nameless state is gone";
}
