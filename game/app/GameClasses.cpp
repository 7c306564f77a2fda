/*
 * Tells the engine's node factory how to make the game's own scenes and nodes from their class
 * names. Two fixed tables pair each name with a creator function made from one template, and a
 * shared loop hands a table's entries to the factory. The start-up table holds the few classes of
 * the first screens, the other the classes of the menus, map and levels, so the two sets can be
 * registered at different times. Until its table is registered, a class is unknown to the factory
 * through this code. GRectangleNode stands in both tables, so either one alone is enough for it.
 */
#include "game/app/GameClasses.h"

#include "game/app/GAchievementUnlockedScene.h"
#include "game/app/GAchievementsScene.h"
#include "game/app/GComicsScene.h"
#include "game/app/GCreditsScene.h"
#include "game/app/GDebugStatsScene.h"
#include "game/app/GDialogScenes.h"
#include "game/app/GHelpScene.h"
#include "game/app/GInGameMenuScene.h"
#include "game/app/GIntroScene.h"
#include "game/app/GLogosScene.h"
#include "game/app/GMainMenuScene.h"
#include "game/app/GOptionsScene.h"
#include "game/app/GSelectPlayerScenes.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/gameplay/GLevelCompletedScene.h"
#include "game/gameplay/GLevelObjectivesScene.h"
#include "game/map/GHeadquartersScene.h"
#include "game/map/GMapCloudNode.h"
#include "game/map/GMapLocationButton.h"
#include "game/map/GMapScene.h"
#include "game/map/GShopButton.h"
#include "game/map/GShopScene.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GEllipseNodes.h"
#include "game/nodes/GAmbientFreeMovers.h"
#include "game/nodes/GAmbientPathMovers.h"
#include "game/nodes/GCarNode.h"
#include "game/nodes/GLakeWaveNode.h"
#include "game/nodes/GEffectNodes.h"
#include "game/nodes/GHOHintParticlesNode.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/nodes/GMainMenuTraffic.h"
#include "game/nodes/GOnceSpawnerNode.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/nodes/GPolygonNode.h"
#include "game/nodes/GRectangleNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/nodes/GSelectGridNode.h"
#include "game/nodes/GSelfDestructNode.h"
#include "game/nodes/GShieldEffects.h"

#include "engine/core/NodeFactory.h"

