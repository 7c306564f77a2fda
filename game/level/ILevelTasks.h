#pragma once
// The work the running level hands out: a building task, a repair, a
// cleaning, a restoring, a demolition, a special action or the ambient
// clouds. The level asks its task factory for a task when an action is
// done or a saved task is resumed, keeps the tasks in its list and ticks
// them every 20 ms; a task that answers false from its update is over and
// leaves the list. The tasks themselves (vehicles, stages, progress bars)
// live with the factory; the level only needs this face of them.

#include "game/level/GBuildingNode.h"

#include "engine/core/ReferenceCounted.h"

namespace engine {
class TemplateCollectionNode;
}

namespace game {

class GLevelPath;

enum ELevelTaskKind : s32 {
    ELT_BUILD = 0,
    ELT_REPAIR = 1,
    ELT_CLEAN = 2,
    ELT_RESTORE = 3,
    ELT_DESTROY = 4,
    ELT_SPECIAL_ACTION = 5,
    ELT_CLOUDS = 6,
};

// A running task as the level sees it.
class ILevelTask : public virtual ReferenceCounted, public IBuildingTask {
public:
    // The level's tick; false when the task is over.
    virtual bool updateTask(u32 elapsedMs) = 0;
    // Continues from the text saved by getSavedString.
    virtual void loadFromString(const core::stringc& saved) = 0;
};

// What a new task works on. Everything is lent for the call.
struct GLevelTaskOrder {
    ELevelTaskKind kind = ELT_BUILD;
    GBuildingNode* building = nullptr;
    // The description being built (build, upgrade, unique upgrade).
    const GBuildingDescription* target = nullptr;
    BaseNode* cargoLayer = nullptr;
    TemplateCollectionNode* templates = nullptr;
    // The route of the place's buses; null when the level has no paths.
    GLevelPath* route = nullptr;
    f32 materials = 0.f;
    s32 workers = 0;
    bool uniqUpgrade = false;
    s32 featureIndex = 0;
};

class ILevelTaskFactory {
public:
    // A new task (the caller takes the reference), or null when the task
    // cannot be made.
    virtual ILevelTask* createTask(const GLevelTaskOrder& order) = 0;
    // The kind of task saved under that class name; false for a name no
    // task has.
    virtual bool kindOfClassName(const core::stringc& className, ELevelTaskKind& kind) const = 0;

protected:
    ~ILevelTaskFactory() = default;
};

} // namespace game
