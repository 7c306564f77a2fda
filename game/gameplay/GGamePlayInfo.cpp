// The building information panel of the building tabs and the small
// tooltips that float over the level: the building's earnings, the costs
// and prices of the hovered action. Figures the player cannot pay now are
// tinted light red.

#include "game/gameplay/GGamePlayScene.h"

#include "game/gameplay/GNodeLooks.h"
#include "game/gameplay/GTutorialController.h"
#include "game/level/GBuildingNode.h"
#include "game/level/GGameLevelScene.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/core/Dictionary.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TextHelpers.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TextNode.h"

#include <algorithm>
#include <cmath>

namespace game {

namespace {

// Ids of the child nodes looked up below the panel and the tooltips, followed by the states they
// are put into, from highlight down to alignTopShift.
struct InfoNames {
    NameId nameText{"NameText"};
    NameId statsText{"StatsText"};
    NameId incomeText{"IncomeText"};
    NameId guestsText{"GuestsText"};
    NameId ratingText{"RatingText"};
    NameId materialsText{"MaterialsText"};
    NameId workersText{"WorkersText"};
    NameId moneyText{"MoneyText"};
    NameId afterUpgradeNode{"AfterUpgradeNode"};
    NameId brokenNode{"BrokenNode"};
    NameId descriptionNode{"DescriptionNode"};
    NameId text{"Text"};
    NameId preview{"Preview"};
    NameId highlight{"Highlight"};
    NameId normal{"Normal"};
    NameId alignTop{"AlignTop"};
    NameId alignCenter{"AlignCenter"};
    NameId alignTopShift{"AlignTopShift"};
};

// One shared instance, built on first use, so a lookup does not build its id from text again.
const InfoNames& names()
{
    static const InfoNames n;
    return n;
}

// The building's name and ".png" are appended to this folder, so each building name needs a
// picture of the same name there.
const wchar_t IconFolder[] = L"scenes/images/GameMenu/Icons/";
const wchar_t FilledStar[] = L"levels/common/Stars/FilledStar.png";
const wchar_t EmptyStar[] = L"levels/common/Stars/EmptyStar.png";

// The building kind whose guests are the served ones.
constexpr s32 KindEntertainment = 2;

// White is set as actively as the red is, so that a figure which was too dear before loses its
// tint once it can be paid.
const video::SColor Affordable(0xFFFFFFFFu);
const video::SColor Unaffordable(0xFFFF8888u);

Dictionary* dictionary() { return EngineServices::getInstance()->getDictionary(); }

// The result may be null, which the small setters below accept, so one fill routine can serve
// nodes that carry different sets of texts.
TextNode* textChild(const BaseNode* parent, NameId name) { return findChildAs<TextNode>(parent, name); }

void setText(TextNode* node, const core::stringw& text)
{
    if (node)
        node->setText(text);
}

// Tints in both directions on each call; the previous tint is not looked at.
void setTint(BaseNode* node, bool affordable)
{
    if (node)
        node->setTintColor(affordable ? Affordable : Unaffordable);
}

void hide(BaseNode* node)
{
    if (node)
        node->setVisible(false);
}

core::stringw decimal(s32 value) { return core::stringw(value); }

// Amounts in tooltips read as "x 5", since they stand for a quantity.
core::stringw amount(s32 value) { return core::stringw(L"x ") + decimal(value); }

core::stringw grouped(s32 value) { return formatNumberGrouped(value, getThousandsDelimiter()); }

core::stringw withTag(const Dictionary& texts, const char* tag, const core::stringw& value)
{
    return texts.format(tag, value, L"", L"", L"");
}

// Rounds halves up: 2.5 gives 3 and -2.5 gives -2. The sum is made in double because in float the
// largest value below 0.5 plus 0.5 already rounds to 1.
s32 rounded(f32 value) { return truncateToS32(std::floor(static_cast<f64>(value) + 0.5)); }

// A highlight marker beside a statistics line: shown with "Highlight" while
// the value would improve and the building is idle; a busy building shows
// none.
void markHighlight(TextNode* marker, bool improves, bool idle)
{
    if (!marker)
        return;
    if (!improves || !idle) {
        marker->setVisible(false);
        return;
    }
    // The state is set just when the marker comes into view. A panel filled again while the marker
    // shows would otherwise restart the highlight each time.
    if (!marker->isVisible()) {
        marker->setVisible(true);
        marker->setState(names().highlight);
    }
}

} // namespace

void GGamePlayScene::fillBuildingInfo(BaseNode* infoNode, const GBuildingDescription* description,
                                      GBuildingNode* building, bool longForm)
{
    // Fills the panel for a description, which may be the building's own or one being previewed;
    // the highlights compare it with the own one. Statistics go in first, because the place of the
    // description text depends on their height. With longForm the full description is used.
    Dictionary* texts = dictionary();
    if (!description || !texts || !infoNode || !building)
        return;
    const InfoNames& n = names();
    const GBuildingDescription& d = *description;
    TextNode* nameText = textChild(infoNode, n.nameText);
    TextNode* statsText = textChild(infoNode, n.statsText);
    BaseNode* afterUpgrade = findChildAs(infoNode, n.afterUpgradeNode);
    BaseNode* broken = findChildAs(infoNode, n.brokenNode);
    BaseNode* descriptionNode = findChildAs(infoNode, n.descriptionNode);
    // The optional parts are hidden up front and shown again where there is something to say, so
    // nothing stays from the building shown before.
    hide(statsText);
    hide(afterUpgrade);
    hide(broken);
    hide(descriptionNode);

    const core::stringw displayName = texts->getText(d.getDisplayName());
    // The price asked for is that of the given description, so a previewed upgrade shows its own
    // price.
    const core::stringw price = formatMoney(roundHalfUp(building->getPrice(description)));
    if (nameText) {
        nameText->setText(displayName + L": " + price);
        // The line count is known after the text was set. A name and price that wrap are set again
        // with the break after the colon, so the price is not split at an arbitrary place.
        if (nameText->getLineCount() > 1)
            nameText->setText(displayName + L":\n" + price);
    }

    // A description of level 0 gets name, price and picture, and skips the statistics and the
    // description text.
    if (d.getLevel() > 0) {
        const GBuildingDescription* own = building->getDescription();
        const bool idle = building->getState() == EBS_IDLE;
        // Collects the statistics lines, each closed by a line break, and is written to the node
        // once below. The line counting and the shortening further down rely on those breaks.
        core::stringw s;
        if (statsText) {
            const s32 serve = rounded(building->getServeIncome());
            const s32 income = rounded(building->getIncome(description));
            // The line appears when either part is non-zero after rounding. An income of 120 with
            // 30 from serving reads as 120 + 30; without serving income the second part is left
            // out.
            if (income != 0 || serve != 0) {
                core::stringw t = grouped(income);
                if (serve > 0)
                    t += core::stringw(L" + ") + withTag(*texts, "MoneyDollar", grouped(serve));
                s += withTag(*texts, "GamePlay_Income", t) + L"\n";
                statsText->setVisible(true);
            }
            // Compares the unrounded incomes, so a gain too small to change the shown number still
            // counts. Hovering unique upgrade 1 also marks income; 2 marks guests and 3 rating
            // below.
            const bool better = building->getIncome(description) > building->getIncome(own) || hoveredUniqUpgradeSlot == 1;
            markHighlight(textChild(infoNode, n.incomeText), better, idle);
        }

        const s32 plainGuests = d.getGuestsCount();
        // The building's own count for this description, which can differ from the plain one.
        // Plain 10 and actual 13 read "10 + 3", plain 10 and actual 8 read "10 - 2", and equal
        // counts show one number.
        const s32 guests = building->getGuestsCount(d);
        TextNode* guestsMarker = textChild(infoNode, n.guestsText);
        if (plainGuests > 0 && statsText) {
            core::stringw t = withTag(*texts, "GuestsSign", grouped(plainGuests));
            if (guests > plainGuests)
                t += core::stringw(L" + ") + withTag(*texts, "GuestsSign", grouped(guests - plainGuests));
            else if (guests < plainGuests)
                t += core::stringw(L" - ") + withTag(*texts, "GuestsSign", grouped(plainGuests - guests));
            s += withTag(*texts, "GamePlay_Guests", t);
            if (d.getType() >= 4)
                s += L"  ";
            s += L"\n";
            statsText->setVisible(true);
        }
        // Both sides are plain counts from the descriptions, so a bonus of the building does not
        // light the marker. A building without a description of its own counts as 0.
        const s32 ownGuests = own ? own->getGuestsCount() : 0;
        markHighlight(guestsMarker, ownGuests < plainGuests || hoveredUniqUpgradeSlot == 2, idle);

        if (d.getType() == KindEntertainment && statsText) {
            s += withTag(*texts, "GamePlay_ServedGuests",
                         withTag(*texts, "GuestsSign", grouped(building->getServedGuests(description)))) +
                 L"\n";
            statsText->setVisible(true);
        }

        // Types up to 2 get the rating the building works out for this description; the others
        // show the description's fixed figure.
        const f32 value = d.getType() <= 2 ? building->getRating(description) : d.getRating();
        const s32 rating = rounded(value);
        // Tested after rounding, so a rating of 0.4 gives no line.
        if (rating > 0 && statsText) {
            s += withTag(*texts, "GamePlay_Rating", decimal(rating)) + L"\n";
            statsText->setVisible(true);
            markHighlight(textChild(infoNode, n.ratingText),
                          building->getRating(description) > building->getRating(own) || hoveredUniqUpgradeSlot == 3,
                          idle);
        }
        setText(statsText, s);

        TextNode* descriptionText = textChild(descriptionNode, n.text);
        if (descriptionText && !d.getDescription().empty()) {
            const core::array<GActiveFeatureDescription>& features = d.getActiveFeatures();
            // The slot is negative while no feature is hovered. It is also checked against this
            // description's list, which may be shorter than the slot, before it is used as an
            // index.
            if (hoveredFeatureSlot >= 0 && static_cast<u32>(hoveredFeatureSlot) < features.size())
                descriptionText->setText(features[static_cast<u32>(hoveredFeatureSlot)].infoText);
            else
                descriptionText->setText(longForm ? d.getFullDescription() : d.getDescription());
            descriptionNode->setVisible(true);
            // The text ends with a line break, so one is taken off for the empty line after it.
            // Without a statistics node the result is -1, which counts as few lines below.
            const s32 statLines = statsText ? static_cast<s32>(statsText->getLineCount()) - 1 : -1;
            const s32 textLines = static_cast<s32>(descriptionText->getLineCount());
            // The selected building's panel is filled again on every timed
            // update while it works: an alignment shown already stays.
            if (statLines > 2) {
                // More than two statistics lines align the description to the top, and a
                // description of a single line is shifted as well. With fewer statistics it is
                // centred.
                setStateUnlessShown(descriptionNode, n.alignTop);
                if (textLines < 2)
                    setStateUnlessShown(descriptionText, n.alignTopShift);
            } else {
                setStateUnlessShown(descriptionNode, n.alignCenter);
            }
            // Three statistics lines and three lines of text make 6 and are too many; 3 and 2
            // still fit. This has to come before the placing below, which reads the height of the
            // shortened text.
            if (d.getType() >= 4 && textLines + statLines > 5 && statsText) {
                // Only the first two statistics lines stay.
                s32 breaks = 0;
                for (u32 i = 0; i < s.size(); ++i) {
                    // The cut is made at the second break, which is dropped itself: lines a, b and
                    // c leave a and b. With fewer than two breaks the text stays whole.
                    if (s[i] == L'\n' && ++breaks == 2) {
                        s = s.subString(0, i);
                        break;
                    }
                }
                statsText->setText(s);
            }
            // A copy of the position, of which just Y changes. The description goes below the
            // statistics if there are some, else below the name: statistics at 100 with a height
            // of 80 put it at 160, after the 20 taken off.
            core::vector3df at = descriptionNode->getPosition();
            if (statsText && (descriptionText->getTextVAlign() == 1 || !s.empty()))
                at.Y = statsText->getPosition().Y + statsText->getTextHeight() - 20.f;
            else if (nameText)
                at.Y = nameText->getPosition().Y + nameText->getTextHeight() + 15.f;
            else if (statsText)
                at.Y = statsText->getPosition().Y + 22.f;
            descriptionNode->setPosition(at);
        }

        // Compared by address, so the note appears for the very description being previewed, not
        // for one that merely looks alike.
        if (afterUpgrade && description == previewUpgradeDescription)
            afterUpgrade->setVisible(true);
        // All four conditions must hold; a broken building that is not owned, or that is working
        // on something, does not show the note.
        if (broken && building->isOwned() && !building->isWorking() && building->getServiceState() == ESV_BROKEN)
            broken->setVisible(true);
    }

    SpriteNode* preview = findChildAs<SpriteNode>(infoNode, n.preview);
    if (!preview)
        return;
    // From here on the picture is set, for level 0 as well.
    core::stringw iconName(IconFolder);
    iconName += core::stringw(d.getName().getString().c_str());
    iconName += L".png";
    preview->setAtlasTexture(loadAtlasTexture(iconName).get());
    const bool hotel = d.getType() == EBT_HOTEL && d.getLevel() >= 1;
    // These references hold both star textures until the loop is done, as the loop passes on plain
    // pointers.
    RefPtr<CAtlasTexture> filled, empty;
    if (hotel) {
        filled = loadAtlasTexture(FilledStar);
        empty = loadAtlasTexture(EmptyStar);
    }
    // Counts sprite children alone, so another kind of child between the stars does not shift the
    // count.
    s32 k = 0;
    const core::array<BaseNode*>& children = preview->getChildren();
    for (u32 i = 0; i < children.size(); ++i) {
        SpriteNode* star = nodeCast<SpriteNode>(children[i]);
        if (!star)
            continue;
        // A hotel shows one filled star fewer than its level: level 3 fills the first two, level 1
        // none. Other buildings get no texture, which clears the stars of a hotel shown before.
        star->setAtlasTexture(hotel ? (k + 1 < d.getLevel() ? filled.get() : empty.get()) : nullptr);
        ++k;
    }
}

void GGamePlayScene::clearInfoHighlights(BaseNode* infoNode)
{
    // Takes back what markHighlight did. The markers are hidden as well as set to normal because
    // markHighlight starts a highlight just on a hidden marker.
    const InfoNames& n = names();
    const NameId markers[] = {n.incomeText, n.guestsText, n.ratingText};
    for (NameId name : markers) {
        if (TextNode* marker = textChild(infoNode, name)) {
            marker->setVisible(false);
            marker->setState(n.normal);
        }
    }
}

void GGamePlayScene::showBuildingInfoTooltip(const GBuildingDescription* description, GBuildingNode* building)
{
    Dictionary* texts = dictionary();
    if (!description || !building || !level || !texts)
        return;
    const s32 type = description->getType();
    // Entertainment buildings qualify at each level, hotels above level 0. For other buildings the
    // call leaves the tooltips as they are.
    if (!(type == KindEntertainment || (type == EBT_HOTEL && description->getLevel() > 0)))
        return;
    // Owned buildings use the node with an income line, others the one for guests.
    BaseNode* node = building->isOwned() ? incomeGuestsInfoNode : guestsInfoNode;
    if (!node)
        return;
    const InfoNames& n = names();
    const core::vector3df& at = building->getPosition();
    // X is held between the two limits so that a building near the side does not push the tooltip
    // out; Y is taken as it is.
    node->setPosition(core::vector3df(std::min(std::max(at.X, BuildingTooltipMinX), BuildingTooltipMaxX), at.Y, 100.f));
    node->setVisible(true);
    setText(textChild(node, n.nameText), texts->getText(description->getDisplayName()));
    core::stringw income, guests;
    if (description->getLevel() > 0) {
        // Income is filled for owned buildings, in line with the node chosen above.
        if (building->isOwned())
            income = withTag(*texts, "MoneyDollar", building->formatIncome());
        // Hotels show the guests they house, entertainment buildings those they serve.
        if (type == EBT_HOTEL)
            guests = withTag(*texts, "GuestsSign", decimal(building->getGuestsCount(*description)));
        else if (type == KindEntertainment)
            guests = withTag(*texts, "GuestsSign", decimal(building->getServedGuests(description)));
    }
    setText(textChild(node, n.incomeText), core::stringw(L"x ") + income);
    setText(textChild(node, n.guestsText), core::stringw(L"x ") + guests);
}

void GGamePlayScene::showCostTooltip(const core::vector3df& position, const core::stringw& name, s32 materials,
                                     s32 workers, s32 rating)
{
    Dictionary* texts = dictionary();
    // A rating cost other than 0 needs the tooltip with a rating line.
    BaseNode* node = rating != 0 ? materialsWorkersRatingTooltip : materialsWorkersTooltip;
    if (!node || !texts)
        return;
    // Stored once it is certain that a tooltip will show, so a call that returns early leaves the
    // values of the last one shown.
    tooltipName = name;
    tooltipMaterials = materials;
    // This field has two uses: a number of workers here and in showWorkersTooltip, and a 0 or 1
    // flag in showMoneyTooltip. Code that reads it must know which tooltip is up.
    tooltipWorkersOrCheck = workers;
    tooltipRating = rating;
    const InfoNames& n = names();
    node->setPosition(position);
    node->setVisible(true);
    setText(textChild(node, n.nameText), texts->translate(name));
    TextNode* materialsText = textChild(node, n.materialsText);
    setText(materialsText, amount(materials));
    // Having exactly the cost is enough: 5.0 in stock pays for 5, 4.9 does not. Without a level
    // nothing can be compared and the figure stays white.
    setTint(materialsText, !level || level->getMaterials() >= static_cast<f32>(materials));
    TextNode* workersText = textChild(node, n.workersText);
    setText(workersText, amount(workers));
    setTint(workersText, !level || level->getFreeWorkers() >= workers);
    if (rating > 0) {
        TextNode* ratingText = textChild(node, n.ratingText);
        setText(ratingText, amount(rating));
        // The rating is cut to a whole number before comparing, as it is in the HUD, so 3.9 does
        // not meet a demand of 4.
        setTint(ratingText, !level || truncateToS32(level->getRating()) >= rating);
    }
}

void GGamePlayScene::showMoneyTooltip(const core::vector3df& position, const core::stringw& name, bool check,
                                      s32 money)
{
    Dictionary* texts = dictionary();
    // Shows a price, tinted by the money at hand if the caller asks for the check. The values are
    // stored after this test, so a call without effect changes none of them.
    if (!moneyInfoNode || !texts)
        return;
    tooltipName = name;
    tooltipMoney = money;
    tooltipWorkersOrCheck = check ? 1 : 0;
    const InfoNames& n = names();
    moneyInfoNode->setPosition(position);
    moneyInfoNode->setVisible(true);
    TextNode* moneyText = textChild(moneyInfoNode, n.moneyText);
    setText(moneyText, core::stringw(L"x ") + withTag(*texts, "MoneyDollar", grouped(money)));
    // With check off the price stays white however little money there is.
    setTint(moneyText, !check || !level || level->getMoney() >= static_cast<f32>(money));
    // The name is shown as passed, while the cost and workers tooltips translate theirs.
    setText(textChild(moneyInfoNode, n.nameText), name);
}

void GGamePlayScene::showWorkersTooltip(const core::vector3df& position, const core::stringw& name, s32 workers)
{
    Dictionary* texts = dictionary();
    if (!workersInfoNode || !texts)
        return;
    // Sets the name and the worker count; the remembered materials, rating and money keep their
    // earlier values.
    tooltipName = name;
    tooltipWorkersOrCheck = workers;
    const InfoNames& n = names();
    workersInfoNode->setPosition(position);
    workersInfoNode->setVisible(true);
    TextNode* workersText = textChild(workersInfoNode, n.workersText);
    setText(workersText, amount(workers));
    setTint(workersText, !level || level->getFreeWorkers() >= workers);
    setText(textChild(workersInfoNode, n.nameText), texts->translate(name));
}

void GGamePlayScene::showFeatureTooltip(const core::vector3df& position, const core::stringw& name, s32 money)
{
    Dictionary* texts = dictionary();
    // A feature costing less than 1 is shown as free, on the node without a price line.
    BaseNode* node = money < 1 ? featureInfoNode : featureInfoNodeWithMoney;
    if (!node || !texts)
        return;
    tooltipName = name;
    const InfoNames& n = names();
    node->setPosition(position);
    node->setVisible(true);
    // The name goes in untranslated, and the price below is not tinted, so this tooltip does not
    // tell whether the feature can be paid.
    setText(textChild(node, n.nameText), name);
    if (money >= 1)
        setText(textChild(node, n.moneyText), withTag(*texts, "MoneyDollar", grouped(money)));
}

} // namespace game
