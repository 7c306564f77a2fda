/*
 * Checks the name tables that registerEngineClasses fills in a NodeFactory, by creating nodes and
 * animator items from their names and asking the results what they are. Each test registers into a
 * factory of its own before creating anything from it, so no state passes from one test to
 * another. The expectations are tables of names paired with type ids or ancestor lists, walked in
 * a loop. The checks go from identity and ownership of a fresh object, through its kinds and its
 * clone, to its starting property values.
 */
#include "engine/scene/EngineClasses.h"

#include "engine/core/NodeFactory.h"
#include "engine/scene/AnimatorItem.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/MessageBoxNode.h"
#include "engine/scene/SceneManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

using namespace engine;

TEST(EngineClasses, MakeTheEnginesNodesAndItemsCreatableByName)
{
    RefPtr<NodeFactory> factory(new NodeFactory());
    registerEngineClasses(*factory);
    struct NodeCase {
        const wchar_t* name;
        u32 typeId;
    };
    for (const NodeCase& c : {NodeCase{L"BaseNode", ENT_BASE_NODE},
                              NodeCase{L"TemplateCollectionNode", ENT_TEMPLATE_COLLECTION_NODE},
                              NodeCase{L"SpriteNode", ENT_SPRITE_NODE},
                              NodeCase{L"TextNode", ENT_TEXT_NODE},
                              NodeCase{L"ControlNode", ENT_CONTROL_NODE}, NodeCase{L"ButtonNode", ENT_BUTTON_NODE},
                              NodeCase{L"BackButtonNode", ENT_BACK_BUTTON_NODE},
                              NodeCase{L"CheckBoxNode", ENT_CHECK_BOX_NODE}, NodeCase{L"SceneNode", ENT_SCENE_NODE},
                              NodeCase{L"ParticleSystemNode", ENT_PARTICLE_SYSTEM_NODE}}) {
        // The 7 goes through createNode into the node and is read back below, which shows that the
        // id argument is passed on.
        ContentId id;
        id.nameId = 7;
        RefPtr<BaseNode> node(factory->createNode(c.name, id));
        // Asserted rather than expected, because the lines below dereference the node; the first
        // name that is not registered ends the test.
        ASSERT_TRUE(node) << "node class registered";
        EXPECT_EQ(node->getTypeId(), c.typeId);
        EXPECT_EQ(node->getClassNameW(), core::stringw(c.name));
        EXPECT_EQ(node->getContentId().nameId, 7) << "made for the content it belongs to";
        EXPECT_EQ(node->getParent(), nullptr);
        // The RefPtr is the one holder, so a count of 1 shows that the factory handed its
        // reference over and kept none.
        EXPECT_EQ(node->getReferenceCount(), 1);
    }
    struct ItemCase {
        const wchar_t* name;
        u32 typeId;
    };
    for (const ItemCase& c : {ItemCase{L"KeyFrame", EAIT_KEY_FRAME}, ItemCase{L"SetProps", EAIT_SET_PROPS},
                              ItemCase{L"SetStates", EAIT_SET_STATES}}) {
        RefPtr<Base> item(factory->createAnimatorItem(c.name));
        ASSERT_TRUE(item) << "item class registered";
        EXPECT_EQ(item->getTypeId(), c.typeId);
        EXPECT_TRUE(item->isKindOf(EAIT_BASE));
        EXPECT_EQ(item->getClassNameW(), core::stringw(c.name));
    }
    // An unknown name gives null. The RefPtr is there for the failing case: an object created
    // against expectation is still released.
    EXPECT_FALSE(RefPtr<BaseNode>(factory->createNode(L"basenode", ContentId()))) << "names are case-sensitive";
    EXPECT_FALSE(RefPtr<Base>(factory->createAnimatorItem(L"BaseNode"))) << "the two tables are apart";
}

