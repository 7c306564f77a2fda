#pragma once
// PropertyTable: a reflected class's published properties, each a name with
// a setter and a getter that convert between a member of the object and a
// property value. Data-driven code (scene loading, animation, spawners)
// changes objects through these tables by name, without knowing the class.
//
// Each class owns one table, built on the first call of its static
// getClassPropertyTable and kept until process exit. It starts as a copy of
// the base class's table, base entries first, followed by the class's own
// in the order it adds them. Names are not checked for uniqueness: a name
// the base already has gets a second entry, and lookup by name (the first
// exact, case-sensitive match) keeps finding the base's. A derived class
// changes what an inherited property does by overriding the virtual
// operation that the base's setter calls.
//
// A class lists each property once, by name and member, and the adapters
// are generated from member pointers:
//
//   // in the class (PropertyObject is a base)
//   static const PropertyTable& getClassPropertyTable();
//   const PropertyTable& getPropertyTable() const override { return getClassPropertyTable(); }
//
//   // in the .cpp
//   const PropertyTable& BaseNode::getClassPropertyTable()
//   {
//       static const PropertyTable table = PropertyTable::derivedFrom(PropertyObject::getClassPropertyTable())
//           .add<&BaseNode::visible>("Visible")                                  // a field, read and written
//           .add<&BaseNode::setPosition, &BaseNode::getPosition>("Position")     // setter, getter
//           .add<&BaseNode::setEnabled, &BaseNode::enabled>("Enabled");          // setter, field
//       return table;
//   }
//
// The member's type chooses the kind (PropertyConversion below): bool
// "bool", s32 and enumerations "int", f32 "float", video::SColor "color",
// video::SColorf "colorf", vector2df "vector2d", vector3df "vector3d", rectf
// "rect", an array of wide strings "stringwArray". A setter takes only a
// value of exactly that kind (isKindOf); anything else, null included, sets
// the member's zero; there is no conversion between numeric kinds. NameId
// and text members take the text form of a value of any kind (an "int" 5
// names an object 5); their getters make "string" (NameId and 8-bit text)
// and "stringw" values.
// Other member types get a PropertyConversion specialization next to their
// kind, or an entry of plain functions: add(name, setter, getter).
//
// Setting through a table sends no event and marks nothing: what a change
// causes is the business of the class's own setter. Getters make a new
// value (count 1) and store it in out. Tables are built and read on the
// main thread; they never change once built.
//
// An entry given a default is stored with its object: scene files load it
// through its setter, saving writes it unless the object holds the default,
// and copying an object passes it from getter to setter (typed, no value
// made). savedAlways() after such an entry writes it even at its default,
// loadedLast() loads it after all other entries, copiedByClass() leaves its
// copying to the class, loadedThrough<&C::m>() loads it (and, for a field,
// copies it) through another member than the setter, storedAs(key) stores it
// under another key than its name.
// Entries without a default are for code and animation only. The order of
// the table is the order of loading, saving and copying:
//
//   .add<&BaseNode::setPosition, &BaseNode::position>("Position", core::vector3df())
//   .add<&SoundNode::setPlay, &SoundNode::play>("Play", false).savedAlways()
//
// What makes a value the default is PropertyDefault below: equality, with
// floats and 2D vectors compared exactly and 3D vectors (placements) within
// a millionth.

#include "engine/core/PropertyData.h"

#include <type_traits>
#include <utility>

