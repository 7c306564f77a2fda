#pragma once
// GMapCloudNode: a cloud drifting over the map. It moves its direct child
// "Cloud" (a sprite) round an ellipse centred on the node: x = cos(Angle) x
// EllipseSizeX, y = sin(Angle) x EllipseSizeY (degrees, y down), turning by
// AngularVelocity degrees per second. Angle is kept within 0 to 360 (360
// itself stays), whatever value a scene file gives it. It starts at its
// first render on the timer manager of the scene it belongs to and runs
// every 30 ms, until it leaves its parent (its map has closed); without a
// "Cloud" sprite it neither moves nor registers.
// The district clouds that open and close are plain nodes with states: this
// node knows nothing of districts.
//
// Properties: TexturePath (8-bit text, stored under "AtlasTexture", always
// saved; kept, not drawn), EllipseSizeX, EllipseSizeY, AngularVelocity,
// Angle (floats, 0). The sprite is not counted. Class name "GMapCloudNode".
// Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace engine {
class SpriteNode;
}

namespace game {

class GMapCloudNode : public NodeClass<GMapCloudNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_MAP_CLOUD_NODE;
    static constexpr char CLASS_NAME[] = "GMapCloudNode";

    GMapCloudNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GMapCloudNode() override;

    static const PropertyTable& getClassPropertyTable();

    void render(RenderList& renderList) override;
    void onLoaded() override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    bool update(u32 elapsedMs) override;

    // The angle brought within 0 to 360 (360 stays 360; not a number gives 0).
    static f32 wrapAngle(f32 degrees);

    f32 getAngle() const { return angle; }
    void setAngle(f32 degrees) { angle = degrees; }
    void setEllipseSize(f32 x, f32 y)
    {
        ellipseSizeX = x;
        ellipseSizeY = y;
    }
    void setAngularVelocity(f32 degreesPerSecond) { angularVelocity = degreesPerSecond; }
    SpriteNode* getCloud() const { return cloud; }
    const core::stringc& getTexturePath() const { return texturePath; }

private:
    void placeCloud();

    SpriteNode* cloud = nullptr;
    f32 angle = 0.f;
    f32 ellipseSizeX = 0.f;
    f32 ellipseSizeY = 0.f;
    f32 angularVelocity = 0.f;
    core::stringc texturePath;
};

} // namespace game
