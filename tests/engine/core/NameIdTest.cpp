#include "engine/core/NameId.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// A table of its own, so that ids start from the beginning whatever other
// tests have interned in the process-wide one.
struct FreshTable : InternTable<core::stringc> {
};

} // namespace

TEST(NameIdTable, NumbersNewNamesFromOneAndKeepsKnownIds)
{
    FreshTable table;
    EXPECT_EQ(table.getLastId(), 0) << "a new table has handed out nothing";
    EXPECT_EQ(table.intern(""), -1) << "the empty name is -1";
    EXPECT_EQ(table.getLastId(), 0) << "the empty name takes no id";
    EXPECT_EQ(table.intern("Position"), 1) << "the first name gets id 1";
    EXPECT_EQ(table.intern("Size"), 2) << "the next new name gets id 2";
    EXPECT_EQ(table.intern("Position"), 1) << "a known name keeps its id";
    EXPECT_EQ(table.getLastId(), 2) << "interning a known name does not advance lastId";
    EXPECT_EQ(table.intern("position"), 3) << "letter case makes another name";
    EXPECT_EQ(table.intern("Position "), 4) << "a trailing blank makes another name";

    EXPECT_STREQ(table.getName(2).c_str(), "Size");
    EXPECT_STREQ(table.getName(-1).c_str(), "");
    EXPECT_STREQ(table.getName(5).c_str(), "") << "an id above lastId has no name";
    EXPECT_STREQ(table.getName(-7).c_str(), "") << "an unknown negative id has no name";
}

TEST(NameIdTable, KeepsEveryIdAndNameAsTheTableGrows)
{
    // Names that differ in one character, in their length and in where they
    // differ, enough of them to grow the index many times over.
    FreshTable table;
    std::vector<std::string> names;
    for (int i = 0; i < 20000; ++i)
        names.push_back(i % 3 == 0 ? "Name" + std::to_string(i) : std::to_string(i) + (i % 3 == 1 ? "x" : "State"));
    for (size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(table.intern(names[i].c_str()), s32(i + 1)) << names[i] << " is new and takes the next id";
    for (size_t i = names.size(); i-- > 0;) {
        ASSERT_EQ(table.intern(core::stringc(names[i].c_str())), s32(i + 1)) << names[i] << " keeps its id";
        ASSERT_STREQ(table.getName(s32(i + 1)).c_str(), names[i].c_str()) << "id " << i + 1 << " resolves";
    }
    EXPECT_EQ(table.getLastId(), s32(names.size())) << "known names hand out no ids";
    EXPECT_EQ(table.intern("Name3", 5), table.intern("Name3")) << "a name given with its length is the same name";
    EXPECT_EQ(table.intern("Name30", 5), table.intern("Name3")) << "only the given length counts";
    EXPECT_EQ(table.intern(""), -1) << "the empty name is still -1";
}

TEST(NameId, InternsInTheProcessTableAndResolvesNames)
{
    EXPECT_EQ(NameId("").getId(), -1) << "the empty name is -1";
    EXPECT_EQ(NameId().getId(), -1) << "a default name id is the empty name";
    EXPECT_EQ(NameId(static_cast<const char*>(nullptr)).getId(), -1) << "a null name is the empty name";
    EXPECT_STREQ(NameId("").getString().c_str(), "");

    const NameId state("NameIdTest.NavTo");
    const s32 last = NameIdTable::get().getLastId();
    EXPECT_EQ(state, NameId(core::stringc("NameIdTest.NavTo"))) << "the same name gives the same id";
    EXPECT_EQ(NameIdTable::get().getLastId(), last);
    // A name no earlier run of this test has interned.
    const NameId other(("NameIdTest.NavFrom" + std::to_string(last)).c_str());
    EXPECT_EQ(other.getId(), last + 1) << "a new name takes the next id";
    EXPECT_NE(state, other);
    EXPECT_TRUE(state < other) << "name ids order by id, that is by first interning";

    // getString lends the table's own string, which stays put as more names come.
    const core::stringc& stored = state.getString();
    for (int i = 0; i < 2000; ++i)
        NameId(("NameIdTest.filler" + std::to_string(i)).c_str());
    EXPECT_EQ(&stored, &state.getString()) << "the stored string does not move";
    EXPECT_STREQ(stored.c_str(), "NameIdTest.NavTo");

    EXPECT_STREQ(NameId::fromId(NameIdTable::get().getLastId() + 1).getString().c_str(), "")
        << "an id never handed out resolves to the empty string";
}

TEST(ContentId, UsesItsOwnTableOfWideNames)
{
    const s32 nameLast = NameIdTable::get().getLastId();
    const s32 contentLast = ContentNameTable::get().getLastId();

    ContentId id;
    EXPECT_EQ(id.manager, nullptr);
    EXPECT_EQ(id.nameId, -1);
    EXPECT_TRUE(id.getName().empty()) << "a new content id has the empty name";

    CContentManager* manager = reinterpret_cast<CContentManager*>(&id);
    core::stringw name = L"scenes/Caf\u00e9Scene";
    name.append(core::stringw(contentLast));
    id.set(manager, name);
    EXPECT_EQ(id.manager, manager);
    EXPECT_EQ(id.nameId, contentLast + 1) << "a new content name takes the next content id";
    EXPECT_TRUE(id.getName() == name) << "the wide name comes back unchanged";
    EXPECT_EQ(NameIdTable::get().getLastId(), nameLast) << "content names do not touch the name-id table";

    ContentId same;
    same.set(nullptr, name);
    EXPECT_EQ(same.nameId, id.nameId) << "the same wide name gives the same id";
    same.nameId = ContentNameTable::get().getLastId() + 1;
    EXPECT_TRUE(same.getName().empty()) << "an unknown content id has the empty name";
}