namespace engine {

class PropertyObject;
class PropertyTable;

using PropertySetter = void (*)(PropertyObject* object, const RefPtr<CPropertyData>& value);
using PropertyGetter = RefPtr<CPropertyData>& (*)(RefPtr<CPropertyData>& out, PropertyObject* object);
// Passes the property of source to target, both of the entry's class.
using PropertyCopier = void (*)(PropertyObject* target, PropertyObject* source);
// Whether the object holds the default (a value made by the entry's getter's kind).
using PropertyDefaultTest = bool (*)(PropertyObject* object, const RefPtr<CPropertyData>& defaultValue);

// How an entry is stored with its object.
enum EPropertyStorage : u8 {
    EPS_NONE = 0,       // code and animation only
    EPS_UNLESS_DEFAULT, // loaded, copied, saved when not at its default
    EPS_ALWAYS,         // loaded, copied, always saved
};

struct PropertyEntry {
    core::stringc name;
    PropertySetter setter = nullptr;
    PropertyGetter getter = nullptr;
    PropertyCopier copier = nullptr;
    PropertyDefaultTest isDefault = nullptr;
    RefPtr<CPropertyData> defaultValue;
    EPropertyStorage storage = EPS_NONE;
    // Loaded after every other entry of the table.
    bool loadedLast = false;
    // Left out of copyStored: the class copies it its own way.
    bool copiedByClass = false;
    // What loading sets instead of the setter (null: the setter).
    PropertySetter loader = nullptr;
    // The key it is stored under when that is not its name (empty: the name).
    core::stringc storedName;

    bool isStored() const { return storage != EPS_NONE; }
    const core::stringc& storedKey() const { return storedName.empty() ? name : storedName; }
};

// How a member of type T meets property values:
//   static T fromValue(const RefPtr<CPropertyData>& value);   // never fails
//   static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const T& member);
template <class T, class = void>
struct PropertyConversion {
    static_assert(sizeof(T) == 0, "no property kind for this member type: add a PropertyConversion "
                                  "specialization or an entry of plain functions");
};

namespace propertytabledetail {

// A member of exactly the kind Kind, read as Member; Zero otherwise.
template <class Kind, class Member>
struct KindConversion {
    static Member fromValue(const RefPtr<CPropertyData>& value, const Member& zero)
    {
        const Kind* data = propertyDataAs<Kind>(value);
        return data ? Member(data->value) : zero;
    }
};

} // namespace propertytabledetail

template <>
struct PropertyConversion<bool> {
    static bool fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataBool, bool>::fromValue(value, false);
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, bool member)
    {
        return CPropertyDataBool::create(out, member);
    }
};

template <>
struct PropertyConversion<s32> {
    static s32 fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataInt, s32>::fromValue(value, 0);
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, s32 member)
    {
        return CPropertyDataInt::create(out, member);
    }
};

// Enumerations travel as "int".
template <class Enum>
struct PropertyConversion<Enum, std::enable_if_t<std::is_enum<Enum>::value>> {
    static Enum fromValue(const RefPtr<CPropertyData>& value)
    {
        return static_cast<Enum>(PropertyConversion<s32>::fromValue(value));
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, Enum member)
    {
        return CPropertyDataInt::create(out, static_cast<s32>(member));
    }
};

template <>
struct PropertyConversion<f32> {
    static f32 fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataFloat, f32>::fromValue(value, 0.f);
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, f32 member)
    {
        return CPropertyDataFloat::create(out, member);
    }
};

template <>
struct PropertyConversion<video::SColor> {
    static video::SColor fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataColor, video::SColor>::fromValue(value,
                                                                                               video::SColor(0));
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const video::SColor& member)
    {
        return CPropertyDataColor::create(out, member.color);
    }
};

template <>
struct PropertyConversion<video::SColorf> {
    static video::SColorf fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataColorf, video::SColorf>::fromValue(
            value, video::SColorf(0.f, 0.f, 0.f, 0.f));
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const video::SColorf& member)
    {
        return CPropertyDataColorf::create(out, member);
    }
};

template <>
struct PropertyConversion<core::vector2df> {
    static core::vector2df fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataVector2d, core::vector2df>::fromValue(
            value, core::vector2df(0.f, 0.f));
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const core::vector2df& member)
    {
        return CPropertyDataVector2d::create(out, member);
    }
};

