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

#include "engine/core/NameId.h"
#include "engine/core/ReferenceCounted.h"

namespace engine {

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
    // True for the kind's own id and for 0.
    virtual bool isKindOf(u32 id) const { return id == getTypeId() || id == EPDT_ROOT; }
    virtual CPropertyData* clone() const = 0;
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
    CPropertyData(const CPropertyData&) = default;
};

// The value as the given kind, or null when it is null or of another kind.
template <class Kind>
Kind* propertyDataAs(CPropertyData* value)
{
    return value && value->isKindOf(Kind::TYPE_ID) ? static_cast<Kind*>(value) : nullptr;
}
template <class Kind>
const Kind* propertyDataAs(const CPropertyData* value)
{
    return value && value->isKindOf(Kind::TYPE_ID) ? static_cast<const Kind*>(value) : nullptr;
}
template <class Kind>
Kind* propertyDataAs(const RefPtr<CPropertyData>& value)
{
    return propertyDataAs<Kind>(value.get());
}

class CPropertyDataInt : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_INT;
    CPropertyDataInt() = default;
    explicit CPropertyDataInt(s32 initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, s32 value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    s32 value = 0;
};

class CPropertyDataBool : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_BOOL;
    CPropertyDataBool() = default;
    explicit CPropertyDataBool(bool initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, bool value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    bool value = false;
};

class CPropertyDataFloat : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_FLOAT;
    CPropertyDataFloat() = default;
    explicit CPropertyDataFloat(f32 initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, f32 value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    f32 value = 0.f;
};

// 8 bits each of alpha (bits 24-31), red, green and blue (bits 0-7).
class CPropertyDataColor : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_COLOR;
    CPropertyDataColor() = default;
    explicit CPropertyDataColor(u32 initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, u32 value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    u32 value = 0;
};

// Red, green, blue and alpha; the text form keeps that order.
class CPropertyDataColorf : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_COLORF;
    CPropertyDataColorf() : value(0.f, 0.f, 0.f, 0.f) {}
    explicit CPropertyDataColorf(const video::SColorf& initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const video::SColorf& value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    video::SColorf value;
};

class CPropertyDataVector2d : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_VECTOR2D;
    CPropertyDataVector2d() = default;
    explicit CPropertyDataVector2d(const core::vector2df& initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const core::vector2df& value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    core::vector2df value;
};

// Equal when every component lies within 0.000001 of the other's.
class CPropertyDataVector3d : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_VECTOR3D;
    CPropertyDataVector3d() = default;
    explicit CPropertyDataVector3d(const core::vector3df& initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const core::vector3df& value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    core::vector3df value;
};

// Upper-left X, Y, lower-right X, Y.
class CPropertyDataRect : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_RECT;
    CPropertyDataRect() : value(0.f, 0.f, 0.f, 0.f) {}
    explicit CPropertyDataRect(const core::rectf& initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const core::rectf& value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    core::rectf value;
};

// Text values change only at the end of an interpolation (t >= 1).
class CPropertyDataString : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_STRING;
    CPropertyDataString() = default;
    explicit CPropertyDataString(const core::stringc& initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const core::stringc& value);
    // A value holding the name's text: the getter of name-id properties.
    static RefPtr<CPropertyData>& createFromNameId(RefPtr<CPropertyData>& out, const NameId& name);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    core::stringc value;
};

class CPropertyDataStringW : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_STRINGW;
    CPropertyDataStringW() = default;
    explicit CPropertyDataStringW(const core::stringw& initial) : value(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const core::stringw& value);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;

    core::stringw value;
};

// A list of wide strings. It has no text form: the texts are empty and
// reading text changes nothing. In XML the list is a "stringwArray" element
// with one "stringw" child per string.
class CPropertyDataStringWArray : public CPropertyData {
public:
    static constexpr u32 TYPE_ID = EPDT_STRINGW_ARRAY;
    CPropertyDataStringWArray() = default;
    explicit CPropertyDataStringWArray(const core::array<core::stringw>& initial) : strings(initial) {}
    static RefPtr<CPropertyData>& create(RefPtr<CPropertyData>& out, const core::array<core::stringw>& strings);
    const core::stringw& getTypeName() const override;
    const core::stringw& getClassName() const override;
    u32 getTypeId() const override { return TYPE_ID; }
    CPropertyData* clone() const override;
    core::stringw toStringW() const override;
    core::stringc toString() const override;
    void fromString(const core::stringc& text) override;
    void fromStringW(const core::stringw& text) override;
    bool equals(const CPropertyData& other) const override;
    bool interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32 p1,
                          f32 p2) const override;
    bool interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const override;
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
