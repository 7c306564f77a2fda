#pragma once
// CPropertyData: a reflected value. A small counted object that holds one
// value of one kind and can write it as text and read it back, compare it
// with another value of its kind, interpolate towards one (linearly or along
// an easing curve) and read and write itself as one XML element. Property
// tables hand values to setters and take them from getters; Properties
// collections store them; key-frame animation interpolates them.
//
// Values are made with count 1 and travel in RefPtr; clone hands the caller
// a new value to drop. The kinds and their type ids:
//
//   1 "int"     s32             6 "vector2d"  core::vector2df
//   2 "bool"    bool            7 "vector3d"  core::vector3df
//   3 "float"   f32             8 "rect"      core::rectf
//   4 "color"   u32 ARGB        9 "string"    core::stringc
//   5 "colorf"  r, g, b, a     10 "stringw"   core::stringw
//  11 "stringwArray" a list of wide strings
//  12 "properties"   a nested Properties collection (Properties.h)
//  13-15 "atlasTexture", "font", "sound": content references by name
//
// Reading never fails: text that cannot be read gives the kind's zero (an
// error is logged when a non-empty text holds nothing readable), missing
// numbers of a list are 0, surplus ones are ignored. 8-bit text widens as
// Latin-1.
//
// equals, interpolate and interpolateEased expect values of the same kind;
// given another kind they answer false and leave out as it is.
// interpolate and interpolateEased answer true when out was set and is to
// be applied, false when there is nothing to apply.
//
// Easing curves: int, float, vector2d and vector3d follow the curve; every
// other kind ignores it. An unknown curve number (above 30, from a damaged
// or newer file) is taken as no curve at all, for every kind:
// interpolateEased then gives exactly what interpolate gives.
//
// Each kind is a class over PropertyDataKind (below), which answers the
// identity, clone, create, equality and interpolation plumbing once for
// all of them; a kind writes its type name once and holds only its text
// forms and its typed comparison and interpolation.

#include "engine/core/Easing.h"
#include "engine/core/NameId.h"
#include "engine/core/ReferenceCounted.h"

#include <type_traits>
#include <utility>

namespace engine {

class CContentManager;
class XmlReader;
class XmlWriter;

// Type ids of the property value kinds.
enum EPropertyDataType : u32 {
    EPDT_ROOT = 0,
    EPDT_INT = 1,
    EPDT_BOOL = 2,
    EPDT_FLOAT = 3,
    EPDT_COLOR = 4,
    EPDT_COLORF = 5,
    EPDT_VECTOR2D = 6,
    EPDT_VECTOR3D = 7,
    EPDT_RECT = 8,
    EPDT_STRING = 9,
    EPDT_STRINGW = 10,
    EPDT_STRINGW_ARRAY = 11,
    EPDT_PROPERTIES = 12,
    EPDT_ATLAS_TEXTURE = 13,
    EPDT_FONT = 14,
    EPDT_SOUND = 15,
};

class CPropertyData : public ReferenceCounted {
public:
    // The kind's type name, also the value's XML element name.
    virtual const core::stringw& getTypeName() const = 0;
    virtual const core::stringw& getClassName() const = 0;
    virtual u32 getTypeId() const = 0;
    // getTypeId without the virtual call: the id the kind's class gave at
    // construction (PropertyDataKind; 0 for a class made otherwise).
    u32 getKindId() const { return kindId; }
    // True for the kind's own id and for 0.
    virtual bool isKindOf(u32 id) const { return id == getTypeId() || id == EPDT_ROOT; }
    virtual CPropertyData* clone() const = 0;
    // Makes this value a copy of other in place, as clone would copy it;
    // false, with this unchanged, when other is of another kind or the kind
    // copies only by cloning.
    virtual bool assign(const CPropertyData& other) { return false; }
    virtual core::stringw toStringW() const = 0;
    virtual core::stringc toString() const = 0;
    virtual void fromString(const core::stringc& text) = 0;
    virtual void fromStringW(const core::stringw& text) = 0;
    virtual bool equals(const CPropertyData& other) const = 0;
    // The value between this (t = 0) and to (t = 1) along easing curve
    // number curve (0 to 30); p1 and p2 are unused.
    virtual bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                                  f32 p2) const = 0;
    virtual bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const = 0;
    // Lets a kind prepare interpolations towards to (frame series).
    virtual void prepareInterpolation(const CPropertyData& to);
    // Sets the value from the current element's "Value" attribute (empty
    // when absent); neither checks the element nor moves the reader.
    virtual void readXml(XmlReader* reader);
    // One empty element named by the type name, with "Name" and "Value".
    virtual void writeXml(XmlWriter* writer, const core::stringc& name) const;

protected:
    CPropertyData() = default;
    explicit CPropertyData(u32 typeId) : kindId(typeId) {}
    CPropertyData(const CPropertyData&) = default;

private:
    u32 kindId = EPDT_ROOT;
};

