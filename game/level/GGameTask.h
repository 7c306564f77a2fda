#pragma once
// GGameTask: one unit of timed work that the running level advances on its
// ticks until it is done: building, upgrading and uniquely upgrading
// (GGameTaskBuilding), cleaning and repairing (GGameTaskServe and its
// kinds), demolishing and restoring (GGameTaskDestroy, GGameTaskRestore),
// accompanying a special building's running feature
// (GGameTaskSpecialAction) and the district's clouds (GGameTaskCloud).
//
// A task is an EventReceiver (game and node categories). It listens, as a
// post-handler of the level's "CargosNode" and of its building, to the
// state events of the nodes it drives (helicopter, buses, construction
// site, clouds) and never takes them. The nodes it clones are its own: it
// detaches and releases each when it ends or dies; the level, the
// building, "CargosNode" and the template collection are lent (the level
// holds the task, the task list goes before them), the route is grabbed.
// A node that ends its path in its own move raises the event that makes
// the task let it go: the task only marks it then and lets it go after the
// move (or holds a reference over the move), never inside the node's call.
//
// The level keeps its tasks in one list and runs runGameTasks on every
// tick; a task whose update returns false is dropped. Saving writes
// getClassName as the building's "StTask" and saveToString as its
// "StTaskStr"; loading builds a task of that class with
// createGameTaskForLoad (zero amounts) and passes the string to
// loadFromString. Times are milliseconds.

#include "game/level/GBuildingNode.h"
#include "game/level/IGameTaskLevel.h"

#include "engine/core/EventReceiver.h"

namespace engine {
class TemplateCollectionNode;
}

namespace game {

class GLevelPath;
class GUniqUpgradeDescription;

class GGameTask : public EventReceiver, public IBuildingTask {
public:
    GGameTask();
    ~GGameTask() override = default;

    // 0 to 1.
    f32 getProgress() const override = 0;
    // Advances the work; false once the task has finished.
    virtual bool update(u32 elapsedMs) = 0;
    // Stops the work and undoes what the task changed on the building; the
    // next update returns false. Does nothing in the base.
    void cancel() override {}
    // The class under which the task is saved.
    virtual core::stringw getClassName() const = 0;
    virtual core::stringw saveToString() const = 0;
    // Restores what saveToString wrote, then updates by 0 ms.
    virtual void loadFromString(const core::stringw& saved) = 0;

    // IBuildingTask: the same names and strings, narrowed (they are ASCII).
    core::stringc getTaskClassName() const override;
    core::stringc getSavedString() const override;
};

// The construction arguments every building task shares. Lent, except the
// route that each task grabs.
struct GGameTaskContext {
    IGameTaskLevel* level = nullptr;
    BaseNode* cargosNode = nullptr;
    TemplateCollectionNode* templates = nullptr;
    GLevelPath* route = nullptr;
};

// A task of a saved class ("GGameTaskBuilding", "GGameTaskClean",
// "GGameTaskRepair", "GGameTaskServe", "GGameTaskDestroy",
// "GGameTaskRestore") for the building with zero amounts, ready for
// loadFromString; null for any other class (not resumed). A building task
// saved in the unique-upgrade state resumes as one with uniqueUpgrade (and
// the upgrade it takes off when cancelled, when known). The caller drops
// the task.
GGameTask* createGameTaskForLoad(const core::stringw& className, const GGameTaskContext& context,
                                 GBuildingNode* building, bool uniqueUpgrade = false,
                                 const GUniqUpgradeDescription* upgrade = nullptr);

// One tick of the level's task list: updates every task with the elapsed
// milliseconds; a task that returns false is dropped and the last task
// moves into its slot, which is then updated in the same tick.
void runGameTasks(core::array<RefPtr<GGameTask>>& tasks, u32 elapsedMs);

} // namespace game
