// Property values: the common XML form, then each plain kind (identity,
// text forms, equality, interpolation), the string list, and the value
// text helpers.

#include "engine/core/PropertyData.h"

#include "engine/core/Easing.h"
#include "engine/core/Logger.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"


#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

const core::stringw& valueAttribute()
{
    static const core::stringw name(L"Value");
    return name;
}

// Wide text for the 8-bit readers: characters beyond Latin-1 become "?", so
// that no wide character reads as a digit or a letter it only resembles in
// its low byte.
core::stringc narrowForParsing(const core::stringw& text)
{
    core::stringc out;
    out.reserve(text.size() + 1);
    for (u32 i = 0; i < text.size(); ++i) {
        const u32 c = static_cast<u32>(text[i]);
        out.append(c <= 0xFFu ? static_cast<char>(c) : '?');
    }
    return out;
}

// Logs that a non-empty text held nothing the kind can read.
void reportUnreadable(const CPropertyData& value, const core::stringw& text, const wchar_t* fallback)
{
    const u32 kShownLength = 64;
    core::stringw message(L"Unreadable ");
    message += value.getTypeName();
    message += L" value \"";
    if (text.size() > kShownLength) {
        message += text.subString(0, kShownLength);
        message += L"...";
    } else {
        message += text;
    }
    message += L"\"; using ";
    message += fallback;
    logError(message);
}

void reportUnreadable(const CPropertyData& value, const core::stringc& text, const wchar_t* fallback)
{
    reportUnreadable(value, widen(text), fallback);
}

bool isDecimalDigit(u32 c) { return c >= '0' && c <= '9'; }

