#pragma once
// GShopButton: a button of the shop that stands for one upgrade (the buy
// buttons "BuyUpgrade1Button" and "BuyUpgrade2Button") or one building
// kind (the building buttons of the commercial and decoration tabs), with
// two extra looks: bought (the direct child "Bought" instead of
// "PriceText") and selected (the direct children "Selector" and
// "SelectorArrow"). Each child may be missing; the flags and the visual
// state change all the same.
//
// Property: UpgradeName (a name, saved when set). Class name "GShopButton",
// type id 2039. Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/scene/ButtonNode.h"

namespace engine {
class TextNode;
}

namespace game {

class GShopButton : public NodeClass<GShopButton, ButtonNode> {
public:
    static constexpr u32 TYPE_ID = GCI_SHOP_BUTTON;
    static constexpr char CLASS_NAME[] = "GShopButton";

    GShopButton(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GShopButton() override;

    static const PropertyTable& getClassPropertyTable();

    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    // Binds the four children among the direct children.
    void onLoaded() override;

    void setBought(bool flag);
    bool isBought() const { return bought; }
    void setSelected(bool flag);
    bool isSelected() const { return selected; }
    NameId getUpgradeName() const { return upgradeName; }
    void setUpgradeName(NameId name) { upgradeName = name; }

    TextNode* getPriceText() const { return priceText; }
    BaseNode* getBoughtMark() const { return boughtMark; }
    BaseNode* getSelector() const { return selector; }
    BaseNode* getSelectorArrow() const { return selectorArrow; }

private:
    bool bought = false;
    bool selected = false;
    NameId upgradeName;
    TextNode* priceText = nullptr;
    BaseNode* boughtMark = nullptr;
    BaseNode* selector = nullptr;
    BaseNode* selectorArrow = nullptr;
};

} // namespace game
