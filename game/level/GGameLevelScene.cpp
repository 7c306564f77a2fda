// GGameLevelScene: set-up, the tick, the recomputation and completion, the
// actions, the events it handles, the money letters and the saved progress.

#include "game/level/GGameLevelScene.h"

#include "game/level/BuildingContentNames.h"
#include "game/level/LevelSceneContentNames.h"
#include "game/meta/GLevelUpgradeState.h"
#include "game/nodes/GPathMovableNode.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/simulation/GLevelConfiguration.h"
#include "game/simulation/GLevelGoals.h"
#include "game/simulation/GLevelModifiers.h"
#include "game/simulation/GLevelPaths.h"
#include "game/simulation/GLevelRequests.h"
#include "game/simulation/GNumberFormat.h"

#include "engine/audio/SoundManager.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyData.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "engine/resources/AtlasTexture.h"
#include "engine/resources/ContentManager.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace game {

namespace {

// Counts a running delivery (left 0 or more) down by step; true when it
// arrives, and then it no longer runs (left -1).
bool deliveryArrives(f32& left, f32 step)
{
    // A negative left means that no delivery is under way. With left 10 and step 16 the count
    // falls to -6, becomes -1 and the delivery arrives. With left 16 and step 16 it stops at
    // exactly 0, which still counts as running, so the arrival comes with the next step.
    if (left < 0.f)
        return false;
    left -= step;
    if (left >= 0.f)
        return false;
    left = -1.f;
    return true;
}

// Worker counts from a damaged save may stand near the limit: sums stop
// there (or at 0) instead of wrapping.
s32 addedCount(s32 count, s32 more)
{
    // The sum is taken in 64 bits before it is clamped: 2147483647 + 1 gives 2147483648 there and
    // is cut back to 2147483647, where a 32-bit signed sum would overflow.
    return s32(core::clamp<s64>(s64(count) + more, 0, 0x7fffffff));
}

// Used for the events posted by postEvent() as well as for the stats events routed directly by the
// broken and dirty handlers, so both kinds reach the parent under the same phase.
constexpr u32 GamePhase = 3;
// Seconds, the unit of timeOfDay; dayLengthSeconds() falls back to it.
constexpr s32 DefaultDayLength = 60;

namespace Content = LevelSceneContent;
namespace Cues = LevelSceneContent;
// The catalogue entry of this name stands for an empty place: setLevelConfiguration() falls back
// to it for places without a usable building, and destroyBuilding() and readBuildings() put a
// demolished place back to it.
const NameId BuildingPlaceName("BuildingPlace");
const NameId OffState("Off");
const NameId FeatureNodeName("FeatureNode");
const NameId StartState("Start");
const NameId TruckStationName("TruckStation");
const NameId SmokeName("Smoke");
const NameId NoEffectState("NoEffect");
const NameId DisableBrokenEffect("DisableBroken");
const NameId InstantUpgradeEffect("InstantUpgrade");
const NameId AllForSaleEffect("AllForSale");
const NameId InstantMaterialsEffect("InstantMaterialsDelivery");
const NameId DisableBrokenShow("DisableBrokenShow");
const NameId InstantUpgradeShow("InstantUpgradeShow");

RandomGenerator* random() { return EngineServices::getInstance()->getRandomGenerator(); }

// Without a generator the result is 0, so a draw of the form nextFast() % size picks the first
// candidate. The callers test that the list is not empty first, because a remainder by 0 is
// undefined.
u32 nextFast()
{
    RandomGenerator* r = random();
    return r ? r->nextFast() : 0u;
}

core::stringw wide(NameId name) { return core::stringw(name.getString()); }

// The buffer holds the longest finite f32: "%f" writes up to 39 digits before the point, the
// point, six decimals and a sign, 47 characters in all.
core::stringw floatText(f32 value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return core::stringw(buffer);
}

core::stringw intText(s32 value) { return core::stringw(core::stringc(value)); }

// A finite value of the attribute, or the fallback.
f32 floatAttribute(XmlReader* reader, const wchar_t* name, f32 fallback)
{
    // A NaN or an infinity must not get into the stores: it would spread through every later sum,
    // and a NaN makes each price comparison false.
    const f32 value = reader->getAttributeValueAsFloat(core::stringw(name), fallback);
    return std::isfinite(value) ? value : fallback;
}

void setTextOf(BaseNode* node, const core::stringw& text)
{
    // A node of another type is left alone, so a template whose text child is built differently
    // costs the text but nothing else.
    if (TextNode* t = nodeCast<TextNode>(node))
        t->setText(text);
}

// Values of an element's attributes as the building's saved entries.
void readAttributes(XmlReader* reader, Properties& out)
{
    // The reverse of what saveProgress() does with a place's entries: there each entry becomes an
    // attribute, here each attribute becomes a string entry again under its own name.
    for (u32 i = 0; i < reader->getAttributeCount(); ++i)
        out.addString(core::stringc(reader->getAttributeName(i)), core::stringc(reader->getAttributeValue(i)));
}

// The section readers run until this is true for their own name. An empty element brings no
// closing tag, which is why loadProgress() passes over empty sections before it calls a reader
// that would wait for one.
bool isEnd(XmlReader* reader, const wchar_t* name)
{
    return reader->getNodeType() == XmlNodeType::ElementEnd && reader->getNodeName() == name;
}

} // namespace

// ---- identity -----------------------------------------------------------------------

GGameLevelScene::GGameLevelScene(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = UPDATE_INTERVAL_MS;
    // The bit is added to the mask instead of replacing it, so that whatever the base constructor
    // has set stays in force.
    eventMask |= EEC_GAME;
}

GGameLevelScene::~GGameLevelScene()
{
    // The tick is unhooked before anything is torn down, so that update() cannot run on a level
    // whose lists are half cleared.
    IUpdatable::setTimerManager(nullptr);
    // The tasks go first: they let their vehicles go through the level.
    tasks.clear();
    // The requests belong to the configuration, which is shared and may outlive this level. They
    // were started with a pointer to the level and have to stop before that pointer goes stale.
    if (configuration && configuration->getRandomEvents()) {
        GLevelRequests* requests = configuration->getRandomEvents();
        for (u32 i = 0; i < requests->getCount(); ++i)
            requests->get(i)->stop();
    }
    if (buildingsLayer)
        buildingsLayer->removePostHandler(this);
    // Places are reference counted and may outlive the level as well. Only those that still point
    // here are cleared; a place that meanwhile belongs to another level keeps its link.
    for (u32 i = 0; i < places.size(); ++i)
        if (places[i]->getLevel() == this)
            places[i]->setLevel(nullptr);
    // The cars hold the traffic; it must not reach the level once it is gone.
    for (u32 i = 0; i < movingCars.size(); ++i)
        if (movingCars[i]->getCarSpawner() == traffic.get())
            movingCars[i]->setCarSpawner(nullptr, false);
    movingCars.clear();
    // Detaching comes before the reference is given up, because someone else may still hold the
    // traffic object; after detach() it no longer works for this level even if it lives on.
    if (traffic)
        traffic->detach();
    traffic.reset();
    if (soundManager)
        soundManager->stopGroup(2);
}

void GGameLevelScene::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    // Of the level's own fields only the configuration comes across, and it is shared, not cloned:
    // the copy sees the same modifiers, goals and requests. Places, stores, tasks and history are
    // not taken over, so the copy has to be set up through the usual calls.
    SceneNode::copyFrom(source, sceneManager);
    if (GGameLevelScene* other = nodeCast<GGameLevelScene>(source))
        configuration = other->configuration;
}

const EventMap& GGameLevelScene::getEventMap()
{
    // Built on the first call and kept for all levels. It starts from the map of SceneNode, so the
    // handlers of the base stay in place; a new handler of this class has to be listed here to be
    // called.
    static const EventMap map = EventMap::derivedFrom(SceneNode::getEventMap())
                                    .on<&GGameLevelScene::onActivated>()
                                    .on<&GGameLevelScene::onNodePressedPreview>()
                                    .on<&GGameLevelScene::onNodePressed>()
                                    .on<&GGameLevelScene::onNodeHovered>()
                                    .on<&GGameLevelScene::onNodeUnhovered>()
                                    .on<&GGameLevelScene::onNodeFocused>()
                                    .on<&GGameLevelScene::onNodeUnfocused>()
                                    .on<&GGameLevelScene::onBuildingCompleted>()
                                    .on<&GGameLevelScene::onRepairFinished>()
                                    .on<&GGameLevelScene::onCleaningFinished>()
                                    .on<&GGameLevelScene::onFeatureRecharged>()
                                    .on<&GGameLevelScene::onFeatureIncome>()
                                    .on<&GGameLevelScene::onFeatureFinished>()
                                    .on<&GGameLevelScene::onDestroyFinished>()
                                    .on<&GGameLevelScene::onTaskEnded>()
                                    .on<&GGameLevelScene::onSellRequest>()
                                    .on<&GGameLevelScene::onBrokenRequest>()
                                    .on<&GGameLevelScene::onDirtyRequest>()
                                    .on<&GGameLevelScene::onSteakHouseRequest>()
                                    .on<&GGameLevelScene::onMoneyLetterRequest>()
                                    .on<&GGameLevelScene::onPauseRequest>()
                                    .on<&GGameLevelScene::onBuildingExistsQuery>()
                                    .on<&GGameLevelScene::onWeatherRequest>()
                                    .on<&GGameLevelScene::onUniqUpgradeCompleted>();
    return map;
}

// ---- set-up ---------------------------------------------------------------------------

void GGameLevelScene::onLoaded()
{
    SceneNode::onLoaded();
    // A second load would otherwise leave the level registered with the old buildings layer, or
    // registered twice with the same one.
    if (buildingsLayer)
        buildingsLayer->removePostHandler(this);
    buildingsLayer = nodeCast<ControlNode>(findChild(Content::Buildings, 1));
    places.clear();
    // The list of places is new, so what the last recomputation recorded no longer matches it; the
    // next one has to compute every place.
    recorded = false;
    // The area grows from this one point, so it contains the point whatever the places are.
    // Without places it becomes 512, 359, 512, 419 after the margin of 30 above and below. One
    // place at 400, 300 gives left 400, top 270, right 535 and bottom 419, since 300 + 60 does not
    // reach beyond 389.
    s32 left = 512, top = 389, right = 512, bottom = 389;
    if (buildingsLayer) {
        buildingsLayer->addPostHandler(this);
        const auto& children = buildingsLayer->getChildren();
        for (u32 i = 0; i < children.size(); ++i) {
            GBuildingNode* place = nodeCast<GBuildingNode>(children[i]);
            if (!place)
                continue;
            places.push_back(RefPtr<GBuildingNode>::share(place));
            const core::vector3df p = place->getPosition();
            // A place far off (or at no number at all) in a damaged file
            // stretches the area to the s32 limits, never past them.
            const s32 x = truncateToS32(p.X), y = truncateToS32(p.Y);
            left = core::min_(left, x);
            top = core::min_(top, y);
            right = core::max_(right, truncateToS32(p.X + 135.f));
            bottom = core::max_(bottom, truncateToS32(p.Y + 60.f));
        }
    }
    placesArea[0] = left;
    // Top and bottom may already stand at the s32 limits, so the margin is applied in 64 bits and
    // the result is clamped before it is narrowed.
    placesArea[1] = s32(core::max_<s64>(s64(top) - 30, s64(-0x7fffffff - 1)));
    placesArea[2] = right;
    placesArea[3] = s32(core::min_<s64>(s64(bottom) + 30, s64(0x7fffffff)));
    cargoLayer = findChild(Content::CargosNode, 1);
    if (BaseNode* pedestrians = findChild(Content::Pedestrians, 1))
        pedestrians->setVisible(false);
}

void GGameLevelScene::setBuildingsConfiguration(GBuildingsConfiguration* newCatalogue)
{
    // Has to be called before setLevelConfiguration(), which looks up the description of each
    // place here; without a catalogue the places get none from it.
    catalogue = RefPtr<GBuildingsConfiguration>::share(newCatalogue);
}

