#pragma once
// GMapLocationButton: the button of one level on the map. It carries the
// level's key (AssociatedLevelName, "level1" for the first level; the map
// gives it), shows whether the level is locked, current, passed or just
// passed, the medal it earned, whether it is selected and hovered, and shows
// or hides its marker and arrows as districts are highlighted.
//
// Its parts: the direct children "LevelMarker" (a control, whose template
// root holds "Bg" with "Bg2" and the number's "Text") and "Arrows", bound
// when the template is applied and by bindMarkerParts; none is counted, and
// each missing part is skipped. The marker's own parts are looked up in its
// template root each time they are needed: the root is filled anew
// whenever its template is applied (as the map is attached to its scene
// manager), so no pointer into it is kept. A button of a district still
// under clouds keeps its look whatever happens to it (setInHiddenDistrict).
//
// Property: AssociatedLevelName (8-bit text, saved when not empty). Class
// name "GMapLocationButton", type id 2038. Main thread only.
//
// getLevelDistrict: the district (0 to 4) of a level index: levels 0-6 lie
// in district 0, 7-14 in 1, 15-22 in 2, 23-30 in 3, 31-998 in 4; negative
// indexes and 999 on give 0.

#include "game/ui/GameClassIds.h"

#include "engine/scene/ButtonNode.h"

namespace engine {
class TextNode;
}

namespace game {

s32 getLevelDistrict(s32 levelIndex);

class GMapLocationButton : public NodeClass<GMapLocationButton, ButtonNode> {
public:
    static constexpr u32 TYPE_ID = GCI_MAP_LOCATION_BUTTON;
    static constexpr char CLASS_NAME[] = "GMapLocationButton";

    GMapLocationButton(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GMapLocationButton() override;

    static const PropertyTable& getClassPropertyTable();

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    void setEnabled(bool enable) override;
    void applyTemplate() override;
    void playHoverState() override;
    void playFocusState() override;

    // Binds "LevelMarker" and "Arrows".
    void bindMarkerParts();
    // The button's text, and the marker's number.
    void setLocationText(const core::stringw& text);

    void markPassed();
    void markFirstPassed();
    void markFirstEnabled();
    void markLocked();
    void setCurrent(bool current);
    void setRatingBronze();
    void setRatingSilver();
    void setRatingGold();
    // Shows or hides the marker (hideMarker) and the arrows (hidden as well
    // when hideArrowsWhenSelected); a running "FirstPassed" is let finish.
    void setMarkerVisibility(bool hideMarker, bool hideArrowsWhenSelected);

    void setSelected(bool value) { selected = value; }
    bool isSelected() const { return selected; }
    bool isCurrent() const { return current; }
    void setInHiddenDistrict(bool value) { inHiddenDistrict = value; }
    bool isInHiddenDistrict() const { return inHiddenDistrict; }
    const core::stringc& getAssociatedLevelName() const { return associatedLevelName; }
    void setAssociatedLevelName(const core::stringc& name) { associatedLevelName = name; }

    ControlNode* getLevelMarker() const { return levelMarker; }
    // The marker's "Bg", the "Bg2" and "Text" inside it, or null.
    BaseNode* getMarkerBg() const;
    BaseNode* getMarkerBg2() const;
    TextNode* getMarkerText() const;
    BaseNode* getArrows() const { return arrows; }

private:
    void refreshLook();

    bool selected = false;
    bool current = false;
    bool inHiddenDistrict = false;
    core::stringc associatedLevelName;
    ControlNode* levelMarker = nullptr;
    BaseNode* arrows = nullptr;
};

} // namespace game
