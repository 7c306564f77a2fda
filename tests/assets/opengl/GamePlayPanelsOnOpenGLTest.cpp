// The gameplay screen's building, trade and purchase pages of the default
// content drawn for real by the OpenGL driver: the screen's scene file with
// the main template collection, over a running level of one place built
// from a small catalogue text, each page filled by the screen's own refresh
// and compared with a committed picture (tests/data/game/gameplay). Only
// the page under test is drawn, without its hint line and building
// information (other parts of the screen fill those), placed at the
// window's top left. A mismatch, or a missing picture, writes the
// screenshot beside the test program as panels_<name>.actual.png.

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/NodeFactory.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TimerManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "support/GameDataFiles.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/assets/opengl/BuiltContentOnOpenGL.h"
#include "tests/engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using namespace enginetest;

namespace {

// One page of the action panel.
constexpr u32 Width = 880, Height = 172;

// The screen with the level the test runs; made for "GGamePlayScene" by
// the test's factory, and cloned as itself.
class PanelsScreen : public game::GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    // Takes a reference of its own through share(), so the screen and the fixture both hold the
    // level.
    void useLevel(game::GGameLevelScene* running) { level = RefPtr<game::GGameLevelScene>::share(running); }
    BaseNode* clone(BaseNode* parent, SceneManager* sceneManager) override
    {
        // A copy of the screen is again a PanelsScreen, so the dynamic_cast in SetUp also holds
        // for a cloned scene.
        return cloneAs<PanelsScreen>(parent, sceneManager);
    }
};

BaseNode* createPanelsScreen(const ContentId& id) { return new PanelsScreen(id, nullptr, nullptr); }

NodeFactory& panelsNodeFactory()
{
    // The test's class is registered under the scene's root name before gameNodeFactory() runs. If
    // another class were made for that name, the cast in SetUp would give null and its assertion
    // would fail.
    NodeFactory& nodes = *EngineServices::getInstance()->getNodeFactory();
    nodes.registerNodeClass(L"GGamePlayScene", &createPanelsScreen);
    return gameNodeFactory();
}

// Builds one property element: prop("int", "Level", "1") gives an int element with Name Level and
// Value 1. Nothing is escaped, so a value must not contain quotes, ampersands or angle brackets.
std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

// Shared by both hostels of the catalogue. It has to stay defined above Catalogue, because globals
// of one source file are initialised from top to bottom.
const std::string Costs = prop("float", "BuildMoneyCost", "1000") + prop("float", "BuildMaterialsCost", "10") +
                          prop("int", "BuildWorkersCost", "1") + prop("float", "SellPrice", "48000") +
                          prop("float", "Income", "900");
// Three buildings: the empty lot, Hostel1, and Hostel2, which Hostel1 names as its next level and
// which names none itself. The unique upgrade lists Hostel1 as its building type.
const std::string Catalogue =
    "<BuildingsConfiguration><Building><Properties>" + prop("string", "Name", "BuildingPlace") +
    "</Properties></Building><Building><Properties>" + prop("string", "Name", "Hostel1") + prop("int", "Type", "0") +
    prop("int", "Level", "1") + prop("string", "NextLevelName", "Hostel2") + Costs +
    "</Properties></Building><Building><Properties>" + prop("string", "Name", "Hostel2") + prop("int", "Type", "0") +
    prop("int", "Level", "2") + Costs +
    "</Properties></Building><UniqUpgrade><Name Value=\"Garden\"/><Type Value=\"Up2\"/>"
    "<BuildingTypes Value=\"Hostel1\"/></UniqUpgrade></BuildingsConfiguration>";

// SetUp builds a screen, a template collection and a one-place level anew for each test. A test
// then changes the level if it needs to, calls the screen's refresh, and only afterwards calls
// shootPage, which hides everything else and takes the picture.
class GamePlayPanelsOnOpenGLTest : public BuiltContentOnOpenGLFixture {
protected:
    GamePlayPanelsOnOpenGLTest() : BuiltContentOnOpenGLFixture(Width, Height, panelsNodeFactory()) {}

