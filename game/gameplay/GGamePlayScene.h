#pragma once
// GGamePlayScene: the screen of a running level ("scenes/GamePlayScene.vscn").
// Under its child "Scene" lie the running level (the level scene manager,
// inserted as that node's first child while the screen is shown) and
// "GameMenu": the upper HUD, the action panel "ActionsTabScene" with its
// twelve pages, the tooltips and the feature-effect cursor. The screen
// starts the level, keeps the nodes its panels write, turns the level's
// game events into screen updates, turns the player's presses into the
// level's actions, saves the running level and records its end in the
// profile, and opens the windows over the level (in-game menu, help,
// objectives, achievements, level completed).
//
// The class is one screen spread over several sources:
//   GGamePlayScene.cpp          binding, game events, level start, switches,
//                               timed update, the tutorial's hooks
//   GGamePlayCommands.cpp       buttons, list items and keys
//   GGamePlaySave.cpp           the level end, achievements, the save file
//   GGamePlayHud.cpp            HUD texts, goals, level information
//   GGamePlayBuildMenu.cpp      build lists, category buttons, markers
//   GGamePlayInfo.cpp           building information and info tooltips
//   GGamePlayPanels.cpp         building, trade and unique-upgrade panels
//   GGamePlayHover.cpp          hover hints, previews and tooltips
// Missing named children leave their fields null, and whatever needs one
// is skipped. Class name "GGamePlayScene", type id 2022.

#include "game/gameplay/IGameplayScreen.h"
#include "game/ui/GBaseSceneNode.h"

#include "engine/core/ReferenceCounted.h"

#include <functional>

namespace engine {
class BaseProgressBarNode;
class DurableWriteFile;
class IReadFile;
class XmlReader;
class XmlWriter;
class CheckBoxNode;
class ControlNode;
class ListNode;
class TabSceneNode;
class TextNode;
}

namespace game {

class GBuildingDescription;
class GBuildingNode;
class GBuildingsConfiguration;
class GLevelUpgradeState;
class GCounterTextNode;
class GDeliveryOffer;
class GEllipseSectorNode;
class GFeatureEffectEvent;
class GGameLevelScene;
class GTutorialController;
class GUniqUpgradeDescription;
class GUpgrade;

class GGamePlayScene : public NodeClass<GGamePlayScene, GBaseSceneNode>, public IGameplayScreen {
public:
    static constexpr u32 TYPE_ID = GCI_GAME_PLAY_SCENE;
    static constexpr char CLASS_NAME[] = "GGamePlayScene";
    static constexpr u32 UPDATE_INTERVAL_MS = 20;

    GGamePlayScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GGamePlayScene() override;

    static const EventMap& getEventMap();

    // ---- Screen, game events (GGamePlayScene.cpp) ----------------------------------
    void onLoaded() override;
    bool onEvent(CEvent* event) override;
    bool onTabChanging(CEvent* event) override;
    bool onNodeUnfocused(CEventNodeUnfocused* event) override;

    bool onObjectivesMet(CEvent* event);
    bool onNewDay(CEvent* event);
    bool onBuildingChanged(CEvent* event);
    bool onUnusedGameEvent(CEvent* event);
    bool refreshHud(CEvent* event = nullptr);
    bool onFeatureEffect(CEvent* event);
    bool onInstantMaterialsDelivery(CEvent* event);
    bool onBuildingCompleted(CEvent* event);
    bool onFeatureIncome(CEvent* event);
    bool onTaskEnded(CEvent* event);

    void refreshActiveTabPanel();
    // Kind 0 hotels, 1 factories, 2 joys, 3 decors.
    void refreshBuildList(s32 kind);
    // Unhooks and ends the tutorial; answers the controller it dropped.
    RefPtr<GTutorialController> dropTutorial();
    void playMoneyBurst(GBuildingNode* building);
    // Plays or keeps the feature-effect cursor's state.
    void applyFeatureEffect(bool show, NameId state);

    GGameLevelScene* getLevel() const { return level.get(); }
    GTutorialController* getTutorial() const { return tutorial.get(); }
    // "GameMusicSetting" and the level's SettingIndex, once the screen was
    // entered with a level.
    NameId getMusicCue() const override { return musicCue; }
    BaseNode* getTipWindow() const { return tipWindow; }
    s32 getReturnKind() const { return returnKind; }
    bool isActive() const { return active; }

    // ---- Level start, switches, timed update (GGamePlayScene.cpp) -------------------
    // The level's folder ends in a separator.
    bool startLevel(const core::stringw& levelFolder, GGameLevelScene* newLevel);
    bool onSceneChanging(CEventSceneSwitchStarted* event) override;
    bool onSceneChanged(CEventSceneSwitchFinished* event) override;
    bool onWindowActivated(CEventSystemFlowWindowActivated* event) override;
    bool onApplicationClose(CEventSystemFlowDestroyed* event) override;
    bool update(u32 elapsedMs) override;

