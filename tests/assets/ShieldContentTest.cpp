// The shield's template against what its code looks up: the "ShieldScene"
// of the levels' template collection is a shield with every part it binds
// by name, the states it plays on them, a picture for each of the 36
// headings, and under a building it lays itself out and circles.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"

#include "game/nodes/GShieldEffects.h"

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/TimerManager.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include "support/LogCapture.h"

#include <cstdio>

using namespace engine;
using namespace enginetest;

namespace {

// The least building a shield can sit under: a node that also implements the shield's host
// interface. It answers to the building id in both type queries, and falls back to BaseNode so
// that checks for the base kinds still hold.
class Plot : public BaseNode, public game::IShieldHost {
public:
    Plot() : BaseNode(ContentId(), nullptr, nullptr) {}
    u32 getTypeId() const override { return game::GCI_BUILDING_NODE; }
    bool isKindOf(u32 id) const override { return id == game::GCI_BUILDING_NODE || BaseNode::isKindOf(id); }
    bool isEmptyIdlePlot() const override { return false; }
};

} // namespace

TEST(ShieldContent, TheShieldTemplateHasEveryPartStateAndHeadingPicture)
{
    // Declared ahead of the content, so that errors logged while atlases and templates load also
    // count in the check at the end.
    LogCapture log;
    ContentOnDisk disk(&gameNodeFactory());
    disk.loadAllAtlases();
    TemplateCollectionNode* templates = disk.loadTemplates(L"levels/common/TemplateCollection.vscn");
    ASSERT_TRUE(templates);
    BaseNode* shieldTemplate = templates->getTemplate(NameId("ShieldScene"));
    ASSERT_TRUE(shieldTemplate) << "the buildings clone the template ShieldScene";
    ASSERT_TRUE(shieldTemplate->isKindOf(game::GCI_GAME_SHIELD_EFFECT)) << "its root is a GGameShieldEffect";

    RefPtr<SceneNode> scene(new SceneNode(ContentId(), nullptr, nullptr));
    RefPtr<TimerManager> timers(new TimerManager());
    scene->setTimerManager(timers.get());
    scene->setSceneManager(nullptr, scene.get());
    RefPtr<Plot> plot(new Plot());
    // The width of 200 is what the ellipse check below rests on: half of it gives the expected
    // 100.
    plot->setBounds(core::vector3df(200.f, 120.f, 0.f));
    scene->addChild(plot.get());
    BaseNode* copy = shieldTemplate->clone(plot.get(), nullptr);
    ASSERT_TRUE(copy && copy->isKindOf(game::GCI_GAME_SHIELD_EFFECT));
    auto* shield = static_cast<game::GGameShieldEffect*>(copy);
    // Asserted rather than expected, because the lines below dereference these parts without a
    // null check.
    ASSERT_TRUE(shield->hasAllParts()) << "Shield, HelicopterHolder, its Heli and the Ray are found";
    ASSERT_TRUE(shield->getHeliSprite()) << "the Heli sprite under the Heli node";
    EXPECT_TRUE(shield->getShield()->getStateAnimator(NameId("Appear")));
    EXPECT_TRUE(shield->getRay()->getStateAnimator(NameId("Appear")));
    EXPECT_TRUE(animates(shield->getHeliNode(), "Anim")) << "the Heli node shows the state Anim";
    // Read before anything is rendered or any time has passed, so the layout has to be done by the
    // time the clone returns.
    EXPECT_EQ(shield->getEllipseSizeX(), 100.f) << "laid out over the plot";

    // The heading pictures: key f at 10 x f ms shows the picture of frame f.
    Animator* rotation = shield->getHeliSprite()->getStateAnimator(NameId("Rotation"));
    ASSERT_TRUE(rotation);
    Base* item = rotation->getItem(0);
    ASSERT_TRUE(item && item->isKindOf(KeyFrame::TYPE_ID)) << "its first item is a KeyFrame";
    auto* keys = static_cast<KeyFrame*>(item);
    ASSERT_EQ(keys->getKeys().size(), 36u);
    // Each t counts from the key before, so key 12 falls at 12 x 10 = 120 ms. The loop starts at 1
    // because key 0 has no predecessor.
    for (u32 k = 1; k < 36; ++k)
        EXPECT_EQ(keys->getKeys()[k].t, 10u) << "key " << k << " comes 10 ms after the one before";
    for (s32 frame = 0; frame < 36; ++frame) {
        char name[64];
        std::snprintf(name, sizeof name, "levels/common/Shield/Heli%04d.png", frame);
        RefPtr<CAtlasTexture> expected(disk.content->getAtlasTexture(core::stringw(name)));
        ASSERT_TRUE(expected) << name << " is in an atlas";
        // Starting at the key's own time selects its picture without running the timers: frame 35
        // starts at 350 ms.
        keys->start(f32(10 * frame), true);
        keys->stop(false, false);
        CAtlasTexture* shown = shield->getHeliSprite()->getAtlasTexture();
        ASSERT_TRUE(shown) << "frame " << frame;
        // The rectangles are compared, not the pointers, so two texture objects for one picture
        // still match.
        EXPECT_EQ(shown->getTextureRect(), expected->getTextureRect()) << "frame " << frame << " shows " << name;
    }

    // It circles on its scene's timer.
    RenderList items;
    plot->render(items);
    // Ten updates of 30 ms make 300 ms, and 0.3 s x 50 degrees is 15, counted from a heading of 0.
    for (int i = 0; i < 10; ++i)
        timers->update(30);
    EXPECT_NEAR(shield->getHeading(), 15.f, 0.01f) << "50 degrees a second for 300 ms";
    // Locals are destroyed in reverse order, so timers goes before scene; the scene lets go of it
    // first.
    scene->setTimerManager(nullptr);
    EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << log.text();
}
