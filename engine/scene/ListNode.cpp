// ListNode
//   - construction, identity and reflection
//   - items
//   - grid measures and elements
//   - selection and scrolling
//   - keys, elements' events, the slider and the wheel
//   - templates, properties and copying

#include "engine/scene/ListNode.h"

#include "engine/core/KeyCodes.h"
#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/ControlParts.h"
#include "engine/scene/SliderNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>

namespace engine {

namespace {

// Limits for what a scene file may ask: a list holds at most this many
// items, and makes at most this many elements.
const s32 MaxItems = 100000;
const s32 MaxElements = 4096;

bool isOrientation(s32 value)
{
    return value >= ListNode::ELO_COLUMN && value <= ListNode::ELO_GRID_BY_ROWS;
}

// How many whole element sizes fit into a length; 0 for no size.
s32 fitCount(f32 length, f32 size)
{
    // Written as a negated comparison so that a NaN size also counts as no size.
    if (!(size > 0.f))
        return 0;
    const f32 count = std::trunc(length / size);
    // A count below 1, or a NaN from the division, ends here as 0. A length of 250 with elements
    // of 60 gives 4.17 and so 4.
    if (!(count > 0.f))
        return 0;
    // The limit is tested on the float, because converting a float that s32 cannot hold is
    // undefined.
    return count < f32(MaxElements) ? s32(count) : MaxElements;
}

// A slider value as a line index: whole lines, negative and unreadable
// values 0.
s32 lineOfValue(f32 value)
{
    if (!(value >= 1.f))
        return 0;
    return value < f32(MaxItems) ? s32(value) : MaxItems;
}

} // namespace

// ---- Construction, identity and reflection -------------------------------------

ListNode::ListNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    setFocusOnHover(true);
    ContentId id;
    id.set(getContentManager(), L"ElementContainer");
    // Flagged once it is added: it stays in the children (drawn and hit
    // with them) but is neither saved nor cloned.
    container = new BaseNode(id, this, sceneManager);
    container->setUnlisted(true);
}

ListNode::~ListNode()
{
    // Gives back the list's own reference to the container, which it keeps as a plain pointer from
    // the constructor on.
    container->drop();
}

const PropertyTable& ListNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
            // Loaded once the items are there, which they are measured
            // against. A loaded selection does not scroll: the saved top item
            // (0 when none was written) stays. A copy takes the items whole.
            .add<static_cast<void (ListNode::*)(s32)>(&ListNode::setSelectedItem), &ListNode::selectedItem>(
                "SelectedItem", 0)
            .loadedLast()
            .loadedThrough<&ListNode::loadSelectedItem>()
            .copiedByClass()
            .add<&ListNode::setTopItem, &ListNode::topItem>("TopItem", 0)
            .loadedLast()
            .copiedByClass()
            .add<&ListNode::setItemsCount, &ListNode::getItemsCount>("ItemsCount", 0)
            .copiedByClass()
            .add<&ListNode::circular>("Circular", true)
            .add<&ListNode::setOrientation, &ListNode::orientation>("Orientation", s32(ELO_COLUMN))
            .copiedByClass()
            .add<&ListNode::selectWhileListing>("IsSelectWhileListingOn", false)
            .add<&ListNode::setStrings, &ListNode::getStrings>("Strings", core::array<core::stringw>())
            .copiedByClass();
    return table;
}

const EventMap& ListNode::getEventMap()
{
    static const EventMap map = EventMap::derivedFrom(ControlNode::getEventMap())
                                    .on<&ListNode::onElementPressPreview>()
                                    .on<&ListNode::onElementPressed>()
                                    .on<&ListNode::onElementHovered>()
                                    .on<&ListNode::onElementUnhovered>()
                                    .on<&ListNode::onSliderChanged>()
                                    .on<&ListNode::onMouseWheel>();
    return map;
}

void ListNode::postToParent(CEvent* event)
{
    // Callers pass a newly created event and do not touch it afterwards. This pointer keeps it
    // until the posting returns.
    RefPtr<CEvent> held(event);
    postEventToParent(EEP_SELF_THEN_UP, event);
}

