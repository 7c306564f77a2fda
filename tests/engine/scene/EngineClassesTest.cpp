#include "engine/scene/EngineClasses.h"

#include "engine/core/NodeFactory.h"
#include "engine/scene/AnimatorItem.h"
#include "engine/scene/BaseNode.h"

#include <gtest/gtest.h>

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
        ContentId id;
        id.nameId = 7;
        RefPtr<BaseNode> node(factory->createNode(c.name, id));
        ASSERT_TRUE(node) << "node class registered";
        EXPECT_EQ(node->getTypeId(), c.typeId);
        EXPECT_EQ(node->getClassNameW(), core::stringw(c.name));
        EXPECT_EQ(node->getContentId().nameId, 7) << "made for the content it belongs to";
        EXPECT_EQ(node->getParent(), nullptr);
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
    EXPECT_FALSE(RefPtr<BaseNode>(factory->createNode(L"basenode", ContentId()))) << "names are case-sensitive";
    EXPECT_FALSE(RefPtr<Base>(factory->createAnimatorItem(L"BaseNode"))) << "the two tables are apart";
}
