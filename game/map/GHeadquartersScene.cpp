// The headquarters: binding, the entry set-up, the parts (collecting,
// states, hover, purchase), leaving, the rank board's queue and its replay.

#include "game/map/GHeadquartersScene.h"

#include "game/gameplay/GTutorialController.h"
#include "game/map/ScreenTutorial.h"
#include "game/map/GMapScene.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GComicsConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/simulation/GTextLists.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/ProfileStore.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/VirtualFileSystem.h"
#include "engine/core/XmlReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>

namespace game {

namespace {

// Runs the headquarters screen: parts of the scene named "up..." are bought with gold medals, and
// a rank board replays the rating gained since the last visit. Entering reads the player's saved
// lists, opens the tutorial when it is due, collects the parts and queues the board's segments, in
// that order, because the part code looks at the tutorial. Mouse moves then pick the hovered part,
// a click buys it, and each update advances the purchase lock, the board and the tutorial.
// Purchases and the last shown rating are kept as text and numbers in the active player's
// parameters, so leaving must store the rating before it navigates away.
struct HQNames {
    NameId upgrades{"Upgrades"};
    NameId rankLabel{"RankLabel"};
    NameId totalRank{"TotalRank"};
    NameId totalRating{"TotalRating"};
    NameId nextRank{"NextRank"};
    NameId progressEffect{"RankProgressBarEffect"};
    NameId progressBar{"RankProgressBar"};
    NameId progressBg{"ProgressBg"};
    NameId progress{"Progress"};
    NameId hitArea{"HitArea"};
    NameId canBeBuy{"CanBeBuy"};
    NameId canBeBuySelected{"CanBeBuySelected"};
    NameId buy{"Buy"};
    NameId alreadyBought{"AlreadyBought"};
    NameId in{"In"};
    NameId out{"Out"};
    NameId anim{"Anim"};
    NameId rays{"HQRays"};
    NameId backButton{"BackButton"};
    NameId skipTutorialButton{"SkipTutorialButton"};
    NameId tutorialPart{"up02"};
};

// The names are built once, on the first call, and shared by every scene object after that.
const HQNames& names()
{
    static const HQNames n;
    return n;
}

// Index into the player's "Ranks" list. The entries at 0, 1 and 2 earn no medal for the
// headquarters.
const s32 FirstHQLevel = 3;
const wchar_t* const TutorialFile = L"scenes/HQTutorial1.xml";

// The test is case-sensitive: "up02" is a part, while the container "Upgrades" is not. An empty
// name stops at its terminator, so the second character is read only after a 'u'.
bool startsWithUp(NameId name)
{
    const char* text = name.getString().c_str();
    return text && text[0] == 'u' && text[1] == 'p';
}

bool containsName(const core::array<NameId>& list, NameId name)
{
    for (u32 i = 0; i < list.size(); ++i) {
        if (list[i] == name)
            return true;
    }
    return false;
}

// The hit test of an area: the node's own, or its box for a plain node.
bool areaAccepts(BaseNode* area, const core::vector2df& point)
{
    return area->hitTest(point) || area->isPointInside(point);
}

// Adds in 64 bits and clamps to the s32 range, so two ratings of 2000000000 give 2147483647 and
// not a wrapped negative number.
s32 sumOf(const core::array<s32>& list)
{
    s64 sum = 0;
    for (u32 i = 0; i < list.size(); ++i)
        sum += list[i];
    return s32(sum > 0x7fffffff ? 0x7fffffff : sum < -0x7fffffffll - 1 ? -0x7fffffffll - 1 : sum);
}

// Fills only the range and the names; the delays and the duration keep the defaults of RankSegment
// until scaleTiming shrinks them.
GHeadquartersScene::RankSegment segmentOf(const GRank& rank, f32 from, f32 to, s32 start, s32 end)
{
    GHeadquartersScene::RankSegment segment;
    segment.fromFraction = from;
    segment.toFraction = to;
    segment.ratingStart = start;
    segment.ratingEnd = end;
    segment.rankRatingTo = rank.ratingTo;
    segment.rankName = rank.currentName;
    segment.nextRankName = rank.nextName;
    return segment;
}

// Both ends are inclusive, and a negative ratingTo means the rank has no upper end.
bool holds(const GRank& rank, s32 rating)
{
    return rating >= rank.ratingFrom && (rank.ratingTo < 0 || rating <= rank.ratingTo);
}

} // namespace

// ---- The rank board's queue ---------------------------------------------------------------

void GHeadquartersScene::RankSegment::scaleTiming()
{
    // Timing follows the share of the bar that the segment fills, with a floor of 0.2 so that
    // short moves can still be seen. From 0.5 to 0.6 the share is 0.1, so everything is multiplied
    // by 0.2; the open top rank, 1 to 1, gets 0.2 as well. The fields are changed in place, so
    // this may run only once for each segment.
    f32 x = toFraction - fromFraction;
    if (!(x >= 0.2f))
        x = 0.2f;
    duration *= x;
    rankInDelay *= x;
    rankOutDelay *= x;
    rankTextDelay *= x;
    counterDelay *= x;
    effectDelay *= x;
    nextRankDelay *= x;
}

// Splits the climb from rating a to rating b into one segment per rank touched. With ranks 0-99,
// 100-299 and an open one from 300, going from 50 to 350 gives 50/99 to 1, then 0 to 1, then a
// full bar at 300. Negative ratings, b below a or no ranks give an empty queue. The ranks must be
// in ascending order.
core::array<GHeadquartersScene::RankSegment> GHeadquartersScene::buildRankSegments(const core::array<GRank>& ranks,
                                                                                     s32 a, s32 b)
{
    core::array<RankSegment> queue;
    if (a < 0 || b < 0 || b < a || ranks.empty())
        return queue;
    u32 c = 0;
    for (; c < ranks.size(); ++c) {
        const GRank& rank = ranks[c];
        // Reaching the open rank here means that no earlier rank held a, so the board shows a
        // single full bar. It has to be handled before the width is computed, since its negative
        // ratingTo would give a meaningless width.
        if (rank.ratingTo < 0) {
            queue.push_back(segmentOf(rank, 1.f, 1.f, rank.ratingFrom, rank.ratingFrom));
            return queue;
        }
        // The width is the divisor for the fractions below. A rank narrower than 1 ends the search
        // with an empty queue, which also prevents a division by zero.
        const f32 diff = f32(rank.ratingTo - rank.ratingFrom);
        if (diff < 1.f)
            return queue;
        if (holds(rank, a))
            break;
    }
    if (c == ranks.size())
        return queue;
    const GRank& first = ranks[c];
    const f32 firstDiff = f32(first.ratingTo - first.ratingFrom);
    const f32 from = f32(a - first.ratingFrom) / firstDiff;
    // Both ratings lie in the same rank, so the bar moves only within it: in 0-99, from 20 to 60,
    // it goes from 20/99 to 60/99.
    if (holds(first, b)) {
        queue.push_back(segmentOf(first, from, f32(b - first.ratingFrom) / firstDiff, a, b));
        return queue;
    }
    // The first rank is left behind, so its bar runs to the end. Each later rank starts at 0 and
    // is filled completely until the one that holds b, or the open rank, closes the queue.
    queue.push_back(segmentOf(first, from, 1.f, a, first.ratingTo));
    for (u32 i = c + 1; i < ranks.size(); ++i) {
        const GRank& rank = ranks[i];
        if (rank.ratingTo < 0) {
            queue.push_back(segmentOf(rank, 1.f, 1.f, rank.ratingFrom, rank.ratingFrom));
            break;
        }
        const f32 diff = f32(rank.ratingTo - rank.ratingFrom);
        if (diff < 1.f)
            break;
        if (holds(rank, b)) {
            queue.push_back(segmentOf(rank, 0.f, f32(b - rank.ratingFrom) / diff, rank.ratingFrom, b));
            break;
        }
        queue.push_back(segmentOf(rank, 0.f, 1.f, rank.ratingFrom, rank.ratingTo));
    }
    return queue;
}

// ---- Life and binding -----------------------------------------------------------------------

GHeadquartersScene::GHeadquartersScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    // While a tutorial is open, refreshPartStates hides each part that is not in this list.
    tutorialParts.push_back(names().tutorialPart);
}

