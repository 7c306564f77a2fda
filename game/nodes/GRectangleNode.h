#pragma once
// GRectangleNode: a filled rectangle with a line border over the node's
// Bounds (node space, from (1, 1) to (width, height)), both colours
// multiplied by the node's absolute colour, so that a scene tints or fades
// it through TintColor (the logos scene gives its background rectangles
// their colour that way). Both colours are 0 by default: such a rectangle
// draws nothing. It is never hit.
//
// Reflected properties "BorderColor" and "FillColor" (ARGB), saved when not
// 0. Class name "GRectangleNode", type id 2037.

#include "game/simulation/GameTypes.h"

#include "engine/scene/BaseNode.h"
#include "engine/video/SMaterial.h"

namespace game {

class GRectangleNode : public NodeClass<GRectangleNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = 2037;
    static constexpr char CLASS_NAME[] = "GRectangleNode";

    GRectangleNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);

    void render(RenderList& renderList) override;
    void draw(IVideoDriver* driver, const core::rect<s32>* clip) override;

    static const PropertyTable& getClassPropertyTable();

    video::SColor getBorderColor() const { return borderColor; }
    void setBorderColor(video::SColor colour) { borderColor = colour; }
    video::SColor getFillColor() const { return fillColor; }
    void setFillColor(video::SColor colour) { fillColor = colour; }

private:
    video::SColor borderColor{0};
    video::SColor fillColor{0};
    SMaterial material;
};

} // namespace game
