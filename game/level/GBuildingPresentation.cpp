// GBuildingNode: the template and its badges (stars, smile, rating,
// feature text and icons, sale signs and dials, service icons); the jackpot
// letters; serve-area highlights and previews; the shield; the state
// sound; the mouse.

#include "game/level/GBuildingNode.h"

#include "game/level/BuildingContentNames.h"
#include "game/level/IBuildingLevel.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>

namespace game {

namespace {

// Equal ends return without using a random number. Otherwise the draw runs linearly from X to Y:
// (2000, 6000) with a draw of 0.25 gives 3000. Without a generator the result is X.
f32 drawInRange(const core::vector2df& range)
{
    if (range.X == range.Y)
        return range.X;
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    return range.X + (range.Y - range.X) * (random ? random->randomFloat() : 0.f);
}

core::stringw xCount(s32 n)
{
    core::stringw text(L"x");
    text += n;
    return text;
}

// The number is appended in decimal, so prefix and number together form one state name of the
// template.
NameId suffixed(const char* prefix, s32 number)
{
    core::stringc name(prefix);
    name += number;
    return NameId(name);
}

// The base name comes back as it is without upgrade; otherwise the upgrade suffix is added to its
// text and looked up as a new name.
NameId withUpgrade(NameId base, bool upgrade)
{
    if (!upgrade)
        return base;
    core::stringc name = base.getString();
    name += BuildingContent::UpgradeSuffix;
    return NameId(name);
}

// A null node, or one that is no text node, is passed over, so callers can hand in the result of a
// child lookup directly.
void setText(BaseNode* node, const core::stringw& text)
{
    if (TextNode* t = nodeCast<TextNode>(node))
        t->setText(text);
}

// A badge's number as prefix, the decimal digits (with a minus below 0)
// and suffix, written into a buffer of the node's own: the badges are
// refreshed at every recalculation, mostly with the text they show.
struct BadgeText {
    // The longest s32 takes 11 characters ("-2147483648") and the terminator one more, which
    // leaves 20 for prefix and suffix together. The constructor does not check the length, so both
    // must stay short.
    wchar_t text[32];