    // ---- Commands (GGamePlayCommands.cpp) ------------------------------------------
    bool onNodePressed(CEventNodePressed* event) override;
    bool onListItemPressed(CEvent* event) override;
    bool onKeyUp(CEventInputKeyUp* event) override;
    // commands: begin
    void hideCostTooltipsOnCommand();
    // The building-changed handler on the building, as after a selection.
    void refreshSelectionOnCommand(GBuildingNode* building);
    void setActionTabOnCommand(s32 index);
    // The goals window over the level; whether it opened.
    bool openGoalsWindow();
    // What the commands and the level end look up in the content: the
    // scene files they open, the cues they play, the buttons of the
    // screen's command bar (outside the action panel) and the child of a
    // building's look that a build hides.
    struct ContentNames {
        core::array<core::stringw> sceneFiles;
        core::array<NameId> cues;
        core::array<NameId> commandBarButtons;
        core::array<NameId> buildingChildren;
    };
    static ContentNames getCommandContentNames();
    // commands: end

    // ---- Level end and the save file (GGamePlaySave.cpp) ----------------------------
    bool finishLevel(bool developer);
    bool openLevelCompleted();
    bool showNextAchievement();
    bool checkMoneyAchievements();
    bool saveGame();
    bool loadGame();
    bool isJustBought(NameId upgrade) const;
    void removeJustBought(NameId upgrade);
    // save: begin
    // Where the save is written first; tests give a file that fails.
    using SaveFileFactory = std::function<DurableWriteFile*(const core::stringw& name)>;
    void setSaveFileFactory(SaveFileFactory factory) { saveFileFactory = std::move(factory); }
    const core::array<s32>& getPendingAchievements() const { return pendingAchievements; }
    // The save file's text: the header, <SaveData Level="..."> with the
    // tutorial's hint and the level's <GameProgress>.
    static void writeSaveData(XmlWriter* writer, s32 levelIndex, const GTutorialController* tutorial,
                              const GGameLevelScene* level);
    // Whether the reader holds a whole save of the level index: a
    // <SaveData> of that index with one <GameProgress>, closed, and no
    // damage in the XML. The reader is read to its end.
    static bool isCompleteSave(XmlReader* reader, s32 levelIndex);
    // Reads a save that isCompleteSave accepted into the level; the
    // tutorial's hint index when the save has one.
    static void restoreSave(XmlReader* reader, GGameLevelScene* level, s32& tutorialHint);
    // Writes size bytes of the source to a new durable file of the path;
    // whether all of it reached the disk (a failed file is removed).
    bool writeDurably(IReadFile* source, s32 size, const core::stringw& path);
    // save: end

    // ---- HUD (GGamePlayHud.cpp) -----------------------------------------------------
    void refreshMoneyAndResources();
    void refreshMaterialsDeliveryProgress();
    void refreshWorkersDeliveryProgress();
    void refreshRating();
    void refreshGoals();
    f32 layoutGoalList(core::array<CheckBoxNode*>& checkBoxes, bool withProgress);
    void refreshGoalsBackground();
    void refreshLevelInfoPanel();
    // hud: begin
    // hud: end

    // ---- Build menu (GGamePlayBuildMenu.cpp) ---------------------------------------
    void refreshCategoryButtons();
    void fillHotelsBuildList();
    void fillJoysBuildList();
    void fillDecorsBuildList();
    void fillFactoriesBuildList();
    void refreshEmptyPlotPanel();
    void refreshCategoryNewMarker(ControlNode* button, const NameId* table, u32 count);
    // An invalid name acknowledges the button's marker.
    void refreshNewMarker(BaseNode* button, NameId upgrade);
    // build menu: begin
    // build menu: end

    // ---- Building information and info tooltips (GGamePlayInfo.cpp) ----------------
    void fillBuildingInfo(BaseNode* infoNode, const GBuildingDescription* description, GBuildingNode* building,
                          bool longForm);
    void clearInfoHighlights(BaseNode* infoNode);
    void showBuildingInfoTooltip(const GBuildingDescription* description, GBuildingNode* building);
    // A rating of 0 asks for none.
    void showCostTooltip(const core::vector3df& position, const core::stringw& name, s32 materials, s32 workers,
                         s32 rating);
    void showMoneyTooltip(const core::vector3df& position, const core::stringw& name, bool check, s32 money);
    void showWorkersTooltip(const core::vector3df& position, const core::stringw& name, s32 workers);
    void showFeatureTooltip(const core::vector3df& position, const core::stringw& name, s32 money);
    // info: begin
    // The building tooltip keeps within these x positions.
    static constexpr f32 BuildingTooltipMinX = 38.f;
    static constexpr f32 BuildingTooltipMaxX = 846.f;
    // info: end