bool isHexDigit(u32 c) { return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

template <class String>
bool hasDecimalDigit(const String& text)
{
    for (u32 i = 0; i < text.size(); ++i) {
        if (isDecimalDigit(static_cast<u32>(text[i])))
            return true;
    }
    return false;
}

// Whether fast_atof_move finds any digit at the start of the text.
bool startsWithFloat(const char* p)
{
    if (*p == '-')
        ++p;
    if (isDecimalDigit(static_cast<unsigned char>(*p)))
        return true;
    return *p == '.' && isDecimalDigit(static_cast<unsigned char>(p[1]));
}

// from + trunc(step), kept inside the s32 range.
s32 addTruncated(s32 from, f32 step)
{
    if (step != step)
        return from;
    const double sum = static_cast<double>(from) + std::trunc(static_cast<double>(step));
    if (sum >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (sum <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<s32>(sum);
}

// The same kind as Kind, or null.
template <class Kind>
const Kind* sameKind(const CPropertyData& other)
{
    return other.getTypeId() == Kind::TYPE_ID ? static_cast<const Kind*>(&other) : nullptr;
}
template <class Kind>
Kind* sameKind(CPropertyData& other)
{
    return other.getTypeId() == Kind::TYPE_ID ? static_cast<Kind*>(&other) : nullptr;
}

f32 lerp(f32 from, f32 to, f32 t) { return from + (to - from) * t; }

f32 blend(f32 from, f32 to, f32 t) { return from * (1.f - t) + to * t; }

u32 blendChannel(u32 from, u32 to, f32 t)
{
    const f32 v = static_cast<f32>(from) * (1.f - t) + static_cast<f32>(to) * t;
    if (!(v > 0.f))
        return 0;
    if (v >= 255.f)
        return 255;
    return static_cast<u32>(v);
}

template <class Value>
RefPtr<CPropertyData>& store(RefPtr<CPropertyData>& out, Value* value)
{
    out.reset(value);
    return out;
}

} // namespace

//
// The common part
//

void CPropertyData::prepareInterpolation(const CPropertyData&) {}

void CPropertyData::readXml(XmlReader* reader)
{
    if (!reader)
        return;
    fromStringW(reader->getAttributeValue(valueAttribute()));
}

void CPropertyData::writeXml(XmlWriter* writer, const core::stringc& name) const
{
    if (!writer)
        return;
    writer->writeElement(getTypeName().c_str(), true, L"Name", widen(name).c_str(), L"Value", toStringW().c_str());
}

//
// int
//

RefPtr<CPropertyData>& CPropertyDataInt::create(RefPtr<CPropertyData>& out, s32 value)
{
    return store(out, new CPropertyDataInt(value));
}

const core::stringw& CPropertyDataInt::getTypeName() const
{
    static const core::stringw name(L"int");
    return name;
}

const core::stringw& CPropertyDataInt::getClassName() const
{
    static const core::stringw name(L"CPropertyDataInt");
    return name;
}

CPropertyData* CPropertyDataInt::clone() const { return new CPropertyDataInt(value); }

core::stringc CPropertyDataInt::toString() const
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    return core::stringc(buffer);
}

core::stringw CPropertyDataInt::toStringW() const { return widen(toString()); }

void CPropertyDataInt::fromString(const core::stringc& text)
{
    // strtol's rules, limited to the s32 range.
    const char* p = text.c_str();
    while (isCSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (!isDecimalDigit(static_cast<unsigned char>(*p))) {
        value = 0;
        if (!text.empty())
            reportUnreadable(*this, text, L"0");
        return;
    }
    s64 magnitude = 0;
    for (; isDecimalDigit(static_cast<unsigned char>(*p)); ++p) {
        if (magnitude <= static_cast<s64>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (*p - '0');
    }
    if (negative)
        value = magnitude > static_cast<s64>(INT_MAX) ? INT_MIN : static_cast<s32>(-magnitude);
    else
        value = magnitude > static_cast<s64>(INT_MAX) ? INT_MAX : static_cast<s32>(magnitude);
}

void CPropertyDataInt::fromStringW(const core::stringw& text) { fromString(narrowForParsing(text)); }

bool CPropertyDataInt::equals(const CPropertyData& other) const
{
    const CPropertyDataInt* o = sameKind<CPropertyDataInt>(other);
    return o && o->value == value;
}

bool CPropertyDataInt::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataInt* target = sameKind<CPropertyDataInt>(to);
    CPropertyDataInt* result = sameKind<CPropertyDataInt>(out);
    if (!target || !result)
        return false;
    const f32 change = static_cast<f32>(static_cast<s64>(target->value) - static_cast<s64>(value));
    result->value = addTruncated(value, change * t);
    return true;
}

bool CPropertyDataInt::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32,
                                        f32) const
{
    const CPropertyDataInt* target = sameKind<CPropertyDataInt>(to);
    CPropertyDataInt* result = sameKind<CPropertyDataInt>(out);
    if (!target || !result)
        return false;
    const f32 from = static_cast<f32>(value);
    const f32 eased = evaluateEasing(curve, t, from, static_cast<f32>(target->value) - from);
    result->value = addTruncated(0, eased);
    return true;
}

//
// bool
//

RefPtr<CPropertyData>& CPropertyDataBool::create(RefPtr<CPropertyData>& out, bool value)
{
    return store(out, new CPropertyDataBool(value));
}

const core::stringw& CPropertyDataBool::getTypeName() const
{
    static const core::stringw name(L"bool");
    return name;
}

const core::stringw& CPropertyDataBool::getClassName() const
{
    static const core::stringw name(L"CPropertyDataBool");
    return name;
}

CPropertyData* CPropertyDataBool::clone() const { return new CPropertyDataBool(value); }

core::stringc CPropertyDataBool::toString() const { return core::stringc(value ? "true" : "false"); }

core::stringw CPropertyDataBool::toStringW() const { return core::stringw(value ? L"true" : L"false"); }

void CPropertyDataBool::fromString(const core::stringc& text)
{
    value = text == "true";
    if (!value && !text.empty() && text != "false")
        reportUnreadable(*this, text, L"false");
}

void CPropertyDataBool::fromStringW(const core::stringw& text) { fromString(narrowForParsing(text)); }

bool CPropertyDataBool::equals(const CPropertyData& other) const
{
    const CPropertyDataBool* o = sameKind<CPropertyDataBool>(other);
    return o && o->value == value;
}

bool CPropertyDataBool::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataBool* target = sameKind<CPropertyDataBool>(to);
    CPropertyDataBool* result = sameKind<CPropertyDataBool>(out);
    if (!target || !result)
        return false;
    const bool chosen = t == 1.f ? target->value : value;
    if (result->value == chosen)
        return false;
    result->value = chosen;
    return true;
}

bool CPropertyDataBool::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32, f32) const
{
    return interpolate(to, out, t);
}

//
// float
//

