// SpawnerNode
//   - construction, identity and reflection
//   - templates and the timer
//   - spawning
//   - properties and copying

#include "engine/scene/SpawnerNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Properties.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>

namespace engine {

namespace {

// In milliseconds. Elapsed time is banked between steps, so this limits how finely spawns are
// timed, not how many are made.
const u32 SpawnInterval = 30;

const core::stringc ObjectsPropertiesKey{"ObjectsProperties"};
const core::stringc LifeTimeProperty{"LifeTime"};

// A draw from the range; none is taken when it is empty.
f32 drawFrom(const core::vector2df& range)
{
    if (range.X == range.Y)
        return range.X;
    return EngineServices::getInstance()->getRandomGenerator()->randomFloatRange(range.X, range.Y);
}

} // namespace

// ---- Construction, identity and reflection ---------------------------------------

SpawnerNode::SpawnerNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    interval = SpawnInterval;
}

SpawnerNode::~SpawnerNode()
{
    templates.clear();
    objectsProperties.reset();
}

const PropertyTable& SpawnerNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&SpawnerNode::setObjTemplate, &SpawnerNode::getObjTemplate>("ObjTemplate", core::stringc())
            .copiedByClass()
            .add<&SpawnerNode::ghostCopies>("IsSpawnedObjectGhost", true)
            // Enabling draws a start delay from the range read before it.
            .add<&SpawnerNode::setEnabled, &SpawnerNode::enabled>("Enabled", true)
            .loadedLast()
            .copiedByClass()
            .add<&SpawnerNode::startDelayRange>("ObjectsSpawnStartDelayRange", core::vector2df(0.f, 0.f))
            .loadedThrough<&SpawnerNode::loadStartDelayRange>()
            .add<&SpawnerNode::perSecRange>("ObjectsPerSecRange", core::vector2df(1.f, 1.f))
            .add<&SpawnerNode::lifeTimeRange>("ObjectsLifeTimeRange", core::vector2df(1000.f, 1000.f))
            .add<&SpawnerNode::xDeltaRange>("ObjectsXDeltaRange", core::vector2df(0.f, 0.f))
            .add<&SpawnerNode::yDeltaRange>("ObjectsYDeltaRange", core::vector2df(0.f, 0.f))
            .add<&SpawnerNode::rotationDeltaRange>("ObjectsRotationDeltaRange", core::vector2df(0.f, 0.f));
    return table;
}

// ---- Templates and the timer ---------------------------------------------------------------

TemplateCollectionNode* SpawnerNode::sceneTemplates() const
{
    SceneManager* manager = getSceneManager();
    return manager ? manager->getTemplateCollection() : nullptr;
}

void SpawnerNode::setObjTemplate(const core::stringc& names)
{
    // The names are kept even without a scene manager, and onAttached looks them up once there is
    // one.
    templateNames = splitNameIds(names, true);
    if (getSceneManager())
        resolveTemplates(sceneTemplates());
}

core::stringc SpawnerNode::getObjTemplate() const
{
    return narrow(joinNameIds(templateNames));
}

void SpawnerNode::resolveTemplates(TemplateCollectionNode* collection)
{
    // A null collection keeps the templates found earlier instead of emptying the list.
    if (!collection)
        return;
    templates.clear();
    // Names the collection does not know are skipped, so templates can be shorter than
    // templateNames and their indexes need not match.
    for (u32 i = 0; i < templateNames.size(); ++i)
        if (BaseNode* found = collection->getTemplate(templateNames[i]))
            templates.push_back(RefPtr<BaseNode>::share(found));
}

bool SpawnerNode::onAttached(CEventNodeAttached* event)
{
    if (event->getSceneManager())
        resolveTemplates(event->getSceneManager()->getTemplateCollection());
    return false;
}

bool SpawnerNode::onTemplatesChanged(CEventTemplatesChanged* event)
{
    resolveTemplates(event->getTemplateCollection());
    return false;
}

void SpawnerNode::joinSceneTimer()
{
    SceneNode* scene = getOwningScene();
    // Outside a scene this sets null, and render tries again in each pass until a timer manager is
    // found.
    setTimerManager(scene ? scene->getTimerManager() : nullptr);
}

void SpawnerNode::setEnabled(bool value)
{
    enabled = value;
    if (!value) {
        spawnClock = 0.f;
        setTimerManager(nullptr);
        return;
    }
    // The delay is banked as negative time. With a range of (500, 500) the clock starts at -500,
    // and at 1 object per second the first one comes after about 1500 ms: the delay, then one full
    // period.
    spawnClock = -drawFrom(startDelayRange);
    joinSceneTimer();
}

void SpawnerNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
    // Covers a node that was enabled before it had a scene, as the default value does without any
    // call of setEnabled. A node already registered is left alone.
    if (enabled && !getTimerManager()) {
        SceneNode* scene = getOwningScene();
        if (scene && scene->getTimerManager())
            setTimerManager(scene->getTimerManager());
    }
}

// ---- Spawning --------------------------------------------------------------------------------

