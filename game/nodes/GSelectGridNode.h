#pragma once
// GSelectGridNode: a filled rectangle over the node's Bounds with a set of
// lines over it: by default a grid of cells of CellSize (lines at 0,
// CellSize, 2 x CellSize ... up to the width and the height), or the line
// set its owner hands it with setCells (the building outlines the plots of
// its serve area that way; the default grid is then never built again).
// The fill is FillColor times the node's absolute colour; the lines are
// drawn in GridColor, which the tint does not reach (only a transparent
// tint hides them). Both colours are 0 by default: such a grid draws
// nothing.
//
// Reflected properties "GridColor" and "FillColor" (ARGB, saved when not 0)
// and "CellSize" (pixels, 40;40, written unless 0;0). A cell size that is
// not a positive number is refused with a log line, and a grid of more than
// MaxGridLines lines a side is not built. Class name "GSelectGridNode".
// Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/scene/BaseNode.h"
#include "engine/video/SMaterial.h"
#include "engine/video/VertexTypes.h"

namespace game {

class GSelectGridNode : public NodeClass<GSelectGridNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = GCI_SELECT_GRID_NODE;
    static constexpr char CLASS_NAME[] = "GSelectGridNode";

    // More lines than a screen holds: a cell size that small is a mistake.
    static constexpr u32 MaxGridLines = 4096;

    GSelectGridNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;
    void updateAbsoluteColor() override;

    // Brings the absolute transform up to date and, unless setCells gave
    // the lines, builds the default grid over Bounds.
    virtual void rebuildGrid();

    // The lines from now on: each pair of vertices is one line, in the
    // caller's positions (node space) and colours.
    void setCells(const core::array<S2DVertex>& vertices);
    const core::array<S2DVertex>& getLineVertices() const { return lines; }
    bool hasExplicitLines() const { return explicitLines; }

    static const PropertyTable& getClassPropertyTable();

    video::SColor getGridColor() const { return gridColor; }
    void setGridColor(video::SColor colour);
    video::SColor getFillColor() const { return fillColor; }
    void setFillColor(video::SColor colour);
    const core::vector2df& getCellSize() const { return cellSize; }
    // Both components positive numbers, else refused (the size stays).
    void setCellSize(const core::vector2df& size);

private:
    bool explicitLines = false;
    video::SColor gridColor{0};
    video::SColor fillColor{0};
    core::vector2df cellSize{40.f, 40.f};
    core::array<S2DVertex> lines;
    // What the default grid was last built for: a parent's transform update
    // reaches the node's transform before its render does, so a change of
    // Bounds or CellSize is told by these rather than the dirty flag.
    core::vector3df builtBounds;
    core::vector2df builtCellSize;
    bool built = false;
    SMaterial material;
};

} // namespace game
