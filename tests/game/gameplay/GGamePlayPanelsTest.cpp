// The building, trade and unique-upgrade pages of the gameplay screen: a
// screen holding only the pages it fills (controls that record the states
// they are given), over a running level of a few places read from small
// catalogue texts; and the names the pages look up against the real
// content (scene file, templates, texts, shop upgrades).

#include "game/gameplay/GGamePlayScene.h"
#include "game/level/GGameLevelScene.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/meta/GUpgradesConfiguration.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/ProfileStore.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace game;

namespace {

std::string text8(const core::stringw& text) { return core::stringc(text.c_str()).c_str(); }
std::string name8(NameId name) { return name.getId() == -1 ? std::string() : name.getString().c_str(); }

// A control that keeps the states it is set to (not the looks of its own
// hover, focus and enabled flag) and the state animators it plays.
class Probe : public ControlNode {
public:
    using ControlNode::ControlNode;

    void setState(NameId state, StateFallback fallback = nullptr) override
    {
        const std::string s = name8(state);
        if (s.rfind("Normal", 0) != 0 && s.rfind("Focus", 0) != 0 && s.rfind("Press", 0) != 0 && s != "KillFocus")
            states.push_back(s);
        ControlNode::setState(state, fallback);
    }
    void playStateAnimator(NameId state, StateFallback fallback = nullptr, NameId reportId = NameId()) override
    {
        played.push_back(name8(state));
        ControlNode::playStateAnimator(state, fallback, reportId);
    }
    std::string lastState() const { return states.empty() ? std::string() : states.back(); }

