// GBuildingNode: identity and properties; description and states;
// ownership and sale; the tick; the saved progress.

#include "game/level/GBuildingNode.h"

#include "game/level/BuildingContentNames.h"
#include "game/level/IBuildingLevel.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/simulation/GGameEvents.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GNumberFormat.h"
#include "game/ui/SoundCueNames.h"

#include "engine/audio/SoundCue.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace game {

namespace {

// a + b without leaving the s32 range (timers that run for a whole session).
s32 addSaturated(s32 a, s32 b)
{
    // The sum is taken in 64 bits and clamped before narrowing: 2147483640 + 16 gives 2147483647
    // instead of wrapping to a negative time. The lower bound is spelled -2147483647 - 1 because
    // 2147483648 does not fit a 32-bit literal.
    const s64 sum = static_cast<s64>(a) + b;
    return sum > 2147483647 ? 2147483647 : (sum < -2147483647 - 1 ? -2147483647 - 1 : static_cast<s32>(sum));
}

// A time drawn from a (min, max) range, truncated to whole ms; no draw when
// both ends are equal.
s32 drawTime(const core::vector2df& range)
{
    if (range.X == range.Y)
        return truncateToS32(static_cast<f64>(range.X));
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    // Without a random generator r is 0 and the result is range.X. With one, a range of (2000,
    // 5000) and r = 0.5 gives 2000 + 3000 * 0.5 = 3500.
    const f32 r = random ? random->randomFloat() : 0.f;
    return truncateToS32(static_cast<f64>(range.X + (range.Y - range.X) * r));
}

// Works like drawTime but keeps the fraction, which a price multiplier needs.
f32 drawFloat(const core::vector2df& range)
{
    if (range.X == range.Y)
        return range.X;
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    return range.X + (range.Y - range.X) * (random ? random->randomFloat() : 0.f);
}

// setState and loadProgress both test with this, so a new building state has to be added here or
// it is refused in play and in saves.
bool isKnownState(s32 state)
{
    return state == EBS_IDLE || state == EBS_CONSTRUCTION || state == EBS_DEMOLITION || state == EBS_SERVICE ||
           state == EBS_UNIQUE_UPGRADE;
}

// A range test, so it relies on the service states being consecutive from ESV_IN_SERVICE to
// ESV_IDLE_SPECIAL. A state placed outside those two ends is refused.
bool isKnownServiceState(s32 state) { return state >= ESV_IN_SERVICE && state <= ESV_IDLE_SPECIAL; }

// Writes the four fields in the order parseFeatureState reads them; change both together. A
// running feature with 4500 ms left, period 1000 and income on becomes "1;4500;1000;1".
core::stringc featureStateText(const GActiveFeatureState& f)
{
    core::stringc text;
    text += f.state;
    text += ";";
    text += f.remaining;
    text += ";";
    text += f.incomePeriod;
    text += ";";
    text += static_cast<s32>(f.paysIncome);
    return text;
}

// "state;remaining;period;pays": false (record untouched) unless four
// integers, the state 0 to 2.
bool parseFeatureState(const core::stringc& text, GActiveFeatureState& out)
{
    // The numbers are collected here first, so that out is written only once the whole text has
    // been accepted.
    s32 values[4];
    const char* p = text.c_str();
    for (u32 i = 0; i < 4; ++i) {
        const char* end = p;
        values[i] = strtol10(p, &end);
        // An end that has not moved means no digits were found, as in "1;;0;0", and the record is
        // refused.
        if (end == p)
            return false;
        p = end;
        if (i < 3) {
            if (*p != ';')
                return false;
            ++p;
        }
    }
    // Text after the fourth number is refused too. State 0 is ready, 1 running and 2 recharging,
    // so "3;0;0;0" fails here.
    if (*p != 0 || values[0] < 0 || values[0] > 2)
        return false;
    out.state = values[0];
    // Negative times are raised to 0 rather than refused, and any non-zero last field counts as
    // paying.
    out.remaining = values[1] < 0 ? 0 : values[1];
    out.incomePeriod = values[2] < 0 ? 0 : values[2];
    out.paysIncome = values[3] != 0 ? 1 : 0;
    return true;
}

// The names are stored as text with ';' between them and none at the end, the form splitNames
// takes apart. A name must therefore not contain ';' itself.
core::stringc joinNames(const core::array<NameId>& names)
{
    core::stringc text;
    for (u32 i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += ";";
        text += names[i].getString();
    }
    return text;
}

// Replaces the contents of out. Empty pieces are skipped, so "a;;b" gives two names and an empty
// text gives none.
void splitNames(const core::stringc& text, core::array<NameId>& out)
{
    out.clear();
    s32 start = 0;
    const s32 length = static_cast<s32>(text.size());
    // The loop runs one step past the last character, so that the end of the text closes the last
    // name as a ';' would.
    for (s32 i = 0; i <= length; ++i) {
        if (i == length || text[i] == ';') {
            if (i > start)
                out.push_back(NameId(core::stringc(text.c_str() + start, static_cast<u32>(i - start))));
            start = i + 1;
        }
    }
}

// Returns false and leaves out as it was when the key is absent or its text does not start with a
// number. Callers rely on this to keep their present value as the default.
bool readInt(const Properties& in, const char* key, s32& out)
{
    if (in.findIndex(key) < 0)
        return false;
    const core::stringc text = in.getString(key);
    const char* end = text.c_str();
    const s32 value = strtol10(text.c_str(), &end);
    if (end == text.c_str()) {
        logError(core::stringw(L"Building progress: \"") + core::stringw(key) + L"\" is not a number");
        return false;
    }
    out = value;
    return true;
}

} // namespace