RefPtr<CPropertyData>& CPropertyDataFloat::create(RefPtr<CPropertyData>& out, f32 value)
{
    return store(out, new CPropertyDataFloat(value));
}

const core::stringw& CPropertyDataFloat::getTypeName() const
{
    static const core::stringw name(L"float");
    return name;
}

const core::stringw& CPropertyDataFloat::getClassName() const
{
    static const core::stringw name(L"CPropertyDataFloat");
    return name;
}

CPropertyData* CPropertyDataFloat::clone() const { return new CPropertyDataFloat(value); }

core::stringc CPropertyDataFloat::toString() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return core::stringc(buffer);
}

core::stringw CPropertyDataFloat::toStringW() const { return widen(toString()); }

void CPropertyDataFloat::fromString(const core::stringc& text)
{
    fast_atof_move(text.c_str(), value);
    if (!text.empty() && !startsWithFloat(text.c_str()))
        reportUnreadable(*this, text, L"0.0");
}

void CPropertyDataFloat::fromStringW(const core::stringw& text) { fromString(narrowForParsing(text)); }

bool CPropertyDataFloat::equals(const CPropertyData& other) const
{
    const CPropertyDataFloat* o = sameKind<CPropertyDataFloat>(other);
    return o && o->value == value;
}

bool CPropertyDataFloat::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataFloat* target = sameKind<CPropertyDataFloat>(to);
    CPropertyDataFloat* result = sameKind<CPropertyDataFloat>(out);
    if (!target || !result)
        return false;
    result->value = lerp(value, target->value, t);
    return true;
}

bool CPropertyDataFloat::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32,
                                          f32) const
{
    const CPropertyDataFloat* target = sameKind<CPropertyDataFloat>(to);
    CPropertyDataFloat* result = sameKind<CPropertyDataFloat>(out);
    if (!target || !result)
        return false;
    result->value = evaluateEasing(curve, t, value, target->value - value);
    return true;
}

//
// color
//

RefPtr<CPropertyData>& CPropertyDataColor::create(RefPtr<CPropertyData>& out, u32 value)
{
    return store(out, new CPropertyDataColor(value));
}

const core::stringw& CPropertyDataColor::getTypeName() const
{
    static const core::stringw name(L"color");
    return name;
}

const core::stringw& CPropertyDataColor::getClassName() const
{
    static const core::stringw name(L"CPropertyDataColor");
    return name;
}

CPropertyData* CPropertyDataColor::clone() const { return new CPropertyDataColor(value); }

core::stringc CPropertyDataColor::toString() const { return colorToHexString(value); }

core::stringw CPropertyDataColor::toStringW() const { return colorToHexStringW(value); }

void CPropertyDataColor::fromString(const core::stringc& text)
{
    value = strtoul16(text.c_str());
    if (!text.empty() && !isHexDigit(static_cast<unsigned char>(text[0])))
        reportUnreadable(*this, text, L"00000000");
}

void CPropertyDataColor::fromStringW(const core::stringw& text)
{
    value = strtoul16W(text.c_str());
    if (!text.empty() && !isHexDigit(static_cast<u32>(text[0])))
        reportUnreadable(*this, text, L"00000000");
}

bool CPropertyDataColor::equals(const CPropertyData& other) const
{
    const CPropertyDataColor* o = sameKind<CPropertyDataColor>(other);
    return o && o->value == value;
}

bool CPropertyDataColor::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataColor* target = sameKind<CPropertyDataColor>(to);
    CPropertyDataColor* result = sameKind<CPropertyDataColor>(out);
    if (!target || !result)
        return false;
    u32 color = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
        color |= blendChannel((value >> shift) & 0xFFu, (target->value >> shift) & 0xFFu, t) << shift;
    result->value = color;
    return true;
}

bool CPropertyDataColor::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32, f32) const
{
    return interpolate(to, out, t);
}

//
// colorf
//

RefPtr<CPropertyData>& CPropertyDataColorf::create(RefPtr<CPropertyData>& out, const video::SColorf& value)
{
    return store(out, new CPropertyDataColorf(value));
}

const core::stringw& CPropertyDataColorf::getTypeName() const
{
    static const core::stringw name(L"colorf");
    return name;
}