    BadgeText(const wchar_t* prefix, s32 number, const wchar_t* suffix)
    {
        u32 n = 0;
        for (const wchar_t* c = prefix; *c; ++c)
            text[n++] = *c;
        // Widened to 64 bits before the sign is turned: the magnitude of -2147483648 does not fit
        // an s32.
        s64 value = number;
        if (value < 0) {
            text[n++] = L'-';
            value = -value;
        }
        wchar_t digits[20];
        u32 count = 0;
        // The digits come out lowest first (40 gives '0', then '4') and are copied backwards
        // below. The test at the end of the loop lets a 0 still print one digit.
        do {
            digits[count++] = wchar_t(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count != 0)
            text[n++] = digits[--count];
        for (const wchar_t* c = suffix; *c; ++c)
            text[n++] = *c;
        text[n] = 0;
    }
};

// Sets the text only where it differs (a new text is a string of its own).
void showBadgeText(BaseNode* node, const BadgeText& badge)
{
    TextNode* t = nodeCast<TextNode>(node);
    if (t && !(t->getText() == badge.text))
        t->setText(core::stringw(badge.text));
}

// "+" or "-" and the magnitude of the integer part, then "%".
core::stringw signedPercent(f32 sign, f32 percent)
{
    // The sign character depends on the first argument alone and the magnitude on the second, cut
    // towards zero: a positive sign with 12.9 reads "+12%". A sign of 0 counts as "-".
    core::stringw text(sign > 0.f ? L"+" : L"-");
    text += static_cast<s32>(std::fabs(std::trunc(percent)));
    text += L"%";
    return text;
}

} // namespace

// ---- helpers ------------------------------------------------------------------------------

void GBuildingNode::playNodeState(BaseNode* node, NameId stateName)
{
    if (node)
        node->setState(stateName);
}

// The template's badge wins over a node of the same name elsewhere under the place. The place
// itself is searched when the template has no such node or there is no template root yet.
BaseNode* GBuildingNode::findBadge(NameId childName) const
{
    if (ControlNode* root = getTemplateRoot())
        if (BaseNode* found = root->findChild(childName))
            return found;
    return findChild(childName);
}

// These pointers are lent by the node tree and die with the template's nodes, so this runs before
// a template is replaced and findBadges() fills them again afterwards. The sale state goes too,
// since it was played on a node that is about to leave. The focus node, the outline grid and the
// shield stay: they do not belong to the template.
void GBuildingNode::forgetChildren()
{
    starIcons = smileIcon = featureText = forSaleNode = priceText = saleDiscount = phoneIcon = nullptr;
    selector = workersText = ratingText = feature1Icon = feature2Icon = moneyBurstNode = nullptr;
    forSaleState = NameId();
}

// A place with no level, or whose level has no sound manager, stays silent.
void GBuildingNode::playSound(NameId cue)
{
    if (SoundManager* sound = level ? level->getSoundManager() : nullptr)
        sound->playCue(cue, false, 0);
}

// The test is on the record attached to the node, not on its name or template; a null node or one
// without a record is no letter.
bool GBuildingNode::isMoneyLetter(const BaseNode* node)
{
    return node && dynamic_cast<const GMoneyLetter*>(node->getUserData()) != nullptr;
}

// The limits in numbers: -1 is red, 0 and 14 are blue, 15 is green.
const wchar_t* GBuildingNode::smilePicture(s32 shownValue)
{
    if (shownValue < 0)
        return BuildingContent::SmileRed;
    return shownValue < 15 ? BuildingContent::SmileBlue : BuildingContent::SmileGreen;
}

// ---- template ------------------------------------------------------------------------------

void GBuildingNode::findBadges()
{
    // A badge the template lacks stays null, which is why the methods that use these pointers test
    // them first.
    starIcons = findBadge(BuildingContent::StarIcons);
    smileIcon = findBadge(BuildingContent::SmileIcon);
    // New badges: the next clear plays their Normal states.
    badgeStatesPlayed = true;
    featureText = findBadge(BuildingContent::FeatureText);
    forSaleNode = findBadge(BuildingContent::ForSaleNode);
    priceText = findBadge(BuildingContent::PriceText);
    saleDiscount = findBadge(BuildingContent::SaleDiscount);
    phoneIcon = findBadge(BuildingContent::PhoneIcon);
    selector = findBadge(BuildingContent::Selector);
    workersText = findBadge(BuildingContent::WorkersText);
    ratingText = findBadge(BuildingContent::RatingText);
    feature1Icon = findBadge(BuildingContent::Feature1Icon);
    feature2Icon = findBadge(BuildingContent::Feature2Icon);
    moneyBurstNode = findBadge(BuildingContent::MoneyBurst);
    // A new selector does not know that the building already had the focus, so the state is played
    // on it again.
    if (selector && isFocused())
        selector->setState(controlStates().focus);
}

// Replaces the template and then rebuilds what hung on the old one. The order matters: the old
// pointers are dropped first, the new badges are found, their untouched positions are noted, and
// only then do the refresh methods move, hide or relabel them.
void GBuildingNode::applyTemplate()
{
    // Keeps the place alive to the end of the method, even if a state played on the way releases
    // its last other reference.
    RefPtr<GBuildingNode> self = RefPtr<GBuildingNode>::share(this);
    forgetChildren();
    ControlNode::applyTemplate();
    ControlNode* root = getTemplateRoot();
    // A root with children means that the template was really filled in. The setting's state is
    // played before "Done", and the ownership is applied again to the new nodes.
    if (root && root->getChildCount() > 0) {
        if (levelConfiguration) {
            ControlNode::setState(suffixed(BuildingContent::SettingPrefix, levelConfiguration->getSettingIndex()));
            ControlNode::setState(BuildingContent::Done);
        }
        setOwned(owned);
    } else if (getSceneManager() && getSceneManager()->getTemplateCollection() && getTemplateName() != NameId()) {
        logError(core::stringw(L"Building place \"") + core::stringw(getName().getString()) + L"\": no template \"" +
                 core::stringw(getTemplateName().getString()) + L"\"");
    }
    findBadges();
    // The template's own positions are read before layoutBadges() runs below, because that method
    // moves the workers text between these two anchors. A missing badge leaves the earlier anchor
    // as it was.
    if (smileIcon)
        smileAnchor = smileIcon->getPosition();
    if (workersText)
        workersAnchor = workersText->getPosition();
    const BaseNode* icons[2] = {feature1Icon, feature2Icon};
    // Three floats for each icon, X, Y and Z: the first icon uses entries 0 to 2, the second 3 to
    // 5.
    for (u32 i = 0; i < 2; ++i) {
        if (icons[i]) {
            featureIconAnchors[i * 3] = icons[i]->getPosition().X;
            featureIconAnchors[i * 3 + 1] = icons[i]->getPosition().Y;
            featureIconAnchors[i * 3 + 2] = icons[i]->getPosition().Z;
        }
    }
    SceneManager* manager = getSceneManager();
    // Made once and kept through later template changes. The tree holds the node as a child, so
    // the reference from its creation is dropped at once.
    if (!focusNode) {
        focusNode = new BaseNode(ContentId(), this, manager);
        focusNode->drop();
        focusNode->setVisible(false);
    }
    // The negated position cancels the place's own, so that children can be given the coordinates
    // of other places directly. For a place at (300, 200) the node stands at (-300, -200), and a
    // child at (500, 200) lands on (500, 200) among the places.
    focusNode->setPosition(-getPosition());
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    if (!serveAreaNode && templates) {
        BaseNode* grid = templates->getTemplate(BuildingContent::ServeArea);
        // The kind is checked before the cast: the template is content and could be a node of
        // another class. The grid is cloned once and starts hidden.
        if (grid && grid->isKindOf(GSelectGridNode::TYPE_ID)) {
            serveAreaNode = static_cast<GSelectGridNode*>(grid->clone(this, nullptr));
            serveAreaNode->setVisible(false);
        } else if (grid) {
            logError(L"Template \"ServeArea\" is no select grid: the serve areas show no outline");
        }
    }
    if (serveAreaNode)
        serveAreaNode->setPosition(core::vector3df(-getPosition().X, -getPosition().Y, 10000.f));
    // From here on the stored values are played again on the new badges. The setters get the
    // values the place already holds, so the game state stays the same and just the display
    // catches up; the end mode 0 makes the sale a plain one, with no win or loss shown.
    showLevel(-1, false);
    refreshSmileIcon();
    layoutBadges();
    refreshRatingText();
    layoutFeatureIcons();
    setOnSale(onSale, 0, 1.f, true);
    setBuyRequest(buyRequest);
    setServiceState(serviceState);
    // Skipped when the place is already on the scene's timer manager, so that applying a template
    // again does not attach it a second time.
    if (manager && getTimerManager() != manager->getTimerManager())
        setTimerManager(manager->getTimerManager());
}

// ---- badges -----------------------------------------------------------------------------------

void GBuildingNode::showLevel(s32 n, bool levelUp)
{
    if (!starIcons)
        return;
    // While construction runs, the description is already the one being built; the previous one
    // tells what stands here until then.
    const GBuildingDescription* shown = state == EBS_CONSTRUCTION ? previousDescription.get() : description.get();
    const s32 shownLevel = n >= 0 ? n : (shown ? shown->getLevel() : 0);
    // Stars are for owned hotels above Level 0. An n of 0 or more replaces the Level in this test.
    starIcons->setVisible(owned && shownLevel != 0 && description && description->getType() == EBT_HOTEL);
    if (n < 0 || !description)
        return;
    // The star state follows the description's Level, with suffixes starting at 0: Level 3 plays
    // suffix 2. Levels outside 1 to 4 leave the star state alone.
    const s32 l = description->getLevel();
    if (l >= 1 && l <= 4)
        starIcons->setState(suffixed(BuildingContent::LevelPrefix, l - 1));
    // Suffix 0 of the level-up states is played first in either case, and the one for the reached
    // Level only with levelUp: a rise to Level 3 plays 0 and then 2.
    starIcons->setState(suffixed(BuildingContent::LevelUpPrefix, 0));
    if (levelUp && l >= 1)
        starIcons->setState(suffixed(BuildingContent::LevelUpPrefix, l - 1));
}

void GBuildingNode::refreshSmileIcon(bool useValue, s32 value)
{
    // Frozen badges are showing a preview, which a normal recalculation must not overwrite; see
    // highlightServeArea().
    if (badgesFrozen || !smileIcon)
        return;
    const s32 own = static_cast<s32>(roundHalfUp(effects.incomeBonusPercent));
    const s32 v = useValue ? value : own;
    // During demolition the building's type is taken from the previous description, as the current
    // one no longer tells what stood here.
    const GBuildingDescription* typed = state == EBS_DEMOLITION ? previousDescription.get() : description.get();
    const bool notHotel = !typed || typed->getType() != EBT_HOTEL;
    // Hidden when neither the shown value nor the real bonus is other than 0. A previewed 0 on a
    // place that has a bonus stays visible as "0%", so the player sees the bonus vanish. A built
    // place that is no hotel shows no smile, while an empty plot may.
    if ((v == 0 && own == 0) || (notHotel && description && description->getLevel() != 0)) {
        smileIcon->setVisible(false);
        // The workers text takes the smile's place when the smile is hidden, so the layout follows
        // each change of visibility.
        layoutBadges();
        return;
    }
    smileIcon->setVisible(true);
    // Only a positive value needs a prefix: the minus is written by BadgeText, and 0 stands
    // without a sign.
    showBadgeText(smileIcon, BadgeText(v > 0 ? L"+" : L"", v, L"%"));
    const wchar_t* picture = smilePicture(v);
    if (SpriteNode* sprite = nodeCast<SpriteNode>(smileIcon->getChild(0))) {
        CContentManager* content = getContentManager();
        // The picture is looked up by name only when the sprite shows
        // another one (setting the same frame again changes nothing).
        const CAtlasTexture* shown = sprite->getAtlasTexture();
        // The content manager is compared as well as the name, since the same name in another
        // manager is another picture.
        const bool showing = content && shown && shown->getContentId().manager == content &&
                             shown->getContentId().getName() == picture;
        if (content && !showing) {
            RefPtr<CAtlasTexture> frame(content->getAtlasTexture(picture, false));
            sprite->setAtlasTexture(frame.get());
        }
    }
    layoutBadges();
}

// -1 plays the negative state, 1 the highlight; other values lead back to Normal.
void GBuildingNode::setSmileState(s32 kind)
{
    const NameId stateName = kind == -1 ? BuildingContent::NegativeIncome
                                        : (kind == 1 ? BuildingContent::Highlight : BuildingContent::Normal);
    playBadgeState(smileIcon, stateName);
}

void GBuildingNode::setRatingTextState(bool rating)
{
    playBadgeState(ratingText, rating ? BuildingContent::Rating : BuildingContent::Normal);
}

// Each state for the smile or the rating text should go through here: a state played past it would
// not set the flag, and resetBadgeStates() could then leave the badge as it is.
void GBuildingNode::playBadgeState(BaseNode* badge, NameId stateName)
{
    if (!badge)
        return;
    badgeStatesPlayed = true;
    badge->setState(stateName);
}

void GBuildingNode::resetBadgeStates()
{
    // Badges that played no state since they were last reset (and were not
    // made anew since) are in their Normal states already.
    if (!badgeStatesPlayed)
        return;
    setSmileState(0);
    setRatingTextState(false);
    // Cleared last, because the two calls above go through playBadgeState(), which sets the flag
    // again.
    badgeStatesPlayed = false;
}

void GBuildingNode::refreshRatingText(bool add, s32 extra)
{
    if (badgesFrozen || !ratingText)
        return;
    // The fraction is cut off, so a rating of 3.8 shows as "x3". extra is added after that, and
    // only with add.
    s32 r = static_cast<s32>(getRating());
    if (add)
        r += extra;
    // A place that is not working, for instance on sale or under construction, shows no rating
    // even if the number is not 0.
    const bool shown = r != 0 && isWorking();
    ratingText->setVisible(shown);
    if (shown)
        showBadgeText(ratingText, BadgeText(L"x", r, L""));
}

void GBuildingNode::refreshFeatureText()
{
    if (!featureText)
        return;
    // A broken building shows no upgrade text, whatever upgrades it has.
    if (serviceState == ESV_BROKEN) {
        featureText->setVisible(false);
        return;
    }
    NameId kind;
    // One text for all unique upgrades: income comes before rating and rating before guests, so a
    // place with both an income and a guests upgrade shows income.
    if (uniqUpIncome != 0)
        kind = BuildingContent::Income;
    else if (uniqUpRating != 0)
        kind = BuildingContent::Rating;
    else if (uniqUpGuests != 0)
        kind = BuildingContent::Guests;
    if (kind == NameId()) {
        featureText->setVisible(false);
        return;
    }
    // Two states in a row: the first chooses what the text stands for, the second puts it at rest.
    featureText->setState(kind);
    featureText->setState(BuildingContent::Normal);
    featureText->setVisible(true);
}

void GBuildingNode::showBonusPopup(s32 kind, bool upgrade)
{
    if (!featureText)
        return;
    NameId stateName;
    // The codes are 1 income, 2 guests and 3 rating; another code hides the text. This replaces
    // what refreshFeatureText() showed until that method runs again.
    if (kind == 1)
        stateName = BuildingContent::Income;
    else if (kind == 2)
        stateName = BuildingContent::Guests;
    else if (kind == 3)
        stateName = BuildingContent::Rating;
    if (stateName == NameId()) {
        featureText->setVisible(false);
        return;
    }
    featureText->setVisible(true);
    featureText->setState(withUpgrade(stateName, upgrade));
}

void GBuildingNode::showIncomeUpgrade()
{
    // An income upgrade hides a rating upgrade: the rating state is played only when the place has
    // no income upgrade.
    if (uniqUpIncome != 0) {
        playBadgeState(smileIcon, BuildingContent::IncomeUpgrade);
        // The number shown is the place's whole income bonus, neighbours included, not the share
        // of the upgrade.
        if (BaseNode* bonus = smileIcon ? smileIcon->findChild(BuildingContent::IncomeBonusText) : nullptr)
            setText(bonus, signedPercent(static_cast<f32>(uniqUpIncome), effects.incomeBonusPercent));
    } else if (uniqUpRating != 0) {
        playBadgeState(ratingText, BuildingContent::RatingUpgrade);
    }
}

void GBuildingNode::showNeighbourUpgrade(const GBuildingNode* built)
{
    // Only a newly built decoration is announced on its neighbours.
    if (!built || !built->description || built->description->getType() != EBT_DECORATION)
        return;
    const NameId serveName = built->description->getServeName();
    // The servers map holds one building for a serve name. A second decoration with the same serve
    // name that is not the one recorded plays nothing here.
    if (servers.find(ENE_RATING, serveName) == built && effects.ratingAdd != 0)
        playBadgeState(ratingText, BuildingContent::RatingUpgrade);
    if (servers.find(ENE_INCOME, serveName) == built && effects.incomeBonusPercent != 0.f) {
        playBadgeState(smileIcon, BuildingContent::IncomeUpgrade);
        if (BaseNode* bonus = smileIcon ? smileIcon->findChild(BuildingContent::IncomeBonusText) : nullptr)
            setText(bonus, signedPercent(effects.incomeBonusPercent, effects.incomeBonusPercent));
    }
}

void GBuildingNode::showWorkersCount(s32 count)
{
    // The count is kept even when the template has no workers text.
    workersShown = count;
    if (workersText) {
        workersText->setVisible(count != 0);
        if (count != 0)
            setText(workersText, xCount(count));
    }
    // Both layouts depend on whether the workers text is visible, so they run after it was shown
    // or hidden.
    layoutBadges();
    layoutFeatureIcons();
}

// The workers text has two places: its own beside a visible smile, and the smile's when that is
// hidden or missing.
void GBuildingNode::layoutBadges()
{
    if (smileIcon)
        smileIcon->setPosition(smileAnchor);
    if (workersText)
        workersText->setPosition(smileIcon && smileIcon->isVisible() ? workersAnchor : smileAnchor);
}

void GBuildingNode::layoutFeatureIcons()
{
    const s32 type = description ? description->getType() : 0;
    const bool workersShowing = workersText && workersText->isVisible();
    // Icons need a working place. Type 6 has none, and types up to decoration give them up while
    // the workers text is showing; higher types keep both.
    const bool hidden = !owned || !isWorking() || type == 6 || (type <= EBT_DECORATION && workersShowing);
    const u32 features = description ? description->getActiveFeatures().size() : 0;
    BaseNode* icons[2] = {feature1Icon, feature2Icon};
    for (u32 i = 0; i < 2; ++i) {
        if (!icons[i])
            continue;
        // The first icon needs at least one active feature, the second at least two.
        icons[i]->setVisible(!hidden && features > i);
        icons[i]->setPosition(core::vector3df(featureIconAnchors[i * 3], featureIconAnchors[i * 3 + 1],
                                              featureIconAnchors[i * 3 + 2]));
    }
}

// Splits a picture 26 units high into an upper part (child 0) and a lower part (child 1) whose
// heights add up to 26. The fraction should not be above 1.
void GBuildingNode::setFeatureIconProgress(BaseNode* icon, f32 fraction)
{
    if (!icon)
        return;
    BaseNode* top = icon->getChild(0);
    BaseNode* rest = icon->getChild(1);
    if (!top)
        return;
    // At 0 the upper part takes the full height and the lower one is hidden, so that it does not
    // remain as a part without height.
    if (fraction <= 0.f) {
        top->setBounds(core::vector3df(28.f, 26.f, 0.f));
        if (rest)
            rest->setVisible(false);
        return;
    }
    // The border moves in whole units from 3 to 23: fraction 1 gives 3 above and 23 below, 0.5
    // gives 13 and 13, and 0.25 gives 18 and 8. Both parts thus keep at least 3 units as long as
    // the fraction is above 0.
    const f32 covered = 3.f + std::floor((1.f - fraction) * 20.f + 0.5f);
    top->setBounds(core::vector3df(28.f, covered, 0.f));
    if (rest) {
        rest->setVisible(true);
        rest->setPosition(core::vector3df(rest->getPosition().X, covered, rest->getPosition().Z));
        rest->setBounds(core::vector3df(28.f, 26.f - covered, 0.f));
    }
}

void GBuildingNode::setProgressArc(BaseNode* progress, f32 value)
{
    // Child 1 is the coloured sector and child 2 the part that turns with its end, so a dial with
    // fewer than three children is left alone.
    if (!progress || progress->getChildCount() < 3)
        return;
    // Rounded to whole degrees: 0.25 gives 90.
    const f32 angle = std::floor(value * 360.f + 0.5f);
    BaseNode* sector = progress->getChild(1);
    // Green to yellow over the first half turn, yellow to red beyond.
    const bool firstHalf = angle <= 180.f;
    // Each half runs over its own 0 to 1. At 0.25, t is 0.5 and the colour is red 128, green 255;
    // at 0.75, t is 0.5 again and gives red 255, green 128.
    const f32 t = firstHalf ? value * 2.f : (value - 0.5f) * 2.f;
    // The clamp is needed inside the normal range too: 0.501 rounds to 180 degrees and still
    // counts as the first half, with t at 1.002. It also keeps the conversions to u32 from getting
    // a negative number.
    const f32 k = t < 0.f ? 0.f : (t > 1.f ? 1.f : t);
    const u32 red = firstHalf ? static_cast<u32>(255.f * k + 0.5f) : 255u;
    const u32 green = firstHalf ? 255u : static_cast<u32>(255.f * (1.f - k) + 0.5f);
    // The sector's end angle and colour are its reflected "Angle2" and
    // "FillColor": a sector node of any class that has them follows.
    RefPtr<Properties> look(new Properties);
    look->addInt("Angle2", static_cast<s32>(angle));
    look->addColor("FillColor", video::SColor(255, red, green, 0).color);
    sector->loadProperties(look.get());
    progress->getChild(2)->setRotation(core::vector3df(0.f, 0.f, angle));
    // The alert sounds once per dial, until the dial starts again.
    s32 alerted = -1;
    // The remembered sectors are only compared by address, so an entry whose node has gone does no
    // harm in this search.
    for (u32 i = 0; i < alertedDials.size(); ++i)
        if (alertedDials[i] == sector)
            alerted = static_cast<s32>(i);
    // Just above three quarters the sector is noted before its alert is played, and further calls
    // with a high value find it and stay quiet.
    if (value > 0.75f) {
        if (alerted < 0) {
            alertedDials.push_back(sector);
            playSound(SoundCues::TimedActionEnd);
            sector->setState(BuildingContent::Alert);
        }
    } else if (alerted >= 0) {
        // A value of 0.75 or less means that the dial has started again, and it may alert once
        // more.
        alertedDials.erase(static_cast<u32>(alerted));
    }
}

void GBuildingNode::refreshPriceText()
{
    if (!onSale)
        return;
    // A count still running from a won sale would overwrite the price.
    if (GCounterTextNode* counter = nodeCast<GCounterTextNode>(priceText))
        counter->setStartCounting(false);
    // An owned place with a buy request shows what the buyer offers; any other place on sale shows
    // its rounded price.
    if (priceText)
        setText(priceText, formatMoney(buyRequest && owned ? static_cast<f32>(getOfferPrice()) : roundHalfUp(getPrice())));
    refreshSaleDiscount();
}

void GBuildingNode::refreshSaleDiscount()
{
    if (!saleDiscount)
        return;
    const GModifierAccumulator* m = levelConfiguration ? &levelConfiguration->getModifiers() : nullptr;
    // The modifier depends on the side of the trade: the bonus on the player's own sale, or the
    // discount on a purchase. Without a configuration it counts as 0.
    const f32 bonus = m ? (owned ? m->ownedPriceBonus : m->buyPriceDiscount) : 0.f;
    // The small margin treats the rest left by float arithmetic as no modifier at all.
    const bool shown = onSale && (bonus > 0.001f || bonus < -0.001f);
    saleDiscount->setVisible(shown);
    if (shown)
        saleDiscount->setState(owned ? BuildingContent::BuildingPriceBonus : BuildingContent::BuyPriceDiscount);
}

// ---- jackpot letters --------------------------------------------------------------------------

void GBuildingNode::runJackpotLetters()
{
    // Letters come only to an idle place; work of any kind pauses them.
    if (!description || state != EBS_IDLE)
        return;
    const core::vector2df& times = description->getJackPotTimeRange();
    // A description takes part only when its shortest interval is above 1000 ms and its shortest
    // waiting time is below that interval. Written with negations, the tests also turn away values
    // that are not numbers.
    if (!(times.X > 1000.f) || !(description->getJackPotWaitTimeRange().X < times.X))
        return;
    if (letterTimer <= nextJackpotTime)
        return;
    // No interval has been drawn yet: this pass only draws one and starts the timer. As
    // letterTimer begins at 5000 and nextJackpotTime at 0, a new place comes through here first
    // and sends no letter at once.
    if (nextJackpotTime < 1) {
        nextJackpotTime = truncateToS32(roundHalfUp(drawInRange(times)));
        letterTimer = 0;
        return;
    }
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* letterTemplate = templates ? templates->getTemplate(BuildingContent::MoneyLetterUp) : nullptr;
    // Returns before anything is drawn or reset, so the letter stays due and the next call tries
    // again.
    if (!letterTemplate || !level)
        return;
    // The amount, the waiting time and the next interval are drawn in this order; another order
    // would give other results from the same random sequence.
    const f32 money = jackpotLetterMoney(getIncome(), drawInRange(description->getJackPotMoneyRange()));
    const s32 wait = truncateToS32(roundHalfUp(drawInRange(description->getJackPotWaitTimeRange())));
    nextJackpotTime = truncateToS32(roundHalfUp(drawInRange(times)));
    BaseNode* letter = letterTemplate->clone(this, nullptr);
    // The record attached to the node is what isMoneyLetter() looks for, and so what lets
    // onStateReached() remove the letter once it has disappeared.
    RefPtr<GMoneyLetter> record(new GMoneyLetter(money, wait, this));
    letter->setUserData(record.get());
    letter->setState(BuildingContent::Appear);
    level->addMoneyLetter(record.get());
    setWantFocus(false);
    setText(letter->findChild(BuildingContent::Text), formatMoney(money));
    // Starts the dial at 0, which also takes its sector out of the alerted ones.
    setProgressArc(letter->findChild(BuildingContent::Progress), 0.f);
    // The next interval counts from the appearance of this letter, not from its collection.
    letterTimer = 0;
}

// ---- serve areas ------------------------------------------------------------------------------

void GBuildingNode::setServeAreaVisible(bool visible)
{
    if (focusNode)
        focusNode->setVisible(visible);
    if (serveAreaNode)
        serveAreaNode->setVisible(visible);
}

void GBuildingNode::highlightServeArea(const GBuildingDescription* of, bool on, s32 featureIndex)
{
    if (!of)
        return;
    core::array<GBuildingNode*> area;
    // Serve area 0 is the plain one, so feature 0 asks for area 1 and feature 1 for area 2.
    // Without a feature, -1 follows whichever feature is running.
    getBuildingsInServeArea(of, area, featureIndex >= 0 ? featureIndex + 1 : -1);
    // A decoration is blue even if its effect is negative; red and green tell bad and good
    // neighbours among the other types.
    const NameId colour = of->getType() == EBT_DECORATION
                              ? BuildingContent::Blue
                              : (isNegativeNeighbour(*of) ? BuildingContent::Red : BuildingContent::Green);
    playNodeState(focusNode, colour);
    playNodeState(serveAreaNode, colour);
    for (u32 i = 0; i < area.size(); ++i) {
        GBuildingNode* b = area[i];
        RefPtr<GBuildingNode> held = RefPtr<GBuildingNode>::share(b);
        if (on) {
            // With the badges open, the effects are computed as if the description stood here, and
            // the badges show the result. Then they are frozen and the real effects are computed
            // again: the numbers the game counts with are true once more, while the badges keep
            // the preview. Swapping the two steps would lose the preview or leave previewed
            // numbers in the economy.
            b->badgesFrozen = false;
            b->updateNeighbourEffects(true, of, this, featureIndex);
            b->badgesFrozen = true;
            b->updateNeighbourEffects();
        } else {
            // The badges are opened first, since a refresh on frozen badges does nothing; the
            // recomputation then brings the real values back.
            b->badgesFrozen = false;
            b->updateNeighbourEffects();
            b->setRatingTextState(false);
            b->setSmileState(0);
        }
    }
}

void GBuildingNode::clearAllHighlights()
{
    // Goes over the whole level, because the places touched by a highlight are not remembered.
    // Without a level only this place's own outline is hidden.
    const u32 count = level ? level->getBuildingCount() : 0;
    for (u32 i = 0; i < count; ++i) {
        GBuildingNode* b = level->getBuilding(i);
        if (!b)
            continue;
        // Opened before the computation, so that the badges are redrawn with it.
        b->badgesFrozen = false;
        b->updateNeighbourEffects();
        b->resetBadgeStates();
    }
    hideHighlightOutline();
}

void GBuildingNode::clearAllHighlightsBesideRecalculation()
{
    const u32 count = level ? level->getBuildingCount() : 0;
    for (u32 i = 0; i < count; ++i) {
        GBuildingNode* b = level->getBuilding(i);
        if (!b)
            continue;
        // What updateNeighbourEffects would show: the badges it skipped
        // while they were frozen.
        const bool wasFrozen = b->badgesFrozen;
        b->badgesFrozen = false;
        // Only frozen badges can be out of date, so the others are left alone. A place with no
        // description or no index has no effects to show.
        if (wasFrozen && b->description && b->placeIndex >= 0) {
            b->refreshSmileIcon();
            b->refreshRatingText();
        }
        b->resetBadgeStates();
    }
    hideHighlightOutline();
}

void GBuildingNode::hideHighlightOutline()
{
    if (focusNode) {
        focusNode->removeAllChildren();
        focusNode->setVisible(false);
    }
    if (serveAreaNode)
        serveAreaNode->setVisible(false);
    // The empty list makes the next showServeAreaEffects() build the outline anew, even when it is
    // not asked to.
    serveAreaCells.set_used(0);
    shownEffectsName = NameId();
}

void GBuildingNode::showServeAreaEffects(const GBuildingDescription* of, bool previewOn, bool redrawOutline,
                                         s32 featureIndex)
{
    if (!of)
        return;
    const GModifierAccumulator* m = levelConfiguration ? &levelConfiguration->getModifiers() : nullptr;
    // With this modifier the truck station has no bad effect left to show. Returning here leaves
    // an outline already on screen as it is.
    if (of->getName() == BuildingContent::TruckStation && m && m->truckStationRemovesPollution)
        return;
    if (description && description->getType() > EBT_DECORATION && serviceState == ESV_IDLE_SPECIAL)
        return;
    shownEffectsName = of->getName();
    core::array<GBuildingNode*> area;
    // The widened area is for the markers and the outline. highlightServeArea() below gathers the
    // plain one itself, so a place can be marked without its badges changing.
    getBuildingsInServeArea(of, area, featureIndex >= 0 ? featureIndex + 1 : -1, true);
    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* marker = templates ? templates->getTemplate(BuildingContent::ServeArea) : nullptr;
    if (focusNode) {
        focusNode->removeAllChildren();
        // The marker of this building: over the middle building of the area
        // for a special building.
        GBuildingNode* centre = this;
        // The middle entry is at half the count rounded down: index 2 of five places. An empty
        // area leaves the marker on this building.
        if (description && description->getType() > EBT_DECORATION && !area.empty())
            centre = area[area.size() / 2];
        auto place = [&](GBuildingNode* b) {
            if (!marker)
                return;
            BaseNode* copy = marker->clone(focusNode, nullptr);
            const core::vector3df& p = b->getPosition();
            const core::vector3df& size = b->getBounds();
            // The marker reaches 15 units past each side and begins one height above the building.
            // A place at Y 100 that is 40 high gets a marker from 60 to 160.
            copy->setPosition(core::vector3df(p.X - 15.f, p.Y - size.Y, p.Z - 200.f));
            copy->setBounds(core::vector3df(size.X + 30.f, size.Y * 2.5f, size.Z));
        };
        place(centre);
        for (u32 i = 0; i < area.size(); ++i)
            place(area[i]);
    }
    // The outline is kept between calls unless a redraw is asked for, so a caller whose area has
    // changed must pass redrawOutline.
    if (redrawOutline || serveAreaCells.empty()) {
        serveAreaCells.set_used(0);
        for (u32 i = 0; i < area.size(); ++i) {
            const BaseNode* fake = area[i]->findBadge(BuildingContent::FakeRect);
            core::vector3df origin = area[i]->getPosition();
            core::vector3df size = area[i]->getBounds();
            // The template can carry a rectangle for the plot that differs from the node's bounds;
            // its position is relative to the place and is therefore added.
            if (fake) {
                origin += fake->getPosition();
                size = fake->getBounds();
            }
            // The cell's corners on the grid's lines.
            if (serveAreaNode) {
                const core::vector2df& step = serveAreaNode->getCellSize();
                // Both sides are rounded and the size is taken from their difference. Rounding the
                // size by itself could put the common side of two neighbours on different lines.
                // With a step of 50, a cell from 98 to 202 becomes 100 to 200. The step must not
                // be 0.
                const f32 right = std::round((origin.X + size.X) / step.X) * step.X;
                const f32 bottom = std::round((origin.Y + size.Y) / step.Y) * step.Y;
                origin.X = std::round(origin.X / step.X) * step.X;
                origin.Y = std::round(origin.Y / step.Y) * step.Y;
                size.X = right - origin.X;
                size.Y = bottom - origin.Y;
            }
            const core::vector2df a(origin.X, origin.Y), b(origin.X + size.X, origin.Y),
                c(origin.X + size.X, origin.Y + size.Y), d(origin.X, origin.Y + size.Y);
            // The four edges run round the cell in one direction, so two adjacent cells pass their
            // common edge in opposite directions. That is why the comparison below tries both
            // orders of the ends.
            serveAreaCells.push_back(OutlineEdge{a, b});
            serveAreaCells.push_back(OutlineEdge{b, c});
            serveAreaCells.push_back(OutlineEdge{c, d});
            serveAreaCells.push_back(OutlineEdge{d, a});
        }
        // Edges two neighbouring cells share leave the outline, pairwise.
        auto near = [](const core::vector2df& p, const core::vector2df& q) {
            // 20 units of tolerance on each axis lets edges match that are not exactly equal.
            return std::fabs(p.X - q.X) <= 20.f && std::fabs(p.Y - q.Y) <= 20.f;
        };
        bool removed = true;
        // The search starts over after each removed pair, as the indices have moved. Two cells
        // side by side begin with eight edges and end with six.
        while (removed) {
            removed = false;
            for (u32 i = 0; i < serveAreaCells.size() && !removed; ++i) {
                for (u32 j = i + 1; j < serveAreaCells.size() && !removed; ++j) {
                    const OutlineEdge& e = serveAreaCells[i];
                    const OutlineEdge& f = serveAreaCells[j];
                    if ((near(e.from, f.from) && near(e.to, f.to)) || (near(e.from, f.to) && near(e.to, f.from))) {
                        // The higher index goes first; erasing i first would move the edge at j.
                        // The references e and f no longer hold after this.
                        serveAreaCells.erase(j);
                        serveAreaCells.erase(i);
                        removed = true;
                    }
                }
            }
        }
    }
    setServeAreaVisible(true);
    highlightServeArea(of, previewOn, featureIndex);
    // The grid draws the outline in its node space, which is the places'
    // space (it stands at the negated position of this building); in its
    // colour of the state just played.
    if (serveAreaNode && !serveAreaCells.empty()) {
        core::array<S2DVertex> lines;
        // Each edge is a line of its own with two vertices, so six edges need twelve.
        lines.reallocate(serveAreaCells.size() * 2);
        const video::SColor colour = serveAreaNode->getGridColor();
        for (u32 i = 0; i < serveAreaCells.size(); ++i) {
            const OutlineEdge& e = serveAreaCells[i];
            lines.push_back(S2DVertex(e.from.X, e.from.Y, 0.f, colour, 0.f, 0.f));
            lines.push_back(S2DVertex(e.to.X, e.to.Y, 0.f, colour, 0.f, 0.f));
        }
        serveAreaNode->setCells(lines);
    }
}

void GBuildingNode::previewDescription(const GBuildingDescription* of)
{
    // A preview is shown only on an empty plot. A null description, or a place that has been built
    // on meanwhile, goes on to the part below that ends it.
    if (of && description && description->getLevel() == 0) {
        // The same preview asked for again changes nothing, which spares building the template
        // anew at each call.
        if (previewTemplate == of->getName())
            return;
        previewTemplate = of->getName();
        SceneManager* manager = getSceneManager();
        TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
        if (templates && getTemplateRoot()) {
            // The preview's template replaces the badges the building knew.
            forgetChildren();
            templates->applyTemplate(of->getName(), getTemplateRoot());
            findBadges();
        }
        // The alpha of CC (204 of 255) shows the preview at 80 percent opacity.
        setTintColor(video::SColor(0xCCFFFFFFu));
        if (of->getType() == EBT_HOTEL)
            showServeAreaEffects(of, true, true, -1);
        return;
    }
    if (previewTemplate == NameId())
        return;
    // Cleared before applyTemplate(), since the empty name stands for the place's own template;
    // otherwise the preview could be applied again.
    previewTemplate = NameId();
    setTintColor(video::SColor(0xFFFFFFFFu));
    applyTemplate();
    // The restored template starts without the focus look, so a focused place plays it again.
    if (isFocused())
        ControlNode::setState(controlStates().focus);
}

// ---- shield -------------------------------------------------------------------------------------

void GBuildingNode::setShieldEffect(bool on)
{
    if (on) {
        // The shield is cloned once; later calls just make it visible again. A missing template or
        // one of another kind leaves the place without a shield, and nothing is logged.
        if (!shieldNode) {
            SceneManager* manager = getSceneManager();
            TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
            BaseNode* shield = templates ? templates->getTemplate(BuildingContent::ShieldScene) : nullptr;
            // Cloned under this building, so that the shield lays itself out
            // over it and guards it; the building keeps a reference of its own.
            if (shield && shield->isKindOf(GGameShieldEffect::TYPE_ID)) {
                shieldNode = shield->clone(this, nullptr);
                // The tree holds one reference and the place this second one, so shieldNode stays
                // valid even if the shield leaves the tree by itself. setShieldEffect(false) gives
                // it back.
                shieldNode->grab();
            }
        }
        if (shieldNode)
            shieldNode->setVisible(true);
        return;
    }
    if (shieldNode) {
        // Taken out of the tree first, while the place's own reference still keeps the node alive.
        removeChild(shieldNode);
        shieldNode->drop();
        shieldNode = nullptr;
    }
}

void GBuildingNode::setShieldVisible(bool visible)
{
    if (shieldNode)
        shieldNode->setVisible(visible);
}

// ---- state sound ------------------------------------------------------------------------------

NameId GBuildingNode::getStateSoundCue() const
{
    if (!description)
        return NameId();
    // A running feature comes before the building state, and the first running one decides. Three
    // buildings have a cue of their own; the others sound as when idle.
    for (u32 i = 0; i < featureStates.size(); ++i) {
        if (featureStates[i].state != 1)
            continue;
        const NameId name = description->getName();
        if (name == BuildingContent::TruckStation)
            return SoundCues::FeatureFactory;
        if (name == BuildingContent::REAgency)
            return SoundCues::FeatureREAgency;
        if (name == BuildingContent::PRAgency)
            return SoundCues::FeaturePRAgency;
        return description->getSelectedSound();
    }
    switch (state) {
    case EBS_IDLE:
        return description->getSelectedSound();
    case EBS_CONSTRUCTION:
        // Construction with a target Level above 1 is an upgrade of a standing building; Level 1
        // is a new one.
        return description->getLevel() > 1 ? SoundCues::Upgrading : SoundCues::Building;
    case EBS_DEMOLITION:
        return SoundCues::Destroying;
    case EBS_SERVICE: {
        const s32 type = description->getType();
        // Service on types 1 to 3 sounds like cleaning, on the others like building work.
        return type >= 1 && type <= 3 ? SoundCues::CleaningDecoration : SoundCues::Building;
    }
    default:
        return NameId();
    }
}

void GBuildingNode::playStateSound()
{
    const NameId cue = getStateSoundCue();
    // The cue already playing goes on, so calling this at each change of state does not start it
    // again.
    if (stateSound && stateSound->getName() == cue)
        return;
    stopStateSound();
    SoundManager* sound = level ? level->getSoundManager() : nullptr;
    if (!sound || cue == NameId())
        return;
    stateSound = sound->playCue(cue, false, 0);
    // The place's own reference, returned in stopStateSound(); it keeps the cue valid for the name
    // comparison above.
    if (stateSound)
        stateSound->grab();
}

void GBuildingNode::stopStateSound()
{
    if (!stateSound)
        return;
    stateSound->stop(1000);
    stateSound->drop();
    // Cleared so that a second call finds nothing to stop and the reference is not dropped twice.
    stateSound = nullptr;
}

// ---- input --------------------------------------------------------------------------------------

void GBuildingNode::playPressState() { ControlNode::setState(controlStates().press); }

void GBuildingNode::playHoverState()
{
    const ControlStateNames& n = controlStates();
    // Four states, because entering and leaving look different with and without the focus.
    if (isHovered())
        ControlNode::setState(isFocused() ? n.focusHover : n.normalHover);
    else
        ControlNode::setState(isFocused() ? n.focusKillHover : n.normalKillHover);
}

void GBuildingNode::playFocusState()
{
    // The press state is about to play or playing, and a focus state now would replace it.
    if (isPressPending())
        return;
    ControlNode::setState(isFocused() ? controlStates().focus : controlStates().killFocus);
}

bool GBuildingNode::onMouseDown(CEventInputMouseLeftButtonDown* event)
{
    // A disabled place or a click beside it leaves the event to others.
    if (!isEnabled() || !isOver(event))
        return false;
    if (!isPressed())
        setPressed(true);
    return true;
}

bool GBuildingNode::onMouseUp(CEventInputMouseLeftButtonUp* event)
{
    // press() can lead to changes that release the place; this reference keeps it alive until the
    // method has returned.
    RefPtr<GBuildingNode> self = RefPtr<GBuildingNode>::share(this);
    const bool over = isEnabled() && isOver(event);
    if (!over) {
        // Letting go outside the place, or on a disabled one, cancels the press without a click.
        setPressed(false);
        return false;
    }
    // A button pressed elsewhere and released here is no click, as the place was not pressed.
    // Unlike onMouseDown(), the result is false even when the click counted.
    if (isPressed())
        press();
    return false;
}

bool GBuildingNode::onStateReached(CEventStateReached* event)
{
    BaseNode* node = event->getNode();
    const NameId reached = event->getState();
    // Only direct children are removed here; the states of nodes deeper in the template and of the
    // place itself go to the base class.
    if (node && node != this && node->getParent() == this &&
        (reached == BuildingContent::Disappear || reached == BuildingContent::DisappearHit)) {
        // Letters of every kind (jackpot and request letters are clones of
        // another template than plain ones) are known by their record, and
        // a replaced service icon leaves when it has disappeared.
        const bool oldServiceIcon = node != serviceIcon && (node->getName() == BuildingContent::RepairIcon ||
                                                             node->getName() == BuildingContent::DirtyIcon);
        if (isMoneyLetter(node) || oldServiceIcon) {
            // The event still refers to the node, so it is held until the removal is done.
            RefPtr<BaseNode> held = RefPtr<BaseNode>::share(node);
            removeChild(node);
            return true;
        }
    }
    return ControlNode::onStateReached(event);
}

} // namespace game
