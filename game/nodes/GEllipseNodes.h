#pragma once
// The round progress displays: filled ellipses drawn as untextured triangle
// fans over the node's Bounds (the ellipse fills the box; the node's
// absolute scale sizes it, its rotation does not turn it).
//
// Angles are whole degrees measured clockwise on the screen from the top of
// the ellipse (12 o'clock). The rim runs from the start angle in steps of
// 360 / MaxVerticesCount while below the end angle, then the end angle
// itself; each rim point takes the whole degree of its angle. A sweep of
// more than one turn is drawn as one turn (a start beyond EllipseFarAngle
// is first taken back by whole turns), and a MaxVerticesCount of 0 or
// less draws with the default 32 steps (above MaxSteps it draws with
// MaxSteps: the rim has only whole degrees to show).
//
// Both colour their vertices with FillColor times the node's absolute
// colour and are drawn only while that colour's alpha is above 0. Class
// names "GEllipseProgressBarNode" and "GEllipseSectorNode". Main thread
// only.

#include "game/ui/GameClassIds.h"

#include "engine/scene/ProgressBarNode.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"

namespace game {

// The fan of an ellipse over node's bounds from start to end degrees,
// centre first; fewer than 3 vertices when there is nothing to fill.
void buildEllipseFan(const BaseNode& node, video::SColor fillColor, f32 start, f32 end, s32 maxVerticesCount,
                     core::array<S2DVertex>& vertices);

// GEllipseProgressBarNode: a progress bar whose filled part is the slice
// from 12 o'clock clockwise over the share of its range the value reached.
// "FillColor" (white) and "MaxVerticesCount" (32) after the bar's
// properties; the bar's template and children are drawn as a control's.
class GEllipseProgressBarNode : public NodeClass<GEllipseProgressBarNode, BaseProgressBarNode> {
public:
    static constexpr u32 TYPE_ID = GCI_ELLIPSE_PROGRESS_BAR_NODE;
    static constexpr char CLASS_NAME[] = "GEllipseProgressBarNode";

    GEllipseProgressBarNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;

    static const PropertyTable& getClassPropertyTable();

    video::SColor getFillColor() const { return fillColor; }
    void setFillColor(video::SColor colour) { fillColor = colour; }
    s32 getMaxVerticesCount() const { return maxVerticesCount; }
    void setMaxVerticesCount(s32 count) { maxVerticesCount = count; }
    // The end angle of the filled slice, 0 to 360.
    f32 getSweep() const;
    // The vertices of the last draw.
    const core::array<S2DVertex>& getVertices() const { return vertices; }

private:
    video::SColor fillColor{0xFFFFFFFF};
    s32 maxVerticesCount = 32;
    core::array<S2DVertex> vertices;
    SMaterial material;
};

// GEllipseSectorNode: the slice between Angle1 and Angle2. "FillColor"
// (white), "Angle1" (0), "Angle2" (360) and "MaxVerticesCount" (32) after
// BaseNode's properties. It is never hit.
class GEllipseSectorNode : public NodeClass<GEllipseSectorNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = GCI_ELLIPSE_SECTOR_NODE;
    static constexpr char CLASS_NAME[] = "GEllipseSectorNode";

    GEllipseSectorNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;

    static const PropertyTable& getClassPropertyTable();

    video::SColor getFillColor() const { return fillColor; }
    void setFillColor(video::SColor colour) { fillColor = colour; }
    s32 getAngle1() const { return angle1; }
    void setAngle1(s32 degrees) { angle1 = degrees; }
    s32 getAngle2() const { return angle2; }
    void setAngle2(s32 degrees) { angle2 = degrees; }
    s32 getMaxVerticesCount() const { return maxVerticesCount; }
    void setMaxVerticesCount(s32 count) { maxVerticesCount = count; }
    const core::array<S2DVertex>& getVertices() const { return vertices; }

private:
    video::SColor fillColor{0xFFFFFFFF};
    s32 angle1 = 0;
    s32 angle2 = 360;
    s32 maxVerticesCount = 32;
    core::array<S2DVertex> vertices;
    SMaterial material;
};

// The steps of a full turn that a MaxVerticesCount gives.
s32 ellipseStepsPerTurn(s32 maxVerticesCount);
constexpr s32 EllipseDefaultSteps = 32;
constexpr s32 EllipseMaxSteps = 3600;
// Starts this far from 0 degrees are taken back by whole turns first.
constexpr s32 EllipseFarAngle = 65536;

} // namespace game