const core::stringw& CPropertyDataColorf::getClassName() const
{
    static const core::stringw name(L"CPropertyDataColorf");
    return name;
}

CPropertyData* CPropertyDataColorf::clone() const { return new CPropertyDataColorf(value); }

core::stringc CPropertyDataColorf::toString() const { return floats4ToString(value.r, value.g, value.b, value.a); }

core::stringw CPropertyDataColorf::toStringW() const { return floats4ToStringW(value.r, value.g, value.b, value.a); }

void CPropertyDataColorf::fromString(const core::stringc& text)
{
    f32 n[4];
    parseFloats4(text.c_str(), n);
    value = video::SColorf(n[0], n[1], n[2], n[3]);
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0;0;0");
}

void CPropertyDataColorf::fromStringW(const core::stringw& text)
{
    f32 n[4];
    parseFloats4W(text.c_str(), n);
    value = video::SColorf(n[0], n[1], n[2], n[3]);
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0;0;0");
}

bool CPropertyDataColorf::equals(const CPropertyData& other) const
{
    const CPropertyDataColorf* o = sameKind<CPropertyDataColorf>(other);
    return o && o->value.r == value.r && o->value.g == value.g && o->value.b == value.b && o->value.a == value.a;
}

bool CPropertyDataColorf::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataColorf* target = sameKind<CPropertyDataColorf>(to);
    CPropertyDataColorf* result = sameKind<CPropertyDataColorf>(out);
    if (!target || !result)
        return false;
    const video::SColorf& b = target->value;
    result->value = video::SColorf(blend(value.r, b.r, t), blend(value.g, b.g, t), blend(value.b, b.b, t),
                                   blend(value.a, b.a, t));
    return true;
}

bool CPropertyDataColorf::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32,
                                           f32) const
{
    return interpolate(to, out, t);
}

//
// vector2d
//

RefPtr<CPropertyData>& CPropertyDataVector2d::create(RefPtr<CPropertyData>& out, const core::vector2df& value)
{
    return store(out, new CPropertyDataVector2d(value));
}

const core::stringw& CPropertyDataVector2d::getTypeName() const
{
    static const core::stringw name(L"vector2d");
    return name;
}

const core::stringw& CPropertyDataVector2d::getClassName() const
{
    static const core::stringw name(L"CPropertyDataVector2d");
    return name;
}

CPropertyData* CPropertyDataVector2d::clone() const { return new CPropertyDataVector2d(value); }

core::stringc CPropertyDataVector2d::toString() const { return vector2dToString(value); }

core::stringw CPropertyDataVector2d::toStringW() const { return vector2dToStringW(value); }

void CPropertyDataVector2d::fromString(const core::stringc& text)
{
    value = parseVector2d(text.c_str());
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0");
}

void CPropertyDataVector2d::fromStringW(const core::stringw& text)
{
    value = parseVector2dW(text.c_str());
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0");
}

bool CPropertyDataVector2d::equals(const CPropertyData& other) const
{
    const CPropertyDataVector2d* o = sameKind<CPropertyDataVector2d>(other);
    return o && o->value.X == value.X && o->value.Y == value.Y;
}

bool CPropertyDataVector2d::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataVector2d* target = sameKind<CPropertyDataVector2d>(to);
    CPropertyDataVector2d* result = sameKind<CPropertyDataVector2d>(out);
    if (!target || !result)
        return false;
    result->value.set(lerp(value.X, target->value.X, t), lerp(value.Y, target->value.Y, t));
    return true;
}

bool CPropertyDataVector2d::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32,
                                             f32) const
{
    const CPropertyDataVector2d* target = sameKind<CPropertyDataVector2d>(to);
    CPropertyDataVector2d* result = sameKind<CPropertyDataVector2d>(out);
    const EasingFunction ease = getEasingFunction(curve);
    if (!target || !result || !ease)
        return false;
    const core::vector2df& b = target->value;
    result->value.set(ease(t, value.X, b.X - value.X), ease(t, value.Y, b.Y - value.Y));
    return true;
}

//
// vector3d
//

RefPtr<CPropertyData>& CPropertyDataVector3d::create(RefPtr<CPropertyData>& out, const core::vector3df& value)
{
    return store(out, new CPropertyDataVector3d(value));
}

const core::stringw& CPropertyDataVector3d::getTypeName() const
{
    static const core::stringw name(L"vector3d");
    return name;
}

