/*
 * Checks how an animator runs its start, timeline and end items, judged by the events and property
 * changes that reach its node. Animators are read from state XML, started with the timers of a
 * TestScene and moved on by advancing that scene; two tests do without a scene to show what
 * happens when no time passes. The recording node keeps the event order, and EndWatcher adds the
 * stopped and looped flags. The remaining tests cover reading, writing and cloning, where an
 * item's target depends on the animator's node.
 */
#include "engine/scene/Animator.h"

#include "engine/scene/KeyFrame.h"

#include "engine/scene/SceneTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// An end item that hides the node, so isVisible tells whether the end items have run.
const char* const HideAtEnd = "<EndAnimator Type=\"SetProps\"><bool Name=\"Visible\" Value=\"false\" /></EndAnimator>";

// Picks the animator events out of all the node saw, in order of arrival. The test by range needs
// the ids of the item, started and ended events to lie together, with no other event between them.
std::vector<u32> animatorEvents(const RecordingNode& node)
{
    std::vector<u32> result;
    for (const SeenEvent& e : node.seen_) {
        if (e.type >= EET_ANIMATOR_ITEM_FINISHED && e.type <= EET_ANIMATOR_ENDED)
            result.push_back(e.type);
    }
    return result;
}

// Records the stopped flag of every event 75.
struct EndWatcher : public RecordingNode {
    EndWatcher() : RecordingNode(noContent(), nullptr, nullptr) {}
    // Passes the event on after noting the flag, so the node still answers as a plain
    // RecordingNode does.
    bool onAnimatorEnded(CEventAnimatorEnded* event) override
    {
        stopped.push_back(event->isStopped());
        return RecordingNode::onAnimatorEnded(event);
    }
    // Does not call the base handler, yet the event is expected in seen_ in the test of item
    // reports, so recording must not depend on this handler.
    bool onAnimatorItemFinished(CEventAnimatorItemFinished* event) override
    {
        looped.push_back(event->isLooped());
        return false;
    }
    // One entry per event, so the size also counts how often the animator ended.
    std::vector<bool> stopped;
    std::vector<bool> looped;
};

} // namespace

TEST(Animator, WithoutTimelineItemsItEndsInsideStartAndRunsItsEndItemsOnlyWhenStopped)
{
    TestScene scene;
    RefPtr<EndWatcher> node(new EndWatcher());
    scene.add(node.get());
    RefPtr<Animator> animator(readAnimator(std::string("<State Name=\"Idle\">") + HideAtEnd + "</State>", node.get()));
    animator->start(scene.timers.get(), NameId());
    // The scene has not advanced since start, so both events must have been sent within that call.
    EXPECT_EQ(animatorEvents(*node), (std::vector<u32>{EET_ANIMATOR_STARTED, EET_ANIMATOR_ENDED}));
    // False means that the animator came to its end by itself; stop has not been called yet.
    EXPECT_EQ(node->stopped, std::vector<bool>{false});
    EXPECT_EQ(animator->getCurrentState(), NameId("Idle")) << "an empty state reports the animator's name";
    EXPECT_TRUE(node->isVisible()) << "the end items wait for stop";
    animator->stop(false);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->stopped.size(), 1u) << "an animator that has ended sends no second event 75";
}

TEST(Animator, ALoopingTimelineEndsOnceAndKeepsPlayingUntilStopped)
{
    TestScene scene;
    RefPtr<EndWatcher> node(new EndWatcher());
    scene.add(node.get());
    // The last key lies at 100 and the scene advances by 500, so the timeline passes its end
    // several times while the looped list may gain just one entry.
    RefPtr<Animator> animator(readAnimator(
        std::string("<State Name=\"Spin\"><Animator Type=\"KeyFrame\">"
                    "<Properties><vector3d Name=\"Rotation\" Value=\"0;0;0\" /></Properties>"
                    "<KeyFrame t=\"0\" Value0=\"0;0;0\" /><KeyFrame t=\"100\" g=\"0\" i=\"0\" Value0=\"0;0;360\" />"
                    "</Animator>") +
            HideAtEnd + "</State>",
        node.get()));
    animator->start(scene.timers.get(), NameId("Spin"));
    scene.advance(500, 20);
    EXPECT_EQ(node->looped, std::vector<bool>{true}) << "event 73 comes once, at the first loop";
    EXPECT_EQ(node->stopped, std::vector<bool>{false});
    EXPECT_TRUE(node->isVisible()) << "a timeline that ended by looping does not start the end items";
    const core::vector3df before = node->getRotation();
    // 40 is less than the 100 of one round; a whole round could bring back the same angle and make
    // a playing loop look still.
    scene.advance(40, 20);
    EXPECT_NE(node->getRotation(), before) << "the loop plays on";
    // An item that has looped no longer counts as running, although it goes on changing the
    // rotation.
    EXPECT_EQ(animator->getRunningCount(), 0u);
    animator->stop(false);
    EXPECT_FALSE(node->isVisible()) << "stop starts the end items";
    // The end event already went out at the first loop, so stop runs the end items without sending
    // another.
    EXPECT_EQ(node->stopped.size(), 1u);
    const core::vector3df stoppedAt = node->getRotation();
    scene.advance(100, 20);
    EXPECT_EQ(node->getRotation(), stoppedAt) << "a stopped timeline is unregistered";
}

