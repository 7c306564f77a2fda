#include "engine/core/TreeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

using IntMap = TreeMap<s32, s32>;

// Checks order, parent links, the red-black rules and the node count.
// Returns the black height of the subtree, or -1 after reporting a failure.
template <class Map>
s32 checkSubtree(const typename Map::Node* node, const typename Map::Node* parent, u32& count, u32& height,
                 u32 depth)
{
    if (!node) {
        height = std::max(height, depth);
        return 1;
    }
    ++count;
    if (node->getParent() != parent) {
        ADD_FAILURE() << "every node points back at its parent";
        return -1;
    }
    if (node->getLeft() && !(node->getLeft()->getKey() < node->getKey())) {
        ADD_FAILURE() << "a left child has a smaller key";
        return -1;
    }
    if (node->getRight() && !(node->getKey() < node->getRight()->getKey())) {
        ADD_FAILURE() << "a right child has a greater key";
        return -1;
    }
    if (node->isRed() && ((node->getLeft() && node->getLeft()->isRed()) ||
                          (node->getRight() && node->getRight()->isRed()))) {
        ADD_FAILURE() << "a red node has no red child";
        return -1;
    }
    const s32 left = checkSubtree<Map>(node->getLeft(), node, count, height, depth + 1);
    const s32 right = checkSubtree<Map>(node->getRight(), node, count, height, depth + 1);
    if (left < 0 || right < 0)
        return -1;
    if (left != right) {
        ADD_FAILURE() << "every path down from a node passes the same number of black nodes";
        return -1;
    }
    return left + (node->isRed() ? 0 : 1);
}

template <class Map>
void expectRedBlack(const Map& map, const std::string& when)
{
    SCOPED_TRACE(when);
    u32 count = 0;
    u32 height = 0;
    if (map.getRoot()) {
        EXPECT_FALSE(map.getRoot()->isRed()) << "the root is black";
    }
    ASSERT_GE(checkSubtree<Map>(map.getRoot(), nullptr, count, height, 0), 0);
    EXPECT_EQ(count, map.size()) << "size counts every node";
    EXPECT_LE(static_cast<double>(height), 2.0 * std::log2(static_cast<double>(map.size()) + 1.0) + 1e-9)
        << "height is at most twice the logarithm of the size";
}

// A small deterministic shuffle, so that failures repeat.
std::vector<s32> shuffled(s32 count, u32 seed)
{
    std::vector<s32> keys;
    for (s32 i = 1; i <= count; ++i)
        keys.push_back(i);
    u32 state = seed;
    for (size_t i = keys.size(); i > 1; --i) {
        state = state * 1664525u + 1013904223u;
        std::swap(keys[i - 1], keys[(state >> 8) % i]);
    }
    return keys;
}

// Counts live copies so that tests see every key and value destroyed once.
struct Tracked {
    static s32 live;
    s32 id = 0;
    Tracked(s32 v = 0) : id(v) { ++live; }
    Tracked(const Tracked& o) : id(o.id) { ++live; }
    Tracked& operator=(const Tracked& o) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& o) const { return id == o.id; }
    bool operator<(const Tracked& o) const { return id < o.id; }
};
s32 Tracked::live = 0;

} // namespace

TEST(TreeMap, InsertNeverReplacesAndReportsWhetherItInserted)
{
    IntMap map;
    const IntMap::InsertResult first = map.insert(7, 70);
    EXPECT_TRUE(first.inserted) << "a new key is inserted";
    EXPECT_EQ(first.iterator.getValue(), 70);

    const IntMap::InsertResult second = map.insert(7, 99);
    EXPECT_FALSE(second.inserted) << "an existing key is not inserted again";
    EXPECT_EQ(second.iterator, first.iterator) << "the result points at the existing node";
    EXPECT_EQ(map.find(7).getValue(), 70) << "the stored value keeps its old content";
    EXPECT_EQ(map.size(), 1u);

    second.iterator.getValue() = 71;
    EXPECT_EQ(map.find(7).getValue(), 71) << "a value is replaced by writing through the iterator";
}

