#pragma once
// ListNode: the scrolling list control. It holds items (text and image
// columns, a template name, a checked and an enabled flag, a user object
// each) and shows a window of them through a grid of element nodes cloned
// from its template's "Element" child: a column (Orientation 0), a row (1),
// or a grid filled column by column (2) or row by row (3), as many elements
// as whole templates fit into the list's Bounds. Element i shows item
// TopItem + i: its "Text" text nodes the item's text columns, its "Image"
// sprites the image columns, in child order, a "CheckBox" child the checked
// flag; a control element takes the item's template and enabled flag, and
// the selected item's element plays "Focus".
//
// The window scrolls by its top item: clamped to the ends, or wrapping
// round when Circular (the default), by the template's "PrevButton" and
// "NextButton" (one line per press), by a "Slider" that the list keeps in
// step with its lines, by the wheel over the list (one line per notch) and
// by the arrow keys, which move the selection. Selection, presses, check
// boxes and hovering are posted to the parent as CEventValueChanged and the
// CEventList... events (ControlEvents.h). Indices that leave the items are brought back: wrapped
// round when Circular, else to the nearest end; an empty list selects 0.
//
// The elements stand in an element container, a child of the list created
// with it that is neither saved nor cloned. Until the template has made
// the elements, a top item (from a file, say) is only kept inside the
// items; the template clamps it to the window. Item setters do not refresh the
// elements; setItemsCount, setStrings, setTopItem and showItem do. The
// list takes the focus with the hover. Items hold their images and user
// objects with a reference; the list grabs the parts it binds. Class name
// "ListNode", type id 13.

#include "engine/scene/ControlNode.h"

namespace engine {

class CAtlasTexture;
class SliderNode;

class ListNode : public NodeClass<ListNode, ControlNode> {
public:
    static constexpr u32 TYPE_ID = ENT_LIST_NODE;
    static constexpr char CLASS_NAME[] = "ListNode";

    enum EListOrientation : s32 {
        ELO_COLUMN = 0,
        ELO_ROW = 1,
        ELO_GRID_BY_COLUMNS = 2,
        ELO_GRID_BY_ROWS = 3,
    };

    ListNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~ListNode() override;

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    void applyTemplate() override;
    // Selects the selected item again, scrolling to it.
    void focusDefaultObject() override;
    bool onKeyDown(CEventInputKeyDown* event) override;

    virtual void updateScrollButtons();
    virtual bool onElementPressPreview(CEventNodePressedPreview* event);
    virtual bool onElementPressed(CEventNodePressed* event);
    virtual bool onElementHovered(CEventNodeHovered* event);
    virtual bool onElementUnhovered(CEventNodeUnhovered* event);
    virtual bool onSliderChanged(CEventValueChanged* event);
    // Over the list, each notch scrolls one line (away from the player:
    // towards the first item).
    virtual bool onMouseWheel(CEventInputMouseWheel* event);

    // The control's children, then the scroll buttons, the slider (no
    // keys) and the elements.
    bool routeToChildren(u32 phase, CEvent* event) override;

    static const PropertyTable& getClassPropertyTable();
    static const EventMap& getEventMap();

    // ---- Items (an index past the last item is ignored) ------------------
    s32 getItemsCount() const { return s32(items.size()); }
    // Default items are added or the last ones removed; a negative count
    // is 0.
    void setItemsCount(s32 count);
    core::stringw getItemText(s32 item, s32 column) const;
    void setItemText(s32 item, s32 column, const core::stringw& text);
    CAtlasTexture* getItemImage(s32 item, s32 column) const;
    void setItemImage(s32 item, s32 column, CAtlasTexture* frame);
    NameId getItemTemplate(s32 item) const;
    void setItemTemplate(s32 item, NameId templateName);
    bool isItemChecked(s32 item) const;
    void setItemChecked(s32 item, bool checked);
    bool isItemEnabled(s32 item) const;
    void setItemEnabled(s32 item, bool enabled);
    ReferenceCounted* getItemUserData(s32 item) const;
    void setItemUserData(s32 item, ReferenceCounted* object);
    // One item per string, the string its first text.
    void setStrings(const core::array<core::stringw>& strings);
    core::array<core::stringw> getStrings() const;

    // ---- Selection and scrolling ------------------------------------------
    s32 getSelectedItem() const { return selectedItem; }
    void setSelectedItem(s32 index) { setSelectedItem(index, true); }
    // With scroll, an item outside the window becomes the top item.
    void setSelectedItem(s32 index, bool scroll);
    s32 getTopItem() const { return topItem; }
    void setTopItem(s32 index);
    // The item at the top, and selected.
    void showItem(s32 index);
    // Values outside 0 to 3 are 0.
    void setOrientation(s32 orientation);
    s32 getOrientation() const { return orientation; }
    void setCircular(bool value) { circular = value; }
    bool isCircular() const { return circular; }
    bool isSelectWhileListingOn() const { return selectWhileListing; }
    void setSelectWhileListingOn(bool value) { selectWhileListing = value; }

    // ---- Elements ---------------------------------------------------------
    u32 getElementCount() const;
    BaseNode* getElement(s32 element) const;
    // The element showing the item, or -1.
    s32 getElementIndex(s32 item) const;
    core::vector3df getElementPosition(s32 element) const;
    // The element template's size; zero without one.
    core::vector2df getElementSize() const;
    s32 getColumns() const { return columns; }
    s32 getRows() const { return rows; }
    BaseNode* getElementContainer() const { return container; }
    // Shows the items in the elements, then lays them out and updates the
    // slider and the scroll buttons.
    void updateElements();
    // Makes the grid of elements anew.
    void rebuildElements();

    BaseNode* getPrevButton() const { return prevButton.get(); }
    BaseNode* getNextButton() const { return nextButton.get(); }
    SliderNode* getSlider() const;

private:
    // A selection read from a file, which does not scroll.
    void loadSelectedItem(s32 index) { setSelectedItem(index, false); }
    struct ListItem {
        core::array<core::stringw> texts;
        core::array<RefPtr<CAtlasTexture>> images;
        NameId templateName;
        bool checked = false;
        bool enabled = true;
        RefPtr<ReferenceCounted> userData;
    };

    const ListItem* itemAt(s32 item) const;
    ListItem* itemAt(s32 item);
    s32 normalize(s32 index) const;
    // Items per line and visible lines of the orientation.
    s32 itemsPerLine() const;
    s32 visibleLines() const;
    s32 lineCount() const;
    // The step of a scroll button or a wheel notch.
    s32 scrollStep() const;
    s32 clampTopItem(s32 index) const;
    void computeVisibleGrid();
    void findItemColumns();
    void layoutElements();
    void updateSlider();
    // The element whose node is sender, or -1.
    s32 elementOf(const BaseNode* sender) const;
    void postToParent(CEvent* event);

    core::array<ListItem> items;
    s32 orientation = ELO_COLUMN;
    bool circular = true;
    s32 selectedItem = 0;
    s32 topItem = 0;
    bool selectWhileListing = false;
    BaseNode* container = nullptr;
    s32 columns = 0;
    s32 rows = 0;
    RefPtr<BaseNode> elementTemplate;
    core::array<u32> imageColumns;
    core::array<u32> textColumns;
    RefPtr<BaseNode> prevButton;
    RefPtr<BaseNode> nextButton;
    RefPtr<BaseNode> slider;
};

} // namespace engine