const core::stringw& CPropertyDataVector3d::getClassName() const
{
    static const core::stringw name(L"CPropertyDataVector3d");
    return name;
}

CPropertyData* CPropertyDataVector3d::clone() const { return new CPropertyDataVector3d(value); }

core::stringc CPropertyDataVector3d::toString() const { return vector3dToString(value); }

core::stringw CPropertyDataVector3d::toStringW() const { return vector3dToStringW(value); }

void CPropertyDataVector3d::fromString(const core::stringc& text)
{
    value = parseVector3d(text.c_str());
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0;0");
}

void CPropertyDataVector3d::fromStringW(const core::stringw& text)
{
    value = parseVector3dW(text.c_str());
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0;0");
}

bool CPropertyDataVector3d::equals(const CPropertyData& other) const
{
    const CPropertyDataVector3d* o = sameKind<CPropertyDataVector3d>(other);
    if (!o)
        return false;
    const f32 kTolerance = 0.000001f;
    return std::fabs(o->value.X - value.X) <= kTolerance && std::fabs(o->value.Y - value.Y) <= kTolerance &&
           std::fabs(o->value.Z - value.Z) <= kTolerance;
}

bool CPropertyDataVector3d::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataVector3d* target = sameKind<CPropertyDataVector3d>(to);
    CPropertyDataVector3d* result = sameKind<CPropertyDataVector3d>(out);
    if (!target || !result)
        return false;
    const core::vector3df& b = target->value;
    result->value.set(lerp(value.X, b.X, t), lerp(value.Y, b.Y, t), lerp(value.Z, b.Z, t));
    return true;
}

bool CPropertyDataVector3d::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32 curve, f32,
                                             f32) const
{
    const CPropertyDataVector3d* target = sameKind<CPropertyDataVector3d>(to);
    CPropertyDataVector3d* result = sameKind<CPropertyDataVector3d>(out);
    const EasingFunction ease = getEasingFunction(curve);
    if (!target || !result || !ease)
        return false;
    const core::vector3df& b = target->value;
    result->value.set(ease(t, value.X, b.X - value.X), ease(t, value.Y, b.Y - value.Y),
                      ease(t, value.Z, b.Z - value.Z));
    return true;
}

//
// rect
//

RefPtr<CPropertyData>& CPropertyDataRect::create(RefPtr<CPropertyData>& out, const core::rectf& value)
{
    return store(out, new CPropertyDataRect(value));
}

const core::stringw& CPropertyDataRect::getTypeName() const
{
    static const core::stringw name(L"rect");
    return name;
}

const core::stringw& CPropertyDataRect::getClassName() const
{
    static const core::stringw name(L"CPropertyDataRect");
    return name;
}

CPropertyData* CPropertyDataRect::clone() const { return new CPropertyDataRect(value); }

core::stringc CPropertyDataRect::toString() const
{
    return floats4ToString(value.UpperLeftCorner.X, value.UpperLeftCorner.Y, value.LowerRightCorner.X,
                           value.LowerRightCorner.Y);
}

core::stringw CPropertyDataRect::toStringW() const { return widen(toString()); }

void CPropertyDataRect::fromString(const core::stringc& text)
{
    f32 n[4];
    parseFloats4(text.c_str(), n);
    value = core::rectf(n[0], n[1], n[2], n[3]);
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0;0;0");
}

void CPropertyDataRect::fromStringW(const core::stringw& text)
{
    f32 n[4];
    parseFloats4W(text.c_str(), n);
    value = core::rectf(n[0], n[1], n[2], n[3]);
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(*this, text, L"0;0;0;0");
}

bool CPropertyDataRect::equals(const CPropertyData& other) const
{
    const CPropertyDataRect* o = sameKind<CPropertyDataRect>(other);
    return o && o->value.UpperLeftCorner.X == value.UpperLeftCorner.X &&
           o->value.UpperLeftCorner.Y == value.UpperLeftCorner.Y &&
           o->value.LowerRightCorner.X == value.LowerRightCorner.X &&
           o->value.LowerRightCorner.Y == value.LowerRightCorner.Y;
}