// ---- identity and properties ---------------------------------------------------------

GBuildingNode::GBuildingNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), description(new GBuildingDescription)
{
    interval = UPDATE_INTERVAL_MS;
}

GBuildingNode::~GBuildingNode()
{
    stopStateSound();
    setTimerManager(nullptr);
    // shieldNode is a plain pointer whose reference is given back by hand, unlike the members held
    // in RefPtr.
    if (shieldNode)
        shieldNode->drop();
}

const PropertyTable& GBuildingNode::getClassPropertyTable()
{
    // Built once, on the first call, on top of the ControlNode table. Values are applied through
    // the setters, so loading a property has the same side effects as calling setOwned or
    // setLuckinessType.
    static const PropertyTable table =
        PropertyTable::derivedFrom(ControlNode::getClassPropertyTable())
            .add<&GBuildingNode::setOwned, &GBuildingNode::owned>("IsOwnedByThePlayer", false)
            .add<&GBuildingNode::setLuckinessType, &GBuildingNode::luckinessType>("LuckinessType", 0);
    return table;
}

void GBuildingNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    ControlNode::copyFrom(source, sceneManager);
    // Fields are assigned directly, without setOwned, so copying plays no state. The description,
    // sale and feature records are not copied here, and a source of another node type passes on
    // only its ControlNode part.
    if (GBuildingNode* other = nodeCast<GBuildingNode>(source)) {
        owned = other->owned;
        luckinessType = other->luckinessType;
        levelConfiguration = other->levelConfiguration;
    }
}

// ---- level binding ----------------------------------------------------------------------

void GBuildingNode::setLevelConfiguration(GLevelConfiguration* configuration)
{
    levelConfiguration = RefPtr<GLevelConfiguration>::share(configuration);
    updateNeighbourEffects();
}

void GBuildingNode::setLuckinessType(s32 type)
{
    luckinessType = type;
    // The type can be set before the level and its configuration are bound. The neighbour effects
    // then wait for setLevelConfiguration, which updates them itself.
    if (level && levelConfiguration)
        updateNeighbourEffects();
}

// ---- description and states -----------------------------------------------------------

