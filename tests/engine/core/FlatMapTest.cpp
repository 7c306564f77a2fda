#include "engine/core/FlatMap.h"

#include "engine/core/NameId.h"
#include "engine/core/TreeMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

using Flat = FlatMap<NameId, s32>;
using Tree = TreeMap<NameId, s32>;

std::vector<std::pair<s32, s32>> entriesOf(const Flat& map)
{
    std::vector<std::pair<s32, s32>> out;
    for (Flat::ConstIterator it = map.getIterator(); !it.atEnd(); ++it)
        out.emplace_back(it.getKey().getId(), it.getValue());
    return out;
}

std::vector<std::pair<s32, s32>> entriesOf(const Tree& map)
{
    std::vector<std::pair<s32, s32>> out;
    for (Tree::ConstIterator it = map.getIterator(); !it.atEnd(); ++it)
        out.emplace_back(it.getKey().getId(), it.getValue());
    return out;
}

} // namespace

TEST(FlatMap, InsertsFindsAndIteratesAsTheTreeMapDoes)
{
    struct Case {
        const char* name;
        std::vector<s32> keys;
        std::vector<s32> absent;
    };
    const Case cases[] = {
        {"ascending", {1, 2, 3, 5, 8, 13}, {0, 4, 14, -1}},
        {"descending", {13, 8, 5, 3, 2, 1}, {0, 6, 20}},
        {"shuffled", {7, 2, 11, 0, 5, 9, 3}, {1, 4, 6, 8, 10, 12}},
        {"duplicates refused", {4, 4, 1, 4, 9, 1, 9}, {2, 5, 10}},
        {"the empty name among others", {3, -1, 7, -1}, {0, 5}},
        {"one key", {42}, {41, 43}},
        {"none", {}, {0, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flat flat;
        Tree tree;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const NameId key = NameId::fromId(c.keys[i]);
            const s32 value = s32(i);
            const Flat::InsertResult made = flat.insert(key, value);
            const bool treeInserted = tree.insert(key, value).inserted;
            EXPECT_EQ(made.inserted, treeInserted) << "key " << c.keys[i];
            ASSERT_FALSE(made.iterator.atEnd());
            EXPECT_EQ(made.iterator.getKey(), key) << "the position of the key, new or present";
        }
        EXPECT_EQ(entriesOf(flat), entriesOf(tree)) << "same keys, order and first values";
        EXPECT_EQ(flat.size(), tree.size());
        EXPECT_EQ(flat.empty(), c.keys.empty());
        for (s32 key : c.keys) {
            const Flat::Iterator found = flat.find(NameId::fromId(key));
            ASSERT_FALSE(found.atEnd()) << key;
            EXPECT_EQ(found.getValue(), tree.find(NameId::fromId(key)).getValue());
        }
        for (s32 key : c.absent)
            EXPECT_TRUE(flat.find(NameId::fromId(key)).atEnd()) << key;
    }
}

TEST(FlatMap, ValuesAreWrittenThroughPositions)
{
    Flat map;
    map.insert(NameId::fromId(5), 1);
    map.insert(NameId::fromId(2), 2);
    map.find(NameId::fromId(5)).getValue() = 10;
    map.insert(NameId::fromId(2), 99).iterator->setValue(20);
    const Flat& view = map;
    EXPECT_EQ(entriesOf(view), (std::vector<std::pair<s32, s32>>{{2, 20}, {5, 10}}));
}

TEST(FlatMap, AllocatesOnlyForEntriesAndAppendsInReservedRoom)
{
    Flat map;
    EXPECT_EQ(map.getCapacity(), 0u) << "an empty map holds no array";
    EXPECT_TRUE(map.find(NameId::fromId(1)).atEnd());
    EXPECT_TRUE(map.getIterator().atEnd());
    map.clear();
    EXPECT_EQ(map.getCapacity(), 0u);

    // Filled in order after reserving the exact count: one array, never
    // moved, no room to spare.
    map.reserve(5);
    const Flat::Entry* array = map.getIterator().getEntry();
    for (s32 key = 10; key < 15; ++key)
        EXPECT_TRUE(map.insert(NameId::fromId(key), key).inserted);
    EXPECT_EQ(map.getIterator().getEntry(), array);
    EXPECT_EQ(map.getCapacity(), 5u);
    map.reserve(3);
    EXPECT_EQ(map.getCapacity(), 5u) << "reserve never shrinks";

    // Growing past the room keeps every entry.
    map.insert(NameId::fromId(0), 0);
    map.insert(NameId::fromId(12), -1);
    EXPECT_EQ(entriesOf(map), (std::vector<std::pair<s32, s32>>{{0, 0}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14}}));

    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.getCapacity(), 0u) << "clear frees the array";
}

TEST(FlatMap, MoveHandsOverTheEntriesAndLeavesTheSourceEmpty)
{
    Flat source;
    for (s32 key : {3, 1, 2})
        source.insert(NameId::fromId(key), key * 10);
    const Flat::Entry* array = source.getIterator().getEntry();

    Flat moved(std::move(source));
    EXPECT_EQ(moved.getIterator().getEntry(), array) << "the array itself moves";
    EXPECT_EQ(entriesOf(moved), (std::vector<std::pair<s32, s32>>{{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_TRUE(source.empty());
    EXPECT_EQ(source.getCapacity(), 0u);
    source.insert(NameId::fromId(7), 70);
    EXPECT_EQ(entriesOf(source), (std::vector<std::pair<s32, s32>>{{7, 70}})) << "a moved-from map is usable";

    Flat target;
    target.insert(NameId::fromId(9), 90);
    target = std::move(moved);
    EXPECT_EQ(entriesOf(target), (std::vector<std::pair<s32, s32>>{{1, 10}, {2, 20}, {3, 30}}))
        << "assignment replaces the target's entries";
    EXPECT_TRUE(moved.empty());
    Flat& same = target;
    target = std::move(same);
    EXPECT_EQ(target.size(), 3u) << "assigned to itself, a map stays as it was";
}