template <>
struct PropertyConversion<core::vector3df> {
    static core::vector3df fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataVector3d, core::vector3df>::fromValue(
            value, core::vector3df(0.f, 0.f, 0.f));
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const core::vector3df& member)
    {
        return CPropertyDataVector3d::create(out, member);
    }
};

template <>
struct PropertyConversion<core::rectf> {
    static core::rectf fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertytabledetail::KindConversion<CPropertyDataRect, core::rectf>::fromValue(
            value, core::rectf(0.f, 0.f, 0.f, 0.f));
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const core::rectf& member)
    {
        return CPropertyDataRect::create(out, member);
    }
};

template <>
struct PropertyConversion<core::array<core::stringw>> {
    static core::array<core::stringw> fromValue(const RefPtr<CPropertyData>& value)
    {
        return propertyDataToStringWArray(value);
    }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const core::array<core::stringw>& member)
    {
        return CPropertyDataStringWArray::create(out, member);
    }
};

// Any kind: its 8-bit text interned; null gives the empty name.
template <>
struct PropertyConversion<NameId> {
    static NameId fromValue(const RefPtr<CPropertyData>& value) { return propertyDataToNameId(value); }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const NameId& member)
    {
        return CPropertyDataString::createFromNameId(out, member);
    }
};

// Any kind: its 8-bit text; null gives the empty string.
template <>
struct PropertyConversion<core::stringc> {
    static core::stringc fromValue(const RefPtr<CPropertyData>& value) { return propertyDataToStringc(value); }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const core::stringc& member)
    {
        return CPropertyDataString::create(out, member);
    }
};

// Any kind: its wide text; null gives the empty string.
template <>
struct PropertyConversion<core::stringw> {
    static core::stringw fromValue(const RefPtr<CPropertyData>& value) { return propertyDataToStringw(value); }
    static RefPtr<CPropertyData>& toValue(RefPtr<CPropertyData>& out, const core::stringw& member)
    {
        return CPropertyDataStringW::create(out, member);
    }
};

// When a stored member is at its default and left out of a save.
template <class T>
struct PropertyDefault {
    static bool same(const T& value, const T& defaultValue) { return value == defaultValue; }
};

template <>
struct PropertyDefault<core::vector2df> {
    static bool same(const core::vector2df& value, const core::vector2df& defaultValue)
    {
        return value.X == defaultValue.X && value.Y == defaultValue.Y;
    }
};

template <>
struct PropertyDefault<core::vector3df> {
    static bool same(const core::vector3df& value, const core::vector3df& defaultValue)
    {
        const f32 tolerance = 0.000001f;
        return core::equals(value.X, defaultValue.X, tolerance) && core::equals(value.Y, defaultValue.Y, tolerance) &&
               core::equals(value.Z, defaultValue.Z, tolerance);
    }
};

// The reflection root: the first base of every class that publishes
// properties. Its own table is empty.
class PropertyObject {
public:
    PropertyObject() = default;
    PropertyObject(const PropertyObject&) = default;
    PropertyObject& operator=(const PropertyObject&) = default;
    virtual ~PropertyObject() = default;

    virtual const PropertyTable& getPropertyTable() const;

    // Calls the setter of the first entry of exactly that name; a name the
    // table lacks changes nothing.
    void setProperty(const core::stringc& name, const RefPtr<CPropertyData>& value);

    static const PropertyTable& getClassPropertyTable();
};

namespace propertytabledetail {

template <class>
struct DependentFalse : std::false_type {};

template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
    using Class = C;
    using Type = T;
};

template <class Signature>
struct SetterSignature {
    static_assert(DependentFalse<Signature>::value, "a property setter takes exactly one argument "
                                                     "(is the getter named first? the order is setter, getter)");
};
template <class R, class A>
struct SetterSignature<R(A)> {
    using Argument = A;
};
template <class R, class A>
struct SetterSignature<R(A) noexcept> {
    using Argument = A;
};