void GBuildingNode::setDescription(const GBuildingDescription* newDescription, bool restoring, bool claim)
{
    // Refused before anything is changed, so the place keeps its present description.
    if (!newDescription) {
        logError(core::stringw(L"Building place \"") + core::stringw(getName().getString()) +
                 L"\": no building description to install");
        return;
    }
    // The outgoing description is kept because saveProgress writes its name as "OB". The place
    // then works on its own clone, leaving the caller's object alone.
    previousDescription = description;
    description = RefPtr<GBuildingDescription>(newDescription->clone());
    letterTimer = 5000;
    nextJackpotTime = 0;
    // A negative countdown means none is running; update only counts down from zero or above.
    purchaseCountdown = -1;
    const u32 featureCount = description->getActiveFeatures().size();
    if (isSpecialBuildingType(description->getType())) {
        // Looked up only the first time; later descriptions reuse the icon found.
        if (!feature1Icon)
            feature1Icon = findBadge(BuildingContent::Feature1Icon);
        if (feature1Icon)
            feature1Icon->setVisible(true);
    }
    if (!restoring) {
        // A new building starts with one blank record for each feature, and its icons are shown
        // full and ready. Nothing of the former building's features carries over.
        featureStates.clear();
        for (u32 i = 0; i < featureCount; ++i)
            featureStates.push_back(GActiveFeatureState());
        BaseNode* icons[2] = {feature1Icon, feature2Icon};
        for (BaseNode* icon : icons) {
            setFeatureIconProgress(icon, 1.f);
            playNodeState(icon, BuildingContent::Ready);
        }
    } else {
        // Takes back what saveRestoreState copied, so that call has to come before a restoring
        // setDescription.
        uniqUpIncome = savedUniqUpIncome;
        uniqUpRating = savedUniqUpRating;
        uniqUpGuests = savedUniqUpGuests;
        uniqUpgrades = savedUniqUpgrades;
        serviceState = savedServiceState;
        featureStates = savedFeatureStates;
        // The saved records belong to the description restored; a catalogue
        // that changed meanwhile gets as many as it has features.
        while (featureStates.size() > featureCount)
            featureStates.erase(featureStates.size() - 1);
        while (featureStates.size() < featureCount)
            featureStates.push_back(GActiveFeatureState());
        const core::array<GActiveFeatureDescription>& features = description->getActiveFeatures();
        for (u32 i = 0; i < featureStates.size(); ++i) {
            GActiveFeatureState& f = featureStates[i];
            // Only a feature that was running when the copy was made is converted; ready and
            // recharging ones come back as saved.
            if (f.state != 1)
                continue;
            f.paysIncome = 0;
            f.incomePeriod = 0;
            const s32 duration = features[i].durationTime;
            // The recharge still to do equals the part of the run used; a
            // run without a positive length leaves none.
            f32 used = 0.f;
            // With a duration of 8000 and 2000 left, used is 0.75; a rechargeTime of 20000 then
            // leaves 15000 ms of recharge. The casts matter, since whole-number division would
            // give 0 for a run partly used.
            if (duration > 0)
                used = 1.f - static_cast<f32>(f.remaining) / static_cast<f32>(duration);
            f.state = 2;
            f.remaining = duration > 0 ? truncateToS32(static_cast<f64>(used) * features[i].rechargeTime) : 0;
            // A saved remaining time longer than the duration makes used negative, and the
            // recharge is then raised to 0.
            if (f.remaining < 0)
                f.remaining = 0;
            stopRunningFeatureStates(static_cast<s32>(i));
            stopStateSound();
            playNodeState(i == 0 ? feature1Icon : feature2Icon, BuildingContent::Recharging);
        }
    }
    // The type can override the service state: special buildings idle in their own state, and
    // decorations the player does not own may start dirty. In other cases the state already held,
    // restored or not, stays.
    const s32 type = description->getType();
    if (isSpecialBuildingType(type))
        setServiceState(ESV_IDLE_SPECIAL);
    else if (type == EBT_DECORATION && !owned && levelConfiguration && levelConfiguration->isNotOwnedDecorationsDirty())
        setServiceState(ESV_DIRTY);
    showLevel(-1, false);
    refreshSmileIcon();
    refreshRatingText();
    if (claim)
        claimServedNeighbours();
}

void GBuildingNode::setState(s32 newState, IBuildingTask* newTask)
{
    // An unknown state is logged and dropped before the task or features are touched.
    if (!isKnownState(newState)) {
        logError(core::stringw(L"Building place \"") + core::stringw(getName().getString()) +
                 L"\": unknown building state " + core::stringw(newState));
        return;
    }
    // Features still running are stopped before the building goes; ready and recharging ones need
    // no stopping.
    if (newState == EBS_DEMOLITION) {
        for (u32 i = 0; i < featureStates.size(); ++i)
            if (featureStates[i].state == 1)
                stopRunningFeatureStates(static_cast<s32>(i));
    }
    // newTask may be null. getTaskProgress then reports 0 for as long as the state is not idle.
    task = newTask;
    state = newState;
    showLevel(-1, false);
    refreshSmileIcon();
    refreshRatingText();
    layoutFeatureIcons();
}

