// GGameTaskBuilding: the helicopter, the buses and the construction site.
// Sections: construction and flight plan; update; node events; cancel and
// saved state.

#include "game/level/GGameTaskSupport.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelPaths.h"

#include "engine/audio/SoundCue.h"
#include "engine/audio/SoundManager.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/Animator.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/NodeEvents.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>

namespace game {

using namespace tasks;

// ---- Construction and flight plan -----------------------------------------------------

GGameTaskBuilding::GGameTaskBuilding(const GGameTaskContext& taskContext, GBuildingNode* taskBuilding,
                                     const GBuildingDescription* buildTarget, f32 paidMaterials, s32 taskWorkers,
                                     bool unique, const GUniqUpgradeDescription* appliedUpgrade)
    : context(taskContext), building(taskBuilding),
      target(RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(buildTarget))),
      materials(paidMaterials), workers(taskWorkers), uniqueUpgrade(unique),
      upgrade(RefPtr<GUniqUpgradeDescription>::share(const_cast<GUniqUpgradeDescription*>(appliedUpgrade)))
{
    if (context.route)
        context.route->grab();
    // Helicopter and buses are cloned under cargosNode and the site under the building, so it
    // takes handlers on both nodes to hear their state events. They are added first, before a
    // clone can change state.
    listen(this, context.cargosNode, building);

    // A missing helicopter leaves the materials delivered.
    deliveryStage = 12;
    if (BaseNode* clone = cloneTemplate(context.templates, LevelContent::Helicopter, context.cargosNode, true)) {
        helicopter = static_cast<GPathMovableNode*>(clone);
        helicopter->setVisible(true);
        deliveryStage = 1;
        // The flight is planned before MovingTo starts, since planFlight rewrites the key frames
        // which that animator plays.
        planFlight();
        helicopter->playStateAnimator(LevelContent::MovingTo);
        if (SoundManager* sound = soundOf(context.level)) {
            helicopterSound = sound->playCue(LevelContent::HelicopterCue, false, 0);
            if (helicopterSound)
                helicopterSound->grab();
        }
    }

    // workersStage stays 1 while the buses drive, goes to 3 when the last one arrives and to 12
    // once they are released; 11 stands for workers counted as present without waiting for a bus.
    workersStage = 1;
    startBuses(context, vehicles, workers, true);
    if (vehicles.buses.empty()) {
        // No route, or no bus to drive it: the workers are there.
        workersStage = 11;
        if (building)
            building->showWorkersCount(workers);
    }

    ControlNode* root = building ? building->getTemplateRoot() : nullptr;
    // The template is checked first so that the old selector is removed only when a sprite
    // template can take its place.
    if (root && context.templates && context.templates->getTemplate(LevelContent::ConstructionSelector) &&
        context.templates->getTemplate(LevelContent::ConstructionSelector)->isKindOf(SpriteNode::TYPE_ID)) {
        if (BaseNode* old = root->findChild(LevelContent::Selector, 1)) {
            RefPtr<BaseNode> held = RefPtr<BaseNode>::share(old);
            root->removeChild(old);
        }
        BaseNode* selector = cloneTemplate(context.templates, LevelContent::ConstructionSelector, root);
        if (SpriteNode* sprite = nodeCast<SpriteNode>(selector)) {
            sprite->setBlendType(1);
            // The clone takes the old selector's name, because runConstruction spares the child of
            // that name when it hides the place.
            sprite->setName(LevelContent::Selector);
            sprite->playStateAnimator(LevelContent::Focus);
        }
        // The root keeps the selector; the task drops its own reference because it never touches
        // this node again.
        if (selector)
            selector->drop();
    }

    // From 17 on runConstruction returns at once; this value stands for no site work, both before
    // it and after it.
    constructionStage = 17;
    // Without a building there is nothing to build: the task only lets its
    // vehicles go.
    if (!building)
        finishStage = 2;
    if (building) {
        if (BaseNode* site = cloneTemplate(context.templates, LevelContent::Construction, building)) {
            construction = site;
            constructionStage = 1;
            construction->setVisible(true);
            // Z is X scaled down, 0.512 for a building at X 512, so sites at different X get
            // different depths.
            construction->setPosition(core::vector3df(0.f, 0.f, building->getPosition().X / 1000.f));
            siteCargo = cloneTemplate(context.templates, LevelContent::Cargo, construction);
            if (siteCargo)
                siteCargo->setVisible(false);
            progressBar = nodeCast<BaseProgressBarNode>(construction->findChild(LevelContent::ProgressBar, 1));
            if (progressBar) {
                progressBar->grab();
                CEventTemplatesChanged changed(context.templates);
                progressBar->onEvent(&changed);
                // The maximum is 1 because update passes the fraction elapsed / total.
                progressBar->setMaxValue(1.f);
                progressBar->setValue(0.f);
            }
            // This comes last: for a site without children onEvent runs inside the call and moves
            // constructionStage from 1 to 2.
            setWatchedState(construction, LevelContent::PreBuild1);
        } else {
            // Without a site the time runs on the place itself.
            constructionStage = 7;
        }
    }

    if (BaseNode* star = cloneTemplate(context.templates, LevelContent::LevelStarEffect, context.cargosNode)) {
        starEffect = star;
        starEffect->setVisible(false);
    }

    const f32 buildTime = target ? checkedTime(target->getBuildTime(), "BuildTime", target.get()) : 1.f;
    // The extra 1500 ms cover the closing stages, which go on adding to elapsed. With a build time
    // of 8500 the total is 10000, so the bar stands at 0.85 when the building work ends.
    total = buildTime + 1500.f;
    if (building)
        building->setState(LevelContent::Done);
}