// ---- Items ---------------------------------------------------------------------

const ListNode::ListItem* ListNode::itemAt(s32 item) const
{
    // The sign is tested before the cast, since a negative index would turn into a large u32. The
    // pointer leads into the array itself, so it must not be kept across a change of the item
    // count.
    return item >= 0 && u32(item) < items.size() ? &items[u32(item)] : nullptr;
}

ListNode::ListItem* ListNode::itemAt(s32 item)
{
    return item >= 0 && u32(item) < items.size() ? &items[u32(item)] : nullptr;
}

void ListNode::setItemsCount(s32 count)
{
    // Event handlers run during the calls below and may release the list, so it holds a reference
    // to itself until the method returns. The other methods that do this have the same reason.
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    if (count < 0)
        count = 0;
    if (count > MaxItems) {
        logError(core::stringw(L"List \"") + widen(getName().getString()) + L"\": " + core::stringw(count) +
                 L" items asked; the list holds at most " + core::stringw(MaxItems));
        count = MaxItems;
    }
    // Shrinking cuts from the end: going from 10 items to 7 erases 3 from index 7 on. Items that
    // stay keep their texts, images and flags.
    if (u32(count) < items.size())
        items.erase(u32(count), s32(items.size()) - count);
    while (items.size() < u32(count))
        items.push_back(ListItem());
    topItem = clampTopItem(topItem);
    // With an element for each item there is nothing to scroll. clampTopItem does not ensure this
    // for a circular list, where it accepts an index anywhere in the items.
    if (getElementCount() >= items.size())
        topItem = 0;
    updateElements();
    // Fits the selection to the new count without scrolling. Going from 10 items to 7 with item 9
    // selected gives item 6, or 9 % 7 = 2 in a circular list, and the change is posted.
    setSelectedItem(selectedItem, false);
    updateSlider();
}

core::stringw ListNode::getItemText(s32 item, s32 column) const
{
    const ListItem* entry = itemAt(item);
    if (!entry || column < 0 || u32(column) >= entry->texts.size())
        return core::stringw();
    return entry->texts[u32(column)];
}

void ListNode::setItemText(s32 item, s32 column, const core::stringw& text)
{
    ListItem* entry = itemAt(item);
    if (!entry || column < 0)
        return;
    // Columns that are skipped on the way get empty texts. Only the item changes here; an element
    // shows the new text at the next updateElements.
    while (entry->texts.size() <= u32(column))
        entry->texts.push_back(core::stringw());
    entry->texts[u32(column)] = text;
}

CAtlasTexture* ListNode::getItemImage(s32 item, s32 column) const
{
    const ListItem* entry = itemAt(item);
    if (!entry || column < 0 || u32(column) >= entry->images.size())
        return nullptr;
    return entry->images[u32(column)].get();
}

void ListNode::setItemImage(s32 item, s32 column, CAtlasTexture* frame)
{
    ListItem* entry = itemAt(item);
    if (!entry || column < 0)
        return;
    // As with the texts, skipped columns are filled, here with null images, and the elements
    // change at the next updateElements.
    while (entry->images.size() <= u32(column))
        entry->images.push_back(RefPtr<CAtlasTexture>());
    entry->images[u32(column)] = RefPtr<CAtlasTexture>::share(frame);
}

NameId ListNode::getItemTemplate(s32 item) const
{
    const ListItem* entry = itemAt(item);
    return entry ? entry->templateName : NameId();
}

void ListNode::setItemTemplate(s32 item, NameId templateName)
{
    if (ListItem* entry = itemAt(item))
        entry->templateName = templateName;
}

bool ListNode::isItemChecked(s32 item) const
{
    const ListItem* entry = itemAt(item);
    return entry && entry->checked;
}

void ListNode::setItemChecked(s32 item, bool checked)
{
    // Sets the flag without an event; CEventListItemChecked is posted only when the check box in
    // an element is pressed.
    if (ListItem* entry = itemAt(item))
        entry->checked = checked;
}

