// TabSceneNode
//   - construction, identity and reflection
//   - the pages and their buttons
//   - switching pages
//   - input and drawing

#include "engine/scene/TabSceneNode.h"

namespace engine {

namespace {

// The name is a function-local static, so it is built at the first call and shared by later ones.
const NameId& defaultTabState()
{
    static const NameId name("Default");
    return name;
}

// A scene file may ask for any number of pages; more than this are not
// looked for.
const s32 MaxTabs = 1024;

// The sign is tested before the cast to u32, so -1, which stands for no page, gives null instead
// of a huge index. An entry inside the range can be null as well.
BaseNode* entryAt(const core::array<BaseNode*>& list, s32 index)
{
    return index >= 0 && u32(index) < list.size() ? list[u32(index)] : nullptr;
}

} // namespace

// ---- Construction, identity and reflection -------------------------------------

TabSceneNode::TabSceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

TabSceneNode::~TabSceneNode()
{
    releaseLists();
}

const PropertyTable& TabSceneNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(SceneNode::getClassPropertyTable())
            .add<&TabSceneNode::setTabsCount, &TabSceneNode::tabsCount>("TabsCount", 0)
            // A file names the page before its pages are read.
            .add<&TabSceneNode::setActiveTabIndex, &TabSceneNode::activeTabIndex>("ActiveTabIndex", -1)
            .loadedThrough<&TabSceneNode::activeTabIndex>()
            .add<&TabSceneNode::setHideTabButtonOnSelect, &TabSceneNode::hideTabButtonOnSelect>(
                "HideTabButtonOnSelect", false);
    return table;
}

const EventMap& TabSceneNode::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(SceneNode::getEventMap())
                                    .on<&TabSceneNode::onTabButtonPressPreview>()
                                    .on<&TabSceneNode::onTabButtonPressed>();
    return map;
}

// ---- The pages and their buttons ---------------------------------------------------

void TabSceneNode::releaseLists()
{
    // The arrays hold plain pointers whose references onLoaded took by hand, so they are dropped
    // here before the arrays are cleared. Empty entries took no reference.
    for (u32 i = 0; i < tabs.size(); ++i)
        if (tabs[i])
            tabs[i]->drop();
    for (u32 i = 0; i < tabButtons.size(); ++i)
        if (tabButtons[i])
            tabButtons[i]->drop();
    tabs.clear();
    tabButtons.clear();
}

void TabSceneNode::onLoaded()
{
    // Loading again starts from empty lists; otherwise the old entries would stay in front and
    // shift the indices.
    releaseLists();
    // A TabsCount of 5000 is cut to 1024; zero or a negative count leaves both lists empty.
    const s32 count = tabsCount < MaxTabs ? tabsCount : MaxTabs;
    for (s32 i = 1; i <= count; ++i) {
        core::stringc name("Tab");
        name += i;
        BaseNode* page = findChild(NameId(name), 1);
        core::stringc buttonName = name;
        buttonName += "Button";
        BaseNode* button = findChild(NameId(buttonName), 1);
        if (page)
            page->grab();
        if (button)
            button->grab();
        // Both lists grow in each round, even by null, so that "Tab3" and "Tab3Button" both sit at
        // index 2 whatever else is missing.
        tabs.push_back(page);
        tabButtons.push_back(button);
    }
    // Reset ahead of the early return, so that render finds no position from an earlier load.
    lastTabChildIndex = -1;
    lastButtonChildIndex = -1;
    if (tabs.size() == 0 || getChildCount() == 0)
        return;
    BaseNode* lastPage = tabs.getLast();
    BaseNode* lastButton = nullptr;
    for (u32 i = tabButtons.size(); i > 0 && !lastButton; --i)
        lastButton = tabButtons[i - 1];
    // These positions tell render after which child to draw the active page and the active button.
    // With the children Tab1, Tab2, Tab1Button, Tab2Button they become 1 and 3.
    for (u32 i = 0; i < getChildCount(); ++i) {
        if (lastPage && getChild(i) == lastPage)
            lastTabChildIndex = s32(i);
        if (lastButton && getChild(i) == lastButton)
            lastButtonChildIndex = s32(i);
    }
}

BaseNode* TabSceneNode::getTab(s32 index) const
{
    return entryAt(tabs, index);
}

BaseNode* TabSceneNode::getTabButton(s32 index) const
{
    return entryAt(tabButtons, index);
}

// ---- Switching pages --------------------------------------------------------------------

