#pragma once
// GMapScene: the city map between the levels ("scenes/MapNewScene.vscn").
// One location button per level (the GMapLocationButton children of
// "LocationButtons", in level order) spread over five districts; clouds over
// the districts not yet opened ("Clouds": "Clouds7", "Clouds15",
// "Clouds23", "Clouds31" and "HQClouds"); the first-pass animation of a
// level just passed; an info panel beside the location the mouse rests on
// for 500 ms ("HintNode" with "Hint1" to "Hint6", one state per level key
// that places it); the buttons to the main menu ("MenuButton"), the shop
// ("ShopButton", with its new-item marker), the headquarters ("HQButton",
// holding the miniature parts under "Upgrades") and the selected level
// ("PlayButton"); three map tutorials; the district hover areas
// ("SettingsHitAreas", five children, district order).
//
// Each entry rebuilds the whole picture from the active player's profile;
// the map writes only the selection ("LevelIndex", "LevelName"), the
// tutorial flags and, by the developer key U, the highest passed level. A
// "LevelIndex" past the last location is brought back to it and stored.
// The developer keys (U opens the next level, the digits open a comic) act
// only in developer mode. Missing children switch their part off.
//
// The tutorial controller is owned (one reference); node pointers point
// into the scene's own tree. Class name "GMapScene", type id 2017. Main
// thread only.

#include "game/ui/GBaseSceneNode.h"

namespace engine {
class ButtonNode;
class XmlReader;
}

namespace game {

class GMapLocationButton;
class GTutorialController;
class GUpgrade;

class GMapScene : public NodeClass<GMapScene, GBaseSceneNode> {
public:
    static constexpr u32 TYPE_ID = GCI_MAP_SCENE;
    static constexpr char CLASS_NAME[] = "GMapScene";
    static constexpr u32 DISTRICT_COUNT = 5;
    static constexpr s32 HOVER_DELAY_MS = 500;

    // What the info panel of one location shows.
    struct LocationInfo {
        bool passed = false;
        s32 medal = 0;
        // Best time (passed) or the gold time (not passed), ms; -1 for the
        // first three levels.
        s32 timeMs = 0;
        core::array<bool> upgradeBought;
        core::array<GUpgrade*> upgrades;
    };

    GMapScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GMapScene() override;

    void onLoaded() override;
    bool onKeyDown(CEventInputKeyDown* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onNodePressed(CEventNodePressed* event) override;
    bool onNodeHovered(CEventNodeHovered* event) override;
    bool onNodeUnhovered(CEventNodeUnhovered* event) override;
    bool update(u32 elapsedMs) override;
    bool routeToChildren(u32 phase, CEvent* event) override;

    // ---- What each entry runs -----------------------------------------------
    // Reads (and removes) the first pass from the profile, then shows the
    // states.
    void updateLocationStates();
    void applyLocationStates(s32 maxPassed, s32 firstPassed);
    // Shows the markers of district d (-1: none) and the selected one's.
    void highlightDistrict(s32 district, bool hideArrowsOfSelected);
    void trackDistrictHover(const core::vector2df& mouse);
    // The cloud of a district that opens after level threshold - 1.
    static void setCloudState(BaseNode* cloud, s32 threshold, s32 maxPassed, s32 firstPassed);
    void buildLocationInfo();
    // Opens the panel of the location; null hides every panel.
    void showLocationInfo(GMapLocationButton* location);
    void destroyTutorial();

    const core::array<GMapLocationButton*>& getLocations() const { return locations; }
    const core::array<LocationInfo>& getLocationInfos() const { return locationInfos; }
    GMapLocationButton* getSelectedLocation() const { return selectedLocation; }
    GTutorialController* getTutorial() const { return tutorial.get(); }
    const core::stringc& getTutorialFlagKey() const { return tutorialFlagKey; }
    s32 getHQGoldCount() const { return hqGoldCount; }
    bool isDistrictHovered(u32 district) const { return district < DISTRICT_COUNT && districtHovered[district]; }
    s32 getHoverDelay() const { return hoverDelay; }

private:
    void bindChildren();
    void startTutorial(XmlReader* reader, const core::stringc& flagKey);
    void readBoughtHQUpgrades();
    void showBoughtHQParts();
    s32 countGoldMedals() const;
    s32 indexOf(const BaseNode* location) const;

    s32 hoverDelay = 0;
    GMapLocationButton* pendingLocation = nullptr;
    core::array<GMapLocationButton*> locations;
    GMapLocationButton* selectedLocation = nullptr;
    RefPtr<GTutorialController> tutorial;
    core::stringc tutorialFlagKey;
    BaseNode* innerScene = nullptr;
    ButtonNode* shopButton = nullptr;
    BaseNode* hintNode = nullptr;
    BaseNode* hints[6] = {};
    BaseNode* clouds = nullptr;
    core::array<BaseNode*> districtAreas;
    ButtonNode* hqButton = nullptr;
    BaseNode* hqUpgrades = nullptr;
    core::array<NameId> boughtHQParts;
    core::array<BaseNode*> hqPartNodes;
    s32 hqGoldCount = 0;
    // The first pass this visit shows (-10: none).
    s32 shownFirstPassed = -10;
    core::array<LocationInfo> locationInfos;
    // Whether the mouse is over each district's area, for this visit.
    bool districtHovered[DISTRICT_COUNT] = {};
};

} // namespace game