    std::vector<std::string> states;
    std::vector<std::string> played;
};

template <class Node>
Node* add(BaseNode* parent, const char* name, SceneManager* manager)
{
    Node* node = new Node(ContentId(), parent, manager);
    node->setName(NameId(name));
    node->drop();
    return node;
}

// The screen with its level set by the test.
class PanelsScreen : public GGamePlayScene {
public:
    using GGamePlayScene::GGamePlayScene;
    void useLevel(GGameLevelScene* running) { level = RefPtr<GGameLevelScene>::share(running); }
    void setPreviewUpgrade(const GBuildingDescription* d) { previewUpgradeDescription = d; }
    void setHoveredUniqSlot(s32 slot) { hoveredUniqUpgradeSlot = slot; }
};

std::string prop(const char* type, const char* name, const std::string& value)
{
    return "<" + std::string(type) + " Name=\"" + name + "\" Value=\"" + value + "\"/>";
}

std::string building(const char* name, s32 type, s32 level, const std::string& properties = "",
                     const std::string& elements = "")
{
    return "<Building><Properties>" + prop("string", "Name", name) + prop("int", "Type", std::to_string(type)) +
           prop("int", "Level", std::to_string(level)) + properties + "</Properties>" + elements + "</Building>";
}

const std::string Costs = prop("float", "BuildMoneyCost", "1000") + prop("float", "BuildMaterialsCost", "10") +
                          prop("int", "BuildWorkersCost", "1") + prop("float", "RepairMaterialsCost", "20") +
                          prop("int", "RepairWorkersCost", "2") + prop("int", "DestroyWorkersCost", "3");
std::string feature(const char* button, const char* name)
{
    return std::string("<ActiveFeature ButtonName=\"") + button + "\" FeatureName=\"" + name +
           "\" DurationTime=\"1000\" RechargeTime=\"1000\" MoneyCost=\"500\"/>";
}
std::string uniq(const char* name, const char* type, const char* buildings)
{
    return std::string("<UniqUpgrade><Name Value=\"") + name + "\"/><Type Value=\"" + type +
           "\"/><BuildingTypes Value=\"" + buildings +
           "\"/><BuildMoneyCost Value=\"2000\"/><BuildMaterialsCost Value=\"5\"/><BuildWorkersCost Value=\"1\"/>"
           "</UniqUpgrade>";
}

const std::string Catalogue =
    "<BuildingsConfiguration>" + building("BuildingPlace", 0, 0) +
    building("Hotel1", 0, 1, Costs + prop("string", "NextLevelName", "Hotel2")) + building("Hotel2", 0, 2, Costs) +
    building("Plain", 0, 1, Costs) +
    building("TruckStation", 1, 1, Costs, feature("Feature1Button", "Delivery")) +
    building("Casino1", 2, 1,
             Costs + prop("string", "NextLevelName", "Casino2") + prop("string", "NextLevelName2", "Casino3"),
             feature("Feature1Button", "Night") + feature("Feature2Button", "Show")) +
    building("Casino2", 2, 2, Costs) + building("Casino3", 2, 3, Costs) + building("Fountain", 3, 1, Costs) +
    building("Ruin", 13, 1, Costs) + building("Kiosk", 5, 1, Costs, feature("Feature1Button", "Sell")) +
    uniq("Pool", "Up1", "Hotel1;Hotel2") + uniq("RoofBar", "Up3", "Hotel1") + "</BuildingsConfiguration>";

const std::string Shop = "<UpgradesConfiguration>"
                         "<Upgrade><Name Value=\"UniqUpgrade1\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"UniqUpgrade2\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"UniqUpgrade3\"/><Price Value=\"10\"/><Level Value=\"5\"/></Upgrade>"
                         "<Upgrade><Name Value=\"Casino2\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"Casino3\"/><Price Value=\"10\"/></Upgrade>"
                         "<Upgrade><Name Value=\"AdditionalMaterialsButton\"/><Price Value=\"10\"/></Upgrade>"
                         "</UpgradesConfiguration>";

// The tree of the pages the panels fill, of recording controls.
struct Pages {
    Probe* tab7;
    Probe* hotel;
    Probe* joy;
    Probe* service;
    Probe* tab8;
    std::map<std::string, Probe*> buttons;
};

// A screen over a level of places of the given kinds (all owned but where
// told), the first one selected; the shop upgrades bought by name.
struct Stage {
    explicit Stage(const std::vector<const char*>& kinds, const char* bought = "", const char* sellOn = "true")
        : manager(new SceneManager(ContentId(), nullptr, nullptr))
    {
        Dictionary* dictionary = EngineServices::getInstance()->getDictionary();
        for (const char* tag : {"InProgress_Building", "InProgress_BuildingHint", "InProgress_Upgrade",
                                "InProgress_UpgradeHint", "InProgress_Destroy", "InProgress_Repare",
                                "InProgress_Restore", "InProgress_Feature", "InProgress_FeatureHint"})
            dictionary->setText(tag, core::stringw(tag));
        dictionary->setText("MoneyDollar", L"$#p");
        dictionary->setText("InProgress_PBMaterials", L"#p materials");
        dictionary->setText("InProgress_PBWorker", L"#p worker");
        dictionary->setText("InProgress_PBWorkers", L"#p workers");
        setThousandsDelimiter(L',');

        addTemplates();
        level = RefPtr<GGameLevelScene>(new GGameLevelScene(ContentId(), nullptr, manager.get()));
        ControlNode* layer = add<ControlNode>(level.get(), "Buildings", manager.get());
        add<BaseNode>(level.get(), "CargosNode", manager.get());
        for (u32 i = 0; i < kinds.size(); ++i) {
            GBuildingNode* place = add<GBuildingNode>(layer, ("Place" + std::to_string(i + 1)).c_str(), manager.get());
            place->setOwned(true);
        }
        level->onLoaded();
        catalogue = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        EXPECT_TRUE(catalogue->load(enginetest::xmlReaderOn(Catalogue).get()));
        configuration = RefPtr<GLevelConfiguration>(new GLevelConfiguration);
        const std::string level0 =
            "<Level><Properties>" + prop("float", "InitMoney", "100000") + prop("float", "InitMaterialsCount", "100") +
            prop("int", "InitWorkersCount", "5") + prop("bool", "IsSellOn", sellOn) + "</Properties></Level>";
        EXPECT_TRUE(configuration->load(enginetest::xmlReaderOn(level0).get()));
        level->setBuildingsConfiguration(catalogue.get());
        level->setLevelConfiguration(configuration.get());
        shop = RefPtr<GUpgradesConfiguration>(new GUpgradesConfiguration);
        EXPECT_TRUE(shop->load(enginetest::xmlReaderOn(Shop).get()));
        RefPtr<Parameters> player(new Parameters(nullptr));
        player->setString("BoughtUpgrades", bought);
        player->setInt("MaxUnlockedLevelIndex", 2);
        upgrades = RefPtr<GLevelUpgradeState>(new GLevelUpgradeState);
        upgrades->init(shop.get(), nullptr, 2, player.get());
        level->setLevelUpgradeState(upgrades.get());
        for (u32 i = 0; i < kinds.size(); ++i)
            place(i)->setDescription(catalogue->findBuilding(NameId(kinds[i])), false, false);
        place(0)->setFocused(true);

        screen = RefPtr<PanelsScreen>(new PanelsScreen(ContentId(), nullptr, manager.get()));
        buildTree();
        screen->onLoaded();
        screen->useLevel(level.get());
    }

