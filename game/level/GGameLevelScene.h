#pragma once
// GGameLevelScene: the running level. The scene node that holds the
// district's building places (the children of its "Buildings" child, in
// order) and owns the level's clock, money, materials, workers, deliveries,
// daily income, running tasks, money letters and actions history.
//
// The gameplay screen finds it in its scene and sets it up in this order:
// catalogue, configuration, upgrade state, paths, paused flag (and a task
// factory); for a resumed level it then reads the saved <GameProgress>.
// The level ticks every 20 ms on its scene manager's timer manager from the
// moment it is the entered scene until it is left; a pause stops
// everything but the traffic, a completed level stops for good (but for
// the traffic too). The traffic is made from the paths' "NeutralCar" roads
// when the paths are set, and the task vehicles register with it.
//
// Actions check their own rules whatever the panels enabled: a refused
// action returns false and changes nothing (a refused low-ball offer ends
// the sale, as the seller said no). Values from the files that would stop
// the level (a day of no length, a divider or delivery factor of 0 or
// less) are logged once and replaced by their defaults.
//
// Class name "GGameLevelScene", type id 2040. Main thread only. The
// catalogue, configuration, upgrade state, paths and places are held; the
// task factory and sound manager are lent.

#include "game/level/GBuildingNode.h"
#include "game/level/IBuildingLevel.h"
#include "game/level/GLevelGameTasks.h"
#include "game/level/GNeutralCarSpawner.h"
#include "game/level/IGameTaskLevel.h"
#include "game/level/ILevelTasks.h"
#include "game/nodes/GAmbientPathMovers.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelModifiers.h"
#include "game/simulation/IGameLevel.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/ControlEvents.h"
#include "engine/scene/SceneNode.h"

namespace engine {
class XmlReader;
class XmlWriter;
}