    void SetUp() override
    {
        BuiltContentOnOpenGLFixture::SetUp();
        // Without content nothing below is created, which is why releaseContent has to cope with a
        // null screen.
        if (!content)
            return;
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        // The dictionary is filled before any scene is loaded, because text nodes translate what
        // they are given. The temporary reader lives until the load call has returned.
        ASSERT_TRUE(dictionary->load(openXmlFile(contentPath("strings/Dictionary.xml")).get()));
        // This setting lives outside the fixture, so it is made here rather than left to whatever
        // ran before; the reference pictures depend on it.
        game::setThousandsDelimiter(L',');
        for (const wchar_t* name : {L"atlases/Common.xml", L"atlases/MainMenu.xml", L"atlases/GamePlayPanels.xml",
                                  L"atlases/LevelInterface.xml"}) {
            atlases.push_back(loadAtlas(name));
            ASSERT_TRUE(atlases.back()) << "an atlas of the screen loads on the OpenGL driver";
        }
        loadMainCollectionAtlases();
        collection.reset(content->getSceneNode(L"scenes/TemplateCollection.vscn"));
        // The kind check guards the static_cast to TemplateCollectionNode two lines below.
        ASSERT_TRUE(collection && collection->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
        manager = RefPtr<SceneManager>(new SceneManager(ContentId(), nullptr, nullptr));
        manager->setTemplateCollection(static_cast<TemplateCollectionNode*>(collection.get()));
        RefPtr<BaseNode> loaded(content->getSceneNode(L"scenes/GamePlayScene.vscn"));
        // The local pointer gives up its reference when SetUp ends; share() adds a second one that
        // keeps the screen alive. The cast gives null if the file's root was made as another
        // class.
        screen = RefPtr<PanelsScreen>::share(dynamic_cast<PanelsScreen*>(loaded.get()));
        ASSERT_TRUE(screen) << "the screen's scene loads as the screen";
        timers = RefPtr<TimerManager>(new TimerManager());
        // The qualified name picks SceneNode's own version, past anything a derived class declares
        // under that name. These timers advance only in shootPage, so animation follows the test's
        // steps and not the clock.
        screen->SceneNode::setTimerManager(timers.get());
        manager->addChild(screen.get());
        screen->setSceneManager(manager.get(), screen.get());
        // applyTemplate() is given no arguments, so the collection is set on the manager and the
        // screen attached to it first.
        applyTemplates(screen.get());
        // A failed assertion in makeLevel returns from that method only, and SetUp goes on;
        // googletest then skips the test body because of the fatal failure.
        makeLevel();
        screen->useLevel(level.get());
    }

    void releaseContent() override
    {
        // The screen is null when SetUp stopped early. Otherwise it lets go of the timers first,
        // then the nodes are released, and the atlases they draw with go last.
        if (screen)
            screen->SceneNode::setTimerManager(nullptr);
        screen.reset();
        level.reset();
        manager.reset();
        collection.reset();
        atlases.clear();
    }

    // Handles the node before its children and reads the child count on each pass, so children
    // that a template adds are visited too. Nodes that are not controls are only walked through.
    static void applyTemplates(BaseNode* node)
    {
        if (ControlNode* control = nodeCast<ControlNode>(node))
            control->applyTemplate();
        for (u32 i = 0; i < node->getChildCount(); ++i)
            applyTemplates(node->getChild(i));
    }

    // A level of one place holding a hostel; the player bought the first
    // two unique-upgrade kinds.
    void makeLevel()
    {
        // Needs the manager, so SetUp creates that first. Each child made below is held by its
        // parent, and drop() gives up the creator's reference.
        level = RefPtr<game::GGameLevelScene>(new game::GGameLevelScene(ContentId(), nullptr, manager.get()));
        ControlNode* layer = new ControlNode(ContentId(), level.get(), manager.get());
        layer->drop();
        layer->setName(NameId("Buildings"));
        BaseNode* cargo = new BaseNode(ContentId(), level.get(), manager.get());
        cargo->drop();
        cargo->setName(NameId("CargosNode"));
        game::GBuildingNode* lot = new game::GBuildingNode(ContentId(), layer, nullptr);
        lot->drop();
        lot->setName(NameId("Place1"));
        // Runs once the named layers and the lot are in place; getBuilding(0) further down has to
        // return that lot.
        level->onLoaded();
        catalogue = RefPtr<game::GBuildingsConfiguration>(new game::GBuildingsConfiguration);
        ASSERT_TRUE(catalogue->load(xmlReaderOn(Catalogue).get()));
        configuration = RefPtr<game::GLevelConfiguration>(new game::GLevelConfiguration);
        // The stock covers the Costs above many times over: 60000 money against 1000, 100
        // materials against 10, 5 workers against 1.
        ASSERT_TRUE(configuration->load(xmlReaderOn("<Level><Properties>" + prop("float", "InitMoney", "60000") +
                                                    prop("float", "InitMaterialsCount", "100") +
                                                    prop("int", "InitWorkersCount", "5") +
                                                    prop("bool", "IsSellOn", "true") + "</Properties></Level>")
                                            .get()));
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        shop = RefPtr<game::GUpgradesConfiguration>(new game::GUpgradesConfiguration);
        ASSERT_TRUE(shop->load(xmlReaderOn("<UpgradesConfiguration><Upgrade><Name Value=\"UniqUpgrade1\"/>"
                                           "<Price Value=\"10\"/></Upgrade><Upgrade><Name Value=\"UniqUpgrade2\"/>"
                                           "<Price Value=\"10\"/></Upgrade></UpgradesConfiguration>")
                                   .get()));
        RefPtr<Parameters> player(new Parameters(nullptr));
        // The names are separated by semicolons and match the two upgrades in the shop text above.
        player->setString("BoughtUpgrades", "UniqUpgrade1;UniqUpgrade2");
        upgrades = RefPtr<game::GLevelUpgradeState>(new game::GLevelUpgradeState);
        upgrades->init(shop.get(), nullptr, 0, player.get());
        level->setLevelUpgradeState(upgrades.get());
        place = level->getBuilding(0);
        ASSERT_TRUE(place);
        // The lot becomes an owned, focused Hostel1, the state every test starts from. The name
        // must exist in Catalogue.
        place->setDescription(catalogue->findBuilding(NameId("Hostel1")), false, false);
        place->setOwned(true);
        place->setFocused(true);
        // Written straight into the loaded configuration, as the level text above has no entry for
        // it.
        configuration->getModifiers().lowBallChance = 10.f;
    }

    // Walks down by name from Scene through GameMenu to ActionsTabScene and returns null as soon
    // as one of them is missing.
    BaseNode* tabs() const
    {
        BaseNode* menu = screen->findChild(NameId("Scene"), 1);
        menu = menu ? menu->findChild(NameId("GameMenu"), 1) : nullptr;
        return menu ? menu->findChild(NameId("ActionsTabScene"), 1) : nullptr;
    }

    // Draws only that page of the action panel, at the window's top left,
    // without the parts that other areas of the screen fill.
    RefPtr<IImage> shootPage(const char* name)
    {
        BaseNode* panel = tabs();
        BaseNode* menu = panel ? panel->getParent() : nullptr;
        // ASSERT macros cannot be used in a function that returns a value, so failures here are
        // reported with EXPECT and an empty picture is returned, which stops the caller at its own
        // assertion.
        EXPECT_TRUE(panel && menu);
        if (!panel || !menu)
            return RefPtr<IImage>();
        // Visibility is not restored afterwards; each test has its own screen.
        for (u32 i = 0; i < menu->getChildCount(); ++i)
            menu->getChild(i)->setVisible(menu->getChild(i) == panel);
        BaseNode* page = nullptr;
        for (u32 i = 0; i < panel->getChildCount(); ++i) {
            BaseNode* child = panel->getChild(i);
            child->setVisible(child->getName() == NameId(name));
            if (child->isVisible())
                page = child;
        }
        EXPECT_TRUE(page) << name;
        if (!page)
            return RefPtr<IImage>();
        for (const char* other : {"BuildingInfoNode", "HintText"})
            if (BaseNode* node = page->findChild(NameId(other), 1))
                node->setVisible(false);
        // 25 updates of 20, 500 in all, bring animations to the same point on every run.
        for (u32 t = 0; t < 500; t += 20)
            timers->update(20);
        // Moves the screen back by the page's offset: a panel at (100, 600) with a page at (10,
        // 20) puts the screen at (-110, -620) and the page's corner at (0, 0). Offsets of Scene
        // and GameMenu are not counted, so they must be zero.
        const core::vector3df at = panel->getPosition() + page->getPosition();
        screen->setPosition(core::vector3df(-at.X, -at.Y, 0.f));
        screen->updateAbsoluteTransform();
        // The background shows wherever the page is transparent, so this colour is part of the
        // reference pictures.
        beginFrame(video::SColor(0xFF3A5A78));
        runRenderPass(screen.get(), driver);
        return RefPtr<IImage>(driver->createScreenShot());
    }

    testing::AssertionResult matchesPicture(IImage* shot, const std::string& name)
    {
        // Up to 300 of the 151360 pixels, about 0.2 percent, may differ by more than 12 in a
        // channel.
        return matchesBuiltPicture(shot, Width, Height, "game/gameplay", "panels_", name, 12, 300);
    }

    std::vector<RefPtr<CAtlasTextureCollection>> atlases;
    RefPtr<BaseNode> collection;
    RefPtr<SceneManager> manager;
    RefPtr<TimerManager> timers;
    RefPtr<PanelsScreen> screen;
    RefPtr<game::GGameLevelScene> level;
    RefPtr<game::GBuildingsConfiguration> catalogue;
    RefPtr<game::GLevelConfiguration> configuration;
    RefPtr<game::GUpgradesConfiguration> shop;
    RefPtr<game::GLevelUpgradeState> upgrades;
    // Not owned: the node belongs to the level's tree and is valid only while level is held.
    game::GBuildingNode* place = nullptr;
};

} // namespace

TEST_F(GamePlayPanelsOnOpenGLTest, AHotelShowsItsButtons)
{
    ASSERT_TRUE(screen);
    screen->refreshBuildingPanel();
    RefPtr<IImage> shot = shootPage("Tab7");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "hotel"));
}

TEST_F(GamePlayPanelsOnOpenGLTest, ABuildingOnSaleShowsItsPriceAndBothOffers)
{
    ASSERT_TRUE(screen);
    // Undoes the ownership set in makeLevel, before the page is filled, so that the place can be
    // offered for sale.
    place->setOwned(false);
    place->setOnSale(true, 0, 1.f, false);
    screen->refreshBuyPanel();
    RefPtr<IImage> shot = shootPage("Tab8");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "buy"));
}

TEST_F(GamePlayPanelsOnOpenGLTest, TheMaterialsPageShowsTheOffersTheLevelCanPay)
{
    ASSERT_TRUE(screen);
    // Replaces the 60000 of the level text before the offers are filled, so both calls below work
    // with the lower sum.
    level->setMoney(30000.f);
    screen->fillMaterialsOffers();
    screen->refreshMaterialsTab();
    RefPtr<IImage> shot = shootPage("Tab5");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(matchesPicture(shot.get(), "materials"));
}
