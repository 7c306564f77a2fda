// The effects of the content, read by the game's own nodes: the rain the
// running level makes from "levels/common/Effects/Rain.xml" and the atlas
// picture "particles/Rain.png", and the levels' effect templates (fireworks
// with the "Up" and "Boost" states the rocket plays, floating pictures and
// hint particles with their files and pictures).

#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/nodes/GEffectNodes.h"
#include "game/nodes/GHOHintParticlesNode.h"
#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/resources/AtlasTexture.h"

#include "support/LogCapture.h"

using namespace engine;
using namespace enginetest;

namespace {

// Opens the shipped content with the game's node classes and checks the nodes that come out of it.
// The constructor loads the atlases before a test asks for a picture or a scene, so picture names
// can be resolved while nodes are read. Both tests create their LogCapture after this fixture and
// search it for error and warning marks, in addition to checking the values the nodes took from
// their files.
struct EffectsContent : ContentOnDisk {
    EffectsContent() : ContentOnDisk(&gameNodeFactory()) { loadAllAtlases(); }
    // Gives a node built directly with new the same content manager that scene loading uses, so it
    // can find its files.
    ContentId id() const
    {
        ContentId made;
        made.manager = content.get();
        return made;
    }
};

// Whether a direct child of node plays the state.
bool childPlays(BaseNode* node, const char* state)
{
    // Only the children are asked: a state on the node itself does not count, and a node without
    // children gives false.
    for (u32 i = 0; i < node->getChildCount(); ++i)
        if (node->getChild(i)->getStateAnimator(NameId(state)))
            return true;
    return false;
}

} // namespace

TEST(EffectsContent, TheLevelsRainFallsFromItsFileWithItsPicture)
{
    EffectsContent disk;
    LogCapture log;
    RefPtr<CAtlasTexture> rain(disk.content->getAtlasTexture(L"particles/Rain.png", false));
    EXPECT_TRUE(rain) << "the picture the level gives its rain";
    RefPtr<game::GWeatherParticlesNode> weather(new game::GWeatherParticlesNode(disk.id(), nullptr, nullptr));
    // This call makes the node read its file. The log and value checks below depend on it.
    weather->setConfigurationFilename("levels/common/Effects/Rain.xml");
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WRN: "), std::string::npos) << log.text();
    EXPECT_GT(weather->pps, 0) << "the file gives PPS";
    EXPECT_GT(weather->particleLifetimeRange.X, 0.f) << "and lifetimes";
    // Equal ends pass, so a file may give one fixed lifetime.
    EXPECT_GE(weather->particleLifetimeRange.Y, weather->particleLifetimeRange.X);
    EXPECT_GT(weather->colorAKeys.size(), 0u) << "and its fading";
}

TEST(EffectsContent, TheEffectTemplatesHaveTheirFilesPicturesAndStates)
{
    EffectsContent disk;
    LogCapture log;
    RefPtr<BaseNode> collection(disk.content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
    ASSERT_TRUE(collection);
    u32 fireworks = 0, pictures = 0, hints = 0;
    for (u32 i = 0; i < collection->getChildCount(); ++i) {
        BaseNode* node = collection->getChild(i);
        const std::string name = node->getName().getString().c_str();
        // The chain puts a node into one group at most. Nodes of other classes are passed over
        // without a check.
        if (auto* rocket = nodeCast<game::GFireworkNode>(node)) {
            ++fireworks;
            EXPECT_TRUE(childPlays(rocket, "Up")) << name << " shows its flight";
            EXPECT_TRUE(childPlays(rocket, "Boost")) << name << " animates its burst: without it the rocket never ends";
            EXPECT_GT(rocket->moveTimeRange.X, 0.f) << name << " flies before it bursts";
            // Y grows downwards, so rising means a negative speed. Testing the upper end covers
            // the whole range: -300 to -200 passes, -300 to 10 fails.
            EXPECT_LT(rocket->velocityYRange.Y, 0.f) << name << " goes up";
        } else if (auto* picture = nodeCast<game::GPicEffectNode>(node)) {
            ++pictures;
            // The limit itself fails: 1000 is too short, 1001 is enough.
            EXPECT_GT(picture->lifeTime, 1000) << name << " lives longer than its fading";
            EXPECT_GT(picture->getChildCount(), 0u) << name << " shows a picture";
        } else if (auto* hint = nodeCast<game::GHOHintParticlesNode>(node)) {
            ++hints;
            EXPECT_GT(hint->pps, 0) << name << " read its file";
            EXPECT_GT(hint->particlesLifetimeRange.X, 0.f) << name;
            EXPECT_TRUE(hint->getAtlasTexture()) << name << " has its sparkle";
        }
    }
    // Without these minimum counts a collection with no effect templates would pass, as the loop
    // would check nothing.
    EXPECT_GE(fireworks, 1u);
    EXPECT_GE(pictures, 2u);
    EXPECT_GE(hints, 2u);
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("WRN: "), std::string::npos) << log.text();
}
