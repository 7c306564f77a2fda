#pragma once
// GCarNode: a car of the level's background traffic. The level's traffic
// spawner clones a car template, tells it the spawner and a speed, and
// starts it on a road (setPath); the car then drives once along a smooth
// curve through the road's points (a cubic Hermite spline), shows the one
// of its 36 body frames that follows its heading, scales and re-layers
// itself as it goes (the points' s and z), yields to cars of higher
// priority on the same crossing, hurries past a parked service bus, and
// leaves its parent on the update after it reaches the road's end.
//
// The template: a child sprite "Body" whose state "Rotation" is a key-frame
// animation with body frame k at 10 x k ms, a child sprite "BodyColor" with
// the same "Rotation" state and the looks "color1", "color2", ..., and a
// child sprite "Cargo" with the loads "cargo1", "cargo2", ...; each car
// picks one colour and one load at random as it is loaded or cloned. The
// car never plays "Rotation": it shows the frame of its heading and stops.
//
// Frames: frame k stands for the screen angle T[k] (k < 18) or 180 +
// T[k - 18], T = 0, 5, 20, 25, 27, 33, 50, 56, 65, 84.2, 90, 129, 130.1,
// 143.3, 153.6, 161.8, 170.9, 176.6 degrees, counted counter-clockwise on
// screen from the right.
//
// The road's arc lengths are measured once and written into its points, so
// later cars on the same road skip the measuring. Cars of roads with a
// CrossID keep one record each in a list shared by all cars (crossing,
// priority, position). The car updates itself every 10 ms once it has been
// drawn (its update face joins its scene's timer manager). It holds a
// reference to its spawner, and Body and BodyColor with references. Speed
// in pixels per second along the curve (70 until the spawner sets it);
// copies and clones take BaseNode's fields only. Class name "GCarNode".
// Main thread only.

#include "game/nodes/ICarSpawner.h"
#include "game/simulation/GLevelPaths.h"
#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace game {

// One key of a car's spline.
struct CarPathKey {
    core::vector2df position;
    core::vector2df incoming;
    core::vector2df outgoing;
    // Arc length of the segment from this key to the next.
    f32 length = 1.f;
    f32 scale = 1.f;
    f32 depth = 0.f;
};

class GCarNode : public NodeClass<GCarNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_CAR_NODE;
    static constexpr char CLASS_NAME[] = "GCarNode";
    static constexpr f32 DEFAULT_SPEED = 70.f;

    GCarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GCarNode() override;

    void render(RenderList& renderList) override;
    // Finds Body and BodyColor and picks the colour and the load.
    void onLoaded() override;
    bool update(u32 elapsedMs) override;

    void setSpawner(ICarSpawner* spawner) { carSpawner = RefPtr<ICarSpawner>::share(spawner); }
    ICarSpawner* getSpawner() const { return carSpawner.get(); }
    f32 getSpeed() const { return speed; }
    void setSpeed(f32 pixelsPerSecond) { speed = pixelsPerSecond; }
    // Builds the spline of the road and puts the car on its first point
    // with "Start"; roads of fewer than two points are ignored. Measures
    // the road's arc lengths into its points when they are not yet.
    void setPath(GLevelPath* path);
    // Shows the body frame of the heading (degrees); nothing without Body.
    void setRotation(f32 angleDegrees);

    const core::array<CarPathKey>& getKeys() const { return keys; }
    u32 getKeyIndex() const { return keyIndex; }
    f32 getDistance() const { return distance; }
    bool isHurrying() const { return hurry; }
    // 0 when the car is registered at no crossing.
    u32 getCrossingId() const { return crossingId; }
    // The frame shown last; -1 before the first.
    s32 getFrame() const { return frame; }
    BaseNode* getBody() const { return body.get(); }
    BaseNode* getBodyColor() const { return bodyColor.get(); }

private:
    void leaveCrossing();
    void yieldAtCrossing(f32& step) const;

    bool hurry = false;
    RefPtr<ICarSpawner> carSpawner;
    RefPtr<BaseNode> body;
    RefPtr<BaseNode> bodyColor;
    f32 speed = DEFAULT_SPEED;
    core::array<CarPathKey> keys;
    u32 keyIndex = 0;
    f32 distance = 0.f;
    u32 crossingId = 0;
    s32 frame = -1;
};

// The body frame (0 to 35) of a screen angle in degrees; -1 for one that
// falls between no two frame angles (not a number).
s32 angleToCarFrame(f32 angleDegrees);

// The point at t (0 to 1) of the spline segment from a to b.
core::vector2df carHermitePoint(const CarPathKey& a, const CarPathKey& b, f32 t);

// The number of crossing records of all cars (for tests).
u32 getCarCrossingRecordCount();

} // namespace game
