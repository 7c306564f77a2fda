#pragma once
// GSelfDestructNode: a one-shot visual that leaves the scene once a named
// state (DestructStateName, "ForSelfDestruct" by default) has finished.
// With ListenToChildrens (true by default) it goes when it and every child
// have reached the state given to it; without, as soon as its own animation
// of that state ends, whatever its children do. Leaving drops the parent's
// reference, which is usually the last: the node stays alive to the end of
// the handler that removed it.
//
// Reflected properties "ListenToChildrens" (bool) and "DestructStateName"
// (the state's name), both always written. Its update face (every 30 ms)
// does nothing and is never attached by the node itself. Class name
// "GSelfDestructNode". Main thread only.

#include "game/ui/GameClassIds.h"

#include "engine/core/TimerManager.h"
#include "engine/scene/BaseNode.h"

namespace game {

class GSelfDestructNode : public NodeClass<GSelfDestructNode, BaseNode>, public IUpdatable {
public:
    static constexpr u32 TYPE_ID = GCI_SELF_DESTRUCT_NODE;
    static constexpr char CLASS_NAME[] = "GSelfDestructNode";

    GSelfDestructNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~GSelfDestructNode() override;

    bool update(u32 elapsedMs) override { return true; }
    bool onAnimatorEnded(CEventAnimatorEnded* event) override;
    bool onStateReached(CEventStateReached* event) override;

    static const PropertyTable& getClassPropertyTable();

    bool isListeningToChildren() const { return listenToChildren; }
    void setListeningToChildren(bool on) { listenToChildren = on; }
    NameId getDestructStateName() const { return destructStateName; }
    void setDestructStateName(NameId state) { destructStateName = state; }

private:
    void leave();

    bool listenToChildren = true;
    NameId destructStateName;
};

} // namespace game