GHeadquartersScene::~GHeadquartersScene()
{
    destroyTutorial();
}

void GHeadquartersScene::onLoaded()
{
    GBaseSceneNode::onLoaded();
    bindChildren();
}

// Looks up the nodes once, after the base class has loaded. Without an inner scene nothing is
// bound; the code that uses these members tests them for null, so missing content switches off its
// own piece of the screen.
void GHeadquartersScene::bindChildren()
{
    const HQNames& n = names();
    innerScene = findInnerScene();
    if (!innerScene)
        return;
    upgrades = findChildAs(innerScene, n.upgrades);
    BaseNode* label = findChildAs(innerScene, n.rankLabel);
    totalRank = findChildAs<TextNode>(label, n.totalRank);
    totalRating = findChildAs<GCounterTextNode>(label, n.totalRating);
    nextRank = findChildAs<TextNode>(label, n.nextRank);
    progressEffect = findChildAs(label, n.progressEffect);
    BaseNode* bar = findChildAs(label, n.progressBar);
    progressBg = findChildAs(bar, n.progressBg);
    progress = findChildAs(bar, n.progress);
}

// ---- Entry and leaving ------------------------------------------------------------------------

bool GHeadquartersScene::onSceneChanging(CEventSceneSwitchStarted* event)
{
    if (GBaseSceneNode::onSceneChanging(event))
        return true;
    Parameters* player = activePlayer();
    if (!player)
        return false;
    SoundManager* sound = gameSound();
    if (isLeaving(event)) {
        if (sound)
            sound->stopCue(SoundCues::MainMenuAmbient, 0);
        return false;
    }
    if (!isEntering(event))
        return false;
    if (sound) {
        sound->playCue(SoundCues::MainMenuAmbient, false, 0);
        sound->playCue(SoundCues::MenuMusic, true, 0);
    }
    readBoughtHQUpgrades();
    player->remove("CanUpgradeHQ");
    // One medal pays for one part. The bought list must be read first, as its size is what has
    // been spent.
    canBuyPart = s32(bought.size()) < countGoldMedals();
    // A tutorial left from an earlier visit goes first. The new one must exist before collectParts
    // and refreshPartStates run, since both behave differently while a tutorial is open.
    destroyTutorial();
    if (player->getBool("ShowTutorialOn") && player->getBool("ShowTutorialHQ1")) {
        VirtualFileSystem* files = gameFiles();
        XmlReader* reader = files ? files->createXMLReader(core::stringw(TutorialFile)) : nullptr;
        // Set even when the file cannot be read, so that leaving still clears the player's flag
        // and the tutorial is not tried again on the next visit.
        tutorialFlagKey = "ShowTutorialHQ1";
        if (reader && innerScene) {
            tutorial = openScreenTutorial(*this, innerScene, getGameContext(), gameContent(), reader);
            // Holds back purchases for a while after the tutorial opens; update counts it down and
            // buyHoveredPart refuses while it is 1 or more.
            purchaseLock = TUTORIAL_PURCHASE_LOCK_MS;
        }
        if (reader)
            reader->drop();
    }
    // The hover flags are indexed like hitAreas, which is rebuilt just below, so old flags would
    // belong to other areas.
    for (u32 i = 0; i < MAX_HIT_AREAS; ++i)
        hitAreaHovered[i] = false;
    hoverCount = 0;
    hoveredPart = nullptr;
    if (upgrades) {
        collectParts(upgrades, true);
        refreshPartStates();
    }
    setUpRankBoard();
    return true;
}

