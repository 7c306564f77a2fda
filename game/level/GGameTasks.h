#pragma once
// The kinds of game task (GGameTask.h), each with the nodes it drives.
//
// GGameTaskBuilding builds a description on a place, upgrades a building to
// its next level or runs a unique upgrade: a helicopter flies the
// materials in and unloads them, up to three buses bring the workers along
// the place's route, and the construction site plays its stages on the
// place; build time counts once the materials are unloaded and the workers
// have arrived. GGameTaskServe (GGameTaskClean, GGameTaskRepair) is a timed
// service with one bus and a progress bar over the building;
// GGameTaskDestroy demolishes a building, GGameTaskRestore restores an idle
// special building with its "Restoring" animation stretched to the restore
// time. GGameTaskSpecialAction accompanies a special building's running
// feature; GGameTaskCloud keeps clouds drifting over the district.
//
// A strand whose template is missing counts as done at once (no
// helicopter: the materials are there; no bus: the workers are there; no
// construction site: the time runs on the place itself), so every task
// ends and gives its workers back. Times that a file sets to 0 or less
// (BuildTime, DestroyTime, the level's time factor) are logged and taken
// as 1.

#include "game/level/GGameTask.h"

namespace engine {
class BaseProgressBarNode;
class SoundCue;
}

namespace game {

class GPathMovableNode;

// The vehicles of one task, in creation order, each with the flag that it
// was told to drive back.
struct GTaskVehicles {
    core::array<GPathMovableNode*> buses;
    core::array<u8> turned;
};

class GGameTaskBuilding : public GGameTask {
public:
    // target: the description to build (the next level's for an upgrade,
    // the building's own for a unique upgrade). upgrade: the unique
    // upgrade that the action put on the building, taken off again by
    // cancel (held; may be null).
    GGameTaskBuilding(const GGameTaskContext& context, GBuildingNode* building, const GBuildingDescription* target,
                      f32 materials, s32 workers, bool uniqueUpgrade,
                      const GUniqUpgradeDescription* upgrade = nullptr);
    ~GGameTaskBuilding() override;

    bool onEvent(CEvent* event) override;
    f32 getProgress() const override;
    bool update(u32 elapsedMs) override;
    void cancel() override;
    core::stringw getClassName() const override { return L"GGameTaskBuilding"; }
    core::stringw saveToString() const override;
    void loadFromString(const core::stringw& saved) override;

    // Stage numbers, for tests and the level's checks.
    s32 getDeliveryStage() const { return deliveryStage; }
    s32 getWorkersStage() const { return workersStage; }
    s32 getConstructionStage() const { return constructionStage; }
    s32 getFinishStage() const { return finishStage; }
    f32 getElapsed() const { return elapsed; }
    GPathMovableNode* getHelicopter() const { return helicopter; }
    NameId getFlightDirection() const { return direction; }
    const core::array<GPathMovableNode*>& getBuses() const { return vehicles.buses; }
    BaseNode* getConstructionNode() const { return construction; }

private:
    void planFlight();
    // Sets a state whose end the task waits for.
    void setWatchedState(BaseNode* node, NameId state);
    void releaseHelicopter();
    void releaseConstruction();
    void runConstruction(u32 elapsedMs);
    void finishSite();
    void finishUniqueUpgrade();

    GGameTaskContext context;
    GBuildingNode* building;
    RefPtr<GBuildingDescription> target;
    f32 materials;
    s32 workers;
    bool uniqueUpgrade;
    RefPtr<GUniqUpgradeDescription> upgrade;
    bool cancelled = false;
    GPathMovableNode* helicopter = nullptr;
    NameId direction;
    SoundCue* helicopterSound = nullptr;
    GTaskVehicles vehicles;
    BaseNode* construction = nullptr;
    BaseNode* siteCargo = nullptr;
    BaseProgressBarNode* progressBar = nullptr;
    BaseNode* starEffect = nullptr;
    // Held: the building may restyle itself while the site stands.
    core::array<RefPtr<BaseNode>> hiddenChildren;
    f32 elapsed = 0.f;
    f32 total = 0.f;
    s32 deliveryStage = 0;
    s32 workersStage = 0;
    s32 constructionStage = 0;
    s32 finishStage = 0;
};

// What the tasks that work on a standing building hold: the context (its
// route grabbed), the building (whose and whose cargos' posted events the
// task hears while it lives), the building's description when the task
// began (held) and the progress bar over it (released with the task).
class GBuildingWorkTask : public GGameTask {
public:
    GBuildingWorkTask(const GGameTaskContext& context, GBuildingNode* building);
    ~GBuildingWorkTask() override;

    s32 getStage() const { return stage; }

protected:
    GGameTaskContext context;
    GBuildingNode* building;
    RefPtr<GBuildingDescription> description;
    BaseProgressBarNode* progressBar = nullptr;
    s32 stage = 0;
};

class GGameTaskServe : public GBuildingWorkTask {
public:
    GGameTaskServe(const GGameTaskContext& context, GBuildingNode* building, f32 materials, s32 workers);
    ~GGameTaskServe() override;

