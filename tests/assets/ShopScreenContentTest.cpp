// The shop of the default content: its scene file holds every child the
// shop looks up, of the class it needs; the list rows, the building
// buttons and the previews it names exist; every text it shows has a
// dictionary entry; entering it for a player fills its tabs.

#include "tests/assets/ContentChecks.h"
#include "tests/assets/ContentOnDisk.h"
#include "tests/assets/GameNodeFactory.h"
#include "tests/game/map/MapTestGame.h"

#include "game/map/GShopButton.h"
#include "game/map/GShopScene.h"
#include "game/simulation/GBuildingsConfiguration.h"

#include "engine/core/Dictionary.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include "support/GameDataFiles.h"

using namespace maptest;
using namespace enginetest;

namespace {

// Fills the upgrades and scores it inherits from the content's files and adds the buildings
// catalogue of its own, so a shop bound to this game reads the same numbers as the real levels. It
// must outlive each use of the shop that holds it through setGameContext.
class ShopContentGame : public MapTestGame {
public:
    ShopContentGame()
    {
        // Google Test's fatal assertions return from a void function and so cannot stand in a
        // constructor. A failed load is recorded here and the construction goes on.
        EXPECT_TRUE(upgrades->load(openXmlFile(contentPath("levels/common/UpgradesConfiguration.xml")).get()));
        EXPECT_TRUE(scores->load(openXmlFile(contentPath("levels/common/LevelScores.xml")).get()));
        buildings = RefPtr<GBuildingsConfiguration>(new GBuildingsConfiguration);
        buildings->load(openXmlFile(contentPath("levels/common/BuildingsConfiguration.xml")).get());
    }
    // The pointer is lent: the RefPtr below keeps the catalogue alive for as long as this game
    // exists.
    GBuildingsConfiguration* getBuildingsConfiguration() const override { return buildings.get(); }
    RefPtr<GBuildingsConfiguration> buildings;
};

// Looks a child up and records a failure when it is absent or of the wrong class, telling the two
// apart in the message. A null parent skips the lookup and counts as missing, so calls can be
// nested without a check between them. The result may be null, because the failure does not stop
// the test: callers that dereference it assert first.
template <class Node = BaseNode>
Node* childOf(BaseNode* parent, const char* name)
{
    BaseNode* found = parent ? parent->findChild(NameId(name), 1) : nullptr;
    Node* typed = nodeCast<Node>(found);
    EXPECT_TRUE(typed) << name << (found ? " is of another class" : " is missing");
    return typed;
}

// Tells whether a text can be shown. A text without a leading percent sign, or too short to hold a
// name between two signs, is plain text and passes; anything else needs a non-empty dictionary
// entry.
bool hasTag(const Dictionary& dictionary, const core::stringw& text)
{
    if (text.size() < 3 || text[0] != L'%')
        return true;
    // The signs are cut off before the lookup: "%Casino2%" has 9 characters, so 7 are taken from
    // index 1, which gives "Casino2".
    return !dictionary.getText(core::stringc(text.subString(1, text.size() - 2).c_str())).empty();
}

} // namespace