template <class Signature>
struct GetterSignature {
    static_assert(DependentFalse<Signature>::value, "a property getter takes no argument");
};
template <class R>
struct GetterSignature<R() const> {
    using Result = R;
};
template <class R>
struct GetterSignature<R() const noexcept> {
    using Result = R;
};
template <class R>
struct GetterSignature<R()> {
    using Result = R;
};
template <class R>
struct GetterSignature<R() noexcept> {
    using Result = R;
};

template <class M, bool Field = std::is_member_object_pointer<M>::value>
struct WrittenType {
    using Type = std::remove_cv_t<typename MemberOf<M>::Type>;
};
template <class M>
struct WrittenType<M, false> {
    using Type = std::decay_t<typename SetterSignature<typename MemberOf<M>::Type>::Argument>;
};

template <class M, bool Field = std::is_member_object_pointer<M>::value>
struct ReadType {
    using Type = std::remove_cv_t<typename MemberOf<M>::Type>;
};
template <class M>
struct ReadType<M, false> {
    using Type = std::decay_t<typename GetterSignature<typename MemberOf<M>::Type>::Result>;
};

// Whether PropertyObject* reaches Class* by static_cast (it does not when
// PropertyObject is a virtual base on the way).
template <class Class, class = void>
struct HasStaticDowncast : std::false_type {};
template <class Class>
struct HasStaticDowncast<Class, std::void_t<decltype(static_cast<Class*>(std::declval<PropertyObject*>()))>>
    : std::true_type {};

template <class Class>
Class* objectAs(PropertyObject* object)
{
    static_assert(std::is_base_of<PropertyObject, Class>::value, "properties are members of PropertyObject classes");
    if constexpr (HasStaticDowncast<Class>::value)
        return static_cast<Class*>(object);
    else
        return dynamic_cast<Class*>(object);
}

template <auto Setter>
void setThrough(PropertyObject* object, const RefPtr<CPropertyData>& value)
{
    using M = decltype(Setter);
    using Value = typename WrittenType<M>::Type;
    typename MemberOf<M>::Class* target = object ? objectAs<typename MemberOf<M>::Class>(object) : nullptr;
    if (!target)
        return;
    if constexpr (std::is_member_object_pointer<M>::value)
        target->*Setter = PropertyConversion<Value>::fromValue(value);
    else
        (target->*Setter)(PropertyConversion<Value>::fromValue(value));
}

template <auto Getter>
RefPtr<CPropertyData>& getThrough(RefPtr<CPropertyData>& out, PropertyObject* object)
{
    using M = decltype(Getter);
    using Value = typename ReadType<M>::Type;
    typename MemberOf<M>::Class* target = object ? objectAs<typename MemberOf<M>::Class>(object) : nullptr;
    if (!target) {
        out.reset();
        return out;
    }
    if constexpr (std::is_member_object_pointer<M>::value)
        return PropertyConversion<Value>::toValue(out, target->*Getter);
    else
        return PropertyConversion<Value>::toValue(out, (target->*Getter)());
}

template <auto Getter>
typename ReadType<decltype(Getter)>::Type readThrough(typename MemberOf<decltype(Getter)>::Class* target)
{
    if constexpr (std::is_member_object_pointer<decltype(Getter)>::value)
        return target->*Getter;
    else
        return (target->*Getter)();
}

template <auto Setter, auto Getter>
void copyThrough(PropertyObject* target, PropertyObject* source)
{
    using Class = typename MemberOf<decltype(Setter)>::Class;
    Class* to = target ? objectAs<Class>(target) : nullptr;
    typename MemberOf<decltype(Getter)>::Class* from =
        source ? objectAs<typename MemberOf<decltype(Getter)>::Class>(source) : nullptr;
    if (!to || !from)
        return;
    if constexpr (std::is_member_object_pointer<decltype(Setter)>::value)
        to->*Setter = readThrough<Getter>(from);
    else
        (to->*Setter)(readThrough<Getter>(from));
}

