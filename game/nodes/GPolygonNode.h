#pragma once
// GPolygonNode: a hit area of any outline. The scene file gives its points
// as child nodes, in order (only their Position x and y count); at its first
// render pass, visible or not, the node takes the points into node space
// and lets the children go. From then on it answers the hit test with an
// even-odd crossing test of the outline and, while VisibleInGame is set,
// draws the outline as a closed line loop in its absolute colour.
//
// Fewer than 3 points never hit; fewer than 2 draw nothing. A copy takes
// the point children a polygon still has (not the points it took from
// them). Reflected property "VisibleInGame" (bool, true, always saved).
// Class name "GPolygonNode". Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/scene/BaseNode.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"

namespace game {

class GPolygonNode : public NodeClass<GPolygonNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = GCI_POLYGON_NODE;
    static constexpr char CLASS_NAME[] = "GPolygonNode";

    GPolygonNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    // The point (screen coordinates) lies inside the outline.
    bool hitTest(const core::vector2df& point) override;
    void updateAbsoluteColor() override;

    static const PropertyTable& getClassPropertyTable();

    // The outline test in node space.
    bool isInsideOutline(const core::vector2df& local) const;

    bool isVisibleInGame() const { return visibleInGame; }
    void setVisibleInGame(bool visible) { visibleInGame = visible; }
    bool isBuilt() const { return built; }
    // Takes the points from the children now (the first render does it).
    void takePoints();
    const core::array<S2DVertex>& getPoints() const { return vertices; }

private:
    bool built = false;
    bool visibleInGame = true;
    core::array<S2DVertex> vertices;
    SMaterial material;
    core::rectf box;
};

} // namespace game
