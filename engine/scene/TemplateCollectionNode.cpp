/*
 * Keeps a map from name to child node, which onLoaded fills and applyTemplate reads through
 * getTemplate to restyle another node. The map holds its own reference to each entry, taken on a
 * successful insert and dropped in the destructor, so running onLoaded again takes no second one.
 * applyTemplate empties the target before it looks the name up.
 */
#include "engine/scene/TemplateCollectionNode.h"

namespace engine {

TemplateCollectionNode::TemplateCollectionNode(const ContentId& contentId, BaseNode* parent,
                                               SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager)
{
    setContentFlags(ECFL_SHARED);
}

TemplateCollectionNode::~TemplateCollectionNode()
{
    for (TreeMap<NameId, BaseNode*>::Iterator it = templates.getIterator(); !it.atEnd(); ++it)
        it.getValue()->drop();
    templates.clear();
}

void TemplateCollectionNode::onLoaded()
{
    for (u32 i = 0; i < getChildCount(); ++i) {
        BaseNode* child = getChild(i);
        if (templates.insert(child->getName(), child).inserted)
            child->grab();
    }
}

BaseNode* TemplateCollectionNode::getTemplate(NameId templateName) const
{
    TreeMap<NameId, BaseNode*>::ConstIterator it = templates.find(templateName);
    return it.atEnd() ? nullptr : it.getValue();
}

bool TemplateCollectionNode::applyTemplate(NameId templateName, BaseNode* root)
{
    if (!root)
        return false;
    // Keeps root alive until return, even if stopping animators or removing children releases
    // other references to it.
    RefPtr<BaseNode> held = RefPtr<BaseNode>::share(root);
    for (u32 i = 0; i < root->getChildCount(); ++i)
        root->getChild(i)->stopStateAnimators(false);
    root->stopStateAnimators(false);
    root->removeAllChildren();
    root->clearStates();
    if (templateName.getId() == -1)
        return true;
    BaseNode* found = getTemplate(templateName);
    if (!found)
        return false;
    root->copyChildrenAndStates(found, root->getSceneManager());
    return true;
}

} // namespace engine
