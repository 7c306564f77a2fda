#pragma once
// SpawnerNode: keeps a stream of decorative objects going. After a random
// start delay it makes, at a random rate, copies of template nodes of the
// scene's template collection (ObjTemplate: names joined with ";"), places
// each at a random offset and rotation in its own frame, gives it a random
// life time through the copy's "LifeTime" property and the values of
// ObjectsProperties by name, and adds it as its last child. The copies
// live on by themselves: classes that publish "LifeTime" end themselves;
// the spawner keeps no list of them. Ghost copies (IsSpawnedObjectGhost,
// the default) are neither saved nor cloned with the spawner.
//
// Every range is (min, max); a draw is min + (max - min) x the services'
// fast random float, none when min equals max. Defaults: no start delay,
// 1 object per second, a life of 1000 ms, no offset or rotation. Times in
// ms, rotation in degrees. The spawner runs on its scene's timer manager
// every 30 ms while enabled: it joins it at its first render pass (or when
// enabled inside a scene) and leaves it when disabled. A rate that is no
// positive number spawns nothing; one step spawns at most
// MAX_SPAWNS_PER_STEP objects, the rest of the banked time is dropped.
// Templates and ObjectsProperties are held with a reference. Class name
// "SpawnerNode", type id 19.

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace engine {

class TemplateCollectionNode;

class SpawnerNode : public NodeClass<SpawnerNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = ENT_SPAWNER_NODE;
    static constexpr char CLASS_NAME[] = "SpawnerNode";
    static constexpr s32 MAX_SPAWNS_PER_STEP = 64;

    SpawnerNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~SpawnerNode() override;

    // Renders, then joins the scene's timer manager when enabled.
    void render(RenderList& renderList) override;
    void copyFrom(BaseNode* source, SceneManager* sceneManager) override;
    bool onAttached(CEventNodeAttached* event) override;
    bool onTemplatesChanged(CEventTemplatesChanged* event) override;
    void saveProperties(Properties* properties) override;
    void loadProperties(Properties* properties) override;

    // The spawning step; always true.
    bool update(u32 elapsedMs) override;

    static const PropertyTable& getClassPropertyTable();

    // Names split at ";"; the templates are looked up when the node has a
    // scene manager.
    void setObjTemplate(const core::stringc& names);
    core::stringc getObjTemplate() const;
    // Looks the names up in the collection (nothing when it is null).
    void resolveTemplates(TemplateCollectionNode* collection);
    u32 getTemplateCount() const { return templates.size(); }
    // Disabled: no timer manager, no banked time; enabled: a new start
    // delay.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled; }
    // Makes count copies; the last one made (lent), or null.
    BaseNode* spawn(s32 count);

    f32 getSpawnClock() const { return spawnClock; }
    bool isSpawnedObjectGhost() const { return ghostCopies; }
    void setSpawnedObjectGhost(bool ghost) { ghostCopies = ghost; }
    void setObjectsSpawnStartDelayRange(const core::vector2df& range) { startDelayRange = range; }
    void setObjectsPerSecRange(const core::vector2df& range) { perSecRange = range; }
    void setObjectsLifeTimeRange(const core::vector2df& range) { lifeTimeRange = range; }
    void setObjectsXDeltaRange(const core::vector2df& range) { xDeltaRange = range; }
    void setObjectsYDeltaRange(const core::vector2df& range) { yDeltaRange = range; }
    void setObjectsRotationDeltaRange(const core::vector2df& range) { rotationDeltaRange = range; }
    const core::vector2df& getObjectsSpawnStartDelayRange() const { return startDelayRange; }
    const core::vector2df& getObjectsPerSecRange() const { return perSecRange; }
    const core::vector2df& getObjectsLifeTimeRange() const { return lifeTimeRange; }
    const core::vector2df& getObjectsXDeltaRange() const { return xDeltaRange; }
    const core::vector2df& getObjectsYDeltaRange() const { return yDeltaRange; }
    const core::vector2df& getObjectsRotationDeltaRange() const { return rotationDeltaRange; }
    // Values given to every copy by name (held); null for none.
    void setObjectsProperties(Properties* properties);
    Properties* getObjectsProperties() const { return objectsProperties.get(); }

private:
    // Loading's setter of the start delay range: draws the delay at once.
    void loadStartDelayRange(const core::vector2df& range);
    TemplateCollectionNode* sceneTemplates() const;
    // Moves the registration to the owning scene's timer manager.
    void joinSceneTimer();

    core::array<NameId> templateNames;
    core::array<RefPtr<BaseNode>> templates;
    f32 spawnClock = 0.f;
    bool enabled = true;
    bool ghostCopies = true;
    core::vector2df startDelayRange{0.f, 0.f};
    core::vector2df perSecRange{1.f, 1.f};
    core::vector2df lifeTimeRange{1000.f, 1000.f};
    core::vector2df xDeltaRange{0.f, 0.f};
    core::vector2df yDeltaRange{0.f, 0.f};
    core::vector2df rotationDeltaRange{0.f, 0.f};
    RefPtr<Properties> objectsProperties;
};

} // namespace engine