    // ---- Building, trade and unique-upgrade panels (GGamePlayPanels.cpp) ------------
    void refreshBuildingPanel();
    void getInProgressTexts(GBuildingNode* building, core::stringw& title, core::stringw& hint);
    void refreshHotelButtons(GBuildingNode* building, BaseNode* group);
    void refreshFeatureBuildingButtons(GBuildingNode* building, BaseNode* group);
    void refreshServiceButton(GBuildingNode* building, BaseNode* group);
    void setFeatureFillIndicator(ControlNode* button, f32 fraction);
    void setShownAndEnabled(BaseNode* node, bool flag);
    void setTemplateByName(ControlNode* control, const char* name);
    void refreshBuyPanel();
    void refreshOfferPanel();
    void fillMaterialsOffers();
    void fillWorkersOffers();
    void refreshMaterialsTab();
    void refreshWorkersTab();
    void refreshUniqUpgradesPanel();
    bool canApplyUniqUpgrade(GBuildingNode* building, const GUniqUpgradeDescription* upgrade) const;
    // panels: begin
    // panels: end

    // ---- Hover hints, previews and tooltips (GGamePlayHover.cpp) --------------------
    bool onNodeHovered(CEventNodeHovered* event) override;
    bool onNodeUnhovered(CEventNodeUnhovered* event) override;
    bool onListItemHovered(CEvent* event) override;
    bool onListItemUnhovered(CEvent* event) override;
    void showFeatureEffectPreview(GBuildingNode* building, GBuildingNode* hovered);
    void showEmptyPlotHint(BaseNode* node);
    void showBuyTabHint(BaseNode* node);
    void showOfferTabHint(BaseNode* node);
    void showBuildingTabHint(BaseNode* node);
    void showUniqUpgradesTabHint(BaseNode* node, const GUniqUpgradeDescription* upgrade);
    // No offer: the tab's own text.
    void showMaterialsTabHint(const GDeliveryOffer* offer, bool canBuy = false);
    void showWorkersTabHint(const GDeliveryOffer* offer, bool canBuy = false);
    void showBuildListHint(s32 kind, BaseNode* tab, const GBuildingDescription* description, GBuildingNode* building);
    // hover: begin
    // The plot and description a preview shows (null, null: none), held
    // while remembered.
    void rememberPreview(GBuildingNode* building, const GBuildingDescription* description);
    void rememberUpgradePreview(const GBuildingDescription* description);
    // Drops every preview the hover remembers (a new level starts).
    void forgetHoverPreview();
    // The feature-effect cursor's state for a hovered building while the
    // selected one may have a click feature waiting; show tells whether the
    // cursor is visible.
    NameId featureEffectPreviewState(GBuildingNode* building, GBuildingNode* hovered, bool& show) const;
    void showAllBuildListHints(GBuildingNode* building);
    core::stringw featureHint(GBuildingNode* building, s32 index) const;
    void previewPlot(GBuildingNode* plot, BaseNode* previous);
    // hover: end

protected:
    // ---- Fields (the screen's own node tree; plain pointers, null when missing) -----
    core::array<s32> pendingAchievements;
    bool levelEndRequested = false;
    // The goals were met while another window lay over the screen; the level
    // ends when the screen is the current scene again.
    bool levelEndDeferred = false;

    // HUD nodes.
    BaseNode* gameMenu = nullptr;
    BaseNode* moneyNode = nullptr;
    GCounterTextNode* moneyCounter = nullptr;
    TextNode* bankMoneyText = nullptr;
    TextNode* incomeText = nullptr;
    BaseProgressBarNode* dayProgressBar = nullptr;
    BaseNode* ratingNode = nullptr;
    TextNode* ratingText = nullptr;
    TextNode* guestsText = nullptr;
    core::array<BaseNode*> ratingStars;
    BaseNode* timeNode = nullptr;
    GEllipseSectorNode* goldSector = nullptr;
    GEllipseSectorNode* silverSector = nullptr;
    TextNode* timeText = nullptr;
    TextNode* targetTimeText = nullptr;
    BaseNode* clockHand = nullptr;
    core::array<CheckBoxNode*> goalCheckBoxes;
    core::array<CheckBoxNode*> levelGoals;

