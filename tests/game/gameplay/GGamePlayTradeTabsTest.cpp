// The materials and workers chips beside the action panel as the buttons
// of their purchase pages: a press on a chip opens its page through the
// tab scene, and an offer pressed there orders the delivery from the level
// (money paid, the stock raised when it arrives); an order the level
// refuses changes nothing. Then the names this takes from the screen's
// scene file and the main template collection.

#include "tests/game/gameplay/GamePlayTestSupport.h"

#include "engine/scene/ButtonNode.h"
#include "engine/scene/ControlEvents.h"

#include <map>

using namespace gameplaytest;

namespace {

// The screen of the support's stage with the two purchase pages, their
// lists and the chips' buttons, under a scene manager that delivers what
// the buttons, the lists and the tab scene post.
struct TradeStage : ScreenStage {
    TradeStage()
    {
        materialsList = addPage("Tab5", "BuyMaterialsList");
        workersList = addPage("Tab6", "TrainWorkersList");
        materialsButton = addChild<ButtonNode>(tree.tabs, "Tab5Button");
        workersButton = addChild<ButtonNode>(tree.tabs, "Tab6Button");
        tree.tabs->onLoaded();
        screen->onLoaded();
        manager = game.mainManager.get();
        manager->addChild(screen.get());
        screen->setSceneManager(manager, screen.get());
    }
    ~TradeStage()
    {
        manager->removeChild(screen.get());
        manager->update(0);
    }

    ListNode* addPage(const char* page, const char* list)
    {
        BaseNode* tab = tree.tabs->findChild(NameId(page), 1);
        addChild<TextNode>(addChild<BaseNode>(tab, "ProgressNode"), "Text");
        addChild<TextNode>(tab, "HintText");
        return addChild<ListNode>(addChild<BaseNode>(tab, "ButtonsNode"), list);
    }

    // A press as the mouse gives it, then what it posted delivered.
    void press(ControlNode* button)
    {
        button->press();
        settle();
    }
    void pressItem(ListNode* list, s32 index)
    {
        RefPtr<CEvent> pressed(new CEventListItemPressed(list, index));
        list->postEvent(list, EEP_SELF_THEN_UP, pressed.get());
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            manager->update(0);
    }
    // The level's clock run on for the time given.
    void run(u32 ms)
    {
        for (u32 t = 0; t < ms; t += 20)
            level->update(20);
        settle();
    }

    SceneManager* manager = nullptr;
    ListNode* materialsList = nullptr;
    ListNode* workersList = nullptr;
    ButtonNode* materialsButton = nullptr;
    ButtonNode* workersButton = nullptr;
};

} // namespace

TEST(GGamePlayTradeTabs, EachChipOpensItsPageWhereAnOfferOrdersWhatTheLevelCanPay)
{
    TradeStage s;
    ASSERT_TRUE(s.start({""}));
    s.level->setPaused(false);
    s.screen->fillMaterialsOffers();
    s.screen->fillWorkersOffers();
    ASSERT_GT(s.materialsList->getItemsCount(), 1);
    ASSERT_GT(s.workersList->getItemsCount(), 0);
    GGameLevelScene& level = *s.level;

    // Materials: the page opens refreshed for the money there is.
    s.press(s.materialsButton);
    EXPECT_EQ(s.tree.tabs->getActiveTabIndex(), 4);
    EXPECT_TRUE(s.materialsList->isItemEnabled(0));
    EXPECT_FALSE(s.materialsList->isItemEnabled(1)) << "an offer above the money is not taken";
    const f32 money = level.getMoney(), materials = level.getMaterials();
    s.pressItem(s.materialsList, 0);
    const f32 paid = money - level.getMoney();
    EXPECT_GT(paid, 0.f);
    EXPECT_GE(level.getMaterialsDeliveryLeft(), 0.f);
    // A second order while the first is on its way is refused.
    s.pressItem(s.materialsList, 0);
    EXPECT_EQ(level.getMoney(), money - paid);
    s.run(static_cast<u32>(level.getMaterialsDeliveryTime()) + 100);
    EXPECT_LT(level.getMaterialsDeliveryLeft(), 0.f);
    EXPECT_GT(level.getMaterials(), materials) << "the delivery arrived";

    // Workers: the page opens; what is left does not pay the first offer,
    // so its order changes nothing; with the money it is taken.
    s.press(s.workersButton);
    EXPECT_EQ(s.tree.tabs->getActiveTabIndex(), 5);
    EXPECT_FALSE(s.workersList->isItemEnabled(0));
    const f32 left = level.getMoney();
    const s32 workers = level.getFreeWorkers();
    s.pressItem(s.workersList, 0);
    EXPECT_EQ(level.getMoney(), left);
    EXPECT_LT(level.getWorkersDeliveryLeft(), 0.f);
    level.setMoney(1000000.f);
    s.pressItem(s.workersList, 0);
    EXPECT_LT(level.getMoney(), 1000000.f);
    EXPECT_GE(level.getWorkersDeliveryLeft(), 0.f);
    s.run(20000);
    EXPECT_GT(level.getFreeWorkers(), workers) << "the workers arrived";

    // Back on the materials page by its chip.
    s.press(s.materialsButton);
    EXPECT_EQ(s.tree.tabs->getActiveTabIndex(), 4);
}