    GBuildingNode* place(u32 i) const { return level->getBuilding(i); }
    // Sets the level's stores and deliveries as a saved level gives them
    // ("Mat", "Wrk", "MatT", "MatAmount", "WrkT", "WrkAmount").
    void setProgress(const std::string& props)
    {
        RefPtr<XmlReader> reader =
            enginetest::xmlReaderOn("<GameProgress><Props>" + props + "</Props></GameProgress>");
        while (reader->read() && reader->getNodeName() != L"GameProgress") {
        }
        level->loadProgress(reader.get());
    }
    Probe* button(const std::string& name) const { return pages.buttons.at(name); }

    void addTemplates()
    {
        RefPtr<TemplateCollectionNode> collection(new TemplateCollectionNode(ContentId(), nullptr, nullptr));
        // A feature button's fill picture: the upper and the lower part.
        for (const char* name : {"Feature1Button", "Feature2Button"}) {
            BaseNode* look = add<BaseNode>(collection.get(), name, nullptr);
            add<SpriteNode>(look, "Empty", nullptr);
            add<SpriteNode>(look, "Full", nullptr);
        }
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());
        templates = collection;
    }

    void buildTree()
    {
        SceneManager* m = manager.get();
        BaseNode* menu = add<BaseNode>(add<BaseNode>(screen.get(), "Scene", m), "GameMenu", m);
        TabSceneNode* tabs = add<TabSceneNode>(menu, "ActionsTabScene", m);
        const auto buttonsOf = [&](BaseNode* parent, std::initializer_list<const char*> names, const char* prefix) {
            for (const char* name : names)
                pages.buttons[std::string(prefix) + name] = add<Probe>(parent, name, m);
        };
        pages.tab7 = add<Probe>(tabs, "Tab7", m);
        Probe* progress = add<Probe>(pages.tab7, "ProgressNode", m);
        pages.buttons["Abort"] = add<Probe>(progress, "AbortButton", m);
        add<ProgressBarNode>(progress, "ProgressBar", m);
        add<TextNode>(progress, "Text", m);
        add<TextNode>(progress, "HintText", m);
        add<TextNode>(pages.tab7, "HintText", m);
        pages.hotel = add<Probe>(pages.tab7, "HotelButtonsNode", m);
        buttonsOf(pages.hotel,
                  {"UniqUpgradeButton", "UpgradeButton", "DestroyButton", "SellButton", "RepairButton",
                   "CustomAction1Button"},
                  "hotel.");
        pages.joy = add<Probe>(pages.tab7, "JoyButtonsNode", m);
        buttonsOf(pages.joy,
                  {"Upgrade2Button", "Upgrade3Button", "DestroyButton", "SellButton", "ActiveFeature1Button",
                   "ActiveFeature2Button", "CleanButton"},
                  "joy.");
        pages.service = add<Probe>(pages.tab7, "CustomServiceButtonsNode", m);
        buttonsOf(pages.service, {"CustomServeButton"}, "service.");

        pages.tab8 = add<Probe>(tabs, "Tab8", m);
        buttonsOf(pages.tab8, {"BuyButton", "LowBallButton"}, "buy.");
        add<TextNode>(pages.tab8, "PriceText", m);

        for (const char* tab : {"Tab5", "Tab6"}) {
            BaseNode* page = add<BaseNode>(tabs, tab, m);
            add<TextNode>(add<BaseNode>(page, "ProgressNode", m), "Text", m);
            add<ListNode>(add<BaseNode>(page, "ButtonsNode", m),
                          std::string(tab) == "Tab5" ? "BuyMaterialsList" : "TrainWorkersList", m);
            add<TextNode>(page, "HintText", m);
        }
        BaseNode* tab12 = add<BaseNode>(tabs, "Tab12", m);
        buttonsOf(tab12, {"UniqUp1Button", "UniqUp2Button", "UniqUp3Button"}, "uniq.");
    }

