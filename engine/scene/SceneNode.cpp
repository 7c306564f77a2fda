/*
 * Gives game code its ways to change scenes and hands the actual change to the scene manager. Each
 * navigation method first finds its target, either given, loaded from a file or reached over the
 * previousScene links, and returns false or null before calling the manager if the target or the
 * manager is lacking. Reached states travel the other way, from the control up to the parent.
 */
#include "engine/scene/SceneNode.h"

#include "engine/resources/ContentManager.h"
#include "engine/scene/SceneManager.h"

namespace engine {

const SceneStateNames& sceneStates()
{
    static const SceneStateNames names;
    return names;
}

SceneNode::SceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
}

bool SceneNode::onStateReached(CEventStateReached* event)
{
    // The control gets the event first, and one it handles does not go up.
    if (ControlNode::onStateReached(event))
        return true;
    return routeToParent(EEP_SELF_THEN_UP, event);
}

bool SceneNode::navigateTo(SceneNode* scene, bool keepVisible, NameId leaveState, NameId enterState)
{
    SceneManager* manager = getSceneManager();
    if (!scene || !manager)
        return false;
    return manager->switchScene(manager->getCurrentScene(), scene, leaveState, enterState, keepVisible);
}

bool SceneNode::navigateBack(u32 steps, NameId leaveState, NameId enterState)
{
    SceneManager* manager = getSceneManager();
    SceneNode* target = previousScene;
    // With steps 0 the target is the previous scene; steps 2 follows two more links, to the third
    // scene back. A chain that ends too early leaves target null, so asking for too many steps
    // fails instead of stopping at the oldest scene.
    for (u32 i = 0; target && i < steps; ++i)
        target = i < MAX_CHAIN_LENGTH ? target->previousScene : nullptr;
    if (!target || !manager)
        return false;
    // The scene being left is this one, whereas navigateTo leaves the manager's current scene.
    return manager->navigateBack(this, target, leaveState, enterState);
}

bool SceneNode::navigateBackToType(u32 typeId, NameId leaveState, NameId enterState)
{
    SceneManager* manager = getSceneManager();
    if (!manager)
        return false;
    SceneNode* target = previousScene;
    for (u32 i = 0; target && i < MAX_CHAIN_LENGTH; ++i, target = target->previousScene) {
        if (target->getTypeId() == typeId)
            return manager->navigateBack(this, target, leaveState, enterState);
    }
    return false;
}

MessageBoxNode* SceneNode::showMessageBox(NameId templateName, const core::array<core::stringw>& buttons,
                                          const core::stringw& title, const core::stringw& body)
{
    SceneManager* manager = getSceneManager();
    return manager ? manager->showMessageBox(this, templateName, buttons, title, body) : nullptr;
}

SceneNode* SceneNode::navigateToFile(const core::stringw& path, bool keepVisible, NameId leaveState,
                                     NameId enterState)
{
    CContentManager* content = getContentManager();
    if (path.empty() || !content)
        return nullptr;
    // The reference is held until the switch is over, so the scene cannot be freed between loading
    // and being taken over.
    RefPtr<IContent> loaded(content->getContent(ECT_SCENE_NODE, path, true));
    SceneNode* scene = nodeCast<SceneNode>(dynamic_cast<BaseNode*>(loaded.get()));
    if (!scene)
        return nullptr;
    // The scene manager holds the scene from here on; a failed switch lets
    // the loaded scene go with the reference.
    return navigateTo(scene, keepVisible, leaveState, enterState) ? scene : nullptr;
}

void SceneNode::finishStateOnChildren(NameId state)
{
    // Stopping an animator may run code that lets go of nodes, so this scene, the template root
    // and the child in hand are each held. Both loops ask for the child count again at every step
    // because the lists may shrink meanwhile.
    RefPtr<SceneNode> self = RefPtr<SceneNode>::share(this);
    if (ControlNode* root = getTemplateRoot()) {
        RefPtr<ControlNode> heldRoot = RefPtr<ControlNode>::share(root);
        for (u32 i = 0; i < root->getChildCount(); ++i)
            RefPtr<BaseNode>::share(root->getChild(i))->stopStateAnimator(state, true);
    }
    for (u32 i = 0; i < getChildCount(); ++i)
        RefPtr<BaseNode>::share(getChild(i))->stopStateAnimator(state, true);
}

} // namespace engine
