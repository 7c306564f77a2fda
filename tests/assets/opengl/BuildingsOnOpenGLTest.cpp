// Every building of the default content drawn for real by the OpenGL
// driver: the templates of the levels' template collection cloned into a
// scene, put into the states the building node plays on them, animated on
// a timer of the test's own to a fixed time, and each screen compared with
// a committed picture (tests/data/game/buildings). One screen a look: owned
// (the level stars of the hotels), not owned, building under way (the
// preview tint, the workers and the selector; the empty lot in its
// demolition) and out of service (the repair sign, the dirty sign on the
// decorations). A second set of screens draws every building as a real
// building place (the building node with its description, applying its
// template and setting its own states): owned, not owned, under
// construction (the empty lot in its demolition) and broken or dirty (the
// service icons the place clones itself); those pictures are named
// place_<look>. A mismatch, or a missing picture, writes the screenshot
// beside the test program as buildings_<look>.actual.png.

#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/TimerManager.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/resources/AtlasTextureCollection.h"
#include "engine/resources/ContentManager.h"
#include "engine/resources/ContentProcessorsManager.h"
#include "engine/resources/ImageLoaderRegistry.h"
#include "engine/scene/EngineClasses.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SceneNodeProcessor.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "game/app/GameClasses.h"
#include "game/level/GBuildingNode.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "tests/assets/ContentFolder.h"
#include "tests/engine/scene/DrawingTestSupport.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;
using namespace enginetest;

