// The game's class registration: the start-up list and the loaded list,
// every class creatable by its name with its own name and id.

#include "game/app/GameClasses.h"

#include "game/ui/GameClassIds.h"

#include "engine/core/NodeFactory.h"
#include "engine/scene/BaseNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

using namespace game;

namespace {

// Ties the name a class is registered under to the id its nodes must report.
struct ClassCase {
    const wchar_t* name;
    u32 typeId;
};

// Creates a node by name and checks what each new node must have. An assertion that fails here
// ends just this call, so the remaining classes of the list are still checked.
void expectCreatable(NodeFactory& factory, const ClassCase& c)
{
    ContentId id;
    // Any value other than the default would do; it is read back below to show that the node took
    // over the id it was created with.
    id.nameId = 3;
    RefPtr<BaseNode> node(factory.createNode(c.name, id));
    ASSERT_TRUE(node) << core::stringc(c.name).c_str() << " is registered";
    EXPECT_EQ(node->getClassNameW(), core::stringw(c.name)) << "the class answers the name it was registered by";
    EXPECT_EQ(node->getTypeId(), c.typeId);
    EXPECT_TRUE(node->isKindOf(c.typeId));
    // 0 is the base node's id, the root that every class must accept as its kind.
    EXPECT_TRUE(node->isKindOf(0));
    EXPECT_EQ(node->getContentId().nameId, 3) << "made for its content";
    // A new node belongs to nobody: it gets its parent and scene manager when it is put into a
    // scene, not from the factory.
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getSceneManager(), nullptr);
    // The RefPtr above must be the one holder. A higher count would mean that a reference is left
    // over and the node would never be freed.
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
                                {L"GBuildingNode", GCI_BUILDING_NODE},
                                {L"GGameLevelScene", GCI_GAME_LEVEL_SCENE},
                                {L"GPathMovableNode", GCI_PATH_MOVABLE_NODE},
                                {L"GPicEffectNode", GCI_PIC_EFFECT_NODE},
                                {L"GFireworkNode", GCI_FIREWORK_NODE},
                                {L"GHOHintParticlesNode", GCI_HINT_PARTICLES_NODE},
                                {L"GWeatherParticlesNode", GCI_WEATHER_PARTICLES_NODE}};
    RefPtr<NodeFactory> factory(new NodeFactory());
    registerStartUpClasses(*factory);
    for (const ClassCase& c : startUp)
        expectCreatable(*factory, c);
    // Between the two steps, asking for a class of the second list must give null instead of a
    // node. The temporary RefPtr releases a node that is created against this expectation.
    for (const ClassCase& c : loaded)
        EXPECT_FALSE(RefPtr<BaseNode>(factory->createNode(c.name, ContentId())))
            << core::stringc(c.name).c_str() << " waits for the first loading step";

    // The second step works on the same factory, so it adds to the classes already there.
    registerGameClasses(*factory);
    for (const ClassCase& c : loaded)
        expectCreatable(*factory, c);
    // The start-up classes are checked a second time, since the later registration must neither
    // drop nor replace them.
    for (const ClassCase& c : startUp)
        expectCreatable(*factory, c);
}

