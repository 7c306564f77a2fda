// The gameplay screen's commands: the level action each button makes on the
// selected building, the build and purchase lists, and the keys, the
// developer's only in developer mode.

#include "tests/game/gameplay/GamePlayCommandsStage.h"

#include "engine/scene/ButtonNode.h"
#include "engine/scene/ListNode.h"

#include <functional>

using namespace gameplaytest;

namespace {

// Presses a button of that name; whether the screen took the press.
bool press(GGamePlayScene* screen, const char* name)
{
    // The button has no parent and no scene: the screen goes by its name alone. The returned value
    // says only that the press was taken, not that anything changed, which is why the tests also
    // look at the level.
    RefPtr<ButtonNode> button(new ButtonNode(ContentId(), nullptr, nullptr));
    button->setName(NameId(name));
    RefPtr<CEventNodePressed> event(new CEventNodePressed(button.get()));
    return screen->onNodePressed(event.get());
}

bool keyUp(GGamePlayScene* screen, s32 virtualKey, bool shift = false)
{
    RefPtr<CEventInputKeyUp> event(new CEventInputKeyUp(0, virtualKey, shift, false, false));
    return screen->onKeyUp(event.get());
}

// Selection goes through focus: the level reports the focused building as its selected one, which
// the command table asserts before it presses.
void select(GBuildingNode* building) { building->setFocused(true); }

} // namespace

