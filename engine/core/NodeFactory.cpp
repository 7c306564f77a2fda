#include "engine/core/NodeFactory.h"

#include "engine/core/Logger.h"

namespace engine {

NodeFactory::~NodeFactory()
{
    itemCreators.clear();
    nodeCreators.clear();
}

void NodeFactory::registerNodeClass(const core::stringw& className, NodeCreator creator)
{
    if (!creator) {
        logError(core::stringw(L"NodeFactory: no node creator given for class ") + className);
        return;
    }
    nodeCreators.insert(className, creator);
}

void NodeFactory::registerAnimatorItemClass(const core::stringw& className, AnimatorItemCreator creator)
{
    if (!creator) {
        logError(core::stringw(L"NodeFactory: no animator item creator given for class ") + className);
        return;
    }
    itemCreators.insert(className, creator);
}

BaseNode* NodeFactory::createNode(const core::stringw& className, const ContentId& contentId) const
{
    TreeMap<core::stringw, NodeCreator>::ConstIterator it = nodeCreators.find(className);
    return it.atEnd() ? nullptr : it.getValue()(contentId);
}

Base* NodeFactory::createAnimatorItem(const core::stringw& className) const
{
    TreeMap<core::stringw, AnimatorItemCreator>::ConstIterator it = itemCreators.find(className);
    return it.atEnd() ? nullptr : it.getValue()();
}

} // namespace engine