    // Action panel nodes.
    TabSceneNode* actionsTabScene = nullptr;
    BaseNode* tab1 = nullptr;
    ListNode* hotelsList = nullptr;
    BaseNode* tab3 = nullptr;
    ListNode* joysList = nullptr;
    BaseNode* tab4 = nullptr;
    ListNode* decorsList = nullptr;
    BaseNode* tab2 = nullptr;
    ListNode* factoriesList = nullptr;
    BaseNode* tab8 = nullptr;
    BaseNode* tab9 = nullptr;
    BaseNode* tab10 = nullptr;
    BaseNode* tab11 = nullptr;
    TextNode* materialsAmountText = nullptr;
    BaseNode* materialsChip = nullptr;
    TextNode* materialsChipText = nullptr;
    BaseProgressBarNode* materialsProgress = nullptr;
    TextNode* workersAmountText = nullptr;
    TextNode* workersChipText = nullptr;
    BaseProgressBarNode* workersProgress = nullptr;
    BaseNode* tab7 = nullptr;
    ControlNode* tab7Progress = nullptr;
    TextNode* tab7ProgressHint = nullptr;
    TextNode* tab7Hint = nullptr;
    BaseNode* tab12 = nullptr;
    TextNode* tab12Hint = nullptr;
    BaseNode* tab5 = nullptr;
    BaseNode* tab5Progress = nullptr;
    BaseNode* tab5Buttons = nullptr;
    TextNode* tab5Hint = nullptr;
    BaseNode* tab6 = nullptr;
    BaseNode* tab6Progress = nullptr;
    BaseNode* tab6Buttons = nullptr;
    TextNode* tab6Hint = nullptr;

    // Tooltip nodes and the feature-effect cursor.
    BaseNode* materialsWorkersTooltip = nullptr;
    BaseNode* materialsWorkersRatingTooltip = nullptr;
    BaseNode* workersInfoNode = nullptr;
    BaseNode* moneyInfoNode = nullptr;
    BaseNode* featureInfoNode = nullptr;
    BaseNode* featureInfoNodeWithMoney = nullptr;
    BaseNode* featureCursor = nullptr;

    // The arguments of the open tooltip, to show it again on a refresh.
    core::stringw tooltipName;
    s32 tooltipMaterials = 0;
    s32 tooltipWorkersOrCheck = 0;
    s32 tooltipRating = 0;
    s32 tooltipMoney = 0;

    s32 hoveredFeatureSlot = -1;

    BaseNode* incomeGuestsInfoNode = nullptr;
    BaseNode* guestsInfoNode = nullptr;

    GBuildingNode* previewBuilding = nullptr;
    const GBuildingDescription* previewDescription = nullptr;
    const GBuildingDescription* previewUpgradeDescription = nullptr;

    RefPtr<GGameLevelScene> level;
    RefPtr<GTutorialController> tutorial;
    BaseNode* tipWindow = nullptr;
    s32 tipCountdown = 0;
    core::array<core::stringw> shownTips;
    bool objectivesShown = false;
    bool tutorialStarted = false;
    NameId musicCue;
    bool musicStarted = false;
    bool almostEndPlaying = false;
    bool active = false;
    // What the next timed update does after a switch: 0 nothing, 1 entered
    // anew, 2 the objectives closed, 3 an achievement pop-up closed.
    s32 returnKind = 0;
    s32 tutorialStartIndex = 0;
    bool gameLoaded = false;
    f32 lowBallDivisor = 2.0f;
    // 0 none, 1 income, 2 guests, 3 rating.
    s32 hoveredUniqUpgradeSlot = 0;

    // Fields of one area that only its own source uses.
    // fields commands: begin
    // fields commands: end
    // fields save: begin
    SaveFileFactory saveFileFactory;
    // fields save: end
    // fields hud: begin
    // fields hud: end
    // fields build menu: begin
    // fields build menu: end
    // fields info: begin
    // fields info: end
    // fields panels: begin
    // fields panels: end
    // fields hover: begin
    RefPtr<GBuildingNode> previewBuildingHold;
    RefPtr<GBuildingDescription> previewDescriptionHold;
    RefPtr<GBuildingDescription> previewUpgradeHold;
    // fields hover: end

private:
    void bindChildren();
    // The level's start: the screen's state of a previous level let go.
    void forgetPreviousLevel();
    void createTutorial(const core::stringw& levelFolder);
    void createTipWindow(BaseNode* scene);
    void filterCatalogue(GBuildingsConfiguration* catalogue, const GLevelUpgradeState& upgrades) const;
    void setUpMedalDial();
    void updateClock();
    void updateLevelTips(s32 elapsedMs);
    void moveFeatureCursor();
    void setLevelTimersEnabled(bool enabled);
    void pauseLevelSounds(bool paused);
    void openMenuOnFocusLoss();

    // The switch into the screen now running came from the loading screen.
    bool enteringFromLoading = false;
};

} // namespace game
