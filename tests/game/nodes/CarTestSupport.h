#pragma once
// Helpers of the car and traffic tests: a car built as a car template is
// (Body and BodyColor sprites whose "Rotation" state shows its frame in
// their Position x, the colour looks, a Cargo sprite with its loads), roads
// read from path text, and a traffic list that lends fixed vehicle
// positions.

#include "game/nodes/GCarNode.h"
#include "game/nodes/ICarSpawner.h"

#include "AmbientTestSupport.h"

#include "engine/scene/SpriteNode.h"

#include <string>
#include <vector>

namespace cartest {

using namespace game;
using namespace ambienttest;

// 36 keys of 10 ms whose Position x is the key's index.
inline std::string rotationState()
{
    std::string keys = "<KeyFrame t=\"0\" Value0=\"0;0;0\" />";
    for (int i = 1; i < 36; ++i)
        keys += "<KeyFrame t=\"10\" i=\"-1\" Value0=\"" + std::to_string(i) + ";0;0\" />";
    return "<State Name=\"Rotation\"><Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Position\" "
           "Value=\"0;0;0\" /></Properties>" +
           keys + "</Animator></State>";
}

// A look that tints the sprite with the colour (Position y stays put).
inline std::string lookState(const std::string& name, const std::string& colour)
{
    return "<State Name=\"" + name + "\"><Animator Type=\"KeyFrame\"><Properties><color Name=\"TintColor\" Value=\"" +
           colour + "\" /></Properties><KeyFrame t=\"0\" Value0=\"" + colour + "\" /></Animator></State>";
}

inline SpriteNode* addSprite(BaseNode* parent, const char* name)
{
    SpriteNode* sprite = new SpriteNode(ContentId(), parent, nullptr);
    sprite->drop();
    sprite->setName(NameId(name));
    return sprite;
}

// The parts of a car template under car: Body, BodyColor with colours
// looks, Cargo with loads looks and "Start"; not loaded yet.
inline void addCarParts(BaseNode* car, u32 colours = 3, u32 loads = 2)
{
    enginetest::addState(addSprite(car, "Body"), rotationState());
    SpriteNode* paint = addSprite(car, "BodyColor");
    enginetest::addState(paint, rotationState());
    const char* const tints[] = {"ffff0000", "ff00ff00", "ff0000ff", "ffffff00"};
    for (u32 i = 1; i <= colours; ++i)
        enginetest::addState(paint, lookState("color" + std::to_string(i), tints[(i - 1) % 4]));
    // Like BodyColor, one state more than looks.
    SpriteNode* cargo = addSprite(car, "Cargo");
    enginetest::addState(cargo, lookState("Start", "ffffffff"));
    for (u32 i = 1; i <= loads; ++i)
        enginetest::addState(cargo, lookState("cargo" + std::to_string(i), tints[(i - 1) % 4]));
}

// A car with its parts, loaded, under parent (may be null).
inline RefPtr<GCarNode> makeCar(BaseNode* parent)
{
    RefPtr<GCarNode> car(new GCarNode(ContentId(), nullptr, nullptr));
    addCarParts(car.get());
    if (parent)
        parent->addChild(car.get());
    car->onLoaded();
    return car;
}

// The frame Body shows (its Position x).
inline s32 shownFrame(GCarNode* car)
{
    return s32(car->getBody()->getPosition().X + 0.5f);
}

// The level's paths read from "<Path ...>points</Path>" texts.
inline RefPtr<GLevelPaths> levelPaths(const std::string& paths)
{
    RefPtr<GLevelPaths> all(new GLevelPaths());
    RefPtr<XmlReader> reader = enginetest::xmlReaderOn("<LevelPaths><CarPaths>" + paths + "</CarPaths></LevelPaths>");
    EXPECT_TRUE(all->load(reader.get()));
    return all;
}

// One road of the group "NeutralCar": attributes and points.
inline RefPtr<GLevelPath> road(const std::string& attributes, const std::string& points)
{
    RefPtr<GLevelPaths> all = levelPaths("<Path ID=\"NeutralCar\" " + attributes + ">" + points + "</Path>");
    core::array<RefPtr<GLevelPath>> group = all->getPathsOfGroup(NameId("NeutralCar"));
    return group.empty() ? RefPtr<GLevelPath>() : group[0];
}

// Registered vehicles at fixed positions.
class FixedTraffic : public ICarSpawner {
public:
    void addCar(GPathMovableNode*, bool) override {}
    void removeCar(GPathMovableNode*) override {}
    u32 getVehicleCount() const override { return u32(positions.size()); }
    core::vector3df getVehiclePosition(u32 index) const override { return positions[index]; }

    std::vector<core::vector3df> positions;
};

} // namespace cartest