void GGameLevelScene::setLevelConfiguration(GLevelConfiguration* newConfiguration)
{
    // Expects onLoaded() to have filled the places. It sets the stores to their starting values,
    // gives each place its description, lets the places claim their neighbours, marks the covered
    // places and starts requests and goals. A loaded game is read after this call, since it
    // overwrites the same fields.
    configuration = RefPtr<GLevelConfiguration>::share(newConfiguration);
    if (!configuration)
        return;
    timeOfDay = 0.f;
    money = configuration->getInitMoney();
    rating = configuration->getInitRating();
    materials = configuration->getInitMaterials();
    // Both counters start equal: hiredWorkers is the whole staff, freeWorkers the part not busy
    // with a task. A negative starting number is read as 0.
    freeWorkers = hiredWorkers = core::max_(0, configuration->getInitWorkers());
    const GBuildingDescription* empty = catalogue ? catalogue->findBuilding(BuildingPlaceName) : nullptr;
    for (u32 i = 0; i < places.size(); ++i) {
        GBuildingNode* place = places[i].get();
        place->setLevel(this);
        place->setPlaceIndex(static_cast<s32>(i));
        place->setLevelConfiguration(configuration.get());
        if (!catalogue)
            continue;
        // The template name decides what stands on a place. No name at all means a hidden,
        // disabled empty place; a hidden place with a name also becomes an empty place, whatever
        // the name says; a visible but disabled one is enabled and keeps its building.
        NameId name = place->getTemplateName();
        if (name == NameId()) {
            place->setVisible(false);
            place->setEnabled(false);
            name = BuildingPlaceName;
        } else if (!place->isVisible()) {
            place->setEnabled(false);
            name = BuildingPlaceName;
        } else if (!place->isEnabled()) {
            place->setEnabled(true);
        }
        // A name that the catalogue does not know turns the place into a hidden empty one instead
        // of leaving it without a description. If the catalogue lacks the empty place too, no
        // description is set here.
        const GBuildingDescription* description = catalogue->findBuilding(name);
        if (!description) {
            description = empty;
            place->setEnabled(false);
            place->setVisible(false);
        }
        if (description)
            place->setDescription(description, false, false);
    }
    hasOccupyingBuilding = false;
    occupyingBuilding = nullptr;
    // A second pass, because claiming concerns the neighbours: by now each place has its own
    // description, whatever its position in the list. If several places have a type above 3, the
    // last one is kept as the occupying building.
    for (u32 i = 0; i < places.size(); ++i) {
        places[i]->claimServedNeighbours();
        const GBuildingDescription* d = places[i]->getDescription();
        if (d && d->getType() > 3) {
            hasOccupyingBuilding = true;
            occupyingBuilding = places[i].get();
        }
    }
    coveredPlaces.clear();
    if (occupyingBuilding && occupyingBuilding->getDescription()) {
        // Places lie in rows of six: the index modulo 6 is the column, the index divided by 6 the
        // row. For an occupier at 8 (column 2, row 1) the point 1, 0 covers column 3 of row 1,
        // which is place 9. A point 4, 0 would ask for column 6, which no index has, so a cover
        // never runs over into the next row.
        const s32 k = occupyingBuilding->getPlaceIndex();
        const auto& points = occupyingBuilding->getDescription()->getOccupiedPoints();
        for (u32 p = 0; p < points.size(); ++p)
            for (u32 i = 0; i < places.size(); ++i) {
                const s32 index = places[i]->getPlaceIndex();
                if (index % 6 == k % 6 + static_cast<s32>(points[p].X) && index / 6 == k / 6 + static_cast<s32>(points[p].Y)) {
                    places[i]->setCoveredByOccupier(true);
                    coveredPlaces.push_back(places[i].get());
                }
            }
    }
    // Does nothing yet if the scene has no manager; onActivated() tries again when the level is
    // entered.
    startRequests();
    if (GLevelGoals* goals = configuration->getGoals())
        for (u32 i = 0; i < goals->getCount(); ++i)
            goals->get(i)->reset();
}

void GGameLevelScene::startRequests()
{
    // Once per level: a second start would draw the first countdowns anew
    // each time the level is entered again.
    if (requestsStarted || !configuration || !configuration->getRandomEvents())
        return;
    SceneManager* manager = getSceneManager();
    if (!manager)
        return;
    // Set only once a manager is at hand, so an attempt that came too early does not use up the
    // one start.
    requestsStarted = true;
    GLevelRequests* requests = configuration->getRandomEvents();
    for (u32 i = 0; i < requests->getCount(); ++i)
        requests->get(i)->start(this, manager->getTimerManager());
}

void GGameLevelScene::setLevelUpgradeState(GLevelUpgradeState* upgrades)
{
    upgradeState = RefPtr<GLevelUpgradeState>::share(upgrades);
    // The upgrades feed the modifiers, and recalculate() is the place where they are applied, so a
    // new set of upgrades has no effect before it runs.
    recalculate();
}

void GGameLevelScene::setLevelPaths(GLevelPaths* paths)
{
    // The new traffic gets cargoLayer as it is at this moment, so onLoaded() has to come first.
    // The old traffic is detached before it is replaced, and vehicles added before the first call
    // receive their traffic here.
    levelPaths = RefPtr<GLevelPaths>::share(paths);
    // New roads: the task vehicles move over to the new traffic.
    if (traffic)
        traffic->detach();
    traffic = RefPtr<GNeutralCarSpawner>(new GNeutralCarSpawner(this, cargoLayer, paths));
    for (u32 i = 0; i < movingCars.size(); ++i)
        movingCars[i]->setCarSpawner(traffic.get(), true);
}

bool GGameLevelScene::isPlaceWorking(u32 index) const
{
    // An index past the end answers false, so goals and views may ask about places that this level
    // does not have.
    return index < places.size() && places[index]->isWorking();
}

bool GGameLevelScene::onActivated(CEventSceneSwitchStarted* event)
{
    // Entering hooks the level to the timer, recomputes its numbers and creates what exists once
    // per level: the cloud task, the requests and the rain. Leaving unhooks the timer, so neither
    // the clock nor the tasks move on while another scene is shown.
    if (event && event->getEntering() == this) {
        if (SceneManager* manager = getSceneManager())
            IUpdatable::setTimerManager(manager->getTimerManager());
        recalculate();
        if (configuration) {
            if (!cloudsStarted && taskFactory) {
                // Set before the start, so the clouds are tried once and entering again does not
                // add a second cloud task. The order is filled by hand because orderFor() needs a
                // building for the route, and clouds have none.
                cloudsStarted = true;
                GLevelTaskOrder order;
                order.kind = ELT_CLOUDS;
                order.cargoLayer = cargoLayer;
                order.templates = templates();
                startTask(order);
            }
            startRequests();
        }
        // The rain node is made once, disabled, and stays a child of the level; onWeatherRequest()
        // switches it on and update() switches it off again.
        if (!rain) {
            // The rain reads its settings through the level's content manager.
            ContentId rainId;
            rainId.manager = getContentManager();
            GWeatherParticlesNode* node = new GWeatherParticlesNode(rainId, nullptr, getSceneManager());
            node->setPosition(core::vector3df(0.f, 0.f, 5000.f));
            node->setEnabled(false);
            node->setConfigurationFilename(Content::RainConfiguration);
            if (CContentManager* content = getContentManager()) {
                RefPtr<CAtlasTexture> picture(content->getAtlasTexture(core::stringw(Content::RainPicture), false));
                node->setAtlasTexture(picture.get());
            }
            addChild(node);
            // This form of RefPtr takes over the reference that came with new, whereas share()
            // adds one; using share() here would leave a reference that nobody gives back.
            rain = RefPtr<GWeatherParticlesNode>(node);
        }
        return true;
    }
    if (event && event->getLeaving() == this)
        IUpdatable::setTimerManager(nullptr);
    return false;
}

// ---- rule values -----------------------------------------------------------------------

s32 GGameLevelScene::dayLengthSeconds()
{
    // The configuration must be set; update() tests it first. The substitute keeps the day from
    // ending at each tick, as it would with a length of 0. The message is logged once, since this
    // is asked tick after tick.
    const s32 length = configuration->getDayLength();
    if (length > 0)
        return length;
    if (!loggedDayLength) {
        loggedDayLength = true;
        logError(L"Level: DayLength " + intText(length) + L" is not above 0; the day lasts " +
                 intText(DefaultDayLength) + L" s");
    }
    return DefaultDayLength;
}

f32 GGameLevelScene::checkedFactor(f32 value, const char* key, bool& logged)
{
    // A NaN fails the comparison and an infinity fails isfinite(), so both end as 1, as do 0 and
    // negative values. The factors multiply delivery steps or divide the income: a step factor of
    // 0 would stop a delivery for good, and a divider of 0 would spoil the income. Each caller
    // passes its own flag, so each factor is reported once.
    if (value > 0.f && std::isfinite(value))
        return value;
    if (!logged) {
        logged = true;
        logError(L"Level: " + core::stringw(key) + L" " + floatText(value) + L" is not above 0; 1 is used");
    }
    return 1.f;
}

// ---- the tick ---------------------------------------------------------------------------

bool GGameLevelScene::update(u32 elapsedMs)
{
    // Tasks, posted events and completion all run foreign code from inside this call. The extra
    // reference keeps the level alive until the tick has ended, even if one of them lets go of it.
    RefPtr<GGameLevelScene> keep = RefPtr<GGameLevelScene>::share(this);
    // The cars drive on through a pause and after the end.
    if (traffic) {
        // A copy of the reference, so that the traffic object survives its own update even if
        // setLevelPaths() replaces it meanwhile.
        RefPtr<GNeutralCarSpawner> driving = traffic;
        driving->update(elapsedMs);
    }
    if (!configuration)
        return true;
    // A level whose goals are met but which has a hint is still blocked by service work, so time
    // must go on or that work would not end. Only completed without a hint stands still.
    if (paused || (completed && completionHint.empty()))
        return true;
    const f32 dt = static_cast<f32>(elapsedMs);
    // playTime counts milliseconds, timeOfDay seconds.
    playTime += dt;
    timeOfDay += dt * 0.001f;

    // A finished task is replaced by the last one and the index stays, so the moved task is still
    // updated in this tick: of A, B, C with A finished, C comes next and then B. A task may change
    // the list from inside updateTask(), hence the held reference and the test that the slot still
    // contains this task before it is erased.
    for (u32 i = 0; i < tasks.size();) {
        RefPtr<ILevelTask> task = tasks[i];
        if (task->updateTask(elapsedMs)) {
            ++i;
            continue;
        }
        if (i < tasks.size() && tasks[i] == task) {
            tasks[i] = tasks[tasks.size() - 1];
            tasks.erase(tasks.size() - 1);
        }
        // A place never keeps a task that has left the list.
        for (u32 p = 0; p < places.size(); ++p)
            if (places[p]->getTask() == static_cast<IBuildingTask*>(task.get()))
                places[p]->setState(places[p]->getState(), nullptr);
    }

    // A letter stays while its time runs and its building works; otherwise it disappears and pays
    // nothing, since money is credited only by the click in onNodePressed(). With elapsed at 0 or
    // more, passing the first test means that waitTime is above 0, so the division holds: 2500 of
    // 10000 ms gives an arc of 0.25. Removal swaps the last letter in, so the index stays.
    for (u32 i = 0; i < letters.size();) {
        GMoneyLetter* letter = letters[i].get();
        letter->elapsed += static_cast<s32>(elapsedMs);
        if (letter->elapsed < letter->waitTime && letter->building && letter->building->isWorking()) {
            if (BaseNode* node = letterNode(letter))
                letter->building->setProgressArc(node->findChild(BuildingContent::Progress, 1),
                                                 static_cast<f32>(letter->elapsed) / letter->waitTime);
            ++i;
            continue;
        }
        removeLetterAt(i, BuildingContent::Disappear);
    }

    // The steps below only note that something changed, so that several arrivals in one tick cost
    // one recomputation. rules refers directly to the accumulator that recalculate() resets and
    // fills again, another reason to leave that call to the end.
    bool changed = false;
    const GModifierAccumulator& rules = configuration->getModifiers();
    // The income is booked first and the bank percentage is taken from the sum: 1000 money, 200
    // income and 10 percent give 1200 and then 1320. The clock restarts at 0, so the part of the
    // tick beyond the day's end is not carried over.
    if (timeOfDay >= static_cast<f32>(dayLengthSeconds())) {
        if (dailyIncome > 0.f)
            playCue(Cues::Income);
        timeOfDay = 0.f;
        money += dailyIncome;
        if (rules.bankAccountAddPercent != 0)
            money += money * (static_cast<f32>(rules.bankAccountAddPercent) / 100.f);
        postEvent(new GNewDayEvent);
        changed = true;
    }
    // The factor stretches the step, not the time: with factor 2 a delivery of 10000 ms arrives
    // after about 5000 ms. Testing left first means that the factor is checked, and a bad one
    // reported, only while a delivery runs.
    if (materialsDeliveryLeft >= 0.f &&
        deliveryArrives(materialsDeliveryLeft, checkedFactor(rules.materialDeliveryFactor, "MaterialDeliveryTimeM",
                                                             loggedMaterialsFactor) * dt)) {
        playCue(Cues::MaterialsDelivered);
        materials += materialsAmount;
        changed = true;
    }
    // The instant delivery runs on plain time; the delivery factor does not apply to it.
    if (deliveryArrives(instantDeliveryLeft, dt)) {
        materials += instantDeliveryAmount;
        changed = true;
    }
    // The first half of the effect fades the old look out, the second half fades the new look in.
    // With three quarters of the time left the old look has alpha (0.75 - 0.5) / 0.5 * 255, cut to
    // 127; with one quarter left the new look has the same value on its way up. If either template
    // was missing there is no fade, but the effect still runs its time and ends below.
    if (upgradeEffectLeft >= 0.f) {
        upgradeEffectLeft -= dt;
        if (upgradeEffectLeft < 0.f) {
            finishUpgradeEffect();
            changed = true;
        } else if (oldLook && newLook) {
            const f32 half = upgradeEffectLength * 0.5f;
            if (upgradeEffectLeft > half)
                oldLook->setTintColor(video::SColor(static_cast<u32>((upgradeEffectLeft - half) / half * 255.f), 255,
                                                255, 255));
            else
                newLook->setTintColor(video::SColor(static_cast<u32>((1.f - upgradeEffectLeft / half) * 255.f), 255,
                                                255, 255));
        }
    }
    if (workersDeliveryLeft >= 0.f &&
        deliveryArrives(workersDeliveryLeft, checkedFactor(rules.workerDeliveryFactor, "WorkerDeliveryTimeM",
                                                           loggedWorkersFactor) * dt)) {
        playCue(Cues::WorkersTrained);
        // Trained workers join the staff and are free at once, so both counters grow by the same
        // number; raising one alone would break the relation between staff and free workers.
        freeWorkers = addedCount(freeWorkers, workersAmount);
        hiredWorkers = addedCount(hiredWorkers, workersAmount);
        changed = true;
    }
    if (changed) {
        recalculate();
        postStats();
    }
    // Counted in whole milliseconds; disabling the node leaves it in place for the next weather
    // request.
    if (rain && rainLeft > 0) {
        rainLeft -= static_cast<s32>(elapsedMs);
        if (rainLeft <= 0)
            rain->setEnabled(false);
    }
    return true;
}

