// The ambient movers drawn for real: a small level scene with a circling
// gull, a gull crossing, a walker, a balloon, a leaf on its spiral and a
// lake wave with its glint, run on the scene's timer for a fixed time from
// a fixed seed and drawn by the OpenGL driver, against a committed
// reference picture.

#include "game/nodes/GAmbientFreeMovers.h"
#include "game/nodes/GAmbientPathMovers.h"
#include "game/nodes/GLakeWaveNode.h"

#include "AmbientTestSupport.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/SpriteNode.h"
#include "engine/video/ITexture.h"

#include "engine/scene/DrawingOnOpenGLSupport.h"
#include "engine/scene/DrawingTestSupport.h"
#include "engine/scene/ReferenceImage.h"

#include <gtest/gtest.h>

#include <map>

using namespace game;
using namespace ambienttest;
using namespace enginetest;

namespace {

const u32 Background = 0xFF3A6E8C;

class AmbientMoversOnOpenGLTest : public NodeDrawingOnOpenGLFixture {
protected:
    static constexpr u32 Width = 128;
    static constexpr u32 Height = 96;

    AmbientMoversOnOpenGLTest() : NodeDrawingOnOpenGLFixture(Width, Height) {}

    // A frame of one colour on the driver, kept until the test ends.
    CAtlasTexture* solid(u32 width, u32 height, u32 colour)
    {
        CAtlasTexture* frame = solidFrameOf(width, height, colour);
        sizes[frame] = core::dimension2d<u32>(width, height);
        return frame;
    }

    // A sprite of the frame under parent, centred on its place.
    SpriteNode* sprite(BaseNode* parent, const char* name, CAtlasTexture* frame)
    {
        const core::dimension2d<u32> size = sizes[frame];
        SpriteNode* node = new SpriteNode(ContentId(), parent, nullptr);
        node->drop();
        node->setName(NameId(name));
        node->setAtlasTexture(frame);
        node->setImagePivotPoint(core::vector2df(f32(size.Width) / 2.f, f32(size.Height) / 2.f));
        return node;
    }

    std::map<const CAtlasTexture*, core::dimension2d<u32>> sizes;
};

} // namespace

TEST_F(AmbientMoversOnOpenGLTest, MoversDrawWhereTheirSeededRunTookThem)
{
    Stage stage;
    stage.loadPaths("<LevelPaths><PedestrianPaths><Path><p p=\"8;88\"/><p p=\"120;80\"/></Path></PedestrianPaths>"
                    "</LevelPaths>");
    seedRandom(1);

    BaseNode* gull = stage.addTemplate("Gull", {});
    sprite(gull, "Body", solid(8, 4, 0xFFFFFFFF));
    RefPtr<GCircularBirdNode> circler = stage.add<GCircularBirdNode>();
    circler->setPosition(core::vector3df(40.f, 28.f, 0.f));
    circler->setBirdTemplateID(NameId("Gull"));
    circler->setEllipse1Size(core::vector2df(22.f, 10.f));
    circler->setEllipse2Size(core::vector2df(4.f, 2.f));
    circler->setAngularVelocity1(40.f);

    // The crossing gull flies over the whole screen, here a tenth of it.
    BaseNode* small = new BaseNode(ContentId(), stage.holder, nullptr);
    small->drop();
    small->setScale(core::vector3df(0.1f, 0.1f, 1.f));
    RefPtr<GBirdNode> crossing(new GBirdNode(ContentId(), small, nullptr));
    sprite(crossing.get(), "Body", solid(60, 30, 0xFFFFF0D0));
    crossing->onLoaded();
    crossing->setSpeed(100.f);

    RefPtr<GPedestrianNode> walker = stage.add<GPedestrianNode>();
    sprite(walker.get(), "Body", solid(4, 9, 0xFFFF8040));
    walker->onLoaded();

    RefPtr<GBaloonNode> balloon(new GBaloonNode(ContentId(), nullptr, nullptr));
    sprite(balloon.get(), "Picture", solid(7, 10, 0xFFE03030));
    balloon->setPosition(core::vector3df(96.f, 84.f, 0.f));
    balloon->setWidthRange(core::vector2df(4.f, 6.f));
    balloon->setXVelocityRange(core::vector2df(8.f, 10.f));
    balloon->setYVelocityRange(core::vector2df(-20.f, -16.f));
    balloon->setLifeTime(4000);
    stage.holder->addChild(balloon.get());

    RefPtr<GSpiralMovableNode> leaf(new GSpiralMovableNode(ContentId(), stage.holder, nullptr));
    sprite(leaf.get(), "Picture", solid(6, 4, 0xFF60C040));
    leaf->setPosition(core::vector3df(100.f, 28.f, 0.f));
    leaf->setRRange(core::vector2df(6.f, 10.f));
    leaf->setRVelocityRange(core::vector2df(3.f, 3.f));
    leaf->setAngleVelocityRange(core::vector2df(2.f, 2.f));
    leaf->setRotVelocityRange(core::vector2df(90.f, 90.f));
    leaf->setLifeTime(1800);

    RefPtr<GLakeWaveNode> lake(new GLakeWaveNode(ContentId(), nullptr, nullptr));
    sprite(lake.get(), "Wave", solid(30, 3, 0xFFBDE6F2))->setPosition(core::vector3df(30.f, 12.f, 0.f));
    sprite(lake.get(), "Star", solid(3, 3, 0xFFFFF060));
    lake->setPosition(core::vector3df(8.f, 52.f, 0.f));
    lake->setBounds(core::vector3df(60.f, 24.f, 0.f));
    lake->setStarBlinkRange(core::vector2df(0.f, 0.f));
    stage.holder->addChild(lake.get());
    lake->onLoaded();

    // Started by their first render, then 1500 ms of the scene's time.
    runRenderPass(stage.scene.get(), driver);
    stage.advance(1500, 30);

    beginFrame(video::SColor(Background));
    runRenderPass(stage.scene.get(), driver);
    RefPtr<IImage> shot(driver->createScreenShot());
    ASSERT_TRUE(shot);
    EXPECT_LT(leaf->getRemainingLife(), 1000) << "the leaf is fading";
    EXPECT_TRUE(lake->getStar()->isVisible()) << "the glint shows";
    EXPECT_TRUE(matchesReference(shot.get(), Width, Height, "ambient_movers_opengl", 10, 4));
}
