#pragma once
// The level's traffic as its vehicles see it: the list of registered moving
// vehicles (the service tasks' buses) whose positions the neutral cars read
// to hurry past a parked bus, and the registration a path node makes and
// leaves again (GPathMovableNode::setCarSpawner). The level's traffic
// spawner implements it. Counted: every car it made and every registered
// vehicle holds a reference, so the list outlives each reader. Registered
// vehicles are not counted by it: a vehicle leaves the list when it is
// destroyed. Main thread only.

#include "game/simulation/GameTypes.h"

#include "engine/core/ReferenceCounted.h"

#include <cmath>

namespace game {

class GPathMovableNode;

class ICarSpawner : public virtual ReferenceCounted {
public:
    // Appends a record of the vehicle (its speed and position as they are
    // now); taskVehicle for the buses of the service tasks.
    virtual void addCar(GPathMovableNode* vehicle, bool taskVehicle) = 0;
    // Removes the vehicle's first record; nothing when it has none.
    virtual void removeCar(GPathMovableNode* vehicle) = 0;
    virtual u32 getVehicleCount() const = 0;
    // The position recorded for the vehicle at the spawner's last update
    // (at its registration before that); zero for an index past the count.
    virtual core::vector3df getVehiclePosition(u32 index) const = 0;
    // Whether a recorded vehicle stands on the point's column (the same x)
    // within 3 units of its y. A car asks it at every update.
    virtual bool hasVehicleAt(const core::vector2df& at) const
    {
        for (u32 i = 0; i < getVehicleCount(); ++i)
            if (standsAt(getVehiclePosition(i), at))
                return true;
        return false;
    }

protected:
    // The rule hasVehicleAt applies to one recorded position.
    static bool standsAt(const core::vector3df& vehicle, const core::vector2df& at)
    {
        return vehicle.X == at.X && std::fabs(vehicle.Y - at.Y) < 3.f;
    }
};

} // namespace game
