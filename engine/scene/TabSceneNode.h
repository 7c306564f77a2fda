#pragma once
// TabSceneNode: a scene that shows one of its tab pages at a time. Pages
// and their buttons are direct children found by name once the scene is
// loaded: "Tab1" to "Tab<TabsCount>" and "Tab1Button" and so on. Pressing
// a button, or setting ActiveTabIndex (0-based), activates its page.
//
// A switch from page a to page b gives both pages the state "<a>To<b>"
// (1-based numbers: "1To2"), so that their animations slide or fade them;
// when both have reached it the old page is hidden. While a switch runs,
// input reaches no page and no button. A first activation (when the scene
// is attached, or forced) gives every page "Default" and hides all but the
// active one. The pages hear of a switch at once (CEventTabSwitch) and by
// posts when it starts (CEventTabSwitchStarted) and ends
// (CEventTabSwitchFinished); the posts climb to the scene.
// HideTabButtonOnSelect hides the active page's button.
//
// Input goes to the active page, its button and the other buttons only;
// the active page and its button are drawn after all other pages and
// buttons. A page or button that is missing leaves an empty entry, which
// nothing touches: its index cannot be activated. Pages and buttons are
// held with a reference. Class name "TabSceneNode", type id 8.

#include "engine/scene/SceneNode.h"

namespace engine {

class TabSceneNode : public NodeClass<TabSceneNode, SceneNode> {
public:
    static constexpr u32 TYPE_ID = ENT_TAB_SCENE_NODE;
    static constexpr char CLASS_NAME[] = "TabSceneNode";

    TabSceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~TabSceneNode() override;

    void render(RenderList& renderList) override;
    // Finds the pages and the buttons.
    void onLoaded() override;
    // Activates ActiveTabIndex afresh.
    bool onAttached(CEventNodeAttached* event) override;
    // A page reached the state of the running switch.
    bool onStateReached(CEventStateReached* event) override;

    virtual bool onTabButtonPressPreview(CEventNodePressedPreview* event) { return false; }
    // A tab button's press activates its page; the press goes on.
    virtual bool onTabButtonPressed(CEventNodePressed* event);

    bool routeToChildren(u32 phase, CEvent* event) override;

    static const PropertyTable& getClassPropertyTable();
    static const EventMap& getEventMap();

    // Ignored for an index without a page, and (unless forced) for the
    // active one.
    void setActiveTab(s32 index, bool forced);
    s32 getActiveTabIndex() const { return activeTabIndex; }
    void setActiveTabIndex(s32 index) { setActiveTab(index, false); }
    s32 getTabsCount() const { return tabsCount; }
    void setTabsCount(s32 count) { tabsCount = count; }
    bool isHideTabButtonOnSelect() const { return hideTabButtonOnSelect; }
    void setHideTabButtonOnSelect(bool hide) { hideTabButtonOnSelect = hide; }

    // The page or button of an index; null when it is missing.
    BaseNode* getTab(s32 index) const;
    BaseNode* getTabButton(s32 index) const;
    u32 getTabEntryCount() const { return tabs.size(); }
    // Whether a switch is still running (input is blocked meanwhile).
    bool isSwitching() const { return pendingCount > 0; }
    NameId getTransitionState() const { return transitionState; }

private:
    void releaseLists();
    // A page reached the state; finishes the switch when it was the last.
    bool pageReachedState(BaseNode* page);
    // Plays the state on the page; a page with nothing to play it reaches
    // the state at once.
    void playOnPage(BaseNode* page, NameId state);
    void postToPage(BaseNode* page, CEvent* event);
    // Offers input to a node: its children (phase 2), then itself.
    bool offerInput(BaseNode* node, CEvent* event);

    core::array<BaseNode*> tabs;
    core::array<BaseNode*> tabButtons;
    NameId transitionState;
    s32 pendingCount = 0;
    s32 previousTab = -1;
    s32 lastTabChildIndex = -1;
    s32 lastButtonChildIndex = -1;
    s32 tabsCount = 0;
    s32 activeTabIndex = -1;
    bool hideTabButtonOnSelect = false;
};

} // namespace engine