bool CPropertyDataRect::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataRect* target = sameKind<CPropertyDataRect>(to);
    CPropertyDataRect* result = sameKind<CPropertyDataRect>(out);
    if (!target || !result)
        return false;
    const core::rectf& a = value;
    const core::rectf& b = target->value;
    result->value = core::rectf(lerp(a.UpperLeftCorner.X, b.UpperLeftCorner.X, t),
                                lerp(a.UpperLeftCorner.Y, b.UpperLeftCorner.Y, t),
                                lerp(a.LowerRightCorner.X, b.LowerRightCorner.X, t),
                                lerp(a.LowerRightCorner.Y, b.LowerRightCorner.Y, t));
    return true;
}

bool CPropertyDataRect::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32, f32) const
{
    return interpolate(to, out, t);
}

//
// string
//

RefPtr<CPropertyData>& CPropertyDataString::create(RefPtr<CPropertyData>& out, const core::stringc& value)
{
    return store(out, new CPropertyDataString(value));
}

RefPtr<CPropertyData>& CPropertyDataString::createFromNameId(RefPtr<CPropertyData>& out, const NameId& name)
{
    return store(out, new CPropertyDataString(name.getString()));
}

const core::stringw& CPropertyDataString::getTypeName() const
{
    static const core::stringw name(L"string");
    return name;
}

const core::stringw& CPropertyDataString::getClassName() const
{
    static const core::stringw name(L"CPropertyDataString");
    return name;
}

CPropertyData* CPropertyDataString::clone() const { return new CPropertyDataString(value); }

core::stringc CPropertyDataString::toString() const { return value; }

core::stringw CPropertyDataString::toStringW() const { return widen(value); }

void CPropertyDataString::fromString(const core::stringc& text) { value = text; }

void CPropertyDataString::fromStringW(const core::stringw& text) { value = narrow(text); }

bool CPropertyDataString::equals(const CPropertyData& other) const
{
    const CPropertyDataString* o = sameKind<CPropertyDataString>(other);
    return o && o->value == value;
}

bool CPropertyDataString::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataString* target = sameKind<CPropertyDataString>(to);
    CPropertyDataString* result = sameKind<CPropertyDataString>(out);
    if (!target || !result || !(t >= 1.f))
        return false;
    result->value = target->value;
    return true;
}

bool CPropertyDataString::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32,
                                           f32) const
{
    return interpolate(to, out, t);
}

//
// stringw
//

RefPtr<CPropertyData>& CPropertyDataStringW::create(RefPtr<CPropertyData>& out, const core::stringw& value)
{
    return store(out, new CPropertyDataStringW(value));
}

const core::stringw& CPropertyDataStringW::getTypeName() const
{
    static const core::stringw name(L"stringw");
    return name;
}

const core::stringw& CPropertyDataStringW::getClassName() const
{
    static const core::stringw name(L"CPropertyDataStringW");
    return name;
}

CPropertyData* CPropertyDataStringW::clone() const { return new CPropertyDataStringW(value); }

core::stringc CPropertyDataStringW::toString() const { return narrow(value); }

core::stringw CPropertyDataStringW::toStringW() const { return value; }

void CPropertyDataStringW::fromString(const core::stringc& text) { value = widen(text); }

void CPropertyDataStringW::fromStringW(const core::stringw& text) { value = text; }

bool CPropertyDataStringW::equals(const CPropertyData& other) const
{
    const CPropertyDataStringW* o = sameKind<CPropertyDataStringW>(other);
    return o && o->value == value;
}

bool CPropertyDataStringW::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataStringW* target = sameKind<CPropertyDataStringW>(to);
    CPropertyDataStringW* result = sameKind<CPropertyDataStringW>(out);
    if (!target || !result || !(t >= 1.f))
        return false;
    result->value = target->value;
    return true;
}

bool CPropertyDataStringW::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32,
                                            f32) const
{
    return interpolate(to, out, t);
}

//
// stringwArray
//

RefPtr<CPropertyData>& CPropertyDataStringWArray::create(RefPtr<CPropertyData>& out,
                                                        const core::array<core::stringw>& strings)
{
    return store(out, new CPropertyDataStringWArray(strings));
}

const core::stringw& CPropertyDataStringWArray::getTypeName() const
{
    static const core::stringw name(L"stringwArray");
    return name;
}

const core::stringw& CPropertyDataStringWArray::getClassName() const
{
    static const core::stringw name(L"CPropertyDataStringWArray");
    return name;
}