namespace game {

namespace {

// Each use of the template gives a separate plain function that can be stored in a table. The node
// is made with neither parent nor scene manager, so a constructor listed here must cope with null
// for both and leave work that needs them for later. A class must be concrete, derive from
// BaseNode and accept these three arguments, or its table entry does not compile. The function
// keeps no pointer to the new node; whoever calls the creator has to take it over.
template <class Node>
BaseNode* createNodeOf(const ContentId& contentId)
{
    return new Node(contentId, nullptr, nullptr);
}

// One row of a table. The name is a string literal and the creator a plain function, so both stay
// valid for the whole run and the tables own nothing.
struct GameClass {
    // This spelling is what gets registered, not the class's CLASS_NAME, so a renamed class needs
    // its row changed as well.
    const wchar_t* name;
    NodeCreator creator;
};

// In order: GDebugStatsScene, GLogosScene, GIntroScene,
// GQuitConfirmationScene, GRectangleNode, GWindowModeWarningScene.
const GameClass StartUpClasses[] = {
    {L"GDebugStatsScene", &createNodeOf<GDebugStatsScene>},
    {L"GLogosScene", &createNodeOf<GLogosScene>},
    {L"GIntroScene", &createNodeOf<GIntroScene>},
    {L"GQuitConfirmationScene", &createNodeOf<GQuitConfirmationScene>},
    {L"GRectangleNode", &createNodeOf<GRectangleNode>},
    {L"GWindowModeWarningScene", &createNodeOf<GWindowModeWarningScene>},
};

// In order: GMainMenuScene, GMainMenuPedestrianNode, GMainMenuCarNode,
// GMainMenuBikeNode, GMainMenuCloudNode, GSelectPlayerScene,
// GSelectPlayerInputNameScene, GShopButton, GShopScene, GMapLocationButton,
// GMapScene, GHeadquartersScene, GComicsScene, GGamePlayScene,
// GLevelObjectivesScene, GEllipseSectorNode, GEllipseProgressBarNode,
// GPolygonNode, GCounterTextNode, GTwoSpritesProgressBarNode,
// GRectangleNode, GLevelCompletedScene, GAchievementUnlockedScene,
// GAchievementsScene, GHelpScene, GCreditsScene, GInGameMenuScene,
// GOptionsScene, GBuildingNode, GGameLevelScene, GPathMovableNode,
// GSpiralMovableNode, GBaloonNode, GPicEffectNode, GShieldStarNode,
// GShieldEffectNode, GLakeWaveNode, GBirdNode, GCircularBirdNode, GCarNode,
// GPedestrianNode, GTextTrailNode, GFireworkNode, GOnceSpawnerNode,
// GHOHintParticlesNode, GWeatherParticlesNode, GSelectGridNode,
// GSelfDestructNode, GMapCloudNode, GGameShieldEffect.
const GameClass LoadedClasses[] = {
    {L"GMainMenuScene", &createNodeOf<GMainMenuScene>},
    {L"GMainMenuPedestrianNode", &createNodeOf<GMainMenuPedestrianNode>},
    {L"GMainMenuCarNode", &createNodeOf<GMainMenuCarNode>},
    {L"GMainMenuBikeNode", &createNodeOf<GMainMenuBikeNode>},
    {L"GMainMenuCloudNode", &createNodeOf<GMainMenuCloudNode>},
    {L"GSelectPlayerScene", &createNodeOf<GSelectPlayerScene>},
    {L"GSelectPlayerInputNameScene", &createNodeOf<GSelectPlayerInputNameScene>},
    {L"GShopButton", &createNodeOf<GShopButton>},
    {L"GShopScene", &createNodeOf<GShopScene>},
    {L"GMapLocationButton", &createNodeOf<GMapLocationButton>},
    {L"GMapScene", &createNodeOf<GMapScene>},
    {L"GHeadquartersScene", &createNodeOf<GHeadquartersScene>},
    {L"GComicsScene", &createNodeOf<GComicsScene>},
    {L"GGamePlayScene", &createNodeOf<GGamePlayScene>},
    {L"GLevelObjectivesScene", &createNodeOf<GLevelObjectivesScene>},
    {L"GEllipseSectorNode", &createNodeOf<GEllipseSectorNode>},
    {L"GEllipseProgressBarNode", &createNodeOf<GEllipseProgressBarNode>},
    {L"GPolygonNode", &createNodeOf<GPolygonNode>},
    {L"GCounterTextNode", &createNodeOf<GCounterTextNode>},
    {L"GTwoSpritesProgressBarNode", &createNodeOf<GTwoSpritesProgressBarNode>},
    {L"GRectangleNode", &createNodeOf<GRectangleNode>},
    {L"GLevelCompletedScene", &createNodeOf<GLevelCompletedScene>},
    {L"GAchievementUnlockedScene", &createNodeOf<GAchievementUnlockedScene>},
    {L"GAchievementsScene", &createNodeOf<GAchievementsScene>},
    {L"GHelpScene", &createNodeOf<GHelpScene>},
    {L"GCreditsScene", &createNodeOf<GCreditsScene>},
    {L"GInGameMenuScene", &createNodeOf<GInGameMenuScene>},
    {L"GOptionsScene", &createNodeOf<GOptionsScene>},
    {L"GBuildingNode", &createNodeOf<GBuildingNode>},
    {L"GGameLevelScene", &createNodeOf<GGameLevelScene>},
    {L"GPathMovableNode", &createNodeOf<GPathMovableNode>},
    {L"GSpiralMovableNode", &createNodeOf<GSpiralMovableNode>},
    {L"GBaloonNode", &createNodeOf<GBaloonNode>},
    {L"GLakeWaveNode", &createNodeOf<GLakeWaveNode>},
    {L"GBirdNode", &createNodeOf<GBirdNode>},
    {L"GCircularBirdNode", &createNodeOf<GCircularBirdNode>},
    {L"GCarNode", &createNodeOf<GCarNode>},
    {L"GPedestrianNode", &createNodeOf<GPedestrianNode>},
    {L"GTextTrailNode", &createNodeOf<GTextTrailNode>},
    {L"GOnceSpawnerNode", &createNodeOf<GOnceSpawnerNode>},
    {L"GPicEffectNode", &createNodeOf<GPicEffectNode>},
    {L"GFireworkNode", &createNodeOf<GFireworkNode>},
    {L"GHOHintParticlesNode", &createNodeOf<GHOHintParticlesNode>},
    {L"GWeatherParticlesNode", &createNodeOf<GWeatherParticlesNode>},
    {L"GShieldStarNode", &createNodeOf<GShieldStarNode>},
    {L"GShieldEffectNode", &createNodeOf<GShieldEffectNode>},
    {L"GSelectGridNode", &createNodeOf<GSelectGridNode>},
    {L"GSelfDestructNode", &createNodeOf<GSelfDestructNode>},
    {L"GMapCloudNode", &createNodeOf<GMapCloudNode>},
    {L"GGameShieldEffect", &createNodeOf<GGameShieldEffect>},
};

// Registers the rows from first to last. An array passed as a pointer loses its length, which is
// why the count comes along; it must not exceed the number of rows. A count of 0 registers
// nothing.
void registerAll(NodeFactory& factory, const GameClass* classes, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        factory.registerNodeClass(classes[i].name, classes[i].creator);
}

} // namespace

// Makes the classes of the first screens known, among them the logos, the intro and the quit
// confirmation. It has to run before any of them is created by name.
void registerStartUpClasses(NodeFactory& factory)
{
    // The size of the whole table divided by that of one row gives the number of rows, here 6, so
    // a new row is counted without further change. This works only where the array itself is
    // visible, not through a pointer.
    registerAll(factory, StartUpClasses, sizeof StartUpClasses / sizeof StartUpClasses[0]);
}

// Makes the remaining classes known, from the main menu to the level effects. It does not include
// the start-up table: apart from GRectangleNode, the classes listed there need
// registerStartUpClasses. Scenes that name any of these classes can be built only after this call.
void registerGameClasses(NodeFactory& factory)
{
    registerAll(factory, LoadedClasses, sizeof LoadedClasses / sizeof LoadedClasses[0]);
}

} // namespace game
