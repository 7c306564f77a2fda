/*
 * Drives a TabSceneNode whose pages and buttons are children found by name, and checks which pages
 * show, which events reach them and in what order they are drawn. TabStage adds the children,
 * calls onLoaded, makes the node the scene and lets the first "Default" run out, so a test starts
 * with a settled first page. From there a test presses a button or sets an index, advances past
 * the 100 ms switch and reads the counts of recorded events, which add up until forget clears
 * them. The drawing test needs no time or input and uses plain sprites without a stage.
 */
#include "engine/scene/TabSceneNode.h"

#include "engine/core/Properties.h"
#include "engine/scene/SpriteNode.h"

#include "engine/scene/ControlTestSupport.h"
#include "engine/scene/DrawingTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

u32 countOf(const RecordingControl* page, u32 type)
{
    return page->count(type);
}

// A tab scene of 320 x 240 with the pages "Tab1" ... (recording controls, hit in
// their box, with a child whose "Default" takes 50 ms and whose switches
// take 100 ms) and the buttons "Tab1Button" ...; names left out of present
// are missing.
struct TabStage {
    // An empty present means that no page is missing; otherwise it needs at least count entries.
    // With count 3 and {true, false, true} there is no "Tab2", but "Tab2Button" is still made.
    explicit TabStage(s32 count, bool hideButtons = false, const std::vector<bool>& present = {})
        : tabs(new TabSceneNode(noContent(), nullptr, nullptr))
    {
        tabs->setBounds(point3(320.f, 240.f));
        tabs->setTabsCount(count);
        tabs->setHideTabButtonOnSelect(hideButtons);
        RefPtr<Properties> values(new Properties());
        values->addInt("ActiveTabIndex", 0);
        tabs->loadProperties(values.get());
        for (s32 i = 1; i <= count; ++i) {
            const bool here = present.empty() || present[u32(i - 1)];
            const std::string name = "Tab" + std::to_string(i);
            if (here) {
                RefPtr<RecordingControl> page = makeRecording(name.c_str(), tabs.get());
                page->setBounds(point3(320.f, 200.f));
                RefPtr<RecordingNode> look = makeRecorder("Look", page.get());
                addTimedState(look.get(), "Default", 50);
                // The names give the old and the new page, counted from 1: index 0 to index 2 is
                // "1To3". These six cover each ordered pair of three pages; a stage with more tabs
                // would need further names here.
                for (const char* change : {"1To2", "1To3", "2To1", "3To1", "2To3", "3To2"})
                    addTimedState(look.get(), change, 100);
                pages.push_back(page);
            } else {
                // The null keeps pages[i] in step with tab index i, so code that walks the pages
                // has to test for it.
                pages.push_back(nullptr);
            }
            buttons.push_back(makeRecording(("Tab" + std::to_string(i) + "Button").c_str(), tabs.get()));
        }
        // Comes after the loop because the tabs look for their pages and buttons by name, so the
        // children have to be there. The 300 ms then outlast the 50 ms of "Default", and the first
        // switch is finished when a test begins.
        tabs->onLoaded();
        stage.manager->setScene(tabs.get());
        stage.advance(300);
    }
    // Hands the event straight to the tabs without a click or a hit test, so it works for a hidden
    // button as well. The result is that of onEvent: false means the event was not used up.
    bool press(BaseNode* button)
    {
        RefPtr<CEvent> event(new CEventNodePressed(nodeCast<ControlNode>(button)));
        return tabs->onEvent(event.get());
    }
    void forget()
    {
        for (auto& page : pages)
            if (page)
                page->forget();
    }
    // One sign for each page in tab order: "+" visible, "-" hidden, "?" missing. For example "-?+"
    // is page 3 showing while page 2 does not exist.
    std::string visibility() const
    {
        std::string out;
        for (auto& page : pages)
            out += page ? (page->isVisible() ? "+" : "-") : "?";
        return out;
    }

    // Declared first and so destroyed last, after the references to the tabs, pages and buttons
    // are released.
    Stage stage;
    RefPtr<TabSceneNode> tabs;
    std::vector<RefPtr<RecordingControl>> pages;
    std::vector<RefPtr<RecordingControl>> buttons;
};

} // namespace

