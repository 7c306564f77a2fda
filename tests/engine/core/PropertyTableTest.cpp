#include "engine/core/PropertyDataFactory.h"
#include "engine/core/PropertyTable.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;

namespace {

enum class EAnchor : s32 { Left = 0, Centre = 1, Right = 2 };

// A reflected class with one property of every supported member type, bound
// in each of the ways a class can bind them.
class Widget : public PropertyObject {
public:
    static const PropertyTable& getClassPropertyTable();
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }

    void setPosition(const core::vector3df& p)
    {
        position = p;
        transformChanged = true;
    }
    const core::vector3df& getPosition() const { return position; }
    virtual void setPressMode(s32 mode)
    {
        if (mode >= 0 && mode <= 3)
            pressMode = mode;
    }
    s32 getPressMode() const { return pressMode; }
    f32 getSpeed() const { return speed; }
    void setSpeed(f32 value) { speed = value; }

    bool visible = true;
    NameId name;
    core::stringw label;
    video::SColor tint = video::SColor(0xFFFFFFFFu);
    video::SColorf glow = video::SColorf(1.f, 1.f, 1.f, 1.f);
    core::vector2df pivot = core::vector2df(0.5f, 0.5f);
    core::rectf frame = core::rectf(0.f, 0.f, 1.f, 1.f);
    EAnchor anchor = EAnchor::Centre;
    core::array<core::stringw> tags;
    core::vector3df position;
    bool transformChanged = false;
    s32 pressMode = 1;
    f32 speed = 1.f;
};

const PropertyTable& Widget::getClassPropertyTable()
{
    static const PropertyTable table = PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable())
                                           .add<&Widget::visible>("Visible")
                                           .add<&Widget::name>("Name")
                                           .add<&Widget::label>("Label")
                                           .add<&Widget::tint>("TintColor")
                                           .add<&Widget::glow>("Glow")
                                           .add<&Widget::pivot>("PivotPoint")
                                           .add<&Widget::frame>("Frame")
                                           .add<&Widget::anchor>("Anchor")
                                           .add<&Widget::tags>("Tags")
                                           .add<&Widget::setPosition, &Widget::getPosition>("Position")
                                           .add<&Widget::setPressMode, &Widget::pressMode>("PressMode")
                                           .add<&Widget::setSpeed, &Widget::getSpeed>("Speed");
    return table;
}

// Adds nothing: its table is a copy of Widget's.
class Panel : public Widget {
public:
    static const PropertyTable& getClassPropertyTable()
    {
        static const PropertyTable table = PropertyTable::derivedFrom(Widget::getClassPropertyTable());
        return table;
    }
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
};

// Overrides the setter behind an inherited property, adds its own and
// repeats a name its base already has.
class Toggle : public Widget {
public:
    static const PropertyTable& getClassPropertyTable()
    {
        static const PropertyTable table = PropertyTable::derivedFrom(Widget::getClassPropertyTable())
                                               .add<&Toggle::checked>("Checked")
                                               .add<&Toggle::shadowVisible>("Visible");
        return table;
    }
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }

    void setPressMode(s32 mode) override
    {
        lastPressMode = mode;
        Widget::setPressMode(mode);
    }

    bool checked = false;
    bool shadowVisible = false;
    s32 lastPressMode = -1;
};

// PropertyObject reached through a virtual base.
class Shared : public virtual PropertyObject {
public:
    static const PropertyTable& getClassPropertyTable()
    {
        static const PropertyTable table =
            PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable()).add<&Shared::count>("Count");
        return table;
    }
    const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
    s32 count = 0;
};
class SharedLeaf : public Shared, public virtual PropertyObject {};

RefPtr<CPropertyData> value(const wchar_t* typeName, const char* text)
{
    RefPtr<CPropertyData> v(getPropertyDataFactory().create(typeName));
    v->fromString(text);
    return v;
}

RefPtr<CPropertyData> get(PropertyObject& object, const char* name)
{
    const PropertyTable& table = object.getPropertyTable();
    RefPtr<CPropertyData> out;
    const s32 index = table.find(name);
    if (index >= 0)
        table[static_cast<u32>(index)].getter(out, &object);
    return out;
}

std::string entryNames(const PropertyTable& table)
{
    std::string out;
    for (u32 i = 0; i < table.size(); ++i)
        out += std::string(i ? "," : "") + table[i].name.c_str();
    return out;
}

} // namespace

