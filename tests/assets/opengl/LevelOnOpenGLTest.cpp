// Level 1 of the default content drawn for real by the OpenGL driver: its
// scene with the building of each place cloned from its template (as the
// place shows it), a construction site at work on one empty lot with the
// materials helicopter unloading over it, a minibus on the street and a
// cloud, animated on a timer of the test's own to a fixed time, at half
// size, and compared with a committed picture (tests/data/game/level). A
// mismatch, or a missing picture, writes the screenshot beside the test
// program as level_<name>.actual.png.

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "game/app/GameClasses.h"
#include "game/level/GBuildingNode.h"

#include "tests/assets/ContentFolder.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// The level's 1024 x 768 screen drawn at half size.
constexpr u32 Width = 512, Height = 384;

// The screenshot agrees with the committed picture of that name: at most
// 300 pixels differ by more than 12 in a channel.
testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/level", "level_", name, 12, 300);
}

class LevelOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    LevelOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, levelNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        for (const wchar_t* name : {L"atlases/Buildings.xml", L"atlases/LevelTasks.xml", L"atlases/Level1.xml"}) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "an atlas of the level loads on the OpenGL driver";
        }
        collection.reset(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        level.reset(content->getSceneNode(L"levels/level1/Level.vscn"));
        ASSERT_TRUE(level) << "level 1's scene loads";
    }

    void releaseContent() override
    {
        level.reset();
        collection.reset();
        atlases.clear();
    }

    // A clone of the named template added under parent, at (x, y, z).
    BaseNode* addClone(BaseNode* parent, const char* name, const core::vector3df& at)
    {
        BaseNode* found = static_cast<TemplateCollectionNode*>(collection.get())->getTemplate(NameId(name));
        EXPECT_TRUE(found) << "the template " << name;
        if (!found)
            return nullptr;
        RefPtr<BaseNode> copy(found->clone(nullptr, nullptr));
        copy->setPosition(at);
        parent->addChild(copy.get());
        return copy.get();
    }

    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    RefPtr<BaseNode> collection;
    RefPtr<BaseNode> level;
};

} // namespace

TEST_F(LevelOnOpenGLTest, LevelOneDrawsItsBuildingsAndTheWorkOfItsTasks)
{
    HalfSizeScene drawn;
    drawn.half->addChild(level.get());

    BaseNode* buildings = level->findChild(NameId("Buildings"), 1);
    BaseNode* cargos = level->findChild(NameId("CargosNode"), 1);
    ASSERT_TRUE(buildings && cargos);
    ASSERT_EQ(buildings->getChildCount(), 12u);
    for (u32 i = 0; i < buildings->getChildCount(); ++i) {
        ASSERT_TRUE(buildings->getChild(i)->isKindOf(game::GCI_BUILDING_NODE));
        auto* place = static_cast<game::GBuildingNode*>(buildings->getChild(i));
        BaseNode* look = addClone(place, place->getTemplateName().getString().c_str(), core::vector3df());
        ASSERT_TRUE(look);
        look->setState(NameId("Setting1"));
        look->setState(NameId("Done"));
        look->setState(NameId(place->isOwned() ? "Owned" : "NotOwned"));
    }

    // Place4 is being built on: the site at work, the helicopter unloading
    // over it heading right and up.
    BaseNode* site = addClone(buildings->getChild(3), "Construction", core::vector3df(0.f, 0.f, 0.5f));
    ASSERT_TRUE(site);
    site->setVisible(true);
    for (const char* stage : {"PreBuild1", "PreBuild2", "PreBuild3"}) {
        site->setState(NameId(stage));
        drawn.run(1000);
    }
    site->setState(NameId("Build"));
    site->setState(NameId("Working"));
    if (BaseNode* bar = site->findChild(NameId("ProgressBar"), 1))
        static_cast<BaseProgressBarNode*>(bar)->setValue(static_cast<BaseProgressBarNode*>(bar)->getMaxValue() * 0.6f);
    const core::vector3df place4 = buildings->getChild(3)->getPosition();
    BaseNode* helicopter = addClone(cargos, "Helicopter", place4 + core::vector3df(41.f, -58.f, 2000.f));
    ASSERT_TRUE(helicopter);
    helicopter->setVisible(true);
    helicopter->setState(NameId("RightUp"));
    helicopter->setState(NameId("RightUp_BeforeUnloading"));
    BaseNode* bus = addClone(cargos, "Bus2", core::vector3df(300.f, 335.f, 335.f));
    ASSERT_TRUE(bus);
    bus->setVisible(true);
    bus->setState(NameId("Right"));
    BaseNode* cloud = addClone(cargos, "Cloud2", core::vector3df(760.f, 470.f, 650.f));
    ASSERT_TRUE(cloud);
    cloud->setVisible(true);
    drawn.run(1000);

    RefPtr<IImage> shot = shoot(drawn, video::SColor(0xFF000000));
    ASSERT_TRUE(shot);
    // The street, the site's fence and the helicopter's hull where they
    // are drawn (screen pixels at half size).
    const auto shows = [&](u32 x, u32 y, u32 colour) { return coloursNear(shot->getPixel(x, y), video::SColor(colour), 40); };
    EXPECT_TRUE(shows(20, 176, 0xFF615868)) << "the first street";
    EXPECT_TRUE(shows(u32((place4.X + 41.f + 20.f) * 0.5f), u32((place4.Y - 58.f + 24.f) * 0.5f), 0xFFF0A838)) << "the helicopter";
    EXPECT_TRUE(matchesPicture(shot.get(), "level1")) << "level 1";
}

// The first level of each later district: its own drawings of the ground and
// decorations, and its lots with the district's setting of the buildings.
TEST_F(LevelOnOpenGLTest, TheFirstLevelOfEachDistrictDrawsInItsOwnLook)
{
    const struct {
        s32 number;
        const char* setting;
    } firsts[] = {{8, "Setting2"}, {16, "Setting3"}, {24, "Setting0"}, {32, "Setting1"}};
    for (const auto& first : firsts) {
        const std::string number = std::to_string(first.number);
        const std::wstring atlas = L"atlases/Level" + std::wstring(number.begin(), number.end()) + L".xml";
        RefPtr<CAtlasTextureCollection> own = loadAtlas(atlas.c_str());
        ASSERT_TRUE(own) << "level " << number << "'s atlas loads on the OpenGL driver";
        const std::wstring file = L"levels/level" + std::wstring(number.begin(), number.end()) + L"/Level.vscn";
        RefPtr<BaseNode> district(content->getSceneNode(file.c_str()));
        ASSERT_TRUE(district) << "level " << number << "'s scene loads";

        HalfSizeScene drawn;
        drawn.half->addChild(district.get());
        BaseNode* buildings = district->findChild(NameId("Buildings"), 1);
        ASSERT_TRUE(buildings);
        ASSERT_EQ(buildings->getChildCount(), 12u);
        for (u32 i = 0; i < buildings->getChildCount(); ++i) {
            auto* place = static_cast<game::GBuildingNode*>(buildings->getChild(i));
            BaseNode* look = addClone(place, place->getTemplateName().getString().c_str(), core::vector3df());
            ASSERT_TRUE(look);
            look->setState(NameId(first.setting));
            look->setState(NameId("Done"));
            look->setState(NameId(place->isOwned() ? "Owned" : "NotOwned"));
        }
        drawn.run(1000);
        RefPtr<IImage> shot = shoot(drawn, video::SColor(0xFF000000));
        ASSERT_TRUE(shot);
        EXPECT_TRUE(matchesPicture(shot.get(), "level" + number)) << "level " << number;
    }
}
