// GBuildingNode: serve areas and neighbour effects; income, guests, rating
// and prices; active features; unique upgrades.

#include "game/level/GBuildingNode.h"

#include "game/level/BuildingContentNames.h"
#include "game/level/IBuildingLevel.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"

namespace game {

namespace {

// The static is built on the first call, so it does not depend on the order in which globals of
// other sources are initialised. The name is compared with the types of a feature's effects, not
// with its index: the feature at index 1 may hold an effect of type "Feature1".
const NameId& feature1Type()
{
    static const NameId name("Feature1");
    return name;
}

const NameId& feature2Type()
{
    static const NameId name("Feature2");
    return name;
}

// True when one or more of the feature's effects have this type. The ByName methods use it to find
// a feature by what it does, and stop at the first match in description order.
bool holdsType(const GActiveFeatureDescription& feature, NameId type)
{
    for (u32 i = 0; i < feature.effects.size(); ++i)
        if (feature.effects[i].type == type)
            return true;
    return false;
}

// One covering point in one record is enough. The answer does not tell how many points cover the
// target; callers that pay or apply an effect for each point run their own loops instead.
bool pointsCover(const core::array<GServeAreaDescription>& records, s32 serverPlace, s32 targetPlace)
{
    for (u32 r = 0; r < records.size(); ++r)
        for (u32 p = 0; p < records[r].area.size(); ++p)
            if (serveAreaPointCovers(serverPlace, records[r].area[p], targetPlace))
                return true;
    return false;
}

} // namespace

// ---- serve areas --------------------------------------------------------------------------

s32 GBuildingNode::getActiveServeArea() const
{
    if (!description)
        return 0;
    const core::array<GActiveFeatureDescription>& features = description->getActiveFeatures();
    // States and descriptions run in parallel by index, and the double bound keeps the loop inside
    // both when their lengths differ. State 1 is a running feature, 0 a ready one and 2 a
    // recharging one. The first running feature with a matching effect decides, so with two
    // running the lower index wins. The result is 1 or 2 for the feature areas and 0 for the
    // ordinary ones.
    for (u32 i = 0; i < featureStates.size() && i < features.size(); ++i) {
        if (featureStates[i].state != 1)
            continue;
        for (u32 e = 0; e < features[i].effects.size(); ++e) {
            if (features[i].effects[e].type == feature1Type())
                return 1;
            if (features[i].effects[e].type == feature2Type())
                return 2;
        }
    }
    return 0;
}

// A negative serveArea means the area this building uses now, read from its own running features
// even when the description passed in is another one. 0 and every number other than 1 and 2 give
// the ordinary areas.
const core::array<GServeAreaDescription>& GBuildingNode::serveAreasOf(const GBuildingDescription& of,
                                                                      s32 serveArea) const
{
    const s32 chosen = serveArea < 0 ? getActiveServeArea() : serveArea;
    if (chosen == 1)
        return of.getFeature1ServeAreas();
    if (chosen == 2)
        return of.getFeature2ServeAreas();
    return of.getServeAreas();
}

void GBuildingNode::getBuildingsInServeArea(const GBuildingDescription* of, core::array<GBuildingNode*>& out,
                                            s32 serveArea, bool forHighlight) const
{
    // Emptied before the checks, so a caller that reuses its array gets an empty list on a null
    // description, a missing level or a building without a place, not the previous result.
    out.set_used(0);
    if (!of || !level || placeIndex < 0)
        return;
    const core::array<GServeAreaDescription>& records = serveAreasOf(*of, serveArea);
    // An area of no points covers no place (an empty lot's, most often).
    bool anyPoint = false;
    for (u32 r = 0; r < records.size() && !anyPoint; ++r)
        anyPoint = records[r].area.size() != 0;
    if (!anyPoint)
        return;
    GBuildingNode* occupier = level->getOccupyingBuilding();
    bool replaced = false;
    // Keeps the list free of duplicates and of this building. Both are needed because the occupier
    // can be reached through a covered place as well as by itself, and it may be this very
    // building.
    auto addOnce = [&](GBuildingNode* b) {
        if (b == this)
            return;
        for (u32 i = 0; i < out.size(); ++i)
            if (out[i] == b)
                return;
        out.push_back(b);
    };
    bool occupierMet = false;
    const u32 count = level->getBuildingCount();
    for (u32 i = 0; i < count; ++i) {
        GBuildingNode* other = level->getBuilding(i);
        if (!other || other == this || !pointsCover(records, placeIndex, other->placeIndex))
            continue;
        // Noted before the replacement below, so it is set both by a place under the occupier and
        // by a building whose type lies above EBT_DECORATION. It matters only for the highlight
        // pass after the loop.
        if (other->coveredByOccupier ||
            (other->description && other->description->getType() > EBT_DECORATION))
            occupierMet = true;
        // The first covered place in reach stands for the occupier and is itself left out; later
        // covered places are added as themselves. With covered places A and B in reach, in that
        // order, the list gets the occupier and B.
        if (occupier && other->coveredByOccupier && !replaced) {
            replaced = true;
            addOnce(occupier);
            continue;
        }
        addOnce(other);
    }
    // A highlight has to mark the whole footprint, so once the occupier was met every covered
    // place is added, including those outside the serve area and the one it replaced above.
    // Calculations leave forHighlight off and do not get these extra places.
    if (forHighlight && occupier && occupierMet) {
        for (u32 i = 0; i < count; ++i) {
            GBuildingNode* other = level->getBuilding(i);
            if (other && other->coveredByOccupier)
                addOnce(other);
        }
    }
}

// Pairs the description to be shown with the live state, service state and working flag of this
// node. A preview therefore changes what the building is, but not the condition it is in.
GNeighbourSource GBuildingNode::asSource(const GBuildingDescription* shown) const
{
    GNeighbourSource source;
    source.identity = this;
    source.description = shown;
    source.state = state;
    source.serviceState = serviceState;
    source.working = isWorking();
    return source;
}

// ---- neighbour effects ---------------------------------------------------------------------

void GBuildingNode::updateNeighbourEffects(bool preview, const GBuildingDescription* previewOf,
                                           const GBuildingNode* previewBuilding, s32 previewFeature)
{
    // Counted even when the method returns early, because the effects have been reset by then. The
    // counter is part of EffectInputs, so a snapshot taken before this call no longer equals one
    // taken after it.
    ++effectsComputed;
    effects.reset();
    if (!description || placeIndex < 0)
        return;
    const GModifierAccumulator* modifiers = levelConfiguration ? &levelConfiguration->getModifiers() : nullptr;
    // A building of this type receives the records of all neighbours, wherever it stands; others
    // need a point that covers their place.
    const bool everywhere = description->getType() == EBT_ALL_AREAS_INCOME;
    const u32 count = level ? level->getBuildingCount() : 0;
    for (u32 i = 0; i < count; ++i) {
        const GBuildingNode* other = level->getBuilding(i);
        if (!other || other == this)
            continue;
        // In a preview one neighbour is judged by previewOf instead of its own description. A null
        // previewOf makes the loop skip it, which gives the effects as they would be without that
        // building.
        const bool previewed = preview && other == previewBuilding;
        const GBuildingDescription* shown = previewed ? previewOf : other->description.get();
        if (!shown)
            continue;
        // previewFeature is an index from 0 and serve areas are numbered from 1, so feature 0 asks
        // for area 1. With -1 the previewed building keeps the area that its running features
        // select.
        const s32 serveArea = previewed && previewFeature != -1 ? previewFeature + 1 : other->getActiveServeArea();
        addNeighbourEffects(*other, *shown, serveArea, other->asSource(shown), everywhere, modifiers);
    }
    finishNeighbourEffects();
}

// Captures what the neighbour loop needs from this building, so that one set of views can serve
// the update of many receivers without searching the running features again. A view does not
// follow later changes: take it anew after the description, state or running feature changes.
GBuildingNode::NeighbourView GBuildingNode::neighbourView() const
{
    NeighbourView view;
    view.node = this;
    view.shown = description.get();
    view.serveArea = getActiveServeArea();
    view.source = asSource(view.shown);
    return view;
}

// Gives the same result as updateNeighbourEffects without a preview, provided the views are
// current and cover the level's buildings. The receiver may find its own view in the list; it is
// skipped, so the same array can be passed to every building.
void GBuildingNode::updateNeighbourEffectsFrom(const core::array<NeighbourView>& views)
{
    ++effectsComputed;
    effects.reset();
    if (!description || placeIndex < 0)
        return;
    const GModifierAccumulator* modifiers = levelConfiguration ? &levelConfiguration->getModifiers() : nullptr;
    const bool everywhere = description->getType() == EBT_ALL_AREAS_INCOME;
    for (u32 i = 0; i < views.size(); ++i) {
        const NeighbourView& view = views[i];
        if (!view.node || view.node == this || !view.shown)
            continue;
        addNeighbourEffects(*view.node, *view.shown, view.serveArea, view.source, everywhere, modifiers);
    }
    finishNeighbourEffects();
}

// Tells whether a building at targetPlace lies in the view's serve area. The area number comes
// from the view, but the place index is read from the live node.
bool GBuildingNode::viewReaches(const NeighbourView& view, s32 targetPlace)
{
    if (!view.node || !view.shown)
        return false;
    return pointsCover(view.node->serveAreasOf(*view.shown, view.serveArea), view.node->placeIndex, targetPlace);
}

// Equality means that nothing captured by getEffectInputs has changed. The accumulated effects are
// not compared by value: effectsComputed stands for them. A new input has to be added both here
// and in getEffectInputs, or its changes go unnoticed.
bool GBuildingNode::EffectInputs::operator==(const EffectInputs& o) const
{
    return description == o.description && previousDescription == o.previousDescription &&
           configuration == o.configuration && level == o.level && placeIndex == o.placeIndex &&
           luckinessType == o.luckinessType && uniqUpIncome == o.uniqUpIncome && uniqUpRating == o.uniqUpRating &&
           uniqUpGuests == o.uniqUpGuests && state == o.state && serviceState == o.serviceState &&
           nameId == o.nameId && serversVersion == o.serversVersion && effectsComputed == o.effectsComputed &&
           owned == o.owned && onSale == o.onSale && visible == o.visible && enabled == o.enabled &&
           badgesFrozen == o.badgesFrozen;
}

void GBuildingNode::getEffectInputs(EffectInputs& out) const
{
    // The shared pointers are assigned only when they differ, so refilling a snapshot that is
    // still current leaves them untouched. The plain values below are simply copied.
    if (out.description != description)
        out.description = description;
    if (out.previousDescription != previousDescription)
        out.previousDescription = previousDescription;
    if (out.configuration != levelConfiguration)
        out.configuration = levelConfiguration;
    out.level = level;
    out.placeIndex = placeIndex;
    out.luckinessType = luckinessType;
    out.uniqUpIncome = uniqUpIncome;
    out.uniqUpRating = uniqUpRating;
    out.uniqUpGuests = uniqUpGuests;
    out.state = state;
    out.serviceState = serviceState;
    out.nameId = getName().getId();
    out.serversVersion = servers.getVersion();
    out.effectsComputed = effectsComputed;
    out.owned = owned;
    out.onSale = onSale;
    out.visible = isVisible();
    out.enabled = isEnabled();
    out.badgesFrozen = badgesFrozen;
}

void GBuildingNode::addNeighbourEffects(const GBuildingNode& other, const GBuildingDescription& shown, s32 serveArea,
                                        const GNeighbourSource& source, bool everywhere,
                                        const GModifierAccumulator* modifiers)
{
    // The receiver carries this building's description and ownership, while the source describes
    // the neighbour; effects flow from the source to the receiver.
    const GEffectReceiver receiver{description.get(), owned};
    const core::array<GServeAreaDescription>& records = other.serveAreasOf(shown, serveArea);
    for (u32 r = 0; r < records.size(); ++r) {
        const core::array<core::vector2df>& points = records[r].area;
        // A record is applied once for each covering point, not once for each neighbour. With
        // everywhere set each point counts, so a record of four points is applied four times,
        // while a record without points is never applied.
        for (u32 p = 0; p < points.size(); ++p)
            if (everywhere || serveAreaPointCovers(other.placeIndex, points[p], placeIndex))
                effects.applyRecord(records[r], source, receiver, servers, modifiers);
    }
    // Runs once after all records of this neighbour, even when none of them reached this place.
    effects.finishNeighbour(source, receiver, modifiers);
}

void GBuildingNode::finishNeighbourEffects()
{
    // The level's own bonus goes on top of the neighbours' sum and is stored back in the same
    // field. It must therefore run once after each reset; a second call would add the bonus to a
    // sum that already holds it. Both callers have returned before this point when description is
    // null.
    effects.incomeBonusPercent = addLevelIncomeBonus(effects.incomeBonusPercent, *description,
                                                     levelConfiguration.get(),
                                                     GLevelBonusTerms{getName(), luckinessType, uniqUpIncome});
    refreshEffectBadges();
}

void GBuildingNode::refreshEffectBadges()
{
    // Frozen badges keep showing the old values while the effects themselves are already updated.
    if (!badgesFrozen) {
        refreshSmileIcon();
        refreshRatingText();
    }
}

// Enters this building under its serve name in the server lists of the buildings it serves, one
// entry for each effect kind. Those lists later decide through allows() whether this server may
// count a neighbour in getAreaIncome and getServedGuests.
void GBuildingNode::claimServedNeighbours()
{
    if (!description)
        return;
    core::array<GBuildingNode*> served;
    getBuildingsInServeArea(description.get(), served);
    const NameId serveName = description->getServeName();
    for (u32 i = 0; i < served.size(); ++i)
        for (u32 kind = 0; kind < ENE_COUNT; ++kind)
            served[i]->servers.insertFirst(kind, serveName, this);
}

// The served buildings are worked out again here, not remembered from the claim. Call it while
// description and place are still those of the claim; after a change the search would cover other
// places and leave old entries behind.
void GBuildingNode::releaseServedNeighbours()
{
    if (!description)
        return;
    core::array<GBuildingNode*> served;
    getBuildingsInServeArea(description.get(), served);
    const NameId serveName = description->getServeName();
    for (u32 i = 0; i < served.size(); ++i)
        for (u32 kind = 0; kind < ENE_COUNT; ++kind)
            served[i]->servers.removeIf(kind, serveName, this);
}

// ---- numbers ----------------------------------------------------------------------------------

const GBuildingDescription* GBuildingNode::countedDescription() const
{
    // A hotel that is not idle still counts as what it was before the work began, and as nothing
    // when there was no previous description. Buildings of other types count by their current
    // description at once.
    if (state != EBS_IDLE && description && description->getType() == EBT_HOTEL)
        return previousDescription.get();
    return description.get();
}

// The building's own upgrades and effects are applied to whichever description is passed, so a
// candidate description is valued under this building's present conditions.
s32 GBuildingNode::getGuestsCount(const GBuildingDescription& of) const
{
    GGuestsTerms terms;
    terms.uniqUpGuests = uniqUpGuests;
    terms.guestsMulPercent = effects.guestsMulPercent;
    terms.guestsAdd = effects.guestsAdd;
    terms.owned = owned;
    return computeGuestsCount(of, levelConfiguration.get(), &terms);
}

f32 GBuildingNode::getAreaIncome(const GBuildingDescription* of) const
{
    if (!of || !level || placeIndex < 0)
        return 0.f;
    const core::array<GServeAreaDescription>& records = serveAreasOf(*of, -1);
    // Areas that pay nothing for their guests add nothing (guests times 0).
    bool pays = false;
    for (u32 r = 0; r < records.size() && !pays; ++r)
        pays = records[r].serveIncome != 0.f && !records[r].area.empty();
    if (!pays)
        return 0.f;
    GBuildingNode* occupier = level->getOccupyingBuilding();
    const NameId serveName = of->getServeName();
    bool stopReplacing = false;
    bool specialCounted = false;
    f32 income = 0.f;
    const u32 count = level->getBuildingCount();
    for (u32 i = 0; i < count; ++i) {
        const GBuildingNode* other = level->getBuilding(i);
        if (!other || other == this)
            continue;
        // Income is added for each covering point of each record. If two points with a serveIncome
        // of 1.5 cover a neighbour with 10 guests, it adds 15 twice, 30 in all. getServedGuests,
        // in contrast, counts each building once.
        for (u32 r = 0; r < records.size(); ++r) {
            for (u32 p = 0; p < records[r].area.size(); ++p) {
                if (!serveAreaPointCovers(placeIndex, records[r].area[p], other->placeIndex))
                    continue;
                const GBuildingNode* counted = other;
                // The first covered place met stands for the occupier, and the replacement is used
                // up even if the occupier then fails the tests below. Later covered places are
                // judged as themselves.
                if (occupier && other->coveredByOccupier && !stopReplacing) {
                    counted = occupier;
                    stopReplacing = true;
                }
                if (counted == this || !counted->description)
                    continue;
                // Buildings of a type above EBT_DECORATION pay once in the whole sum, however many
                // points reach them. Counting one also ends the replacement, so the occupier is
                // not brought in again through a covered place.
                const bool special = counted->description->getType() > EBT_DECORATION;
                if (special && specialCounted)
                    continue;
                // A neighbour pays only while it is idle and in service, and only if its server
                // list accepts this building under its serve name for area income.
                if (counted->state != EBS_IDLE || counted->serviceState != ESV_IN_SERVICE ||
                    !counted->servers.allows(ENE_AREA_INCOME, serveName, this))
                    continue;
                income += static_cast<f32>(counted->getGuestsCount(*counted->description)) * records[r].serveIncome;
                if (special) {
                    specialCounted = true;
                    stopReplacing = true;
                }
            }
        }
    }
    return income;
}

// Without an argument it values the description that counts at present; with one it values that
// description at this place with the current effects. A missing description or one of level 0 or
// lower earns nothing.
f32 GBuildingNode::getIncome(const GBuildingDescription* other) const
{
    const GBuildingDescription* of = other ? other : countedDescription();
    if (!of || of->getLevel() <= 0)
        return 0.f;
    return computeIncome(of, getAreaIncome(of), effects.incomeBonusPercent);
}

s32 GBuildingNode::getServedGuests(const GBuildingDescription* of) const
{
    if (!of)
        return 0;
    core::array<GBuildingNode*> served;
    getBuildingsInServeArea(of, served);
    const NameId serveName = of->getServeName();
    s32 guests = 0;
    // Each served building adds its guests once, even if several points cover it. Hidden or
    // disabled buildings are left out here, which getAreaIncome does not test.
    for (u32 i = 0; i < served.size(); ++i) {
        const GBuildingNode* b = served[i];
        if (b->isVisibleAndEnabled() && b->state == EBS_IDLE && b->serviceState == ESV_IN_SERVICE && b->description &&
            b->servers.allows(ENE_AREA_INCOME, serveName, this))
            guests += b->getGuestsCount(*b->description);
    }
    return guests;
}

f32 GBuildingNode::getServeIncome() const
{
    if (!description)
        return 0.f;
    f32 income = 0.f;
    // Each running feature that pays adds its income over the guests of the serve area now in
    // force. A ready or recharging feature adds nothing.
    for (u32 i = 0; i < featureStates.size(); ++i)
        if (featureStates[i].state == 1 && featureStates[i].paysIncome)
            income += featureServeIncome(getServedGuests(description.get()), description->getServeBoostedIncome());
    return income;
}

core::stringw GBuildingNode::formatIncome() const { return formatGrouped(roundHalfUp(getIncome() + getServeIncome())); }

f32 GBuildingNode::getRating(const GBuildingDescription* other) const
{
    const GBuildingDescription* of = other;
    // Only construction falls back to the previous description here, and it does so for every
    // building type, unlike countedDescription, which does it for hotels in any state but idle.
    if (!of)
        of = state == EBS_CONSTRUCTION ? previousDescription.get() : description.get();
    GRatingTerms terms;
    terms.visibleAndEnabled = isVisibleAndEnabled();
    terms.uniqUpRating = uniqUpRating;
    terms.ratingAdd = effects.ratingAdd;
    terms.owned = owned;
    terms.onSale = onSale;
    terms.working = isWorking();
    return computeRating(of, levelConfiguration.get(), terms);
}

f32 GBuildingNode::getPrice(const GBuildingDescription* other) const
{
    const GBuildingDescription* of = other ? other : description.get();
    if (!of)
        return 0.f;
    GPriceTerms terms;
    // Passing the building's own description explicitly gives the same price as passing null; the
    // flag tells computePrice whether this building itself or another description is being priced.
    terms.ownDescription = of == description.get();
    terms.owned = owned;
    terms.onSale = onSale;
    terms.sellPriceBonusPercent = effects.sellPriceBonusPercent;
    terms.incomeBonusPercent = effects.incomeBonusPercent;
    return computePrice(*of, levelConfiguration.get(), terms);
}

s32 GBuildingNode::getOfferPrice() const { return roundOfferPrice(getPrice(), offerFactor); }

// ---- active features -----------------------------------------------------------------------

bool GBuildingNode::activateFeature(s32 index)
{
    // Only a ready feature (state 0) can start. A bad index, or a feature that is running or
    // recharging, returns false with nothing changed.
    if (!description || index < 0 || static_cast<u32>(index) >= featureStates.size() ||
        static_cast<u32>(index) >= description->getActiveFeatures().size())
        return false;
    GActiveFeatureState& f = featureStates[static_cast<u32>(index)];
    if (f.state != 0)
        return false;
    const GActiveFeatureDescription& feature = description->getActiveFeatures()[static_cast<u32>(index)];
    f.state = 1;
    // A negative duration means a feature without a practical end: it gets a value just below the
    // s32 maximum, which takes over 24 days in milliseconds to count down.
    f.remaining = feature.durationTime < 0 ? 2147483640 : feature.durationTime;
    f.paysIncome = 0;
    for (u32 e = 0; e < feature.effects.size(); ++e) {
        if (feature.effects[e].type == feature1Type()) {
            f.paysIncome = 1;
            // The first payment comes after a quarter of the run. updateFeatures then spaces the
            // following ones by a third of the duration and pays the last at the end.
            f.incomePeriod = f.remaining / 4;
        }
    }
    core::stringc stateName(BuildingContent::FeaturePrefix);
    stateName += index + 1;
    // The qualified call runs ControlNode's own setState, not an override in this class. Index 0
    // gives the state "Feature1".
    ControlNode::setState(NameId(stateName));
    ControlNode::setState(feature.featureName);
    playNodeState(index == 0 ? feature1Icon : (index == 1 ? feature2Icon : nullptr), BuildingContent::Active);
    return true;
}

// An index out of range answers 2, the same as recharging, so a caller that tests for ready (0) or
// running (1) needs no separate check.
s32 GBuildingNode::getFeatureState(s32 index) const
{
    if (index < 0 || static_cast<u32>(index) >= featureStates.size())
        return 2;
    return featureStates[static_cast<u32>(index)].state;
}

s32 GBuildingNode::getFeatureStateByName(NameId type) const
{
    if (!description)
        return 2;
    const core::array<GActiveFeatureDescription>& features = description->getActiveFeatures();
    for (u32 i = 0; i < featureStates.size() && i < features.size(); ++i)
        if (holdsType(features[i], type))
            return featureStates[i].state;
    return 2;
}

bool GBuildingNode::hasFeature(s32 index) const
{
    return description && index >= 0 && static_cast<u32>(index) < description->getActiveFeatures().size();
}

f32 GBuildingNode::getFeatureTimeFraction(s32 index) const
{
    if (!description || index < 0 || static_cast<u32>(index) >= featureStates.size() ||
        static_cast<u32>(index) >= description->getActiveFeatures().size())
        return 1.f;
    const GActiveFeatureState& f = featureStates[static_cast<u32>(index)];
    const GActiveFeatureDescription& feature = description->getActiveFeatures()[static_cast<u32>(index)];
    // The fraction falls from 1 to 0 during a run and climbs back from 0 to 1 during the recharge.
    // With 2000 of 8000 left it is 0.25 while running and 0.75 while recharging. The tests for
    // zero or less keep the division valid.
    if (f.state == 1) {
        if (feature.durationTime <= 0)
            return 0.f;
        return static_cast<f32>(f.remaining) / static_cast<f32>(feature.durationTime);
    }
    if (f.state == 2) {
        if (feature.rechargeTime <= 0)
            return 0.f;
        return 1.f - static_cast<f32>(f.remaining) / static_cast<f32>(feature.rechargeTime);
    }
    return 1.f;
}

// Puts the first feature with this effect type into a full recharge, whatever state it was in. It
// sends no event and plays no stop state, so a run cut short this way gets no closing payment.
void GBuildingNode::startFeatureRechargeByName(NameId type)
{
    if (!description)
        return;
    const core::array<GActiveFeatureDescription>& features = description->getActiveFeatures();
    for (u32 i = 0; i < featureStates.size() && i < features.size(); ++i) {
        if (holdsType(features[i], type)) {
            featureStates[i].state = 2;
            featureStates[i].remaining = features[i].rechargeTime;
            return;
        }
    }
}

void GBuildingNode::finishFeatureRechargeByName(NameId type)
{
    if (!description)
        return;
    const core::array<GActiveFeatureDescription>& features = description->getActiveFeatures();
    for (u32 i = 0; i < featureStates.size() && i < features.size(); ++i) {
        if (holdsType(features[i], type)) {
            featureStates[i].state = 2;
            // The feature stays in recharge with no time left, so the next updateFeatures with the
            // building working makes it ready through the usual path, with the icon state and the
            // recharged event.
            featureStates[i].remaining = 0;
            return;
        }
    }
}

void GBuildingNode::sendFeatureEvent(CEvent* event)
{
    if (level)
        deliverGameEvent(level->getEventReceiver(), event);
}

void GBuildingNode::stopRunningFeatureStates(s32 index)
{
    if (!description || index < 0 || static_cast<u32>(index) >= description->getActiveFeatures().size())
        return;
    // Ends both states that activateFeature set: the numbered one, such as "Feature1Stop" for
    // index 0, and the one built from the feature's own name.
    core::stringc stateName(BuildingContent::FeaturePrefix);
    stateName += index + 1;
    stateName += BuildingContent::StopSuffix;
    ControlNode::setState(NameId(stateName));
    core::stringc featureStop = description->getActiveFeatures()[static_cast<u32>(index)].featureName.getString();
    featureStop += BuildingContent::StopSuffix;
    ControlNode::setState(NameId(featureStop));
}

void GBuildingNode::updateFeatures(s32 elapsedMs)
{
    // Timers stand still while the building is not working; neither the run nor the recharge loses
    // time.
    if (!description || !isWorking())
        return;
    // The events sent below can run handlers that drop the last outside reference to this
    // building. This one keeps it alive until the method returns.
    RefPtr<GBuildingNode> self = RefPtr<GBuildingNode>::share(this);
    for (u32 i = 0; i < featureStates.size(); ++i) {
        // Checked again on each pass, because a handler called for the previous feature may have
        // changed the description or the feature states.
        if (!description || i >= description->getActiveFeatures().size() || i >= featureStates.size())
            return;
        if (featureStates[i].state == 0)
            continue;
        const GActiveFeatureDescription& feature = description->getActiveFeatures()[i];
        BaseNode* icon = i == 0 ? feature1Icon : feature2Icon;
        auto pay = [&] {
            const f32 money = featureIncomeQuarter(getServedGuests(description.get()), description->getServeBoostedIncome());
            RefPtr<CEvent> income(new GFeatureIncomeEvent(this, money));
            sendFeatureEvent(income.get());
        };
        GActiveFeatureState& f = featureStates[i];
        if (f.state == 1 && f.paysIncome) {
            // With a duration of 12000 the first wait is 3000 and the later ones 4000, so payments
            // fall just after 3000, 7000 and 11000, and the closing one at 12000 makes four
            // quarters. Time beyond the period is not carried over.
            f.incomePeriod -= elapsedMs;
            if (f.incomePeriod < 0) {
                f.incomePeriod = feature.durationTime / 3;
                pay();
            }
        }
        // The element is fetched again because the payment above sends an event, whose handlers
        // may have touched the states.
        GActiveFeatureState& g = featureStates[i];
        g.remaining -= elapsedMs;
        if (g.remaining > 0) {
            setFeatureIconProgress(icon, getFeatureTimeFraction(static_cast<s32>(i)));
            continue;
        }
        g.remaining = 0;
        if (g.state == 1) {
            // The last quarter is counted over the run's own serve area,
            // before the feature leaves it.
            const bool paid = g.paysIncome != 0;
            f32 lastQuarter = 0.f;
            if (paid)
                lastQuarter = featureIncomeQuarter(getServedGuests(description.get()), description->getServeBoostedIncome());
            // The state changes before any event goes out, so handlers already see the feature
            // recharging and getActiveServeArea no longer selects its area. Time overshot by this
            // step is dropped: the recharge starts at its full length.
            g.state = 2;
            g.remaining = feature.rechargeTime;
            stopRunningFeatureStates(static_cast<s32>(i));
            stopStateSound();
            playNodeState(icon, BuildingContent::Recharging);
            if (paid) {
                RefPtr<CEvent> income(new GFeatureIncomeEvent(this, lastQuarter));
                sendFeatureEvent(income.get());
            }
            playNodeState(findChild(BuildingContent::FeatureNode), BuildingContent::Stop);
            RefPtr<CEvent> finished(new GFeatureFinishedEvent(this, static_cast<s32>(i)));
            sendFeatureEvent(finished.get());
            // The run's serve area no longer applies, so its highlight is removed and, under the
            // pointer, the area now in force is shown; -1 selects it from the remaining running
            // features. The description is tested again because events were sent in between.
            clearAllHighlights();
            if (isHovered() && description)
                showServeAreaEffects(description.get(), false, true, -1);
            setFeatureIconProgress(icon, 0.f);
        } else {
            g.state = 0;
            playNodeState(icon, BuildingContent::Ready);
            RefPtr<CEvent> recharged(new GFeatureRechargedEvent(this));
            sendFeatureEvent(recharged.get());
            setFeatureIconProgress(icon, 1.f);
        }
    }
}

// ---- unique upgrades -------------------------------------------------------------------------

namespace {

// The one bonus an upgrade gives: the first nonzero of income, rating and
// guests (kind 1, 2, 3), or kind 0.
s32 upgradeBonusKind(const GUniqUpgradeDescription& upgrade)
{
    if (upgrade.getIncomeBonus() != 0)
        return 1;
    if (upgrade.getRatingBonus() != 0)
        return 2;
    if (upgrade.getGuestsBonus() != 0)
        return 3;
    return 0;
}

} // namespace

void GBuildingNode::addUniqUpgrade(const GUniqUpgradeDescription* upgrade)
{
    // The same upgrade counts once, however often it is added. Rating and guests bonuses show at
    // the next getRating or getGuestsCount, but the income bonus enters through
    // finishNeighbourEffects and needs the neighbour effects computed again.
    if (!upgrade || hasUniqUpgrade(upgrade->getName()))
        return;
    switch (upgradeBonusKind(*upgrade)) {
    case 1:
        uniqUpIncome += upgrade->getIncomeBonus();
        break;
    case 2:
        uniqUpRating += upgrade->getRatingBonus();
        break;
    case 3:
        uniqUpGuests += upgrade->getGuestsBonus();
        break;
    default:
        break;
    }
    // The name is kept even for an upgrade without a bonus, so hasUniqUpgrade finds it and a
    // second add is ignored.
    uniqUpgrades.push_back(upgrade->getName());
}

void GBuildingNode::removeUniqUpgrade(const GUniqUpgradeDescription* upgrade)
{
    if (!upgrade)
        return;
    // Only an applied upgrade is taken back, and by exactly what adding it
    // gave, so that previews that add and remove leave the sums as they were.
    for (u32 i = 0; i < uniqUpgrades.size(); ++i) {
        if (uniqUpgrades[i] != upgrade->getName())
            continue;
        // The bonus is read from the description again, since only names are stored. The sums come
        // out even only if it holds the same bonuses as when it was added.
        switch (upgradeBonusKind(*upgrade)) {
        case 1:
            uniqUpIncome -= upgrade->getIncomeBonus();
            break;
        case 2:
            uniqUpRating -= upgrade->getRatingBonus();
            break;
        case 3:
            uniqUpGuests -= upgrade->getGuestsBonus();
            break;
        default:
            break;
        }
        // Leaving right after the erase keeps the shifted indices from mattering, and a name is
        // stored at most once.
        uniqUpgrades.erase(i);
        return;
    }
}

bool GBuildingNode::hasUniqUpgrade(NameId name) const
{
    // An empty name asks whether the building has an upgrade of whatever name.
    if (name == NameId())
        return !uniqUpgrades.empty();
    for (u32 i = 0; i < uniqUpgrades.size(); ++i)
        if (uniqUpgrades[i] == name)
            return true;
    return false;
}

} // namespace game
