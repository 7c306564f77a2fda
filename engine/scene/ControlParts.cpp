#include "engine/scene/ControlParts.h"

namespace engine {

const ControlPartNames& controlParts()
{
    static const ControlPartNames names;
    return names;
}

RefPtr<BaseNode> findTemplatePart(const ControlNode& control, NameId name)
{
    ControlNode* root = control.getTemplateRoot();
    return RefPtr<BaseNode>::share(root ? root->findChild(name, 1) : nullptr);
}

bool deliverToParts(u32 phase, CEvent* event, const core::array<BaseNode*>& parts)
{
    // A part may restyle its control while it handles the event: each one
    // is held until the delivery is over.
    core::array<RefPtr<BaseNode>> held;
    held.reallocate(parts.size());
    for (u32 i = 0; i < parts.size(); ++i)
        held.push_back(RefPtr<BaseNode>::share(parts[i]));
    for (u32 i = 0; i < held.size(); ++i) {
        BaseNode* part = held[i].get();
        if (part && part->acceptsCategory(event) && part->deliver(phase, event))
            return true;
    }
    return false;
}

} // namespace engine