template <auto Getter>
bool isDefaultThrough(PropertyObject* object, const RefPtr<CPropertyData>& defaultValue)
{
    using Value = typename ReadType<decltype(Getter)>::Type;
    typename MemberOf<decltype(Getter)>::Class* target =
        object ? objectAs<typename MemberOf<decltype(Getter)>::Class>(object) : nullptr;
    return !target ||
           PropertyDefault<Value>::same(readThrough<Getter>(target), PropertyConversion<Value>::fromValue(defaultValue));
}

} // namespace propertytabledetail

class PropertyTable {
public:
    PropertyTable() = default;

    // A new table holding every entry of base, in base's order.
    static PropertyTable derivedFrom(const PropertyTable& base)
    {
        PropertyTable table;
        table.addAll(base);
        return table;
    }

    // Appends every entry of base, in order.
    void addAll(const PropertyTable& base)
    {
        for (u32 i = 0; i < base.entries.size(); ++i)
            entries.push_back(base.entries[i]);
    }

    // An entry of plain functions.
    PropertyTable& add(const core::stringc& name, PropertySetter setter, PropertyGetter getter) &
    {
        PropertyEntry entry;
        entry.name = name;
        entry.setter = setter;
        entry.getter = getter;
        entries.push_back(entry);
        return *this;
    }
    PropertyTable&& add(const core::stringc& name, PropertySetter setter, PropertyGetter getter) &&
    {
        return std::move(add(name, setter, getter));
    }

    // A field that the property reads and writes directly.
    template <auto Field>
    PropertyTable& add(const char* name) &
    {
        static_assert(std::is_member_object_pointer<decltype(Field)>::value,
                      "a single member names a field; bind accessors as add<&Class::setX, &Class::getX>");
        return add<Field, Field>(name);
    }
    template <auto Field>
    PropertyTable&& add(const char* name) &&
    {
        return std::move(add<Field>(name));
    }
    // A field stored with its object, defaultValue its value in a new one.
    template <auto Field>
    PropertyTable& add(const char* name, const typename propertytabledetail::ReadType<decltype(Field)>::Type& defaultValue) &
    {
        static_assert(std::is_member_object_pointer<decltype(Field)>::value,
                      "a single member names a field; bind accessors as add<&Class::setX, &Class::getX>");
        return add<Field, Field>(name, defaultValue);
    }
    template <auto Field>
    PropertyTable&& add(const char* name, const typename propertytabledetail::ReadType<decltype(Field)>::Type& defaultValue) &&
    {
        return std::move(add<Field>(name, defaultValue));
    }

    // A setter and a getter, each a member function or a field.
    template <auto Setter, auto Getter>
    PropertyTable& add(const char* name) &
    {
        static_assert(std::is_member_pointer<decltype(Setter)>::value && std::is_member_pointer<decltype(Getter)>::value,
                      "setters and getters are member functions or fields");
        static_assert(std::is_same<typename propertytabledetail::WrittenType<decltype(Setter)>::Type,
                                   typename propertytabledetail::ReadType<decltype(Getter)>::Type>::value,
                      "the setter and the getter of a property must agree on the member's type");
        return add(core::stringc(name), &propertytabledetail::setThrough<Setter>,
                   &propertytabledetail::getThrough<Getter>);
    }
    template <auto Setter, auto Getter>
    PropertyTable&& add(const char* name) &&
    {
        return std::move(add<Setter, Getter>(name));
    }
    // A setter and a getter of a property stored with its object,
    // defaultValue its value in a new one.
    template <auto Setter, auto Getter>
    PropertyTable& add(const char* name,
                       const typename propertytabledetail::ReadType<decltype(Getter)>::Type& defaultValue) &
    {
        using Value = typename propertytabledetail::ReadType<decltype(Getter)>::Type;
        add<Setter, Getter>(name);
        PropertyEntry& entry = entries.getLast();
        entry.copier = &propertytabledetail::copyThrough<Setter, Getter>;
        entry.isDefault = &propertytabledetail::isDefaultThrough<Getter>;
        PropertyConversion<Value>::toValue(entry.defaultValue, defaultValue);
        entry.storage = EPS_UNLESS_DEFAULT;
        return *this;
    }
    template <auto Setter, auto Getter>
    PropertyTable&& add(const char* name,
                        const typename propertytabledetail::ReadType<decltype(Getter)>::Type& defaultValue) &&
    {
        return std::move(add<Setter, Getter>(name, defaultValue));
    }