void TabSceneNode::postToPage(BaseNode* page, CEvent* event)
{
    // Callers pass a null page freely: a first activation has no old page to tell.
    if (page)
        postEvent(page, EEP_SELF_THEN_UP, event);
}

void TabSceneNode::playOnPage(BaseNode* page, NameId state)
{
    // A page with nothing below it reaches the state without telling its
    // parent: the switch counts it here.
    ControlNode* control = nodeCast<ControlNode>(page);
    // Taken before setState, so it describes the page as it was when the state was requested.
    // Children of a control's template root count as something below the page too.
    const bool silent = page->getChildCount() == 0 &&
                        !(control && control->getTemplateRoot() && control->getTemplateRoot()->getChildCount() != 0);
    page->setState(state);
    // The state is compared again after setState, so that a page does not count towards a switch
    // that has ended or been replaced meanwhile.
    if (silent && state == transitionState)
        pageReachedState(page);
}

void TabSceneNode::setActiveTab(s32 index, bool forced)
{
    BaseNode* page = getTab(index);
    // A missing page cannot be shown.
    if (!page || (!forced && index == activeTabIndex))
        return;
    // Handlers run by the events and states below may let go of this node or of the pages; the
    // references keep them alive until the method returns.
    RefPtr<TabSceneNode> self = RefPtr<TabSceneNode>::share(this);
    // Done while previousTab and activeTabIndex still name the pages of the last switch, which may
    // be running yet.
    if (BaseNode* previous = getTab(previousTab))
        previous->stopStateAnimators(false);
    if (BaseNode* active = getTab(activeTabIndex))
        active->stopStateAnimators(false);

    RefPtr<BaseNode> oldPage = RefPtr<BaseNode>::share(getTab(activeTabIndex));
    RefPtr<BaseNode> newPage = RefPtr<BaseNode>::share(page);
    previousTab = activeTabIndex;
    activeTabIndex = index;
    // Forced activation of the page already active, as onAttached does it, has no old page. Were
    // previousTab left equal to index, pageReachedState would take the active page for the old one
    // and hide it.
    if (previousTab == index) {
        previousTab = -1;
        oldPage.reset();
    }

    RefPtr<CEvent> switched(new CEventTabSwitch(oldPage.get(), newPage.get()));
    RefPtr<CEvent> started(new CEventTabSwitchStarted(oldPage.get(), newPage.get()));
    if (oldPage) {
        oldPage->onEvent(switched.get());
        postToPage(oldPage.get(), started.get());
    }
    newPage->onEvent(switched.get());
    postToPage(newPage.get(), started.get());

    // The new page is shown before its state plays, while the old one stays visible until
    // pageReachedState hides it.
    newPage->setVisible(true);
    if (hideTabButtonOnSelect)
        if (BaseNode* button = getTabButton(index))
            button->setVisible(false);

    if (oldPage) {
        // Set before the states are played, because playOnPage can count a page at once. With two
        // childless pages it goes from 2 to 0 and the switch is finished before this method
        // returns.
        pendingCount = 2;
        core::stringc name;
        // Indices are 0-based and the names 1-based: going from index 2 to index 0 gives "3To1".
        name += previousTab + 1;
        name += "To";
        name += index + 1;
        transitionState = NameId(name);
        if (hideTabButtonOnSelect)
            if (BaseNode* button = getTabButton(previousTab))
                button->setVisible(true);
        playOnPage(oldPage.get(), transitionState);
        playOnPage(newPage.get(), transitionState);
        return;
    }
    // All pages are given the default state below, but pageReachedState accepts just the active
    // one here, so one arrival ends the activation.
    pendingCount = 1;
    transitionState = defaultTabState();
    if (hideTabButtonOnSelect)
        for (u32 i = 0; i < tabButtons.size(); ++i)
            if (tabButtons[i])
                tabButtons[i]->setVisible(s32(i) != index);
    // The size and the entry are read afresh in each round, since a state's handlers may rebuild
    // the list.
    for (u32 i = 0; i < tabs.size(); ++i) {
        RefPtr<BaseNode> each = RefPtr<BaseNode>::share(tabs[i]);
        if (!each)
            continue;
        if (s32(i) != index)
            each->setVisible(false);
        playOnPage(each.get(), defaultTabState());
    }
}

bool TabSceneNode::onStateReached(CEventStateReached* event)
{
    BaseNode* page = event->getNode();
    // The id is tested as well, so that an event with an unset state does not match the unset
    // transitionState between switches.
    if (!isChildOfThis(page) || event->getState() != transitionState || transitionState.getId() == -1)
        return false;
    return pageReachedState(page);
}