// The value as the given kind, or null when it is null or of another kind.
// Every kind is a class of its own over PropertyDataKind, so the kind's id
// alone tells (no kind derives from another).
template <class Kind>
Kind* propertyDataAs(CPropertyData* value)
{
    return value && value->getKindId() == Kind::TYPE_ID ? static_cast<Kind*>(value) : nullptr;
}
template <class Kind>
const Kind* propertyDataAs(const CPropertyData* value)
{
    return value && value->getKindId() == Kind::TYPE_ID ? static_cast<const Kind*>(value) : nullptr;
}
template <class Kind>
Kind* propertyDataAs(const RefPtr<CPropertyData>& value)
{
    return propertyDataAs<Kind>(value.get());
}

namespace propertydatadetail {
template <class Kind, class = void>
struct KeepsContentManager : std::false_type {};
template <class Kind>
struct KeepsContentManager<Kind, std::void_t<decltype(std::declval<Kind&>().contentManager = nullptr)>>
    : std::true_type {};
} // namespace propertydatadetail

// What every kind shares. Kind is the kind's own class, deriving from
// PropertyDataKind<Kind, its type id>. It declares
//   static constexpr const wchar_t* TYPE_NAME   its type name ("int")
//   static constexpr const wchar_t* CLASS_NAME  its class name
// its four text operations, and the typed forms that the base calls once it
// has checked that the other values are of the kind:
//   bool sameValue(const Kind& other) const
//   bool interpolateTo(const Kind& to, Kind& out, f32 t) const
//   bool easeTo(const Kind& to, Kind& out, f32 t, EasingFunction curve) const
// easeTo is optional: without one the kind ignores the curve. A kind with a
// member contentManager gets the factory's manager there. clone and assign
// copy the value; a kind whose copy must differ overrides both.
template <class Kind, u32 TypeId>
class PropertyDataKind : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = TypeId;

    // A new value made from the arguments (count 1), stored in out.
    template <class... Args>
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, Args&&... args)
    {
        out.reset(new Kind(std::forward<Args>(args)...));
        return out;
    }
    // The factory's creator: the kind's empty value.
    static CPropertyData* createForFactory(CContentManager* contentManager)
    {
        Kind* value = new Kind();
        if constexpr (propertydatadetail::KeepsContentManager<Kind>::value)
            value->contentManager = contentManager;
        return value;
    }

    const core::stringw& getTypeName() const override
    {
        static const core::stringw name(Kind::TYPE_NAME);
        return name;
    }
    const core::stringw& getClassName() const override
    {
        static const core::stringw name(Kind::CLASS_NAME);
        return name;
    }
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override { return new Kind(self()); }
    bool assign(const CPropertyData& other) override
    {
        const Kind* source = sameKind(&other);
        if (!source)
            return false;
        if (source != this)
            static_cast<Kind&>(*this) = *source;
        return true;
    }

    bool equals(const CPropertyData& other) const override
    {
        const Kind* o = sameKind(&other);
        return o && self().sameValue(*o);
    }
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override
    {
        const Kind* target = sameKind(&to);
        Kind* result = sameKind(&out);
        return target && result && self().interpolateTo(*target, *result, t);
    }
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32, f32) const override
    {
        const Kind* target = sameKind(&to);
        Kind* result = sameKind(&out);
        if (!target || !result)
            return false;
        const EasingFunction ease = getEasingFunction(curve);
        return ease ? self().easeTo(*target, *result, t, ease) : self().interpolateTo(*target, *result, t);
    }

    // The kinds that ignore the curve.
    bool easeTo(const Kind& to, Kind& out, f32 t, EasingFunction) const { return self().interpolateTo(to, out, t); }

