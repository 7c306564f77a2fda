/*
 * Decides at most once per node whether to place a decoration under it, and picks which template
 * and which state at random. The property setters turn text lists into id arrays, and they affect
 * the spawn only if they run before the first render, which uses up the pending flag. Render then
 * goes on to the base class whatever the outcome.
 */
#include "game/nodes/GOnceSpawnerNode.h"

#include "game/nodes/AmbientSupport.h"

#include "engine/core/RandomGenerator.h"
#include "engine/core/TextHelpers.h"
#include "engine/core/Unicode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"

namespace game {

GOnceSpawnerNode::GOnceSpawnerNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

// The pending flag is not copied: a copy spawns on its own first render.
const PropertyTable& GOnceSpawnerNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GOnceSpawnerNode::setObjTemplateIDs, &GOnceSpawnerNode::getObjTemplateIDs>("ObjTemplateIDs",
                                                                                             core::stringc())
            .add<&GOnceSpawnerNode::setObjState, &GOnceSpawnerNode::getObjState>("ObjState", core::stringc())
            .add<&GOnceSpawnerNode::showLevelPercent>("ShowLevelPercent", 50);
    return table;
}

void GOnceSpawnerNode::setObjTemplateIDs(const core::stringc& names)
{
    templateNames = splitNameIds(names, true);
}

core::stringc GOnceSpawnerNode::getObjTemplateIDs() const
{
    return narrow(joinNameIds(templateNames));
}

void GOnceSpawnerNode::setObjState(const core::stringc& names)
{
    states = splitNameIds(names, true);
}

core::stringc GOnceSpawnerNode::getObjState() const
{
    return narrow(joinNameIds(states));
}

void GOnceSpawnerNode::render(RenderList& renderList)
{
    if (pending) {
        // Cleared before anything is drawn, so a failed draw, an unknown template name or a
        // manager without a collection also uses up the single attempt.
        pending = false;
        RandomGenerator* random = ambientRandom();
        const s32 chance = random->randomInt(1, 99);
        SceneManager* manager = getSceneManager();
        TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
        // With 50, the draws 1 to 49 pass. A percentage of 1 or less can never spawn, and 100 or
        // more passes every draw.
        if (chance < showLevelPercent && collection && templateNames.size() != 0) {
            // Both bounds can be drawn, hence size minus 1; the size test above keeps that from
            // becoming -1.
            const NameId id = templateNames[random->randomInt(0, s32(templateNames.size()) - 1)];
            if (BaseNode* model = collection->getTemplate(id)) {
                RefPtr<BaseNode> copy = RefPtr<BaseNode>::share(model->clone(this, manager));
                if (copy) {
                    copy->setUnlisted(true);
                    copy->setVisible(true);
                    // With no states listed, the copy's state is left alone.
                    if (states.size() != 0)
                        copy->setState(states[random->randomInt(0, s32(states.size()) - 1)]);
                    spawned = copy;
                }
            }
        }
    }
    BaseNode::render(renderList);
}

} // namespace game