bool ListNode::isItemEnabled(s32 item) const
{
    const ListItem* entry = itemAt(item);
    return entry && entry->enabled;
}

void ListNode::setItemEnabled(s32 item, bool enabled)
{
    if (ListItem* entry = itemAt(item))
        entry->enabled = enabled;
}

ReferenceCounted* ListNode::getItemUserData(s32 item) const
{
    const ListItem* entry = itemAt(item);
    return entry ? entry->userData.get() : nullptr;
}

void ListNode::setItemUserData(s32 item, ReferenceCounted* object)
{
    if (ListItem* entry = itemAt(item))
        entry->userData = RefPtr<ReferenceCounted>::share(object);
}

void ListNode::setStrings(const core::array<core::stringw>& strings)
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    // Items that were there before keep their other columns, images and flags, as the loop below
    // replaces the text of column 0 alone.
    setItemsCount(s32(strings.size()));
    // The second bound is needed because setItemsCount cuts the count at MaxItems, and its event
    // handlers may change the items too.
    for (u32 i = 0; i < strings.size() && i < items.size(); ++i)
        setItemText(s32(i), 0, strings[i]);
    // setItemsCount filled the elements before the new texts were in place, so they are filled
    // again.
    updateElements();
}

core::array<core::stringw> ListNode::getStrings() const
{
    core::array<core::stringw> strings;
    strings.reallocate(items.size());
    for (u32 i = 0; i < items.size(); ++i)
        strings.push_back(getItemText(s32(i), 0));
    return strings;
}

// ---- Grid measures and elements --------------------------------------------------

s32 ListNode::normalize(s32 index) const
{
    const s32 n = s32(items.size());
    // An empty list also answers 0, although there is no item 0. Callers that go on to use the
    // item have to check the count themselves.
    if (n <= 0)
        return 0;
    if (index >= 0 && index < n)
        return index;
    // With 5 items, index 7 becomes 2 in a circular list and 4, the last item, otherwise.
    if (index >= n)
        return circular ? index % n : n - 1;
    if (!circular)
        return 0;
    // The remainder of a negative number is negative or 0 in C++. With 5 items, -2 leaves -2 and
    // becomes 3, while -5 leaves 0 and stays 0.
    const s32 rest = index % n;
    return rest == 0 ? 0 : rest + n;
}

s32 ListNode::itemsPerLine() const
{
    // A line is the unit the list scrolls by: a column of the grid for ELO_GRID_BY_COLUMNS, a row
    // for ELO_GRID_BY_ROWS, a single item otherwise. The result is 0 for a grid in which no
    // element fits, so callers test it before they divide.
    switch (orientation) {
    case ELO_GRID_BY_COLUMNS:
        return rows;
    case ELO_GRID_BY_ROWS:
        return columns;
    default:
        return 1;
    }
}

s32 ListNode::visibleLines() const
{
    switch (orientation) {
    case ELO_COLUMN:
    case ELO_GRID_BY_ROWS:
        return rows;
    default:
        return columns;
    }
}

s32 ListNode::lineCount() const
{
    const s32 perLine = itemsPerLine();
    if (perLine <= 0)
        return 0;
    // Rounds up so that a partly filled last line counts: 10 items at 4 per line give 13 / 4 = 3
    // lines.
    return (s32(items.size()) + perLine - 1) / perLine;
}

s32 ListNode::scrollStep() const
{
    if (orientation == ELO_GRID_BY_COLUMNS)
        return rows;
    if (orientation == ELO_GRID_BY_ROWS)
        return columns;
    return 1;
}

s32 ListNode::clampTopItem(s32 index) const
{
    // In a circular list the window may start at any item, as it wraps round the end.
    if (circular)
        return normalize(index);
    if (items.size() == 0 || index < 0)
        return 0;
    // Before the elements exist the window is unknown: the top item waits
    // (inside the items) until the template makes them.
    if (columns * rows == 0)
        return index < s32(items.size()) ? index : s32(items.size()) - 1;
    // The last top item is the one that puts the last line at the end of the window. With 10 items
    // in ELO_GRID_BY_ROWS, 4 columns and 2 visible rows, that is (3 - 2) * 4 = 4, so items 4 to 9
    // show.
    s32 maxTop = (lineCount() - visibleLines()) * itemsPerLine();
    if (maxTop < 0)
        maxTop = 0;
    return index < maxTop ? index : maxTop;
}