namespace {

// Eight buildings a row, each in a cell of 76 x 100 pixels at half size,
// the lot's top left 76 pixels below the cell's top.
constexpr u32 Columns = 8;
constexpr f32 CellWidth = 76.f, CellHeight = 100.f, LotTop = 76.f;
constexpr u32 Width = 608, Height = 600;
const video::SColor Ground(0xFF9CB87A);

// The screenshot agrees with the committed picture of that name: at most
// 300 pixels differ by more than 12 in a channel.
testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
{
    return matchesBuiltPicture(shot, Width, Height, "game/buildings", "buildings_", name, 12, 300);
}

enum class Look { Owned, NotOwned, UnderWay, OutOfService };

// The looks of the places drawn through the building node itself.
enum class PlaceLook { Owned, NotOwned, Construction, OutOfService };

class BuildingsOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    BuildingsOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, gameNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        if (!content)
            return;
        atlas = loadAtlas(L"atlases/Buildings.xml");
        ASSERT_TRUE(atlas) << "the buildings' atlas loads on the OpenGL driver";
        collection.reset(content->getSceneNode(L"levels/common/TemplateCollection.vscn"));
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));

        catalogue.reset(new game::GBuildingsConfiguration());
        const std::string path = contentPath("levels/common/BuildingsConfiguration.xml");
        RefPtr<engine::ReadFile> file(openReadFile(fromUtf8(path.data(), path.size())));
        ASSERT_TRUE(file);
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        ASSERT_TRUE(catalogue->load(reader.get()));
        // The empty lot first, then the rest by name: name ids follow the
        // order in which names were first seen, which other code changes.
        descriptions.push_back(catalogue->findBuilding(NameId("BuildingPlace")));
        for (auto it = catalogue->getBuildings().getIterator(); !it.atEnd(); ++it)
            if (it.getValue().get() != descriptions[0])
                descriptions.push_back(it.getValue().get());
        std::sort(descriptions.begin() + 1, descriptions.end(),
                  [](const game::GBuildingDescription* a, const game::GBuildingDescription* b) {
                      return std::strcmp(a->getName().getString().c_str(), b->getName().getString().c_str()) < 0;
                  });
    }

    void releaseContent() override
    {
        descriptions.clear();
        catalogue.reset();
        collection.reset();
        atlas.reset();
    }

    TemplateCollectionNode* templates() const { return static_cast<TemplateCollectionNode*>(collection.get()); }

    // A clone of the named template added under parent, at (x, y).
    BaseNode* addClone(BaseNode* parent, const char* name, f32 x, f32 y)
    {
        BaseNode* found = templates()->getTemplate(NameId(name));
        if (!found)
            return nullptr;
        RefPtr<BaseNode> copy(found->clone(nullptr, nullptr));
        copy->setPosition(core::vector3df(x, y, copy->getPosition().Z));
        parent->addChild(copy.get());
        return copy.get();
    }

    static void show(BaseNode* building, const char* child, const char* state = nullptr, const wchar_t* text = nullptr)
    {
        BaseNode* node = building->findChild(NameId(child), -1);
        ASSERT_TRUE(node) << child;
        node->setVisible(true);
        if (state)
            node->setState(NameId(state));
        if (text && node->isKindOf(ENT_TEXT_NODE))
            static_cast<TextNode*>(node)->setText(text);
    }

    // Every building in the look, drawn after 1000 ms of animation.
    RefPtr<IImage> draw(Look look)
    {
        HalfSizeScene drawn;
        BaseNode* half = drawn.half;
        for (u32 i = 0; i < descriptions.size(); ++i) {
            const game::GBuildingDescription* description = descriptions[i];
            const std::string name = description->getName().getString().c_str();
            const f32 x = (f32(i % Columns) * CellWidth + 3.f) * 2.f, y = (f32(i / Columns) * CellHeight + LotTop) * 2.f;
            BaseNode* building = addClone(half, name.c_str(), x, y);
            EXPECT_TRUE(building) << "the template " << name;
            if (!building)
                continue;
            building->setState(NameId("Setting1"));
            building->setState(NameId("Done"));
            building->setState(NameId(look == Look::NotOwned ? "NotOwned" : "Owned"));
            const s32 level = description->getLevel();
            if (look == Look::Owned && description->getType() == 0 && level > 0)
                show(building, "StarIcons", ("Level" + std::to_string(level - 1)).c_str());
            if (look == Look::UnderWay) {
                if (level == 0) {
                    building->setState(NameId("DestroySetting1"));
                    building->setState(NameId("Destroy"));
                } else {
                    building->setTintColor(video::SColor(0xCCFFFFFF));
                }
                building->setState(NameId("Focus"));
                show(building, "WorkersText", nullptr, L"x2");
            }
            if (look == Look::OutOfService && level > 0) {
                EXPECT_TRUE(addClone(building, description->getType() == 3 ? "DirtyIcon" : "RepairIcon", 50.f, -118.f));
            }
        }
        for (BaseNode* building : children(half))
            for (BaseNode* icon : children(building))
                if (icon->getName() == NameId("RepairIcon") || icon->getName() == NameId("DirtyIcon")) {
                    icon->playStateAnimator(NameId("Appear"), nullptr, NameId());
                    icon->setState(NameId("Appear"));
                }
        drawn.run(1000);
        return shoot(drawn, Ground);
    }

    // Every building as a real place: the building node with its
    // description, its template (the description's Name) applied from the
    // scene manager's template collection and its state set through its own
    // calls, drawn after 1000 ms of animation.
    RefPtr<IImage> drawPlaces(PlaceLook look)
    {
        RefPtr<SceneManager> manager(new SceneManager(noContent(), nullptr, nullptr));
        manager->setTemplateCollection(templates());
        RefPtr<game::GLevelConfiguration> configuration(new game::GLevelConfiguration());
        HalfSizeScene drawn(manager.get());
        BaseNode* half = drawn.half;
        SceneNode* scene = drawn.scene.get();
        ContentId placeContent;
        placeContent.manager = content.get();
        std::vector<RefPtr<game::GBuildingNode>> places;
        for (u32 i = 0; i < descriptions.size(); ++i) {
            const game::GBuildingDescription* description = descriptions[i];
            const f32 x = (f32(i % Columns) * CellWidth + 3.f) * 2.f, y = (f32(i / Columns) * CellHeight + LotTop) * 2.f;
            RefPtr<game::GBuildingNode> place(new game::GBuildingNode(placeContent, nullptr, nullptr));
            place->setName(NameId(("Place" + std::to_string(i)).c_str()));
            place->setPlaceIndex(s32(i));
            place->setLevelConfiguration(configuration.get());
            place->setOwned(look != PlaceLook::NotOwned);
            place->setDescription(description, false, false);
            place->setPosition(core::vector3df(x, y, 0.f));
            half->addChild(place.get());
            place->setSceneManager(manager.get(), scene);
            place->setTemplateName(description->getName());
            place->applyTemplate();
            EXPECT_TRUE(place->getTemplateRoot() && place->getTemplateRoot()->getChildCount() > 0)
                << "the template " << description->getName().getString().c_str();
            const s32 level = description->getLevel();
            if (look == PlaceLook::Construction) {
                if (level == 0) {
                    // The empty lot shows its demolition, as the task plays it.
                    place->setState(game::EBS_DEMOLITION, nullptr);
                    place->ControlNode::setState(NameId("DestroySetting1"));
                    place->ControlNode::setState(NameId("Destroy"));
                } else {
                    place->setState(game::EBS_CONSTRUCTION, nullptr);
                }
                place->showWorkersCount(2);
            }
            if (look == PlaceLook::OutOfService && level > 0) {
                EXPECT_TRUE(place->setServiceState(description->getType() == 3 ? game::ESV_DIRTY : game::ESV_BROKEN))
                    << description->getName().getString().c_str();
            }
            places.push_back(place);
        }
        drawn.run(1000);
        RefPtr<IImage> shot = shoot(drawn, Ground);
        half->removeAllChildren();
        places.clear();
        return shot;
    }

    static std::vector<BaseNode*> children(BaseNode* node)
    {
        std::vector<BaseNode*> all;
        for (u32 i = 0; i < node->getChildCount(); ++i)
            all.push_back(node->getChild(i));
        return all;
    }

    // The screen pixel of the point (x, y) of building i's template.
    static std::pair<u32, u32> at(u32 i, f32 x, f32 y)
    {
        return std::pair<u32, u32>(u32(f32(i % Columns) * CellWidth + 3.f + x * 0.5f),
                                   u32(f32(i / Columns) * CellHeight + LotTop + y * 0.5f));
    }

    static bool shows(IImage* shot, std::pair<u32, u32> point, u32 colour)
    {
        return coloursNear(shot->getPixel(point.first, point.second), video::SColor(colour), 24);
    }

    // The cells of the first hotel past the empty lot and of the first
    // decoration (0 where there is none).
    void firstHotelAndDecoration(u32& hotel, u32& decoration) const
    {
        for (u32 i = 0; i < descriptions.size(); ++i) {
            if (!hotel && descriptions[i]->getType() == 0 && descriptions[i]->getLevel() > 0)
                hotel = i;
            if (!decoration && descriptions[i]->getType() == 3)
                decoration = i;
        }
    }

    RefPtr<CAtlasTextureCollection> atlas;
    RefPtr<BaseNode> collection;
    RefPtr<game::GBuildingsConfiguration> catalogue;
    std::vector<game::GBuildingDescription*> descriptions;
};

} // namespace

