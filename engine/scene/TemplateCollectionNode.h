#pragma once
// TemplateCollectionNode: the root of a scene file whose children are
// templates: named node subtrees, with their state animators, that
// controls copy to restyle themselves, that message boxes are made from and
// that game code clones by name. After loading (and after a clone) every
// child is registered under its Name, in children order; a name registered
// already keeps its first template. Children are never unregistered; the
// collection holds one reference to each template.
//
// The collection is shared content: everybody who asks the content manager
// for the same collection file gets this very object, so the templates are
// the same for all. Class name "TemplateCollectionNode", type id 20.

#include "engine/scene/BaseNode.h"

namespace engine {

class TemplateCollectionNode : public NodeClass<TemplateCollectionNode, BaseNode> {
public:
    static constexpr u32 TYPE_ID = ENT_TEMPLATE_COLLECTION_NODE;
    static constexpr char CLASS_NAME[] = "TemplateCollectionNode";

    TemplateCollectionNode(const ContentId& contentId, BaseNode* parent, SceneManager* sceneManager);
    ~TemplateCollectionNode() override;

    // Registers the children by name.
    void onLoaded() override;

    // The template of that name, lent; null when there is none. Clone it
    // for a working copy.
    BaseNode* getTemplate(NameId templateName) const;
    // Fills root with a copy of the template's children and states (the
    // template node's own properties are not copied), after stopping the
    // animators in root and emptying it. The empty name leaves root empty
    // (true); an unknown name too (false). False for a null root.
    bool applyTemplate(NameId templateName, BaseNode* root);

private:
    TreeMap<NameId, BaseNode*> templates;
};

} // namespace engine