    bool onEvent(CEvent* event) override;
    f32 getProgress() const override;
    bool update(u32 elapsedMs) override;
    void cancel() override;
    core::stringw getClassName() const override { return L"GGameTaskServe"; }
    core::stringw saveToString() const override;
    void loadFromString(const core::stringw& saved) override;
    virtual void onStarted();
    virtual void onFinished();
    virtual void onCancelled();

    f32 getElapsed() const { return elapsed; }
    GPathMovableNode* getBus() const { return bus; }

protected:
    GPathMovableNode* bus = nullptr;
    f32 materials;
    s32 workers;
    f32 total = 0.f;
    f32 elapsed = 0.f;
};

class GGameTaskClean : public GGameTaskServe {
public:
    GGameTaskClean(const GGameTaskContext& context, GBuildingNode* building, f32 materials, s32 workers);
    core::stringw getClassName() const override { return L"GGameTaskClean"; }
    void onFinished() override;
    void onCancelled() override;
};

class GGameTaskRepair : public GGameTaskServe {
public:
    GGameTaskRepair(const GGameTaskContext& context, GBuildingNode* building, f32 materials, s32 workers);
    core::stringw getClassName() const override { return L"GGameTaskRepair"; }
    void onFinished() override;
    void onCancelled() override;
};

class GGameTaskDestroy : public GBuildingWorkTask {
public:
    GGameTaskDestroy(const GGameTaskContext& context, GBuildingNode* building);
    ~GGameTaskDestroy() override;

    bool onEvent(CEvent* event) override;
    f32 getProgress() const override;
    bool update(u32 elapsedMs) override;
    void cancel() override;
    core::stringw getClassName() const override { return L"GGameTaskDestroy"; }
    core::stringw saveToString() const override;
    void loadFromString(const core::stringw& saved) override;

    s32 getWorkers() const { return workers; }
    f32 getRemaining() const { return remaining; }

private:
    GPathMovableNode* bus = nullptr;
    s32 workers = 0;
    f32 destroyTime = 1.f;
    f32 remaining = 0.f;
};

class GGameTaskRestore : public GBuildingWorkTask {
public:
    GGameTaskRestore(const GGameTaskContext& context, GBuildingNode* building, f32 materials, s32 workers);
    ~GGameTaskRestore() override;

    bool onEvent(CEvent* event) override;
    f32 getProgress() const override;
    bool update(u32 elapsedMs) override;
    void cancel() override;
    core::stringw getClassName() const override { return L"GGameTaskRestore"; }
    core::stringw saveToString() const override;
    void loadFromString(const core::stringw& saved) override;

    f32 getRemaining() const { return remaining; }
    const core::array<GPathMovableNode*>& getBuses() const { return vehicles.buses; }

private:
    // Sets the "Restoring" animations of the building's children to last
    // durationMs; with jump, moves them to the elapsed time.
    void stretchAnimations(bool jump);

    GTaskVehicles vehicles;
    f32 materials;
    s32 workers;
    f32 buildTime = 1.f;
    f32 remaining = 0.f;
    s32 elapsed = 0;
    f32 factor = 1.f;
};

class GGameTaskSpecialAction : public GGameTask {
public:
    GGameTaskSpecialAction(const GGameTaskContext& context, GBuildingNode* building, s32 featureIndex);
    ~GGameTaskSpecialAction() override;

    f32 getProgress() const override;
    bool update(u32 elapsedMs) override;
    core::stringw getClassName() const override { return L"GGameTaskSpecialAction"; }
    core::stringw saveToString() const override;
    void loadFromString(const core::stringw& saved) override;

private:
    GGameTaskContext context;
    GBuildingNode* building;
    s32 featureIndex;
};

class GGameTaskCloud : public GGameTask {
public:
    GGameTaskCloud(IGameTaskLevel* level, BaseNode* parent, TemplateCollectionNode* templates);
    ~GGameTaskCloud() override;

    bool onEvent(CEvent* event) override;
    f32 getProgress() const override { return 0.f; }
    bool update(u32 elapsedMs) override;
    core::stringw getClassName() const override { return L"GGameTaskCloud"; }
    core::stringw saveToString() const override { return core::stringw(); }
    void loadFromString(const core::stringw&) override {}

    const core::array<GPathMovableNode*>& getClouds() const { return clouds; }
    s32 getSpawnTimer() const { return spawnTimer; }

private:
    void spawnCloud();

    IGameTaskLevel* level;
    BaseNode* parent;
    RefPtr<TemplateCollectionNode> templates;
    core::array<GPathMovableNode*> clouds;
    // Clouds whose path ended during a move, let go after it.
    core::array<GPathMovableNode*> arrived;
    s32 spawnTimer = 0;
};

// The numbers of a saved task string in order (an optional "-", digits, an
// optional fraction and exponent; anything else separates them), each
// truncated toward zero.
core::array<s32> readTaskNumbers(const core::stringw& saved);

} // namespace game