TEST_F(BuildingsOnOpenGLTest, EveryBuildingDrawsInItsLooks)
{
    ASSERT_LE(descriptions.size(), Columns * u32(Height / CellHeight)) << "every building has its cell";
    u32 hotel = 0, decoration = 0;
    firstHotelAndDecoration(hotel, decoration);
    ASSERT_TRUE(hotel && decoration);
    for (const auto& [look, name] : {std::pair<Look, const char*>{Look::Owned, "owned"}, {Look::NotOwned, "not_owned"},
                                     {Look::UnderWay, "under_way"}, {Look::OutOfService, "out_of_service"}}) {
        RefPtr<IImage> shot = draw(look);
        ASSERT_TRUE(shot);
        // The empty lot (the first cell) shows the player's pennant when
        // owned (unless the dust of its demolition covers it).
        if (look != Look::UnderWay) {
            EXPECT_EQ(shows(shot.get(), at(0, 13.f, -9.f), 0xFF4CC46A), look != Look::NotOwned) << name << ": the pennant";
        } else {
            EXPECT_TRUE(shows(shot.get(), at(0, 62.f, -14.f), 0xFFD8C8B0)) << "the demolition's dust over the empty lot";
        }
        if (look == Look::OutOfService) {
            EXPECT_TRUE(shows(shot.get(), at(hotel, 70.f, -111.f), 0xFFFF9B33)) << "the repair sign over a hotel";
            EXPECT_TRUE(shows(shot.get(), at(decoration, 70.f, -111.f), 0xFFA3741A)) << "the dirty sign over a decoration";
        }
        EXPECT_TRUE(matchesPicture(shot.get(), name)) << name;
    }
}

TEST_F(BuildingsOnOpenGLTest, EveryPlaceDrawsItsMainStatesThroughTheBuildingNode)
{
    ASSERT_LE(descriptions.size(), Columns * u32(Height / CellHeight)) << "every building has its cell";
    u32 hotel = 0, decoration = 0;
    firstHotelAndDecoration(hotel, decoration);
    ASSERT_TRUE(hotel && decoration);
    for (const auto& [look, name] :
         {std::pair<PlaceLook, const char*>{PlaceLook::Owned, "place_owned"}, {PlaceLook::NotOwned, "place_not_owned"},
          {PlaceLook::Construction, "place_construction"}, {PlaceLook::OutOfService, "place_out_of_service"}}) {
        RefPtr<IImage> shot = drawPlaces(look);
        ASSERT_TRUE(shot);
        if (look == PlaceLook::OutOfService) {
            // The signs fade in on their own: a place's icon must not stay
            // transparent.
            EXPECT_TRUE(shows(shot.get(), at(hotel, 70.f, -111.f), 0xFFFF9B33)) << "the repair sign over a hotel";
            EXPECT_TRUE(shows(shot.get(), at(decoration, 70.f, -111.f), 0xFFA3741A)) << "the dirty sign over a decoration";
        }
        EXPECT_TRUE(matchesPicture(shot.get(), name)) << name;
    }
}
