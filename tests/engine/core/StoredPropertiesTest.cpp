// Table entries given a default: how they are loaded from, saved to and
// copied between objects by walking the table.

#include "engine/core/Properties.h"
#include "engine/core/PropertyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Every setter notes its call, so that the order of loading shows.
class Dial : public PropertyObject {
public:
    static const PropertyTable& getClassPropertyTable();
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }

    void setValue(s32 v) { value = v, calls.push_back("Value"); }
    void setRange(f32 r) { range = r, calls.push_back("Range"); }
    void setPage(s32 p) { page = p, calls.push_back("Page"); }
    void setHeld(bool h) { held = h, calls.push_back("Held"); }
    void setOffset(const core::vector3df& o) { offset = o, calls.push_back("Offset"); }

    NameId name;
    s32 value = 0;
    f32 range = 1.f;
    s32 page = -1;
    bool pressed = false;
    bool held = false;
    core::vector3df offset;
    core::vector2df pivot;
    s32 tag = 0;
    s32 level = 0;
    std::vector<std::string> calls;
};

const PropertyTable& Dial::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable())
                                           .add<&Dial::name>("Name", NameId())
                                           .add<&Dial::setRange, &Dial::range>("Range", 1.f)
                                           .loadedLast()
                                           .add<&Dial::setValue, &Dial::value>("Value", 0)
                                           .add<&Dial::setPage, &Dial::page>("Page", -1)
                                           .loadedThrough<&Dial::page>()
                                           .add<&Dial::pressed>("Pressed", false)
                                           .savedAlways()
                                           .add<&Dial::setHeld, &Dial::held>("Held", false)
                                           .copiedByClass()
                                           .add<&Dial::setOffset, &Dial::offset>("Offset", core::vector3df())
                                           .add<&Dial::pivot>("Pivot", core::vector2df())
                                           .add<&Dial::tag>("Tag")
                                           .add<&Dial::level>("Level", 0)
                                           .storedAs("OldLevel");
    return table;
}

class Knob : public Dial {
public:
    static const PropertyTable& getClassPropertyTable()
    {
        static const PropertyTable table =
            PropertyTable::derivedFrom(Dial::getClassPropertyTable()).add<&Knob::setSize, &Knob::size>("Size", 10);
        return table;
    }
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    void setSize(s32 s) { size = s, calls.push_back("Size"); }
    s32 size = 10;
};

// Another lineage with an entry of the same name.
class Gauge : public PropertyObject {
public:
    static const PropertyTable& getClassPropertyTable()
    {
        static const PropertyTable table =
            PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable()).add<&Gauge::value>("Value", 0);
        return table;
    }
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    s32 value = 0;
};

std::string savedNames(PropertyObject& object)
{
    RefPtr<Properties> saved(new Properties());
    saveStoredProperties(object.getPropertyTable(), &object, saved.get());
    std::string names;
    for (u32 i = 0; i < saved->getCount(); ++i)
        names += std::string(i ? "," : "") + saved->getNameAt(s32(i)).c_str();
    return names;
}

} // namespace

TEST(StoredProperties, SavingWritesWhatDiffersFromTheDefaultsInTableOrder)
{
    Knob fresh;
    EXPECT_EQ(savedNames(fresh), "Pressed") << "at its defaults an object writes only what is saved always";

    struct Case {
        const char* what;
        void (*change)(Knob&);
        const char* saved;
    };
    const Case cases[] = {
        {"a name", [](Knob& k) { k.name = NameId("Dial"); }, "Name,Pressed"},
        {"derived and base entries", [](Knob& k) { k.size = 3, k.value = 2; }, "Value,Pressed,Size"},
        {"a placement a millionth off", [](Knob& k) { k.offset.X = 0.0000005f; }, "Pressed"},
        {"a placement that moved", [](Knob& k) { k.offset.X = 0.01f; }, "Pressed,Offset"},
        {"a 2D vector, compared exactly", [](Knob& k) { k.pivot.Y = 0.0000005f; }, "Pressed,Pivot"},
        {"an entry without a default", [](Knob& k) { k.tag = 5; }, "Pressed"},
        {"an entry under its stored key", [](Knob& k) { k.level = 2; }, "Pressed,OldLevel"},
        {"everything", [](Knob& k) { k.range = 2.f, k.page = 1, k.pressed = true, k.held = true; },
         "Range,Page,Pressed,Held"},
    };
    for (const Case& c : cases) {
        Knob knob;
        c.change(knob);
        EXPECT_EQ(savedNames(knob), c.saved) << c.what;
    }
}