TEST(GameClasses, AreKindsOfExactlyTheirAncestorsAndCloneAsTheirOwnClass)
{
    RefPtr<NodeFactory> factory(new NodeFactory());
    registerStartUpClasses(*factory);
    registerGameClasses(*factory);
    // The chains leave out the class itself, which is added by its typeId when the expectation is
    // computed. Copies of an initializer_list share one array, so these two have to live as long
    // as the table that uses them.
    const std::initializer_list<u32> scene = {GCI_BASE_SCENE, ENT_SCENE_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE};
    const std::initializer_list<u32> mover = {GCI_PATH_MOVABLE_NODE, ENT_BASE_NODE};
    // One row lists every kind the class may answer to besides its own; an id left out here counts
    // as an error if the class accepts it.
    struct ChainCase {
        const wchar_t* name;
        u32 typeId;
        std::initializer_list<u32> ancestors;
    };
    // Two chains differ from what the names suggest: GGameLevelScene is a scene node but not a
    // GCI_BASE_SCENE, and the four main menu movers derive from GPathMovableNode while the effect
    // and particle nodes stand directly on the base node.
    const ChainCase cases[] = {
        {L"GDebugStatsScene", GCI_DEBUG_STATS_SCENE, scene},
        {L"GLogosScene", GCI_LOGOS_SCENE, scene},
        {L"GIntroScene", GCI_INTRO_SCENE, scene},
        {L"GQuitConfirmationScene", GCI_QUIT_CONFIRMATION_SCENE, scene},
        {L"GWindowModeWarningScene", GCI_WINDOW_MODE_WARNING_SCENE, scene},
        {L"GMainMenuScene", GCI_MAIN_MENU_SCENE, scene},
        {L"GSelectPlayerScene", GCI_SELECT_PLAYER_SCENE, scene},
        {L"GSelectPlayerInputNameScene", GCI_SELECT_PLAYER_INPUT_NAME_SCENE, scene},
        {L"GComicsScene", GCI_COMICS_SCENE, scene},
        {L"GAchievementUnlockedScene", GCI_ACHIEVEMENT_UNLOCKED_SCENE, scene},
        {L"GAchievementsScene", GCI_ACHIEVEMENTS_SCENE, scene},
        {L"GHelpScene", GCI_HELP_SCENE, scene},
        {L"GCreditsScene", GCI_CREDITS_SCENE, scene},
        {L"GInGameMenuScene", GCI_IN_GAME_MENU_SCENE, scene},
        {L"GOptionsScene", GCI_OPTIONS_SCENE, scene},
        {L"GRectangleNode", GCI_RECTANGLE_NODE, {ENT_BASE_NODE}},
        {L"GBuildingNode", GCI_BUILDING_NODE, {ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"GGameLevelScene", GCI_GAME_LEVEL_SCENE, {ENT_SCENE_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"GPathMovableNode", GCI_PATH_MOVABLE_NODE, {ENT_BASE_NODE}},
        {L"GMainMenuPedestrianNode", GCI_MAIN_MENU_PEDESTRIAN, mover},
        {L"GMainMenuCarNode", GCI_MAIN_MENU_CAR, mover},
        {L"GMainMenuBikeNode", GCI_MAIN_MENU_BIKE, mover},
        {L"GMainMenuCloudNode", GCI_MAIN_MENU_CLOUD, mover},
        {L"GPicEffectNode", GCI_PIC_EFFECT_NODE, {ENT_BASE_NODE}},
        {L"GFireworkNode", GCI_FIREWORK_NODE, {ENT_BASE_NODE}},
        {L"GHOHintParticlesNode", GCI_HINT_PARTICLES_NODE, {ENT_BASE_NODE}},
        {L"GWeatherParticlesNode", GCI_WEATHER_PARTICLES_NODE, {ENT_BASE_NODE}},
    };
    for (const ChainCase& c : cases) {
        RefPtr<BaseNode> node(factory->createNode(c.name, ContentId()));
        ASSERT_TRUE(node) << core::stringc(c.name).c_str() << " is registered";
        // The engine's ids and the game's.
        for (u32 id = 0; id <= GCI_WEATHER_PARTICLES_NODE + 1; ++id) {
            // The ids form two ranges with a gap between them. One past ENT_SCENE_MANAGER the loop
            // jumps to GCI_BASE_SCENE and tests that id in the same turn. The upper bound takes in
            // one id after GCI_WEATHER_PARTICLES_NODE, which each class must refuse.
            if (id == ENT_SCENE_MANAGER + 1)
                id = GCI_BASE_SCENE;
            // Works out the answer for every id, so both mistakes are found: an ancestor that
            // isKindOf forgets and a foreign id that it accepts. For GRectangleNode just its own
            // id and ENT_BASE_NODE give true.
            const bool ancestor =
                id == c.typeId || std::find(c.ancestors.begin(), c.ancestors.end(), id) != c.ancestors.end();
            EXPECT_EQ(node->isKindOf(id), ancestor)
                << core::stringc(c.name).c_str() << (ancestor ? " is" : " is not") << " a kind of " << id;
        }
        // A class that inherits clone without overriding it would return a node of its parent
        // class, which the name and id checks below reveal.
        RefPtr<BaseNode> copy(node->clone(nullptr, nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getClassName(), node->getClassName()) << "a clone is of its original's class";
        EXPECT_EQ(copy->getTypeId(), c.typeId);
        // The addresses are compared, not the contents: the property table belongs to the class,
        // and a clone must refer to the same one instead of carrying its own.
        EXPECT_EQ(&copy->getPropertyTable(), &node->getPropertyTable());
    }
}