bool GBuildingNode::setServiceState(s32 newServiceState)
{
    // A place that cannot break refuses quietly, with its old state and icon intact. The tests
    // come before the icon is removed for that reason.
    if (newServiceState == ESV_BROKEN && !canBeBroken)
        return false;
    if (!isKnownServiceState(newServiceState)) {
        logError(core::stringw(L"Building place \"") + core::stringw(getName().getString()) +
                 L"\": unknown service state " + core::stringw(newServiceState));
        return false;
    }
    // The icon fades in and out on its own animator as well as its
    // children's: it is a template's root, whose own state setState leaves
    // alone.
    if (serviceIcon) {
        serviceIcon->playStateAnimator(BuildingContent::Disappear, nullptr, NameId());
        playNodeState(serviceIcon, BuildingContent::Disappear);
        // The pointer is let go while the old icon is still fading, so a new icon can appear at
        // once. Setting the same state again also replaces the icon.
        serviceIcon = nullptr;
    }
    serviceState = newServiceState;
    if (newServiceState == ESV_BROKEN || newServiceState == ESV_DIRTY) {
        SceneManager* manager = getSceneManager();
        TemplateCollectionNode* templates = manager ? manager->getTemplateCollection() : nullptr;
        const NameId iconName = newServiceState == ESV_BROKEN ? BuildingContent::RepairIcon : BuildingContent::DirtyIcon;
        // Without a scene manager, collection or template there is no icon, but the service state
        // has already changed and the call still returns true.
        if (BaseNode* icon = templates ? templates->getTemplate(iconName) : nullptr) {
            // The template is cloned under this node, so animating and showing the icon leaves the
            // shared template as it was.
            serviceIcon = icon->clone(this, nullptr);
            serviceIcon->setVisible(true);
            serviceIcon->playStateAnimator(BuildingContent::Appear, nullptr, NameId());
            playNodeState(serviceIcon, BuildingContent::Appear);
        }
        if (newServiceState == ESV_BROKEN)
            refreshFeatureText();
    }
    return true;
}

// Copies the live values into the saved set, which setDescription reads when restoring. Each call
// overwrites the earlier copy, and saveProgress stores both sets.
void GBuildingNode::saveRestoreState()
{
    savedUniqUpIncome = uniqUpIncome;
    savedUniqUpRating = uniqUpRating;
    savedUniqUpGuests = uniqUpGuests;
    savedUniqUpgrades = uniqUpgrades;
    savedServiceState = serviceState;
    savedFeatureStates = featureStates;
}

f32 GBuildingNode::getTaskProgress() const
{
    // An idle place counts as finished, 1. A busy one without a task counts as not begun, 0.
    if (state == EBS_IDLE)
        return 1.f;
    return task ? task->getProgress() : 0.f;
}

void GBuildingNode::cancelTask()
{
    if (task)
        task->cancel();
}

// Clears what the owner had gained here, takes the place off sale and puts it back in service. It
// does not change owned itself, nor the saved copies of the upgrade sums.
void GBuildingNode::clearOwnerState()
{
    uniqUpIncome = 0;
    uniqUpRating = 0;
    uniqUpGuests = 0;
    uniqUpgrades.clear();
    setOnSale(false, 0, 1.f, true);
    restartSaleTimer();
    setServiceState(ESV_IN_SERVICE);
    notifyChanged();
}

bool GBuildingNode::isEmptyIdlePlot() const
{
    // Level 0 stands for a plot with no building on it; a plot under construction is not idle and
    // so does not count.
    return description && description->getLevel() == 0 && state == EBS_IDLE;
}

bool GBuildingNode::isWorking() const
{
    // All of these must hold at once. A building that is on sale, broken, dirty, being built or in
    // the special idle state is not working.
    return isVisible() && description && description->getLevel() > 0 && owned && !onSale &&
           serviceState == ESV_IN_SERVICE && state == EBS_IDLE;
}

