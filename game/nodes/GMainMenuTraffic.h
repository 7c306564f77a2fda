#pragma once
// The main menu's street traffic: bicycles, cars, clouds and pedestrians
// that the main menu's scene file and its templates place, all moving along
// the menu's traffic paths (read by the main-menu scene from
// "scenes/BgTrafficPaths.xml"):
//
//   class                     group        main-menu scene is its
//   GMainMenuBikeNode   2008  "Bike"       4th ancestor (the path loops)
//   GMainMenuCarNode    2006  "Path"       5th ancestor
//   GMainMenuCloudNode  2007  "Clouds"     5th ancestor
//   GMainMenuPedestrianNode 2005 footpaths 5th ancestor
//
// A mover starts on its first render (the pedestrian already when it is
// loaded): it walks up to the main-menu scene, takes a random path of its
// group, lays it out and attaches its update face (every 30 ms) to the
// timer manager of the scene it belongs to. Each update moves it along;
// at the end of its path it stops its Body's state animations where they
// are and leaves its parent. A mover that found no path leaves on its first
// update. Several start part-way along their paths so that the street is
// busy as soon as the menu shows: cars by the car warm-up count (counted
// down from 40 each time the menu is entered from the loading screen),
// the first 12 clouds of the run, and every pedestrian while the menu
// pre-places them.
//
// Each class has the reflected property "InitialVelocityRange" (vector2d:
// minimum and maximum speed, pixels per second) with its own default, saved
// unless it equals the class's comparison value. Body is the direct child
// named "Body", held with a reference (the cloud has none). The car's and
// the pedestrian's motion keeps the path node's speed (100 and 3 pixels per
// second at scale 1) whatever they draw from their range.

#include "game/nodes/GPathMovableNode.h"

#include "engine/core/TimerManager.h"

namespace game {

// What the movers read of the main-menu scene (which implements it).
class IMainMenuTraffic {
public:
    // Null when the scene has none.
    virtual GLevelPaths* getTrafficPaths() const = 0;
    // Pedestrians start part-way along their paths.
    virtual bool isPrePlacingPedestrians() const = 0;

protected:
    ~IMainMenuTraffic() = default;
};

// The car warm-up count: how many cars still start part-way along their
// paths, the next one by count x count x 30 ms. 40 at process start.
s32 getMainMenuCarWarmUpCount();
void setMainMenuCarWarmUpCount(s32 count);
// How many clouds were started part-way along their paths in this run (the
// first 12 are).
s32 getMainMenuCloudWarmUpCount();

// The common part of the four movers: the speed range, the Body, finding
// the menu, the update face and leaving at the end.
class GMainMenuMover : public GPathMovableNode, public IUpdatable {
public:
    ~GMainMenuMover() override;

    const core::vector2df& getInitialVelocityRange() const { return initialVelocityRange; }
    void setInitialVelocityRange(const core::vector2df& range) { initialVelocityRange = range; }
    BaseNode* getBody() const { return body.get(); }
    // The speed range, from a mover of the same class only.
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    void loadProperties(Properties* properties) override;

protected:
    GMainMenuMover(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager,
                   const core::vector2df& defaultRange);

    // The traffic of the ancestor that many levels up when it is the main
    // menu, else null.
    IMainMenuTraffic* findMenu(u32 levels) const;
    // A random path of the group with at least two points, or null.
    GLevelPath* takePath(u32 levels, NameId group) const;
    bool isUpdateAttached() const { return getTimerManager() != nullptr; }
    void attachUpdate();
    void findBody();
    // Stops Body's state animations where they are and leaves the parent.
    void leave(bool stopBody);
    // The path's points at their spread positions, each without spread,
    // with depth = y and scale 1.
    static core::array<PathPoint> spreadPoints(const core::array<PathPoint>& points);
    f32 drawInitialVelocity() const;

    // A table for the bike, the car and the pedestrian: the path node's and
    // "InitialVelocityRange", saved unless it equals compared (the cloud
    // publishes the path node's only).
    static PropertyTable rangePropertyTable(const core::vector2df& compared);

    core::vector2df initialVelocityRange;
    RefPtr<BaseNode> body;
};

class GMainMenuBikeNode : public NodeClass<GMainMenuBikeNode, GMainMenuMover> {
public:
    static constexpr u32 TYPE_ID = 2008;
    static constexpr char CLASS_NAME[] = "GMainMenuBikeNode";

    GMainMenuBikeNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void onLoaded() override;
    void onMoveDirectionChanged(const core::vector2df& direction) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    f32 getBaseSpeed() const { return baseSpeed; }
    f32 getSlopeFactor() const { return slopeFactor; }
    const core::vector2df& getShownDirection() const { return shownDirection; }

private:
    void adjustStep();

    f32 baseSpeed = 0.f;
    f32 slopeFactor = 1.f;
    core::vector2df segmentDirection;
    core::vector2df shownDirection;
};

// The bicycle's state of a heading: 24 sectors of 15 degrees centred on
// multiples of 15 ("Right", "RightRightRightUp", "RightRightUp", "RightUp",
// ... "RightRightRightDown"); empty for an angle of exactly 360.
NameId bikeDirectionState(const core::vector2df& direction);

class GMainMenuCarNode : public NodeClass<GMainMenuCarNode, GMainMenuMover> {
public:
    static constexpr u32 TYPE_ID = 2006;
    static constexpr char CLASS_NAME[] = "GMainMenuCarNode";

    GMainMenuCarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void onLoaded() override;
    void onMoveDirectionChanged(const core::vector2df& direction) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    bool isTaxi() const { return taxi; }
    f32 getDrawnSpeed() const { return drawnSpeed; }

private:
    void start();
    void adjustStep();

    f32 drawnSpeed = 0.f;
    bool taxi = false;
};

class GMainMenuCloudNode : public NodeClass<GMainMenuCloudNode, GMainMenuMover> {
public:
    static constexpr u32 TYPE_ID = 2007;
    static constexpr char CLASS_NAME[] = "GMainMenuCloudNode";

    GMainMenuCloudNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void onLoaded() override {}
    void onMoveDirectionChanged(const core::vector2df& direction) override {}
    void saveProperties(Properties* properties) override;
    void loadProperties(Properties* properties) override;
    bool update(u32 elapsedMs) override;

    f32 getBaseSpeed() const { return baseSpeed; }

private:
    f32 baseSpeed = 0.f;
};

class GMainMenuPedestrianNode : public NodeClass<GMainMenuPedestrianNode, GMainMenuMover> {
public:
    static constexpr u32 TYPE_ID = 2005;
    static constexpr char CLASS_NAME[] = "GMainMenuPedestrianNode";

    GMainMenuPedestrianNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void onLoaded() override;
    void onMoveDirectionChanged(const core::vector2df& direction) override;
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    f32 getDrawnSpeed() const { return drawnSpeed; }

private:
    void start();

    f32 drawnSpeed = 0.f;
};

} // namespace game