TEST(TreeMap, EmptyMapFindsNothingAndClearsQuietly)
{
    IntMap map;
    EXPECT_TRUE(map.find(1).atEnd()) << "find on an empty map is at the end";
    EXPECT_TRUE(map.getIterator().atEnd()) << "an empty map iterates nothing";
    EXPECT_TRUE(map.remove(map.find(1)).atEnd()) << "removing the end iterator removes nothing";
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.getRoot(), nullptr);
}

TEST(TreeMap, StaysBalancedThroughAscendingInserts)
{
    IntMap map;
    const s32 total = 100000;
    for (s32 key = 1; key <= total; ++key) {
        ASSERT_TRUE(map.insert(key, key * 2).inserted);
        if (key <= 1000 || (key & (key - 1)) == 0 || key == total)
            expectRedBlack(map, "after inserting 1.." + std::to_string(key));
        if (HasFatalFailure())
            return;
    }
    s32 expected = 1;
    for (IntMap::Iterator it = map.getIterator(); !it.atEnd(); ++it, ++expected) {
        ASSERT_EQ(it.getKey(), expected) << "iteration yields the keys in ascending order";
        ASSERT_EQ(it.getValue(), expected * 2);
    }
    EXPECT_EQ(expected, total + 1) << "iteration visits every key";
}

TEST(TreeMap, StaysBalancedThroughRemovals)
{
    struct Case {
        s32 count;
        u32 seed;
        s32 checkEvery;
    };
    const Case cases[] = {{1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {300, 4, 1}, {300, 5, 1}, {20000, 6, 997}};
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " seed " + std::to_string(c.seed));
        IntMap map;
        for (s32 key : shuffled(c.count, c.seed))
            map.insert(key, -key);
        expectRedBlack(map, "after random inserts");
        const std::vector<s32> order = shuffled(c.count, c.seed * 31 + 7);
        for (size_t i = 0; i < order.size(); ++i) {
            IntMap::Iterator it = map.find(order[i]);
            ASSERT_FALSE(it.atEnd()) << "a key not yet removed is findable";
            map.remove(it);
            ASSERT_TRUE(map.find(order[i]).atEnd()) << "a removed key is gone";
            if (i % c.checkEvery == 0)
                expectRedBlack(map, "after " + std::to_string(i + 1) + " removals");
            if (HasFatalFailure())
                return;
        }
        EXPECT_EQ(map.size(), 0u);
        EXPECT_EQ(map.getRoot(), nullptr) << "removing every key empties the tree";
    }
}

TEST(TreeMap, RemoveReturnsTheSuccessorAndKeepsOtherIteratorsValid)
{
    IntMap map;
    for (s32 key : shuffled(500, 9))
        map.insert(key, key);
    IntMap::Iterator survivor = map.find(251);

    // Remove every even key while walking the map.
    IntMap::Iterator it = map.getIterator();
    while (!it.atEnd()) {
        if (it.getKey() % 2 == 0)
            it = map.remove(it);
        else
            ++it;
    }
    expectRedBlack(map, "after removing the even keys");
    EXPECT_EQ(map.size(), 250u);
    s32 expected = 1;
    for (it = map.getIterator(); !it.atEnd(); ++it, expected += 2)
        ASSERT_EQ(it.getKey(), expected) << "the odd keys remain in order";

    // An iterator on 251 taken before the removals is still good.
    EXPECT_EQ(survivor.getValue(), 251);
    ++survivor;
    EXPECT_EQ(survivor.getKey(), 253) << "an iterator on a surviving node still walks in order";
}

TEST(TreeMap, RemovingTheRootOfThreeNodes)
{
    IntMap map;
    map.insert(2, 20);
    map.insert(1, 10);
    map.insert(3, 30);
    ASSERT_EQ(map.getRoot()->getKey(), 2);
    map.remove(map.find(2));
    ASSERT_NE(map.getRoot(), nullptr);
    EXPECT_FALSE(map.getRoot()->isRed()) << "the new root is black";
    EXPECT_EQ(map.find(1).getValue(), 10) << "the other two nodes stay findable";
    EXPECT_EQ(map.find(3).getValue(), 30);
    expectRedBlack(map, "after removing the root");
}