// ---- ownership and sale ----------------------------------------------------------------

void GBuildingNode::setOwned(bool value)
{
    owned = value;
    // The qualified call is needed because setState in this class takes a building state; the one
    // wanted here plays a named node state.
    ControlNode::setState(value ? BuildingContent::Owned : BuildingContent::NotOwned);
    showLevel(-1, false);
    layoutFeatureIcons();
}

// endMode tells how a sale ended when value is false: 1 plays the lost sign, 2 the won sign, and
// other values just hide it. priceDivisor matters only for a won sale.
void GBuildingNode::setOnSale(bool value, s32 endMode, f32 priceDivisor, bool playSoundCue)
{
    onSale = value;
    if (forSaleNode) {
        NameId wanted;
        if (value)
            wanted = BuildingContent::Show;
        else if (endMode == 1)
            wanted = BuildingContent::Lose;
        else if (endMode == 2)
            wanted = BuildingContent::Win;
        else
            wanted = BuildingContent::Hide;
        // Lose and Win play even when they were the last state shown, so two sales in a row with
        // the same ending both animate. Show and Hide play only on a change.
        const bool repeatable = wanted == BuildingContent::Lose || wanted == BuildingContent::Win;
        // A sign never shown starts hidden in its template: hiding it again
        // would fade it in and out (and hold it in sight while the level's
        // animations wait, under the goals window at the start).
        const bool neverShown = forSaleState.getId() == -1;
        if (repeatable || (wanted != forSaleState && !(neverShown && wanted == BuildingContent::Hide)))
            playNodeState(forSaleNode, wanted);
        // Recorded even when nothing was played, so a first Hide on an unshown sign ends its
        // never-shown status.
        forSaleState = wanted;
        if (endMode == 2 && !value) {
            // The price counts down to what the player got; a plain text
            // shows that at once.
            const f32 divisor = priceDivisor != 0.f ? priceDivisor : 1.f;
            const f32 price = roundHalfUp(getPrice());
            const f32 got = roundHalfUp(getPrice() / divisor);
            if (GCounterTextNode* counter = nodeCast<GCounterTextNode>(priceText)) {
                // Counting is stopped while the two ends are set, then started, so the counter
                // does not run between an old end and a new one.
                counter->setStartCounting(false);
                counter->setStartValue(truncateToS32(static_cast<f64>(price)));
                counter->setEndValue(truncateToS32(static_cast<f64>(got)));
                counter->setStartCounting(true);
            } else if (TextNode* text = nodeCast<TextNode>(priceText)) {
                text->setText(formatMoney(got));
            }
        }
        // The dial is hidden on every call; the branch for a place the player does not own shows
        // it again when a sale starts.
        if (BaseNode* progress = forSaleNode->findChild(BuildingContent::Progress))
            progress->setVisible(false);
    }
    if (!value && saleDiscount)
        saleDiscount->setVisible(false);
    if (value && endMode != 2)
        refreshPriceText();
    // Without a configuration there are no ranges to draw from, so the timer and its length stay
    // as they were.
    if (value && levelConfiguration) {
        if (playSoundCue)
            playSound(SoundCues::ForSale);
        // For an owned place the time is the wait until a buyer calls. For others it is how long
        // the offer stays open, which the dial on the sign shows from 0.
        if (owned) {
            saleTime = drawTime(levelConfiguration->getBuyRequestTimeRange());
        } else {
            saleTime = drawTime(levelConfiguration->getSellTimeRange());
            if (BaseNode* progress = forSaleNode ? forSaleNode->findChild(BuildingContent::Progress) : nullptr) {
                setProgressArc(progress, 0.f);
                progress->setVisible(true);
                playNodeState(progress, BuildingContent::Normal);
            }
        }
        saleTimer = 0;
        setBuyRequest(false);
    }
}

// Starts a new wait for a buyer whether or not the place is on sale, and drops a pending request.
// It does not touch onSale.
void GBuildingNode::restartSaleTimer()
{
    if (levelConfiguration)
        saleTime = drawTime(levelConfiguration->getBuyRequestTimeRange());
    saleTimer = 0;
    setBuyRequest(false);
    refreshPriceText();
    notifyChanged();
}

