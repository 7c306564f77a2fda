#pragma once
// GNeutralCarSpawner: the level's background traffic. It sends cars along
// the level's paths of the group "NeutralCar" after random delays (the
// paths' "Time" range, ms) and keeps the list of registered moving
// vehicles: the buses of the service tasks register as task vehicles; any
// other registered vehicle slows to 160 pixels per second for a second
// while it is near a task vehicle (within 35 pixels sideways and 16 up or
// down) and honks ("GameCar") once as it crosses the middle of the screen
// (x from 400 to 600). The cars it makes are clones of the car templates a
// path names, children of the cargo layer, told their spawner, given a
// speed in the path's range and started on the path; they do not register.
// On its first update the spawner puts a car on about every other road,
// part-way along it.
//
// A path whose time range is "0,0" or that names no car gets no cars; a
// path bound to a place (PlaceToUnlock) gets them only while the building
// there works. Ranges that cannot be driven or counted are logged once and
// replaced: a speed range that is not above 0 by 70 to 80, a time range
// whose maximum lies below its minimum by the minimum alone, a negative
// minimum time by 0; a range that comes out as "0,0" then gets no cars, as
// the file's "0,0" does, instead of one on every tick.
//
// Counted; the level holds it, and so do the cars it made and the
// registered vehicles (ICarSpawner). The level and the cargo layer are
// lent: the level calls detach before it goes, after which update does
// nothing. Registered vehicles are not counted: they leave the list as
// they are destroyed. Main thread only.

#include "game/nodes/ICarSpawner.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/core/NameId.h"

namespace engine {
class BaseNode;
}

namespace game {

class GCarNode;

// What the traffic asks of the running level; the level play state
// implements it, tests with a few places.
class ITrafficLevel {
public:
    virtual u32 getPlaceCount() const = 0;
    // Whether the building on the place (0-based) counts as working.
    virtual bool isPlaceWorking(u32 index) const = 0;
    // Plays a sound cue of the level (nothing without sound).
    virtual void playSoundCue(NameId cue) = 0;

protected:
    ~ITrafficLevel() = default;
};

class GNeutralCarSpawner : public ICarSpawner {
public:
    // The default speed range of a road, pixels per second.
    static constexpr s32 DEFAULT_MIN_SPEED = 70;
    static constexpr s32 DEFAULT_MAX_SPEED = 80;

    struct Vehicle {
        bool taskVehicle = false;
        f32 normalSpeed = 0.f;
        // 1 driving, 2 slowed.
        s32 status = 1;
        f32 slowTimeLeft = 0.f;
        bool hornDone = true;
        core::vector3df position;
        GPathMovableNode* node = nullptr;
    };

    struct Road {
        RefPtr<GLevelPath> path;
        // ms until the next car.
        s32 countdown = 0;
        // The car template chosen last.
        s32 lastCar = 0;
        // The path's ranges once checked.
        core::vector2d<s32> speedRange;
        core::vector2d<s32> timeRange;
    };

    // Takes the "NeutralCar" paths of paths (may be null) and draws each
    // road's first countdown.
    GNeutralCarSpawner(ITrafficLevel* level, BaseNode* cargoLayer, GLevelPaths* paths);
    ~GNeutralCarSpawner() override;

    void addCar(GPathMovableNode* vehicle, bool taskVehicle) override;
    void removeCar(GPathMovableNode* vehicle) override;
    u32 getVehicleCount() const override { return vehicles.size(); }
    core::vector3df getVehiclePosition(u32 index) const override;
    bool hasVehicleAt(const core::vector2df& at) const override;

    // The traffic tick.
    void update(u32 elapsedMs);
    // A car on the road of that index, or null (a place that does not work,
    // no usable template). The cargo layer holds the car; lent.
    GCarNode* spawnCar(u32 roadIndex);
    // Forgets the level and the cargo layer.
    void detach();

    u32 getRoadCount() const { return roads.size(); }
    const Road& getRoad(u32 index) const { return roads[index]; }
    const Vehicle& getVehicle(u32 index) const { return vehicles[index]; }
    bool isFirstTick() const { return firstTick; }

private:
    void populate(u32 elapsedMs);
    void updateCountdowns(u32 elapsedMs);
    void slowNearTaskVehicles();
    s32 drawCountdown(const Road& road) const;

    core::array<Vehicle> vehicles;
    bool firstTick = true;
    BaseNode* cargoLayer = nullptr;
    core::array<Road> roads;
    ITrafficLevel* level = nullptr;
};

} // namespace game