GGameTaskBuilding::~GGameTaskBuilding()
{
    // Listening ends first, so that removing the nodes below cannot send events to a
    // half-destroyed task.
    stopListening(this, context.cargosNode, building);
    releaseHelicopter();
    releaseBuses(context.level, vehicles);
    if (progressBar)
        progressBar->drop();
    progressBar = nullptr;
    releaseNode(siteCargo);
    releaseNode(construction);
    releaseNode(starEffect);
    if (context.route)
        context.route->drop();
}

void GGameTaskBuilding::planFlight()
{
    if (!building || !helicopter)
        return;
    const core::vector3df& at = building->getPosition();
    const core::vector3df hover(at.X + 41.f, at.Y - 58.f, at.Z + 2000.f);
    RandomGenerator* random = context.level ? context.level->getRandomGenerator() : nullptr;
    auto pick = [&](s32 a, s32 b) { return random && (random->nextFast() & 1u) ? b : a; };
    // The hover point falls in one of nine cells, and d is chosen so that the approach comes from
    // the far side: column 0 is reached from larger X, column 2 from smaller X, row 0 from larger
    // Y and row 2 from smaller Y. Where two or four directions qualify, the random generator
    // decides; without one the first is taken.
    const s32 column = hover.X <= 341.f ? 0 : hover.X <= 682.f ? 1 : 2;
    const s32 row = hover.Y <= 210.f ? 0 : hover.Y <= 420.f ? 1 : 2;
    s32 d = 0;
    if (row == 0)
        d = column == 0 ? 2 : column == 1 ? pick(0, 2) : 0;
    else if (row == 1)
        d = column == 0 ? pick(2, 3) : column == 1 ? (random ? static_cast<s32>(random->nextFast() & 3u) : 0)
                                                   : pick(0, 1);
    else
        d = column == 0 ? 3 : column == 1 ? pick(1, 3) : 1;
    static const f32 angles[4] = {-30.f, 30.f, 210.f, 150.f};
    const f32 radians = angles[d] * 3.14159265f / 180.f;
    // For a building at X 100, Y 500 the hover point is 141, 442: column 0, row 2, d 3, angle 150.
    // The offset is about -866, 500, so the flight starts near 1007, -58 and leaves toward -725,
    // 942.
    const core::vector3df offset(1000.f * std::cos(radians), 1000.f * std::sin(radians), 0.f);
    direction = NameId(LevelContent::Directions[d]);
    helicopter->setState(direction);

    const core::vector3df from = hover - offset;
    const core::vector3df to = hover + offset;
    // The distance is the 1000 units of the offset, so at 300 units a second each leg takes about
    // 3333 ms.
    const u32 flightMs = static_cast<u32>((hover - from).getLength() / 300.f * 1000.f);
    auto setMove = [&](NameId state, const core::vector3df& a, const core::vector3df& b) {
        Animator* animator = helicopter->getStateAnimator(state);
        KeyFrame* mover = animator ? static_cast<KeyFrame*>(animator->findAnimator(LevelContent::Mover)) : nullptr;
        // Only a mover with exactly two filled keys is rewritten; any other shape keeps the path
        // of its template.
        if (!mover || !mover->isKindOf(KeyFrame::TYPE_ID) || mover->getKeys().size() != 2 ||
            mover->getKeys()[0].values.empty() || mover->getKeys()[1].values.empty())
            return;
        core::array<KeyFrameKey>& keys = mover->getKeys();
        RefPtr<CPropertyData> start(new CPropertyDataVector3d(a));
        RefPtr<CPropertyData> end(new CPropertyDataVector3d(b));
        keys[0].values[0] = start;
        keys[1].values[0] = end;
        keys[1].t = flightMs;
        mover->setTarget(helicopter);
    };
    setMove(LevelContent::MovingTo, from, hover);
    setMove(LevelContent::MovingFrom, hover, to);
}