protected:
    PropertyDataKind() : CPropertyData(TypeId) {}
    PropertyDataKind(const PropertyDataKind&) = default;

private:
    const Kind& self() const { return static_cast<const Kind&>(*this); }
    static const Kind* sameKind(const CPropertyData* value)
    {
        return value->getKindId() == TYPE_ID ? static_cast<const Kind*>(value) : nullptr;
    }
    static Kind* sameKind(CPropertyData* value)
    {
        return value->getKindId() == TYPE_ID ? static_cast<Kind*>(value) : nullptr;
    }
};

// A kind that holds one field `value` of type T, equal when the values are
// (==).
template <class Kind, u32 TypeId, class T>
class PropertyDataValue : public PropertyDataKind<Kind, TypeId> {
public:
    using ValueType = T;
    PropertyDataValue() = default;
    explicit PropertyDataValue(const T& initial) : value(initial) {}

    bool sameValue(const Kind& other) const { return value == other.value; }

    T value = T();
};

class CPropertyDataInt : public PropertyDataValue<CPropertyDataInt, EPDT_INT, s32> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"int";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataInt";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool interpolateTo(const CPropertyDataInt& to, CPropertyDataInt& out, f32 t) const;
    bool easeTo(const CPropertyDataInt& to, CPropertyDataInt& out, f32 t, EasingFunction curve) const;
};

// Changes only at the end of an interpolation (t = 1 exactly).
class CPropertyDataBool : public PropertyDataValue<CPropertyDataBool, EPDT_BOOL, bool> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"bool";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataBool";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool interpolateTo(const CPropertyDataBool& to, CPropertyDataBool& out, f32 t) const;
};

class CPropertyDataFloat : public PropertyDataValue<CPropertyDataFloat, EPDT_FLOAT, f32> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"float";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataFloat";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool interpolateTo(const CPropertyDataFloat& to, CPropertyDataFloat& out, f32 t) const;
    bool easeTo(const CPropertyDataFloat& to, CPropertyDataFloat& out, f32 t, EasingFunction curve) const;
};

// 8 bits each of alpha (bits 24-31), red, green and blue (bits 0-7).
class CPropertyDataColor : public PropertyDataValue<CPropertyDataColor, EPDT_COLOR, u32> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"color";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataColor";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool interpolateTo(const CPropertyDataColor& to, CPropertyDataColor& out, f32 t) const;
};

// Red, green, blue and alpha; the text form keeps that order. 0, 0, 0, 0
// by default.
class CPropertyDataColorf : public PropertyDataValue<CPropertyDataColorf, EPDT_COLORF, video::SColorf> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"colorf";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataColorf";
    using PropertyDataValue::PropertyDataValue;
    CPropertyDataColorf() : PropertyDataValue(video::SColorf(0.f, 0.f, 0.f, 0.f)) {}
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataColorf& other) const;
    bool interpolateTo(const CPropertyDataColorf& to, CPropertyDataColorf& out, f32 t) const;
};

// Components compare exactly.
class CPropertyDataVector2d : public PropertyDataValue<CPropertyDataVector2d, EPDT_VECTOR2D, core::vector2df> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"vector2d";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataVector2d";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataVector2d& other) const;
    bool interpolateTo(const CPropertyDataVector2d& to, CPropertyDataVector2d& out, f32 t) const;
    bool easeTo(const CPropertyDataVector2d& to, CPropertyDataVector2d& out, f32 t, EasingFunction curve) const;
};

// Equal when every component lies within 0.000001 of the other's.
class CPropertyDataVector3d : public PropertyDataValue<CPropertyDataVector3d, EPDT_VECTOR3D, core::vector3df> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"vector3d";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataVector3d";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataVector3d& other) const;
    bool interpolateTo(const CPropertyDataVector3d& to, CPropertyDataVector3d& out, f32 t) const;
    bool easeTo(const CPropertyDataVector3d& to, CPropertyDataVector3d& out, f32 t, EasingFunction curve) const;
};