bool GHeadquartersScene::onSceneChanged(CEventSceneSwitchFinished* event)
{
    if (GBaseSceneNode::onSceneChanged(event))
        return true;
    // The tutorial is opened when the switch starts but begins to run only here, when the switch
    // has finished.
    if (isEntering(event)) {
        if (tutorial)
            tutorial->start(0);
        return true;
    }
    if (isLeaving(event)) {
        Parameters* player = activePlayer();
        if (!tutorialFlagKey.empty() && player) {
            player->setBool(tutorialFlagKey, false);
            if (ProfileStore* store = gameProfiles())
                store->saveUserProfiles();
        }
        destroyTutorial();
        return true;
    }
    return false;
}

// Also called when no tutorial is open, on entry, on leaving and from the destructor, so closing
// must accept that case.
void GHeadquartersScene::destroyTutorial()
{
    closeScreenTutorial(*this, tutorial);
}

void GHeadquartersScene::leave()
{
    Parameters* player = activePlayer();
    if (!player)
        return;
    ProfileStore* store = gameProfiles();
    // The next visit starts its rank board from this total, so only ratings earned later are
    // replayed.
    player->setInt("LastHQShownRating", sumOf(parseNumberList(player->getString("Ratings"))));
    if (store)
        store->saveUserProfiles();
    SceneNode* from = getPreviousScene();
    // Coming from the map, the scene just goes back. The tutorial flag is then cleared by
    // onSceneChanged once the switch is over; the other way out clears it here.
    if (from && from->isKindOf(GCI_MAP_SCENE)) {
        navigateBack(0, sceneStates().navBackFrom, sceneStates().navBackTo);
        return;
    }
    if (!tutorialFlagKey.empty()) {
        player->setBool(tutorialFlagKey, false);
        if (store)
            store->saveUserProfiles();
    }
    destroyTutorial();
    const s32 maxPassed = player->getInt("MaxUnlockedLevelIndex");
    const s32 levelIndex = player->getInt("LevelIndex");
    // The level index is passed only when it is beyond the highest unlocked one: 5 against 4 gives
    // 5, while 5 against 5 gives -1. A comic found for the key comes first, then the final credits
    // through the main menu, and otherwise the map.
    const s32 key = maxPassed < levelIndex ? levelIndex : -1;
    GGameContext* context = getGameContext();
    GComicsConfiguration* comics = context ? context->getComicsConfiguration() : nullptr;
    const core::stringc comic = comics ? comics->getScenePath(key) : core::stringc();
    if (!comic.empty())
        goThroughIntroScene(ELM_COMICS, core::stringw(comic.c_str()), 0);
    else if (player->getBool("ShowFinalCredits"))
        goThroughIntroScene(ELM_MAIN_MENU, core::stringw(), 0);
    else
        goThroughIntroScene(ELM_MAP, core::stringw(), 0);
}

