// The level's ambient movers as the default content gives them: every
// template, child and state that their code looks up exists, loaded through
// the real content manager with the game's classes.

#include "ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/nodes/GAmbientFreeMovers.h"
#include "game/nodes/GAmbientPathMovers.h"
#include "game/nodes/GLakeWaveNode.h"
#include "game/nodes/GOnceSpawnerNode.h"
#include "game/ui/GameSceneFiles.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace engine;
using namespace enginetest;

namespace {

// These are parts of state names, so the spelling must match the content exactly: walkers play
// them bare ("RightUp"), birds with a suffix ("RightUp_Flap").
const char* const Directions[8] = {"Right", "RightUp", "Up", "LeftUp", "Left", "LeftDown", "Down", "RightDown"};

// The node's own animator for each state.
void expectStates(BaseNode* node, std::initializer_list<std::string> states, const std::string& where)
{
    // EXPECT rather than ASSERT, so one run reports every missing state. The node is dereferenced
    // unchecked; callers assert it first.
    for (const std::string& state : states)
        EXPECT_TRUE(node->getStateAnimator(NameId(state.c_str()))) << where << " plays " << state;
}

void expectFlaps(BaseNode* body, const std::string& where)
{
    for (const char* direction : Directions)
        expectStates(body, {std::string(direction) + "_Flap"}, where);
}

} // namespace

TEST(AmbientMoversContent, EveryNameTheMoversLookUpIsInTheLevelTemplates)
{
    ContentOnDisk disk(&gameNodeFactory());
    disk.loadAllAtlases();
    // Capture starts after the atlases are loaded, so the log check at the end covers the template
    // collection and the lookups in it.
    LogCapture log;
    RefPtr<BaseNode> root(disk.content->getSceneNode(game::SceneFiles::LevelTemplates));
    ASSERT_TRUE(root) << "the level's template collection loads";
    // A borrowed pointer: root keeps the collection and its children alive until the test ends.
    auto* templates = nodeCast<TemplateCollectionNode>(root.get());
    ASSERT_TRUE(templates);
    auto find = [templates](const char* name) { return templates->getTemplate(NameId(name)); };

    // The checks below run only for nodes that are found, so without these counts a collection
    // lacking, say, birds would pass unnoticed.
    u32 birds = 0, circlers = 0, walkers = 0, lakes = 0, balloons = 0, spirals = 0;
    for (u32 i = 0; i < templates->getChildCount(); ++i) {
        BaseNode* node = templates->getChild(i);
        const std::string where = node->getName().getString().c_str();
        if (auto* bird = nodeCast<game::GBirdNode>(node)) {
            ++birds;
            // ASSERT leaves the whole test here, because the next line would dereference null; the
            // remaining children then go unchecked.
            ASSERT_TRUE(bird->getBody()) << where << " has its Body";
            expectFlaps(bird->getBody(), where);
        } else if (auto* circler = nodeCast<game::GCircularBirdNode>(node)) {
            ++circlers;
            // A circler names its bird by template id, so the body is looked up in that template,
            // among its direct children, and not under the circler itself.
            BaseNode* model = find(circler->getBirdTemplateID().getString().c_str());
            ASSERT_TRUE(model) << where << " names the template " << circler->getBirdTemplateID().getString().c_str();
            BaseNode* body = model->findChild(NameId("Body"), 1);
            ASSERT_TRUE(body) << where << ": its bird template has a Body";
            expectFlaps(body, where);
        } else if (auto* walker = nodeCast<game::GPedestrianNode>(node)) {
            ++walkers;
            ASSERT_TRUE(walker->getBody()) << where << " has its Body";
            for (const char* direction : Directions)
                expectStates(walker->getBody(), {direction}, where);
        } else if (auto* lake = nodeCast<game::GLakeWaveNode>(node)) {
            ++lakes;
            ASSERT_TRUE(lake->getWave() && lake->getStar()) << where << " has its Wave and Star";
            expectStates(lake->getWave(), {"Normal"}, where);
            expectStates(lake->getStar(), {"Blink"}, where);
        } else if (auto* balloon = nodeCast<game::GBaloonNode>(node)) {
            ++balloons;
            // The comparison is strict: a lifetime of exactly 1000 fails, 1001 passes.
            EXPECT_GT(balloon->getLifeTime(), 1000) << where << " lives longer than its fading";
        } else if (auto* spiral = nodeCast<game::GSpiralMovableNode>(node)) {
            ++spirals;
            EXPECT_GT(spiral->getLifeTime(), 1000) << where << " lives longer than its fading";
        } else if (auto* spawner = nodeCast<game::GOnceSpawnerNode>(node)) {
            // The ids are one string split at semicolons: "A;B" checks A and B, while an empty
            // string checks nothing. Spawners are not counted, so a collection without one still
            // passes.
            std::stringstream names(spawner->getObjTemplateIDs().c_str());
            for (std::string name; std::getline(names, name, ';');)
                EXPECT_TRUE(find(name.c_str())) << where << " spawns the template " << name;
        }
    }
    EXPECT_GE(birds, 1u);
    EXPECT_GE(circlers, 1u);
    // Two walkers are required where the other kinds need one.
    EXPECT_GE(walkers, 2u);
    EXPECT_GE(lakes, 1u);
    EXPECT_GE(balloons, 1u);
    EXPECT_GE(spirals, 1u);
    // Checked last so that errors logged during the lookups count too; the whole captured log is
    // printed on failure.
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}