// Goes from the file to the running shop: first the children the scene file must hold, then the
// names that lead from the shop to the catalogue, dictionary, templates and previews, and last a
// real entry with a player. Checks that later steps build on are fatal; a single missing child
// only adds a failure, so one run reports as many gaps as it can.
TEST(ShopScreenContent, TheSceneFileHoldsEverythingTheShopLooksUp)
{
    // The game's own node factory is needed here: the cast to GShopScene below fails unless the
    // scene file's root is made as that class.
    ContentOnDisk disk(&gameNodeFactory());
    RefPtr<Dictionary> dictionary = contentDictionary();
    ASSERT_TRUE(dictionary) << "the content's dictionary loads";
    RefPtr<BaseNode> templateRoot(disk.content->getSceneNode(L"scenes/TemplateCollection.vscn"));
    // The kind is checked before the static_cast on the next line, which checks nothing itself.
    ASSERT_TRUE(templateRoot && templateRoot->isKindOf(ENT_TEMPLATE_COLLECTION_NODE));
    TemplateCollectionNode* templates = static_cast<TemplateCollectionNode*>(templateRoot.get());
    RefPtr<BaseNode> loaded(disk.content->getSceneNode(L"scenes/ShopNewScene.vscn"));
    // The shop is a borrowed pointer into the loaded scene; the RefPtr above owns it until the
    // test ends.
    GShopScene* shop = nodeCast<GShopScene>(loaded.get());
    ASSERT_TRUE(shop) << "the shop's scene file makes the shop";

    BaseNode* scene = childOf(shop, "Scene");
    ASSERT_TRUE(scene);
    childOf<TextNode>(scene, "Score");
    childOf<TextNode>(scene, "Rank");
    for (const char* name : {"GeneralButton", "CommercialButton", "DecorationButton", "ServiceButton", "BackButton",
                             "SkipTutorialButton"})
        childOf<ButtonNode>(scene, name);
    // Four markers with six states each make 24 checks. The lookup comes before the state query in
    // the condition, so a missing marker is reported and not dereferenced.
    for (const char* name :
         {"NewItemMarkerGeneral", "NewItemMarkerService", "NewItemMarkerCommercial", "NewItemMarkerDecoration"})
        for (const char* state : {"FirstShow", "Show", "Hide", "Hidden", "ActiveTab", "Tab"})
            EXPECT_TRUE(childOf(scene, name) && childOf(scene, name)->getStateAnimator(NameId(state)))
                << name << " has no state " << state;
    TabSceneNode* tabScene = childOf<TabSceneNode>(scene, "TabScene");
    ASSERT_TRUE(tabScene);
    EXPECT_EQ(tabScene->getTabsCount(), 4);
    BaseNode* tabs[4];
    // The array counts from 0 and the names from 1, so tabs[0] is "Tab1" with the general
    // upgrades, tabs[1] and tabs[2] hold the building buttons, and tabs[3] is "Tab4" with the
    // services.
    for (u32 i = 0; i < 4; ++i)
        tabs[i] = childOf(tabScene, ("Tab" + std::to_string(i + 1)).c_str());
    ASSERT_TRUE(tabs[0] && tabs[1] && tabs[2] && tabs[3]);

    // A fatal assertion inside this lambda leaves only the lambda: a missing panel is reported and
    // the test goes on with the next one. The buy button's name is passed in because it differs
    // between the two panels of a tab.
    const auto checkPanel = [&](BaseNode* panel, const char* buy, bool general) {
        ASSERT_TRUE(panel);
        childOf<GShopButton>(panel, buy);
        for (const char* text : {"Name", "NameText", "Cost", "Description"})
            childOf<TextNode>(panel, text);
        childOf<SceneNode>(panel, "Preview");
        // Only the general tab's panel is asked for a rank line, and that line needs both states,
        // one for a rank reached and one for a rank still missing.
        if (general) {
            TextNode* rank = childOf<TextNode>(panel, "RequiredRank");
            EXPECT_TRUE(rank && rank->getStateAnimator(NameId("Available")) &&
                        rank->getStateAnimator(NameId("Unavailable")));
        }
    };
    // The general tab pairs its list with a single panel. The other three tabs have two panels,
    // and of these only the last one has a list as well.
    childOf<ListNode>(tabs[0], "UpgradeButtonsList");
    checkPanel(childOf(tabs[0], "Upgrade1"), "BuyUpgrade1Button", true);
    for (u32 t = 1; t < 4; ++t) {
        checkPanel(childOf(tabs[t], "Upgrade1"), "BuyUpgrade1Button", false);
        checkPanel(childOf(tabs[t], "Upgrade2"), "BuyUpgrade2Button", false);
    }
    childOf<ListNode>(tabs[3], "UpgradeButtonsList");

    // The building buttons stand for building kinds of the catalogue.
    ShopContentGame game;
    // Row t belongs to tabs[t + 1]: the first row to "Tab2", the second to "Tab3". A building
    // button added to the scene is checked here only once it is named in its row.
    const std::vector<std::vector<const char*>> buildingButtons = {
        {"SteakHouseButton", "WeddingChapelButton", "CasinoButton"},
        {"FountainButton", "NeonStatueButton", "RollerCoasterButton", "AlleyOfStarsButton"}};
    for (u32 t = 0; t < 2; ++t) {
        BaseNode* container = childOf(tabs[t + 1], "UpgradeButtons");
        ASSERT_TRUE(container);
        for (const char* name : buildingButtons[t]) {
            GShopButton* button = childOf<GShopButton>(container, name);
            // Fatal, since the next checks read the button's upgrade and template names.
            ASSERT_TRUE(button);
            EXPECT_TRUE(game.buildings->findBuilding(button->getUpgradeName()))
                << name << " stands for " << button->getUpgradeName().getString().c_str();
            // The name is wrapped in percent signs to make hasTag look it up; a bare name would
            // pass as plain text.
            EXPECT_TRUE(hasTag(*dictionary, L"%" + core::stringw(button->getUpgradeName().getString().c_str()) + L"%"));
            childOf<TextNode>(button, "Text");
            for (const char* part : {"Selector", "SelectorArrow", "NewItemMarker"})
                childOf(button, part);
            EXPECT_TRUE(templates->getTemplate(button->getTemplateName())) << name;
        }
    }

    // The rows of the lists, the upgrades' texts and previews.
    for (const char* row : {"ShopUpgradesList", "Game_TruckStationButton", "Game_REAgencyButton", "Game_PRAgencyButton"})
        EXPECT_TRUE(templates->getTemplate(NameId(row))) << row;
    // Collects the names whose texts and previews are checked below: the general upgrades, both
    // upgrades of each service entry, and levels 2 and 3 of seven building kinds, which adds 14
    // names such as "SteakHouse2". A name that comes twice is just checked twice.
    std::vector<NameId> shown;
    for (u32 i = 0; i < shop->getGeneralUpgrades().size(); ++i)
        shown.push_back(shop->getGeneralUpgrades()[i]);
    for (u32 i = 0; i < shop->getServiceEntries().size(); ++i) {
        const GShopScene::FeatureEntry& entry = shop->getServiceEntries()[i];
        shown.push_back(entry.first);
        shown.push_back(entry.second);
        EXPECT_TRUE(templates->getTemplate(entry.button)) << entry.button.getString().c_str();
        EXPECT_TRUE(hasTag(*dictionary, entry.description)) << text8(entry.description);
    }
    for (const char* kind : {"SteakHouse", "WeddingChapel", "Casino", "Fountain", "NeonStatue", "RollerCoaster",
                             "AlleyOfStars"})
        for (const char* level : {"2", "3"})
            shown.push_back(NameId((std::string(kind) + level).c_str()));
    for (NameId name : shown) {
        const GUpgrade* upgrade = game.upgrades->find(name);
        // A name without an upgrade has no texts to check and is passed over here; the second test
        // requires the general and building names to be in the catalogue.
        if (!upgrade)
            continue;
        SCOPED_TRACE(name.getString().c_str());
        EXPECT_TRUE(hasTag(*dictionary, L"%" + core::stringw(name.getString().c_str()) + L"%"));
        EXPECT_TRUE(hasTag(*dictionary, upgrade->Info));
        // Only the general list takes its rows from the upgrades.
        bool inGeneralList = false;
        for (u32 i = 0; i < shop->getGeneralUpgrades().size(); ++i)
            inGeneralList = inGeneralList || shop->getGeneralUpgrades()[i] == name;
        if (inGeneralList)
            EXPECT_TRUE(templates->getTemplate(upgrade->Button)) << upgrade->Button.getString().c_str();
        // The preview's file is found by the upgrade's name alone: "Casino2" leads to
        // "scenes/Shop/Casino2.vscn". Renaming an upgrade therefore means renaming its scene too.
        const core::stringw preview = L"scenes/Shop/" + core::stringw(name.getString().c_str()) + L".vscn";
        RefPtr<BaseNode> picture(disk.content->getSceneNode(preview));
        EXPECT_TRUE(picture) << text8(preview);
        EXPECT_TRUE(picture && picture->findChild(NameId("Sparkle"), 1) &&
                    picture->findChild(NameId("Sparkle"), 1)->getStateAnimator(NameId("Anim")));
    }
    // These names go straight to getText, which takes them without percent signs.
    for (const char* tag : {"MoneyDollar", "Shop_Title", "Shop_Money", "Shop_Rank", "Shop_General", "Shop_Commercial",
                            "Shop_Decoration", "Shop_Service", "Shop_Upgrade", "Shop_Buy", "Shop_ForSale", "Back"})
        EXPECT_FALSE(dictionary->getText(tag).empty()) << tag;

    // Entered for a player two levels in: the general list is filled from
    // the catalogue and the commercial tab opens on its first building.
    RefPtr<SceneManager> manager(new SceneManager(ContentId(), nullptr, nullptr));
    // The collection is handed over before the shop joins the manager, so the row templates are in
    // place when the lists are filled.
    manager->setTemplateCollection(templates);
    // The game's content manager gives the shop its game as it loads; here
    // the game comes afterwards, so the shop binds again.
    shop->setGameContext(&game);
    shop->onLoaded();
    // The player's values are set before the shop is entered, because the checks below read what
    // entering made of them. The level index counts from 0, so 1 means two levels.
    game.player()->setString("Scores", "20000");
    game.player()->setInt("MaxUnlockedLevelIndex", 1);
    RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, shop, true));
    shop->onSceneChanging(enter.get());
    shop->setSceneManager(manager.get(), shop);
    ListNode* general = shop->getGeneralList();
    ASSERT_TRUE(general);
    EXPECT_EQ(general->getItemsCount(), 13);
    // The item keeps its tag and not the translated text, so the comparison needs no dictionary.
    EXPECT_EQ(text8(general->getItemText(0, 0)), "%UniqUpgrade1%");
    // The score is stored as "20000" and shown with a separator between the thousands.
    EXPECT_EQ(text8(childOf<TextNode>(scene, "Score")->getText()), "20,000");
    // The game was declared after the loaded scene and is destroyed before it, so the shop has to
    // let go of it first.
    shop->setGameContext(nullptr);
    manager->setTemplateCollection(nullptr);
}