void GBuildingNode::setBuyRequest(bool value)
{
    buyRequest = value;
    if (phoneIcon)
        phoneIcon->setVisible(value);
    // Withdrawing a request only hides the phone; the sound, animation and dial belong to a new
    // one.
    if (!value)
        return;
    playSound(SoundCues::BuyRequest);
    playNodeState(phoneIcon, BuildingContent::Active);
    if (BaseNode* progress = phoneIcon ? phoneIcon->findChild(BuildingContent::Progress) : nullptr) {
        setProgressArc(progress, 0.f);
        progress->setVisible(true);
        playNodeState(progress, BuildingContent::Normal);
    }
}

void GBuildingNode::notifyChanged()
{
    // Changes are announced only while this node has the focus and has a parent to route to.
    if (!isFocused() || !getParent())
        return;
    // The RefPtr holds the event for the length of the routing and releases it on return.
    RefPtr<CEvent> changed(new GBuildingChangedEvent(this, this));
    routeToParent(GAME_EVENT_PHASE, changed.get());
}

f32 GBuildingNode::getSaleProgress() const
{
    // A length of zero or less counts as run out, which also avoids dividing by zero.
    if (saleTime <= 0)
        return 1.f;
    // Both sides are converted first, as whole-number division would stay at 0 until the end: 1500
    // of 6000 gives 0.25.
    return static_cast<f32>(saleTimer) / static_cast<f32>(saleTime);
}

void GBuildingNode::runSaleTimer(s32 elapsedMs)
{
    saleTimer = addSaturated(saleTimer, elapsedMs);
    // The test is strict: at exactly saleTime the dial stands full, and the timer ends on the next
    // tick that adds time.
    if (saleTimer > saleTime) {
        saleTimer = 0;
        // The timer also runs off sale, where it just starts over.
        if (!onSale)
            return;
        if (owned) {
            if (!levelConfiguration)
                return;
            // An owned place on sale alternates between waiting for a call and holding an open
            // offer. Here the offer ran out unanswered, so a new wait is drawn.
            if (buyRequest) {
                saleTime = drawTime(levelConfiguration->getBuyRequestTimeRange());
                setBuyRequest(false);
            } else {
                // The new offer's factor is drawn before refreshPriceText below, so the price is
                // refreshed with the factor already in place.
                offerFactor = drawFloat(levelConfiguration->getBuyRequestPriceMultiplierRange());
                saleTime = drawTime(levelConfiguration->getBuyRequestWaitingRange());
                setBuyRequest(true);
            }
            refreshPriceText();
            notifyChanged();
        } else {
            // An offer on a place the player does not own closes when its time is up; endMode 0
            // hides the sign without a win or loss.
            setOnSale(false, 0, 1.f, true);
            notifyChanged();
        }
        return;
    }
    if (!onSale)
        return;
    // The dial belongs to the phone while a buyer waits, or to the sign of a place not owned. An
    // owned place between calls has no dial to move.
    BaseNode* dialOwner = owned ? (buyRequest ? phoneIcon : nullptr) : forSaleNode;
    if (BaseNode* progress = dialOwner ? dialOwner->findChild(BuildingContent::Progress) : nullptr)
        setProgressArc(progress, getSaleProgress());
}

// ---- the tick ---------------------------------------------------------------------------------

bool GBuildingNode::update(u32 elapsedMs)
{
    // Returning before the timers are touched means none of them advances while the level is
    // paused.
    if (level && level->isPaused())
        return true;
    // Clamped before the cast: a larger unsigned value could turn negative and run the timers
    // backwards.
    const s32 elapsed = elapsedMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<s32>(elapsedMs);
    if (feature1Icon && description && isSpecialBuildingType(description->getType()))
        feature1Icon->setPosition(core::vector3df(featureIconAnchors[0], featureIconAnchors[1], featureIconAnchors[2]));
    letterTimer = addSaturated(letterTimer, elapsed);
    serviceTimer = addSaturated(serviceTimer, elapsed);
    // The countdown may step past zero, as 5 - 16 = -11 does, and then stays there, since only
    // values from zero up are reduced.
    if (purchaseCountdown >= 0)
        purchaseCountdown -= elapsed;
    runSaleTimer(elapsed);
    updateFeatures(elapsed);
    runJackpotLetters();
    return true;
}

