#include "engine/scene/SceneNode.h"

namespace engine {

SceneNode::SceneNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : BaseNode(contentId, parent, sceneManager)
{
}

BaseNode* SceneNode::clone(BaseNode* parent, SceneManager* sceneManager)
{
    return cloneAs<SceneNode>(parent, sceneManager);
}

const core::stringc& SceneNode::getClassName() const
{
    static const core::stringc name("SceneNode");
    return name;
}

const core::stringw& SceneNode::getClassNameW() const
{
    static const core::stringw name(L"SceneNode");
    return name;
}

} // namespace engine