CPropertyData* CPropertyDataStringWArray::clone() const { return new CPropertyDataStringWArray(strings); }

core::stringc CPropertyDataStringWArray::toString() const { return core::stringc(); }

core::stringw CPropertyDataStringWArray::toStringW() const { return core::stringw(); }

void CPropertyDataStringWArray::fromString(const core::stringc&) {}

void CPropertyDataStringWArray::fromStringW(const core::stringw&) {}

bool CPropertyDataStringWArray::equals(const CPropertyData& other) const
{
    const CPropertyDataStringWArray* o = sameKind<CPropertyDataStringWArray>(other);
    if (!o || o->strings.size() != strings.size())
        return false;
    for (u32 i = 0; i < strings.size(); ++i) {
        if (o->strings[i] != strings[i])
            return false;
    }
    return true;
}

bool CPropertyDataStringWArray::interpolate(const CPropertyData& to, CPropertyData& out, f32 t) const
{
    const CPropertyDataStringWArray* target = sameKind<CPropertyDataStringWArray>(to);
    CPropertyDataStringWArray* result = sameKind<CPropertyDataStringWArray>(out);
    if (!target || !result || !(t >= 1.f))
        return false;
    result->strings = target->strings;
    return true;
}

bool CPropertyDataStringWArray::interpolateEased(const CPropertyData& to, CPropertyData& out, f32 t, u32, f32,
                                                 f32) const
{
    return interpolate(to, out, t);
}

void CPropertyDataStringWArray::readXml(XmlReader* reader)
{
    if (!reader)
        return;
    strings.clear();
    if (reader->isEmptyElement())
        return;
    static const core::stringw kItem(L"stringw");
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && reader->getNodeName() == kItem)
            strings.push_back(reader->getAttributeValue(0u));
        else if (type == XmlNodeType::ElementEnd && reader->getNodeName() == getTypeName())
            break;
    }
}

void CPropertyDataStringWArray::writeXml(XmlWriter* writer, const core::stringc& name) const
{
    if (!writer)
        return;
    writer->writeElement(getTypeName().c_str(), false, L"Name", widen(name).c_str());
    writer->writeLineBreak();
    for (u32 i = 0; i < strings.size(); ++i) {
        writer->writeElement(L"stringw", true, L"Value", strings[i].c_str());
        writer->writeLineBreak();
    }
    writer->writeClosingTag(getTypeName().c_str());
}

//
// Helpers
//

core::stringc propertyDataToStringc(const RefPtr<CPropertyData>& value)
{
    return value ? value->toString() : core::stringc();
}

core::stringw propertyDataToStringw(const RefPtr<CPropertyData>& value)
{
    return value ? value->toStringW() : core::stringw();
}

core::stringc& propertyValueAsStringc(core::stringc& out, const RefPtr<CPropertyData>& value)
{
    out = propertyDataToStringc(value);
    return out;
}

core::stringw& propertyValueAsStringw(core::stringw& out, const RefPtr<CPropertyData>& value)
{
    out = propertyDataToStringw(value);
    return out;
}

NameId propertyDataToNameId(const RefPtr<CPropertyData>& value) { return NameId(propertyDataToStringc(value)); }

core::array<core::stringw> propertyDataToStringWArray(const RefPtr<CPropertyData>& value)
{
    const CPropertyDataStringWArray* list = propertyDataAs<CPropertyDataStringWArray>(value);
    return list ? list->strings : core::array<core::stringw>();
}

RefPtr<CPropertyData> clonePropertyData(const RefPtr<CPropertyData>& value)
{
    return RefPtr<CPropertyData>(value ? value->clone() : nullptr);
}

core::stringw operator+(const wchar_t* prefix, const core::stringw& text)
{
    core::stringw result(prefix ? prefix : L"");
    result += text;
    return result;
}

u32 multiplyColors(u32 a, u32 b)
{
    const f32 kInverse255 = 1.f / 255.f;
    u32 product = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        const f32 channel = static_cast<f32>((a >> shift) & 0xFFu) * static_cast<f32>((b >> shift) & 0xFFu) * kInverse255;
        product |= (static_cast<u32>(channel) & 0xFFu) << shift;
    }
    return product;
}

} // namespace engine