void GGameLevelScene::finishUpgradeEffect()
{
    // The template name is changed only now: during the effect the building had its new
    // description but kept the old template name. Clearing upgradedBuilding lets isIdle() accept
    // the building again, and the negative time allows the next instant upgrade.
    upgradeEffectLeft = -1.f;
    if (upgradedBuilding && upgradedBuilding->getDescription()) {
        if (newTemplate != NameId())
            upgradedBuilding->setTemplateName(newTemplate);
        upgradedBuilding->setVisible(true);
        upgradedBuilding->setState(EBS_IDLE, nullptr);
        upgradedBuilding->showLevel(-1, false);
    }
    upgradedBuilding = nullptr;
    newTemplate = NameId();
    // The looks are children of the level and are held here by plain pointers. Removing a child
    // may free it, so the pointer is cleared straight after.
    for (BaseNode** look : {&oldLook, &newLook})
        if (*look) {
            if (BaseNode* parentNode = (*look)->getParent())
                parentNode->removeChild(*look);
            *look = nullptr;
        }
}

// ---- statistics and completion ------------------------------------------------------------

namespace {

bool sameView(const GBuildingNode::NeighbourView& a, const GBuildingNode::NeighbourView& b)
{
    // Decides whether a place counts as changed for its neighbours. A field added to the view that
    // affects viewReaches() or the effects has to be compared here too, or the short recomputation
    // would leave the neighbours with old values.
    return a.node == b.node && a.shown == b.shown && a.serveArea == b.serveArea &&
           a.source.identity == b.source.identity && a.source.description == b.source.description &&
           a.source.state == b.source.state && a.source.serviceState == b.source.serviceState &&
           a.source.working == b.source.working;
}

} // namespace

bool GGameLevelScene::recalculatePlacesReached()
{
    // Computes neighbour effects only where something changed. Each place's own inputs and its
    // view as a neighbour are compared with the record of the last run; a difference marks the
    // place itself, and a changed view also marks the places it reached or now reaches. If the
    // record cannot be trusted to cover the change, all places are computed. The result is true
    // when the short way was enough.
    const u32 count = places.size();
    // reachedPlaces is a bit table with one row per place and one bit per place it reaches, in
    // words of 32. For 40 places a row has (40 + 31) / 32 = 2 words, and place 35 is bit 3 of word
    // 1.
    const u32 words = (count + 31) / 32;
    // Every place as a neighbour, taken once: nothing of it changes while
    // the effects are computed.
    neighbourViews.set_used(0);
    for (u32 i = 0; i < count; ++i)
        neighbourViews.push_back(places[i]->neighbourView());
    // The modifiers are compared as raw bytes, so GModifierAccumulator has to stay plain data
    // without pointers to owned memory. Bytes that differ while the values agree, such as padding,
    // cost no more than a full computation. Without a configuration the buffer stays zero.
    unsigned char modifierBytes[sizeof(GModifierAccumulator)] = {};
    const GModifierAccumulator* modifiers = configuration ? &configuration->getModifiers() : nullptr;
    if (modifiers)
        std::memcpy(modifierBytes, modifiers, sizeof modifierBytes);
    // A truck station that removes pollution and a wedding palace's guests
    // act on a place from whatever neighbour, reached or not.
    const bool everyNeighbourActs =
        modifiers && (modifiers->truckStationRemovesPollution || modifiers->weddingPalaceGuestsIncrease != 0.f);
    // Decided before the loop for reasons that concern the whole level; single places may still
    // raise it below. everyNeighbourActs belongs here because the table of reached places cannot
    // describe effects that ignore reach.
    bool every = fullRecalculation || !recorded || recordedViews.size() != count || everyNeighbourActs ||
                 std::memcmp(modifierBytes, recordedModifiers, sizeof modifierBytes) != 0;
    // Grown and trimmed one by one so that entries for places that still exist keep their contents
    // and the memory they own.
    while (recordedInputs.size() < count)
        recordedInputs.push_back(GBuildingNode::EffectInputs());
    while (recordedInputs.size() > count)
        recordedInputs.erase(recordedInputs.size() - 1);
    placesToCompute.set_used(count);
    for (u32 i = 0; i < count; ++i) {
        GBuildingNode* b = places[i].get();
        b->getEffectInputs(scratchInputs);
        // A reference into the record, not a copy: it has to be compared before the swap below
        // overwrites that entry.
        const GBuildingNode::EffectInputs& before = recordedInputs[i];
        // Places that compute without the views, or whose index or rules
        // moved, change what the record's reach was taken from.
        if (b->getLevel() != static_cast<IBuildingLevel*>(this) || scratchInputs.configuration != configuration ||
            scratchInputs.placeIndex != before.placeIndex || scratchInputs.level != before.level)
            every = true;
        // The flag may be raised halfway through, when earlier places already have a 0 here. That
        // does no harm, since the computing loop tests the flag as well as the mark.
        placesToCompute[i] = every || scratchInputs != before || !sameView(neighbourViews[i], recordedViews[i]);
        // The swap stores the fresh inputs and hands the old entry back as scratch space, which
        // avoids copying the inputs of each place at each recomputation.
        std::swap(scratchInputs, recordedInputs[i]);
    }
    if (every) {
        // The whole table is rebuilt from the current views, so that the next short run starts
        // from complete rows. A place is never entered as reaching itself.
        reachedPlaces.set_used(count * words);
        for (u32 q = 0; q < count; ++q) {
            u32* row = count ? &reachedPlaces[q * words] : nullptr;
            for (u32 w = 0; w < words; ++w)
                row[w] = 0;
            for (u32 p = 0; p < count; ++p)
                if (p != q && GBuildingNode::viewReaches(neighbourViews[q], places[p]->getPlaceIndex()))
                    row[p / 32] |= 1u << (p % 32);
        }
    } else {
        // A place that changed as a neighbour reaches again the places it
        // reached before and those it reaches now.
        bool anyChanged = false;
        for (u32 q = 0; q < count; ++q) {
            if (sameView(neighbourViews[q], recordedViews[q]))
                continue;
            anyChanged = true;
            u32* row = &reachedPlaces[q * words];
            for (u32 p = 0; p < count; ++p) {
                const u32 bit = 1u << (p % 32);
                // A building that reached places 4 and 5 and now reaches 5 and 6 marks 4, 5 and 6:
                // 4 must lose its effect, 6 gains it and 5 may get another amount. The bit of 4 is
                // cleared afterwards, those of 5 and 6 are set.
                const bool now = p != q && GBuildingNode::viewReaches(neighbourViews[q], places[p]->getPlaceIndex());
                if (now || (row[p / 32] & bit) != 0)
                    placesToCompute[p] = 1;
                row[p / 32] = now ? (row[p / 32] | bit) : (row[p / 32] & ~bit);
            }
        }
        // A building that takes income from every area hears every change.
        if (anyChanged)
            for (u32 p = 0; p < count; ++p) {
                const GBuildingDescription* d = places[p]->getDescription();
                if (d && d->getType() == EBT_ALL_AREAS_INCOME)
                    placesToCompute[p] = 1;
            }
    }
    for (u32 i = 0; i < count; ++i) {
        if (!every && !placesToCompute[i]) {
            // The badges show the effects again, as a computation shows
            // them: what played on them since may have moved or hidden them.
            places[i]->refreshEffectBadges();
            continue;
        }
        // Places of this level share the views taken at the start, so the result does not depend
        // on the order of the loop. A place that belongs to another level gathers its neighbours
        // itself.
        if (places[i]->getLevel() == static_cast<IBuildingLevel*>(this))
            places[i]->updateNeighbourEffectsFrom(neighbourViews);
        else
            places[i]->updateNeighbourEffects();
        // The inputs were recorded before this computation, which may have changed the mark.
        // Without the update the next run could see a difference where nothing has happened and
        // compute the place again.
        recordedInputs[i].effectsComputed = places[i]->getEffectsComputed();
    }
    // The record is replaced last, when the comparisons are done, and by the views that the
    // effects were really computed from.
    recordedViews.set_used(0);
    for (u32 i = 0; i < count; ++i)
        recordedViews.push_back(neighbourViews[i]);
    std::memcpy(recordedModifiers, modifierBytes, sizeof modifierBytes);
    recorded = true;
    return !every;
}

void GGameLevelScene::recalculate()
{
    // Everything derived is built again from its base value, so the method can be called as often
    // as needed without adding up. The order matters: first the modifiers, then the neighbour
    // effects that depend on them, then the sums over the places, and at the end the completion
    // test, which reads the sums.
    dailyIncome = totalIncome = 0.f;
    guests = totalGuests = 0;
    rating = configuration ? configuration->getInitRating() : 0.f;
    if (configuration) {
        configuration->getModifiers().reset();
        if (upgradeState) {
            const core::array<RefPtr<GLevelModifiers>> sets = upgradeState->getLevelModifiers();
            for (u32 i = 0; i < sets.size(); ++i)
                if (sets[i])
                    sets[i]->applyAll(*configuration);
        }
        // Only owned, working buildings that are not for sale contribute their modifiers; a
        // feature contributes while its state is 1, which is the running state. As the accumulator
        // was reset above, a building that stops working loses its influence with the next call.
        for (u32 i = 0; i < places.size(); ++i) {
            GBuildingNode* b = places[i].get();
            const GBuildingDescription* d = b->getDescription();
            if (!d || d->getLevel() == 0 || !b->isOwned() || b->isOnSale() || !b->isWorking())
                continue;
            if (d->getLevelModifiers())
                d->getLevelModifiers()->applyAll(*configuration);
            const auto& features = d->getActiveFeatures();
            for (u32 f = 0; f < features.size(); ++f)
                if (features[f].levelModifiers && b->getFeatureState(static_cast<s32>(f)) == 1)
                    features[f].levelModifiers->applyAll(*configuration);
        }
        // Once some modifier rules out breaking, buildings that are already broken go back into
        // service without cost. This needs the complete modifiers and has to happen before the
        // effects and sums below read the service state.
        if (!configuration->getModifiers().canBuildingsBreak)
            for (u32 i = 0; i < places.size(); ++i)
                if (places[i]->getServiceState() == ESV_BROKEN)
                    places[i]->setServiceState(ESV_IN_SERVICE);
    }
    recalculatePlacesReached();
    // Working buildings count for the current figures, the others only for the totals. With A
    // working at 100 and B under construction at 50, dailyIncome is 100 and totalIncome 150.
    // Rating comes from working buildings alone, on top of the initial rating.
    for (u32 i = 0; i < places.size(); ++i) {
        GBuildingNode* b = places[i].get();
        const GBuildingDescription* d = b->getDescription();
        if (!d || d->getLevel() == 0 || !b->isOwned() || b->isOnSale() || !b->isVisibleAndEnabled())
            continue;
        if (b->isWorking()) {
            dailyIncome += b->getIncome();
            rating += b->getRating();
            guests += b->getGuestsCount(*d);
        } else {
            totalIncome += b->getIncome(d);
            totalGuests += b->getGuestsCount(*d);
        }
    }
    totalIncome += dailyIncome;
    totalGuests += guests;
    // The divider comes after totalIncome has been formed, so it lowers only the income that is
    // paid out: with a divider of 2 a daily 100 becomes 50 while the total stays as it was.
    if (configuration)
        dailyIncome /= checkedFactor(configuration->getModifiers().dailyIncomeDivider, "DailyIncomeDivider",
                                     loggedDivider);
    postStats();
    // Since the test hangs on the recomputation, an action that changes the figures can finish the
    // level without asking for it.
    checkCompletion();
}

void GGameLevelScene::checkCompletion()
{
    // A level that is completed without a hint is final. In the other cases the answer is formed
    // anew, so a hint disappears once its cause is gone.
    if (completed && completionHint.empty())
        return;
    completionHint = core::stringw();
    completed = true;
    if (configuration && configuration->getGoals()) {
        GLevelGoals* goals = configuration->getGoals();
        GLevelGoal* unmet = nullptr;
        bool several = false;
        // The search stops at the second unmet goal: a hint is shown when exactly one goal is
        // left, and for that it is enough to know that there are several. With no unmet goal
        // completed stays true, also when the level has no goals.
        for (u32 i = 0; i < goals->getCount(); ++i) {
            if (goals->get(i)->isDone(*this))
                continue;
            completed = false;
            if (unmet) {
                several = true;
                break;
            }
            unmet = goals->get(i);
        }
        if (unmet && !several)
            completionHint = unmet->getHintText();
    }
    if (!completionHint.empty() || !completed)
        return;
    // The goals are met, but damage, dirt or service work holds the end back. Completed stays true
    // with a hint, which lets update() run on; when the work ends, the next recomputation comes
    // here again. Tag 0 stands for both causes together, tag 1 for hotels alone and tag 2 for the
    // rest alone.
    bool hotelBlock = false, serviceBlock = false;
    for (u32 i = 0; i < places.size(); ++i) {
        const GBuildingNode* b = places[i].get();
        const GBuildingDescription* d = b->getDescription();
        if (!b->isOwned() || !d)
            continue;
        const bool hotel = d->getType() == EBT_HOTEL;
        if (hotel && (b->getServiceState() == ESV_BROKEN || b->getState() == EBS_SERVICE))
            hotelBlock = true;
        if (b->getServiceState() == ESV_DIRTY || (!hotel && b->getState() == EBS_SERVICE))
            serviceBlock = true;
    }
    if (hotelBlock && serviceBlock)
        completionHint = L"%" + core::stringw(LevelSceneContent::BlockedHintTags[0]) + L"%";
    else if (serviceBlock)
        completionHint = L"%" + core::stringw(LevelSceneContent::BlockedHintTags[2]) + L"%";
    else if (hotelBlock)
        completionHint = L"%" + core::stringw(LevelSceneContent::BlockedHintTags[1]) + L"%";
    if (completionHint.empty()) {
        // Sent once per level: from here on completed is true with no hint, and the test at the
        // top ends each further call.
        GGameEvent* done = new GGameEvent;
        done->objectivesMet = 1;
        postEvent(done);
    }
}