// ---- saved progress -----------------------------------------------------------------------

void GBuildingNode::saveProgress(Properties& out) const
{
    out.addString("B", description ? description->getName().getString() : core::stringc());
    // The place's first description follows the empty one it was made
    // with, which is no building of the catalogue.
    if (previousDescription && previousDescription->getName() != NameId())
        out.addString("OB", previousDescription->getName().getString());
    out.addString("Own", owned ? "1" : "0");
    // A pending request implies mode 2 and wins over plain onSale. The times are written only with
    // a mode, and loadProgress reads them only when it finds one.
    if (onSale || buyRequest) {
        out.addString("SaleMode", buyRequest ? "2" : "1");
        out.addInt("SaleTime", saleTime);
        out.addInt("SaleTimer", saleTimer);
    }
    // The save has room for two features. These keys must match the ones in loadProgress, and so
    // must the saved copies' keys, marked with a leading O.
    const char* featureKeys[2] = {"AF1", "AF2"};
    const char* savedFeatureKeys[2] = {"OAF1", "OAF2"};
    for (u32 i = 0; i < 2; ++i) {
        if (i < featureStates.size())
            out.addString(featureKeys[i], featureStateText(featureStates[i]));
        if (i < savedFeatureStates.size())
            out.addString(savedFeatureKeys[i], featureStateText(savedFeatureStates[i]));
    }
    // Idle is not written, so a missing "St" leaves the loading node's state as it is. The same
    // goes for ESV_IN_SERVICE and zero sums below.
    if (state != EBS_IDLE) {
        out.addInt("St", state);
        if (task) {
            out.addString("StTask", task->getTaskClassName());
            out.addString("StTaskStr", task->getSavedString());
        }
    }
    if (serviceState != ESV_IN_SERVICE)
        out.addInt("SrvSt", serviceState);
    if (savedServiceState != ESV_IN_SERVICE)
        out.addInt("OSrvSt", savedServiceState);
    // All three sums and the names, and their restore copies: a resumed
    // level keeps every bonus and cannot sell the same upgrade twice.
    if (uniqUpIncome != 0)
        out.addInt("UniqUpIncome", uniqUpIncome);
    if (uniqUpRating != 0)
        out.addInt("UniqUpRating", uniqUpRating);
    if (uniqUpGuests != 0)
        out.addInt("UniqUpGuests", uniqUpGuests);
    if (!uniqUpgrades.empty())
        out.addString("UniqUpgrades", joinNames(uniqUpgrades));
    if (savedUniqUpIncome != 0)
        out.addInt("OUniqUpIncome", savedUniqUpIncome);
    if (savedUniqUpRating != 0)
        out.addInt("OUniqUpRating", savedUniqUpRating);
    if (savedUniqUpGuests != 0)
        out.addInt("OUniqUpGuests", savedUniqUpGuests);
    if (!savedUniqUpgrades.empty())
        out.addString("OUniqUpgrades", joinNames(savedUniqUpgrades));
    out.addString("CanBeBroken", canBeBroken ? "1" : "0");
}