void ListNode::computeVisibleGrid()
{
    if (elementTemplate) {
        const core::vector3df& size = elementTemplate->getBounds();
        columns = fitCount(getBounds().X, size.X);
        rows = fitCount(getBounds().Y, size.Y);
    }
    // A single-line orientation has one line across whatever the bounds would hold, even if the
    // element is wider or higher than the list.
    if (orientation == ELO_COLUMN)
        columns = 1;
    else if (orientation == ELO_ROW)
        rows = 1;
    if (columns < 0)
        columns = 0;
    if (rows < 0)
        rows = 0;
    // Compares by division instead of multiplying the two counts. With 100 columns the rows are
    // cut to 4096 / 100 = 40, which makes 4000 elements.
    if (columns > 0 && rows > MaxElements / columns) {
        logError(core::stringw(L"List \"") + widen(getName().getString()) + L"\" would make more than " +
                 core::stringw(MaxElements) + L" elements; its rows are cut");
        rows = MaxElements / columns;
    }
}

void ListNode::findItemColumns()
{
    // The lists hold child indexes of the template, not pointers, so that updateElements can use
    // the same indexes on each clone. The order of the children decides the column: the first
    // matching text node shows column 0, the second column 1. Images are counted separately.
    textColumns.clear();
    imageColumns.clear();
    if (!elementTemplate)
        return;
    const ControlPartNames& parts = controlParts();
    for (u32 i = 0; i < elementTemplate->getChildCount(); ++i) {
        BaseNode* child = elementTemplate->getChild(i);
        if (child->getName() == parts.text && nodeCast<TextNode>(child))
            textColumns.push_back(i);
        else if (child->getName() == parts.image && nodeCast<SpriteNode>(child))
            imageColumns.push_back(i);
    }
}

void ListNode::rebuildElements()
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    computeVisibleGrid();
    // The elements hold no data of their own that must survive; what they show is kept in the
    // items and written back by updateElements.
    container->removeAllChildren();
    if (elementTemplate) {
        const s32 count = columns * rows;
        for (s32 i = 0; i < count; ++i) {
            // The clone becomes a child of the container, and its place among the children is its
            // element number. getElement, elementOf and layoutElements rely on that order.
            BaseNode* element = elementTemplate->clone(container, getSceneManager());
            core::stringc name("Element");
            name += i;
            element->setName(NameId(name));
            // applyTemplate hides the template and takes it out of hit testing, and its clones
            // need the opposite.
            element->setVisible(true);
            element->setCanBeHit(true);
        }
    }
    layoutElements();
}

void ListNode::layoutElements()
{
    if (columns * rows == 0)
        return;
    const core::vector2df size = getElementSize();
    auto place = [this, &size](s32 element, s32 column, s32 row) {
        if (BaseNode* node = getElement(element))
            node->setPosition(core::vector3df(f32(column) * size.X, f32(row) * size.Y, 0.f));
    };
    switch (orientation) {
    case ELO_COLUMN:
        for (s32 i = 0; i < rows; ++i)
            place(i, 0, i);
        break;
    case ELO_ROW:
        for (s32 i = 0; i < columns; ++i)
            place(i, i, 0);
        break;
    case ELO_GRID_BY_COLUMNS:
        // Numbers run down a column before they go to the next. With 3 rows, element 4 stands in
        // column 1, row 1.
        for (s32 i = 0; i < columns; ++i)
            for (s32 j = 0; j < rows; ++j)
                place(i * rows + j, i, j);
        break;
    default:
        // Numbers run along a row first. With 4 columns, element 5 stands in column 1, row 1.
        for (s32 i = 0; i < rows; ++i)
            for (s32 j = 0; j < columns; ++j)
                place(i * columns + j, j, i);
        break;
    }
}