bool GGameLevelScene::matchesRequest(const GBuildingNode* building, const core::array<NameId>& types,
                                     const core::array<NameId>& placeNames)
{
    // An empty list places no condition, so a request with two empty lists matches each building
    // that has a description. If both lists are filled, both have to match: the first by the name
    // in the catalogue, the second by the name of the place node.
    const GBuildingDescription* d = building ? building->getDescription() : nullptr;
    if (!d)
        return false;
    if (!types.empty() && types.linear_search(d->getName()) < 0)
        return false;
    return placeNames.empty() || placeNames.linear_search(building->getName()) >= 0;
}

// ---- helpers ------------------------------------------------------------------------------

void GGameLevelScene::postEvent(CEvent* event)
{
    // Takes over the caller's reference and gives it back even when there is no parent to post to.
    // Callers therefore pass a freshly made event and must not touch it afterwards.
    if (getParent())
        postEventToParent(GamePhase, event);
    event->drop();
}

void GGameLevelScene::postStats() { postEvent(new GLevelStatsChangedEvent); }

void GGameLevelScene::playCue(NameId cue)
{
    if (soundManager)
        soundManager->playCue(cue, false, 0);
}

void GGameLevelScene::addHistory(s32 code, const GBuildingNode* building, NameId buildingName)
{
    // The building must not be null. Without a given name the entry uses the current description,
    // so callers whose place has already changed pass the name themselves, as onDestroyFinished()
    // does: by then the place is empty again.
    GActionsHistoryEntry entry;
    entry.action = code;
    entry.buildingName =
        buildingName != NameId() ? buildingName
                                 : (building->getDescription() ? building->getDescription()->getName() : NameId());
    entry.placeName = building->getName();
    history.push_back(entry);
}

TemplateCollectionNode* GGameLevelScene::templates() const
{
    SceneManager* manager = getSceneManager();
    return manager ? manager->getTemplateCollection() : nullptr;
}

GLevelPath* GGameLevelScene::routeOf(const GBuildingNode* building) const
{
    // Drawn anew at each call, so the result has to be kept if several parts of one job should use
    // the same way; the order does that.
    return levelPaths ? levelPaths->getRandomPath(building->getName()) : nullptr;
}

GLevelTaskOrder GGameLevelScene::orderFor(ELevelTaskKind kind, GBuildingNode* building) const
{
    // The building must not be null, because the route is looked up by its name. Target, costs and
    // feature index are left for the caller to fill in.
    GLevelTaskOrder order;
    order.kind = kind;
    order.building = building;
    order.cargoLayer = cargoLayer;
    order.templates = templates();
    order.route = routeOf(building);
    return order;
}

ILevelTask* GGameLevelScene::startTask(const GLevelTaskOrder& order)
{
    // A null result means that nothing was started; callers test it before they take money or
    // stores, or undo what they prepared.
    if (!taskFactory)
        return nullptr;
    ILevelTask* task = taskFactory->createTask(order);
    if (!task)
        return nullptr;
    // The list takes over the reference from the factory. The returned plain pointer is good as
    // long as the task is in the list; update() clears it from the places when the task leaves.
    tasks.push_back(RefPtr<ILevelTask>(task));
    return task;
}

bool GGameLevelScene::isPlace(const GBuildingNode* building) const
{
    // Compares pointers without looking into the building, so it can be asked first about a null
    // or foreign pointer and answers false. The actions rely on this before they use the building.
    for (u32 i = 0; i < places.size(); ++i)
        if (places[i].get() == building)
            return true;
    return false;
}

bool GGameLevelScene::isCounted(const GBuildingNode* building) const
{
    // Level 0 is the empty place, so this means a place of this level with something built on it.
    return building && isPlace(building) && building->getDescription() && building->getDescription()->getLevel() != 0;
}

bool GGameLevelScene::isIdle(const GBuildingNode* building) const
{
    // The last test covers the instant-upgrade effect, during which a building has no task that
    // could give it away. The pointer must not be null.
    return building->getState() == EBS_IDLE && !building->getTask() && building != upgradedBuilding;
}

GBuildingNode* GGameLevelScene::findPlace(NameId name) const
{
    for (u32 i = 0; i < places.size(); ++i)
        if (places[i]->getName() == name)
            return places[i].get();
    return nullptr;
}

// ---- tests ------------------------------------------------------------------------------------

bool GGameLevelScene::canBuild(const GBuildingDescription* target) const
{
    if (!target)
        return false;
    // All costs have to be covered at once; equality is enough. The method checks only and takes
    // nothing.
    return target->getBuildMoneyCost() <= money && target->getBuildMaterialsCost() <= materials &&
           freeWorkers >= target->getBuildWorkersCost(configuration.get()) &&
           target->getBuildRequiredRating() <= rating;
}

bool GGameLevelScene::canBuildUniqUpgrade(const GUniqUpgradeDescription* upgrade) const
{
    if (!upgrade)
        return false;
    // The same test as for a building but without a rating, since a unique upgrade asks for none
    // here.
    return upgrade->getBuildMoneyCost() <= money && upgrade->getBuildMaterialsCost() <= materials &&
           freeWorkers >= upgrade->getBuildWorkersCost(configuration.get());
}

bool GGameLevelScene::canBuy(const GBuildingNode* building, f32 divisor) const
{
    // Written as a negated comparison so that a NaN divisor is refused along with 0 and negative
    // ones. A price of 1000 with divisor 2 needs 500 money. A building that is not for sale can be
    // bought only if the modifier for such purchases is at least 1.
    if (!building || !building->getDescription() || building->isOwned() || !(divisor > 0.f))
        return false;
    if (!building->isOnSale() && (!configuration || configuration->getModifiers().buyNotForSalePriceBonus < 1.f))
        return false;
    return building->getPrice() / divisor <= money;
}

// ---- building and upgrading -----------------------------------------------------------------

bool GGameLevelScene::buildBuilding(GBuildingNode* building, const GBuildingDescription* target)
{
    // Builds on an owned, idle, empty place. The place gets its target description before the task
    // starts; money, workers and materials are taken only after the task exists, so a failed start
    // costs nothing. isPlace() stands before the first use of the pointer on purpose.
    if (!cargoLayer || !taskFactory || !isPlace(building) || !building->getDescription() ||
        building->getDescription()->getLevel() != 0 || !target || !canBuild(target) || !building->isOwned() ||
        !isIdle(building))
        return false;
    // Holds the old description through the change, because it is needed again to put the place
    // back if no task can be made.
    RefPtr<GBuildingDescription> empty =
        RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(building->getDescription()));
    GLevelTaskOrder order = orderFor(ELT_BUILD, building);
    order.target = target;
    order.materials = target->getBuildMaterialsCost();
    order.workers = target->getBuildWorkersCost(configuration.get());
    const NameId emptyName = empty->getName();
    building->saveRestoreState();
    building->setDescription(target, false, true);
    // The description is already that of the target, but the place keeps the template of the empty
    // place while it is under construction.
    if (building->getTemplateName() != emptyName)
        building->setTemplateName(emptyName);
    ILevelTask* task = startTask(order);
    if (!task) {
        logError(L"Level: no building task for \"" + wide(building->getName()) + L"\"");
        building->setDescription(empty.get(), false, true);
        return false;
    }
    building->setState(EBS_CONSTRUCTION, task);
    if (building->isOnSale())
        building->setOnSale(false, 0, 1.f, true);
    money -= target->getBuildMoneyCost();
    // The task's share is taken from the free workers only, not from the staff; onTaskEnded()
    // gives back what the task returns.
    freeWorkers -= order.workers;
    materials -= order.materials;
    recalculate();
    postStats();
    return true;
}

bool GGameLevelScene::upgradeBuilding(GBuildingNode* building, bool second)
{
    // Runs like buildBuilding(), but starts from a working building. The second flag chooses
    // between the two possible successors; a name that the catalogue does not know ends the call.
    if (!isCounted(building) || !building->isWorking() || !catalogue || !cargoLayer || !taskFactory)
        return false;
    const GBuildingDescription* current = building->getDescription();
    const GBuildingDescription* target =
        catalogue->findBuilding(second ? current->getNextLevelName2() : current->getNextLevelName());
    if (!target || !canBuild(target))
        return false;
    RefPtr<GBuildingDescription> before = RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(current));
    GLevelTaskOrder order = orderFor(ELT_BUILD, building);
    order.target = target;
    order.materials = target->getBuildMaterialsCost();
    order.workers = target->getBuildWorkersCost(configuration.get());
    building->saveRestoreState();
    const auto& featureStates = building->getFeatureStates();
    // Running features are ended visually before the description changes, because their names come
    // from the old one. A feature with index 0 named "AllForSale" gets the states "Feature1Stop"
    // and "AllForSaleStop", as templates may use either form.
    for (u32 i = 0; i < featureStates.size(); ++i) {
        if (featureStates[i].state != 1)
            continue;
        building->setState(NameId(("Feature" + std::to_string(i + 1) + "Stop").c_str()));
        if (i < current->getActiveFeatures().size())
            building->setState(
                NameId((std::string(current->getActiveFeatures()[i].featureName.getString().c_str()) + "Stop").c_str()));
    }
    const NameId oldName = current->getName();
    building->setDescription(target, false, true);
    // Keeps the old look during the work: the template name follows the old description although
    // the new one is already set.
    if (building->getTemplateName() != oldName)
        building->setTemplateName(oldName);
    ILevelTask* task = startTask(order);
    if (!task) {
        building->setDescription(before.get(), false, true);
        return false;
    }
    building->setState(EBS_CONSTRUCTION, task);
    if (building->isOnSale())
        building->setOnSale(false, 0, 1.f, true);
    money -= target->getBuildMoneyCost();
    freeWorkers -= order.workers;
    materials -= order.materials;
    recalculate();
    postStats();
    return true;
}

bool GGameLevelScene::instantUpgradeBuilding(GBuildingNode* building)
{
    // One effect at a time: a second would leave the first building
    // invisible and without its new look.
    if (!isCounted(building) || !building->getPreviousDescription() || !building->isWorking() || !catalogue ||
        upgradeEffectLeft >= 0.f)
        return false;
    const GBuildingDescription* current = building->getDescription();
    // The next level has to be affordable in full, free workers included, but only money and
    // materials are taken: there is no task that would hand workers back.
    const GBuildingDescription* target = catalogue->findBuilding(current->getNextLevelName());
    if (!target || !canBuild(target))
        return false;
    const NameId oldName = current->getName();
    building->setDescription(target, false, true);
    if (building->getTemplateName() != oldName)
        building->setTemplateName(oldName);
    if (building->isOnSale())
        building->setOnSale(false, 0, 1.f, true);
    money -= target->getBuildMoneyCost();
    materials -= target->getBuildMaterialsCost();
    // A state without a task. It keeps the building from counting as idle until
    // finishUpgradeEffect() sets it back when the effect time is over.
    building->setState(EBS_CONSTRUCTION, nullptr);
    recalculate();
    postStats();

    upgradeEffectLength = upgradeEffectLeft = INSTANT_UPGRADE_EFFECT_MS;
    upgradedBuilding = building;
    newTemplate = target->getName();
    // Two clones stand in for the hidden building, one on each side of its depth. The old look
    // starts opaque and the new one with alpha 0; update() fades from one to the other. A missing
    // template leaves its pointer null, and the upgrade itself goes through all the same.
    if (TemplateCollectionNode* collection = templates()) {
        const core::vector3df at = building->getPosition();
        if (BaseNode* look = collection->getTemplate(oldName)) {
            oldLook = look->clone(this, nullptr);
            oldLook->setVisible(true);
            oldLook->setPosition(core::vector3df(at.X, at.Y, at.Z - 1.f));
            oldLook->setTintColor(video::SColor(255, 255, 255, 255));
        }
        if (BaseNode* look = collection->getTemplate(target->getName())) {
            newLook = look->clone(this, nullptr);
            newLook->setTintColor(video::SColor(0, 255, 255, 255));
            newLook->setVisible(true);
            newLook->setPosition(core::vector3df(at.X, at.Y, at.Z + 1.f));
        }
        if (BaseNode* effect = collection->getTemplate(Content::LevelUpEffect)) {
            BaseNode* node = effect->clone(this, nullptr);
            node->setVisible(true);
            node->setPosition(core::vector3df(at.X, at.Y, node->getPosition().Z));
            node->setState(Content::Anim);
        }
    }
    // The clones are on show now; finishUpgradeEffect() makes the building visible again.
    building->setVisible(false);
    return true;
}

bool GGameLevelScene::buildUniqUpgrade(GBuildingNode* building, NameId upgradeType)
{
    if (!isCounted(building) || !building->isWorking() || !catalogue || !cargoLayer || !taskFactory)
        return false;
    // The building stays what it is: the target of the order is its own catalogue entry, and the
    // costs come from the upgrade. An upgrade that the building already has is refused, so it
    // cannot be paid for twice.
    const NameId kind = building->getDescription()->getName();
    const GBuildingDescription* description = catalogue->findBuilding(kind);
    const GUniqUpgradeDescription* upgrade = catalogue->findUniqUpgradeFor(upgradeType, kind);
    if (!description || !upgrade || !canBuildUniqUpgrade(upgrade) || building->hasUniqUpgrade(upgrade->getName()))
        return false;
    GLevelTaskOrder order = orderFor(ELT_BUILD, building);
    order.target = description;
    order.materials = upgrade->getBuildMaterialsCost();
    order.workers = upgrade->getBuildWorkersCost(configuration.get());
    order.uniqUpgrade = true;
    building->saveRestoreState();
    // Added before the task starts, as setDescription() is in the other actions, and taken back if
    // no task comes about.
    building->addUniqUpgrade(upgrade);
    ILevelTask* task = startTask(order);
    if (!task) {
        building->removeUniqUpgrade(upgrade);
        return false;
    }
    // A state of its own, not EBS_CONSTRUCTION: onUniqUpgradeCompleted() and the loading code tell
    // by it that this work is a unique upgrade.
    building->setState(EBS_UNIQUE_UPGRADE, task);
    money -= upgrade->getBuildMoneyCost();
    freeWorkers -= order.workers;
    materials -= order.materials;
    recalculate();
    postStats();
    return true;
}

