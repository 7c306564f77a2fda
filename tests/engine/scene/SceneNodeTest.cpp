/*
 * Checks scene switching from the side of the node that asks for it: which files and nodes it can
 * move to, and what stays untouched when it refuses. A Stage supplies the scene manager and the
 * files in memory, and each test first makes one scene current, because navigation goes through
 * that manager. Reference counts and parents are looked at after a tick, when the switch has
 * settled.
 */
#include "engine/scene/SceneNode.h"

#include "engine/scene/ControlTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

const char* const MenuScene =
    "<SceneNode Type=\"SceneNode\"><Properties><string Name=\"Name\" Value=\"Menu\" /></Properties></SceneNode>";
const char* const OptionsScene =
    "<SceneNode Type=\"SceneNode\"><Properties><string Name=\"Name\" Value=\"Options\" /></Properties>"
    "<States><State Name=\"NavTo\"></State></States></SceneNode>";
const char* const ButtonRoot = "<SceneNode Type=\"ButtonNode\"></SceneNode>";

// The navigation states that the node was asked to play, in order.
class StateLog : public BaseNode {
public:
    // The parent passed to the base constructor takes its own reference to the log, so whoever
    // creates one still drops the reference that came with new.
    explicit StateLog(BaseNode* parent) : BaseNode(noContent(), parent, nullptr) {}
    void playStateAnimator(NameId state, StateFallback fallback, NameId reportId) override
    {
        const std::string name = state.getString().c_str();
        // Other states go by unrecorded, which lets a test compare the whole list with a single
        // expected name; BaseNode still plays them.
        if (name.compare(0, 3, "Nav") == 0)
            played.push_back(name);
        BaseNode::playStateAnimator(state, fallback, reportId);
    }
    std::vector<std::string> played;
};

} // namespace

TEST(SceneNode, NavigatesToSceneFilesWhoseRootIsAScene)
{
    Stage stage;
    stage.files.add("scenes/Menu.vscn", MenuScene);
    stage.files.add("scenes/Options.vscn", OptionsScene);
    stage.files.add("scenes/Button.vscn", ButtonRoot);
    RefPtr<SceneNode> menu(stage.files.content->getSceneNode<SceneNode>(L"scenes/Menu.vscn"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(stage.manager->setScene(menu.get()));

    // The three refused targets come first, while Menu is current, so the checks of the current
    // scene and the child count below cover them all.
    EXPECT_EQ(menu->navigateToFile(L"scenes/Button.vscn", true), nullptr) << "a file whose root is a button";
    {
        LogCapture log;
        EXPECT_EQ(menu->navigateToFile(L"scenes/Missing.vscn", true), nullptr);
        EXPECT_TRUE(log.contains("scenes/Missing.vscn")) << "the content manager tells which file is missing";
    }
    EXPECT_EQ(menu->navigateToFile(L"", true), nullptr);
    EXPECT_EQ(stage.manager->getCurrentScene(), menu.get()) << "leave the scenes as they are";
    EXPECT_EQ(stage.manager->getChildCount(), 1u);

    SceneNode* options = menu->navigateToFile(L"scenes/Options.vscn", true);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->getName(), NameId("Options"));
    EXPECT_EQ(stage.manager->getCurrentScene(), options);
    EXPECT_EQ(options->getPreviousScene(), menu.get());
    stage.tick();
    EXPECT_EQ(options->getReferenceCount(), 1) << "only the manager holds the new scene";

    RefPtr<SceneNode> unmanaged(new SceneNode(noContent(), nullptr, nullptr));
    EXPECT_FALSE(unmanaged->navigateTo(menu.get(), true)) << "no scene manager, no navigation";
    EXPECT_FALSE(unmanaged->navigateBack());
}

TEST(SceneNode, GoesBackAlongItsChainWithTheBackStates)
{
    Stage stage;
    RefPtr<SceneNode> first(new SceneNode(noContent(), nullptr, nullptr));
    RefPtr<SceneNode> second(new SceneNode(noContent(), nullptr, nullptr));
    RefPtr<SceneNode> third(new SceneNode(noContent(), nullptr, nullptr));
    StateLog* firstLog = new StateLog(first.get());
    StateLog* thirdLog = new StateLog(third.get());
    firstLog->drop();
    thirdLog->drop();
    ASSERT_TRUE(stage.manager->setScene(first.get()));
    ASSERT_TRUE(first->navigateTo(second.get(), true));
    // Called on first although second is current: third must link back to second, which makes the
    // chain third, second, first.
    ASSERT_TRUE(first->navigateTo(third.get(), true)) << "the switch starts from the current scene";
    EXPECT_EQ(third->getPreviousScene(), second.get());

    // The argument counts the scenes to pass over: from third, 1 skips second and lands on first,
    // while 2 runs past the end of the chain and returns false.
    EXPECT_FALSE(third->navigateBack(2)) << "more steps than the chain has";
    // Empties the logs so that the exact comparisons below see only the way back.
    firstLog->played.clear();
    thirdLog->played.clear();
    ASSERT_TRUE(third->navigateBack(1));
    EXPECT_EQ(thirdLog->played, std::vector<std::string>{"NavBackFrom"});
    EXPECT_EQ(firstLog->played, std::vector<std::string>{"NavBackTo"});
    EXPECT_EQ(stage.manager->getCurrentScene(), first.get());
    stage.tick();
    // Neither the scene left nor the one skipped keeps a parent; the test's own references keep
    // both alive to be asked.
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(third->getParent(), nullptr);
}