// ---- The names, against the real content ---------------------------------------------------

namespace {

struct NodeEntry {
    std::string type;
    std::string parent;
    std::string templateName;
};

// Every named node of a scene file by its name (of a name used twice, the
// node that closes first): its class, its parent's name and its template.
std::map<std::string, NodeEntry> readNodes(const std::string& relative)
{
    RefPtr<XmlReader> reader = enginetest::openXmlFile(enginetest::fixturePath("../../assets/src/" + relative));
    std::map<std::string, NodeEntry> nodes;
    std::vector<std::string> open;
    std::vector<NodeEntry> entries;
    while (reader && reader->read()) {
        const std::string name = core::stringc(reader->getNodeName().c_str()).c_str();
        if (reader->getNodeType() == XmlNodeType::ElementEnd && name == "SceneNode") {
            if (!open.empty())
                nodes.emplace(open.back(), entries.back());
            open.pop_back();
            entries.pop_back();
            continue;
        }
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        auto attribute = [&](const wchar_t* a) {
            return std::string(core::stringc(reader->getAttributeValue(core::stringw(a)).c_str()).c_str());
        };
        if (name == "SceneNode") {
            entries.push_back({attribute(L"Type"), open.empty() ? "" : open.back(), ""});
            open.push_back("");
            if (reader->isEmptyElement()) {
                open.pop_back();
                entries.pop_back();
            }
        } else if (!open.empty() && open.back().empty() && name == "string" && attribute(L"Name") == "Name") {
            open.back() = attribute(L"Value");
        } else if (!entries.empty() && name == "string" && attribute(L"Name") == "TemplateName" &&
                   entries.back().templateName.empty()) {
            entries.back().templateName = attribute(L"Value");
        }
    }
    return nodes;
}

} // namespace

TEST(GGamePlayTradeTabsContent, TheChipsButtonsLieInTheTabSceneWithTheirTemplate)
{
    const std::map<std::string, NodeEntry> scene = readNodes("scenes/GamePlayScene.vscn");
    const std::map<std::string, NodeEntry> templates = readNodes("scenes/TemplateCollection.vscn");
    for (const char* button : {"Tab5Button", "Tab6Button"}) {
        const auto found = scene.find(button);
        ASSERT_NE(found, scene.end()) << button;
        EXPECT_EQ(found->second.type, "ButtonNode") << button;
        EXPECT_EQ(found->second.parent, "ActionsTabScene") << button << " is a tab button only as its direct child";
        EXPECT_TRUE(templates.count(found->second.templateName)) << button << " " << found->second.templateName;
    }
    for (const char* page : {"Tab5", "Tab6"})
        EXPECT_EQ(scene.count(page) ? scene.at(page).parent : "", "ActionsTabScene") << page;
    for (const char* chip : {"ChipsMaterial", "ChipsWorkers"})
        EXPECT_EQ(scene.count(chip) ? scene.at(chip).parent : "", "GameMenu") << chip;
}
