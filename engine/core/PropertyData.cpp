// Property values: the common XML form, then each plain kind (text forms,
// equality, interpolation), the string list, and the value text helpers.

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

// Turns property values into text and back, compares them, moves them between two ends of an
// interpolation and stores them as XML. The default XML reading passes the "Value" attribute to
// the kind's wide-text reader, and writing uses its wide text; the string list has no text form
// and brings its own pair. The comparison and interpolation bodies are reached through the class
// templates of the header, which have already checked the kinds, so they use their arguments
// unchecked. Text readers log unreadable input and carry on with a fallback value. The closing
// helpers accept null values.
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
    // A cut to the low byte would turn U+0130 into 0x30, the digit "0"; here it becomes "?", which
    // ends a number instead of extending it.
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
    // Texts of up to 64 characters are logged whole; longer ones are cut there and marked with
    // "...", so a damaged file cannot fill the log with one value.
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

// Takes a u32 so that one test serves both text widths. Callers convert 8-bit characters through
// unsigned char first, which keeps those above 0x7F from turning into huge sign-extended codes.
bool isDecimalDigit(u32 c) { return c >= '0' && c <= '9'; }

bool isHexDigit(u32 c) { return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The six space characters of the C locale, listed here so that number reading does not depend on
// the locale in force.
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
    // A sign or a point alone is not enough: "-.5" and "3" pass, "-" and "." do not. Looking at
    // p[1] stays inside the text, since it happens only when *p is a point and the next character
    // is at worst the terminator.
    if (*p == '-')
        ++p;
    if (isDecimalDigit(static_cast<unsigned char>(*p)))
        return true;
    return *p == '.' && isDecimalDigit(static_cast<unsigned char>(p[1]));
}

// The number-list parsers of both text widths under one name each, so that a
// kind reads its 8-bit and its wide text with one body.
void parseNumbers(const char* text, core::vector2df& value) { value = parseVector2d(text); }
void parseNumbers(const wchar_t* text, core::vector2df& value) { value = parseVector2dW(text); }
void parseNumbers(const char* text, core::vector3df& value) { value = parseVector3d(text); }
void parseNumbers(const wchar_t* text, core::vector3df& value) { value = parseVector3dW(text); }
// The array is taken by reference with its size, so a caller with fewer than four floats does not
// compile.
void parseNumbers(const char* text, f32 (&numbers)[4]) { parseFloats4(text, numbers); }
void parseNumbers(const wchar_t* text, f32 (&numbers)[4]) { parseFloats4W(text, numbers); }

// Calls the four-float overloads above. They must stay declared before this template: their
// arguments are built-in types, so no later declaration would be found when the template is
// instantiated.
template <class Char>
void parseNumbers(const Char* text, video::SColorf& value)
{
    f32 n[4];
    parseNumbers(text, n);
    value = video::SColorf(n[0], n[1], n[2], n[3]);
}

template <class Char>
void parseNumbers(const Char* text, core::rectf& value)
{
    f32 n[4];
    parseNumbers(text, n);
    value = core::rectf(n[0], n[1], n[2], n[3]);
}

// Sets a number-list kind from text; a non-empty text without a single
// digit is logged as unreadable, the value being what the parser made of it.
template <class Kind, class String>
void readNumberList(Kind& kind, const String& text, const wchar_t* fallback)
{
    // The value is replaced whatever the text holds; the test after it only decides about logging.
    // An empty text is accepted silently, and one digit anywhere, as in "x1", is enough to keep
    // the log quiet.
    parseNumbers(text.c_str(), kind.value);
    if (!text.empty() && !hasDecimalDigit(text))
        reportUnreadable(kind, text, fallback);
}

