// GLevelGameTasks: the game tasks made for the level's orders.

#include "game/level/GLevelGameTasks.h"

#include "game/level/GGameTasks.h"

namespace game {

namespace {

// A game task as the level sees it: every call goes to the task.
class GGameTaskHolder : public ILevelTask {
public:
    // Takes over the caller's reference.
    explicit GGameTaskHolder(GGameTask* held) : task(held) {}

    bool updateTask(u32 elapsedMs) override
    {
        // The extra reference keeps the task alive until update returns, even if the tick leads to
        // this holder being destroyed; nothing of the holder is read after the copy.
        RefPtr<GGameTask> keep = task;
        return keep->update(elapsedMs);
    }
    void loadFromString(const core::stringc& saved) override { task->loadFromString(core::stringw(saved)); }
    f32 getProgress() const override { return task->getProgress(); }
    void cancel() override { task->cancel(); }
    core::stringc getTaskClassName() const override { return task->getTaskClassName(); }
    core::stringc getSavedString() const override { return task->getSavedString(); }

private:
    // Holds the reference that createTask got from new, so deleting the holder gives up that claim
    // on the task.
    RefPtr<GGameTask> task;
};

struct KindName {
    const char* name;
    ELevelTaskKind kind;
};

// The strings equal what the tasks' getClassName returns; change both together, or the name no
// longer finds its kind. ELT_CLOUDS has no entry, so kindOfClassName answers false for the cloud
// task, whose saved string is empty.
const KindName KindNames[] = {
    {"GGameTaskBuilding", ELT_BUILD},  {"GGameTaskRepair", ELT_REPAIR},   {"GGameTaskClean", ELT_CLEAN},
    {"GGameTaskRestore", ELT_RESTORE}, {"GGameTaskDestroy", ELT_DESTROY},
    {"GGameTaskSpecialAction", ELT_SPECIAL_ACTION},
};

} // namespace

// Returns a new holder for the caller, or null when the kind has no case or a kind that works on a
// building comes without one.
ILevelTask* GLevelGameTasks::createTask(const GLevelTaskOrder& order)
{
    GGameTaskContext context;
    context.level = level;
    context.cargosNode = order.cargoLayer;
    context.templates = order.templates;
    context.route = order.route;
    GGameTask* task = nullptr;
    switch (order.kind) {
    case ELT_BUILD:
        if (order.building)
            task = new GGameTaskBuilding(context, order.building, order.target, order.materials, order.workers,
                                         order.uniqUpgrade);
        break;
    case ELT_REPAIR:
        if (order.building)
            task = new GGameTaskRepair(context, order.building, order.materials, order.workers);
        break;
    case ELT_CLEAN:
        if (order.building)
            task = new GGameTaskClean(context, order.building, order.materials, order.workers);
        break;
    case ELT_RESTORE:
        if (order.building)
            task = new GGameTaskRestore(context, order.building, order.materials, order.workers);
        break;
    case ELT_DESTROY:
        if (order.building)
            task = new GGameTaskDestroy(context, order.building);
        break;
    case ELT_SPECIAL_ACTION:
        if (order.building)
            task = new GGameTaskSpecialAction(context, order.building, order.featureIndex);
        break;
    // The one kind that needs no building: the clouds get the cargo layer as their parent, and the
    // context filled above is not used.
    case ELT_CLOUDS:
        task = new GGameTaskCloud(level, order.cargoLayer, order.templates);
        break;
    }
    if (!task)
        return nullptr;
    return new GGameTaskHolder(task);
}

// Leaves kind untouched when the name is not in the table, so the caller must check the result
// before reading it.
bool GLevelGameTasks::kindOfClassName(const core::stringc& className, ELevelTaskKind& kind) const
{
    for (const KindName& k : KindNames)
        if (className == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

} // namespace game