bool SpawnerNode::update(u32 elapsedMs)
{
    spawnClock += f32(elapsedMs);
    if (!(spawnClock > 0.f))
        return true;
    // The rate is drawn again in each step past the start delay, so with a real range the period
    // varies while the banked time carries over.
    const f32 rate = drawFrom(perSecRange);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates, before the division below.
    if (!(rate > 0.f))
        return true;
    const f32 period = 1000.f / rate;
    // Only whole periods count, and the remainder stays banked. At 4 objects per second the period
    // is 250 ms, so a clock of 620 gives 2 objects and leaves 120.
    const f32 due = std::trunc(spawnClock / period);
    if (!(due >= 1.f))
        return true;
    // The limit is compared as a float before the cast, because a very large value would not fit
    // in s32.
    const s32 count = due < f32(MAX_SPAWNS_PER_STEP) ? s32(due) : MAX_SPAWNS_PER_STEP;
    spawnClock -= period * f32(count);
    // A burst beyond the limit is dropped, not carried into later steps.
    if (spawnClock >= period)
        spawnClock = std::fmod(spawnClock, period);
    // Keeps this node alive until the step returns, even if making the copies drops the last other
    // reference to it.
    RefPtr<SpawnerNode> self = RefPtr<SpawnerNode>::share(this);
    spawn(count);
    return true;
}

BaseNode* SpawnerNode::spawn(s32 count)
{
    // An empty list must stop here, since its size is the divisor that picks the template.
    if (templates.size() == 0 || count <= 0)
        return nullptr;
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    BaseNode* last = nullptr;
    for (s32 i = 0; i < count; ++i) {
        // The drawn values are written to the shared template itself and reach the copy through
        // clone. The template keeps them until the next spawn that picks it.
        RefPtr<BaseNode> model = templates[random->nextFast() % templates.size()];
        if (objectsProperties) {
            // Applied before the drawn values, so a LifeTime in this set is overwritten by the one
            // drawn below.
            for (u32 v = 0; v < objectsProperties->getCount(); ++v)
                model->setProperty(objectsProperties->getNameAt(s32(v)), objectsProperties->getValueAt(s32(v)));
        }
        const f32 life = std::trunc(drawFrom(lifeTimeRange));
        RefPtr<CPropertyData> lifeValue;
        // Fractions are cut, so 1500.9 becomes 1500. NaN and values that s32 cannot hold become 0
        // rather than going through an undefined cast.
        CPropertyDataInt::create(lifeValue, life > -2147483648.f && life < 2147483647.f ? s32(life) : 0);
        model->setProperty(LifeTimeProperty, lifeValue);
        const f32 y = drawFrom(yDeltaRange);
        const f32 x = drawFrom(xDeltaRange);
        // Only X and Y are drawn; Z stays as the template has it.
        model->setPosition(core::vector3df(x, y, model->getPosition().Z));
        model->setRotation(core::vector3df(0.f, 0.f, drawFrom(rotationDeltaRange)));
        BaseNode* copy = model->clone(this, nullptr);
        // A failed clone uses up its turn, so fewer than count copies may be made, and last still
        // names the latest success.
        if (!copy)
            continue;
        if (ghostCopies)
            copy->setUnlisted(true);
        // Copies are shown even when their template is hidden.
        copy->setVisible(true);
        last = copy;
    }
    return last;
}

// ---- Properties and copying --------------------------------------------------------------------

void SpawnerNode::setObjectsProperties(Properties* properties)
{
    // The set is shared, not copied, so later changes to it show in later spawns.
    objectsProperties = RefPtr<Properties>::share(properties);
}

void SpawnerNode::loadStartDelayRange(const core::vector2df& range)
{
    startDelayRange = range;
    // Unlike the public setter of this range, which leaves the running clock alone until the next
    // enabling.
    spawnClock = -drawFrom(startDelayRange);
}

// The table copies the ranges and the ghost flag; the templates, the start
// delay's draw and enabling follow here, in that order.
void SpawnerNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    // Holds the source while the base class copies, as it is read again afterwards.
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    BaseNode::copyFrom(source, sceneManager);
    SpawnerNode* spawner = nodeCast<SpawnerNode>(source);
    // A source of another class gives only its base part.
    if (!spawner)
        return;
    spawnClock = -drawFrom(startDelayRange);
    templateNames = spawner->templateNames;
    if (getSceneManager())
        resolveTemplates(sceneTemplates());
    // Must follow the copying of the ranges, because enabling draws from startDelayRange.
    setEnabled(spawner->enabled);
    objectsProperties = spawner->objectsProperties;
}

// ObjectsProperties, a collection rather than a value, is stored last.
void SpawnerNode::saveProperties(Properties* properties)
{
    if (!properties)
        return;
    BaseNode::saveProperties(properties);
    if (objectsProperties)
        properties->addProperties(ObjectsPropertiesKey, objectsProperties.get());
}

void SpawnerNode::loadProperties(Properties* properties)
{
    if (!properties)
        return;
    BaseNode::loadProperties(properties);
    const s32 at = properties->findIndex(ObjectsPropertiesKey);
    // Without the key the current set stays; a key holding another type of value clears it.
    if (at >= 0) {
        RefPtr<CPropertyData> value = properties->getValueAt(at);
        CPropertyDataProperties* collection =
            value && value->getTypeId() == EPDT_PROPERTIES ? static_cast<CPropertyDataProperties*>(value.get()) : nullptr;
        objectsProperties = collection ? collection->properties : RefPtr<Properties>();
    }
}

} // namespace engine