// Callers must set their stage before this call, because the answer can arrive inside it. With
// deliveryStage set to 4 first, a node without children moves it on to 5; in the reverse order the
// 5 would be overwritten with 4 and nothing would raise it again.
void GGameTaskBuilding::setWatchedState(BaseNode* node, NameId state)
{
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(node);
    node->setState(state);
    // A node without children reaches its state at once and tells only
    // itself: the task would wait for ever.
    if (node->getChildCount() == 0) {
        CEventStateReached reached(node, state);
        onEvent(&reached);
    }
}

void GGameTaskBuilding::releaseHelicopter()
{
    if (helicopterSound) {
        helicopterSound->stop(1000);
        helicopterSound->drop();
        helicopterSound = nullptr;
    }
    releaseNode(helicopter);
}

// The bar and the cargo are descendants of the site, so their references go first. Each pointer
// becomes null, which lets the destructor repeat these steps without releasing anything twice.
void GGameTaskBuilding::releaseConstruction()
{
    if (progressBar)
        progressBar->drop();
    progressBar = nullptr;
    releaseNode(siteCargo);
    releaseNode(construction);
}

// ---- Update -----------------------------------------------------------------------------

bool GGameTaskBuilding::update(u32 elapsedMs)
{
    // loadFromString calls update directly, without the reference that runGameTasks holds, so the
    // task keeps itself alive until the end of this call.
    RefPtr<GGameTaskBuilding> self = RefPtr<GGameTaskBuilding>::share(this);
    if (helicopter) {
        // The odd stages from 3 on are set by onEvent when a state has ended, and the switch
        // answers each by entering the next even stage and starting what follows. Stage 1 and the
        // even stages just wait for the helicopter's next event.
        switch (deliveryStage) {
        case 3:
            deliveryStage = 4;
            setWatchedState(helicopter, joined(direction, LevelContent::BeforeUnloading));
            break;
        case 5:
            deliveryStage = 6;
            setWatchedState(helicopter, joined(direction, LevelContent::Unloading));
            break;
        case 7: {
            deliveryStage = 8;
            if (BaseNode* cargo = helicopter->findChild(LevelContent::Cargo))
                cargo->setVisible(false);
            if (BaseNode* shadow = helicopter->findChild(LevelContent::CargoShadow))
                shadow->setVisible(false);
            // The cargo disappears from the helicopter and appears on the site in the same update,
            // in the state named after the flight direction.
            if (siteCargo) {
                siteCargo->setVisible(true);
                siteCargo->setState(direction);
            }
            setWatchedState(helicopter, joined(direction, LevelContent::AfterUnloading));
            break;
        }
        case 9:
            deliveryStage = 10;
            helicopter->playStateAnimator(LevelContent::MovingFrom);
            break;
        case 11:
            deliveryStage = 12;
            releaseHelicopter();
            break;
        default:
            break;
        }
    }

    for (u32 i = 0; i < vehicles.buses.size(); ++i) {
        GPathMovableNode* bus = vehicles.buses[i];
        // The bus ends its path inside its move: hold it over the call.
        RefPtr<GPathMovableNode> held = RefPtr<GPathMovableNode>::share(bus);
        bus->moveAlongPath(elapsedMs);
        // turned makes this happen once per bus, since two points can remain over many updates.
        if (workersStage == 1 && bus->getRemainingPointCount() == 2 && !vehicles.turned[i]) {
            vehicles.turned[i] = 1;
            bus->playStateAnimator(LevelContent::MovingFrom);
        } else if (workersStage == 3) {
            if (building)
                building->showWorkersCount(workers);
            if (SoundManager* sound = soundOf(context.level))
                sound->stopCue(LevelContent::BusCue, 0);
            // The release waits for the last bus so that the others have had their move in this
            // update; it empties both arrays, hence the break.
            if (i + 1 == vehicles.buses.size()) {
                workersStage = 12;
                releaseBuses(context.level, vehicles);
                break;
            }
        }
    }

    // The site comes after the vehicles, so an arrival noticed above counts in the same tick.
    runConstruction(elapsedMs);

    if (progressBar)
        progressBar->setValue(core::min_(elapsed / total, 1.f));

    // The task ends only when the vehicles have gone, the site is released and finishStage is 2;
    // until then it stays in the list even if the building work is done.
    if (helicopter || !vehicles.buses.empty() || construction || finishStage != 2)
        return true;
    if (uniqueUpgrade && !cancelled)
        finishUniqueUpgrade();
    return false;
}

