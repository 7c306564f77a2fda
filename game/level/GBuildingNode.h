#pragma once
// GBuildingNode: one building place of a level's map, whether the place is
// empty, under construction, owned by the player or by somebody else. It
// holds a private copy of the place's building description (and of the one
// before the last change), its building state (EBuildingState) and service
// state (EServiceState), ownership and sale status, its active features and
// unique upgrades, the neighbour effects other buildings' serve areas exert
// on it, and the child nodes that draw its badges.
//
// The level play state owns the list of places (IBuildingLevel), binds each
// place to it and to the level's configuration, starts the tasks that
// change it and sums the places' income, rating and guests. The place
// updates itself every 50 ms on its scene's timer manager: the sale timer,
// the feature timers and the jackpot letters.
//
// Ownership: the descriptions are the node's own copies; the level
// configuration and the state sound are held; the level, the task and the
// badge children (held by the node tree) are lent. Reflected properties:
// the control's plus "IsOwnedByThePlayer" (bool, false) and "LuckinessType"
// (int, 0), applied through their setters. Class name "GBuildingNode", type
// id 2041. It is the shield's host: a shield cloned under it ends itself
// once the place is an empty plot with no work under way. Times are milliseconds, amounts f32, percentages p apply as
// (1 + p x 0.01).
//
// Sections of the implementation: GBuildingNode.cpp (identity, state,
// ownership and sale, timers, saved state), GBuildingEconomyNode.cpp
// (neighbour effects and the numbers), GBuildingFeatures.cpp (features and
// unique upgrades), GBuildingPresentation.cpp (template, badges, serve
// area, sound, input).

#include "game/level/GMoneyLetter.h"
#include "game/nodes/GSelectGridNode.h"
#include "game/nodes/GShieldEffects.h"
#include "game/simulation/GBuildingCodes.h"
#include "game/simulation/GBuildingEconomy.h"
#include "game/simulation/GBuildingsConfiguration.h"
#include "game/simulation/IGameLevel.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/ControlNode.h"

namespace engine {
class Properties;
class SoundCue;
}

