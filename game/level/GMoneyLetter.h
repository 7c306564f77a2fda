#pragma once
// GMoneyLetter: the record of one money letter, the user data of the
// letter's node: the money it pays when the player collects it, the time it
// has been shown and the time it waits before it flies off (ms), and the
// building it appeared on. The record is how a building recognises its
// letters among its children, whatever template they were cloned from. The
// building is not counted: the letter's node is the building's child.

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"

namespace game {

class GBuildingNode;

class GMoneyLetter : public ReferenceCounted {
public:
    GMoneyLetter(f32 letterMoney, s32 letterWaitTime, GBuildingNode* letterBuilding)
        : money(letterMoney), waitTime(letterWaitTime), building(letterBuilding)
    {
    }

    f32 money;
    s32 elapsed = 0;
    s32 waitTime;
    GBuildingNode* building;
};

} // namespace game
