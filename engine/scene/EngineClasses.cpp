/*
 * Connects class names with functions that construct the matching objects, so that a factory can
 * make nodes and animation items from a name alone. Two templates supply one creator function per
 * class, and two constant tables pair these with their names. Registration walks the node table
 * first and the item table second, handing each pair to the factory. A new class needs its header,
 * a table row and a constructor that fits the template.
 */
#include "engine/scene/EngineClasses.h"

#include "engine/core/NodeFactory.h"
#include "engine/scene/ButtonNode.h"
#include "engine/scene/CheckBoxNode.h"
#include "engine/scene/EditNode.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/ListNode.h"
#include "engine/scene/NineGridSpriteNode.h"
#include "engine/scene/ParticleSystemNode.h"
#include "engine/scene/ProgressBarNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "engine/scene/SliderNode.h"
#include "engine/scene/SoundNode.h"
#include "engine/scene/SpawnerNode.h"
#include "engine/scene/SpriteNode.h"
#include "engine/scene/TabSceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"

namespace engine {

namespace {

// Makes a node with neither parent nor scene manager, so constructors must accept null for both.
// The plain new passes the object on to the caller.
template <class Node>
BaseNode* createNodeOf(const ContentId& contentId)
{
    return new Node(contentId, nullptr, nullptr);
}

// Items take no constructor arguments; whatever a scene file sets on them comes after creation.
template <class Item>
Base* createItemOf()
{
    return new Item();
}

// Pairs a name with a plain function pointer; the name points to a string literal, which lives as
// long as the program.
struct NodeEntry {
    const wchar_t* name;
    NodeCreator creator;
};

// Kept apart from NodeEntry because the creator type differs: it takes no content id and returns a
// Base.
struct ItemEntry {
    const wchar_t* name;
    AnimatorItemCreator creator;
};

// The engine's node classes that scene files create by name.
const NodeEntry NodeClasses[] = {
    {L"BaseNode", &createNodeOf<BaseNode>},
    {L"TemplateCollectionNode", &createNodeOf<TemplateCollectionNode>},
    {L"SpriteNode", &createNodeOf<SpriteNode>},
    {L"NineGridSpriteNode", &createNodeOf<NineGridSpriteNode>},
    {L"TextNode", &createNodeOf<TextNode>},
    {L"ControlNode", &createNodeOf<ControlNode>},
    {L"ButtonNode", &createNodeOf<ButtonNode>},
    {L"BackButtonNode", &createNodeOf<BackButtonNode>},
    {L"CheckBoxNode", &createNodeOf<CheckBoxNode>},
    {L"EditNode", &createNodeOf<EditNode>},
    {L"ListNode", &createNodeOf<ListNode>},
    {L"SliderNode", &createNodeOf<SliderNode>},
    {L"ProgressBarNode", &createNodeOf<ProgressBarNode>},
    {L"SceneNode", &createNodeOf<SceneNode>},
    {L"TabSceneNode", &createNodeOf<TabSceneNode>},
    {L"ParticleSystemNode", &createNodeOf<ParticleSystemNode>},
    {L"SoundNode", &createNodeOf<SoundNode>},
    {L"SpawnerNode", &createNodeOf<SpawnerNode>},
};

// Each name is written out by hand next to its type, so the two must be kept in step.
const ItemEntry ItemClasses[] = {
    {L"KeyFrame", &createItemOf<KeyFrame>},
    {L"SetProps", &createItemOf<SetProps>},
    {L"SetStates", &createItemOf<SetStates>},
};

} // namespace

void registerEngineClasses(NodeFactory& factory)
{
    for (const NodeEntry& entry : NodeClasses)
        factory.registerNodeClass(entry.name, entry.creator);
    for (const ItemEntry& entry : ItemClasses)
        factory.registerAnimatorItemClass(entry.name, entry.creator);
}

} // namespace engine
