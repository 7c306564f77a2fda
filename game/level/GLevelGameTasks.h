#pragma once
// The level's own task factory: the game tasks (GGameTasks.h) for the work
// the level hands out, each held behind the level's task face.

#include "game/level/ILevelTasks.h"

namespace game {

class IGameTaskLevel;

class GLevelGameTasks : public ILevelTaskFactory {
public:
    explicit GLevelGameTasks(IGameTaskLevel* taskLevel) : level(taskLevel) {}

    ILevelTask* createTask(const GLevelTaskOrder& order) override;
    bool kindOfClassName(const core::stringc& className, ELevelTaskKind& kind) const override;

private:
    IGameTaskLevel* level;
};

} // namespace game