u32 ListNode::getElementCount() const
{
    return container->getChildCount();
}

BaseNode* ListNode::getElement(s32 element) const
{
    return element >= 0 ? container->getChild(u32(element)) : nullptr;
}

s32 ListNode::elementOf(const BaseNode* sender) const
{
    // Compares with the container's direct children only. A node inside an element is not found,
    // which is why the check box case in onElementPressed asks for its parent. A null sender gives
    // -1.
    for (u32 i = 0; sender && i < container->getChildCount(); ++i) {
        if (container->getChild(i) == sender)
            return s32(i);
    }
    return -1;
}

s32 ListNode::getElementIndex(s32 item) const
{
    const s32 n = s32(items.size());
    const s32 t = topItem;
    const s32 m = s32(getElementCount());
    if (n == 0)
        return -1;
    // In a window that does not reach past the end this is the plain distance from the top item.
    // It can be negative or past the last element (item 3 with top item 5 gives -2), so callers
    // must compare it with the element count.
    if (t + m < n || (t <= item && item < n))
        return item - t;
    if (item < 0)
        return -1;
    // The window wraps round: after the last item come the first ones.
    const s32 wrapped = (t + m) % n;
    // With 10 circular items, top item 8 and 4 elements, wrapped is 12 % 10 = 2. Items 8 and 9 are
    // elements 0 and 1, item 0 becomes 4 + 0 - 2 = 2, item 1 becomes 3, and item 5 is not shown.
    return item < wrapped ? m + item - wrapped : -1;
}

core::vector3df ListNode::getElementPosition(s32 element) const
{
    BaseNode* node = getElement(element);
    return node ? node->getPosition() : core::vector3df();
}

core::vector2df ListNode::getElementSize() const
{
    if (!elementTemplate)
        return core::vector2df(0.f, 0.f);
    return core::vector2df(elementTemplate->getBounds().X, elementTemplate->getBounds().Y);
}

SliderNode* ListNode::getSlider() const
{
    // The cast needs no check here because applyTemplate drops a slider part that is not a
    // SliderNode.
    return static_cast<SliderNode*>(slider.get());
}

void ListNode::updateElements()
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    const s32 n = s32(items.size());
    const s32 selectedElement = getElementIndex(selectedItem);
    const u32 count = getElementCount();
    const ControlPartNames& parts = controlParts();
    // The element count is read again in each round, since code run by the calls below may rebuild
    // the elements.
    for (u32 i = 0; i < count && i < getElementCount(); ++i) {
        RefPtr<BaseNode> element = RefPtr<BaseNode>::share(container->getChild(i));
        s32 shown = topItem + s32(i);
        bool visible = shown < n;
        // Wraps only when there are more items than elements, otherwise an item would appear
        // twice. With 10 items and top item 8, element 3 shows 11 % 10 = 1. An empty list fails
        // the test too, so there is no division by 0.
        if (!visible && circular && count < u32(n)) {
            shown %= n;
            visible = true;
        }
        element->setVisible(visible);
        if (!visible)
            continue;
        // A copy: restyling the element may run code that changes the items.
        const ListItem item = items[u32(shown)];
        ControlNode* control = nodeCast<ControlNode>(element.get());
        if (control)
            control->setTemplateName(item.templateName);
        // Elements are reused for other items as the list scrolls. A column the item lacks is
        // therefore set to an empty text, or to a null image below, to clear what the previous
        // item left there.
        for (u32 c = 0; c < textColumns.size(); ++c) {
            if (TextNode* text = nodeCast<TextNode>(element->getChild(textColumns[c])))
                text->setText(c < item.texts.size() ? item.texts[c] : core::stringw());
        }
        for (u32 c = 0; c < imageColumns.size(); ++c) {
            if (SpriteNode* image = nodeCast<SpriteNode>(element->getChild(imageColumns[c])))
                image->setAtlasTexture(c < item.images.size() ? item.images[c].get() : nullptr);
        }
        if (control)
            control->setEnabled(item.enabled);
        // Gives the selected element the focus state as its look; moving the focus itself is up to
        // setSelectedItem.
        if (s32(i) == selectedElement)
            element->setState(controlStates().focus, &controlStateFallback);
        if (CheckBoxNode* box = nodeCast<CheckBoxNode>(element->findChild(parts.checkBox, 1)))
            box->setChecked(item.checked);
    }
    layoutElements();
    updateSlider();
    updateScrollButtons();
}