namespace game {

class GDeliveryOffer;
class GLevelConfiguration;
class GLevelPaths;
class GLevelUpgradeState;
class GPathMovableNode;
class GWeatherParticlesNode;

class GGameLevelScene : public NodeClass<GGameLevelScene, SceneNode>,
                        public IUpdatable,
                        public IBuildingLevel,
                        public IGameLevel,
                        public IGameTaskLevel,
                        public ILevelPathsOwner,
                        public ITrafficLevel {
public:
    static constexpr u32 TYPE_ID = GCI_GAME_LEVEL_SCENE;
    static constexpr char CLASS_NAME[] = "GGameLevelScene";
    static constexpr u32 UPDATE_INTERVAL_MS = 20;
    static constexpr f32 INSTANT_UPGRADE_EFFECT_MS = 2200.f;

    GGameLevelScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GGameLevelScene() override;

    void onLoaded() override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    static const EventMap& getEventMap();

    // ---- Set-up ---------------------------------------------------------------------
    void setBuildingsConfiguration(GBuildingsConfiguration* catalogue);
    void setLevelConfiguration(GLevelConfiguration* configuration);
    void setLevelUpgradeState(GLevelUpgradeState* upgrades);
    void setLevelPaths(GLevelPaths* paths);
    void setPaused(bool value) { paused = value; }
    // The game tasks unless another factory is given (null: the own again).
    void setTaskFactory(ILevelTaskFactory* factory) { taskFactory = factory ? factory : &gameTasks; }
    void setSoundManager(SoundManager* manager) { soundManager = manager; }

    // ---- The tick -------------------------------------------------------------------
    bool update(u32 elapsedMs) override;

    // ---- Statistics and completion ----------------------------------------------------
    // The modifiers, every place's neighbour effects and badges, then the
    // statistics. A place's effects are computed again only where what they
    // come from changed since the last pass: its own inputs, or a place whose
    // serve area reached it before or reaches it now changed how it stands
    // as a neighbour. Changed modifiers, a changed list of places or rules
    // that every neighbour takes part in compute every place.
    void recalculate();
    // Every place computed at every pass (for the checks that compare both).
    void setFullRecalculation(bool everyPlace) { fullRecalculation = everyPlace; }
    void checkCompletion();
    static bool matchesRequest(const GBuildingNode* building, const core::array<NameId>& types,
                               const core::array<NameId>& places);

    // ---- Tests of the panels -------------------------------------------------------------
    bool canBuild(const GBuildingDescription* target) const;
    bool canBuildUniqUpgrade(const GUniqUpgradeDescription* upgrade) const;
    bool canBuy(const GBuildingNode* building, f32 divisor) const;

    // ---- Actions: true when done, false (nothing changed) when refused ---------------------
    bool buildBuilding(GBuildingNode* building, const GBuildingDescription* target);
    bool upgradeBuilding(GBuildingNode* building, bool second);
    bool instantUpgradeBuilding(GBuildingNode* building);
    bool buildUniqUpgrade(GBuildingNode* building, NameId upgradeType);
    bool repairBuilding(GBuildingNode* building);
    bool cleanBuilding(GBuildingNode* building);
    bool restoreBuilding(GBuildingNode* building);
    bool destroyBuilding(GBuildingNode* building);
    bool sellBuilding(GBuildingNode* building);
    bool acceptBuyRequest(GBuildingNode* building);
    bool buyBuilding(GBuildingNode* building);
    bool lowBallBuilding(GBuildingNode* building, f32 divisor);
    bool activateFeature(GBuildingNode* building, s32 index);
    bool buyMaterials(const GDeliveryOffer* offer);
    bool buyWorkers(const GDeliveryOffer* offer);
    void startInstantMaterialsDelivery(f32 amount, f32 timeMs);

    // ---- Saved progress ------------------------------------------------------------------
    void saveProgress(XmlWriter* writer) const;
    // The reader stands just after the opening <GameProgress>.
    void loadProgress(XmlReader* reader);

    // ---- Events in ---------------------------------------------------------------------------
    virtual bool onActivated(CEventSceneSwitchStarted* event);
    virtual bool onNodePressedPreview(CEventNodePressedPreview* event);
    virtual bool onNodePressed(CEventNodePressed* event);
    virtual bool onNodeHovered(CEventNodeHovered* event);
    virtual bool onNodeUnhovered(CEventNodeUnhovered* event);
    virtual bool onNodeFocused(CEventNodeFocused* event);
    virtual bool onNodeUnfocused(CEventNodeUnfocused* event);
    bool onBuildingCompleted(GBuildingCompletedEvent* event);
    bool onRepairFinished(GRepairFinishedEvent* event);
    bool onCleaningFinished(GCleaningFinishedEvent* event);
    bool onFeatureRecharged(GFeatureRechargedEvent* event);
    bool onFeatureIncome(GFeatureIncomeEvent* event);
    bool onFeatureFinished(GFeatureFinishedEvent* event);
    bool onDestroyFinished(GDestroyFinishedEvent* event);
    bool onTaskEnded(GTaskEndedEvent* event);
    bool onSellRequest(GSellBuildingRequestEvent* event);
    bool onBrokenRequest(GBrokenBuildingRequestEvent* event);
    bool onDirtyRequest(GDirtyBuildingRequestEvent* event);
    bool onSteakHouseRequest(GSteakHouseRequestEvent* event);
    bool onMoneyLetterRequest(GMoneyLetterRequestEvent* event);
    bool onPauseRequest(GPauseRequestEvent* event);
    bool onBuildingExistsQuery(GBuildingExistsQueryEvent* event);
    bool onWeatherRequest(GWeatherRequestEvent* event);
    bool onUniqUpgradeCompleted(GUniqUpgradeCompletedEvent* event);

    // ---- Queries -------------------------------------------------------------------------------
    GBuildingNode* getSelectedBuilding() const override;
    s32 countBuildings(NameId name) const;
    s32 getRatingLevel() const;
    void highlightBuildingsOfType(s32 type, bool on);
    void highlightBuildingsNamed(const core::stringc& displayName, bool on);
    const s32* getPlacesArea() const { return placesArea; }
    bool isCompleted() const { return completed; }
    const core::stringw& getCompletionHint() const { return completionHint; }
    f32 getPlayTime() const { return playTime; }
    f32 getTimeOfDay() const { return timeOfDay; }
    f32 getMaterials() const { return materials; }
    s32 getFreeWorkers() const { return freeWorkers; }
    f32 getTotalIncome() const { return totalIncome; }
    s32 getTotalGuests() const { return totalGuests; }
    f32 getMaterialsDeliveryLeft() const { return materialsDeliveryLeft; }
    f32 getMaterialsDeliveryTime() const { return materialsDeliveryTime; }
    f32 getInstantDeliveryLeft() const { return instantDeliveryLeft; }
    f32 getWorkersDeliveryLeft() const { return workersDeliveryLeft; }
    f32 getWorkersDeliveryTime() const { return workersDeliveryTime; }
    // What the running deliveries bring.
    f32 getMaterialsOnTheirWay() const { return materialsAmount; }
    s32 getWorkersOnTheirWay() const { return workersAmount; }
    GLevelUpgradeState* getLevelUpgradeState() const { return upgradeState.get(); }
    f32 getUpgradeEffectLeft() const { return upgradeEffectLeft; }
    u32 getTaskCount() const { return tasks.size(); }
    ILevelTask* getTask(u32 index) const { return index < tasks.size() ? tasks[index].get() : nullptr; }
    u32 getMoneyLetterCount() const { return letters.size(); }
    GMoneyLetter* getMoneyLetter(u32 index) const { return index < letters.size() ? letters[index].get() : nullptr; }
    GBuildingsConfiguration* getBuildingsConfiguration() const { return catalogue.get(); }
    GLevelConfiguration* getLevelConfiguration() const override { return configuration.get(); }
    BaseNode* getCargoLayer() const { return cargoLayer; }
    // The place of that node name, or null.
    GBuildingNode* findPlace(NameId name) const;
    void setMoney(f32 value) { money = value; }
    // The gameplay screen's developer keys add materials and workers.
    void setMaterials(f32 value) { materials = value < 0.f ? 0.f : value; }
    void setFreeWorkers(s32 value) { freeWorkers = value < 0 ? 0 : value; }

    // Results of a finished level, written and read by the screens.
    f32 scoreGained = 0.f;
    f32 ratingGained = 0.f;
    s32 medal = 0;

    // ---- IGameLevel ----------------------------------------------------------------------------
    f32 getMoney() const override { return money; }
    f32 getDailyIncome() const override { return dailyIncome; }
    s32 getHiredWorkers() const override { return hiredWorkers; }
    s32 getGuests() const override { return guests; }
    f32 getRating() const override { return rating; }
    u32 getPlaceCount() const override { return places.size(); }
    const IBuildingPlace* getPlace(u32 index) const override { return getBuilding(index); }
    const core::array<GActionsHistoryEntry>& getActionsHistory() const override { return history; }

    // ---- IBuildingLevel ------------------------------------------------------------------------
    u32 getBuildingCount() const override { return places.size(); }
    GBuildingNode* getBuilding(u32 index) const override
    {
        return index < places.size() ? places[index].get() : nullptr;
    }
    GBuildingNode* getOccupyingBuilding() const override { return hasOccupyingBuilding ? occupyingBuilding : nullptr; }
    bool isPaused() const override { return paused; }
    EventReceiver* getEventReceiver() override { return this; }
    SoundManager* getSoundManager() const override { return soundManager; }
    void addMoneyLetter(GMoneyLetter* letter) override;

    // ---- IGameTaskLevel ---------------------------------------------------------------------------
    f32 getBuildTimeFactor() const override;
    s32 getSettingIndex() const override;
    RandomGenerator* getRandomGenerator() const override;
    // Held while they drive; the traffic gets them once the level has one.
    void addMovingCar(GPathMovableNode* vehicle) override;
    void removeMovingCar(GPathMovableNode* vehicle) override;
    void postGameEvent(CEvent* event) override;
    u32 getMovingCarCount() const { return movingCars.size(); }
    GWeatherParticlesNode* getRain() const { return rain.get(); }
    s32 getRainLeft() const { return rainLeft; }

    // ---- ILevelPathsOwner ----------------------------------------------------------------------
    GLevelPaths* getLevelPaths() const override { return levelPaths.get(); }

    // ---- ITrafficLevel (getPlaceCount above) ----------------------------------------------------
    bool isPlaceWorking(u32 index) const override;
    void playSoundCue(NameId cue) override { playCue(cue); }
    // The background traffic, or null before the paths are set.
    GNeutralCarSpawner* getTraffic() const { return traffic.get(); }

private:
    // Pays for an offered delivery unless one of its kind runs; starts it.
    bool payForDelivery(const GDeliveryOffer* offer, f32 priceFactor, f32& time, f32& left);
    // The rule values the tick and the recomputation divide or multiply by,
    // with a value that would stop the level replaced (logged once each).
    s32 dayLengthSeconds();
    f32 checkedFactor(f32 value, const char* key, bool& logged);
    void addHistory(s32 code, const GBuildingNode* building, NameId buildingName = NameId());
    void postStats();
    void postEvent(CEvent* event);
    void playCue(NameId cue);
    GLevelPath* routeOf(const GBuildingNode* building) const;
    TemplateCollectionNode* templates() const;
    ILevelTask* startTask(const GLevelTaskOrder& order);
    GLevelTaskOrder orderFor(ELevelTaskKind kind, GBuildingNode* building) const;
    bool isCounted(const GBuildingNode* building) const;
    bool isIdle(const GBuildingNode* building) const;
    bool isPlace(const GBuildingNode* building) const;
    bool startServiceWork(GBuildingNode* building, s32 needed, ELevelTaskKind kind, bool buildCosts);
    void finishUpgradeEffect();
    void startRequests();
    void removeLetterAt(u32 index, NameId state);
    BaseNode* letterNode(const GMoneyLetter* letter) const;
    // The building when it is one of the places, else null.
    GBuildingNode* placeOf(GBuildingNode* building) const { return isPlace(building) ? building : nullptr; }
    void readProps(XmlReader* reader);
    void readBuildings(XmlReader* reader);
    void readLetters(XmlReader* reader);
    void readHistory(XmlReader* reader);
    void clearStore();

    core::array<RefPtr<GMoneyLetter>> letters;
    core::array<GBuildingNode*> coveredPlaces;
    bool hasOccupyingBuilding = false;
    GBuildingNode* occupyingBuilding = nullptr;
    ControlNode* buildingsLayer = nullptr;
    core::array<RefPtr<GBuildingNode>> places;
    // recalculate's views of the places, kept for their room.
    core::array<GBuildingNode::NeighbourView> neighbourViews;
    // The last pass's record: the views and the places' own inputs it
    // computed from, the modifiers' bytes it ran with, and which places
    // each view reached (a row of bits per place); recordedInputs hold the
    // descriptions the recorded views show.
    core::array<GBuildingNode::NeighbourView> recordedViews;
    core::array<GBuildingNode::EffectInputs> recordedInputs;
    GBuildingNode::EffectInputs scratchInputs;
    core::array<u32> reachedPlaces;
    core::array<u8> placesToCompute;
    unsigned char recordedModifiers[sizeof(GModifierAccumulator)] = {};
    bool recorded = false;
    bool fullRecalculation = false;
    // The neighbour effects of the places for recalculate; false when every
    // place was computed.
    bool recalculatePlacesReached();
    BaseNode* cargoLayer = nullptr;
    RefPtr<GLevelConfiguration> configuration;
    RefPtr<GBuildingsConfiguration> catalogue;
    RefPtr<GLevelUpgradeState> upgradeState;
    RefPtr<GLevelPaths> levelPaths;
    RefPtr<GNeutralCarSpawner> traffic;
    s32 placesArea[4] = {0, 0, 1024, 768};
    GBuildingNode* selectedBuilding = nullptr;
    GBuildingNode* previousSelection = nullptr;
    bool paused = false;
    bool completed = false;
    core::stringw completionHint;
    f32 playTime = 0.f;
    f32 timeOfDay = 0.f;
    f32 money = 0.f;
    f32 dailyIncome = 0.f;
    f32 totalIncome = 0.f;
    s32 guests = 0;
    s32 totalGuests = 0;
    f32 rating = 0.f;
    f32 materials = 0.f;
    s32 freeWorkers = 0;
    s32 hiredWorkers = 0;
    f32 materialsDeliveryTime = 0.f;
    f32 materialsDeliveryLeft = -1.f;
    f32 instantDeliveryLeft = -1.f;
    f32 materialsAmount = 0.f;
    f32 instantDeliveryAmount = 0.f;
    f32 workersDeliveryTime = 0.f;
    f32 workersDeliveryLeft = -1.f;
    s32 workersAmount = 0;
    f32 upgradeEffectLength = 0.f;
    f32 upgradeEffectLeft = -1.f;
    GBuildingNode* upgradedBuilding = nullptr;
    BaseNode* oldLook = nullptr;
    BaseNode* newLook = nullptr;
    NameId newTemplate;
    core::array<RefPtr<ILevelTask>> tasks;
    GBuildingNode* disableBrokenSource = nullptr;
    GBuildingNode* instantUpgradeSource = nullptr;
    core::array<GActionsHistoryEntry> history;
    core::array<RefPtr<GPathMovableNode>> movingCars;
    RefPtr<GWeatherParticlesNode> rain;
    s32 rainLeft = 0;
    GLevelGameTasks gameTasks{this};
    ILevelTaskFactory* taskFactory = &gameTasks;
    SoundManager* soundManager = nullptr;
    // The ambient clouds and the random requests start once per level.
    bool cloudsStarted = false;
    bool requestsStarted = false;
    bool loggedDayLength = false;
    bool loggedDivider = false;
    bool loggedMaterialsFactor = false;
    bool loggedWorkersFactor = false;
};

} // namespace game