void GGameTaskBuilding::runConstruction(u32 elapsedMs)
{
    if (constructionStage >= 17 || !building)
        return;
    // Both strands count as done from 7 on: the cargo is down and the workers are there. The build
    // time does not run before that.
    const bool strandsDone = deliveryStage > 6 && workersStage > 6;
    // A factor of 2 turns a tick of 16 ms into 32 ms of work.
    const f32 step = static_cast<f32>(elapsedMs) * timeFactor(context.level);
    ControlNode* root = building->getTemplateRoot();
    switch (constructionStage) {
    case 2:
        constructionStage = 3;
        setWatchedState(construction, LevelContent::PreBuild2);
        break;
    case 4:
        constructionStage = 5;
        setWatchedState(construction, LevelContent::PreBuild3);
        break;
    case 6:
        constructionStage = 7;
        construction->setState(LevelContent::Build);
        if (root) {
            for (u32 i = 0; i < root->getChildCount(); ++i) {
                BaseNode* child = root->getChild(i);
                const NameId name = child->getName();
                if (name == LevelContent::Selector || name == LevelContent::WorkersText ||
                    name == LevelContent::SmileIcon || !child->isVisible())
                    continue;
                // Just the children that are visible now are remembered, so stage 9 does not
                // reveal one that was hidden for another reason.
                child->setVisible(false);
                hiddenChildren.push_back(RefPtr<BaseNode>::share(child));
            }
        }
        break;
    case 7:
        if (strandsDone) {
            constructionStage = 8;
            building->showWorkersCount(workers);
            if (construction)
                construction->setState(LevelContent::Working);
            if (isSelected(context.level, building))
                building->playStateSound();
        }
        break;
    case 8:
        if (strandsDone)
            elapsed += step;
        if (!target || elapsed >= target->getBuildTime())
            constructionStage = 9;
        break;
    case 9: {
        constructionStage = 10;
        if (construction)
            setWatchedState(construction, LevelContent::PostBuild1);
        building->setVisible(true);
        // The children come back before setTemplateName, while root is still the node they were
        // taken from; one that has left it since is skipped.
        for (u32 i = 0; i < hiddenChildren.size(); ++i)
            if (root && hiddenChildren[i]->getParent() == root)
                hiddenChildren[i]->setVisible(true);
        hiddenChildren.clear();
        if (target)
            building->setTemplateName(target->getName());
        if (isSelected(context.level, building))
            building->setState(LevelContent::Focus);
        building->showWorkersCount(workers);
        if (!uniqueUpgrade && building->getDescription())
            building->showLevel(building->getDescription()->getLevel(), true);
        releaseNode(siteCargo);
        // Without a site the closing stages have nothing to play.
        if (!construction)
            constructionStage = 15;
        break;
    }
    // Waiting for the site's closing states still adds to elapsed, which carries the bar into the
    // last 1500 ms.
    case 10:
    case 12:
    case 14:
        elapsed += step;
        break;
    case 11:
        constructionStage = 12;
        setWatchedState(construction, LevelContent::PostBuild2);
        break;
    case 13:
        constructionStage = 14;
        setWatchedState(construction, LevelContent::PostBuild3);
        break;
    case 15:
        finishSite();
        break;
    default:
        break;
    }
}

