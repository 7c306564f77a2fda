#pragma once
// What a game task asks of the running level it works for: the level's
// time factor and setting, the selected building, sound, the random
// generator, the traffic that must know the task's vehicles, and the way
// the task's game events reach the level. The level play state implements
// it; tests implement it with a seeded generator. Everything is lent.
// Main thread only.

#include "game/simulation/GameTypes.h"

namespace engine {
class CEvent;
class RandomGenerator;
class SoundManager;
}

namespace game {

class GBuildingNode;
class GLevelConfiguration;
class GPathMovableNode;

class IGameTaskLevel {
public:
    // The level's build-time multiplier (the "BuildTimeM" modifier): every
    // task's time runs at elapsed ms x this factor. The tasks check it
    // again (0 or less counts as 1, logged).
    virtual f32 getBuildTimeFactor() const = 0;
    // The level configuration's SettingIndex (demolition states).
    virtual s32 getSettingIndex() const = 0;
    // Null without one; the demolition reads its workers' discount.
    virtual const GLevelConfiguration* getLevelConfiguration() const = 0;
    // The building the player has selected, or null.
    virtual GBuildingNode* getSelectedBuilding() const = 0;
    // Null without sound.
    virtual SoundManager* getSoundManager() const = 0;
    // The level's generator (helicopter directions, clouds); never null.
    virtual RandomGenerator* getRandomGenerator() const = 0;
    // A task's vehicle joins the traffic as a moving car, and leaves it
    // before the task lets the vehicle go. The level keeps its own
    // reference while the vehicle is in the traffic.
    virtual void addMovingCar(GPathMovableNode* vehicle) = 0;
    virtual void removeMovingCar(GPathMovableNode* vehicle) = 0;
    // Delivers a game event to the level: the level's own handler first,
    // then up its parents when it does not take the event. The caller keeps
    // its reference.
    virtual void postGameEvent(CEvent* event) = 0;

protected:
    ~IGameTaskLevel() = default;
};

} // namespace game