void ListNode::updateSlider()
{
    SliderNode* bar = getSlider();
    const s32 perLine = itemsPerLine();
    const s32 lines = lineCount();
    const s32 visible = visibleLines();
    // A zero here means nothing to measure yet, and perLine divides below.
    if (!bar || visible == 0 || perLine == 0 || lines == 0)
        return;
    RefPtr<SliderNode> held = RefPtr<SliderNode>::share(bar);
    bar->setMinValue(0.f);
    // The slider counts lines, not items. With 10 items, 4 per line, 2 visible lines and top item
    // 4, its range is 0 to 3, its value 1 and its page 2. onSliderChanged converts back.
    bar->setMaxValue(f32(lines));
    bar->setValue(f32(topItem / perLine));
    bar->setPageSize(f32(visible));
}

void ListNode::updateScrollButtons()
{
    // A circular list has no end at which a button would have to be disabled.
    if (circular)
        return;
    if (ControlNode* prev = nodeCast<ControlNode>(prevButton.get()))
        prev->setEnabled(topItem != 0);
    // Tries one item further: at the end clampTopItem returns the present top item, and the button
    // is disabled.
    if (ControlNode* next = nodeCast<ControlNode>(nextButton.get()))
        next->setEnabled(clampTopItem(topItem + 1) != topItem);
}

// ---- Selection and scrolling ---------------------------------------------------------

void ListNode::setSelectedItem(s32 index, bool scroll)
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    const s32 before = selectedItem;
    selectedItem = normalize(index);
    const s32 element = getElementIndex(selectedItem);
    if (element >= 0 && u32(element) < getElementCount()) {
        ControlNode* control = nodeCast<ControlNode>(getElement(element));
        // Focus moves to the selected element only if the list already has it, so a selection made
        // by code does not take focus from other nodes. The temporary reference keeps the control
        // through the handlers that setFocused may run.
        if (isFocused() && control && !control->isFocused())
            RefPtr<ControlNode>::share(control)->setFocused(true);
    } else {
        // The selected item has no element in the window, so the child that holds the focus, which
        // stands for another item, gives it up.
        if (ControlNode* holder = nodeCast<ControlNode>(getFocusedChild()))
            RefPtr<ControlNode>::share(holder)->setFocused(false);
        // setTopItem calls this method again without scrolling, to look for the item's element in
        // the moved window. That inner call finds the selection unchanged and posts nothing, so
        // the event below goes out once.
        if (scroll)
            setTopItem(selectedItem);
    }
    if (selectedItem != before)
        postToParent(new CEventListSelectionChanged(this, selectedItem));
}

void ListNode::setTopItem(s32 index)
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    topItem = clampTopItem(index);
    if (getElementCount() >= items.size())
        topItem = 0;
    updateElements();
    // Must not ask for scrolling, or the two methods could call each other without end. This
    // method posts no CEventValueChanged; the press and wheel handlers do so when the top item has
    // moved.
    setSelectedItem(selectedItem, false);
    updateSlider();
}

void ListNode::showItem(s32 index)
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    // Scrolls first so that the selection finds its element in the window. Near the end the item
    // is not the first one shown: in a column of 10 items with 4 rows, index 8 gives top item 6
    // and stands in element 2.
    setTopItem(index);
    setSelectedItem(index, false);
}

void ListNode::setOrientation(s32 value)
{
    orientation = isOrientation(value) ? value : ELO_COLUMN;
    // The counts of columns and rows depend on the orientation, so the elements have to be made
    // anew.
    rebuildElements();
}

void ListNode::focusDefaultObject()
{
    // Selecting the same item again scrolls to it if it is out of view, and hands its element the
    // focus if the list has it.
    setSelectedItem(selectedItem, true);
}