// ---- service work ---------------------------------------------------------------------------

bool GGameLevelScene::startServiceWork(GBuildingNode* building, s32 needed, ELevelTaskKind kind, bool buildCosts)
{
    // Shared by repair, cleaning and restoring. The service state must be exactly the needed one.
    // It is set to ESV_IN_SERVICE as soon as the work starts, so a second order for the same
    // damage fails at this test. Service work costs materials and workers but no money.
    if (!isCounted(building) || !building->isOwned() || static_cast<s32>(building->getServiceState()) != needed ||
        !isIdle(building) || !taskFactory)
        return false;
    const GBuildingDescription* d = building->getDescription();
    GLevelTaskOrder order = orderFor(kind, building);
    order.materials = buildCosts ? d->getBuildMaterialsCost() : d->getRepairMaterialsCost();
    order.workers = buildCosts ? d->getBuildWorkersCost(configuration.get()) : d->getRepairWorkersCost();
    // The stores may not go below zero.
    if (order.materials > materials || order.workers > freeWorkers)
        return false;
    ILevelTask* task = startTask(order);
    if (!task)
        return false;
    building->setState(EBS_SERVICE, task);
    building->setServiceState(ESV_IN_SERVICE);
    freeWorkers -= order.workers;
    materials -= order.materials;
    // Cleaning updates the figures at its start; for repair and restoring the next recomputation
    // comes later, for a repair in onRepairFinished() at the latest.
    if (kind == ELT_CLEAN)
        recalculate();
    postStats();
    return true;
}

bool GGameLevelScene::repairBuilding(GBuildingNode* building)
{
    return startServiceWork(building, ESV_BROKEN, ELT_REPAIR, false);
}

bool GGameLevelScene::cleanBuilding(GBuildingNode* building)
{
    return startServiceWork(building, ESV_DIRTY, ELT_CLEAN, false);
}

bool GGameLevelScene::restoreBuilding(GBuildingNode* building)
{
    // Meant for special buildings, which buyBuilding() and lowBallBuilding() leave in
    // ESV_IDLE_SPECIAL. Restoring costs as much material and as many workers as building.
    return startServiceWork(building, ESV_IDLE_SPECIAL, ELT_RESTORE, true);
}

bool GGameLevelScene::destroyBuilding(GBuildingNode* building)
{
    if (!isCounted(building) || !building->isOwned() || !isIdle(building) || !catalogue || !taskFactory)
        return false;
    // The empty description and the workers are checked before anything is changed, since there is
    // no way back further down.
    const GBuildingDescription* empty = catalogue->findBuilding(BuildingPlaceName);
    const s32 workers = building->getDescription()->getDestroyWorkersCost(configuration.get());
    if (!empty || workers > freeWorkers)
        return false;
    // The task is made while the place still has its building; the description becomes that of the
    // empty place only afterwards. readBuildings() imitates this order when it resumes a
    // demolition.
    ILevelTask* task = startTask(orderFor(ELT_DESTROY, building));
    if (!task)
        return false;
    building->setShieldVisible(false);
    building->saveRestoreState();
    building->clearOwnerState();
    building->setState(EBS_DEMOLITION, task);
    freeWorkers -= workers;
    // The neighbours are let go while the building still has its own description. After the change
    // all places claim again, so that the places it served are shared out without it.
    building->releaseServedNeighbours();
    building->setDescription(empty, false, true);
    building->clearAllHighlightsBesideRecalculation();
    for (u32 i = 0; i < places.size(); ++i)
        places[i]->claimServedNeighbours();
    recalculate();
    postStats();
    return true;
}

// ---- trading ------------------------------------------------------------------------------------

bool GGameLevelScene::sellBuilding(GBuildingNode* building)
{
    // Needs something built on the place, but no sale offer and no buyer. The history entry is
    // made first, and the price is booked while the building is still owned.
    if (!isCounted(building) || !building->isOwned() || !isIdle(building))
        return false;
    playCue(Cues::Sold);
    addHistory(EHA_SOLD, building);
    building->clearOwnerState();
    money += static_cast<f32>(building->getOfferPrice());
    building->setOwned(false);
    recalculate();
    postStats();
    return true;
}

bool GGameLevelScene::acceptBuyRequest(GBuildingNode* building)
{
    // Needs an offer and a waiting buyer. It tests isPlace() and not isCounted(), so an owned
    // empty place can be sold this way too. The shield and the ban on breaking are lifted, so that
    // they do not pass on to the next owner.
    if (!isPlace(building) || !building->getDescription() || !building->isOwned() || !building->isOnSale() ||
        !building->hasBuyRequest() || !isIdle(building))
        return false;
    playCue(Cues::Sold);
    addHistory(EHA_SOLD, building);
    building->clearOwnerState();
    money += static_cast<f32>(building->getOfferPrice());
    building->setOwned(false);
    recalculate();
    building->refreshFeatureText();
    building->setCanBeBroken(true);
    building->setShieldEffect(false);
    postStats();
    return true;
}

bool GGameLevelScene::buyBuilding(GBuildingNode* building)
{
    if (!isPlace(building) || !canBuy(building, 1.f) || !isIdle(building))
        return false;
    // The price is read before sale and ownership change, so the amount taken is the one that
    // canBuy() has just tested.
    const f32 price = building->getPrice();
    playCue(Cues::Bought);
    addHistory(EHA_BOUGHT, building);
    building->setOnSale(false, 0, 1.f, true);
    building->setOwned(true);
    // Special buildings are not in service when bought; they wait in this state until
    // restoreBuilding() is called.
    if (building->getDescription()->getType() >= EBT_SPECIAL)
        building->setServiceState(ESV_IDLE_SPECIAL);
    building->notifyChanged();
    money -= price;
    recalculate();
    postStats();
    return true;
}

bool GGameLevelScene::lowBallBuilding(GBuildingNode* building, f32 divisor)
{
    if (!isPlace(building) || !canBuy(building, divisor) || !isIdle(building) || !configuration)
        return false;
    // The chance is a percentage. With a chance of 30 a draw of 45 is refused and a draw of 20
    // accepted. A refusal also ends the sale, so the offer cannot simply be repeated. Without a
    // generator the draw is 0 and the offer is accepted.
    const f32 chance = configuration->getModifiers().lowBallChance;
    if (chance < 0.001f)
        return false;
    // What is paid on success: a price of 900 with divisor 3 costs 300. Taken before the sale
    // state changes, like the price in buyBuilding().
    const f32 offer = building->getPrice() / divisor;
    RandomGenerator* r = random();
    const f32 draw = r ? r->randomFloatRange(0.f, 100.f) : 0.f;
    if (chance < draw) {
        building->setOnSale(false, 1, 1.f, true);
        return false;
    }
    playCue(Cues::Bought);
    addHistory(EHA_BOUGHT, building);
    building->setOnSale(false, 2, divisor, true);
    building->setOwned(true);
    // While this countdown is at 0 or more, onBrokenRequest() and onMoneyLetterRequest() pass the
    // building over.
    building->setPurchaseCountdown(5000);
    if (building->getDescription()->getType() >= EBT_SPECIAL)
        building->setServiceState(ESV_IDLE_SPECIAL);
    building->notifyChanged();
    money -= offer;
    recalculate();
    postStats();
    return true;
}

// ---- features --------------------------------------------------------------------------------------

bool GGameLevelScene::activateFeature(GBuildingNode* building, s32 index)
{
    // Index and state are tested before the index is turned into an unsigned one for the list
    // access. Feature state 0 means ready; a running or recharging feature is refused.
    if (!isPlace(building) || !building->getDescription() || !building->isOwned() || !building->hasFeature(index) ||
        building->getFeatureState(index) != 0)
        return false;
    const GBuildingDescription* d = building->getDescription();
    const GActiveFeatureDescription& feature = d->getActiveFeatures()[static_cast<u32>(index)];
    if (feature.moneyCost > money)
        return false;
    // Ordinary buildings run their feature themselves, special ones through a task. Of the known
    // effects, the first one that ends the loop decides: kind 1 and 2 are modes that wait for a
    // click on a building. Instant materials do not end the loop, so several such effects add up
    // through startInstantMaterialsDelivery().
    if (d->getType() < EBT_SPECIAL) {
        s32 kind = 0;
        for (u32 i = 0; i < feature.effects.size(); ++i) {
            const GFeatureEffect& effect = feature.effects[i];
            if (effect.type == DisableBrokenEffect) {
                kind = 1;
                break;
            }
            if (effect.type == InstantUpgradeEffect) {
                kind = 2;
                break;
            }
            if (effect.type == AllForSaleEffect) {
                // Puts up for sale each visible, enabled hotel that is neither owned nor already
                // for sale.
                for (u32 p = 0; p < places.size(); ++p) {
                    GBuildingNode* other = places[p].get();
                    const GBuildingDescription* od = other->getDescription();
                    if (od && od->getType() == EBT_HOTEL && !other->isOwned() && !other->isOnSale() &&
                        other->isVisibleAndEnabled())
                        other->setOnSale(true, 0, 1.f, false);
                }
                break;
            }
            if (effect.type == InstantMaterialsEffect)
                startInstantMaterialsDelivery(effect.value, 1800.f);
        }
        if (!building->activateFeature(index))
            return false;
        // The display of a mode still waiting is switched off before the new one is shown.
        postEvent(new GFeatureEffectEvent(false, OffState));
        if (kind == 1) {
            // Remembers who pays for the mode with its recharge. The next click on a building
            // reads this in onNodePressed() and clears it.
            disableBrokenSource = building;
            postEvent(new GFeatureEffectEvent(true, DisableBrokenShow));
        } else if (kind == 2) {
            instantUpgradeSource = building;
            postEvent(new GFeatureEffectEvent(true, InstantUpgradeShow));
        }
    } else {
        // The factory gets the index with the order. If no task comes about, the method returns
        // before the money is taken.
        GLevelTaskOrder order = orderFor(ELT_SPECIAL_ACTION, building);
        order.featureIndex = index;
        if (!startTask(order))
            return false;
        if (BaseNode* node = building->findChild(FeatureNodeName, 1))
            node->setState(StartState);
    }
    money -= feature.moneyCost;
    recalculate();
    building->playStateSound();
    postStats();
    return true;
}

// ---- deliveries ---------------------------------------------------------------------------------------

bool GGameLevelScene::payForDelivery(const GDeliveryOffer* offer, f32 priceFactor, f32& time, f32& left)
{
    // A purchase while a delivery runs would replace it and lose what was
    // paid for it.
    if (!offer || left >= 0.f)
        return false;
    const f32 cost = priceFactor * offer->price;
    // A negative or NaN time is refused: stored in left, a negative value would read as no
    // delivery at all, and what was paid would not arrive. The cost is the offer price times the
    // factor: 500 at 0.8 costs 400.
    if (cost > money || !(offer->deliveryTime >= 0.f))
        return false;
    // left counts down while time keeps the full length, so that the share already elapsed can be
    // worked out and saved.
    time = left = offer->deliveryTime;
    money -= cost;
    return true;
}

bool GGameLevelScene::buyMaterials(const GDeliveryOffer* offer)
{
    if (!configuration ||
        !payForDelivery(offer, configuration->getModifiers().materialPriceFactor, materialsDeliveryTime,
                        materialsDeliveryLeft))
        return false;
    // The amount is written only after the payment went through; otherwise a refused purchase
    // would change the delivery that is still on its way.
    materialsAmount = offer->amount;
    postStats();
    return true;
}

bool GGameLevelScene::buyWorkers(const GDeliveryOffer* offer)
{
    if (!configuration ||
        !payForDelivery(offer, configuration->getModifiers().workerPriceFactor, workersDeliveryTime,
                        workersDeliveryLeft))
        return false;
    // Only whole workers arrive: an amount of 2.9 brings 2.
    workersAmount = truncateToS32(static_cast<f64>(offer->amount));
    postStats();
    return true;
}

void GGameLevelScene::startInstantMaterialsDelivery(f32 amount, f32 timeMs)
{
    // A second one adds to the first instead of replacing what it brings.
    if (instantDeliveryLeft >= 0.f)
        materials += instantDeliveryAmount;
    instantDeliveryAmount = amount;
    instantDeliveryLeft = timeMs;
    postEvent(new GInstantMaterialsDeliveryEvent);
}

// ---- queries ------------------------------------------------------------------------------------------

GBuildingNode* GGameLevelScene::getSelectedBuilding() const
{
    if (!buildingsLayer)
        return nullptr;
    // Goes by the focus of the nodes, not by selectedBuilding, so it also finds a building that
    // got its focus by other means than a click.
    const auto& children = buildingsLayer->getChildren();
    for (u32 i = 0; i < children.size(); ++i)
        if (GBuildingNode* b = nodeCast<GBuildingNode>(children[i]))
            if (b->isFocused())
                return b;
    return nullptr;
}

