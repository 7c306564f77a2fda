#include "engine/core/NodeFactory.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using enginetest::LogCapture;

namespace {

// Stand-ins for node and item classes. The real node classes live above this
// library, so these travel through the factory as opaque BaseNode and Base
// pointers and are turned back here; the factory never looks inside.
struct FakeObject : ReferenceCounted {
    FakeObject(const char* k, const ContentId& id = ContentId()) : kind(k), contentId(id) {}
    std::string kind;
    ContentId contentId;
};

BaseNode* asNode(FakeObject* object) { return reinterpret_cast<BaseNode*>(object); }
Base* asItem(FakeObject* object) { return reinterpret_cast<Base*>(object); }
template <class T>
RefPtr<FakeObject> take(T* created)
{
    return RefPtr<FakeObject>(reinterpret_cast<FakeObject*>(created));
}

BaseNode* createSprite(const ContentId& id) { return asNode(new FakeObject("sprite", id)); }
BaseNode* createOtherSprite(const ContentId& id) { return asNode(new FakeObject("other sprite", id)); }
BaseNode* createGameScene(const ContentId& id) { return asNode(new FakeObject("game scene", id)); }
BaseNode* createNothing(const ContentId&) { return nullptr; }
Base* createKeyFrame() { return asItem(new FakeObject("key frame")); }
Base* createOtherKeyFrame() { return asItem(new FakeObject("other key frame")); }

} // namespace

TEST(NodeFactory, CreatesRegisteredClassesByExactName)
{
    NodeFactory factory;
    EXPECT_EQ(factory.getEventMask(), 0u) << "the factory takes no events";
    factory.registerNodeClass(L"SpriteNode", createSprite);
    factory.registerNodeClass(L"BrokenNode", createNothing);

    ContentId id;
    id.set(nullptr, L"scenes/Test.vscn");
    RefPtr<FakeObject> sprite = take(factory.createNode(L"SpriteNode", id));
    ASSERT_TRUE(sprite) << "a registered class is created";
    EXPECT_EQ(sprite->kind, "sprite");
    EXPECT_EQ(sprite->contentId.nameId, id.nameId) << "the creator gets the content id";
    EXPECT_EQ(sprite->getReferenceCount(), 1) << "the caller holds the creator's reference";

    // A class registered later (as the game does) is created like the first.
    factory.registerNodeClass(L"GGameScene", createGameScene);
    RefPtr<FakeObject> scene = take(factory.createNode(L"GGameScene", id));
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->kind, "game scene");

    LogCapture capture;
    EXPECT_EQ(factory.createNode(L"spritenode", id), nullptr) << "names are case-sensitive";
    EXPECT_EQ(factory.createNode(L"SpriteNode ", id), nullptr) << "every character counts";
    EXPECT_EQ(factory.createNode(L"", id), nullptr);
    EXPECT_EQ(factory.createNode(L"BrokenNode", id), nullptr) << "a creator's null comes back as null";
    EXPECT_EQ(factory.createAnimatorItem(L"SpriteNode"), nullptr) << "the item table is separate";
    EXPECT_EQ(capture.text(), "") << "a missed lookup logs nothing";
}

TEST(NodeFactory, FirstRegistrationOfANameStays)
{
    NodeFactory factory;
    factory.registerNodeClass(L"SpriteNode", createSprite);
    factory.registerNodeClass(L"SpriteNode", createOtherSprite);
    factory.registerAnimatorItemClass(L"KeyFrame", createKeyFrame);
    factory.registerAnimatorItemClass(L"KeyFrame", createOtherKeyFrame);

    RefPtr<FakeObject> sprite = take(factory.createNode(L"SpriteNode", ContentId()));
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->kind, "sprite") << "a second node creator under a name is ignored";
    RefPtr<FakeObject> item = take(factory.createAnimatorItem(L"KeyFrame"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind, "key frame") << "a second item creator under a name is ignored";
    EXPECT_EQ(factory.createAnimatorItem(L"SetProps"), nullptr) << "an unknown item class gives null";
}

TEST(NodeFactory, RefusesAMissingCreator)
{
    NodeFactory factory;
    {
        LogCapture capture;
        factory.registerNodeClass(L"SpriteNode", nullptr);
        factory.registerAnimatorItemClass(L"KeyFrame", nullptr);
        EXPECT_TRUE(capture.contains("ERR: NodeFactory: no node creator given for class SpriteNode"));
        EXPECT_TRUE(capture.contains("ERR: NodeFactory: no animator item creator given for class KeyFrame"));
    }
    EXPECT_EQ(factory.createNode(L"SpriteNode", ContentId()), nullptr) << "nothing was registered";
    factory.registerNodeClass(L"SpriteNode", createSprite);
    RefPtr<FakeObject> sprite = take(factory.createNode(L"SpriteNode", ContentId()));
    EXPECT_TRUE(sprite) << "the name is still free for a real creator";
}
