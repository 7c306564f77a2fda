#pragma once
// The paths of a level ("LevelPaths.xml" of the level folder, and the main
// menu's "scenes/BgTrafficPaths.xml" in the same format): car paths grouped
// by name and a plain list of pedestrian paths, with a random choice that
// avoids the path chosen last.
//
//   <LevelPaths>
//     <CarPaths>
//       <Path ID="NeutralCar" v="70,80" Time="1000,5000" Cars="Car1;Car2" b="1"
//             CrossID="2" Priority="1" PlaceToUnlock="3">
//         <p p="100;200" d1="5" d2="5" z="200" s="1"/> ...
//       </Path>
//     </CarPaths>
//     <PedestrianPaths> <Path> <p p="..."/> ... </Path> </PedestrianPaths>
//   </LevelPaths>
//
// A car path without "ID" is dropped. Ranges are (min, max); speeds in
// pixels per second, times in ms. Counted; paths are shared with the nodes
// that move along them, which may write the measured arc lengths into the
// points.

#include "game/simulation/GameTypes.h"

#include "engine/core/NameId.h"
#include "engine/core/ReferenceCounted.h"
#include "engine/core/TreeMap.h"

namespace engine {
class XmlReader;
}

namespace game {

// One point of a path: seven floats. d1 and d2 bound the sideways spread of
// a node to the left and right of the path, z is its depth, s its scale;
// length is the arc length of the curve segment that starts here, -1 until
// a car measures it.
struct PathPoint {
    f32 x = 0.f;
    f32 y = 0.f;
    f32 d1 = 0.f;
    f32 d2 = 0.f;
    f32 z = 0.f;
    f32 s = 1.f;
    f32 length = -1.f;
};

class GLevelPath : public ReferenceCounted {
public:
    // The reader stands on <Path>: reads the attributes and one point per
    // <p> up to </Path> (a self-closing path has no points).
    void read(XmlReader* reader);

    NameId getId() const { return id; }
    core::array<PathPoint>& getPoints() { return points; }
    const core::array<PathPoint>& getPoints() const { return points; }
    const core::vector2d<s32>& getSpeedRange() const { return speedRange; }
    const core::vector2d<s32>& getTimeRange() const { return timeRange; }
    const core::array<NameId>& getCars() const { return cars; }
    bool getBFlag() const { return bFlag; }
    s32 getCrossId() const { return crossId; }
    s32 getPriority() const { return priority; }
    // 0, or the 1-based index of the building place that must be working
    // before neutral cars use the path, as the file gives it.
    s32 getPlaceToUnlock() const { return placeToUnlock; }
    // The 0-based index of that place in a level of placeCount places, or -1
    // when the path names none or names one the level does not have.
    s32 getPlaceToUnlockIndex(u32 placeCount) const;

private:
    NameId id;
    core::array<PathPoint> points;
    core::vector2d<s32> speedRange{70, 80};
    core::vector2d<s32> timeRange{0, 0};
    core::array<NameId> cars;
    bool bFlag = false;
    s32 crossId = 0;
    s32 priority = 0;
    s32 placeToUnlock = 0;
};

struct GLevelPathGroup {
    core::array<RefPtr<GLevelPath>> paths;
    s32 lastChosen = -1;
};

class GLevelPaths : public ReferenceCounted {
public:
    // A level's paths, in its folder; the main menu's traffic paths.
    static constexpr const char* FILE_NAME = "LevelPaths.xml";
    static constexpr const char* MENU_FILE_NAME = "scenes/BgTrafficPaths.xml";

    GLevelPaths() = default;
    ~GLevelPaths() override = default;
    GLevelPaths(const GLevelPaths&) = delete;
    GLevelPaths& operator=(const GLevelPaths&) = delete;

    // Drops every path (the last pedestrian choice is kept), then reads
    // <LevelPaths> from wherever the reader stands; true when </LevelPaths>
    // was reached (or it closes itself), false when the file ended first.
    bool load(XmlReader* reader);

    // A random path of the group other than the one it returned last; null
    // for an unknown or empty group. Lends the path.
    GLevelPath* getRandomPath(NameId group);
    // A copy of the group's list; empty for an unknown group.
    core::array<RefPtr<GLevelPath>> getPathsOfGroup(NameId group) const;
    GLevelPath* getRandomPedestrianPath();

    const core::array<RefPtr<GLevelPath>>& getPedestrianPaths() const { return pedestrianPaths; }
    u32 getGroupCount() const { return carPaths.size(); }

private:
    TreeMap<u32, GLevelPathGroup> carPaths;
    core::array<RefPtr<GLevelPath>> pedestrianPaths;
    s32 lastPedestrian = -1;
};

} // namespace game