    BaseNode* find(std::initializer_list<const char*> path) const
    {
        BaseNode* node = screen.get();
        for (const char* name : path)
            node = node ? node->findChild(NameId(name), 1) : nullptr;
        return node;
    }
    TextNode* text(std::initializer_list<const char*> path) const { return nodeCast<TextNode>(find(path)); }

    RefPtr<SceneManager> manager;
    RefPtr<TemplateCollectionNode> templates;
    RefPtr<GGameLevelScene> level;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GUpgradesConfiguration> shop;
    RefPtr<GLevelUpgradeState> upgrades;
    RefPtr<PanelsScreen> screen;
    Pages pages;
};

#define MENU "Scene", "GameMenu", "ActionsTabScene"

} // namespace

// ---- Owned-building page ------------------------------------------------------------------

TEST(GGamePlayPanels, OwnedBuildingPageShowsTheWorkOrTheGroupOfItsKind)
{
    struct Case {
        const char* what;
        const char* kind;
        s32 state;
        s32 service;
        const char* shown; // "work", "hotel", "joy", "service"
        bool abort;
        const char* title;
    };
    const Case cases[] = {
        {"a hotel at rest", "Hotel1", 0, 0, "hotel", false, ""},
        {"a broken hotel", "Hotel1", 0, 1, "hotel", false, ""},
        {"being built", "Hotel1", 1, 0, "work", true, "InProgress_Building"},
        {"being upgraded", "Hotel2", 1, 0, "work", true, "InProgress_Upgrade"},
        {"being demolished", "Hotel1", 2, 0, "work", true, "InProgress_Destroy"},
        {"a repair", "Fountain", 3, 0, "work", true, "InProgress_Repare"},
        {"a restoration", "Ruin", 3, 0, "work", true, "InProgress_Restore"},
        {"a special building's service", "Kiosk", 3, 0, "work", true, "InProgress_Building"},
        {"a unique upgrade", "Hotel1", 6, 0, "work", true, "InProgress_Upgrade"},
        {"a hotel with a service need", "Hotel1", 0, 2, "service", false, ""},
        {"a casino", "Casino1", 0, 0, "joy", false, ""},
        {"a decoration", "Fountain", 0, 0, "joy", false, ""},
        {"a special building", "Kiosk", 0, 0, "service", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({c.kind});
        GBuildingNode* b = stage.place(0);
        b->setServiceState(c.service);
        b->setState(c.state, nullptr);
        stage.screen->refreshBuildingPanel();

        BaseNode* work = stage.find({MENU, "Tab7", "ProgressNode"});
        const std::string shown = work->isVisible()                  ? "work"
                                  : stage.pages.hotel->isVisible()   ? "hotel"
                                  : stage.pages.joy->isVisible()     ? "joy"
                                  : stage.pages.service->isVisible() ? "service"
                                                                     : "none";
        EXPECT_EQ(shown, c.shown);
        const int shownCount = work->isVisible() + stage.pages.hotel->isVisible() + stage.pages.joy->isVisible() +
                               stage.pages.service->isVisible();
        EXPECT_EQ(shownCount, 1) << "one view at a time";
        if (shown == "work") {
            EXPECT_EQ(stage.button("Abort")->isVisible(), c.abort);
            EXPECT_EQ(text8(stage.text({MENU, "Tab7", "ProgressNode", "Text"})->getText()), c.title);
            EXPECT_EQ(text8(stage.text({MENU, "Tab7", "HintText"})->getText()), "") << "the tab's hint is emptied";
        }
    }
}

TEST(GGamePlayPanels, ServiceButtonTakesTheOrderOrTheRestorationTemplate)
{
    {
        Stage stage({"Hotel1"});
        Probe* serve = stage.button("service.CustomServeButton");
        serve->setTemplateName(NameId("Earlier"));
        stage.place(0)->setServiceState(ESV_DIRTY);
        stage.screen->refreshBuildingPanel();
        EXPECT_TRUE(stage.pages.service->isVisible());
        EXPECT_EQ(name8(serve->getTemplateName()), "Earlier") << "a need other than the order keeps the template";
    }
    {
        Stage stage({"Ruin"});
        stage.place(0)->setServiceState(ESV_IDLE_SPECIAL);
        stage.screen->refreshBuildingPanel();
        Probe* serve = stage.button("service.CustomServeButton");
        EXPECT_EQ(name8(serve->getTemplateName()), "Game_RuinButton");
        EXPECT_TRUE(serve->isEnabled()) << "restoring costs what building costs, which the level can pay";
        stage.level->setMoney(999.f);
        stage.screen->refreshBuildingPanel();
        EXPECT_FALSE(serve->isEnabled());
    }
    {
        Stage stage({"Kiosk"});
        Probe* serve = stage.button("service.CustomServeButton");
        stage.place(0)->setServiceState(ESV_IN_SERVICE);
        stage.level->setMoney(500.f);
        stage.screen->refreshBuildingPanel();
        EXPECT_EQ(name8(serve->getTemplateName()), "Feature1Button");
        EXPECT_TRUE(serve->isEnabled()) << "money exactly the feature's cost";
        stage.level->setMoney(499.f);
        stage.screen->refreshBuildingPanel();
        EXPECT_FALSE(serve->isEnabled());
    }
}

TEST(GGamePlayPanels, HotelButtonsFollowSaleServiceAndStores)
{
    struct Case {
        const char* what;
        std::function<void(Stage&)> set;
        bool upgrade, sell, repair, destroy;
        const char* sellTemplate;
    };
    const Case cases[] = {
        {"at rest", [](Stage&) {}, true, true, false, true, "Game_SellButton"},
        {"on sale", [](Stage& s) { s.place(0)->setOnSale(true, 0, 1.f, false); }, false, true, false, true,
         "Game_UnSellButton"},
        {"broken", [](Stage& s) { s.place(0)->setServiceState(ESV_BROKEN); }, false, false, true, true,
         "Game_SellButton"},
        {"broken without materials for the repair",
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_BROKEN);
             s.setProgress("<Mat V=\"19\"/>");
         },
         false, false, false, true, "Game_SellButton"},
        {"broken without workers for the repair",
         [](Stage& s) {
             s.place(0)->setServiceState(ESV_BROKEN);
             s.setProgress("<Wrk V=\"1\"/>");
         },
         false, false, false, false, "Game_SellButton"},
        {"too few workers to demolish", [](Stage& s) { s.setProgress("<Wrk V=\"2\"/>"); }, true, true, false, false,
         "Game_SellButton"},
        {"upgrade too dear", [](Stage& s) { s.level->setMoney(999.f); }, false, true, false, true, "Game_SellButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage({"Hotel1"});
        c.set(stage);
        stage.place(0)->setFocused(true);
        stage.screen->refreshBuildingPanel();
        EXPECT_EQ(stage.button("hotel.UpgradeButton")->isEnabled(), c.upgrade);
        EXPECT_EQ(name8(stage.button("hotel.UpgradeButton")->getTemplateName()), "Game_UpgradeButton");
        EXPECT_EQ(stage.button("hotel.SellButton")->isEnabled(), c.sell);
        EXPECT_EQ(name8(stage.button("hotel.SellButton")->getTemplateName()), c.sellTemplate);
        EXPECT_EQ(stage.button("hotel.RepairButton")->isEnabled(), c.repair);
        EXPECT_EQ(stage.button("hotel.DestroyButton")->isEnabled(), c.destroy);
        EXPECT_FALSE(stage.button("hotel.CustomAction1Button")->isVisible());
        const std::vector<std::string>& played = stage.pages.hotel->played;
        EXPECT_EQ(played.empty() ? "" : played.back(), stage.place(0)->getServiceState() == ESV_BROKEN ? "Broken" : "Repaired");
    }
}