    // The entry added last, stored with its object, is saved even at its
    // default.
    PropertyTable& savedAlways() &
    {
        if (!entries.empty() && entries.getLast().isStored())
            entries.getLast().storage = EPS_ALWAYS;
        return *this;
    }
    PropertyTable&& savedAlways() && { return std::move(savedAlways()); }

    // The entry added last is loaded after all the others (its setter acts
    // on what they set).
    PropertyTable& loadedLast() &
    {
        if (!entries.empty())
            entries.getLast().loadedLast = true;
        return *this;
    }
    PropertyTable&& loadedLast() && { return std::move(loadedLast()); }

    // The entry added last is copied by the class itself, not by
    // copyStored (its setter would do more than a copy needs).
    PropertyTable& copiedByClass() &
    {
        if (!entries.empty())
            entries.getLast().copiedByClass = true;
        return *this;
    }
    PropertyTable&& copiedByClass() && { return std::move(copiedByClass()); }

    // The entry added last is loaded and copied through Member, a field or
    // a one-argument member function of the same type, instead of its
    // setter; code and animation still go through the setter (which does
    // what a file read too early cannot, e.g. switch to a page not read yet).
    template <auto Member>
    PropertyTable& loadedThrough() &
    {
        static_assert(std::is_member_pointer<decltype(Member)>::value, "loadedThrough names a field or a setter");
        if (!entries.empty() && entries.getLast().isStored()) {
            entries.getLast().loader = &propertytabledetail::setThrough<Member>;
            if constexpr (std::is_member_object_pointer<decltype(Member)>::value)
                entries.getLast().copier = &propertytabledetail::copyThrough<Member, Member>;
        }
        return *this;
    }
    template <auto Member>
    PropertyTable&& loadedThrough() &&
    {
        return std::move(loadedThrough<Member>());
    }

    // The entry added last, stored with its object, is stored under key
    // instead of its name (a name kept from older files); code and
    // animation still find it by its name.
    PropertyTable& storedAs(const char* key) &
    {
        if (!entries.empty() && entries.getLast().isStored())
            entries.getLast().storedName = key;
        return *this;
    }
    PropertyTable&& storedAs(const char* key) && { return std::move(storedAs(key)); }

    // The index of the first entry of exactly that name, or -1.
    s32 find(const core::stringc& name) const
    {
        for (u32 i = 0; i < entries.size(); ++i) {
            if (entries[i].name == name)
                return static_cast<s32>(i);
        }
        return -1;
    }

    // Calls the setter of an index found earlier; an index outside the
    // table is ignored (false).
    bool setAt(PropertyObject* object, s32 index, const RefPtr<CPropertyData>& value) const
    {
        if (index < 0 || static_cast<u32>(index) >= entries.size())
            return false;
        entries[static_cast<u32>(index)].setter(object, value);
        return true;
    }

    u32 size() const { return entries.size(); }
    const PropertyEntry& operator[](u32 index) const { return entries[index]; }

    // Copies the stored properties of source to target in table order, as
    // far as source's table has the same entries (the classes' common
    // base); a table of another lineage copies nothing.
    void copyStored(PropertyObject* target, PropertyObject* source) const;

private:
    // How many entries, from the first, this table and other have alike.
    u32 sharedEntries(const PropertyTable& other) const;

public:

private:
    core::array<PropertyEntry> entries;
};

} // namespace engine