bool GHeadquartersScene::onNodePressed(CEventNodePressed* event)
{
    if (GBaseSceneNode::onNodePressed(event))
        return true;
    const NameId pressed = pressedName(event);
    if (pressed == names().backButton) {
        leave();
        return true;
    }
    // Turns tutorials off for this player but does not take the press, so the answer stays false.
    if (pressed == names().skipTutorialButton && tutorial) {
        tutorial->toggleSkipPrompt();
        if (Parameters* player = activePlayer())
            player->setBool("ShowTutorialOn", false);
    }
    return false;
}

bool GHeadquartersScene::onKeyUp(CEventInputKeyUp* event)
{
    const s32 key = event->getVirtualKey();
    if (key == KEY_ESCAPE) {
        leave();
        return true;
    }
    // Developer reset: empties the saved purchases and collects the parts anew, which also forgets
    // their last states so that refreshPartStates sets them again. With nothing bought, a single
    // medal is enough to buy.
    if (isDeveloperMode() && key == 'R') {
        if (Parameters* player = activePlayer()) {
            player->setString("BoughtHQUpgrades", core::stringc());
            if (ProfileStore* store = gameProfiles())
                store->saveUserProfiles();
            bought.clear();
            if (upgrades)
                collectParts(upgrades, true);
            canBuyPart = countGoldMedals() != 0;
            refreshPartStates();
        }
        return true;
    }
    return GBaseSceneNode::onKeyUp(event);
}

// ---- Parts ----------------------------------------------------------------------------------

void GHeadquartersScene::readBoughtHQUpgrades()
{
    Parameters* player = activePlayer();
    bought = player ? splitNameIds(player->getString("BoughtHQUpgrades"), true) : core::array<NameId>();
}

// Counts the entries equal to 3 from FirstHQLevel on. Ranks of 3, 3, 3, 3, 1, 3 give 2 medals,
// from indices 3 and 5; with one part bought, one more can be had.
s32 GHeadquartersScene::countGoldMedals() const
{
    Parameters* player = activePlayer();
    if (!player)
        return 0;
    const core::array<s32> ranks = parseNumberList(player->getString("Ranks"));
    s32 count = 0;
    for (u32 i = FirstHQLevel; i < ranks.size(); ++i)
        count += ranks[i] == 3;
    return count;
}

bool GHeadquartersScene::isBought(NameId name) const { return containsName(bought, name); }

bool GHeadquartersScene::isPart(const BaseNode* node) const
{
    for (u32 i = 0; i < parts.size(); ++i) {
        if (parts[i].node == node)
            return true;
    }
    return false;
}