TEST(StoredProperties, LoadingSetsWhatTheFileHoldsThroughTheSettersInTableOrder)
{
    RefPtr<Properties> file(new Properties());
    file->addInt("Size", 4);
    file->addFloat("Range", 5.f);
    file->addInt("Page", 2);
    file->addInt("Value", 1);
    file->addInt("Value", 3);
    file->addInt("Tag", 9);
    Knob knob;
    knob.held = true;
    loadStoredProperties(knob.getPropertyTable(), &knob, file.get());
    EXPECT_EQ(knob.calls, (std::vector<std::string>{"Value", "Size", "Range"}))
        << "table order, the entry loaded last after the derived class's, the page straight into its field";
    EXPECT_EQ(knob.value, 3) << "the last item of a name counts";
    EXPECT_EQ(knob.page, 2);
    EXPECT_EQ(knob.range, 5.f);
    EXPECT_EQ(knob.size, 4);
    EXPECT_TRUE(knob.held) << "what the file leaves out stays";
    EXPECT_EQ(knob.tag, 0) << "an entry without a default is not read from files";

    Knob empty;
    loadStoredProperties(empty.getPropertyTable(), &empty, nullptr);
    EXPECT_TRUE(empty.calls.empty());
}

TEST(StoredProperties, AnEntryStoredUnderAnotherKeyIsReadFromThatKeyAndSetByItsName)
{
    RefPtr<Properties> file(new Properties());
    file->addInt("Level", 1);
    Dial dial;
    loadStoredProperties(dial.getPropertyTable(), &dial, file.get());
    EXPECT_EQ(dial.level, 0) << "files hold it under the stored key only";
    file->addInt("OldLevel", 4);
    loadStoredProperties(dial.getPropertyTable(), &dial, file.get());
    EXPECT_EQ(dial.level, 4);

    RefPtr<CPropertyData> value;
    CPropertyDataInt::create(value, 6);
    dial.setProperty("OldLevel", value);
    EXPECT_EQ(dial.level, 4) << "code finds the entry by its name, not by the stored key";
    dial.setProperty("Level", value);
    EXPECT_EQ(dial.level, 6);
}

TEST(StoredProperties, CopyingPassesTheEntriesBothClassesShare)
{
    Knob source;
    source.name = NameId("Source");
    source.value = 7;
    source.page = 3;
    source.held = true;
    source.size = 2;
    source.tag = 4;

    Knob knob;
    knob.getPropertyTable().copyStored(&knob, &source);
    EXPECT_EQ(knob.name, source.name);
    EXPECT_EQ(knob.value, 7);
    EXPECT_EQ(knob.page, 3);
    EXPECT_EQ(knob.size, 2);
    EXPECT_FALSE(knob.held) << "an entry the class copies itself is left to it";
    EXPECT_EQ(knob.tag, 0) << "an entry without a default is not copied";
    EXPECT_EQ(knob.calls, (std::vector<std::string>{"Range", "Value", "Offset", "Size"}))
        << "through the setters in table order; the page into its field";

    Dial dial;
    dial.getPropertyTable().copyStored(&dial, &source);
    EXPECT_EQ(dial.value, 7) << "a base takes its own entries from a derived object";
    Knob fromBase;
    fromBase.size = 5;
    fromBase.getPropertyTable().copyStored(&fromBase, &dial);
    EXPECT_EQ(fromBase.value, 7) << "a derived object takes the base's entries";
    EXPECT_EQ(fromBase.size, 5) << "and keeps its own";

    Gauge gauge;
    gauge.value = 9;
    Dial unrelated;
    unrelated.getPropertyTable().copyStored(&unrelated, &gauge);
    EXPECT_EQ(unrelated.value, 0) << "another lineage copies nothing, names alike or not";
}