TEST(PropertyTable, DerivedTablesStartWithTheirBaseEntriesInOrder)
{
    EXPECT_EQ(PropertyObject::getClassPropertyTable().size(), 0u) << "the root table is empty";
    const PropertyTable& widget = Widget::getClassPropertyTable();
    EXPECT_EQ(entryNames(widget),
              "Visible,Name,Label,TintColor,Glow,PivotPoint,Frame,Anchor,Tags,Position,PressMode,Speed")
        << "own entries in the order the class adds them";
    EXPECT_EQ(&widget, &Widget::getClassPropertyTable()) << "the table is built once";

    const PropertyTable& panel = Panel::getClassPropertyTable();
    ASSERT_EQ(panel.size(), widget.size()) << "a class without own entries has its base's table";
    for (u32 i = 0; i < panel.size(); ++i) {
        EXPECT_TRUE(panel[i].name == widget[i].name && panel[i].setter == widget[i].setter &&
                    panel[i].getter == widget[i].getter)
            << "entry " << i << " is the base's";
    }

    const PropertyTable& toggle = Toggle::getClassPropertyTable();
    EXPECT_EQ(toggle.size(), widget.size() + 2) << "own entries follow the base's";
    EXPECT_STREQ(toggle[widget.size()].name.c_str(), "Checked") << "the first own entry follows the base's last";
    EXPECT_EQ(toggle.find("Visible"), 0) << "a repeated name finds the base's entry";
    EXPECT_EQ(toggle.find("visible"), -1) << "names are compared exactly";
}

TEST(PropertyTable, SettersTakeOnlyTheirKindAndFallBackToZero)
{
    Toggle toggle;
    toggle.setProperty("Visible", value(L"string", "true"));
    EXPECT_FALSE(toggle.visible) << "a string true is not a bool: the flag is cleared";
    EXPECT_FALSE(toggle.shadowVisible) << "the repeated name never reaches the own entry";

    toggle.setProperty("Position", value(L"vector2d", "5;6"));
    EXPECT_TRUE(toggle.position == core::vector3df(0.f, 0.f, 0.f)) << "a vector2d is not a vector3d";
    EXPECT_TRUE(toggle.transformChanged) << "the setter still ran and marked the transform";

    toggle.setProperty("PressMode", value(L"int", "7"));
    EXPECT_EQ(toggle.pressMode, 1) << "press mode 7 is refused by the class's setter";
    EXPECT_EQ(toggle.lastPressMode, 7) << "the override of the virtual setter was called";
    toggle.setProperty("PressMode", value(L"float", "2"));
    EXPECT_EQ(toggle.pressMode, 0) << "a float is not an int: press mode 0";

    toggle.setProperty("Speed", value(L"int", "3"));
    EXPECT_EQ(toggle.speed, 0.f) << "no conversion between numeric kinds";
    toggle.setProperty("TintColor", RefPtr<CPropertyData>());
    EXPECT_EQ(toggle.tint.color, 0u) << "a null value gives transparent black";
    toggle.setProperty("Tags", value(L"string", "a"));
    EXPECT_TRUE(toggle.tags.empty()) << "a string is not a list";
    toggle.setProperty("Anchor", value(L"int", "2"));
    EXPECT_TRUE(toggle.anchor == EAnchor::Right) << "enumerations are set from ints";
}

TEST(PropertyTable, NameAndTextPropertiesTakeTheTextOfAnyKind)
{
    Widget widget;
    widget.setProperty("Name", value(L"int", "5"));
    EXPECT_EQ(widget.name, NameId("5")) << "an int 5 names the object 5";
    widget.setProperty("Name", RefPtr<CPropertyData>());
    EXPECT_EQ(widget.name.getId(), -1) << "a null value gives the empty name";
    widget.setProperty("Label", value(L"vector2d", "1;2"));
    EXPECT_TRUE(widget.label == L"1.000000;2.000000") << "wide text takes any kind's text";
    widget.setProperty("Label", RefPtr<CPropertyData>());
    EXPECT_TRUE(widget.label.empty()) << "a null value gives the empty text";
}

