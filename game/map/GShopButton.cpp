/*
 * Binds four optional child nodes when the button is loaded and switches them on and off as the
 * bought and selected flags change. The two setters store the flag first, then show or hide the
 * children, then ask the button base class for a fresh visual state, so they also work on a button
 * whose children are absent.
 */
#include "game/map/GShopButton.h"

#include "engine/scene/TextNode.h"

namespace game {

namespace {

// Looks one level deep and returns the first match in child order, so a node of the same name
// nested further down is not picked up. Null when nothing matches.
BaseNode* directChild(BaseNode* parent, const char* name)
{
    const NameId id(name);
    const auto& children = parent->getChildren();
    for (u32 i = 0; i < children.size(); ++i) {
        if (children[i]->getName() == id)
            return children[i];
    }
    return nullptr;
}

void showIf(BaseNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

} // namespace

GShopButton::GShopButton(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

GShopButton::~GShopButton() = default;

const PropertyTable& GShopButton::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(ButtonNode::getClassPropertyTable())
                                           .add<&GShopButton::upgradeName>("UpgradeName", NameId());
    return table;
}

void GShopButton::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    ButtonNode::copyFrom(source, sceneManager);
    if (GShopButton* other = nodeCast<GShopButton>(source))
        upgradeName = other->upgradeName;
}

void GShopButton::onLoaded()
{
    ButtonNode::onLoaded();
    priceText = nodeCast<TextNode>(directChild(this, "PriceText"));
    boughtMark = directChild(this, "Bought");
    selector = directChild(this, "Selector");
    selectorArrow = directChild(this, "SelectorArrow");
}

void GShopButton::setBought(bool flag)
{
    bought = flag;
    showIf(priceText, !flag);
    showIf(boughtMark, flag);
    updateVisualState();
}

void GShopButton::setSelected(bool flag)
{
    selected = flag;
    showIf(selector, flag);
    showIf(selectorArrow, flag);
    updateVisualState();
}

} // namespace game
