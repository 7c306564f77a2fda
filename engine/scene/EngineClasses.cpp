#include "engine/scene/EngineClasses.h"

#include "engine/core/NodeFactory.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/ParticleSystemNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace engine {

namespace {

template <class Node>
BaseNode* createNodeOf(const ContentId& contentId)
{
    return new Node(contentId, nullptr, nullptr);
}

template <class Item>
Base* createItemOf()
{
    return new Item();
}

struct NodeClass {
    const wchar_t* name;
    NodeCreator creator;
};

struct ItemClass {
    const wchar_t* name;
    AnimatorItemCreator creator;
};

// In table order: BaseNode, TemplateCollectionNode, SpriteNode,
// NineGridSpriteNode, TextNode, ControlNode, ButtonNode, BackButtonNode,
// CheckBoxNode, EditNode, ListNode, SliderNode, ProgressBarNode, SceneNode,
// TabSceneNode, ParticleSystemNode, SoundNode, SpawnerNode; each class takes
// its place here as it is built.
const NodeClass NodeClasses[] = {
    {L"BaseNode", &createNodeOf<BaseNode>},
    {L"TemplateCollectionNode", &createNodeOf<TemplateCollectionNode>},
    {L"SpriteNode", &createNodeOf<SpriteNode>},
    {L"TextNode", &createNodeOf<TextNode>},
    {L"ControlNode", &createNodeOf<ControlNode>},
    {L"ButtonNode", &createNodeOf<ButtonNode>},
    {L"BackButtonNode", &createNodeOf<BackButtonNode>},
    {L"CheckBoxNode", &createNodeOf<CheckBoxNode>},
    {L"SceneNode", &createNodeOf<SceneNode>},
    {L"ParticleSystemNode", &createNodeOf<ParticleSystemNode>},
};

const ItemClass ItemClasses[] = {
    {L"KeyFrame", &createItemOf<KeyFrame>},
    {L"SetProps", &createItemOf<SetProps>},
    {L"SetStates", &createItemOf<SetStates>},
};

} // namespace

void registerEngineClasses(NodeFactory& factory)
{
    for (const NodeClass& entry : NodeClasses)
        factory.registerNodeClass(entry.name, entry.creator);
    for (const ItemClass& entry : ItemClasses)
        factory.registerAnimatorItemClass(entry.name, entry.creator);
}

} // namespace engine
