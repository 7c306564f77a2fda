// The game's class registration: the start-up list and the loaded list,
// every class creatable by its name with its own name and id.

#include "game/app/GameClasses.h"

#include "game/simulation/GameClassIds.h"

#include "engine/core/NodeFactory.h"
#include "engine/scene/BaseNode.h"

#include <gtest/gtest.h>

using namespace game;

namespace {

struct ClassCase {
    const wchar_t* name;
    u32 typeId;
};

void expectCreatable(NodeFactory& factory, const ClassCase& c)
{
    ContentId id;
    id.nameId = 3;
    RefPtr<BaseNode> node(factory.createNode(c.name, id));
    ASSERT_TRUE(node) << core::stringc(c.name).c_str() << " is registered";
    EXPECT_EQ(node->getClassNameW(), core::stringw(c.name)) << "the class answers the name it was registered by";
    EXPECT_EQ(node->getTypeId(), c.typeId);
    EXPECT_TRUE(node->isKindOf(c.typeId));
    EXPECT_TRUE(node->isKindOf(0));
    EXPECT_EQ(node->getContentId().nameId, 3) << "made for its content";
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getSceneManager(), nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1);
}

} // namespace

TEST(GameClasses, TheStartUpListComesFirstAndTheLoadingStepAddsTheRest)
{
    const ClassCase startUp[] = {{L"GDebugStatsScene", GCI_DEBUG_STATS_SCENE},
                                 {L"GLogosScene", GCI_LOGOS_SCENE},
                                 {L"GIntroScene", GCI_INTRO_SCENE},
                                 {L"GQuitConfirmationScene", GCI_QUIT_CONFIRMATION_SCENE},
                                 {L"GRectangleNode", GCI_RECTANGLE_NODE},
                                 {L"GWindowModeWarningScene", GCI_WINDOW_MODE_WARNING_SCENE}};
    const ClassCase loaded[] = {{L"GMainMenuScene", GCI_MAIN_MENU_SCENE},
                                {L"GMainMenuPedestrianNode", GCI_MAIN_MENU_PEDESTRIAN},
                                {L"GMainMenuCarNode", GCI_MAIN_MENU_CAR},
                                {L"GMainMenuBikeNode", GCI_MAIN_MENU_BIKE},
                                {L"GMainMenuCloudNode", GCI_MAIN_MENU_CLOUD},
                                {L"GSelectPlayerScene", GCI_SELECT_PLAYER_SCENE},
                                {L"GSelectPlayerInputNameScene", GCI_SELECT_PLAYER_INPUT_NAME_SCENE},
                                {L"GComicsScene", GCI_COMICS_SCENE},
                                {L"GAchievementUnlockedScene", GCI_ACHIEVEMENT_UNLOCKED_SCENE},
                                {L"GAchievementsScene", GCI_ACHIEVEMENTS_SCENE},
                                {L"GHelpScene", GCI_HELP_SCENE},
                                {L"GCreditsScene", GCI_CREDITS_SCENE},
                                {L"GInGameMenuScene", GCI_IN_GAME_MENU_SCENE},
                                {L"GOptionsScene", GCI_OPTIONS_SCENE},
                                {L"GPathMovableNode", GCI_PATH_MOVABLE_NODE}};
    RefPtr<NodeFactory> factory(new NodeFactory());
    registerStartUpClasses(*factory);
    for (const ClassCase& c : startUp)
        expectCreatable(*factory, c);
    for (const ClassCase& c : loaded)
        EXPECT_FALSE(RefPtr<BaseNode>(factory->createNode(c.name, ContentId())))
            << core::stringc(c.name).c_str() << " waits for the first loading step";

    registerGameClasses(*factory);
    for (const ClassCase& c : loaded)
        expectCreatable(*factory, c);
    for (const ClassCase& c : startUp)
        expectCreatable(*factory, c);
}