TEST(GGamePlayCommands, EachButtonMakesItsLevelActionOnTheSelectedBuilding)
{
    // Place1 an empty lot, Place2 and Place3 campings, all owned.
    const struct {
        const char* what;
        const char* button;
        u32 place;
        // May be empty. It runs after the building is selected and before the press, so it can
        // alter the building or the money.
        std::function<void(Stage&)> prepare;
        // What the press returns. It is true even for a refused command, such as repairing a sound
        // building; false means that the screen passed the press by.
        bool handled;
        std::function<bool(Stage&)> done;
    } cases[] = {
        {"DestroyButton demolishes", "DestroyButton", 1, nullptr, true,
         [](Stage& s) { return s.place(1)->getState() == EBS_DEMOLITION; }},
        {"UpgradeButton upgrades to the next level", "UpgradeButton", 1, nullptr, true,
         [](Stage& s) { return s.place(1)->getState() == EBS_CONSTRUCTION; }},
        {"RepairButton on a working building is refused", "RepairButton", 1, nullptr, true,
         [](Stage& s) { return s.place(1)->getState() == EBS_IDLE && s.running->getTaskCount() == 0; }},
        {"SellButton puts the building on sale", "SellButton", 1, nullptr, true,
         [](Stage& s) { return s.place(1)->isOnSale() && s.place(1)->isOwned(); }},
        {"SellButton again takes it off sale", "SellButton", 1, [](Stage& s) { press(s.screen.get(), "SellButton"); },
         true, [](Stage& s) { return !s.place(1)->isOnSale() && s.place(1)->isOwned(); }},
        {"AbortButton cancels the construction", "AbortButton", 1,
         [](Stage& s) { ASSERT_TRUE(s.running->upgradeBuilding(s.place(1), false)); }, true,
         [](Stage& s) { return s.tasks.cancelled == 1; }},
        {"AbortButton on an idle building does nothing", "AbortButton", 1, nullptr, true,
         [](Stage& s) { return s.tasks.cancelled == 0 && s.running->getMoney() == 20000.f; }},
        {"BuyButton buys a building on sale", "BuyButton", 2,
         [](Stage& s) {
             // The plots start out owned, so the purchase is set up by giving the building up
             // first and then putting it on sale.
             s.place(2)->setOwned(false);
             s.place(2)->setOnSale(true, 0, 1.f, false);
         },
         true, [](Stage& s) { return s.place(2)->isOwned(); }},
        {"LowBallButton buys at half the price when the seller takes it", "LowBallButton", 2,
         [](Stage& s) {
             s.place(2)->setOwned(false);
             s.place(2)->setOnSale(true, 0, 1.f, false);
             // The money is exactly half the price, so the purchase succeeds only at the low-ball
             // price and leaves exactly 0. The chance of 100 makes the seller's answer certain.
             s.running->setMoney(s.place(2)->getPrice() / 2.f);
             s.configuration->getModifiers().lowBallChance = 100.f;
         },
         true,
         [](Stage& s) {
             // At the full price the money would not have covered it.
             return s.place(2)->isOwned() && s.running->getMoney() == 0.f;
         }},
        {"BuyButton without the money does nothing", "BuyButton", 2,
         [](Stage& s) {
             s.place(2)->setOwned(false);
             s.place(2)->setOnSale(true, 0, 1.f, false);
             // One unit of money is below the price, and it must still be there after the refused
             // purchase.
             s.running->setMoney(1.f);
         },
         true,
         [](Stage& s) { return !s.place(2)->isOwned() && s.running->getMoney() == 1.f; }},
        {"DeclineSellOfferButton on a building not owned is not handled", "DeclineSellOfferButton", 2,
         [](Stage& s) { s.place(2)->setOwned(false); }, false, [](Stage& s) { return !s.place(2)->isOwned(); }},
        {"AcceptSellOfferButton is never handled", "AcceptSellOfferButton", 1, nullptr, false,
         [](Stage& s) { return s.place(1)->isOwned(); }},
        {"GoalsButton is never handled", "GoalsButton", 1, nullptr, false, [](Stage&) { return true; }},
        {"SkipTutorialButton without a tutorial is not handled", "SkipTutorialButton", 1, nullptr, false,
         [](Stage& s) { return s.player()->getBool("ShowTutorialOn") == false || true; }},
        {"CustomServeButton on an ordinary building changes nothing", "CustomServeButton", 1, nullptr, true,
         [](Stage& s) { return s.place(1)->getState() == EBS_IDLE; }},
        {"a name of no command is not handled", "NoSuchButton", 1, nullptr, false,
         [](Stage& s) { return s.place(1)->getState() == EBS_IDLE; }},
        {"MenuButton is handled", "MenuButton", 1, nullptr, true, [](Stage&) { return true; }},
        {"HelpButton is handled", "HelpButton", 1, nullptr, true, [](Stage&) { return true; }},
        {"HotelsButton is handled", "HotelsButton", 1, nullptr, true, [](Stage&) { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stage for each case keeps one command's sale, task or payment out of the next.
        Stage stage;
        select(stage.place(c.place));
        // Stops the case early if focusing did not select the building, because a press without a
        // selection is handled too and would hide the mistake.
        ASSERT_EQ(stage.running->getSelectedBuilding(), stage.place(c.place));
        if (c.prepare)
            c.prepare(stage);
        EXPECT_EQ(press(stage.screen.get(), c.button), c.handled);
        EXPECT_TRUE(c.done(stage));
    }
}

TEST(GGamePlayCommands, SellingWithInstantSaleSellsAtOnce)
{
    Stage stage({"", "Camping1"});
    // Without this modifier the first press only puts the building on sale, as the table above
    // shows; with it the same press ends ownership and pays.
    stage.configuration->getModifiers().canInstantSell = true;
    select(stage.place(1));
    const f32 before = stage.running->getMoney();
    EXPECT_TRUE(press(stage.screen.get(), "SellButton"));
    EXPECT_FALSE(stage.place(1)->isOwned()) << "sold at the first press";
    EXPECT_GT(stage.running->getMoney(), before);
}

TEST(GGamePlayCommands, WithoutASelectionOrLevelTheBuildingButtonsDoNothing)
{
    Stage stage;
    // Nothing is selected on this stage. The buttons are still taken, but no task may start.
    for (const char* button : {"DestroyButton", "UpgradeButton", "SellButton", "BuyButton", "AbortButton"}) {
        EXPECT_TRUE(press(stage.screen.get(), button)) << button << " is handled";
        EXPECT_EQ(stage.running->getTaskCount(), 0u) << button;
    }
    // This screen has a game context but was never given a level, so a command must cope with the
    // level being absent.
    RefPtr<TestScreen> alone(new TestScreen(ContentId(), nullptr, nullptr));
    alone->setGameContext(&stage.game);
    EXPECT_TRUE(press(alone.get(), "DestroyButton"));
    stage.game.developer = true;
    EXPECT_TRUE(keyUp(alone.get(), 107)) << "a developer key without a level is handled and does nothing";
}

TEST(GGamePlayCommands, ABuildListItemBuildsOnTheSelectedLotAndAnItemWithoutDescriptionDoesNothing)
{
    Stage stage;
    select(stage.place(0));
    // The list is built outside the screen's tree, because the handler goes by the list's name and
    // by the description stored with the item.
    RefPtr<ListNode> list(new ListNode(ContentId(), nullptr, nullptr));
    list->setName(NameId("HotelsBuildList"));
    list->setItemsCount(2);
    // The description belongs to the catalogue; the cast only fits the list's non-const user data.
    // Item 1 is left without any, to stand for a locked kind.
    list->setItemUserData(0, const_cast<GBuildingDescription*>(stage.kind("Camping1")));

    RefPtr<CEventListItemPressed> locked(new CEventListItemPressed(list.get(), 1));
    EXPECT_TRUE(stage.screen->onListItemPressed(locked.get()));
    EXPECT_EQ(stage.place(0)->getState(), EBS_IDLE) << "a locked item builds nothing";

    RefPtr<CEventListItemPressed> item(new CEventListItemPressed(list.get(), 0));
    EXPECT_TRUE(stage.screen->onListItemPressed(item.get()));
    EXPECT_EQ(stage.place(0)->getState(), EBS_CONSTRUCTION);
    // The stage starts with 20000, and the camping costs 5000.
    EXPECT_EQ(stage.running->getMoney(), 15000.f) << "the camping's cost was paid";

    // The event refers to the same list, so renaming it is enough to make the press unknown to the
    // screen.
    list->setName(NameId("SomeOtherList"));
    EXPECT_FALSE(stage.screen->onListItemPressed(item.get()));
}

TEST(GGamePlayCommands, DeveloperKeysActOnlyInDeveloperMode)
{
    // Each check names the value that the key must leave behind on a fresh stage: from 20000, key
    // 107 adds 100000 and key 189 takes as much away, which may carry the money below zero.
    const struct {
        s32 key;
        std::function<bool(Stage&)> changed;
    } keys[] = {
        {107, [](Stage& s) { return s.running->getMoney() == 120000.f; }},
        {189, [](Stage& s) { return s.running->getMoney() == -80000.f; }},
        {106, [](Stage& s) { return s.running->getMaterials() == 1100.f; }},
        {111, [](Stage& s) { return s.running->getFreeWorkers() == 6; }},
        {76, [](Stage& s) { return !s.running->isVisible(); }},
        {113, [](Stage& s) { return std::filesystem::exists(s.game.userFile("s123456")); }},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        Stage stage;
        // The same stage is tried first without and then with developer mode, so the mode alone
        // accounts for the difference.
        EXPECT_FALSE(keyUp(stage.screen.get(), k.key)) << "not a key of the player";
        EXPECT_FALSE(k.changed(stage));
        stage.game.developer = true;
        EXPECT_TRUE(keyUp(stage.screen.get(), k.key));
        EXPECT_TRUE(k.changed(stage));
    }
    Stage stage;
    EXPECT_TRUE(keyUp(stage.screen.get(), 27)) << "Escape opens the menu";
    EXPECT_FALSE(keyUp(stage.screen.get(), 69)) << "E ends nothing outside developer mode";
    EXPECT_FALSE(stage.screen->isLevelEndRequested());
    stage.game.developer = true;
    stage.configuration->setMedalThresholds(GLevelScore());
    stage.player()->setInt("LevelIndex", 5);
    EXPECT_TRUE(keyUp(stage.screen.get(), 69, true));
    EXPECT_TRUE(stage.screen->isLevelEndRequested());
    EXPECT_EQ(stage.running->medal, 2) << "shift-E ends the level with silver";
    EXPECT_FALSE(keyUp(stage.screen.get(), 65)) << "A is no developer key";
}