void GBuildingNode::loadProgress(const Properties& in, const GBuildingsConfiguration& catalogue)
{
    const core::stringw place(getName().getString());
    // An unknown name is logged and gives null; the callers then keep the description they have.
    auto findDescription = [&](const char* key) -> GBuildingDescription* {
        const core::stringc name = in.getString(key);
        GBuildingDescription* found = catalogue.findBuilding(NameId(name));
        if (!found)
            logError(L"Building place \"" + place + L"\": unknown building \"" + core::stringw(name) + L"\" in \"" +
                     core::stringw(key) + L"\"");
        return found;
    };
    if (in.findIndex("OB") >= 0) {
        if (GBuildingDescription* old = findDescription("OB"))
            previousDescription = RefPtr<GBuildingDescription>(old->clone());
    }
    if (in.findIndex("B") >= 0) {
        if (GBuildingDescription* current = findDescription("B")) {
            // The place gets its own clone and one blank record per feature. This has to come
            // before the feature loop below, which checks each record against the size of
            // featureStates.
            description = RefPtr<GBuildingDescription>(current->clone());
            featureStates.clear();
            for (u32 i = 0; i < description->getActiveFeatures().size(); ++i)
                featureStates.push_back(GActiveFeatureState());
        }
    }
    s32 value = 0;
    // Assigned directly rather than through setOwned, so loading does not play the ownership state
    // for each value read.
    if (readInt(in, "Own", value))
        owned = value != 0;
    if (readInt(in, "CanBeBroken", value))
        canBeBroken = value != 0;
    s32 mode = 0;
    if (readInt(in, "SaleMode", mode)) {
        // An unknown mode is logged and leaves the place off sale with no request, though its
        // times are still read.
        onSale = mode == 1 || mode == 2;
        buyRequest = mode == 2;
        if (mode != 1 && mode != 2)
            logError(L"Building place \"" + place + L"\": unknown sale mode " + core::stringw(mode));
        if (readInt(in, "SaleTime", value))
            saleTime = value < 0 ? 0 : value;
        if (readInt(in, "SaleTimer", value))
            saleTimer = value < 0 ? 0 : value;
    }
    if (readInt(in, "St", value)) {
        if (isKnownState(value))
            state = value;
        else
            logError(L"Building place \"" + place + L"\": unknown building state " + core::stringw(value));
    }
    if (readInt(in, "SrvSt", value)) {
        if (isKnownServiceState(value))
            serviceState = value;
        else
            logError(L"Building place \"" + place + L"\": unknown service state " + core::stringw(value));
    }
    // Unlike "SrvSt", an unknown value here is passed over without a log entry.
    if (readInt(in, "OSrvSt", value) && isKnownServiceState(value))
        savedServiceState = value;
    // A missing or unreadable sum keeps its present value, since readInt then leaves its target
    // alone.
    readInt(in, "UniqUpIncome", uniqUpIncome);
    readInt(in, "UniqUpRating", uniqUpRating);
    readInt(in, "UniqUpGuests", uniqUpGuests);
    if (in.findIndex("UniqUpgrades") >= 0)
        splitNames(in.getString("UniqUpgrades"), uniqUpgrades);
    readInt(in, "OUniqUpIncome", savedUniqUpIncome);
    readInt(in, "OUniqUpRating", savedUniqUpRating);
    readInt(in, "OUniqUpGuests", savedUniqUpGuests);
    if (in.findIndex("OUniqUpgrades") >= 0)
        splitNames(in.getString("OUniqUpgrades"), savedUniqUpgrades);

    const char* featureKeys[2] = {"AF1", "AF2"};
    const char* savedFeatureKeys[2] = {"OAF1", "OAF2"};
    savedFeatureStates.clear();
    for (u32 i = 0; i < 2; ++i) {
        if (in.findIndex(savedFeatureKeys[i]) >= 0) {
            GActiveFeatureState saved;
            if (!parseFeatureState(in.getString(savedFeatureKeys[i]), saved))
                logError(L"Building place \"" + place + L"\": bad feature record \"" +
                         core::stringw(savedFeatureKeys[i]) + L"\"");
            // A bad record is logged but still adds a blank one, so with "OAF1" damaged "OAF2"
            // still lands at index 1.
            savedFeatureStates.push_back(saved);
        }
        if (in.findIndex(featureKeys[i]) < 0)
            continue;
        GActiveFeatureState loaded;
        if (!parseFeatureState(in.getString(featureKeys[i]), loaded)) {
            logError(L"Building place \"" + place + L"\": bad feature record \"" + core::stringw(featureKeys[i]) +
                     L"\"");
            // A bad live record leaves the blank one made with the description, so that feature
            // comes back ready.
            continue;
        }
        if (i >= featureStates.size()) {
            logError(L"Building place \"" + place + L"\": a feature record for a feature its building lacks");
            continue;
        }
        // A running feature starts again so that its states play, then
        // takes its saved values.
        if (loaded.state == 1) {
            featureStates[i].state = 0;
            activateFeature(static_cast<s32>(i));
        }
        // Written after activateFeature so that the saved remaining time and income settings
        // replace whatever the start put there.
        featureStates[i] = loaded;
    }
    // The display is refreshed once, at the end, when the description, ownership, states and
    // features have all been read.
    showLevel(-1, false);
    refreshSmileIcon();
    refreshRatingText();
}

} // namespace game