s32 GGameLevelScene::countBuildings(NameId name) const
{
    // A building under demolition still counts under its former name, although its place already
    // has the empty description. The number therefore drops only when onDestroyFinished() sets the
    // place to idle.
    s32 count = 0;
    for (u32 i = 0; i < places.size(); ++i) {
        const GBuildingNode* b = places[i].get();
        if (b->isOwned() && b->getDescription() && b->getDescription()->getName() == name)
            ++count;
        else if (b->getState() == EBS_DEMOLITION && b->getPreviousDescription() &&
                 b->getPreviousDescription()->getName() == name)
            ++count;
    }
    return count;
}

s32 GGameLevelScene::getRatingLevel() const
{
    if (!configuration)
        return 0;
    // The thresholds are the distances between levels, not totals. With 100, 150 and 200 a rating
    // of 260 leaves 160 after the first and 10 after the second, which is level 2. A threshold of
    // 0 or less ends the table, and the bound on step ends the loop if a table never does.
    f32 x = rating;
    s32 level = 0;
    for (s32 step = 1; step < 100000; ++step) {
        const s32 threshold = configuration->getRatingThreshold(step);
        if (threshold <= 0 || x - static_cast<f32>(threshold) < 0.f)
            break;
        x -= static_cast<f32>(threshold);
        ++level;
    }
    return level;
}

void GGameLevelScene::highlightBuildingsOfType(s32 type, bool on)
{
    // Empty places are passed over, so only buildings of the type light up.
    for (u32 i = 0; i < places.size(); ++i) {
        const GBuildingDescription* d = places[i]->getDescription();
        if (!d || d->getType() != type || d->getLevel() == 0)
            continue;
        if (on)
            places[i]->showServeAreaEffects(d, false, true, -1);
        else
            places[i]->clearAllHighlights();
    }
}

void GGameLevelScene::highlightBuildingsNamed(const core::stringc& displayName, bool on)
{
    // Compares the displayed name, which several catalogue entries may share, so different levels
    // of a building can light up together.
    for (u32 i = 0; i < places.size(); ++i) {
        const GBuildingDescription* d = places[i]->getDescription();
        if (!d || d->getDisplayName() != displayName)
            continue;
        if (on)
            places[i]->showServeAreaEffects(d, false, true, -1);
        else
            places[i]->clearAllHighlights();
    }
}

// ---- events: completion of work ------------------------------------------------------------------------------

bool GGameLevelScene::onBuildingCompleted(GBuildingCompletedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (!b)
        return false;
    // Under this modifier a new truck station shows no smoke. The smoke sits inside the instance
    // of the building's template, so it is looked up in two steps and may be missing in either.
    if (configuration && configuration->getModifiers().truckStationRemovesPollution && b->getDescription() &&
        b->getDescription()->getName() == TruckStationName)
        if (BaseNode* instance = b->findChild(b->getTemplateName(), 1))
            if (BaseNode* smoke = instance->findChild(SmokeName, 1))
                smoke->setState(NoEffectState);
    // A unique upgrade gets its own entry in onUniqUpgradeCompleted(); without the test it would
    // be listed twice.
    if (!event->uniqUpgrade)
        addHistory(EHA_BUILT, b);
    b->setServiceTimer(0);
    // Idle before the recomputation, so that the building is counted as it now stands. The figures
    // are computed once more after the neighbours have shown the upgrade.
    b->setState(EBS_IDLE, nullptr);
    recalculate();
    if (b == selectedBuilding && b->getDescription())
        b->showServeAreaEffects(b->getDescription(), true, false, -1);
    if (b->getDescription() && b->getDescription()->getType() == EBT_HOTEL)
        b->refreshFeatureText();
    core::array<GBuildingNode*> area;
    b->getBuildingsInServeArea(b->getDescription(), area);
    for (u32 i = 0; i < area.size(); ++i)
        area[i]->showNeighbourUpgrade(b);
    recalculate();
    b->refreshSmileIcon();
    if (b->getDescription())
        playCue(b->getDescription()->getBuiltSound());
    return false;
}

bool GGameLevelScene::onRepairFinished(GRepairFinishedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (!b)
        return false;
    addHistory(EHA_REPAIRED, b);
    // The timer restarts at 0, and onBrokenRequest() takes only hotels whose timer has reached
    // 10000, so a repaired building has a rest before it can break again.
    b->setServiceTimer(0);
    b->refreshFeatureText();
    b->setState(EBS_IDLE, nullptr);
    recalculate();
    postStats();
    return false;
}

bool GGameLevelScene::onCleaningFinished(GCleaningFinishedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (!b)
        return false;
    addHistory(EHA_CLEANED, b);
    // Starts the same pause of 10000 for onDirtyRequest().
    b->setServiceTimer(0);
    b->setState(EBS_IDLE, nullptr);
    recalculate();
    postStats();
    return false;
}

bool GGameLevelScene::onDestroyFinished(GDestroyFinishedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (!b)
        return false;
    // The place became empty when the demolition began, so the name for the history comes from the
    // previous description.
    if (b->getPreviousDescription())
        addHistory(EHA_DEMOLISHED, b, b->getPreviousDescription()->getName());
    b->setState(EBS_IDLE, nullptr);
    recalculate();
    postStats();
    // The place is still the focused one but now shows something else; the event names it as both
    // new and old selection so that views refresh.
    if (b->isFocused())
        postEvent(new GBuildingChangedEvent(b, b));
    b->clearAllHighlightsBesideRecalculation();
    b->refreshFeatureText();
    // Undoes what the building may have had from a shield, so the next building on this place
    // starts without it.
    b->setCanBeBroken(true);
    b->setShieldEffect(false);
    return false;
}

bool GGameLevelScene::onUniqUpgradeCompleted(GUniqUpgradeCompletedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (b) {
        addHistory(EHA_UNIQUE_UPGRADED, b);
        // Tested because another event may have set the place to idle or to new work already; that
        // state must not be overwritten.
        if (b->getState() == EBS_UNIQUE_UPGRADE)
            b->setState(EBS_IDLE, nullptr);
    }
    recalculate();
    postStats();
    if (b) {
        // One popup is shown, for the first bonus that is not 0 in the order income, guests,
        // rating: with income 0, guests 5 and rating 2 the kind is 2. The bonuses are read after
        // the recomputation.
        const s32 kind = b->getUniqUpIncome() != 0 ? 1 : (b->getUniqUpGuests() != 0 ? 2 : (b->getUniqUpRating() != 0 ? 3 : 0));
        if (kind)
            b->showBonusPopup(kind, true);
        b->showIncomeUpgrade();
    }
    return false;
}

bool GGameLevelScene::onTaskEnded(GTaskEndedEvent* event)
{
    // Gives back what the task did not use. The workers go to freeWorkers only, because
    // hiredWorkers was not reduced when they were sent out. A value that is not finite is dropped,
    // so it cannot spoil the store.
    if (std::isfinite(event->materialsReturned))
        materials += event->materialsReturned;
    freeWorkers = addedCount(freeWorkers, event->workersReturned);
    return false;
}

bool GGameLevelScene::onFeatureRecharged(GFeatureRechargedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (!b)
        return false;
    // The figures do not depend on this, so the views are told without a recomputation.
    b->setState(EBS_IDLE, nullptr);
    postStats();
    return false;
}

bool GGameLevelScene::onFeatureIncome(GFeatureIncomeEvent* event)
{
    if (std::isfinite(event->money))
        money += event->money;
    return false;
}

bool GGameLevelScene::onFeatureFinished(GFeatureFinishedEvent* event)
{
    GBuildingNode* b = placeOf(event->building.get());
    if (!b)
        return false;
    const s32 index = event->featureKind;
    // Kinds 1 and 2 have codes of their own in the history, other values share one.
    addHistory(index == 1 ? EHA_FEATURE_1 : (index == 2 ? EHA_FEATURE_2 : EHA_FEATURE_OTHER), b);
    recalculate();
    b->clearAllHighlightsBesideRecalculation();
    // The neighbours in the area are computed again directly after the highlights are cleared,
    // whether or not the recomputation above had marked them as changed.
    core::array<GBuildingNode*> area;
    b->getBuildingsInServeArea(b->getDescription(), area);
    for (u32 i = 0; i < area.size(); ++i)
        area[i]->updateNeighbourEffects();
    postStats();
    return false;
}

// ---- events: requests -------------------------------------------------------------------------------------

bool GGameLevelScene::onSellRequest(GSellBuildingRequestEvent* event)
{
    // All fitting buildings are collected first and one is drawn, so each has the same standing
    // whatever its position. If none fits, the request passes without effect.
    core::array<GBuildingNode*> candidates;
    for (u32 i = 0; i < places.size(); ++i) {
        GBuildingNode* b = places[i].get();
        if (b->isVisible() && !b->isOwned() && !b->isOnSale() &&
            matchesRequest(b, event->buildingTypes, event->placeNames))
            candidates.push_back(b);
    }
    if (!candidates.empty()) {
        GBuildingNode* b = candidates[nextFast() % candidates.size()];
        b->setOnSale(true, 0, 1.f, true);
        b->notifyChanged();
    }
    return true;
}

bool GGameLevelScene::onBrokenRequest(GBrokenBuildingRequestEvent* event)
{
    // Needed before the draw: a building broken against this rule would be set back to service by
    // the next recalculate().
    if (!configuration || !configuration->getModifiers().canBuildingsBreak)
        return true;
    bool areaFeatureRuns = false;
    for (u32 i = 0; i < places.size(); ++i) {
        const GBuildingDescription* d = places[i]->getDescription();
        if (d && d->getType() == EBT_REQUEST_AREA && places[i]->getFeatureState(0) == 1)
            areaFeatureRuns = true;
    }
    core::array<GBuildingNode*> candidates;
    for (u32 i = 0; i < places.size(); ++i) {
        GBuildingNode* b = places[i].get();
        const GBuildingDescription* d = b->getDescription();
        // Only working hotels whose timer has reached 10000 and whose countdown after a low offer
        // is over can break.
        if (!d || d->getType() != EBT_HOTEL || !b->isWorking() || b->getServiceTimer() < 10000 ||
            b->getPurchaseCountdown() >= 0)
            continue;
        // A request with an area hits only places listed in it, and only while a building of type
        // EBT_REQUEST_AREA runs its first feature. A request without an area ignores both
        // conditions.
        if (!event->area.empty() &&
            (event->area.linear_search(b->getPlaceIndex()) < 0 || !areaFeatureRuns))
            continue;
        if (matchesRequest(b, event->buildingTypes, event->placeNames))
            candidates.push_back(b);
    }
    if (!candidates.empty()) {
        playCue(Cues::Broken);
        GBuildingNode* b = candidates[nextFast() % candidates.size()];
        b->setServiceState(ESV_BROKEN);
        recalculate();
        // Unlike postEvent(), routing does not take over the reference, so a RefPtr holds the
        // event and releases it afterwards.
        RefPtr<GLevelStatsChangedEvent> stats(new GLevelStatsChangedEvent);
        routeToParent(GamePhase, stats.get());
    }
    return true;
}

bool GGameLevelScene::onDirtyRequest(GDirtyBuildingRequestEvent* event)
{
    // The counterpart of the broken request for decorations, with the same minimum timer but
    // without area or modifier.
    core::array<GBuildingNode*> candidates;
    for (u32 i = 0; i < places.size(); ++i) {
        GBuildingNode* b = places[i].get();
        const GBuildingDescription* d = b->getDescription();
        if (d && d->getType() == EBT_DECORATION && b->isWorking() && b->getServiceTimer() >= 10000 &&
            matchesRequest(b, event->buildingTypes, event->placeNames))
            candidates.push_back(b);
    }
    if (!candidates.empty()) {
        playCue(Cues::Dirty);
        GBuildingNode* b = candidates[nextFast() % candidates.size()];
        b->setServiceState(ESV_DIRTY);
        recalculate();
        RefPtr<GLevelStatsChangedEvent> stats(new GLevelStatsChangedEvent);
        routeToParent(GamePhase, stats.get());
    }
    return true;
}

bool GGameLevelScene::onSteakHouseRequest(GSteakHouseRequestEvent*) { return true; }

bool GGameLevelScene::onPauseRequest(GPauseRequestEvent* event)
{
    // Three clocks have to stop together: the flag holds update() after the traffic part, the
    // requests hold their own countdowns, and the scene's timer manager holds the nodes that tick
    // through it. Resuming takes the same path with the flag reversed.
    paused = event->pause != 0;
    if (configuration && configuration->getRandomEvents()) {
        GLevelRequests* requests = configuration->getRandomEvents();
        for (u32 i = 0; i < requests->getCount(); ++i)
            requests->get(i)->setHalted(paused);
    }
    if (TimerManager* own = SceneNode::getTimerManager())
        own->setEnabled(!paused);
    return true;
}

bool GGameLevelScene::onBuildingExistsQuery(GBuildingExistsQueryEvent* event)
{
    // The answer is written only on a match, so the sender's starting value stands for no. One
    // owned building of a listed type is enough.
    for (u32 i = 0; i < places.size(); ++i) {
        const GBuildingNode* b = places[i].get();
        if (b->isOwned() && b->getDescription() &&
            event->buildingTypes.linear_search(b->getDescription()->getName()) >= 0) {
            event->answer = 1;
            break;
        }
    }
    return true;
}

bool GGameLevelScene::onWeatherRequest(GWeatherRequestEvent* event)
{
    if (!rain)
        return true;
    rain->setEnabled(true);
    // A range whose end is not above its start gives its start as the length, as does a missing
    // generator.
    const s32 from = event->durationRange.X, to = event->durationRange.Y;
    RandomGenerator* r = random();
    const s32 length = from < to && r ? r->randomInt(from, to) : from;
    // Rain that is still falling is prolonged: 3000 ms left and a new 5000 ms make 8000. Negative
    // parts count as 0, so a leftover below zero does not shorten the new rain.
    rainLeft = core::max_(0, rainLeft) + core::max_(0, length);
    if (!soundManager || !soundManager->isCuePlaying(Content::Rain))
        playCue(Content::Rain);
    return true;
}