TEST(Animator, WithoutATimerManagerOnlyTheStartValuesApply)
{
    RefPtr<EndWatcher> node(new EndWatcher());
    RefPtr<Animator> animator(readAnimator(timedState("Move", 100), node.get()));
    // Without timers the item can set its first values but has nothing to move it on, so it never
    // finishes and the animator cannot report its end.
    animator->start(nullptr, NameId());
    EXPECT_EQ(animatorEvents(*node), std::vector<u32>{EET_ANIMATOR_STARTED}) << "no event 75 follows";
    EXPECT_EQ(node->getPosition(), point3(0.f, 0.f)) << "the timeline's time-0 values";
    EXPECT_FALSE(animator->getItem(0)->isPlaying());
}

TEST(Animator, ItemReportsWhileNothingRunsAreOnlyPassedOn)
{
    RefPtr<EndWatcher> node(new EndWatcher());
    RefPtr<Animator> animator(readAnimator(timedState("Move", 100), node.get()));
    // The report is made by hand for an animator that was never started. With a running count of
    // zero it must not be taken for the last item finishing, which would send an end event.
    RefPtr<CEvent> finished(new CEventAnimatorItemFinished(animator->getItem(0), 0, false));
    animator->onEvent(finished.get());
    EXPECT_EQ(animatorEvents(*node), std::vector<u32>{EET_ANIMATOR_ITEM_FINISHED});
    EXPECT_TRUE(node->stopped.empty());
}

TEST(Animator, ReadsItsListsWritesTimelineFirstAndSkipsUnknownItems)
{
    RefPtr<BaseNode> node(new BaseNode(noContent(), nullptr, nullptr));
    // The capture has to exist before the text is read, since the warning is logged during
    // reading.
    LogCapture log;
    // Wobble is an unknown item, so the SetProps inside it is lost with it, while Wrapper is no
    // item element and its content is read. That leaves one timeline item. Its name, Fade, is also
    // given to the start item, so the lookup below shows which list is searched.
    RefPtr<Animator> animator(readAnimator(
        "<State Name=\"Open\" NextState=\"Idle\">"
        "<StartAnimator Type=\"SetProps\" Name=\"Fade\"><float Name=\"Unused\" Value=\"1\" /></StartAnimator>"
        "<Animator Type=\"Wobble\" Name=\"Odd\"><Animator Type=\"SetProps\" /></Animator>"
        "<Wrapper><Animator Type=\"SetStates\" Name=\"Fade\"><State Name=\"A\" Children=\"\" /></Animator></Wrapper>"
        "<EndAnimator Type=\"SetStates\"></EndAnimator>"
        "</State>",
        node.get()));
    EXPECT_TRUE(log.contains("unknown animator item type \"Wobble\"")) << log.text();
    EXPECT_EQ(animator->getItemCount(), 1u) << "an unknown item is skipped whole; items inside others are read";
    EXPECT_EQ(animator->getStartItemCount(), 1u);
    EXPECT_EQ(animator->getEndItemCount(), 1u);
    EXPECT_EQ(animator->findAnimator(NameId("Fade")), animator->getItem(0))
        << "findAnimator searches the timeline only";
    EXPECT_EQ(animator->getItem(0)->getTarget(), node.get());

    RefPtr<ChunkedMemoryFile> out(new ChunkedMemoryFile(L"state.xml", 1024));
    {
        // The block lets go of the writer before the size and bytes are taken from the file.
        RefPtr<XmlWriter> writer(new XmlWriter(out.get()));
        animator->writeXml(writer.get(), nullptr, nullptr);
    }
    std::string bytes(size_t(out->getSize()), '\0');
    // Writing left the position at the end, so reading has to start over from 0.
    out->seek(0);
    out->read(&bytes[0], u32(bytes.size()));
    const std::string text = asciiOf(bytes);
    EXPECT_NE(text.find("<State Name=\"Open\" NextState=\"Idle\">"), std::string::npos) << text;
    // The text that was read had the start item first, so this order comes from the writer and not
    // from the source.
    EXPECT_LT(text.find("<Animator Type=\"SetStates\""), text.find("<StartAnimator")) << text;
    EXPECT_LT(text.find("<StartAnimator"), text.find("<EndAnimator")) << text;
}

TEST(Animator, ClonesHaveNoTargetUntilTheirNodeIsSet)
{
    RefPtr<BaseNode> node(new BaseNode(noContent(), nullptr, nullptr));
    RefPtr<Animator> animator(readAnimator(timedState("Move", 100, "Rest"), node.get()));
    RefPtr<Animator> copy(animator->clone(nullptr, nullptr));
    EXPECT_EQ(copy->getNextState(), NameId("Rest"));
    ASSERT_EQ(copy->getItemCount(), 1u);
    EXPECT_NE(copy->getItem(0), animator->getItem(0));
    // The copied item already belongs to the copy but must not point at the source's node, or
    // playing the copy would move that node.
    EXPECT_EQ(copy->getItem(0)->getTarget(), nullptr);
    EXPECT_EQ(copy->getItem(0)->getAnimator(), copy.get());
    // Setting the node is what hands the items their target.
    copy->setNode(node.get());
    EXPECT_EQ(copy->getItem(0)->getTarget(), node.get());
}