// from + trunc(step), kept inside the s32 range.
s32 addTruncated(s32 from, f32 step)
{
    // True only for NaN, which would pass both range tests below and reach a conversion to s32
    // that has no defined result.
    if (step != step)
        return from;
    // A double holds every s32 exactly, so the sum cannot wrap. From 10 a step of -2.7 truncates
    // to -2 and gives 8; an infinite step ends at one of the limits.
    const double sum = static_cast<double>(from) + std::trunc(static_cast<double>(step));
    if (sum >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (sum <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<s32>(sum);
}

// Gives exactly from whenever both ends are equal, whatever finite t is. It does not limit t, so
// values outside 0 to 1 extrapolate.
f32 lerp(f32 from, f32 to, f32 t) { return from + (to - from) * t; }

// Weights both ends, so with finite ends t = 1 gives exactly to. Its rounding can differ from
// lerp's in the last bits, so exchanging the two changes results slightly.
f32 blend(f32 from, f32 to, f32 t) { return from * (1.f - t) + to * t; }

u32 blendChannel(u32 from, u32 to, f32 t)
{
    const f32 v = static_cast<f32>(from) * (1.f - t) + static_cast<f32>(to) * t;
    // Written as a negation so that NaN also ends here, before the conversion to an integer.
    // Together with the upper limit it keeps the result in one byte even when t lies outside 0 to
    // 1; fractions are dropped, so 0 to 255 at t = 0.5 gives 127.
    if (!(v > 0.f))
        return 0;
    if (v >= 255.f)
        return 255;
    return static_cast<u32>(v);
}

} // namespace

//
// The common part
//

void CPropertyData::prepareInterpolation(const CPropertyData&) {}

// A null reader leaves the value as it was, while an absent attribute counts as empty text and so
// resets a plain number to zero. Kinds that keep their data in child elements must override this.
void CPropertyData::readXml(XmlReader* reader)
{
    if (!reader)
        return;
    fromStringW(reader->getAttributeValue(valueAttribute()));
}

// The element name is what later selects the kind when a collection is read back, so it has to be
// the type name. A kind without a text form must override this, or its content would be written as
// an empty "Value".
void CPropertyData::writeXml(XmlWriter* writer, const core::stringc& name) const
{
    if (!writer)
        return;
    writer->writeElement(getTypeName().c_str(), true, L"Name", widen(name).c_str(), L"Value", toStringW().c_str());
}

//
// int
//

core::stringc CPropertyDataInt::toString() const
{
    // The longest text, "-2147483648", needs 12 bytes with its terminator.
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
    // At least one digit must follow the spaces and the sign. "abc", "-" and a text of spaces
    // alone give 0 and are logged; "12px" gives 12 without a message, because reading just stops
    // at the first other character.
    if (!isDecimalDigit(static_cast<unsigned char>(*p))) {
        value = 0;
        if (!text.empty())
            reportUnreadable(*this, text, L"0");
        return;
    }
    s64 magnitude = 0;
    for (; isDecimalDigit(static_cast<unsigned char>(*p)); ++p) {
        // Digits stop being added once the magnitude has passed 2147483648, the largest one that
        // matters. The last step taken therefore stays near 21474836489, far inside s64, however
        // many digits follow; the loop still walks over them.
        if (magnitude <= static_cast<s64>(INT_MAX) + 1)
            magnitude = magnitude * 10 + (*p - '0');
    }
    // The negative range reaches one further: a magnitude of 2147483648 is exactly INT_MIN, so it
    // can share the branch of the overflowing ones and is never negated into s32.
    if (negative)
        value = magnitude > static_cast<s64>(INT_MAX) ? INT_MIN : static_cast<s32>(-magnitude);
    else
        value = magnitude > static_cast<s64>(INT_MAX) ? INT_MAX : static_cast<s32>(magnitude);
}

void CPropertyDataInt::fromStringW(const core::stringw& text) { fromString(narrowForParsing(text)); }

bool CPropertyDataInt::interpolateTo(const CPropertyDataInt& to, CPropertyDataInt& out, f32 t) const
{
    // Subtracted in s64, because the distance between two s32 values can reach 4294967295. The
    // truncation applies to the change, not to the result: 10 to 5 at t = 0.5 changes by -2.5, cut
    // to -2, and gives 8.
    const f32 change = static_cast<f32>(static_cast<s64>(to.value) - static_cast<s64>(value));
    out.value = addTruncated(value, change * t);
    return true;
}

bool CPropertyDataInt::easeTo(const CPropertyDataInt& to, CPropertyDataInt& out, f32 t, EasingFunction curve) const
{
    const f32 from = static_cast<f32>(value);
    // The curve receives the start and the change and returns the finished value, so it is added
    // to 0, only to be truncated and limited. Truncation thus acts on the whole value: a curve
    // result of 7.5 between 10 and 5 gives 7, where interpolateTo gives 8.
    out.value = addTruncated(0, curve(t, from, static_cast<f32>(to.value) - from));
    return true;
}

//
// bool
//

core::stringc CPropertyDataBool::toString() const { return core::stringc(value ? "true" : "false"); }

core::stringw CPropertyDataBool::toStringW() const { return core::stringw(value ? L"true" : L"false"); }

void CPropertyDataBool::fromString(const core::stringc& text)
{
    // Only the exact lower-case word is true. "True" and "1" read as false and are logged; "false"
    // and the empty text are false without a message.
    value = text == "true";
    if (!value && !text.empty() && text != "false")
        reportUnreadable(*this, text, L"false");
}

void CPropertyDataBool::fromStringW(const core::stringw& text) { fromString(narrowForParsing(text)); }

bool CPropertyDataBool::interpolateTo(const CPropertyDataBool& to, CPropertyDataBool& out, f32 t) const
{
    // The answer depends on what out held before: when it already has the chosen value there is
    // nothing to apply and the result is false. Callers that pass the same out for each frame so
    // get true only when the value flips.
    const bool chosen = t == 1.f ? to.value : value;
    if (out.value == chosen)
        return false;
    out.value = chosen;
    return true;
}

//
// float
//

core::stringc CPropertyDataFloat::toString() const
{
    // The largest f32 takes 39 digits before the point; with a sign, the point, six decimals and
    // the terminator that is 48 bytes. Six fixed decimals also mean that 0.0000001 is written as
    // 0.000000.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return core::stringc(buffer);
}

core::stringw CPropertyDataFloat::toStringW() const { return widen(toString()); }

void CPropertyDataFloat::fromString(const core::stringc& text)
{
    // The parser stores straight into value; the check that follows looks at the start of the text
    // again, solely to decide whether to log.
    fast_atof_move(text.c_str(), value);
    if (!text.empty() && !startsWithFloat(text.c_str()))
        reportUnreadable(*this, text, L"0.0");
}

void CPropertyDataFloat::fromStringW(const core::stringw& text) { fromString(narrowForParsing(text)); }

bool CPropertyDataFloat::interpolateTo(const CPropertyDataFloat& to, CPropertyDataFloat& out, f32 t) const
{
    out.value = lerp(value, to.value, t);
    return true;
}

bool CPropertyDataFloat::easeTo(const CPropertyDataFloat& to, CPropertyDataFloat& out, f32 t,
                                EasingFunction curve) const
{
    // The third argument is the distance to cover, not the end value: from 2 to 6 the curve is
    // given 2 and 4.
    out.value = curve(t, value, to.value - value);
    return true;
}

//
// color
//

core::stringc CPropertyDataColor::toString() const { return colorToHexString(value); }

core::stringw CPropertyDataColor::toStringW() const { return colorToHexStringW(value); }

void CPropertyDataColor::fromString(const core::stringc& text)
{
    value = strtoul16(text.c_str());
    // Only the first character is tested, so a text that starts with a hexadecimal digit is never
    // logged, whatever comes after it.
    if (!text.empty() && !isHexDigit(static_cast<unsigned char>(text[0])))
        reportUnreadable(*this, text, L"00000000");
}

void CPropertyDataColor::fromStringW(const core::stringw& text)
{
    // Parsed in its wide form without narrowing, and the test below sees the full character code,
    // so a wide character is not mistaken for the digit in its low byte.
    value = strtoul16W(text.c_str());
    if (!text.empty() && !isHexDigit(static_cast<u32>(text[0])))
        reportUnreadable(*this, text, L"00000000");
}

bool CPropertyDataColor::interpolateTo(const CPropertyDataColor& to, CPropertyDataColor& out, f32 t) const
{
    // Each byte is blended separately, so no channel carries into its neighbour. From 00000000 to
    // FF804020 at t = 0.5 the result is 7F402010, with 127.5 cut to 127.
    u32 color = 0;
    for (u32 shift = 0; shift < 32; shift += 8)
        color |= blendChannel((value >> shift) & 0xFFu, (to.value >> shift) & 0xFFu, t) << shift;
    out.value = color;
    return true;
}

//
// colorf
//

core::stringc CPropertyDataColorf::toString() const { return floats4ToString(value.r, value.g, value.b, value.a); }

core::stringw CPropertyDataColorf::toStringW() const { return floats4ToStringW(value.r, value.g, value.b, value.a); }

void CPropertyDataColorf::fromString(const core::stringc& text) { readNumberList(*this, text, L"0;0;0;0"); }

void CPropertyDataColorf::fromStringW(const core::stringw& text) { readNumberList(*this, text, L"0;0;0;0"); }

bool CPropertyDataColorf::sameValue(const CPropertyDataColorf& other) const
{
    // Exact comparison, component by component; a colour with a NaN component is not even equal to
    // itself.
    const video::SColorf& o = other.value;
    return o.r == value.r && o.g == value.g && o.b == value.b && o.a == value.a;
}

bool CPropertyDataColorf::interpolateTo(const CPropertyDataColorf& to, CPropertyDataColorf& out, f32 t) const
{
    const video::SColorf& b = to.value;
    // Uses blend, unlike the vector and rect kinds. Channels are not limited to 0 to 1, so a t
    // outside that range can carry them beyond the ends.
    out.value = video::SColorf(blend(value.r, b.r, t), blend(value.g, b.g, t), blend(value.b, b.b, t),
                               blend(value.a, b.a, t));
    return true;
}

//
// vector2d
//

core::stringc CPropertyDataVector2d::toString() const { return vector2dToString(value); }

core::stringw CPropertyDataVector2d::toStringW() const { return vector2dToStringW(value); }

void CPropertyDataVector2d::fromString(const core::stringc& text) { readNumberList(*this, text, L"0;0"); }

void CPropertyDataVector2d::fromStringW(const core::stringw& text) { readNumberList(*this, text, L"0;0"); }

bool CPropertyDataVector2d::sameValue(const CPropertyDataVector2d& other) const
{
    return other.value.X == value.X && other.value.Y == value.Y;
}

bool CPropertyDataVector2d::interpolateTo(const CPropertyDataVector2d& to, CPropertyDataVector2d& out, f32 t) const
{
    out.value.set(lerp(value.X, to.value.X, t), lerp(value.Y, to.value.Y, t));
    return true;
}

bool CPropertyDataVector2d::easeTo(const CPropertyDataVector2d& to, CPropertyDataVector2d& out, f32 t,
                                   EasingFunction curve) const
{
    const core::vector2df& b = to.value;
    out.value.set(curve(t, value.X, b.X - value.X), curve(t, value.Y, b.Y - value.Y));
    return true;
}

//
// vector3d
//

core::stringc CPropertyDataVector3d::toString() const { return vector3dToString(value); }

core::stringw CPropertyDataVector3d::toStringW() const { return vector3dToStringW(value); }

void CPropertyDataVector3d::fromString(const core::stringc& text) { readNumberList(*this, text, L"0;0;0"); }

void CPropertyDataVector3d::fromStringW(const core::stringw& text) { readNumberList(*this, text, L"0;0;0"); }

bool CPropertyDataVector3d::sameValue(const CPropertyDataVector3d& other) const
{
    // The tolerance is absolute. Near 1 it spans several neighbouring floats, but from 16 on
    // neighbours lie further apart than this, and the comparison is in effect exact. Being near is
    // not transitive: a may equal b and b equal c while a and c differ.
    const f32 kTolerance = 0.000001f;
    const core::vector3df& o = other.value;
    return std::fabs(o.X - value.X) <= kTolerance && std::fabs(o.Y - value.Y) <= kTolerance &&
           std::fabs(o.Z - value.Z) <= kTolerance;
}

bool CPropertyDataVector3d::interpolateTo(const CPropertyDataVector3d& to, CPropertyDataVector3d& out, f32 t) const
{
    const core::vector3df& b = to.value;
    // All three components are computed before out is written, so out may be the same object as
    // either end.
    out.value.set(lerp(value.X, b.X, t), lerp(value.Y, b.Y, t), lerp(value.Z, b.Z, t));
    return true;
}

bool CPropertyDataVector3d::easeTo(const CPropertyDataVector3d& to, CPropertyDataVector3d& out, f32 t,
                                   EasingFunction curve) const
{
    const core::vector3df& b = to.value;
    // The curve runs once per axis with that axis's own start and change, so an overshooting curve
    // overshoots each axis in proportion to its distance.
    out.value.set(curve(t, value.X, b.X - value.X), curve(t, value.Y, b.Y - value.Y),
                  curve(t, value.Z, b.Z - value.Z));
    return true;
}

//
// rect
//

core::stringc CPropertyDataRect::toString() const
{
    // The order matches the one in which parseNumbers hands its four numbers to the rectf
    // constructor; both must change together or stored rectangles come back with mixed corners.
    return floats4ToString(value.UpperLeftCorner.X, value.UpperLeftCorner.Y, value.LowerRightCorner.X,
                           value.LowerRightCorner.Y);
}

core::stringw CPropertyDataRect::toStringW() const { return widen(toString()); }

void CPropertyDataRect::fromString(const core::stringc& text) { readNumberList(*this, text, L"0;0;0;0"); }

void CPropertyDataRect::fromStringW(const core::stringw& text) { readNumberList(*this, text, L"0;0;0;0"); }

bool CPropertyDataRect::sameValue(const CPropertyDataRect& other) const
{
    const core::rectf& o = other.value;
    return o.UpperLeftCorner.X == value.UpperLeftCorner.X && o.UpperLeftCorner.Y == value.UpperLeftCorner.Y &&
           o.LowerRightCorner.X == value.LowerRightCorner.X && o.LowerRightCorner.Y == value.LowerRightCorner.Y;
}

bool CPropertyDataRect::interpolateTo(const CPropertyDataRect& to, CPropertyDataRect& out, f32 t) const
{
    const core::rectf& a = value;
    const core::rectf& b = to.value;
    // The corners move independently and are not reordered afterwards.
    out.value = core::rectf(lerp(a.UpperLeftCorner.X, b.UpperLeftCorner.X, t),
                            lerp(a.UpperLeftCorner.Y, b.UpperLeftCorner.Y, t),
                            lerp(a.LowerRightCorner.X, b.LowerRightCorner.X, t),
                            lerp(a.LowerRightCorner.Y, b.LowerRightCorner.Y, t));
    return true;
}

//
// string
//

RefPtr<CPropertyData>& CPropertyDataString::createFromNameId(RefPtr<CPropertyData>& out, const NameId& name)
{
    // The new value keeps its own copy of the name's text and replaces whatever out referred to.
    return create(out, name.getString());
}

core::stringc CPropertyDataString::toString() const { return value; }

core::stringw CPropertyDataString::toStringW() const { return widen(value); }

void CPropertyDataString::fromString(const core::stringc& text) { value = text; }

void CPropertyDataString::fromStringW(const core::stringw& text) { narrowInto(value, text.c_str(), text.size()); }

bool CPropertyDataString::interpolateTo(const CPropertyDataString& to, CPropertyDataString& out, f32 t) const
{
    // The negated test also stops NaN, which t < 1 would let through. False leaves out untouched,
    // so until the end is reached the caller has nothing to apply.
    if (!(t >= 1.f))
        return false;
    out.value = to.value;
    return true;
}

//
// stringw
//

core::stringc CPropertyDataStringW::toString() const { return narrow(value); }

core::stringw CPropertyDataStringW::toStringW() const { return value; }

void CPropertyDataStringW::fromString(const core::stringc& text) { value = widen(text); }

void CPropertyDataStringW::fromStringW(const core::stringw& text) { value = text; }

bool CPropertyDataStringW::interpolateTo(const CPropertyDataStringW& to, CPropertyDataStringW& out, f32 t) const
{
    if (!(t >= 1.f))
        return false;
    out.value = to.value;
    return true;
}

//
// stringwArray
//

bool CPropertyDataStringWArray::sameValue(const CPropertyDataStringWArray& other) const
{
    // The sizes must agree before the loop, which indexes both lists with one counter. Order
    // counts: the same strings in another order are not equal.
    if (other.strings.size() != strings.size())
        return false;
    for (u32 i = 0; i < strings.size(); ++i) {
        if (other.strings[i] != strings[i])
            return false;
    }
    return true;
}

bool CPropertyDataStringWArray::interpolateTo(const CPropertyDataStringWArray& to, CPropertyDataStringWArray& out,
                                              f32 t) const
{
    if (!(t >= 1.f))
        return false;
    out.strings = to.strings;
    return true;
}

void CPropertyDataStringWArray::readXml(XmlReader* reader)
{
    if (!reader)
        return;
    // Reading replaces the list instead of extending it. Clearing comes before the test for an
    // empty element, so that such an element gives an empty list, not the previous one.
    strings.clear();
    // An element written empty has no end tag of its own. Without this return the loop would read
    // on through the following elements and collect strings that belong to a later list.
    if (reader->isEmptyElement())
        return;
    static const core::stringw kItem(L"stringw");
    // Also ends when the document runs out, keeping the strings read so far. Elements of other
    // names are passed over.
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
        // readXml takes the child's first attribute by position, so "Value" has to stay the first
        // one written.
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
    // Overwrites out in every case, with the empty text for null, and returns the same object so
    // that the call can stand inside an expression.
    out = propertyDataToStringc(value);
    return out;
}

core::stringw& propertyValueAsStringw(core::stringw& out, const RefPtr<CPropertyData>& value)
{
    out = propertyDataToStringw(value);
    return out;
}

NameId propertyDataToNameId(const RefPtr<CPropertyData>& value)
{
    // A string value's own text, without a copy.
    if (const CPropertyDataString* text = propertyDataAs<CPropertyDataString>(value))
        return NameId(text->value);
    // Other kinds are named by their text form: an int of 5 gives the id of the name "5".
    return NameId(propertyDataToStringc(value));
}

core::array<core::stringw> propertyDataToStringWArray(const RefPtr<CPropertyData>& value)
{
    // The caller gets its own copy, so changing it does not touch the value.
    const CPropertyDataStringWArray* list = propertyDataAs<CPropertyDataStringWArray>(value);
    return list ? list->strings : core::array<core::stringw>();
}

RefPtr<CPropertyData> clonePropertyData(const RefPtr<CPropertyData>& value)
{
    // The clone arrives with a count of 1, and that reference goes straight to the returned
    // RefPtr; nothing is dropped here.
    return RefPtr<CPropertyData>(value ? value->clone() : nullptr);
}

core::stringw operator+(const wchar_t* prefix, const core::stringw& text)
{
    // A null prefix counts as empty text.
    core::stringw result(prefix ? prefix : L"");
    result += text;
    return result;
}

u32 multiplyColors(u32 a, u32 b)
{
    const f32 kInverse255 = 1.f / 255.f;
    u32 product = 0;
    for (u32 shift = 0; shift < 32; shift += 8) {
        // The two bytes are multiplied first, since their product, at most 65025, is exact in f32
        // and only the scaling rounds. 128 * 128 gives 64.25, cut to 64, so FF808080 times
        // FF80FF00 is FF408000; alpha is multiplied like the other channels.
        const f32 channel = static_cast<f32>((a >> shift) & 0xFFu) * static_cast<f32>((b >> shift) & 0xFFu) * kInverse255;
        product |= (static_cast<u32>(channel) & 0xFFu) << shift;
    }
    return product;
}

} // namespace engine
