/*
 * Removes the node from its parent on one of two events, chosen by listenToChildren: the
 * state-reached event or the end of the node's own animator for that state. Both handlers compare
 * against destructStateName, take a reference to the node and then call leave.
 */
#include "game/nodes/GSelfDestructNode.h"

namespace game {

namespace {

// Shared by the constructor and the property table, so the starting value and the declared default
// cannot drift apart.
const NameId& defaultDestructState()
{
    static const NameId name("ForSelfDestruct");
    return name;
}

} // namespace

GSelfDestructNode::GSelfDestructNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager)
    : NodeClass(contentId, parent, sceneManager), destructStateName(defaultDestructState())
{
    interval = 30;
}

GSelfDestructNode::~GSelfDestructNode()
{
    setTimerManager(nullptr);
}

const PropertyTable& GSelfDestructNode::getClassPropertyTable()
{
    static const PropertyTable table =
        PropertyTable::derivedFrom(BaseNode::getClassPropertyTable())
            .add<&GSelfDestructNode::listenToChildren>("ListenToChildrens", true)
            .savedAlways()
            .add<&GSelfDestructNode::destructStateName>("DestructStateName", defaultDestructState())
            .savedAlways();
    return table;
}

void GSelfDestructNode::leave()
{
    if (BaseNode* parent = getParent())
        parent->removeChild(this);
}

bool GSelfDestructNode::onStateReached(CEventStateReached* event)
{
    if (!listenToChildren || event->getState() != destructStateName)
        return false;
    // removeChild may drop the last reference; this one keeps the node alive until the handler
    // returns.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    leave();
    return true;
}

bool GSelfDestructNode::onAnimatorEnded(CEventAnimatorEnded* event)
{
    // The animator's end is reported while the animator still runs, and
    // the base handling goes on with this node after its removal.
    RefPtr<BaseNode> self = RefPtr<BaseNode>::share(this);
    Animator* own = getStateAnimator(destructStateName);
    // The null test on own keeps a node without an animator for that state from matching an event
    // that carries none.
    if (!listenToChildren && own && event->getAnimator() == own) {
        leave();
        return true;
    }
    return BaseNode::onAnimatorEnded(event);
}

} // namespace game