// Checks the links between names first, then fills each panel in turn for a player with everything
// unlocked and reads back which upgrade its buy button stands for.
TEST(ShopScreenContent, EveryNameOfTheTabsHasItsUpgradeAndEveryPanelFills)
{
    ContentOnDisk disk(&gameNodeFactory());
    ShopContentGame game;
    // Every building's next levels exist.
    for (auto it = game.buildings->getBuildings().getIterator(); !it.atEnd(); ++it) {
        const GBuildingDescription* d = it.getValue().get();
        // A name with the id -1 is an empty one: the building leads no further that way, and
        // nothing is looked up.
        for (NameId next : {d->getNextLevelName(), d->getNextLevelName2()})
            EXPECT_TRUE(next.getId() == -1 || game.buildings->findBuilding(next))
                << d->getName().getString().c_str() << " leads to " << next.getString().c_str();
    }

    RefPtr<BaseNode> loaded(disk.content->getSceneNode(L"scenes/ShopNewScene.vscn"));
    GShopScene* shop = nodeCast<GShopScene>(loaded.get());
    ASSERT_TRUE(shop);
    shop->setGameContext(&game);
    shop->onLoaded();
    for (u32 i = 0; i < shop->getGeneralUpgrades().size(); ++i)
        EXPECT_TRUE(game.upgrades->find(shop->getGeneralUpgrades()[i]))
            << shop->getGeneralUpgrades()[i].getString().c_str();
    for (const char* kind : {"SteakHouse", "WeddingChapel", "Casino", "Fountain", "NeonStatue", "RollerCoaster",
                             "AlleyOfStars"})
        for (const char* level : {"2", "3"})
            EXPECT_TRUE(game.upgrades->find(NameId((std::string(kind) + level).c_str()))) << kind << level;

    // A player who has passed every level: each panel shows the upgrade it
    // stands for on its buy button.
    game.player()->setInt("MaxUnlockedLevelIndex", 38);
    game.player()->setString("Scores", "1000000");
    game.player()->setString("Ratings", "5000");
    RefPtr<CEventSceneSwitchStarted> enter(new CEventSceneSwitchStarted(nullptr, shop, true));
    shop->onSceneChanging(enter.get());
    BaseNode* tabs = shop->findChild(NameId("Scene"), 1)->findChild(NameId("TabScene"), 1);
    ASSERT_TRUE(tabs);
    // Unlike childOf it records no failure: a missing panel, a missing button and a wrong class
    // all come back as null, and the callers assert on the result.
    const auto buyButton = [](BaseNode* tab, const char* panel, const char* button) {
        BaseNode* node = tab->findChild(NameId(panel), 1);
        return nodeCast<GShopButton>(node ? node->findChild(NameId(button), 1) : nullptr);
    };
    BaseNode* general = tabs->findChild(NameId("Tab1"), 1);
    ASSERT_TRUE(general);
    // All items share the one panel "Upgrade1", so each must be checked right after its refresh,
    // before the next item overwrites it.
    for (s32 i = 0; i < s32(shop->getGeneralUpgrades().size()); ++i) {
        shop->refreshGeneralItem(i, general->findChild(NameId("Upgrade1"), 1), false);
        GShopButton* buy = buyButton(general, "Upgrade1", "BuyUpgrade1Button");
        ASSERT_TRUE(buy);
        EXPECT_EQ(buy->getUpgradeName(), shop->getGeneralUpgrades()[u32(i)]);
        EXPECT_TRUE(buy->isEnabled()) << shop->getGeneralUpgrades()[u32(i)].getString().c_str();
    }
    BaseNode* service = tabs->findChild(NameId("Tab4"), 1);
    ASSERT_TRUE(service);
    for (s32 i = 0; i < s32(shop->getServiceEntries().size()); ++i) {
        const GShopScene::FeatureEntry& entry = shop->getServiceEntries()[u32(i)];
        // One service entry fills both panels: its first upgrade goes to "Upgrade1" and its second
        // to "Upgrade2".
        shop->refreshServiceItem(i, service->findChild(NameId("Upgrade1"), 1), service->findChild(NameId("Upgrade2"), 1),
                                 false);
        GShopButton* first = buyButton(service, "Upgrade1", "BuyUpgrade1Button");
        GShopButton* second = buyButton(service, "Upgrade2", "BuyUpgrade2Button");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->getUpgradeName(), entry.first);
        EXPECT_EQ(second->getUpgradeName(), entry.second);
        EXPECT_TRUE(first->isEnabled() && second->isEnabled()) << entry.first.getString().c_str();
    }
    for (const char* name : {"Tab2", "Tab3"}) {
        BaseNode* tab = tabs->findChild(NameId(name), 1);
        BaseNode* container = tab ? tab->findChild(NameId("UpgradeButtons"), 1) : nullptr;
        ASSERT_TRUE(container);
        for (u32 c = 0; c < container->getChildren().size(); ++c) {
            // The container may hold other nodes beside the building buttons; those are skipped.
            GShopButton* building = nodeCast<GShopButton>(container->getChildren()[c]);
            if (!building)
                continue;
            SCOPED_TRACE(building->getUpgradeName().getString().c_str());
            // The panels of a tab are shared by its buildings. The expected names are the
            // building's two next levels in the catalogue, so the test follows a change of the
            // catalogue by itself.
            shop->refreshBuildingPanels(building, tab->findChild(NameId("Upgrade1"), 1),
                                        tab->findChild(NameId("Upgrade2"), 1), false, false);
            const GBuildingDescription* d = game.buildings->findBuilding(building->getUpgradeName());
            GShopButton* first = buyButton(tab, "Upgrade1", "BuyUpgrade1Button");
            GShopButton* second = buyButton(tab, "Upgrade2", "BuyUpgrade2Button");
            ASSERT_TRUE(d && first && second);
            EXPECT_EQ(first->getUpgradeName(), d->getNextLevelName());
            EXPECT_EQ(second->getUpgradeName(), d->getNextLevelName2());
            EXPECT_TRUE(first->isEnabled() && second->isEnabled() && building->isEnabled());
        }
    }
    // Takes back the pointer to the local game while that game still exists.
    shop->setGameContext(nullptr);
}