// ---- the tasks' face of the level ------------------------------------------------------------------------

f32 GGameLevelScene::getBuildTimeFactor() const
{
    // The same rule as checkedFactor(), but without a message, because a const method has no flag
    // to set.
    const f32 factor = configuration ? configuration->getModifiers().buildTimeFactor : 1.f;
    return factor > 0.f && std::isfinite(factor) ? factor : 1.f;
}

s32 GGameLevelScene::getSettingIndex() const { return configuration ? configuration->getSettingIndex() : 0; }

RandomGenerator* GGameLevelScene::getRandomGenerator() const { return random(); }

void GGameLevelScene::addMovingCar(GPathMovableNode* vehicle)
{
    // A vehicle is listed once; a repeated call is ignored. Without traffic it waits in the list,
    // and setLevelPaths() connects it later.
    if (!vehicle || movingCars.linear_search(RefPtr<GPathMovableNode>::share(vehicle)) >= 0)
        return;
    movingCars.push_back(RefPtr<GPathMovableNode>::share(vehicle));
    if (traffic)
        vehicle->setCarSpawner(traffic.get(), true);
}

void GGameLevelScene::removeMovingCar(GPathMovableNode* vehicle)
{
    for (u32 i = 0; i < movingCars.size(); ++i)
        if (movingCars[i].get() == vehicle) {
            // The vehicle is cut off from the traffic before it leaves the list, since erasing may
            // drop the last reference. A vehicle that already follows another spawner keeps it.
            if (traffic && vehicle->getCarSpawner() == traffic.get())
                vehicle->setCarSpawner(nullptr, false);
            movingCars.erase(i);
            return;
        }
}

void GGameLevelScene::postGameEvent(CEvent* event)
{
    // The level's own handlers see the event first and the parents after it, which is how a task's
    // end reaches onTaskEnded(). postEvent() goes to the parent only and drops the event; here the
    // reference stays with the caller.
    if (event)
        deliver(EEP_SELF_THEN_UP, event);
}

// ---- money letters ---------------------------------------------------------------------------------------

void GGameLevelScene::addMoneyLetter(GMoneyLetter* letter)
{
    if (letter)
        letters.push_back(RefPtr<GMoneyLetter>::share(letter));
}

BaseNode* GGameLevelScene::letterNode(const GMoneyLetter* letter) const
{
    if (!letter->building)
        return nullptr;
    // Letter and picture are linked by the record's address in the user data of the node; that is
    // the only way back from a record to its node.
    const auto& children = letter->building->getChildren();
    for (u32 i = 0; i < children.size(); ++i)
        if (children[i]->getUserData() == letter)
            return children[i];
    return nullptr;
}

void GGameLevelScene::removeLetterAt(u32 index, NameId state)
{
    // The local reference keeps the record alive after the list has lost it. The last letter takes
    // the free slot, so a loop over the letters must look at the same index again. The timer
    // starts anew, which delays the next letter, and the building may take focus again. The node
    // stays and plays the given state.
    RefPtr<GMoneyLetter> letter = letters[index];
    letters[index] = letters[letters.size() - 1];
    letters.erase(letters.size() - 1);
    if (GBuildingNode* b = letter->building) {
        b->setLetterTimer(0);
        b->setWantFocus(true);
        if (BaseNode* node = letterNode(letter.get()))
            node->setState(state);
    }
}

bool GGameLevelScene::onMoneyLetterRequest(GMoneyLetterRequestEvent* event)
{
    if (!configuration || !configuration->getModifiers().canReceiveMoneyLetters)
        return true;
    core::array<GBuildingNode*> candidates;
    for (u32 i = 0; i < places.size(); ++i) {
        GBuildingNode* b = places[i].get();
        const GBuildingDescription* d = b->getDescription();
        // The building must be a working hotel without a running purchase countdown, and its last
        // letter must lie at least 5000 back on its letter timer.
        if (!d || !b->isWorking() || d->getLevel() <= 0 || d->getType() != EBT_HOTEL || b->getLetterTimer() < 5000 ||
            b->getPurchaseCountdown() >= 0 || !matchesRequest(b, event->buildingTypes, event->placeNames))
            continue;
        // One letter per building: a click collects the first one it finds for the place.
        bool hasLetter = false;
        for (u32 l = 0; l < letters.size(); ++l)
            hasLetter = hasLetter || letters[l]->building == b;
        if (!hasLetter)
            candidates.push_back(b);
    }
    // Both templates are required up front, so that the choice between them below cannot come back
    // empty.
    TemplateCollectionNode* collection = templates();
    if (candidates.empty() || !collection || !collection->getTemplate(BuildingContent::MoneyLetter) ||
        !collection->getTemplate(BuildingContent::MoneyLetterUp))
        return true;
    playCue(Cues::MoneyLetter);
    GBuildingNode* b = candidates[nextFast() % candidates.size()];
    // Both bonuses are percentages and are added, not multiplied. A sum that differs noticeably
    // from 0 also selects the other template.
    const f32 bonus = b->getJackpotBonus() + configuration->getModifiers().jackpotBonus;
    BaseNode* letterTemplate =
        collection->getTemplate(std::fabs(bonus) > 0.001f ? BuildingContent::MoneyLetterUp : BuildingContent::MoneyLetter);
    RandomGenerator* r = random();
    const f32 k = event->moneyRange.X < event->moneyRange.Y && r
                      ? r->randomFloatRange(event->moneyRange.X, event->moneyRange.Y)
                      : event->moneyRange.X;
    // The base is a whole multiple of 100, raised by the bonus. With income 2500, k = 3 and a
    // bonus of 50 the floor gives 76, then 7600, and the letter holds 11400. Because of the added
    // 1, even a building without income has a base of 100.
    const f32 amount = std::trunc((1.f + bonus * 0.01f) * 100.f * std::floor(b->getIncome() * 0.01f * k + 1.f));
    const f32 w = r ? r->randomFloatRange(event->waitTimeRange.X, event->waitTimeRange.Y) : event->waitTimeRange.X;
    // Rounded to the nearest millisecond: 7499.6 becomes 7500.
    const s32 wait = truncateToS32(static_cast<f64>(std::floor(w + 0.5f)));
    RefPtr<GMoneyLetter> record(new GMoneyLetter(std::isfinite(amount) ? amount : 0.f, wait, b));
    BaseNode* node = letterTemplate->clone(b, nullptr);
    node->setVisible(true);
    // The node holds just the address for letterNode(); the record itself is kept alive by the
    // letters list.
    node->setUserData(record.get());
    node->setState(BuildingContent::Appear);
    letters.push_back(record);
    // The building takes no focus while the letter lies there; removeLetterAt() allows it again.
    b->setWantFocus(false);
    setTextOf(node->findChild(BuildingContent::Text, 1), formatMoney(record->money));
    b->setProgressArc(node->findChild(BuildingContent::Progress, 1), 0.f);
    return true;
}

// ---- events: the player's clicks --------------------------------------------------------------------------

bool GGameLevelScene::onNodePressedPreview(CEventNodePressedPreview*) { return false; }

bool GGameLevelScene::onNodeHovered(CEventNodeHovered* event)
{
    if (event && event->getGained())
        logInfo(L"Node was hovered " + wide(event->getGained()->getName()));
    return false;
}

bool GGameLevelScene::onNodeUnhovered(CEventNodeUnhovered*) { return false; }

bool GGameLevelScene::onNodeFocused(CEventNodeFocused* event)
{
    if (event && event->getGained())
        logInfo(L"Node was focused " + wide(event->getGained()->getName()));
    return false;
}

bool GGameLevelScene::onNodeUnfocused(CEventNodeUnfocused*) { return false; }

bool GGameLevelScene::onNodePressed(CEventNodePressed* event)
{
    BaseNode* pressed = event ? event->getControl() : nullptr;
    // One click does one thing, by priority: collect a letter, spend a waiting shield, spend a
    // waiting instant upgrade, and only then select the building. A click on the level itself
    // cancels a waiting mode or, if there is none, clears the selection.
    if (!pressed)
        return false;
    logInfo(L"Node was pressed " + wide(pressed->getName()));
    if (GBuildingNode* b = nodeCast<GBuildingNode>(pressed)) {
        if (!isPlace(b))
            return false;
        for (u32 i = 0; i < letters.size(); ++i) {
            if (letters[i]->building != b)
                continue;
            // The only spot where a letter pays. The loop ends with the return, so the swap inside
            // removeLetterAt() does not disturb it.
            money += letters[i]->money;
            recalculate();
            removeLetterAt(i, BuildingContent::DisappearHit);
            playCue(Cues::ObjFound);
            return true;
        }
        // The pointer alone is not enough: the feature must still be running, for its time may
        // have ended since it was switched on.
        if (disableBrokenSource && disableBrokenSource->getFeatureStateByName(DisableBrokenEffect) == 1) {
            const GBuildingDescription* d = b->getDescription();
            // A fitting target is an owned, idle hotel that can still break. It gets the shield, a
            // present fault is mended free of charge, and the feature starts to recharge. A click
            // on another building calls finishFeatureRechargeByName() instead. In both cases the
            // mode is over.
            if (d && b->getState() == EBS_IDLE && b->isOwned() && d->getLevel() > 0 && d->getType() == EBT_HOTEL &&
                b->getCanBeBroken()) {
                b->setCanBeBroken(false);
                b->setShieldEffect(true);
                playCue(Cues::DisableBuildingBroken);
                disableBrokenSource->startFeatureRechargeByName(DisableBrokenEffect);
                if (b->getServiceState() == ESV_BROKEN) {
                    b->setServiceState(ESV_IN_SERVICE);
                    b->refreshFeatureText();
                    recalculate();
                    postStats();
                }
            } else {
                disableBrokenSource->finishFeatureRechargeByName(DisableBrokenEffect);
            }
            disableBrokenSource = nullptr;
            postEvent(new GFeatureEffectEvent(true, OffState));
            return true;
        }
        if (!instantUpgradeSource || instantUpgradeSource->getFeatureStateByName(InstantUpgradeEffect) != 1) {
            previousSelection = selectedBuilding;
            selectedBuilding = b;
            // Sent before the focus is set, so listeners get the new and the former building while
            // the focus change is still to come.
            postEvent(new GBuildingChangedEvent(selectedBuilding, previousSelection));
            b->setFocused(true);
            return true;
        }
        const GBuildingDescription* d = b->getDescription();
        const GBuildingDescription* next = d && catalogue ? catalogue->findBuilding(d->getNextLevelName()) : nullptr;
        // instantUpgradeBuilding() stands last in the chain because it already pays and changes
        // the building; the tests before it must all have passed. d is not null here, since next
        // could not have been found without it.
        if (next && b->isWorking() && d->getLevel() > 0 && d->getType() == EBT_HOTEL && !b->isOnSale() &&
            b->getServiceState() == ESV_IN_SERVICE && canBuild(next) && instantUpgradeBuilding(b)) {
            playCue(Cues::InstantBuildingUpgrade);
            instantUpgradeSource->startFeatureRechargeByName(InstantUpgradeEffect);
        } else {
            instantUpgradeSource->finishFeatureRechargeByName(InstantUpgradeEffect);
        }
        instantUpgradeSource = nullptr;
        postEvent(new GFeatureEffectEvent(true, OffState));
        return true;
    }
    if (pressed == this) {
        if (disableBrokenSource && disableBrokenSource->getFeatureStateByName(DisableBrokenEffect) == 1) {
            disableBrokenSource->finishFeatureRechargeByName(DisableBrokenEffect);
            postEvent(new GFeatureEffectEvent(true, OffState));
            return true;
        }
        if (instantUpgradeSource && instantUpgradeSource->getFeatureStateByName(InstantUpgradeEffect) == 1) {
            instantUpgradeSource->finishFeatureRechargeByName(InstantUpgradeEffect);
            postEvent(new GFeatureEffectEvent(true, OffState));
            return true;
        }
        GBuildingNode* selected = getSelectedBuilding();
        // The selection is taken from the focus, so the building that really has it loses it and
        // is reported as the previous one.
        if (selected)
            selected->setFocused(false);
        previousSelection = selected;
        selectedBuilding = nullptr;
        postEvent(new GBuildingChangedEvent(nullptr, previousSelection));
        return false;
    }
    return false;
}

// ---- saved progress ------------------------------------------------------------------------------------------