TEST(PropertyTable, UnknownNamesAndIndexesOutsideTheTableChangeNothing)
{
    Widget widget;
    widget.setProperty("position", value(L"vector3d", "1;2;3"));
    widget.setProperty("Missing", value(L"bool", "false"));
    EXPECT_FALSE(widget.transformChanged) << "a name in the wrong case sets nothing";
    EXPECT_TRUE(widget.visible) << "an unknown name sets nothing";

    const PropertyTable& table = widget.getPropertyTable();
    EXPECT_FALSE(table.setAt(&widget, static_cast<s32>(table.size()), value(L"bool", "false")))
        << "an index at the count is ignored";
    EXPECT_FALSE(table.setAt(&widget, -1, value(L"bool", "false"))) << "an unresolved name is ignored";
    EXPECT_TRUE(widget.visible) << "nothing was set";
    EXPECT_TRUE(table.setAt(&widget, table.find("Visible"), value(L"bool", "false"))) << "a resolved index is set";
    EXPECT_FALSE(widget.visible) << "the flag was set through its index";
}

TEST(PropertyTable, GettersMakeValuesOfTheMembersKind)
{
    Widget widget;
    widget.name = NameId("Play");
    widget.label = L"Start";
    widget.tags.push_back(L"a");
    widget.position.set(1.f, 2.f, 3.f);
    struct Expected {
        const char* property;
        u32 typeId;
        const char* text;
    };
    const Expected expected[] = {
        {"Visible", 2, "true"},
        {"Name", 9, "Play"},
        {"Label", 10, "Start"},
        {"TintColor", 4, "ffffffff"},
        {"Glow", 5, "1.000000;1.000000;1.000000;1.000000"},
        {"PivotPoint", 6, "0.500000;0.500000"},
        {"Frame", 8, "0.000000;0.000000;1.000000;1.000000"},
        {"Anchor", 1, "1"},
        {"Tags", 11, ""},
        {"Position", 7, "1.000000;2.000000;3.000000"},
        {"PressMode", 1, "1"},
        {"Speed", 3, "1.000000"},
    };
    for (const Expected& e : expected) {
        RefPtr<CPropertyData> v = get(widget, e.property);
        ASSERT_TRUE(v) << e.property << " has a getter";
        EXPECT_EQ(v->getReferenceCount(), 1) << "the getter's value has one reference";
        EXPECT_EQ(v->getTypeId(), e.typeId) << e.property << " gives a value of its member's kind";
        EXPECT_EQ(std::string(v->toString().c_str()), e.text) << e.property << " gives the member's value";
    }
    EXPECT_FALSE(widget.transformChanged) << "reading never changes the object";
}

TEST(PropertyTable, EveryPropertyCopiesFromOneObjectToAnotherThroughTheTable)
{
    Widget source;
    source.visible = false;
    source.name = NameId("Copy");
    source.label = L"\u00C9t\u00E9";
    source.tint = video::SColor(0x80402010u);
    source.glow = video::SColorf(0.1f, 0.2f, 0.3f, 0.4f);
    source.pivot.set(-1.f, 2.f);
    source.frame = core::rectf(1.f, 2.f, 3.f, 4.f);
    source.anchor = EAnchor::Left;
    source.tags.push_back(L"x");
    source.tags.push_back(L"y");
    source.position.set(7.f, 8.f, 9.f);
    source.pressMode = 3;
    source.speed = 0.25f;

    Toggle target;
    const PropertyTable& table = source.getPropertyTable();
    for (u32 i = 0; i < table.size(); ++i) {
        RefPtr<CPropertyData> v;
        table[i].getter(v, &source);
        target.setProperty(table[i].name, v);
    }
    for (u32 i = 0; i < table.size(); ++i) {
        RefPtr<CPropertyData> a;
        RefPtr<CPropertyData> b;
        table[i].getter(a, &source);
        table[i].getter(b, &target);
        EXPECT_TRUE(a->equals(*b)) << table[i].name.c_str() << " is copied";
    }
}

TEST(PropertyTable, ReachesObjectsThroughAVirtualBase)
{
    SharedLeaf leaf;
    leaf.setProperty("Count", value(L"int", "4"));
    EXPECT_EQ(leaf.count, 4) << "the setter finds the object behind a virtual base";
    EXPECT_EQ(std::string(get(leaf, "Count")->toString().c_str()), "4") << "and so does the getter";
}
