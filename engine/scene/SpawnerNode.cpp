// SpawnerNode
//   - construction, identity and reflection
//   - templates and the timer
//   - spawning
//   - properties and copying

#include "engine/scene/SpawnerNode.h"

#include "engine/core/EngineServices.h"
#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"
#include "engine/scene/NodeProperties.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"

#include <cmath>

namespace engine {

namespace {

const u32 SpawnInterval = 30;

struct SpawnerKeys {
    const core::stringc objTemplate{"ObjTemplate"};
    const core::stringc enabled{"Enabled"};
    const core::stringc ghost{"IsSpawnedObjectGhost"};
    const core::stringc startDelay{"ObjectsSpawnStartDelayRange"};
    const core::stringc perSec{"ObjectsPerSecRange"};
    const core::stringc lifeTime{"ObjectsLifeTimeRange"};
    const core::stringc xDelta{"ObjectsXDeltaRange"};
    const core::stringc yDelta{"ObjectsYDeltaRange"};
    const core::stringc rotationDelta{"ObjectsRotationDeltaRange"};
    const core::stringc properties{"ObjectsProperties"};
    const core::stringc lifeTimeProperty{"LifeTime"};
};

const SpawnerKeys& spawnerKeys()
{
    static const SpawnerKeys keys;
    return keys;
}

// A draw from the range; none is taken when it is empty.
f32 drawFrom(const core::vector2df& range)
{
    if (range.X == range.Y)
        return range.X;
    return EngineServices::getInstance()->getRandomGenerator()->randomFloatRange(range.X, range.Y);
}

void saveRange(Properties* properties, const core::stringc& key, const core::vector2df& range, f32 start)
{
    if (range.X != start || range.Y != start)
        properties->addVector2d(key, range);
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
            .add<&SpawnerNode::setObjTemplate, &SpawnerNode::getObjTemplate>("ObjTemplate")
            .add<&SpawnerNode::setEnabled, &SpawnerNode::enabled>("Enabled")
            .add<&SpawnerNode::ghostCopies>("IsSpawnedObjectGhost")
            .add<&SpawnerNode::startDelayRange>("ObjectsSpawnStartDelayRange")
            .add<&SpawnerNode::perSecRange>("ObjectsPerSecRange")
            .add<&SpawnerNode::lifeTimeRange>("ObjectsLifeTimeRange")
            .add<&SpawnerNode::xDeltaRange>("ObjectsXDeltaRange")
            .add<&SpawnerNode::yDeltaRange>("ObjectsYDeltaRange")
            .add<&SpawnerNode::rotationDeltaRange>("ObjectsRotationDeltaRange");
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
    if (!collection)
        return;
    templates.clear();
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
    spawnClock = -drawFrom(startDelayRange);
    joinSceneTimer();
}

void SpawnerNode::render(RenderList& renderList)
{
    BaseNode::render(renderList);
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
    const f32 rate = drawFrom(perSecRange);
    if (!(rate > 0.f))
        return true;
    const f32 period = 1000.f / rate;
    const f32 due = std::trunc(spawnClock / period);
    if (!(due >= 1.f))
        return true;
    const s32 count = due < f32(MAX_SPAWNS_PER_STEP) ? s32(due) : MAX_SPAWNS_PER_STEP;
    spawnClock -= period * f32(count);
    // A burst beyond the limit is dropped, not carried into later steps.
    if (spawnClock >= period)
        spawnClock = std::fmod(spawnClock, period);
    RefPtr<SpawnerNode> self = RefPtr<SpawnerNode>::share(this);
    spawn(count);
    return true;
}

BaseNode* SpawnerNode::spawn(s32 count)
{
    if (templates.size() == 0 || count <= 0)
        return nullptr;
    const SpawnerKeys& key = spawnerKeys();
    RandomGenerator* random = EngineServices::getInstance()->getRandomGenerator();
    BaseNode* last = nullptr;
    for (s32 i = 0; i < count; ++i) {
        RefPtr<BaseNode> model = templates[random->nextFast() % templates.size()];
        if (objectsProperties) {
            for (u32 v = 0; v < objectsProperties->getCount(); ++v)
                model->setProperty(objectsProperties->getNameAt(s32(v)), objectsProperties->getValueAt(s32(v)));
        }
        const f32 life = std::trunc(drawFrom(lifeTimeRange));
        RefPtr<CPropertyData> lifeValue;
        CPropertyDataInt::create(lifeValue, life > -2147483648.f && life < 2147483647.f ? s32(life) : 0);
        model->setProperty(key.lifeTimeProperty, lifeValue);
        const f32 y = drawFrom(yDeltaRange);
        const f32 x = drawFrom(xDeltaRange);
        model->setPosition(core::vector3df(x, y, model->getPosition().Z));
        model->setRotation(core::vector3df(0.f, 0.f, drawFrom(rotationDeltaRange)));
        BaseNode* copy = model->clone(this, nullptr);
        if (!copy)
            continue;
        if (ghostCopies)
            copy->setUnlisted(true);
        copy->setVisible(true);
        last = copy;
    }
    return last;
}

// ---- Properties and copying --------------------------------------------------------------------

void SpawnerNode::setObjectsProperties(Properties* properties)
{
    objectsProperties = RefPtr<Properties>::share(properties);
}

void SpawnerNode::copyFrom(BaseNode* source, SceneManager* sceneManager)
{
    if (!source || source == this)
        return;
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(source);
    BaseNode::copyFrom(source, sceneManager);
    SpawnerNode* spawner = nodeCast<SpawnerNode>(source);
    if (!spawner)
        return;
    ghostCopies = spawner->ghostCopies;
    startDelayRange = spawner->startDelayRange;
    spawnClock = -drawFrom(startDelayRange);
    perSecRange = spawner->perSecRange;
    lifeTimeRange = spawner->lifeTimeRange;
    xDeltaRange = spawner->xDeltaRange;
    yDeltaRange = spawner->yDeltaRange;
    rotationDeltaRange = spawner->rotationDeltaRange;
    templateNames = spawner->templateNames;
    if (getSceneManager())
        resolveTemplates(sceneTemplates());
    setEnabled(spawner->enabled);
    objectsProperties = spawner->objectsProperties;
}

void SpawnerNode::saveProperties(Properties* properties)
{
    if (!properties)
        return;
    BaseNode::saveProperties(properties);
    const SpawnerKeys& key = spawnerKeys();
    if (templateNames.size() != 0)
        properties->addString(key.objTemplate, getObjTemplate());
    if (!ghostCopies)
        properties->addBool(key.ghost, false);
    if (!enabled)
        properties->addBool(key.enabled, false);
    saveRange(properties, key.startDelay, startDelayRange, 0.f);
    saveRange(properties, key.perSec, perSecRange, 1.f);
    saveRange(properties, key.lifeTime, lifeTimeRange, 1000.f);
    saveRange(properties, key.xDelta, xDeltaRange, 0.f);
    saveRange(properties, key.yDelta, yDeltaRange, 0.f);
    saveRange(properties, key.rotationDelta, rotationDeltaRange, 0.f);
    if (objectsProperties)
        properties->addProperties(key.properties, objectsProperties.get());
}

void SpawnerNode::loadProperties(Properties* properties)
{
    if (!properties)
        return;
    BaseNode::loadProperties(properties);
    const SpawnerKeys& key = spawnerKeys();
    loadPropertyValue(properties, key.startDelay, startDelayRange);
    spawnClock = -drawFrom(startDelayRange);
    loadPropertyValue(properties, key.perSec, perSecRange);
    loadPropertyValue(properties, key.lifeTime, lifeTimeRange);
    loadPropertyValue(properties, key.xDelta, xDeltaRange);
    loadPropertyValue(properties, key.yDelta, yDeltaRange);
    loadPropertyValue(properties, key.rotationDelta, rotationDeltaRange);
    const s32 at = properties->findIndex(key.properties);
    if (at >= 0) {
        RefPtr<CPropertyData> value = properties->getValueAt(at);
        CPropertyDataProperties* collection =
            value && value->getTypeId() == EPDT_PROPERTIES ? static_cast<CPropertyDataProperties*>(value.get()) : nullptr;
        objectsProperties = collection ? collection->properties : RefPtr<Properties>();
    }
    core::stringc names;
    if (loadPropertyValue(properties, key.objTemplate, names))
        setObjTemplate(names);
    bool flag = false;
    if (loadPropertyValue(properties, key.enabled, flag))
        setEnabled(flag);
    loadPropertyValue(properties, key.ghost, ghostCopies);
}

} // namespace engine