// Passing false for clearFirst adds to the parts and hit areas already found.
void GHeadquartersScene::collectParts(BaseNode* node, bool clearFirst)
{
    if (clearFirst) {
        parts.clear();
        hitAreas.clear();
    }
    collectPartsBelow(node);
}

// Walks the tree with parents before children. A hit area is paired with its part through its
// parent, so each must be a direct child of the part it serves.
void GHeadquartersScene::collectPartsBelow(BaseNode* node)
{
    if (!node)
        return;
    // Hovering and buying go through the scene's own hit areas.
    if (!tutorial)
        node->setCanBeHit(false);
    if (node->getName() == names().hitArea)
        hitAreas.push_back(node);
    if (startsWithUp(node->getName())) {
        Part part;
        part.node = node;
        parts.push_back(part);
    }
    for (u32 i = 0; i < node->getChildren().size(); ++i)
        collectPartsBelow(node->getChildren()[i]);
}

// Remembers the state last set, so a refresh does not set the same state again on a part that
// already has it.
void GHeadquartersScene::setPartState(Part& part, NameId state)
{
    if (part.lastState == state.getId())
        return;
    part.lastState = state.getId();
    part.node->setState(state);
}

// Decides what each part shows; run it after any change to bought, canBuyPart or parts. It shows
// every part first, because an earlier pass may have hidden it, and then hides those whose parent
// part is not bought or that cannot be afforded.
void GHeadquartersScene::refreshPartStates()
{
    const HQNames& n = names();
    for (u32 i = 0; i < parts.size(); ++i) {
        Part& part = parts[i];
        BaseNode* node = part.node;
        node->setVisible(true);
        BaseNode* parent = node->getParent();
        if (parent && startsWithUp(parent->getName()) && isPart(parent) && !isBought(parent->getName())) {
            node->setVisible(false);
        } else if (isBought(node->getName())) {
            // A part bought on this visit keeps the "Buy" state that buyHoveredPart gave it;
            // "AlreadyBought" is for purchases read from the profile.
            if (!containsName(boughtThisVisit, node->getName()))
                setPartState(part, n.alreadyBought);
        } else if (canBuyPart) {
            setPartState(part, n.canBeBuy);
        } else {
            node->setVisible(false);
        }
        // Comes last so that it overrides every choice above.
        if (tutorial && node->isVisible() && !containsName(tutorialParts, node->getName()))
            node->setVisible(false);
    }
}

// Sets the state directly and not through setPartState, so lastState still says "CanBeBuy" and a
// refresh leaves the highlight in place.
void GHeadquartersScene::hoverPart(BaseNode* part)
{
    hoveredPart = part;
    part->setState(names().canBeBuySelected);
    playSound(SoundCues::ButtonOver);
}

void GHeadquartersScene::unhoverPart(BaseNode* part)
{
    hoveredPart = nullptr;
    // A part bought while hovered must keep its purchase state when the mouse moves off it.
    if (!isBought(part->getName()))
        part->setState(names().canBeBuy);
}

void GHeadquartersScene::trackPartHover(const core::vector2df& mouse)
{
    for (u32 i = 0; i < hitAreas.size() && i < MAX_HIT_AREAS; ++i) {
        BaseNode* part = hitAreas[i]->getParent();
        if (!part)
            continue;
        const bool hit = areaAccepts(hitAreas[i], mouse);
        if (hit) {
            // hoverCount allows one hovered part at a time. Where areas overlap, the one entered
            // first keeps the hover until the mouse leaves it. Moving straight from a later area
            // to an earlier one releases the hover in this pass, and the earlier part takes it on
            // the next mouse move.
            if (hoverCount == 0 && !hitAreaHovered[i] && canBuyPart && part->isVisible() && !isBought(part->getName())) {
                hoverPart(part);
                ++hoverCount;
                hitAreaHovered[i] = true;
            }
        } else if (hitAreaHovered[i]) {
            unhoverPart(part);
            --hoverCount;
            hitAreaHovered[i] = false;
        }
    }
}