void GGameLevelScene::saveProgress(XmlWriter* writer) const
{
    if (!writer)
        return;
    // The sections come in the order in which loading needs them, because loadProgress() works
    // through them as they appear: the buildings stand before the letters that lie on them. The
    // element names and keys are the file format, and a change here needs the same change in the
    // readers.
    writer->writeElement(L"GameProgress");
    writer->writeLineBreak();
    writer->writeElement(L"Props");
    writer->writeLineBreak();
    // Each value is an empty element named after its key, with the value in the attribute V;
    // readProps() expects just that.
    auto prop = [&](const wchar_t* key, const core::stringw& value) {
        writer->writeElement(key, true, L"V", value.c_str());
        writer->writeLineBreak();
    };
    prop(L"T", floatText(playTime));
    prop(L"DTe", floatText(timeOfDay));
    prop(L"M", floatText(money));
    // An instant delivery already paid for is kept in the store.
    prop(L"Mat", floatText(materials + (instantDeliveryLeft >= 0.f ? instantDeliveryAmount : 0.f)));
    prop(L"Wrk", intText(freeWorkers));
    prop(L"PWrk", intText(hiredWorkers));
    // A delivery with no time left has not arrived yet: it is written too.
    if (materialsDeliveryLeft >= 0.f) {
        prop(L"MatT", floatText(materialsDeliveryLeft));
        prop(L"MatTT", floatText(materialsDeliveryTime));
        prop(L"MatAmount", floatText(materialsAmount));
    }
    if (workersDeliveryLeft >= 0.f) {
        prop(L"WrkT", floatText(workersDeliveryLeft));
        prop(L"WrkTT", floatText(workersDeliveryTime));
        prop(L"WrkAmount", intText(workersAmount));
    }
    writer->writeClosingTag(L"Props");
    writer->writeLineBreak();
    writer->writeElement(L"Buildings");
    writer->writeLineBreak();
    // One element per place in list order, empty places included. readBuildings() matches by
    // position, so leaving one out would shift all that follow.
    for (u32 i = 0; i < places.size(); ++i) {
        Properties entries;
        places[i]->saveProgress(entries);
        // A building in its instant-upgrade effect has its new description
        // already: it is saved as the finished upgrade.
        if (places[i].get() == upgradedBuilding) {
            // Without these entries the loading code finds state 0 and no task, and does not try
            // to resume work that has none.
            entries.remove("St");
            entries.remove("StTask");
            entries.remove("StTaskStr");
        }
        core::array<core::stringw> names, values;
        for (u32 e = 0; e < entries.getCount(); ++e) {
            names.push_back(core::stringw(entries.getNameAt(static_cast<s32>(e))));
            values.push_back(core::stringw(entries.getString(entries.getNameAt(static_cast<s32>(e)))));
        }
        writer->writeElement(L"Building", true, names, values);
        writer->writeLineBreak();
    }
    writer->writeClosingTag(L"Buildings");
    writer->writeLineBreak();
    writer->writeElement(L"Letters");
    writer->writeLineBreak();
    // The picture is not saved, only the record; readLetters() clones a new node. The money is
    // written as a whole number.
    for (u32 i = 0; i < letters.size(); ++i) {
        const GMoneyLetter* l = letters[i].get();
        if (!l->building)
            continue;
        const core::stringw b = wide(l->building->getName());
        const core::stringw m = intText(truncateToS32(static_cast<f64>(l->money)));
        const core::stringw t = intText(l->elapsed), et = intText(l->waitTime);
        writer->writeElement(L"L", true, L"B", b.c_str(), L"M", m.c_str(), L"T", t.c_str(), L"ET", et.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(L"Letters");
    writer->writeLineBreak();
    writer->writeElement(L"ActionsHistory");
    writer->writeLineBreak();
    for (u32 i = 0; i < history.size(); ++i) {
        const core::stringw b = wide(history[i].buildingName), p = wide(history[i].placeName);
        const core::stringw a = intText(history[i].action);
        writer->writeElement(L"A", true, L"B", b.c_str(), L"P", p.c_str(), L"A", a.c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(L"ActionsHistory");
    writer->writeLineBreak();
    writer->writeClosingTag(L"GameProgress");
    writer->writeLineBreak();
}

void GGameLevelScene::loadProgress(XmlReader* reader)
{
    if (!reader)
        return;
    // Expects the places, the catalogue and the configuration to be set up already. Values missing
    // from the file keep what setLevelConfiguration() gave them. The loop also ends when the data
    // runs out, so a file that is cut short does not hang it.
    while (reader->read()) {
        if (isEnd(reader, L"GameProgress"))
            break;
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        const core::stringw name = reader->getNodeName();
        if (reader->isEmptyElement())
            continue;
        if (name == L"Props")
            readProps(reader);
        else if (name == L"Buildings") {
            readBuildings(reader);
            recalculate();
        } else if (name == L"Letters")
            readLetters(reader);
        else if (name == L"ActionsHistory")
            readHistory(reader);
        else
            skipXmlElement(reader);
    }
    // The requests were started with fresh countdowns; they are moved on by the time already
    // played. This has to wait until readProps() has set playTime.
    if (configuration && configuration->getRandomEvents()) {
        GLevelRequests* requests = configuration->getRandomEvents();
        for (u32 i = 0; i < requests->getCount(); ++i)
            requests->get(i)->skipTime(truncateToS32(static_cast<f64>(playTime)));
    }
    // Done after all the buildings are in place, since a claim made halfway through would be based
    // on neighbours not yet read.
    for (u32 i = 0; i < places.size(); ++i)
        places[i]->claimServedNeighbours();
    recalculate();
}

void GGameLevelScene::readProps(XmlReader* reader)
{
    // The loop stops at the closing tag or at the end of the data, whichever comes first; the
    // other section readers do the same.
    while (reader->read() && !isEnd(reader, L"Props")) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        const core::stringw key = reader->getNodeName();
        // The attribute is read both as a number with decimals and as a whole number, and the key
        // decides below which one is used.
        const f32 v = floatAttribute(reader, L"V", 0.f);
        const s32 n = reader->getAttributeValueAsInt(core::stringw(L"V"), 0);
        // Only for the message; the clamping itself happens below. Money is left out because it
        // may be negative, and a negative MatT or WrkT is a valid way to say that no delivery
        // runs.
        const bool clamped = (v < 0.f && (key == L"T" || key == L"DTe" || key == L"Mat" || key == L"MatTT" ||
                                          key == L"WrkTT")) ||
                             (n < 0 && (key == L"Wrk" || key == L"PWrk" || key == L"WrkAmount"));
        if (clamped)
            logError(L"Level progress: \"" + key + L"\" below 0 is read as 0");
        if (key == L"T")
            playTime = core::max_(0.f, v);
        else if (key == L"DTe")
            timeOfDay = core::max_(0.f, v);
        else if (key == L"M")
            money = v;
        else if (key == L"Mat")
            materials = core::max_(0.f, v);
        else if (key == L"Wrk")
            freeWorkers = core::max_(0, n);
        else if (key == L"PWrk")
            hiredWorkers = core::max_(0, n);
        else if (key == L"MatT")
            materialsDeliveryLeft = v < 0.f ? -1.f : v;
        else if (key == L"MatTT")
            materialsDeliveryTime = core::max_(0.f, v);
        else if (key == L"MatAmount")
            materialsAmount = v;
        else if (key == L"WrkT")
            workersDeliveryLeft = v < 0.f ? -1.f : v;
        else if (key == L"WrkTT")
            workersDeliveryTime = core::max_(0.f, v);
        else if (key == L"WrkAmount")
            workersAmount = core::max_(0, n);
        if (!reader->isEmptyElement())
            skipXmlElement(reader);
    }
}

void GGameLevelScene::readBuildings(XmlReader* reader)
{
    // Counts only the elements that are matched to a place. Foreign elements are skipped without
    // using up a place, and buildings beyond the last place are ignored.
    u32 index = 0;
    while (reader->read() && !isEnd(reader, L"Buildings")) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        if (reader->getNodeName() != L"Building" || index >= places.size() || !catalogue) {
            if (!reader->isEmptyElement())
                skipXmlElement(reader);
            continue;
        }
        GBuildingNode* b = places[index++].get();
        Properties in;
        readAttributes(reader, in);
        if (!reader->isEmptyElement())
            skipXmlElement(reader);
        const NameId bName(in.getString("B"));
        const GBuildingDescription* current = catalogue->findBuilding(bName);
        // The former description is set first and the current one after it, so that the building
        // ends with the current one and has the other as its previous; demolition and
        // countBuildings() need that.
        const GBuildingDescription* old =
            in.findIndex("OB") >= 0 ? catalogue->findBuilding(NameId(in.getString("OB"))) : nullptr;
        if (current) {
            if (old)
                b->setDescription(old, false, true);
            b->setDescription(current, false, true);
        }
        if (in.findIndex("B") >= 0)
            b->setTemplateName(bName);
        // The place's own reader takes the ownership, sale, features, states
        // and bonuses; the state is set below with its task.
        const core::stringc taskClass = in.getString("StTask");
        // A missing state reads as 0. The entries removed here are dealt with in this method, so
        // the place's own reader does not see them.
        const s32 savedState = in.findIndex("St") >= 0 ? strtol10(in.getString("St").c_str()) : 0;
        in.remove("B");
        in.remove("OB");
        in.remove("St");
        b->loadProgress(in, *catalogue);
        ILevelTask* task = nullptr;
        ELevelTaskKind kind = ELT_BUILD;
        // A task is made only for a known class on a place that was not idle. Clouds are excluded
        // because they belong to no building. Nothing is paid, as the saved stores already lack
        // what the work cost.
        if (!taskClass.empty() && savedState != EBS_IDLE && taskFactory &&
            taskFactory->kindOfClassName(taskClass, kind) && kind != ELT_CLOUDS) {
            GLevelTaskOrder order = orderFor(kind, b);
            order.target = b->getDescription();
            order.featureIndex = 0;
            // A unique upgrade under way resumes as one, not as a build.
            order.uniqUpgrade = kind == ELT_BUILD && savedState == EBS_UNIQUE_UPGRADE;
            const GBuildingDescription* empty = catalogue->findBuilding(BuildingPlaceName);
            // As in destroyBuilding(), the task is created while the place shows the building to
            // be demolished, and the place is emptied afterwards. The reference keeps that
            // description alive through both changes.
            if (kind == ELT_DESTROY && b->getPreviousDescription()) {
                RefPtr<GBuildingDescription> demolished =
                    RefPtr<GBuildingDescription>::share(const_cast<GBuildingDescription*>(b->getPreviousDescription()));
                b->setDescription(demolished.get(), false, true);
            }
            // Called directly and not through startTask(): the task joins the list only after the
            // place has its state and the task its saved progress.
            task = taskFactory->createTask(order);
            if (kind == ELT_DESTROY && empty)
                b->setDescription(empty, false, true);
        }
        const bool knownState = savedState == EBS_IDLE || savedState == EBS_CONSTRUCTION ||
                                savedState == EBS_DEMOLITION || savedState == EBS_SERVICE ||
                                savedState == EBS_UNIQUE_UPGRADE;
        if (!knownState)
            logError(L"Level progress: unknown building state " + intText(savedState) + L" on \"" +
                     wide(b->getName()) + L"\"");
        else if (savedState != EBS_IDLE && !task)
            // Work that cannot go on is not left hanging: the place is idle
            // with what it has.
            logError(L"Level progress: the work on \"" + wide(b->getName()) + L"\" cannot be resumed");
        // A state without its task would leave the place busy forever, so it falls back to idle.
        b->setState(task && knownState ? savedState : EBS_IDLE, task);
        if (task) {
            task->loadFromString(in.getString("StTaskStr"));
            tasks.push_back(RefPtr<ILevelTask>(task));
        }
        if (b->getState() == EBS_IDLE && b->getServiceState() == ESV_IN_SERVICE) {
            b->setState(Content::Operable);
            b->setState(Content::Normal);
        }
        // The shield is not saved by itself; it is derived from the flag that the place has just
        // read.
        b->setShieldEffect(!b->getCanBeBroken());
        b->refreshFeatureText();
    }
}

void GGameLevelScene::readLetters(XmlReader* reader)
{
    TemplateCollectionNode* collection = templates();
    while (reader->read() && !isEnd(reader, L"Letters")) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        const NameId place(core::stringc(reader->getAttributeValue(core::stringw(L"B"))));
        const s32 m = reader->getAttributeValueAsInt(core::stringw(L"M"), 0);
        const s32 t = reader->getAttributeValueAsInt(core::stringw(L"T"), 0);
        const s32 et = reader->getAttributeValueAsInt(core::stringw(L"ET"), 0);
        if (!reader->isEmptyElement())
            skipXmlElement(reader);
        // A letter is refused if its place does not exist, already has one, or if money or wait
        // time is negative; the message names the place and reading goes on with the next letter.
        GBuildingNode* b = findPlace(place);
        bool taken = false;
        for (u32 l = 0; l < letters.size(); ++l)
            taken = taken || letters[l]->building == b;
        BaseNode* letterTemplate = collection ? collection->getTemplate(BuildingContent::MoneyLetter) : nullptr;
        if (!b || taken || m < 0 || et < 0 || !letterTemplate) {
            logError(L"Level progress: a money letter for \"" + wide(place) + L"\" is not restored");
            continue;
        }
        RefPtr<GMoneyLetter> record(new GMoneyLetter(static_cast<f32>(m), et, b));
        // An elapsed time beyond the wait time is accepted; update() then removes the letter at
        // its next pass. The progress arc is also left to update().
        record->elapsed = core::max_(0, t);
        BaseNode* node = letterTemplate->clone(b, nullptr);
        node->setVisible(true);
        node->setUserData(record.get());
        node->setState(BuildingContent::Appear);
        letters.push_back(record);
        b->setWantFocus(false);
        setTextOf(node->findChild(BuildingContent::Text, 1), formatMoney(record->money));
    }
}

void GGameLevelScene::readHistory(XmlReader* reader)
{
    while (reader->read() && !isEnd(reader, L"ActionsHistory")) {
        if (reader->getNodeType() != XmlNodeType::Element)
            continue;
        GActionsHistoryEntry entry;
        entry.action = reader->getAttributeValueAsInt(core::stringw(L"A"), 0);
        entry.buildingName = NameId(core::stringc(reader->getAttributeValue(core::stringw(L"B"))));
        entry.placeName = NameId(core::stringc(reader->getAttributeValue(core::stringw(L"P"))));
        if (!reader->isEmptyElement())
            skipXmlElement(reader);
        // Entries are appended in file order, so the history keeps its sequence; a missing action
        // code reads as 0.
        history.push_back(entry);
    }
}

} // namespace game
