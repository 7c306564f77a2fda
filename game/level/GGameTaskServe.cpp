// The service, demolition, restore, special-action and cloud tasks.
// Sections: serve (clean, repair); destroy; restore; special action; clouds.

#include "game/level/GGameTaskSupport.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/Logger.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeEvents.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>

namespace game {

using namespace tasks;

namespace {

// "ProgressBarOverBuilding" under the building, or null.
BaseProgressBarNode* makeProgressBar(const GGameTaskContext& context, GBuildingNode* building)
{
    // A building or template collection that is missing gives no bar, and the tasks cope with
    // that: each tests progressBar before it sets a value.
    if (!building || !context.templates)
        return nullptr;
    BaseNode* source = context.templates->getTemplate(LevelContent::ProgressBarOverBuilding);
    // The kind is checked on the template itself, before anything is cloned, so a template of
    // another kind leaves no stray child under the building.
    if (!source || !source->isKindOf(BaseProgressBarNode::TYPE_ID))
        return nullptr;
    BaseProgressBarNode* bar = nodeCast<BaseProgressBarNode>(
        cloneTemplate(context.templates, LevelContent::ProgressBarOverBuilding, building));
    if (!bar)
        return nullptr;
    bar->setTemplateName(bar->getTemplateName());
    bar->setVisible(true);
    // The range 0 to 1 matches what getProgress returns, so the tasks can pass that value on
    // unscaled.
    bar->setMinValue(0.f);
    bar->setMaxValue(1.f);
    bar->setValue(0.f);
    return bar;
}

// One bus along the route, started as a moving car; null without a route
// or a "Bus".
GPathMovableNode* startOneBus(const GGameTaskContext& context)
{
    // The vehicle list is only a local carrier. The task keeps the bare pointer and has to give
    // the bus up through releaseBus.
    GTaskVehicles vehicles;
    startBuses(context, vehicles, 1, false);
    return vehicles.buses.empty() ? nullptr : vehicles.buses[0];
}

// Fills node and state only when the event has the wanted type. A matching event without a node
// also gives false, so a caller may use node unchecked after true.
bool isStateEvent(CEvent* event, u32 type, BaseNode*& node, NameId& state)
{
    if (!event || event->getTypeId() != type)
        return false;
    const CEventNodeState* stateEvent = static_cast<const CEventNodeState*>(event);
    node = stateEvent->getNode();
    state = stateEvent->getState();
    return node != nullptr;
}

// The one bus of a task at the end of a drive: there (stage 1 to 2), back
// (stage 5 to 6).
void followBus(CEvent* event, const GPathMovableNode* bus, s32& stage)
{
    BaseNode* node = nullptr;
    NameId state;
    // A task without a bus passes null here. Since isStateEvent never succeeds with a null node,
    // no event can match it.
    if (!isStateEvent(event, EET_NODE_STATE_FINISHED, node, state) || node != bus)
        return;
    // The stage tests keep a late or repeated event from throwing the task back: once work has
    // begun at stage 3, another MovingTo end changes nothing.
    if (state == LevelContent::MovingTo && stage <= 1)
        stage = 2;
    else if (state == LevelContent::MovingFrom && stage == 5)
        stage = 6;
}

// Moves the one bus of a task on its path, held while it moves.
void moveBus(GPathMovableNode* bus, u32 elapsedMs)
{
    if (!bus)
        return;
    // The extra reference keeps the bus alive until moveAlongPath returns, even if a handler
    // called during the move releases it.
    RefPtr<GPathMovableNode> held = RefPtr<GPathMovableNode>::share(bus);
    bus->moveAlongPath(elapsedMs);
}

// The stages of a one-bus task after its start: 3 goes to 4; 4 sends the
// bus back (5) or, without one, goes to 6; at 6 the bus goes. Other
// stages stay.
void followBusStages(IGameTaskLevel* level, GPathMovableNode*& bus, s32& stage)
{
    // One step is taken per call, so a bus that has arrived goes 3, 4, 5 over successive updates,
    // then waits at 5 until followBus sees the end of MovingFrom. The work time runs on beside
    // these steps and may reach stage 7 first; the bus then stays until the task's destructor.
    switch (stage) {
    case 3:
        stage = 4;
        break;
    case 4:
        if (bus) {
            stage = 5;
            bus->playStateAnimator(LevelContent::MovingFrom);
        } else {
            stage = 6;
        }
        break;
    case 6:
        releaseBus(level, bus);
        break;
    default:
        break;
    }
}

// The start of a saved record of paid work: "materials;workers;".
core::stringw savedPayment(f32 materials, s32 workers)
{
    // readPayment relies on this order, and the tasks append their own time as the third number.
    core::stringw out = formatFloat(materials);
    out += L";";
    out += formatInt(workers);
    out += L";";
    return out;
}

// Its first two numbers, missing ones and those below 0 read as 0.
void readPayment(const core::array<s32>& numbers, f32& materials, s32& workers)
{
    // The numbers arrive as whole s32 values, so a fraction of the materials does not survive
    // saving and loading. For example, the numbers -5 and 3 give 0 materials and 3 workers.
    materials = numbers.size() > 0 ? core::max_(static_cast<f32>(numbers[0]), 0.f) : 0.f;
    workers = numbers.size() > 1 ? core::max_(numbers[1], 0) : 0;
}

} // namespace

// ---- Work on a standing building ----------------------------------------------------------

GBuildingWorkTask::GBuildingWorkTask(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding)
    : context(taskContext), building(taskBuilding)
{
    // The description is shared for the life of the task, so it stays valid even if the building
    // is given another one meanwhile. The const_cast is there because the reference count has to
    // change.
    if (building && building->getDescription())
        description = RefPtr<GBuildingDescription>::share(
            const_cast<GBuildingDescription*>(building->getDescription()));
    // This grab is paired with the drop in the destructor; the context holds the route as a plain
    // pointer.
    if (context.route)
        context.route->grab();
    listen(this, context.cargosNode, building);
}

GBuildingWorkTask::~GBuildingWorkTask()
{
    // The serve, destroy and restore destructors have already made this call by the time the base
    // destructor runs, so a repeated call must do no harm.
    stopListening(this, context.cargosNode, building);
    releaseNode(progressBar);
    if (context.route)
        context.route->drop();
}

// ---- Serve (clean, repair) -------------------------------------------------------------

GGameTaskServe::GGameTaskServe(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding, f32 paidMaterials,
                               s32 taskWorkers)
    : GBuildingWorkTask(taskContext, taskBuilding), materials(paidMaterials), workers(taskWorkers)
{
    // Stage 1 means the bus is on its way, and followBus raises it to 2 on arrival. The duration
    // is not known yet here: the clean and repair constructors set total after this one has run.
    bus = startOneBus(context);
    if (bus) {
        stage = 1;
    } else {
        // No route, or no bus to drive it: the workers are there.
        stage = 2;
        if (building && isSelected(context.level, building))
            building->playStateSound();
    }
    progressBar = makeProgressBar(context, building);
}

GGameTaskServe::~GGameTaskServe()
{
    // Deaf to the building's and the cargos' events before the vehicles go.
    stopListening(this, context.cargosNode, building);
    releaseBus(context.level, bus);
}

f32 GGameTaskServe::getProgress() const
{
    // A total of 0 would divide by zero below. It counts as done, in line with update, which ends
    // such work as soon as stage 2 is reached.
    if (total <= 0.f)
        return 1.f;
    return core::clamp(elapsed / total, 0.f, 1.f);
}

bool GGameTaskServe::update(u32 elapsedMs)
{
    // Events posted below can make the owner drop this task, so it holds itself until update
    // returns.
    RefPtr<GGameTaskServe> self = RefPtr<GGameTaskServe>::share(this);
    // The bus moves before the stage is looked at, so an arrival reported during the move starts
    // the work in this same update.
    moveBus(bus, elapsedMs);
    switch (stage) {
    case 2:
        stage = 3;
        if (building)
            building->showWorkersCount(workers);
        onStarted();
        break;
    default:
        followBusStages(context.level, bus, stage);
        break;
    }
    // Time counts from the workers' arrival and goes on while the bus drives back; at stage 1 it
    // stands still. An update of 100 ms at a time factor of 2 adds 200 to elapsed.
    if (stage >= 2 && stage <= 6) {
        elapsed += static_cast<f32>(elapsedMs) * timeFactor(context.level);
        if (elapsed >= total) {
            elapsed = 0.f;
            // The stage is set before the callbacks and events, so a cancel called from one of
            // them returns at once instead of ending the task twice.
            stage = 7;
            releaseNode(progressBar);
            onFinished();
            // Finished work reports 0 materials, while cancel passes the paid amount. The workers
            // are reported in both cases.
            postTaskEnded(context.level, building, 0.f, workers);
            if (building)
                building->showWorkersCount(0);
        } else if (progressBar) {
            progressBar->setValue(getProgress());
        }
    }
    return stage != 7;
}

void GGameTaskServe::cancel()
{
    if (stage == 7)
        return;
    // Set first, so that a nested cancel does nothing. The bus and the progress bar are left to
    // the destructors.
    stage = 7;
    if (building) {
        // The state is cleared before onCancelled, because the clean and repair versions set the
        // building's service state there and that has to come last.
        building->setState(0, nullptr);
        building->showWorkersCount(0);
    }
    onCancelled();
    postTaskEnded(context.level, building, materials, workers);
}

void GGameTaskServe::onStarted()
{
    if (building && isSelected(context.level, building))
        building->playStateSound();
}

void GGameTaskServe::onFinished()
{
    if (building)
        building->stopStateSound();
}

void GGameTaskServe::onCancelled()
{
    if (building)
        building->stopStateSound();
}

bool GGameTaskServe::onEvent(CEvent* event)
{
    // The event can only change the stage here; the work itself starts in the next pass through
    // the switch in update.
    followBus(event, bus, stage);
    return false;
}

core::stringw GGameTaskServe::saveToString() const
{
    core::stringw out = savedPayment(materials, workers);
    // The record is materials, workers, elapsed time. The bus is not saved, so a loaded task goes
    // on as if the workers had already arrived.
    out += formatFloat(elapsed);
    return out;
}

void GGameTaskServe::loadFromString(const core::stringw& saved)
{
    const core::array<s32> numbers = readTaskNumbers(saved);
    readPayment(numbers, materials, workers);
    // A record without a third number starts the work from the beginning.
    elapsed = numbers.size() > 2 ? core::max_(static_cast<f32>(numbers[2]), 0.f) : 0.f;
    stage = 2;
    releaseBus(context.level, bus);
    // With stage 2 set and the bus gone, this runs the start step at once, so the worker count
    // shows without waiting for a frame. If the saved time already reaches total, the task also
    // finishes inside this call.
    update(0);
}

GGameTaskClean::GGameTaskClean(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding, f32 paidMaterials,
                               s32 taskWorkers)
    : GGameTaskServe(taskContext, taskBuilding, paidMaterials, taskWorkers)
{
    // Without a description the total is 0, and the cleaning ends in the first update that reaches
    // stage 2.
    total = description ? description->getRepairTime() : 0.f;
}

void GGameTaskClean::onFinished()
{
    // The base version stops the building's sound before listeners hear that the cleaning is over.
    GGameTaskServe::onFinished();
    RefPtr<GCleaningFinishedEvent> event(new GCleaningFinishedEvent(GBuildingRef(building)));
    postEvent(context.level, event.get());
}

void GGameTaskClean::onCancelled()
{
    GGameTaskServe::onCancelled();
    // The cleaning was not completed, so the building goes back to being dirty. This follows the
    // state reset in cancel.
    if (building)
        building->setServiceState(ESV_DIRTY);
}

GGameTaskRepair::GGameTaskRepair(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding, f32 paidMaterials,
                                 s32 taskWorkers)
    : GGameTaskServe(taskContext, taskBuilding, paidMaterials, taskWorkers)
{
    // As with cleaning, a missing description gives 0 and so immediate completion once the workers
    // are there.
    total = description ? description->getRepairTime() : 0.f;
}

void GGameTaskRepair::onFinished()
{
    GGameTaskServe::onFinished();
    RefPtr<GRepairFinishedEvent> event(new GRepairFinishedEvent(GBuildingRef(building)));
    postEvent(context.level, event.get());
}

void GGameTaskRepair::onCancelled()
{
    GGameTaskServe::onCancelled();
    // An abandoned repair leaves the building broken, set after cancel has cleared its state.
    if (building)
        building->setServiceState(ESV_BROKEN);
}

// ---- Destroy ------------------------------------------------------------------------------

GGameTaskDestroy::GGameTaskDestroy(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding)
    : GBuildingWorkTask(taskContext, taskBuilding)
{
    // The workers come from the description and the level's configuration, not from a parameter as
    // in the other building tasks. Without a description the member keeps its initial value.
    if (description)
        workers = description->getDestroyWorkersCost(context.level ? context.level->getLevelConfiguration() : nullptr);
    bus = startOneBus(context);
    if (bus) {
        stage = 1;
    } else {
        stage = 2;
        if (SoundManager* sound = soundOf(context.level))
            sound->playCue(LevelContent::DestroyingCue, false, 0);
    }
    progressBar = makeProgressBar(context, building);
    // getProgress divides by destroyTime, so it must stay above zero; without a description 1
    // stands in.
    destroyTime = description ? checkedTime(description->getDestroyTime(), "DestroyTime", description.get()) : 1.f;
    remaining = destroyTime;
    if (building)
        building->setState(LevelContent::Done);
}

GGameTaskDestroy::~GGameTaskDestroy()
{
    // Deaf to the building's and the cargos' events before the vehicles go.
    stopListening(this, context.cargosNode, building);
    releaseBus(context.level, bus);
}

f32 GGameTaskDestroy::getProgress() const
{
    if (!description)
        return 1.f;
    // Time is counted down here: with a destroyTime of 4000 and 1000 remaining, the result is
    // 0.75.
    return core::clamp((destroyTime - remaining) / destroyTime, 0.f, 1.f);
}

bool GGameTaskDestroy::update(u32 elapsedMs)
{
    RefPtr<GGameTaskDestroy> self = RefPtr<GGameTaskDestroy>::share(this);
    moveBus(bus, elapsedMs);
    const s32 setting = context.level ? context.level->getSettingIndex() : 0;
    switch (stage) {
    case 2:
        stage = 3;
        if (building) {
            // The template is switched before the states are set, so that the setting's state and
            // then Destroy are applied to the building place, not to the old building.
            building->setTemplateName(LevelContent::BuildingPlace);
            building->setState(suffixed(LevelContent::DestroySettingPrefix, setting));
            building->setState(LevelContent::Destroy);
            building->showWorkersCount(workers);
            if (isSelected(context.level, building))
                building->playStateSound();
        }
        break;
    default:
        followBusStages(context.level, bus, stage);
        break;
    }
    if (stage >= 2 && stage <= 6) {
        remaining -= static_cast<f32>(elapsedMs) * timeFactor(context.level);
        // The test is strict, so a remaining time of exactly 0 does not end the work yet. With 100
        // left, an update of 100 ms at factor 1 gives 0, and only the next update with time in it
        // finishes.
        if (remaining < 0.f) {
            remaining = 0.f;
            stage = 7;
            releaseNode(progressBar);
            if (building) {
                building->stopStateSound();
                // The state for the current setting comes first and Done second, the same order as
                // at the start of the demolition.
                building->setState(suffixed(LevelContent::DoneSettingPrefix, setting));
                building->setState(LevelContent::Done);
            }
            RefPtr<GDestroyFinishedEvent> finished(new GDestroyFinishedEvent(GBuildingRef(building)));
            postEvent(context.level, finished.get());
            postTaskEnded(context.level, building, 0.f, workers);
            if (building)
                building->showWorkersCount(0);
        } else if (progressBar) {
            progressBar->setValue(getProgress());
        }
    }
    return stage != 7;
}

void GGameTaskDestroy::cancel()
{
    // Cancelling means putting the former building back, so without a previous description the
    // call does nothing and the demolition goes on.
    if (stage == 7 || !building || !building->getPreviousDescription())
        return;
    // Held for the whole call, because setDescription may replace what the building holds and the
    // name is still read afterwards.
    RefPtr<GBuildingDescription> previous = RefPtr<GBuildingDescription>::share(
        const_cast<GBuildingDescription*>(building->getPreviousDescription()));
    releaseBus(context.level, bus);
    stage = 7;
    // The former description and template are back in place before the state is cleared, so the
    // reset applies to the restored building.
    building->setDescription(previous.get(), true, true);
    building->setTemplateName(previous->getName());
    building->showWorkersCount(0);
    building->setState(0, nullptr);
    building->stopStateSound();
    // A demolition has no paid materials, so 0 is reported and only the workers are passed on.
    postTaskEnded(context.level, building, 0.f, workers);
}

bool GGameTaskDestroy::onEvent(CEvent* event)
{
    followBus(event, bus, stage);
    return false;
}

core::stringw GGameTaskDestroy::saveToString() const
{
    // This record differs from that of the other building tasks: it has no materials, workers come
    // first, and the time is what is left, not what has passed.
    core::stringw out = formatInt(workers);
    out += L";";
    out += formatFloat(remaining);
    return out;
}

void GGameTaskDestroy::loadFromString(const core::stringw& saved)
{
    const core::array<s32> numbers = readTaskNumbers(saved);
    // Numbers missing from the record leave the values from the constructor in place.
    if (numbers.size() > 0)
        workers = core::max_(numbers[0], 0);
    if (numbers.size() > 1) {
        remaining = core::max_(static_cast<f32>(numbers[1]), 0.f);
        // The limit keeps progress from starting below its range when the description's time is
        // shorter than the saved rest: 8000 saved against a destroyTime of 5000 becomes 5000.
        if (remaining > destroyTime) {
            logError(core::stringc("Game task: a saved demolition has more time left than its DestroyTime; cut to it"));
            remaining = destroyTime;
        }
    }
    stage = 2;
    releaseBus(context.level, bus);
    // Runs the start step of stage 2 at once. No time passes, so even a saved rest of 0 ends only
    // in a later update.
    update(0);
}

// ---- Restore ------------------------------------------------------------------------------

GGameTaskRestore::GGameTaskRestore(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding,
                                   f32 paidMaterials, s32 taskWorkers)
    : GBuildingWorkTask(taskContext, taskBuilding), materials(paidMaterials), workers(taskWorkers)
{
    stage = 1;
    // The number of workers is passed as the bus count, so unlike the other tasks this one handles
    // a list of vehicles.
    startBuses(context, vehicles, workers, true);
    if (vehicles.buses.empty()) {
        stage = 2;
        if (building)
            building->playStateSound();
    }
    progressBar = makeProgressBar(context, building);
    buildTime = description ? checkedTime(description->getBuildTime(), "BuildTime", description.get()) : 1.f;
    remaining = buildTime;
    factor = timeFactor(context.level);
    // This needs buildTime and factor, so both have to be set before it.
    stretchAnimations(false);
}

GGameTaskRestore::~GGameTaskRestore()
{
    // Deaf to the building's and the cargos' events before the vehicles go.
    stopListening(this, context.cargosNode, building);
    releaseBuses(context.level, vehicles);
}

void GGameTaskRestore::stretchAnimations(bool jump)
{
    if (!building)
        return;
    // The animation lasts the restore's real time: BuildTime at the level's
    // factor.
    const u32 duration = static_cast<u32>(std::floor(buildTime / factor + 0.5f));
    const f32 at = static_cast<f32>(elapsed) / factor * timeFactor(context.level);
    for (u32 c = 0; c < building->getChildCount(); ++c) {
        Animator* animator = building->getChild(c)->getStateAnimator(LevelContent::Restoring);
        if (!animator)
            continue;
        for (u32 i = 0; i < animator->getItemCount(); ++i) {
            KeyFrame* item = static_cast<KeyFrame*>(animator->getItem(i));
            // Only key frames with at least two keys can be stretched, since the end time is
            // written into the second one.
            if (!item || !item->isKindOf(KeyFrame::TYPE_ID) || item->getKeys().size() < 2)
                continue;
            item->getKeys()[1].t = duration;
            // The start position is capped at the duration, so a long-running restore shows the
            // end of the animation and not a point beyond it.
            if (jump)
                item->start(core::min_(at, static_cast<f32>(duration)), true);
        }
    }
}

f32 GGameTaskRestore::getProgress() const
{
    if (!description)
        return 1.f;
    return core::clamp((buildTime - remaining) / buildTime, 0.f, 1.f);
}

bool GGameTaskRestore::update(u32 elapsedMs)
{
    RefPtr<GGameTaskRestore> self = RefPtr<GGameTaskRestore>::share(this);
    for (u32 i = 0; i < vehicles.buses.size(); ++i) {
        GPathMovableNode* bus = vehicles.buses[i];
        RefPtr<GPathMovableNode> held = RefPtr<GPathMovableNode>::share(bus);
        bus->moveAlongPath(elapsedMs);
        // A bus switches to its return animation when two path points remain, while it is still
        // driving. The turned flag makes this happen once per bus, though the count may stay at 2
        // for many updates.
        if (stage == 1 && bus->getRemainingPointCount() == 2 && !vehicles.turned[i]) {
            vehicles.turned[i] = 1;
            // The work starts only at the last bus of the list, after the others have made their
            // move in this update.
            bus->playStateAnimator(LevelContent::MovingFrom);
        } else if (stage == 2 && i + 1 == vehicles.buses.size()) {
            if (building) {
                building->setState(LevelContent::Restoring);
                if (!isSelected(context.level, building))
                    if (ControlNode* root = building->getTemplateRoot())
                        if (BaseNode* selector = root->findChild(LevelContent::Selector, 1))
                            if (selector->isKindOf(SpriteNode::TYPE_ID))
                                selector->playStateAnimator(LevelContent::Normal);
                building->showWorkersCount(workers);
                if (isSelected(context.level, building))
                    building->playStateSound();
            }
            // Straight to 6: all buses are released here, so the stages for a return drive are not
            // used.
            stage = 6;
            releaseBuses(context.level, vehicles);
            // The loop must end here, because releasing the buses has changed the list it runs
            // over.
            break;
        }
    }
    // No work time passes while the buses are still driving, and a finished or cancelled task
    // stays finished.
    if (stage <= 1 || stage == 7)
        return stage != 7;
    const f32 now = timeFactor(context.level);
    // When the level's speed changes in the middle of the work, the animation gets a new length
    // and jumps to its place in it.
    if (now != factor) {
        factor = now;
        stretchAnimations(true);
    }
    // The sum is made in 64 bits and capped, so it cannot wrap to a negative number: 2147483600
    // plus 100 stays at 2147483647. This counter takes unscaled milliseconds, while remaining
    // below shrinks by scaled time.
    elapsed = static_cast<s32>(core::min_(static_cast<s64>(elapsed) + elapsedMs, static_cast<s64>(0x7FFFFFFF)));
    remaining -= static_cast<f32>(elapsedMs) * factor;
    if (remaining < 0.f) {
        remaining = 0.f;
        stage = 7;
        releaseNode(progressBar);
        // A restore ends with the same event as a repair, so listeners cannot tell the two apart
        // by its type.
        RefPtr<GRepairFinishedEvent> finished(new GRepairFinishedEvent(GBuildingRef(building)));
        postEvent(context.level, finished.get());
        postTaskEnded(context.level, building, 0.f, workers);
        if (building) {
            building->showWorkersCount(0);
            building->stopStateSound();
        }
    } else if (progressBar) {
        progressBar->setValue(getProgress());
    }
    return stage != 7;
}

void GGameTaskRestore::cancel()
{
    if (stage == 7)
        return;
    releaseBuses(context.level, vehicles);
    stage = 7;
    if (building) {
        // The order matters: the general reset comes first, so that it does not wipe out the
        // service state and the CancelRestoring state set after it.
        building->setState(0, nullptr);
        building->setServiceState(ESV_IDLE_SPECIAL);
        building->setState(LevelContent::CancelRestoring);
        building->showWorkersCount(0);
    }
    postTaskEnded(context.level, building, materials, workers);
}

bool GGameTaskRestore::onEvent(CEvent* event)
{
    BaseNode* node = nullptr;
    NameId state;
    // Only the last bus in the list counts as the arrival of all. The check for an empty list has
    // to precede getLast.
    if (isStateEvent(event, EET_NODE_STATE_FINISHED, node, state) && !vehicles.buses.empty() &&
        node == vehicles.buses.getLast() && state == LevelContent::MovingTo && stage == 1)
        stage = 2;
    return false;
}

core::stringw GGameTaskRestore::saveToString() const
{
    core::stringw out = savedPayment(materials, workers);
    out += formatInt(elapsed);
    return out;
}

void GGameTaskRestore::loadFromString(const core::stringw& saved)
{
    const core::array<s32> numbers = readTaskNumbers(saved);
    readPayment(numbers, materials, workers);
    s32 savedElapsed = numbers.size() > 2 ? core::max_(numbers[2], 0) : 0;
    // A saved time beyond buildTime is cut to it, which leaves 0 remaining and not a negative
    // rest.
    if (static_cast<f32>(savedElapsed) > buildTime) {
        logError(core::stringc("Game task: a saved restore has run longer than its BuildTime; cut to it"));
        savedElapsed = static_cast<s32>(buildTime);
    }
    stage = 2;
    releaseBuses(context.level, vehicles);
    // Elapsed is 0 during the update call and takes the saved value only after it, so that call
    // works on the full remaining time and cannot finish the task.
    elapsed = 0;
    update(0);
    elapsed = savedElapsed;
    stretchAnimations(true);
    remaining = core::max_(remaining - static_cast<f32>(savedElapsed), 0.f);
}

// ---- Special action -----------------------------------------------------------------------

GGameTaskSpecialAction::GGameTaskSpecialAction(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding,
                                               s32 index)
    : context(taskContext), building(taskBuilding), featureIndex(index)
{
    // Listening starts before the feature is activated, so events raised by the activation already
    // reach the task.
    listen(this, context.cargosNode, building);
    if (building)
        building->activateFeature(featureIndex);
}

GGameTaskSpecialAction::~GGameTaskSpecialAction() { stopListening(this, context.cargosNode, building); }

f32 GGameTaskSpecialAction::getProgress() const
{
    // The building gives the fraction of time left, so 0.25 left means a progress of 0.75.
    return building ? 1.f - building->getFeatureTimeFraction(featureIndex) : 0.f;
}

bool GGameTaskSpecialAction::update(u32)
{
    // The task keeps no time of its own and ignores the elapsed milliseconds; it lasts as long as
    // the feature's state is 1.
    if (building && building->getFeatureState(featureIndex) == 1)
        return true;
    // Another task that started on the place meanwhile keeps its state.
    if (building && !building->getTask())
        building->setState(0, nullptr);
    return false;
}

core::stringw GGameTaskSpecialAction::saveToString() const
{
    const core::array<GActiveFeatureState>* states = building ? &building->getFeatureStates() : nullptr;
    const s32 remaining =
        states && featureIndex >= 0 && static_cast<u32>(featureIndex) < states->size() ? (*states)[featureIndex].remaining
                                                                                         : 0;
    return formatInt(remaining);
}

void GGameTaskSpecialAction::loadFromString(const core::stringw& saved)
{
    // The feature keeps its own timer in the building's saved state.
    (void)saved;
    // Brings the building's state in line at once: if the feature is no longer running, the state
    // is cleared here.
    update(0);
}

// ---- Clouds -------------------------------------------------------------------------------

GGameTaskCloud::GGameTaskCloud(IGameTaskLevel* taskLevel, BaseNode* cloudParent, TemplateCollectionNode* collection)
    : level(taskLevel), parent(cloudParent), templates(RefPtr<TemplateCollectionNode>::share(collection))
{
    if (parent)
        parent->addPostHandler(this);
    // Three clouds are tried at the start, so the sky does not stay empty until the timer first
    // runs out. Fewer appear if a spawn is refused.
    for (int i = 0; i < 3; ++i)
        spawnCloud();
}

GGameTaskCloud::~GGameTaskCloud()
{
    // The handler goes first, so that releasing the clouds cannot call back into onEvent while the
    // list is being emptied.
    if (parent)
        parent->removePostHandler(this);
    for (u32 i = 0; i < clouds.size(); ++i)
        releaseNode(clouds[i]);
    clouds.clear();
}

void GGameTaskCloud::spawnCloud()
{
    RandomGenerator* random = level ? level->getRandomGenerator() : nullptr;
    if (!templates || !random || !parent)
        return;
    static const NameId* const names[3] = {&LevelContent::Cloud1, &LevelContent::Cloud2, &LevelContent::Cloud3};
    const NameId name = *names[random->nextFast() % 3];
    BaseNode* source = templates->getTemplate(name);
    // This check is what makes the static_cast of the clone below valid.
    if (!source || !source->isKindOf(GPathMovableNode::TYPE_ID))
        return;
    // Gives whole speeds from 30 to 39.
    const f32 speed = 30.f + static_cast<f32>(random->nextFast() % 10);
    // The values are drawn one by one in a fixed order. Another order would give other clouds from
    // the same random sequence.
    const s32 a = random->randomInt(500, 2000);
    const s32 dy = random->randomInt(-300, 300);
    const s32 depth = random->randomInt(600, 700);
    const s32 g = random->randomInt(0, 600);
    const s32 k = random->randomInt(300, 700);
    core::array<PathPoint> points;
    auto point = [&](f32 x, f32 y) {
        PathPoint p;
        p.x = x;
        p.y = y;
        p.z = static_cast<f32>(depth);
        p.s = 1.f;
        p.length = -1.f;
        points.push_back(p);
    };
    // The path runs from left of 0 to right of 1024 by the same distance. With a 800, g 100, dy
    // 200 and k 500 the points are (-800, 441), (500, 641) and (1824, 541), so the cloud drifts
    // off its line and comes back halfway.
    point(static_cast<f32>(-a), static_cast<f32>(341 + g));
    point(static_cast<f32>(k), static_cast<f32>(341 + g + dy));
    point(static_cast<f32>(1024 + a), static_cast<f32>(341 + g) + static_cast<f32>(dy) / 2.f);
    GPathMovableNode* cloud = static_cast<GPathMovableNode*>(cloneTemplate(templates.get(), name, parent, true));
    if (!cloud)
        return;
    // Listed before its path is set, so that onEvent can already find it.
    clouds.push_back(cloud);
    cloud->setVisible(true);
    cloud->setSpeed(speed);
    // The state name has to be MovingTo, since onEvent waits for the end of exactly that state to
    // retire the cloud.
    cloud->setPath(points, LevelContent::MovingTo.getId(), false, false);
}

bool GGameTaskCloud::update(u32 elapsedMs)
{
    if (!templates)
        return false;
    RefPtr<GGameTaskCloud> self = RefPtr<GGameTaskCloud>::share(this);
    // onEvent may run during these moves. It only notes the cloud in arrived, so the list does not
    // shrink under this loop.
    for (u32 i = 0; i < clouds.size(); ++i)
        clouds[i]->moveAlongPath(elapsedMs);
    // Clouds that ended their path in their own move go now that it is over.
    for (u32 i = 0; i < arrived.size(); ++i) {
        for (u32 k = 0; k < clouds.size(); ++k) {
            if (clouds[k] == arrived[i]) {
                // The node is released while its entry still exists, then the entry is erased. The
                // inner loop stops there, because the indices have shifted.
                releaseNode(clouds[k]);
                clouds.erase(k);
                break;
            }
        }
    }
    arrived.clear();
    // At most one cloud is added per update, however much time has passed.
    if (static_cast<s32>(elapsedMs) < spawnTimer) {
        spawnTimer -= static_cast<s32>(elapsedMs);
    } else {
        spawnTimer += 10000;
        spawnCloud();
    }
    return true;
}

bool GGameTaskCloud::onEvent(CEvent* event)
{
    BaseNode* node = nullptr;
    NameId state;
    // The handler sits on the parent, so it also sees other events; only the end of MovingTo
    // matters, and nodes that are not in the cloud list are ignored below.
    if (!isStateEvent(event, EET_NODE_STATE_FINISHED, node, state) || state != LevelContent::MovingTo)
        return false;
    for (u32 i = 0; i < clouds.size(); ++i) {
        if (clouds[i] == node) {
            bool marked = false;
            // A cloud that reports its end more than once is noted only once.
            for (u32 k = 0; k < arrived.size(); ++k)
                marked = marked || arrived[k] == node;
            if (!marked)
                arrived.push_back(clouds[i]);
            break;
        }
    }
    return false;
}

} // namespace game