bool TabSceneNode::pageReachedState(BaseNode* page)
{
    BaseNode* previous = getTab(previousTab);
    BaseNode* active = getTab(activeTabIndex);
    // Arrivals from other pages, or after the count has run out, change nothing.
    if (!page || (page != previous && page != active) || pendingCount <= 0)
        return false;
    RefPtr<TabSceneNode> self = RefPtr<TabSceneNode>::share(this);
    --pendingCount;
    // The old page is hidden on its own arrival, even if the new page has yet to reach the state.
    if (page == previous)
        page->setVisible(false);
    if (pendingCount > 0)
        return true;
    RefPtr<CEvent> finished(new CEventTabSwitchFinished(previous, active));
    postToPage(previous, finished.get());
    postToPage(active, finished.get());
    // Cleared so that a late arrival in the same state is no longer matched by onStateReached.
    transitionState = NameId();
    return true;
}

bool TabSceneNode::onAttached(CEventNodeAttached* event)
{
    ControlNode::onAttached(event);
    // Forced, because activeTabIndex may already hold the index read from the file and would
    // otherwise be ignored as unchanged. With -1 there is no page and nothing happens.
    setActiveTab(activeTabIndex, true);
    return false;
}

bool TabSceneNode::onTabButtonPressed(CEventNodePressed* event)
{
    const ControlNode* sender = event->getControl();
    // A button's position is its page's index. The call is not forced, so pressing the active
    // page's button does not restart it.
    for (u32 i = 0; sender && i < tabButtons.size(); ++i) {
        if (tabButtons[i] == sender) {
            setActiveTab(s32(i), false);
            break;
        }
    }
    return false;
}

// ---- Input and drawing -------------------------------------------------------------------

bool TabSceneNode::offerInput(BaseNode* node, CEvent* event)
{
    if (!node || !node->acceptsCategory(event))
        return false;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(node);
    // The node itself gets the event when none of its children took it.
    return node->routeToChildren(EEP_DOWN_THEN_SELF, event) || node->onEvent(event);
}

bool TabSceneNode::routeToChildren(u32 phase, CEvent* event)
{
    if (!event)
        return false;
    if (!event->isKindOf(EET_INPUT))
        return SceneNode::routeToChildren(phase, event);
    // Pending arrivals block input here, before any page or button is offered it.
    if (keepsInputFromChildren(event) || pendingCount > 0)
        return false;
    RefPtr<TabSceneNode> self = RefPtr<TabSceneNode>::share(this);
    BaseNode* activeButton = getTabButton(activeTabIndex);
    if (offerInput(getTab(activeTabIndex), event) || offerInput(activeButton, event))
        return true;
    // The list may change while a button handles the event: a copy.
    core::array<BaseNode*> buttons = tabButtons;
    // The copied array holds plain pointers, so references are taken as well to keep the buttons
    // alive through the loop.
    core::array<RefPtr<BaseNode>> held;
    for (u32 i = 0; i < buttons.size(); ++i)
        held.push_back(RefPtr<BaseNode>::share(buttons[i]));
    // The active button was offered the event above and is passed over here; empty entries are
    // turned down by offerInput.
    for (u32 i = 0; i < buttons.size(); ++i)
        if (buttons[i] != activeButton && offerInput(buttons[i], event))
            return true;
    return false;
}

void TabSceneNode::render(RenderList& renderList)
{
    if (!prepareRender())
        return;
    // Without entries, or with clipped children, the base class draws the children and the active
    // page gets no special place.
    if (isChildrenClipped() || tabs.size() == 0) {
        SceneNode::render(renderList);
        return;
    }
    if (ControlNode* root = getTemplateRoot())
        root->render(renderList);
    BaseNode* activePage = getTab(activeTabIndex);
    BaseNode* activeButton = getTabButton(activeTabIndex);
    // The active page and button are skipped at their own places and drawn after the recorded
    // ones. With Tab1, Tab2, Tab1Button, Tab2Button and index 0 active, the order is Tab2, Tab1,
    // Tab2Button, Tab1Button, so the page still lies beneath the buttons.
    for (u32 i = 0; i < getChildCount(); ++i) {
        BaseNode* child = getChild(i);
        if (child != activePage && child != activeButton)
            child->render(renderList);
        if (activePage && s32(i) == lastTabChildIndex)
            activePage->render(renderList);
        if (activeButton && s32(i) == lastButtonChildIndex)
            activeButton->render(renderList);
    }
}

} // namespace engine