// Upper-left X, Y, lower-right X, Y; corners compare exactly.
class CPropertyDataRect : public PropertyDataValue<CPropertyDataRect, EPDT_RECT, core::rectf> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"rect";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataRect";
    using PropertyDataValue::PropertyDataValue;
    CPropertyDataRect() : PropertyDataValue(core::rectf(0.f, 0.f, 0.f, 0.f)) {}
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool sameValue(const CPropertyDataRect& other) const;
    bool interpolateTo(const CPropertyDataRect& to, CPropertyDataRect& out, f32 t) const;
};

// Text values change only at the end of an interpolation (t >= 1).
class CPropertyDataString : public PropertyDataValue<CPropertyDataString, EPDT_STRING, core::stringc> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"string";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataString";
    using PropertyDataValue::PropertyDataValue;
    // A value holding the name's text: the getter of name-id properties.
    static RefPtr<CPropertyData>& createFromNameId(RefPtr<CPropertyData>& out, const NameId& name);
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool interpolateTo(const CPropertyDataString& to, CPropertyDataString& out, f32 t) const;
};

class CPropertyDataStringW : public PropertyDataValue<CPropertyDataStringW, EPDT_STRINGW, core::stringw> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"stringw";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataStringW";
    using PropertyDataValue::PropertyDataValue;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool interpolateTo(const CPropertyDataStringW& to, CPropertyDataStringW& out, f32 t) const;
};

// A list of wide strings. It has no text form: the texts are empty and
// reading text changes nothing. It changes at the end of an interpolation
// (t >= 1). In XML the list is a "stringwArray" element with one "stringw"
// child per string.
class CPropertyDataStringWArray : public PropertyDataKind<CPropertyDataStringWArray, EPDT_STRINGW_ARRAY> {
public:
    static constexpr const wchar_t* TYPE_NAME = L"stringwArray";
    static constexpr const wchar_t* CLASS_NAME = L"CPropertyDataStringWArray";
    CPropertyDataStringWArray() = default;
    explicit CPropertyDataStringWArray(const core::array<core::stringw>& initial) : strings(initial) {}
    core::stringw toStringW() const override { return core::stringw(); }
    core::stringc toString() const override { return core::stringc(); }
    void fromString(const core::stringc&) override {}
    void fromStringW(const core::stringw&) override {}
    bool sameValue(const CPropertyDataStringWArray& other) const;
    bool interpolateTo(const CPropertyDataStringWArray& to, CPropertyDataStringWArray& out, f32 t) const;
    // Reads the "stringw" children up to the closing "stringwArray" tag,
    // taking each child's first attribute whatever its name.
    void readXml(XmlReader* reader) override;
    void writeXml(XmlWriter* writer, const core::stringc& name) const override;

    core::array<core::stringw> strings;
};

// Value text helpers; a null value gives the empty text.
core::stringc propertyDataToStringc(const RefPtr<CPropertyData>& value);
core::stringw propertyDataToStringw(const RefPtr<CPropertyData>& value);
core::stringc& propertyValueAsStringc(core::stringc& out, const RefPtr<CPropertyData>& value);
core::stringw& propertyValueAsStringw(core::stringw& out, const RefPtr<CPropertyData>& value);
// The name id of the value's 8-bit text; the empty name (-1) for null.
NameId propertyDataToNameId(const RefPtr<CPropertyData>& value);
// A copy of a "stringwArray" value's strings; empty for any other value.
core::array<core::stringw> propertyDataToStringWArray(const RefPtr<CPropertyData>& value);
// The value's clone, or null for null.
RefPtr<CPropertyData> clonePropertyData(const RefPtr<CPropertyData>& value);

// The wide C text followed by the string.
core::stringw operator+(const wchar_t* prefix, const core::stringw& text);

// Two ARGB colours multiplied channel by channel: trunc(a * b * k) with k
// the single-precision 1/255 (a hair above it), so that 255 * x gives x.
u32 multiplyColors(u32 a, u32 b);

} // namespace engine