void GHeadquartersScene::buyHoveredPart(const core::vector2df& mouse)
{
    const HQNames& n = names();
    // The purchase relies on the hover and not on the click position, which only places the rays.
    // A repeated click does nothing, because hoveredPart is cleared below.
    if (purchaseLock >= 1 || !hoveredPart || !isPart(hoveredPart) || isBought(hoveredPart->getName()))
        return;
    Parameters* player = activePlayer();
    if (!player)
        return;
    BaseNode* part = hoveredPart;
    const NameId name = part->getName();
    // Names are joined with semicolons: "up01" and then "up02" are stored as "up01;up02". The list
    // is saved before the display changes.
    core::stringc list = player->getString("BoughtHQUpgrades");
    if (!list.empty())
        list += ";";
    list += name.getString().c_str();
    player->setString("BoughtHQUpgrades", list);
    if (ProfileStore* store = gameProfiles())
        store->saveUserProfiles();
    bought.push_back(name);
    boughtThisVisit.push_back(name);
    // Must be updated before the refresh: when the last medal is spent, the remaining unbought
    // parts are hidden by it.
    canBuyPart = s32(bought.size()) < countGoldMedals();
    for (u32 i = 0; i < parts.size(); ++i) {
        // The state has to be set before refreshPartStates, which leaves parts bought on this
        // visit alone.
        if (parts[i].node == part)
            setPartState(parts[i], n.buy);
    }
    hoveredPart = nullptr;
    refreshPartStates();

    SceneManager* manager = getSceneManager();
    TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = templates ? templates->getTemplate(n.rays) : nullptr;
    if (source) {
        // The scene holds the clone.
        BaseNode* rays = source->clone(this, manager);
        if (rays) {
            if (rays->getOwningScene() != this)
                rays->setSceneManager(manager, this);
            // The mouse is in absolute coordinates and the clone's position is relative to this
            // scene, hence the inverse. If the transform cannot be inverted, the zeroed matrix
            // puts the rays at the scene's origin. The depth comes from the template.
            core::matrix4 inverse;
            if (!getAbsoluteTransform().getInverse(inverse)) {
                for (u32 i = 0; i < 16; ++i)
                    inverse[i] = 0.f;
            }
            core::vector3df local(mouse.X, mouse.Y, 0.f);
            inverse.transformVect(local);
            rays->setPosition(core::vector3df(local.X, local.Y, source->getPosition().Z));
            rays->setVisible(true);
            rays->playStateAnimator(n.anim);
        }
    }
    playSound(SoundCues::HQPartBuy);
}

// Looks at mouse moves and left clicks on their way down and then passes each event on, so the
// children and the tutorial still receive them.
bool GHeadquartersScene::routeToChildren(u32 phase, CEvent* event)
{
    if (event && event->getTypeId() == CEventInputMouseMove::TYPE_ID) {
        const CEventInputMouse* mouse = static_cast<const CEventInputMouse*>(event);
        trackPartHover(core::vector2df(f32(mouse->getX()), f32(mouse->getY())));
    } else if (event && event->getTypeId() == CEventInputMouseLeftButtonDown::TYPE_ID) {
        const CEventInputMouse* mouse = static_cast<const CEventInputMouse*>(event);
        buyHoveredPart(core::vector2df(f32(mouse->getX()), f32(mouse->getY())));
    }
    return GBaseSceneNode::routeToChildren(phase, event);
}

bool GHeadquartersScene::update(u32 elapsedMs)
{
    // Holds a reference for the whole tick, so the scene outlives anything in the base update that
    // releases it, and the members used below stay valid.
    RefPtr<GHeadquartersScene> self = RefPtr<GHeadquartersScene>::share(this);
    GBaseSceneNode::update(elapsedMs);
    if (purchaseLock >= 0)
        purchaseLock -= s32(elapsedMs);
    updateRankBoard(f32(elapsedMs));
    if (tutorial && !tutorial->update(s32(elapsedMs)))
        destroyTutorial();
    return true;
}

// ---- The rank board -------------------------------------------------------------------------

void GHeadquartersScene::setBar(f32 fraction)
{
    if (!progress || !progressBg)
        return;
    const core::vector3df& full = progressBg->getBounds();
    progress->setBounds(core::vector3df(fraction * full.X, full.Y, full.Z));
    progress->updateAbsoluteTransform();
}

void GHeadquartersScene::showRating(s32 rating)
{
    if (totalRating)
        totalRating->setText(formatGrouped(f32(rating)));
}