namespace game {

class GLevelConfiguration;
class IBuildingLevel;

// One active feature of the current description.
struct GActiveFeatureState {
    s32 state = 0;        // 0 ready, 1 running, 2 recharging
    s32 remaining = 0;    // ms left of the running or recharging phase
    s32 incomePeriod = 0; // ms until the next income payment
    u8 paysIncome = 0;    // the feature pays serve income ("Feature1")
};

// The task that runs on a place, as the place sees it.
class IBuildingTask {
public:
    // 0 to 1.
    virtual f32 getProgress() const = 0;
    virtual void cancel() = 0;
    // What the saved progress keeps of the task ("StTask", "StTaskStr").
    virtual core::stringc getTaskClassName() const = 0;
    virtual core::stringc getSavedString() const = 0;

protected:
    ~IBuildingTask() = default;
};

class GBuildingNode : public NodeClass<GBuildingNode, ControlNode>,
                      public IUpdatable,
                      public IBuildingPlace,
                      public IShieldHost {
public:
    static constexpr u32 TYPE_ID = GCI_BUILDING_NODE;
    static constexpr char CLASS_NAME[] = "GBuildingNode";
    static constexpr u32 UPDATE_INTERVAL_MS = 50;

    GBuildingNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GBuildingNode() override;

    // ---- Node slots -----------------------------------------------------------------
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    bool onStateReached(CEventStateReached* event) override;
    void applyTemplate() override;
    void playPressState() override;
    void playCurrentState() override {}
    void playPressedState() override {}
    void playHoverState() override;
    void playFocusState() override;
    void updateVisualState() override {}
    bool onMouseDown(CEventInputMouseLeftButtonDown* event) override;
    bool onMouseUp(CEventInputMouseLeftButtonUp* event) override;
    static const PropertyTable& getClassPropertyTable();

    // The 50 ms tick; always stays attached.
    bool update(u32 elapsedMs) override;

    // ---- IBuildingPlace ---------------------------------------------------------------
    NameId getPlaceName() const override { return getName(); }
    bool isVisibleAndEnabled() const override { return isVisible() && isEnabled(); }
    bool isOwned() const override { return owned; }
    bool isOnSale() const override { return onSale; }
    EBuildingState getState() const override { return static_cast<EBuildingState>(state); }
    EServiceState getServiceState() const override { return static_cast<EServiceState>(serviceState); }
    const GBuildingDescription* getDescription() const override { return description.get(); }
    const GBuildingDescription* getPreviousDescription() const override { return previousDescription.get(); }
    f32 getIncomeBonusPercent() const override { return effects.incomeBonusPercent; }
    s32 getServedGuests() const override { return getServedGuests(description.get()); }
    bool isFeatureRunning(s32 index) const override { return getFeatureState(index) == 1; }

    // ---- IShieldHost ------------------------------------------------------------------
    // An empty place (description Level 0) with no work under way.
    bool isEmptyIdlePlot() const override;

    // ---- Level binding ----------------------------------------------------------------
    void setLevel(IBuildingLevel* runningLevel) { level = runningLevel; }
    IBuildingLevel* getLevel() const { return level; }
    // Grabs the new, drops the old, then recomputes the neighbour effects.
    void setLevelConfiguration(GLevelConfiguration* configuration);
    GLevelConfiguration* getLevelConfiguration() const { return levelConfiguration.get(); }
    void setLuckinessType(s32 type);
    s32 getLuckinessType() const { return luckinessType; }
    void setPlaceIndex(s32 index) { placeIndex = index; }
    s32 getPlaceIndex() const { return placeIndex; }
    void setCoveredByOccupier(bool covered) { coveredByOccupier = covered; }
    bool isCoveredByOccupier() const { return coveredByOccupier; }

    // ---- State and description ------------------------------------------------------
    // Installs a copy of the description; with restoring, brings back the
    // state saved by saveRestoreState; with claim, claims the served
    // neighbours. A null description is refused (logged).
    void setDescription(const GBuildingDescription* newDescription, bool restoring, bool claim);
    // The state, and the task that works on the place (lent); an unknown
    // state is logged and changes nothing.
    void setState(s32 newState, IBuildingTask* newTask);
    using ControlNode::setState;
    // False (nothing changed) for 1 while the building cannot be broken.
    bool setServiceState(s32 newServiceState);
    // The state to come back to when the next change is cancelled.
    void saveRestoreState();
    f32 getTaskProgress() const;
    void cancelTask();
    IBuildingTask* getTask() const { return task; }
    // A sold or demolished place loses its upgrades and its sale.
    void clearOwnerState();
    // Visible, built (Level above 0), owned, not on sale, in service, idle.
    bool isWorking() const;
    void setCanBeBroken(bool value) { canBeBroken = value; }
    bool getCanBeBroken() const { return canBeBroken; }
    s32 getSavedServiceState() const { return savedServiceState; }

    // ---- Ownership and sale -----------------------------------------------------------
    void setOwned(bool value);
    // endMode: 1 lost, 2 won (the price counts down to price / divisor),
    // other values plain.
    void setOnSale(bool value, s32 endMode, f32 priceDivisor, bool playSound);
    void restartSaleTimer();
    void setBuyRequest(bool value);
    bool hasBuyRequest() const { return buyRequest; }
    // Tells the parent at once that this selected building changed.
    void notifyChanged();
    f32 getOfferFactor() const { return offerFactor; }
    void setOfferFactor(f32 factor) { offerFactor = factor; }
    s32 getSaleTime() const { return saleTime; }
    s32 getSaleTimer() const { return saleTimer; }
    // saleTimer / saleTime; 1 when there is no sale time.
    f32 getSaleProgress() const;
    s32 getPurchaseCountdown() const { return purchaseCountdown; }
    void setPurchaseCountdown(s32 ms) { purchaseCountdown = ms; }
    s32 getServiceTimer() const { return serviceTimer; }
    void setServiceTimer(s32 ms) { serviceTimer = ms; }
    s32 getLetterTimer() const { return letterTimer; }
    void setLetterTimer(s32 ms) { letterTimer = ms; }
    s32 getNextJackpotTime() const { return nextJackpotTime; }

    // ---- Economy ------------------------------------------------------------------------
    // Null for the building's own (the previous description while work runs
    // on a hotel).
    f32 getIncome(const GBuildingDescription* other = nullptr) const;
    f32 getAreaIncome(const GBuildingDescription* other) const;
    s32 getServedGuests(const GBuildingDescription* other) const;
    f32 getServeIncome() const;
    core::stringw formatIncome() const;
    f32 getRating(const GBuildingDescription* other = nullptr) const;
    f32 getPrice(const GBuildingDescription* other = nullptr) const;
    s32 getOfferPrice() const;
    // The guests of a description standing here (GuestsCount with this
    // building's terms).
    s32 getGuestsCount(const GBuildingDescription& of) const;
    void updateNeighbourEffects(bool preview = false, const GBuildingDescription* previewDescription = nullptr,
                                const GBuildingNode* previewBuilding = nullptr, s32 previewFeature = -1);
    // How a place stands as the neighbour of the others, taken once for a
    // pass over every place.
    struct NeighbourView {
        const GBuildingNode* node = nullptr;
        const GBuildingDescription* shown = nullptr;
        s32 serveArea = 0;
        GNeighbourSource source;
    };
    NeighbourView neighbourView() const;
    // updateNeighbourEffects() with the level's places as the views give
    // them, one for each place of the level in its order: nothing they show
    // may have changed since they were taken.
    void updateNeighbourEffectsFrom(const core::array<NeighbourView>& views);
    // Whether the view's serve area in use reaches the place of that index
    // (the view taken now: its description is alive).
    static bool viewReaches(const NeighbourView& view, s32 targetPlace);
    // What this place's own neighbour effects are computed from, besides
    // the level's modifiers and the views of the other places. The
    // descriptions and the configuration are held, so that a record kept
    // from one pass to the next never compares a freed address with a new
    // object made at the same place.
    struct EffectInputs {
        RefPtr<GBuildingDescription> description;
        RefPtr<GBuildingDescription> previousDescription;
        RefPtr<GLevelConfiguration> configuration;
        const IBuildingLevel* level = nullptr;
        s32 placeIndex = -1;
        s32 luckinessType = 0;
        s32 uniqUpIncome = 0;
        s32 uniqUpRating = 0;
        s32 uniqUpGuests = 0;
        s32 state = 0;
        s32 serviceState = 0;
        s32 nameId = -1;
        u32 serversVersion = 0;
        // Counts the computations of the effects (inside a pass or not).
        u32 effectsComputed = 0;
        bool owned = false;
        bool onSale = false;
        bool visible = false;
        bool enabled = false;
        bool badgesFrozen = false;
        bool operator==(const EffectInputs& o) const;
        bool operator!=(const EffectInputs& o) const { return !(*this == o); }
    };
    // Fills in out (references and values: nothing is allocated).
    void getEffectInputs(EffectInputs& out) const;
    u32 getEffectsComputed() const { return effectsComputed; }
    // The smile and the rating text as the effects give them (unless the
    // badges are frozen), as each computation of the effects ends.
    void refreshEffectBadges();
    void claimServedNeighbours();
    void releaseServedNeighbours();
    // The other buildings covered by the serve area in use of the
    // description standing here, each once; serveArea -1 follows the
    // running feature, 0 to 2 choose one.
    // forHighlight adds every place the occupying building covers as well
    // when a matched place lies under it or is of a special building.
    void getBuildingsInServeArea(const GBuildingDescription* of, core::array<GBuildingNode*>& out,
                                 s32 serveArea = -1, bool forHighlight = false) const;
    // 0 the plain serve area, 1 and 2 those of the running features.
    s32 getActiveServeArea() const;
    const GNeighbourEffects& getNeighbourEffects() const { return effects; }
    const GNeighbourMaps& getServers() const { return servers; }
    f32 getJackpotBonus() const { return effects.jackpotBonus; }

    // ---- Features and unique upgrades ---------------------------------------------------
    bool activateFeature(s32 index);
    // 0 ready, 1 running, 2 recharging (2 out of range).
    s32 getFeatureState(s32 index) const;
    s32 getFeatureStateByName(NameId type) const;
    bool hasFeature(s32 index) const;
    f32 getFeatureTimeFraction(s32 index) const;
    void startFeatureRechargeByName(NameId type);
    void finishFeatureRechargeByName(NameId type);
    void updateFeatures(s32 elapsedMs);
    const core::array<GActiveFeatureState>& getFeatureStates() const { return featureStates; }
    void addUniqUpgrade(const GUniqUpgradeDescription* upgrade);
    void removeUniqUpgrade(const GUniqUpgradeDescription* upgrade);
    // The empty name (-1) asks for any.
    bool hasUniqUpgrade(NameId name = NameId()) const;
    const core::array<NameId>& getUniqUpgrades() const { return uniqUpgrades; }
    s32 getUniqUpIncome() const { return uniqUpIncome; }
    s32 getUniqUpRating() const { return uniqUpRating; }
    s32 getUniqUpGuests() const { return uniqUpGuests; }

    // ---- Saved progress -------------------------------------------------------------------
    // The place's entries in the level's saved progress.
    void saveProgress(Properties& out) const;
    // Reads them back: the descriptions by Name from the catalogue (an
    // unknown name is logged and keeps what the place has), states in range
    // or logged and left at their defaults. The task is the level's to
    // restore from "StTask".
    void loadProgress(const Properties& in, const GBuildingsConfiguration& catalogue);

    // ---- Presentation ---------------------------------------------------------------------
    // n -1: the description's Level; with levelUp the "LevelUp" state too.
    void showLevel(s32 n, bool levelUp);
    void refreshSmileIcon(bool useValue = false, s32 value = 0);
    void setSmileState(s32 kind);
    void setRatingTextState(bool rating);
    void refreshRatingText(bool add = false, s32 extra = 0);
    void refreshFeatureText();
    void showBonusPopup(s32 kind, bool upgrade);
    void showIncomeUpgrade();
    void showNeighbourUpgrade(const GBuildingNode* built);
    void showWorkersCount(s32 count);
    void layoutBadges();
    void layoutFeatureIcons();
    void setFeatureIconProgress(BaseNode* icon, f32 fraction);
    void setProgressArc(BaseNode* progress, f32 value);
    void setServeAreaVisible(bool visible);
    void highlightServeArea(const GBuildingDescription* of, bool on, s32 featureIndex);
    void clearAllHighlights();
    // clearAllHighlights for a level that recalculates every place's effects
    // beside the call, just before it (with nothing changed since) or just
    // after it: the effects are not computed a second time here, only the
    // badges that were frozen are shown again.
    void clearAllHighlightsBesideRecalculation();
    void showServeAreaEffects(const GBuildingDescription* of, bool previewOn, bool redrawOutline, s32 featureIndex);
    void previewDescription(const GBuildingDescription* of);
    void setShieldEffect(bool on);
    void setShieldVisible(bool visible);
    void playStateSound();
    void stopStateSound();
    NameId getStateSoundCue() const;
    void setBadgesFrozen(bool frozen) { badgesFrozen = frozen; }
    bool areBadgesFrozen() const { return badgesFrozen; }
    BaseNode* getMoneyBurstNode() const { return moneyBurstNode; }
    BaseNode* getFocusNode() const { return focusNode; }
    GSelectGridNode* getServeAreaNode() const { return serveAreaNode; }
    // One edge of the serve-area outline, in scene coordinates.
    struct OutlineEdge {
        core::vector2df from, to;
    };
    const core::array<OutlineEdge>& getServeAreaOutline() const { return serveAreaCells; }
    NameId getShownEffectsName() const { return shownEffectsName; }
    // Whether the node is one of this building's money letters.
    static bool isMoneyLetter(const BaseNode* node);
    // The smile's picture for a shown bonus: red below 0, blue below 15,
    // else green.
    static const wchar_t* smilePicture(s32 shownValue);

private:
    friend class GBuildingNodeAccess;

    // The description whose numbers count now: the current one, or the
    // previous one while work runs on a hotel.
    const GBuildingDescription* countedDescription() const;
    const core::array<GServeAreaDescription>& serveAreasOf(const GBuildingDescription& of, s32 serveArea) const;
    GNeighbourSource asSource(const GBuildingDescription* shown) const;
    void runSaleTimer(s32 elapsedMs);
    void runJackpotLetters();
    void drawSaleTime(const core::vector2df& range);
    void refreshPriceText();
    void refreshSaleDiscount();
    void stopRunningFeatureStates(s32 index);
    void sendFeatureEvent(CEvent* event);
    void playNodeState(BaseNode* node, NameId stateName);
    void forgetChildren();
    void findBadges();
    // The highlight's outline and focus frame hidden.
    void hideHighlightOutline();
    // The effects of one neighbour shown as the description given, and what
    // follows the last neighbour.
    void addNeighbourEffects(const GBuildingNode& other, const GBuildingDescription& shown, s32 serveArea,
                             const GNeighbourSource& source, bool everywhere, const GModifierAccumulator* modifiers);
    void finishNeighbourEffects();
    // Plays a state on the smile icon or the rating text, noting it.
    void playBadgeState(BaseNode* badge, NameId stateName);
    // The smile icon's and rating text's Normal states, where a state was
    // played on them (or they were made) since the last reset.
    void resetBadgeStates();
    BaseNode* findBadge(NameId childName) const;
    void playSound(NameId cue);

    core::array<GActiveFeatureState> featureStates;
    core::array<GActiveFeatureState> savedFeatureStates;
    bool coveredByOccupier = false;
    BaseNode* shieldNode = nullptr;
    bool badgesFrozen = false;
    bool badgeStatesPlayed = true;
    // Counts the computations of the neighbour effects.
    u32 effectsComputed = 0;
    BaseNode* focusNode = nullptr;
    GSelectGridNode* serveAreaNode = nullptr;
    core::array<OutlineEdge> serveAreaCells;
    s32 nextJackpotTime = 0;
    core::vector3df smileAnchor;
    core::vector3df workersAnchor;
    s32 state = EBS_IDLE;
    IBuildingTask* task = nullptr;
    SoundCue* stateSound = nullptr;
    bool owned = false;
    bool onSale = false;
    bool buyRequest = false;
    bool canBeBroken = true;
    f32 offerFactor = 1.f;
    s32 saleTime = 0;
    s32 saleTimer = 0;
    s32 letterTimer = 5000;
    s32 serviceTimer = 10000;
    s32 purchaseCountdown = -1;
    s32 serviceState = ESV_IN_SERVICE;
    s32 savedServiceState = ESV_IN_SERVICE;
    IBuildingLevel* level = nullptr;
    RefPtr<GLevelConfiguration> levelConfiguration;
    RefPtr<GBuildingDescription> description;
    RefPtr<GBuildingDescription> previousDescription;
    GNeighbourEffects effects;
    GNeighbourMaps servers;
    BaseNode* starIcons = nullptr;
    BaseNode* smileIcon = nullptr;
    BaseNode* featureText = nullptr;
    BaseNode* forSaleNode = nullptr;
    BaseNode* priceText = nullptr;
    BaseNode* saleDiscount = nullptr;
    BaseNode* phoneIcon = nullptr;
    BaseNode* serviceIcon = nullptr;
    BaseNode* selector = nullptr;
    BaseNode* workersText = nullptr;
    BaseNode* ratingText = nullptr;
    BaseNode* feature1Icon = nullptr;
    BaseNode* feature2Icon = nullptr;
    f32 featureIconAnchors[6] = {};
    BaseNode* moneyBurstNode = nullptr;
    s32 luckinessType = 0;
    core::array<NameId> uniqUpgrades;
    core::array<NameId> savedUniqUpgrades;
    s32 uniqUpIncome = 0;
    s32 savedUniqUpIncome = 0;
    s32 uniqUpRating = 0;
    s32 savedUniqUpRating = 0;
    s32 uniqUpGuests = 0;
    s32 savedUniqUpGuests = 0;
    s32 placeIndex = -1;
    NameId shownEffectsName;
    s32 workersShown = 0;
    // The template shown instead of the own one while a description is
    // previewed on an empty place; the empty name for the own one.
    NameId previewTemplate;
    // The last of "Show", "Hide", "Lose", "Win" played on "ForSaleNode".
    NameId forSaleState;
    // The dial sectors that have played their alert (lent; forgotten when
    // their dial starts again).
    core::array<BaseNode*> alertedDials;
};

} // namespace game