void GGameTaskBuilding::finishSite()
{
    constructionStage = 17;
    building->stopStateSound();
    releaseConstruction();
    building->setState(LevelContent::AfterBuild);
    RefPtr<GBuildingCompletedEvent> completed(
        new GBuildingCompletedEvent(GBuildingRef(building), target.get(), uniqueUpgrade));
    postEvent(context.level, completed.get());
    // The event carries 0 materials because the finished work has used them; cancel sends the full
    // amount.
    postTaskEnded(context.level, building, 0.f, workers);
    building->showWorkersCount(0);
    // A level 3 target shows level 2 while the star plays, until onEvent calls showLevel with -1
    // and sets finishStage to 2. finishStage is 1 before the watch starts, since a star without
    // children answers at once.
    if (starEffect && target && target->getType() == 0 && target->getLevel() >= 2) {
        building->showLevel(target->getLevel() - 1, false);
        finishStage = 1;
        starEffect->setVisible(true);
        starEffect->setPosition(core::vector3df(0.f, 0.f, 3000.f));
        setWatchedState(starEffect, LevelContent::Activate);
    } else {
        building->showLevel(-1, false);
        finishStage = 2;
    }
}

void GGameTaskBuilding::finishUniqueUpgrade()
{
    building->setState(0, nullptr);
    const s32 income = building->getUniqUpIncome();
    const s32 guests = building->getUniqUpGuests();
    const s32 rating = building->getUniqUpRating();
    if (income != 0 || guests != 0 || rating != 0) {
        RefPtr<GUniqUpgradeCompletedEvent> event(new GUniqUpgradeCompletedEvent(GBuildingRef(building)));
        postEvent(context.level, event.get());
    }
    if (ControlNode* root = building->getTemplateRoot())
        if (BaseNode* text = root->findChild(LevelContent::FeatureText, 1))
            text->setVisible(true);
    // The first bonus that is not zero decides: income 0, guests 5 and rating 2 show popup 2.
    if (income != 0)
        building->showBonusPopup(1, true);
    else if (guests != 0)
        building->showBonusPopup(2, true);
    else if (rating != 0)
        building->showBonusPopup(3, true);
    else
        building->showBonusPopup(0, false);
}

f32 GGameTaskBuilding::getProgress() const
{
    if (!target)
        return 1.f;
    return core::clamp(elapsed / total, 0.f, 1.f);
}

// ---- Node events ------------------------------------------------------------------------

