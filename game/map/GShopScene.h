#pragma once
// GShopScene: the shop ("scenes/ShopNewScene.vscn"), where the player
// spends the score of the levels on upgrades. Money is the sum of the
// profile's "Scores" less the price of every bought upgrade; the rank text
// shows the rank the sum of "Ratings" reaches.
//
// Four tabs under "Scene"/"TabScene": "Tab1" the general upgrades (a list
// "UpgradeButtonsList" and one panel "Upgrade1"), "Tab2" the commercial
// and "Tab3" the decoration buildings (building buttons in
// "UpgradeButtons", each standing for a building kind whose two
// next-level upgrades fill "Upgrade1" and "Upgrade2"), "Tab4" the service
// features (a list, two panels: the two exclusive upgrades of one entry).
// A panel shows "Name", "NameText", "Cost", "Description", "RequiredRank"
// and "Preview" (the scene "scenes/Shop/" + name + ".vscn"); without its
// buy button ("BuyUpgrade1Button" or "BuyUpgrade2Button", a GShopButton)
// it is not filled. Every child may be missing and is then skipped.
//
// A purchase is written into the profile and saved at once. The "new"
// markers follow the profile's "NotMarkedUpgrades": a marker on each tab
// button, on each building button and on the list elements; looking at an
// upgrade (hovering it) or buying it takes it off the list, which is saved
// after every change. Leaving stores "ShowMarkerOnShopButton" for the map.
//
// Tutorials: "scenes/ShopTutorial1.xml" after the first level,
// "scenes/ShopTutorial2.xml" after the third, each once. The developer
// keys (R, numpad + - * /) work only in developer mode.
//
// Class name "GShopScene", type id 2019. Main thread only.

#include "game/meta/GShopPurchases.h"
#include "game/ui/GBaseSceneNode.h"

#include "engine/scene/ButtonNode.h"

namespace engine {
class ISceneHost;
class ListNode;
class TabSceneNode;
class TextNode;
}

namespace game {

class GShopButton;
class GTutorialController;

class GShopScene : public NodeClass<GShopScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_SHOP_SCENE;
    static constexpr char CLASS_NAME[] = "GShopScene";
    // The list elements whose markers follow the list.
    static constexpr s32 MARKED_ELEMENTS = 4;

    // One item of the service tab: its list template, its description and
    // its two exclusive upgrades.
    struct FeatureEntry {
        NameId button;
        core::stringw description;
        NameId first;
        NameId second;
    };

    GShopScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GShopScene() override;

    void onLoaded() override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool update(u32 elapsedMs) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onNodeHovered(CEventNodeHovered* event) override;
    bool onNodeUnhovered(CEventNodeUnhovered* event) override;
    bool onListItemPressed(CEvent* event) override;
    bool onListItemHovered(CEvent* event) override;
    bool onValueChanged(CEventValueChanged* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;

    // Money: total score less what the bought upgrades cost.
    s32 getMoney() const;

    void refreshGeneralItem(s32 item, BaseNode* panel, bool withPreview);
    bool refreshBuildingPanels(GShopButton* button, BaseNode* panel1, BaseNode* panel2, bool reloadPreviews,
                               bool markerMode);
    void refreshBuildingTab(BaseNode* tab, ButtonNode* tabButton, bool selectFirstAvailable, bool markerMode,
                            bool full);
    void refreshServiceItem(s32 item, BaseNode* panel1, BaseNode* panel2, bool withPreviews);
    void refreshAll();
    void updateGeneralListMarkers(s32 topItem, bool animateSelected);
    void updateServiceListMarkers(s32 topItem, bool animateSelected);
    void updatePagingButtons(ListNode* list, bool disableBoth);
    void setListHittable(ListNode* list, s32 first, bool value);

    bool hasNewGeneral() const;
    bool hasNewCommercial() const;
    bool hasNewDecoration() const;
    bool hasNewService() const;

    // The purchase of the upgrade of a buy button.
    void buy(GShopButton* button);
    void leave();

    s32 getActiveTab() const;
    const core::array<NameId>& getGeneralUpgrades() const { return generalUpgrades; }
    const core::array<FeatureEntry>& getServiceEntries() const { return serviceEntries; }
    const GNotMarkedUpgrades& getNotMarked() const { return notMarked; }
    GShopButton* getSelectedBuildingButton() const { return selectedBuilding; }
    GTutorialController* getTutorial() const { return tutorial.get(); }
    ListNode* getGeneralList() const { return generalList; }
    ListNode* getServiceList() const { return serviceList; }
    // The clocks of the previews in the "Upgrade1" and "Upgrade2" panels,
    // running only while the pointer is over the panel; null while the
    // game has no scene host.
    TimerManager* getPreviewTimer(u32 index) const { return index < 2 ? previewTimers[index] : nullptr; }

private:
    void bindChildren();
    void setRankText();
    void showMoney();
    void fillPanel(BaseNode* panel, GShopButton* buyButton, const GUpgrade& upgrade);
    // timer: the preview timer the preview runs on (NO_PREVIEW_TIMER: the
    // shop's own clock).
    static constexpr u32 NO_PREVIEW_TIMER = 2;
    BaseNode* loadPreview(BaseNode* panel, NameId name, u32 timer);
    void setTabMarkersOnEntry();
    void playTabStates(BaseNode* active);
    void hideTabMarker(BaseNode* marker, bool& shown, bool stillNew);
    void clearBuildingMarker(GShopButton* button);
    void clearListItemMarker(ListNode* list, s32 item);
    void writeNotMarked();
    void startTutorial(const wchar_t* file, const char* flag);
    void destroyTutorial();
    void changeNumbers(const char* key, s32 delta);
    void createPreviewTimers();
    void releasePreviewTimers();
    GShopPurchases purchases() const;
    bool isBoughtName(NameId name) const;
    bool isReachable(const GUpgrade* upgrade) const;

    ISceneHost* previewHost = nullptr;
    TimerManager* previewTimers[2] = {};
    RefPtr<GTutorialController> tutorial;
    core::stringc shopTutorialFlag;
    core::stringc mapTutorialFlag;
    BaseNode* innerScene = nullptr;
    ButtonNode* generalButton = nullptr;
    ButtonNode* commercialButton = nullptr;
    ButtonNode* decorationButton = nullptr;
    ButtonNode* serviceButton = nullptr;
    TabSceneNode* tabScene = nullptr;
    BaseNode* tabs[4] = {};
    TextNode* scoreText = nullptr;
    TextNode* rankText = nullptr;
    GShopButton* selectedBuilding = nullptr;
    GShopButton* previewedBuilding = nullptr;
    ListNode* generalList = nullptr;
    BaseNode* generalPanel = nullptr;
    ListNode* serviceList = nullptr;
    BaseNode* servicePanel1 = nullptr;
    BaseNode* servicePanel2 = nullptr;
    s32 previewedGeneral = -1;
    s32 previewedService = -1;
    core::array<NameId> generalUpgrades;
    core::array<NameId> commercialUpgrades;
    core::array<NameId> decorationUpgrades;
    core::array<FeatureEntry> serviceEntries;
    GNotMarkedUpgrades notMarked;
    bool serviceMarkerChecked = false;
    bool generalShown = true;
    bool serviceShown = true;
    bool commercialShown = true;
    bool decorationShown = true;
    BaseNode* generalMarker = nullptr;
    BaseNode* serviceMarker = nullptr;
    BaseNode* commercialMarker = nullptr;
    BaseNode* decorationMarker = nullptr;
    // The bought names of the current refresh.
    core::array<NameId> bought;
};

} // namespace game