// ---- Keys, elements' events, the slider and the wheel -----------------------------------

bool ListNode::onKeyDown(CEventInputKeyDown* event)
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    const s32 key = event->getVirtualKey();
    s32 step = 0;
    switch (orientation) {
    case ELO_COLUMN:
        step = key == KEY_UP ? -1 : key == KEY_DOWN ? 1 : 0;
        break;
    case ELO_ROW:
        step = key == KEY_LEFT ? -1 : key == KEY_RIGHT ? 1 : 0;
        break;
    case ELO_GRID_BY_COLUMNS:
        // Items run down the columns, so the neighbour to the right is one whole column further:
        // with 3 rows, KEY_RIGHT goes from item 1 to item 4. The grid by rows below swaps the two
        // directions.
        step = key == KEY_LEFT ? -rows : key == KEY_RIGHT ? rows : key == KEY_UP ? -1 : key == KEY_DOWN ? 1 : 0;
        break;
    default:
        step = key == KEY_LEFT ? -1 : key == KEY_RIGHT ? 1 : key == KEY_UP ? -columns : key == KEY_DOWN ? columns : 0;
        break;
    }
    if (step != 0) {
        const s32 target = normalize(selectedItem + step);
        // A key that cannot move the selection, such as KEY_DOWN on the last item of a list that
        // is not circular, goes on to ControlNode.
        if (target != selectedItem) {
            setSelectedItem(target, true);
            return true;
        }
    }
    return ControlNode::onKeyDown(event);
}

bool ListNode::onElementPressPreview(CEventNodePressedPreview* event)
{
    const ControlNode* sender = event->getControl();
    if (!sender || prevButton == sender || nextButton == sender)
        return false;
    return elementOf(sender) >= 0;
}

bool ListNode::onElementPressed(CEventNodePressed* event)
{
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    ControlNode* sender = event->getControl();
    if (!sender)
        return false;
    const s32 selectedBefore = selectedItem;
    const s32 topBefore = topItem;
    const s32 n = s32(items.size());
    if (prevButton == sender) {
        setTopItem(topItem - scrollStep());
    } else if (nextButton == sender) {
        setTopItem(topItem + scrollStep());
    } else if (const s32 element = elementOf(sender); element >= 0) {
        // The sum can pass the end in a wrapped window: element 3 with top item 8 of 10 is item 1.
        // In an empty list normalize gives 0, which the test below rejects.
        const s32 item = normalize(element + topItem);
        if (item < n) {
            // Set directly, without setSelectedItem, so no CEventListSelectionChanged is posted.
            // The press event and the CEventValueChanged at the end report it instead.
            selectedItem = item;
            postToParent(new CEventListItemPressed(this, item));
        }
    } else if (sender->getName() == controlParts().checkBox && nodeCast<CheckBoxNode>(sender) &&
               elementOf(sender->getParent()) >= 0) {
        // The press still counts as handled, but there is no item to store the flag in.
        if (n == 0)
            return true;
        const s32 item = normalize(elementOf(sender->getParent()) + topItem);
        const bool checked = static_cast<CheckBoxNode*>(sender)->isChecked();
        // Stored before the event goes out, so that handlers that ask the list see the new flag.
        items[u32(item)].checked = checked;
        postToParent(new CEventListItemChecked(this, item, checked));
    } else {
        return false;
    }
    if (selectedItem != selectedBefore || topItem != topBefore)
        postToParent(new CEventValueChanged(this));
    return true;
}

bool ListNode::onElementHovered(CEventNodeHovered* event)
{
    const s32 element = elementOf(event->getGained());
    if (element < 0)
        return false;
    // For an empty list normalize would name item 0, which does not exist, so nothing is posted,
    // though the event counts as handled.
    if (items.size() != 0)
        postToParent(new CEventListItemHovered(this, normalize(element + topItem)));
    return true;
}

bool ListNode::onElementUnhovered(CEventNodeUnhovered* event)
{
    const s32 element = elementOf(event->getLost());
    if (element < 0)
        return false;
    if (items.size() != 0)
        postToParent(new CEventListItemUnhovered(this, normalize(element + topItem)));
    return true;
}