TEST(TabSceneNode, AttachingShowsTheActivePageAndASwitchPlaysItsStateOnBothPages)
{
    TabStage stage(3);
    EXPECT_EQ(stage.tabs->getTabEntryCount(), 3u);
    EXPECT_EQ(stage.visibility(), "+--") << "on attachment only the active page shows";
    for (auto& page : stage.pages)
        EXPECT_EQ(countOf(page.get(), EET_NODE_STATE_SET), 1u) << "every page plays \"Default\"";
    EXPECT_EQ(countOf(stage.pages[0].get(), EET_TAB_SWITCH), 1u);
    EXPECT_EQ(countOf(stage.pages[0].get(), EET_TAB_SWITCH_STARTED), 1u);
    EXPECT_EQ(countOf(stage.pages[0].get(), EET_TAB_SWITCH_FINISHED), 1u) << "once page 1 reached \"Default\"";
    EXPECT_FALSE(stage.tabs->isSwitching());

    // Clears what attachment recorded, so that the counts of 1 below belong to this switch alone.
    stage.forget();
    EXPECT_FALSE(stage.press(stage.buttons[2].get())) << "the press goes on to the scene";
    EXPECT_EQ(stage.tabs->getActiveTabIndex(), 2);
    EXPECT_EQ(stage.tabs->getTransitionState(), NameId("1To3"));
    EXPECT_TRUE(stage.tabs->isSwitching());
    EXPECT_EQ(stage.visibility(), "+-+") << "both pages show while they change";
    // The point lies in the 320 x 200 box of both pages and both are visible, so a count of 0 can
    // only come from the switch holding input back.
    stage.stage.click(100, 100);
    EXPECT_EQ(countOf(stage.pages[2].get(), EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 0u) << "the switch blocks input";
    EXPECT_EQ(countOf(stage.pages[0].get(), EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 0u);
    stage.stage.advance(200);
    EXPECT_EQ(stage.visibility(), "--+") << "the old page is hidden once it reached the state";
    EXPECT_FALSE(stage.tabs->isSwitching());
    for (u32 i : {0u, 2u}) {
        EXPECT_EQ(countOf(stage.pages[i].get(), EET_TAB_SWITCH), 1u);
        EXPECT_EQ(countOf(stage.pages[i].get(), EET_TAB_SWITCH_STARTED), 1u);
        EXPECT_EQ(countOf(stage.pages[i].get(), EET_TAB_SWITCH_FINISHED), 1u);
    }
    EXPECT_EQ(countOf(stage.pages[1].get(), EET_TAB_SWITCH), 0u) << "the third page hears of nothing";
    stage.stage.click(100, 100);
    EXPECT_GT(countOf(stage.pages[2].get(), EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 0u) << "the active page gets input";
    EXPECT_EQ(countOf(stage.pages[1].get(), EET_INPUT_MOUSE_LEFT_BUTTON_DOWN), 0u) << "inactive pages none";

    stage.forget();
    // 2 is already active, 3 is one past the last index, and -1 and 99 are far out of range.
    // Without force none of them may start a state, which the count of 0 confirms.
    for (s32 index : {2, 3, -1, 99}) {
        stage.tabs->setActiveTab(index, false);
        EXPECT_EQ(stage.tabs->getActiveTabIndex(), 2) << "ignored: " << index;
    }
    EXPECT_EQ(countOf(stage.pages[2].get(), EET_NODE_STATE_SET), 0u);
    // Force lets the active index through once more. Old and new page are the same, so there is no
    // "3To3": all three pages play "Default", as on attachment.
    stage.tabs->setActiveTab(2, true);
    EXPECT_EQ(stage.tabs->getTransitionState(), NameId("Default")) << "forced, the page is shown afresh";
    for (auto& page : stage.pages)
        EXPECT_EQ(countOf(page.get(), EET_NODE_STATE_SET), 1u);
    EXPECT_EQ(stage.visibility(), "--+");
}

TEST(TabSceneNode, HidesTheActivePagesButtonAndLeavesMissingPagesAlone)
{
    TabStage stage(3, true, {true, false, true});
    // The tab keeps its place without a page: getTab gives null while the button is still found,
    // so a caller has to check the two separately.
    EXPECT_EQ(stage.tabs->getTab(1), nullptr);
    EXPECT_NE(stage.tabs->getTabButton(1), nullptr);
    const auto buttonsShown = [&] {
        std::string out;
        for (auto& button : stage.buttons)
            out += button->isVisible() ? "+" : "-";
        return out;
    };
    EXPECT_EQ(buttonsShown(), "-++");
    stage.press(stage.buttons[1].get());
    EXPECT_EQ(stage.tabs->getActiveTabIndex(), 0) << "a missing page cannot be activated";
    stage.press(stage.buttons[2].get());
    stage.stage.advance(200);
    EXPECT_EQ(buttonsShown(), "++-") << "the old page's button shows again";
    EXPECT_EQ(stage.visibility(), "-?+");

    // A loaded index that names a missing page: nothing shows, nothing breaks.
    RefPtr<Properties> values(new Properties());
    // Indexes count from 0, so 1 means the missing "Tab2". Loading takes the index as it is,
    // unlike the press above, and the save below returns the same 1.
    values->addInt("ActiveTabIndex", 1);
    stage.tabs->loadProperties(values.get());
    stage.stage.click(100, 100);
    stage.stage.mouse(EET_INPUT_MOUSE_MOVE, 20, 20);
    // The list is not examined; click, mouse move and render only have to get by without an active
    // page.
    RenderList items;
    stage.tabs->render(items);

    RefPtr<Properties> saved(new Properties());
    stage.tabs->saveProperties(saved.get());
    EXPECT_EQ(saved->getInt("TabsCount"), 3);
    EXPECT_EQ(saved->getInt("ActiveTabIndex"), 1);
    EXPECT_GE(saved->findIndex("HideTabButtonOnSelect"), 0);
    RefPtr<BaseNode> copy(stage.tabs->clone(nullptr, nullptr));
    TabSceneNode* twin = nodeCast<TabSceneNode>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getTabsCount(), 3);
    // Three entries although "Tab2" has no page: an entry stands for a tab, even if only its
    // button exists.
    EXPECT_EQ(twin->getTabEntryCount(), 3u) << "the copy finds its own pages";
}

TEST(TabSceneNode, DrawsTheActivePageAndItsButtonAfterTheOthers)
{
    RefPtr<CAtlasTexture> frame = makeSolidFrame(4, 4);
    RefPtr<TabSceneNode> tabs(new TabSceneNode(noContent(), nullptr, nullptr));
    tabs->setTabsCount(2);
    // Pages and buttons are added in turn, with an unrelated child last, so the plain child order
    // differs from the order expected at the end.
    for (const char* name : {"Tab1", "Tab1Button", "Tab2", "Tab2Button", "Other"}) {
        RefPtr<SpriteNode> sprite(new SpriteNode(noContent(), nullptr, nullptr));
        sprite->setName(NameId(name));
        sprite->setAtlasTexture(frame.get());
        tabs->addChild(sprite.get());
    }
    tabs->onLoaded();
    tabs->setActiveTab(0, true);
    // Activating the first tab hid this page. It is shown again by hand, because a hidden page
    // would not be drawn and its place relative to the active one could not be seen.
    tabs->getTab(1)->setVisible(true);
    RenderList items;
    tabs->render(items);
    std::vector<std::string> drawn;
    for (u32 i = 0; i < items.size(); ++i)
        drawn.push_back(items[i].node->getName().getString().c_str());
    // From the child order Tab1, Tab1Button, Tab2, Tab2Button, Other, the active page moves behind
    // Tab2 and its button behind Tab2Button; "Other" keeps its place at the end.
    EXPECT_EQ(drawn, (std::vector<std::string>{"Tab2", "Tab1", "Tab2Button", "Tab1Button", "Other"}))
        << "the active page after the last page, its button after the last button";
}