TEST(TreeMap, OrdersKeysByTheirOwnComparison)
{
    TreeMap<s32, s32> signedMap;
    signedMap.insert(0, 0);
    signedMap.insert(-1, 0);
    EXPECT_EQ(signedMap.getIterator().getKey(), -1) << "with s32 keys -1 sorts before 0";

    TreeMap<u32, s32> unsignedMap;
    unsignedMap.insert(0xFFFFFFFFu, 0);
    unsignedMap.insert(0, 0);
    EXPECT_EQ(unsignedMap.getIterator().getKey(), 0u) << "with u32 keys 0xFFFFFFFF sorts after 0";

    TreeMap<core::stringc, s32> names;
    for (const char* name : {"b", "ab", "a", "B", ""})
        names.insert(name, 0);
    EXPECT_FALSE(names.insert(core::stringc("ab"), 1).inserted) << "equal strings are one key";
    std::string order;
    for (auto it = names.getIterator(); !it.atEnd(); ++it)
        order += std::string("[") + it.getKey().c_str() + "]";
    EXPECT_EQ(order, "[][B][a][ab][b]") << "strings sort by character codes, a prefix first";

    TreeMap<core::stringw, s32> wide;
    wide.insert(L"SpriteNode", 1);
    EXPECT_TRUE(wide.find(L"spritenode").atEnd()) << "wide keys are case-sensitive";
    EXPECT_EQ(wide.find(L"SpriteNode").getValue(), 1);
}

TEST(TreeMap, ClearCopyAndMoveDestroyEveryKeyAndValueOnce)
{
    {
        TreeMap<Tracked, Tracked> map;
        for (s32 key : shuffled(100, 3))
            map.insert(Tracked(key), Tracked(key * 10));
        EXPECT_EQ(Tracked::live, 200) << "one key and one value per node";

        TreeMap<Tracked, Tracked> copy(map);
        EXPECT_EQ(Tracked::live, 400);
        expectRedBlack(copy, "copy");
        copy.find(Tracked(5)).getValue() = Tracked(-5);
        EXPECT_EQ(map.find(Tracked(5)).getValue().id, 50) << "a copy owns its own values";

        map.remove(map.find(Tracked(1)));
        EXPECT_EQ(Tracked::live, 398) << "remove destroys the node's key and value";

        TreeMap<Tracked, Tracked> moved(std::move(copy));
        EXPECT_EQ(copy.size(), 0u) << "a moved-from map is empty";
        EXPECT_EQ(moved.size(), 100u);
        copy = moved;
        EXPECT_EQ(copy.find(Tracked(5)).getValue().id, -5) << "assignment copies the values";

        map.clear();
        EXPECT_EQ(map.size(), 0u);
        EXPECT_TRUE(map.getIterator().atEnd()) << "a cleared map iterates nothing";
        EXPECT_EQ(Tracked::live, 400);
        EXPECT_TRUE(map.insert(Tracked(1), Tracked(1)).inserted) << "a cleared map takes new keys";
    }
    EXPECT_EQ(Tracked::live, 0) << "destruction frees every key and value";
}

TEST(TreeMap, InsertAllKeepsExistingValues)
{
    IntMap base;
    base.insert(1, 10);
    base.insert(2, 20);
    base.insert(3, 30);
    IntMap derived;
    derived.insert(2, 200);
    derived.insertAll(base);
    EXPECT_EQ(derived.size(), 3u);
    EXPECT_EQ(derived.find(1).getValue(), 10) << "missing keys are copied";
    EXPECT_EQ(derived.find(2).getValue(), 200) << "a key already present keeps its value";
}

TEST(TreeMap, ParentLastIteratorVisitsChildrenBeforeParents)
{
    IntMap map;
    for (s32 key : shuffled(200, 11))
        map.insert(key, 0);
    std::vector<const IntMap::Node*> seen;
    for (IntMap::ParentLastIterator it = map.getParentLastIterator(); !it.atEnd(); ++it) {
        const IntMap::Node* node = it.getNode();
        for (const IntMap::Node* child : {node->getLeft(), node->getRight()}) {
            if (child) {
                ASSERT_NE(std::find(seen.begin(), seen.end(), child), seen.end()) << "children come first";
            }
        }
        seen.push_back(node);
    }
    EXPECT_EQ(seen.size(), 200u) << "every node is visited";
    EXPECT_EQ(seen.back(), map.getRoot()) << "the root comes last";
}