bool ListNode::onSliderChanged(CEventValueChanged* event)
{
    SliderNode* bar = getSlider();
    // The list posts the same event type about itself and other controls may send it too, so the
    // sender has to be the list's own slider.
    if (!bar || event->getControl() != bar)
        return false;
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    const s32 top = lineOfValue(bar->getValue()) * itemsPerLine();
    setTopItem(top);
    if (selectWhileListing)
        setSelectedItem(top, false);
    return true;
}

bool ListNode::onMouseWheel(CEventInputMouseWheel* event)
{
    if (!isEnabled() || !isVisible() || !isOver(event))
        return false;
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    const f32 delta = event->getDelta();
    // Fractions of a notch from fine wheels count as a whole one.
    s32 notches = 0;
    // Larger deltas lose their fraction, so -2.5 is -2 notches. The limit is applied before the
    // conversion to keep the value within s32.
    if (delta >= 1.f || delta <= -1.f)
        notches = delta > 0.f ? s32(std::min(delta, f32(MaxItems))) : -s32(std::min(-delta, f32(MaxItems)));
    else if (delta != 0.f)
        notches = delta > 0.f ? 1 : -1;
    const s32 before = topItem;
    // A positive delta scrolls towards the first item, hence the subtraction.
    if (notches != 0)
        setTopItem(topItem - notches * scrollStep());
    if (topItem != before)
        postToParent(new CEventValueChanged(this));
    return true;
}

bool ListNode::routeToChildren(u32 phase, CEvent* event)
{
    if (!event || keepsInputFromChildren(event))
        return false;
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    // The usual routing goes first; the list's own parts get the event only if nobody there took
    // it.
    if (ControlNode::routeToChildren(phase, event))
        return true;
    core::array<BaseNode*> parts;
    parts.push_back(prevButton.get());
    parts.push_back(nextButton.get());
    // The slider gets no keyboard events in this step, while the buttons and elements do.
    if (!event->isKindOf(EET_KEYBOARD))
        parts.push_back(slider.get());
    for (u32 i = 0; i < container->getChildCount(); ++i)
        parts.push_back(container->getChild(i));
    return deliverToParts(phase, event, parts);
}

// ---- Templates, properties and copying --------------------------------------------------

void ListNode::applyTemplate()
{
    if (!getSceneManager())
        return;
    RefPtr<ListNode> self = RefPtr<ListNode>::share(this);
    // The base class has to apply the template first, as the parts are looked up in what it made.
    ControlNode::applyTemplate();
    const ControlPartNames& parts = controlParts();
    elementTemplate = findTemplatePart(*this, parts.element);
    prevButton = findTemplatePart(*this, parts.prevButton);
    nextButton = findTemplatePart(*this, parts.nextButton);
    slider = findTemplatePart(*this, parts.slider);
    // getSlider casts this part without a check, so a part of another class must not stay here.
    if (!nodeCast<SliderNode>(slider.get()))
        slider.reset();
    if (elementTemplate) {
        elementTemplate->setVisible(false);
        elementTemplate->setCanBeHit(false);
    }
    findItemColumns();
    // Sets the columns and rows that clampTopItem needs, so the top item, which may have been
    // loaded before the elements existed, is fitted to the window only after this.
    rebuildElements();
    topItem = clampTopItem(topItem);
    if (getElementCount() >= items.size())
        topItem = 0;
    updateElements();
}


void ListNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    ControlNode::copyFrom(source, sceneManager);
    ListNode* list = nodeCast<ListNode>(source);
    if (!list)
        return;
    // The fields are copied directly, not through their setters, which would post events and fit
    // the values to items that are not there yet.
    selectedItem = list->selectedItem;
    topItem = list->topItem;
    orientation = list->orientation;
    // Appends whole items up to the limit. The copies share the images and user data objects with
    // the source.
    for (u32 i = 0; i < list->items.size() && items.size() < u32(MaxItems); ++i)
        items.push_back(list->items[i]);
}

} // namespace engine