void GHeadquartersScene::showNextRank(const core::stringw& name, s32 ratingTo)
{
    if (!nextRank)
        return;
    // A ratingTo of 2 or more adds the rating at which the next rank begins: 99 shows as 100. The
    // open top rank has a negative ratingTo and shows the name alone.
    core::stringw text = L"%" + name + L"%";
    if (ratingTo >= 2)
        text += L": " + formatGrouped(f32(ratingTo + 1));
    nextRank->setText(text);
}

void GHeadquartersScene::setUpRankBoard()
{
    segments.clear();
    Parameters* player = activePlayer();
    GGameContext* context = getGameContext();
    GLevelScores* scores = context ? context->getLevelScores() : nullptr;
    if (!player || !scores)
        return;
    s32 a = player->getInt("LastHQShownRating");
    const s32 b = sumOf(parseNumberList(player->getString("Ratings")));
    // If the total has dropped since the last visit, the board starts at the new total and does
    // not count backwards.
    if (b < a)
        a = b;
    const core::array<GRank> ranks = scores->getRanks();
    segments = buildRankSegments(ranks, a, b);
    for (u32 i = 0; i < segments.size(); ++i)
        segments[i].scaleTiming();
    if (!segments.empty() && progressBg && progress) {
        // A negative delay counts as already fired. The first rank is on display from the start,
        // so its entrance is not played.
        segments[0].rankInDelay = -1.f;
        setBar(segments[0].fromFraction);
    }
    if (!ranks.empty() && !segments.empty()) {
        // The open rank's segment is built with start and end at its lower limit, so the counter
        // would stop there. If the last rank's Rating is 300 and the total went from 320 to 350,
        // the segment becomes 320 to 350.
        const s32 highest = ranks.getLast().Rating;
        if (highest < b)
            segments.getLast().ratingEnd = b;
        if (highest < a)
            segments.getLast().ratingStart = a;
        if (totalRating)
            totalRating->setStartCounting(false);
        // A gain below 3 is shown at once; a larger one starts at the old total and is counted up
        // by updateRankBoard.
        showRating(b - a < 3 ? b : a);
    } else {
        showRating(b);
    }
    // The text begins with the rank held at the old total; the queue changes it later.
    const GRank rank = scores->getRank(a);
    if (totalRank)
        totalRank->setText(L"%" + rank.currentName + L"%");
    showNextRank(rank.nextName, rank.ratingTo);
}

void GHeadquartersScene::updateRankBoard(f32 dt)
{
    if (segments.empty())
        return;
    const HQNames& n = names();
    RankSegment& s = segments[0];
    const bool more = segments.size() >= 2;
    // Runs a delay down and answers true on the one tick in which it passes zero: 50 at 20 ms a
    // tick goes 30, 10, -10 and fires on the third. Below, it stands first in each condition, so
    // the delay runs down even if the node is missing.
    auto passes = [dt](f32& delay) {
        if (delay < 0.f)
            return false;
        delay -= dt;
        return delay < 0.f;
    };
    if (passes(s.rankInDelay) && totalRank)
        totalRank->playStateAnimator(n.in);
    // The rank's exit and the progress effect play only when another segment follows, that is,
    // when the rank is really left behind.
    if (passes(s.rankOutDelay) && more && totalRank)
        totalRank->playStateAnimator(n.out);
    if (passes(s.rankTextDelay) && totalRank)
        totalRank->setText(L"%" + s.rankName + L"%");
    if (passes(s.counterDelay) && totalRating) {
        totalRating->setStartCounting(false);
        if (s.ratingEnd - s.ratingStart < 3) {
            showRating(s.ratingEnd);
        } else {
            totalRating->setStartValue(s.ratingStart);
            totalRating->setEndValue(s.ratingEnd);
            totalRating->setCountingTime(s32(s.duration));
            totalRating->setStartCounting(true);
        }
    }
    if (passes(s.effectDelay) && more && progressEffect)
        progressEffect->playStateAnimator(n.anim);
    if (passes(s.nextRankDelay))
        showNextRank(s.nextRankName, s.rankRatingTo);
    // Moves the bar in a straight line over time: from 0.5 to 1, halfway through the duration, it
    // stands at 0.75.
    if (s.elapsed < s.duration) {
        s.elapsed += dt;
        setBar(s.fromFraction + (s.elapsed / s.duration) * (s.toFraction - s.fromFraction));
    } else {
        // Must stay the last step, since s refers to the erased element. The next segment begins
        // on the following tick.
        segments.erase(0);
    }
}

} // namespace game
