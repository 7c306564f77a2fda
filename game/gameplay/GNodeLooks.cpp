#include "game/gameplay/GNodeLooks.h"

#include "engine/core/Properties.h"
#include "engine/scene/Animator.h"
#include "engine/scene/SetProps.h"

namespace game {

namespace {

bool playEveryLook = false;

Animator* resolvedAnimator(const BaseNode* node, NameId state, StateFallback fallback)
{
    const NameId played = node->resolvedState(state, fallback);
    return played.getId() == -1 ? nullptr : node->getStateAnimator(played);
}

bool changesNothing(BaseNode* node, const Animator* animator)
{
    const Animator* current = node->getCurrentStateAnimator();
    if (current && current->getRunningCount() != 0)
        return false;
    if (animator->getItemCount() != 0 || animator->getEndItemCount() != 0 || animator->getNextState().getId() != -1)
        return false;
    const PropertyTable& table = node->getPropertyTable();
    for (u32 i = 0; i < animator->getStartItemCount(); ++i) {
        Base* item = animator->getStartItem(i);
        if (!item || !item->isKindOf(EAIT_SET_PROPS))
            return false;
        const Properties* values = static_cast<const SetProps*>(item)->getProperties();
        for (u32 k = 0; k < values->getCount(); ++k) {
            const s32 index = table.find(values->getNameAt(s32(k)));
            // A value the node's class does not publish is skipped when played.
            if (index == -1)
                continue;
            const RefPtr<CPropertyData> wanted = values->getValueAt(s32(k));
            const PropertyGetter getter = table[u32(index)].getter;
            if (!wanted || !getter)
                return false;
            RefPtr<CPropertyData> value;
            getter(value, node);
            if (!value || !value->equals(*wanted))
                return false;
        }
    }
    return true;
}

// Walks the nodes setState reaches from node: animated is set when one of
// them has an animator for the state, and the result is false as soon as
// one of those would change.
bool reachedNodesShow(const BaseNode* node, NameId state, StateFallback fallback, bool& animated)
{
    if (node->isKindOf(ENT_CONTROL_NODE)) {
        const ControlNode* root = static_cast<const ControlNode*>(node)->getTemplateRoot();
        if (root && root->getChildCount() != 0 && !reachedNodesShow(root, state, fallback, animated))
            return false;
    }
    for (u32 i = 0; i < node->getChildCount(); ++i) {
        BaseNode* child = node->getChild(i);
        const Animator* animator = resolvedAnimator(child, state, fallback);
        if (!animator)
            continue;
        animated = true;
        if (!changesNothing(child, animator))
            return false;
    }
    return true;
}

} // namespace

bool showsState(const BaseNode* node, NameId state, StateFallback fallback)
{
    if (!node || state.getId() == -1 || playEveryLook)
        return false;
    bool animated = false;
    return reachedNodesShow(node, state, fallback, animated) && animated;
}

bool showsOwnState(const BaseNode* node, NameId state)
{
    if (!node || state.getId() == -1 || playEveryLook)
        return false;
    const Animator* animator = node->getStateAnimator(state);
    return animator && changesNothing(const_cast<BaseNode*>(node), animator);
}

void setStateUnlessShown(BaseNode* node, NameId state)
{
    if (node && !showsState(node, state))
        node->setState(state);
}

void playStateUnlessShown(BaseNode* node, NameId state)
{
    if (node && !showsOwnState(node, state))
        node->playStateAnimator(state);
}

void setEnabledUnlessShown(ControlNode* control, bool enabled)
{
    if (!control)
        return;
    // Plain controls and buttons play their focus look when told; other
    // classes, which may play more, are always told.
    const u32 type = control->getTypeId();
    if (!playEveryLook && control->isEnabled() == enabled && (type == ENT_CONTROL_NODE || type == ENT_BUTTON_NODE)) {
        const NameId look = control->focusLook();
        if (look.getId() == -1)
            return;
        // A look that no animator answers changes nothing the player sees.
        bool animated = false;
        if (reachedNodesShow(control, look, &controlStateFallback, animated))
            return;
    }
    control->setEnabled(enabled);
}

GPlayEveryLook::GPlayEveryLook() : previous(playEveryLook)
{
    playEveryLook = true;
}

GPlayEveryLook::~GPlayEveryLook()
{
    playEveryLook = previous;
}

} // namespace game