TEST(EngineClasses, AreKindsOfExactlyTheirAncestorsAndCloneAsTheirOwnClass)
{
    RefPtr<NodeFactory> factory(new NodeFactory());
    registerEngineClasses(*factory);
    struct ChainCase {
        const wchar_t* name;
        // The class's own id and those of all its ancestors. The order is free, since the list is
        // only searched; an id left out is asserted not to be a kind, so NineGridSpriteNode must
        // not answer to ENT_SPRITE_NODE.
        std::initializer_list<u32> kinds;
    };
    const ChainCase cases[] = {
        {L"BaseNode", {ENT_BASE_NODE}},
        {L"TemplateCollectionNode", {ENT_TEMPLATE_COLLECTION_NODE, ENT_BASE_NODE}},
        {L"SpriteNode", {ENT_SPRITE_NODE, ENT_BASE_NODE}},
        {L"NineGridSpriteNode", {ENT_NINE_GRID_SPRITE_NODE, ENT_BASE_NODE}},
        {L"TextNode", {ENT_TEXT_NODE, ENT_BASE_NODE}},
        {L"ControlNode", {ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"ButtonNode", {ENT_BUTTON_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"BackButtonNode", {ENT_BACK_BUTTON_NODE, ENT_BUTTON_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"CheckBoxNode", {ENT_CHECK_BOX_NODE, ENT_BUTTON_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"EditNode", {ENT_EDIT_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"ListNode", {ENT_LIST_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"SliderNode", {ENT_SLIDER_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"ProgressBarNode",
         {ENT_PROGRESS_BAR_NODE, ENT_BASE_PROGRESS_BAR_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"SceneNode", {ENT_SCENE_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"TabSceneNode", {ENT_TAB_SCENE_NODE, ENT_SCENE_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"ParticleSystemNode", {ENT_PARTICLE_SYSTEM_NODE, ENT_BASE_NODE}},
        {L"SoundNode", {ENT_SOUND_NODE, ENT_BASE_NODE}},
        {L"SpawnerNode", {ENT_SPAWNER_NODE, ENT_BASE_NODE}},
        {L"MessageBoxNode", {ENT_MESSAGE_BOX_NODE, ENT_SCENE_NODE, ENT_CONTROL_NODE, ENT_BASE_NODE}},
        {L"SceneManager", {ENT_SCENE_MANAGER, ENT_BASE_NODE}},
    };
    // The two classes that scene files do not create by name are made directly.
    auto make = [&factory](const core::stringw& name) -> BaseNode* {
        // These names have to be caught before the call to the factory at the end. Whichever
        // branch runs, the caller receives a new reference and must release it.
        if (name == L"MessageBoxNode")
            return new MessageBoxNode(ContentId(), nullptr, nullptr);
        if (name == L"SceneManager")
            return new SceneManager(ContentId(), nullptr, nullptr);
        return factory->createNode(name.c_str(), ContentId());
    };
    for (const ChainCase& c : cases) {
        RefPtr<BaseNode> node(make(c.name));
        ASSERT_TRUE(node) << core::stringc(c.name).c_str() << " is registered";
        // Every engine id, with the unused ones between them.
        for (u32 id = 0; id <= ENT_SCENE_MANAGER + 1; ++id) {
            // ButtonNode, for example, must answer true for its three listed ids and false for
            // every other one in the range. The range ends one past ENT_SCENE_MANAGER, so a class
            // with a higher id needs a new upper bound.
            const bool ancestor = std::find(c.kinds.begin(), c.kinds.end(), id) != c.kinds.end();
            EXPECT_EQ(node->isKindOf(id), ancestor)
                << core::stringc(c.name).c_str() << (ancestor ? " is" : " is not") << " a kind of " << id;
        }
        RefPtr<BaseNode> copy(node->clone(nullptr, nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getClassName(), node->getClassName()) << "a clone is of its original's class";
        EXPECT_EQ(copy->getTypeId(), node->getTypeId());
        // Addresses are compared, not contents: original and clone must return the very same table
        // object.
        EXPECT_EQ(&copy->getPropertyTable(), &node->getPropertyTable());
    }
}

TEST(EngineClasses, ANewNodeHoldsEveryStoredPropertysTableDefault)
{
    RefPtr<NodeFactory> factory(new NodeFactory());
    registerEngineClasses(*factory);
    // The names of the previous test without MessageBoxNode and SceneManager, which the factory is
    // not asked for. A newly registered class has to be added here by hand to be covered.
    for (const wchar_t* name :
         {L"BaseNode", L"TemplateCollectionNode", L"SpriteNode", L"NineGridSpriteNode", L"TextNode", L"ControlNode",
          L"ButtonNode", L"BackButtonNode", L"CheckBoxNode", L"EditNode", L"ListNode", L"SliderNode",
          L"ProgressBarNode", L"SceneNode", L"TabSceneNode", L"ParticleSystemNode", L"SoundNode", L"SpawnerNode"}) {
        RefPtr<BaseNode> node(factory->createNode(name, ContentId()));
        ASSERT_TRUE(node);
        const PropertyTable& table = node->getPropertyTable();
        for (u32 i = 0; i < table.size(); ++i) {
            // An entry saved always may differ by class (buttons focus on hover).
            if (table[i].storage == EPS_UNLESS_DEFAULT) {
                // A value equal to the table default is not written, so after loading the node
                // keeps what its constructor set. If a constructor set 5 where the table says 0, a
                // node changed to 0 would be saved without the entry and come back as 5.
                EXPECT_TRUE(table[i].isDefault(node.get(), table[i].defaultValue))
                    << core::stringc(name).c_str() << " starts with " << table[i].name.c_str() << " at the default "
                    << table[i].defaultValue->toString().c_str() << " that saving leaves out";
            }
        }
    }
}