bool GGameTaskBuilding::onEvent(CEvent* event)
{
    // Every path returns false, so the event goes on to other receivers.
    if (!event)
        return false;
    const u32 type = event->getTypeId();
    if (type != EET_NODE_STATE_FINISHED && type != EET_NODE_STATE_REACHED)
        return false;
    const CEventNodeState* stateEvent = static_cast<const CEventNodeState*>(event);
    BaseNode* node = stateEvent->getNode();
    const NameId state = stateEvent->getState();
    if (!node)
        return false;
    GPathMovableNode* lastBus = vehicles.buses.empty() ? nullptr : vehicles.buses.getLast();
    // Moves started with playStateAnimator or setPath are matched by the finished event, states
    // entered with setState by the reached event.
    if (type == EET_NODE_STATE_FINISHED) {
        if (node == helicopter) {
            // The stage test keeps a late end of the approach from restarting the unloading after
            // a load or a cancel has set 11.
            if (state == LevelContent::MovingTo && deliveryStage == 1)
                deliveryStage = 3;
            else if (state == LevelContent::MovingFrom && deliveryStage == 10)
                deliveryStage = 11;
        } else if (node == lastBus && state == LevelContent::MovingTo && workersStage != 12) {
            workersStage = 3;
        }
        return false;
    }
    if (node == helicopter) {
        if (contains(state, LevelContent::BeforeUnloading))
            deliveryStage = 5;
        else if (contains(state, LevelContent::Unloading))
            deliveryStage = 7;
        else if (contains(state, LevelContent::AfterUnloading))
            deliveryStage = 9;
    } else if (node == lastBus) {
        if (contains(state, LevelContent::BeforeUnloading))
            workersStage = 5;
        else if (contains(state, LevelContent::Unloading))
            workersStage = 7;
        else if (contains(state, LevelContent::AfterUnloading))
            workersStage = 9;
    } else if (node == construction) {
        if (state == LevelContent::PreBuild1)
            constructionStage = 2;
        else if (state == LevelContent::PreBuild2)
            constructionStage = 4;
        else if (state == LevelContent::PreBuild3)
            constructionStage = 6;
        else if (state == LevelContent::PostBuild1)
            constructionStage = 11;
        else if (state == LevelContent::PostBuild2)
            constructionStage = 13;
        else if (state == LevelContent::PostBuild3) {
            constructionStage = 15;
            construction->setState(LevelContent::End);
        }
    } else if (node == building && building && state == LevelContent::Build && constructionStage == 8) {
        constructionStage = 9;
    } else if (node == starEffect && state == LevelContent::Activate && finishStage == 1) {
        building->showLevel(-1, false);
        finishStage = 2;
        // The effect is in its own state change: let it go after it.
        RefPtr<BaseNode> held = RefPtr<BaseNode>::share(starEffect);
        releaseNode(starEffect);
    }
    return false;
}

// ---- Cancel and saved state -----------------------------------------------------------

void GGameTaskBuilding::cancel()
{
    if (cancelled || !building)
        return;
    const GBuildingDescription* restore = nullptr;
    if (uniqueUpgrade) {
        // Takes off exactly the bonuses that the upgrade put on.
        if (upgrade)
            building->removeUniqUpgrade(upgrade.get());
        building->showBonusPopup(0, false);
        restore = building->getDescription();
    } else {
        restore = building->getPreviousDescription();
    }
    if (!restore)
        return;
    // The description is held here because it is still needed for its name after setDescription
    // has changed what the building refers to.
    RefPtr<GBuildingDescription> restored =
        RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(restore));
    cancelled = true;
    // Stage 11 makes the next update release the helicopter, after which it can return false.
    if (helicopter)
        deliveryStage = 11;
    if (!vehicles.buses.empty())
        workersStage = 11;
    releaseBuses(context.level, vehicles);
    building->stopStateSound();
    constructionStage = 17;
    releaseConstruction();
    for (u32 i = 0; i < hiddenChildren.size(); ++i)
        hiddenChildren[i]->setVisible(true);
    hiddenChildren.clear();
    building->releaseServedNeighbours();
    building->setDescription(restored.get(), true, true);
    building->setTemplateName(restored->getName());
    building->showWorkersCount(0);
    building->setState(0, nullptr);
    postTaskEnded(context.level, building, materials, workers);
    finishStage = 2;
}

core::stringw GGameTaskBuilding::saveToString() const
{
    // For 120 materials, 4 workers and 5300.25 ms this gives "120.000000;4;5300.250000".
    // loadFromString reads the fields by position and cuts them to 120, 4 and 5300.
    core::stringw out = formatFloat(materials);
    out += L";";
    out += formatInt(workers);
    out += L";";
    out += formatFloat(elapsed);
    return out;
}

void GGameTaskBuilding::loadFromString(const core::stringw& saved)
{
    const core::array<s32> numbers = readTaskNumbers(saved);
    materials = numbers.size() > 0 ? static_cast<f32>(numbers[0]) : 0.f;
    workers = numbers.size() > 1 ? core::max_(numbers[1], 0) : 0;
    elapsed = numbers.size() > 2 ? core::max_(static_cast<f32>(numbers[2]), 0.f) : 0.f;
    // Stages are not saved: the loaded task skips the delivery, and update(0) releases the
    // helicopter and takes the site from 7 to 8, so that the saved time goes on from there.
    deliveryStage = helicopter ? 11 : 12;
    workersStage = 11;
    if (construction) {
        constructionStage = 7;
        construction->setState(LevelContent::Build);
    } else {
        constructionStage = 7;
    }
    update(0);
}

} // namespace game
