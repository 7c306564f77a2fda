/*
 * These tests pin down single typed values: their identity, text forms, equality, cloning,
 * assignment, interpolation and XML form, together with the factory that makes them from a type
 * name. One table with a row per plain kind drives the checks that are common to them, and
 * separate tests cover the rules in which kinds differ, such as clamping, truncation and
 * tolerance. Values are usually made by the factory and filled from text, and results are compared
 * as text. The XML tests write a value into an in-memory file and read it back from the element
 * that was written.
 */
#include "engine/core/FileObjects.h"
#include "engine/core/Properties.h"
#include "engine/core/PropertyData.h"
#include "engine/core/PropertyDataFactory.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"
#include "engine/core/XmlWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace engine;
using enginetest::LogCapture;

namespace {

// Takes over the single reference a new value starts with. The result is null when the name is not
// registered, and tests rely on that to check unknown names.
RefPtr<CPropertyData> make(const wchar_t* typeName)
{
    return RefPtr<CPropertyData>(getPropertyDataFactory().create(typeName));
}

RefPtr<CPropertyData> make(const wchar_t* typeName, const char* text)
{
    // The value is used without a null check, so this form needs a registered type name. A text
    // that cannot be read does not fail; it leaves the kind's zero and logs an error.
    RefPtr<CPropertyData> value = make(typeName);
    value->fromString(text);
    return value;
}

// The 8-bit text form as a standard string, which lets the checks compare it with literals and
// print it on failure. The value must not be null.
std::string text(const RefPtr<CPropertyData>& value) { return value->toString().c_str(); }

// Writes with the real XML writer and hands back a reader positioned on the
// first element of what was written.
RefPtr<XmlReader> writeAndReread(const std::function<void(XmlWriter*)>& write)
{
    RefPtr<ChunkedMemoryFile> file(new ChunkedMemoryFile(L"value.xml", 256));
    {
        RefPtr<XmlWriter> writer(new XmlWriter(file.get()));
        // The header goes first, so the loop below has to step over it before it reaches the
        // element that was written.
        writer->writeXMLHeader();
        write(writer.get());
    }
    // Writing and reading use the same file, so it is rewound before the reader is made.
    file->seek(0);
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    while (reader->read() && reader->getNodeType() != XmlNodeType::Element) {
    }
    return reader;
}

// One row per plain kind: a text to read, its canonical text form, a second
// value, and the text halfway between the two (null: interpolation at 0.5
// has nothing to apply).
struct KindCase {
    // Serves both as the name the factory knows and as the name of the XML element.
    const wchar_t* typeName;
    const wchar_t* className;
    // The rows number their kinds 1 to 10 without gaps, and the check against a neighbouring kind
    // depends on that.
    u32 typeId;
    // Deliberately not in canonical form for several kinds, with leading blanks, trailing letters,
    // an exponent or brackets, so the reading rules are tested along with the output.
    const char* input;
    const char* canonical;
    // Must differ from the input value, since the tests expect the two to be unequal and use this
    // one as the target of interpolation.
    const char* other;
    // Null marks the text kinds, which leave the output untouched until the end.
    const char* halfway;
};

// Halfway values follow start + (end - start) * 0.5: for int, 42 + (-50 * 0.5) = 17, and for a
// colour channel from 00 to FF, 127.5 cut to 7f. The bool row keeps its start, true, until t
// reaches 1; this counts as applied because the fresh output was false.
const KindCase kKinds[] = {
    {L"int", L"CPropertyDataInt", 1, "  42abc", "42", "-8", "17"},
    {L"bool", L"CPropertyDataBool", 2, "true", "true", "false", "true"},
    {L"float", L"CPropertyDataFloat", 3, "1.5e2", "150.000000", "50", "100.000000"},
    {L"color", L"CPropertyDataColor", 4, "FF000000", "ff000000", "FFFFFFFF", "ff7f7f7f"},
    {L"colorf", L"CPropertyDataColorf", 5, "1;0.5;0;1", "1.000000;0.500000;0.000000;1.000000", "0;0;0;0",
     "0.500000;0.250000;0.000000;0.500000"},
    {L"vector2d", L"CPropertyDataVector2d", 6, "(10, -2.5)", "10.000000;-2.500000", "0;0", "5.000000;-1.250000"},
    {L"vector3d", L"CPropertyDataVector3d", 7, "0 0 1", "0.000000;0.000000;1.000000", "2;4;3",
     "1.000000;2.000000;2.000000"},
    {L"rect", L"CPropertyDataRect", 8, "0;0;100;50", "0.000000;0.000000;100.000000;50.000000", "10;10;0;0",
     "5.000000;5.000000;50.000000;25.000000"},
    {L"string", L"CPropertyDataString", 9, "Caf\xE9 & <1>", "Caf\xE9 & <1>", "x", nullptr},
    {L"stringw", L"CPropertyDataStringW", 10, "Name \"A\"", "Name \"A\"", "y", nullptr},
};

} // namespace

TEST(CPropertyData, EveryPlainKindHasItsIdentityTextFormEqualityAndInterpolation)
{
    for (const KindCase& k : kKinds) {
        const std::string kind = narrow(k.typeName).c_str();
        RefPtr<CPropertyData> value = make(k.typeName);
        ASSERT_TRUE(value) << "the factory makes " << kind;
        EXPECT_TRUE(value->getTypeName() == k.typeName) << kind << " answers its type name";
        EXPECT_TRUE(value->getClassName() == k.className) << kind << " answers its class name";
        EXPECT_EQ(value->getTypeId(), k.typeId) << kind << " answers its type id";
        EXPECT_TRUE(value->isKindOf(k.typeId) && value->isKindOf(0)) << kind << " is of its own kind and of 0";
        // Picks the next kind and wraps at the end: 1 is tested against 2, and 10 against 1.
        EXPECT_FALSE(value->isKindOf(k.typeId % 10 + 1)) << kind << " is of no other kind";

        value->fromString(k.input);
        EXPECT_EQ(text(value), k.canonical) << "8-bit text form of " << kind;
        EXPECT_TRUE(value->toStringW() == widen(k.canonical)) << "wide text form of " << kind;
        // Reads the same text through the wide path, so the two parsers cannot drift apart without
        // this failing.
        RefPtr<CPropertyData> fromWide = make(k.typeName);
        fromWide->fromStringW(widen(k.input));
        EXPECT_TRUE(fromWide->equals(*value)) << kind << " reads wide text as it reads 8-bit text";

        RefPtr<CPropertyData> copy(value->clone());
        EXPECT_EQ(copy->getReferenceCount(), 1) << "a clone of " << kind << " starts with one reference";
        EXPECT_TRUE(copy->equals(*value)) << "a clone of " << kind << " equals its original";
        RefPtr<CPropertyData> other = make(k.typeName, k.other);
        EXPECT_FALSE(other->equals(*value)) << "two different " << kind << " values differ";
        // Compares with an int, or with a float when the kind is int itself, so the other value is
        // always of a different kind.
        EXPECT_FALSE(value->equals(*make(k.typeId == 1 ? L"float" : L"int"))) << kind << " never equals another kind";

        RefPtr<CPropertyData> out = make(k.typeName);
        // Remembered because the text kinds must leave the output exactly as it was when nothing
        // is applied.
        const std::string before = text(out);
        const bool applied = value->interpolate(*other, *out, 0.5f);
        if (k.halfway) {
            EXPECT_TRUE(applied) << kind << " has a value halfway";
            EXPECT_EQ(text(out), k.halfway) << "the value halfway between two " << kind << " values";
        } else {
            EXPECT_FALSE(applied) << kind << " does not change halfway";
            EXPECT_EQ(text(out), before) << "an unapplied interpolation leaves out as it was";
        }
        RefPtr<CPropertyData> end = make(k.typeName);
        // The returned flag is not checked here. For the bool row the target is false and so is
        // the fresh output, and a bool reports only a real change, so its flag says nothing about
        // reaching the target.
        value->interpolate(*other, *end, 1.f);
        EXPECT_TRUE(end->equals(*other)) << "at t = 1 a " << kind << " interpolation reaches its target";
    }
}

TEST(CPropertyData, EveryPlainKindSurvivesAnXmlRoundTrip)
{
    for (const KindCase& k : kKinds) {
        const std::string kind = narrow(k.typeName).c_str();
        RefPtr<CPropertyData> value = make(k.typeName, k.input);
        // The name Speed is the property's name and has nothing to do with the kind; it ends up in
        // the Name attribute.
        RefPtr<XmlReader> reader = writeAndReread([&](XmlWriter* w) { value->writeXml(w, "Speed"); });
        EXPECT_TRUE(reader->getNodeName() == k.typeName) << kind << " is written as an element of its type name";
        EXPECT_TRUE(reader->isEmptyElement()) << kind << " is written as an empty element";
        EXPECT_TRUE(reader->getAttributeValue(L"Name") == L"Speed") << kind << " carries its property name";
        // The attribute is compared after parsing, so quotes and ampersands in the text rows also
        // show that escaping is undone.
        EXPECT_TRUE(reader->getAttributeValue(L"Value") == value->toStringW()) << kind << " carries its text form";
        RefPtr<CPropertyData> back = make(k.typeName);
        back->readXml(reader.get());
        EXPECT_TRUE(back->equals(*value)) << kind << " reads back what it wrote";
    }
}

TEST(CPropertyData, ReadingAnElementWithoutValueGivesTheKindsZero)
{
    // The element has a Name but no Value, and its own element name is string. Each kind reads
    // from it all the same, since a value looks at the attributes and not at the element name.
    RefPtr<XmlReader> reader = writeAndReread([](XmlWriter* w) { w->writeElement(L"string", true, L"Name", L"A"); });
    for (const KindCase& k : kKinds) {
        // Starts from the row's second value, so where that is not zero already, such as -8 for
        // int, the test shows that a missing Value overwrites the old content and does not keep
        // it.
        RefPtr<CPropertyData> value = make(k.typeName, k.other);
        value->readXml(reader.get());
        EXPECT_TRUE(value->equals(*make(k.typeName))) << narrow(k.typeName).c_str() << " without Value reads as zero";
    }
    RefPtr<CPropertyData> value = make(L"int", "3");
    // A null reader differs from a missing Value: nothing is read, so the value stays 3 instead of
    // becoming zero.
    value->readXml(nullptr);
    EXPECT_EQ(text(value), "3") << "a null reader changes nothing";
    // There is no result to compare; the call has to return without using the null writer.
    value->writeXml(nullptr, "A");
}

TEST(CPropertyData, TextFormsFollowTheirKindsReadingRules)
{
    struct TextCase {
        const wchar_t* typeName;
        const char* input;
        const char* expected;
    };
    // Reading takes the longest usable start and ignores the rest. Numbers too large are clamped
    // to the limits of their type, so nine hexadecimal digits give ffffffff, and 0x10 stops at the
    // x after a single 0. Vectors fill missing components with 0 and drop extra ones.
    const TextCase cases[] = {
        {L"int", "-7", "-7"},
        {L"int", "\t+15", "15"},
        {L"int", "99999999999", "2147483647"},
        {L"int", "-99999999999", "-2147483648"},
        {L"bool", "false", "false"},
        {L"float", "1", "1.000000"},
        {L"float", ".25", "0.250000"},
        {L"float", "-2.5x", "-2.500000"},
        {L"color", "FF00FF00", "ff00ff00"},
        {L"color", "123456789", "ffffffff"},
        {L"color", "0x10", "00000000"},
        {L"vector2d", "3", "3.000000;0.000000"},
        {L"vector2d", "1;2;3", "1.000000;2.000000"},
        {L"vector2d", ".5;1", "5.000000;1.000000"},
        {L"rect", "1,2", "1.000000;2.000000;0.000000;0.000000"},
        {L"string", "", ""},
    };
    // One capture spans the whole table, so a single message from any row would make the final
    // comparison fail.
    LogCapture log;
    for (const TextCase& c : cases) {
        EXPECT_EQ(text(make(c.typeName, c.input)), c.expected)
            << narrow(c.typeName).c_str() << " read from '" << c.input << "'";
    }
    EXPECT_EQ(log.text(), "") << "readable texts log nothing";
}

TEST(CPropertyData, UnreadableTextsLogAnErrorAndGiveTheKindsZero)
{
    struct BadCase {
        const wchar_t* typeName;
        const char* input;
        const char* expected;
        const char* logged;
    };
    // Shows where kinds are strict: a bool must be exactly lower-case true or false, and a float
    // refuses the leading plus sign that an int accepts. The value falls back to zero in each
    // case.
    const BadCase cases[] = {
        {L"int", "abc", "0", "ERR: Unreadable int value \"abc\"; using 0"},
        {L"bool", "True", "false", "ERR: Unreadable bool value \"True\"; using false"},
        {L"bool", "1", "false", "ERR: Unreadable bool value \"1\"; using false"},
        {L"float", "+3", "0.000000", "ERR: Unreadable float value \"+3\"; using 0.0"},
        {L"color", "#FF0000", "00000000", "ERR: Unreadable color value \"#FF0000\"; using 00000000"},
        {L"vector3d", "none", "0.000000;0.000000;0.000000", "ERR: Unreadable vector3d value \"none\"; using 0;0;0"},
        {L"colorf", "red", "0.000000;0.000000;0.000000;0.000000", "ERR: Unreadable colorf value \"red\""},
    };
    for (const BadCase& c : cases) {
        // A new capture for each row, so a message from an earlier row cannot satisfy this one.
        LogCapture log;
        EXPECT_EQ(text(make(c.typeName, c.input)), c.expected)
            << narrow(c.typeName).c_str() << " falls back to zero for '" << c.input << "'";
        EXPECT_TRUE(log.contains(c.logged)) << "the error names the kind and the text; got: " << log.text();
    }

    LogCapture log;
    // 500 letters are far beyond the 64 that the log repeats. The first check wants exactly 64
    // followed by dots, and the second makes sure that no 65 appear in a row.
    const std::string longText(500, 'z');
    make(L"int", longText.c_str());
    EXPECT_TRUE(log.contains("\"" + std::string(64, 'z') + "...\"")) << "a long text is shortened in the log";
    EXPECT_FALSE(log.contains(std::string(65, 'z'))) << "the log does not repeat the whole text";
}

TEST(CPropertyData, WideCharactersBeyondLatin1NeverReadAsDigitsOrLetters)
{
    LogCapture log;
    RefPtr<CPropertyData> number = make(L"int");
    // Cutting U+0134 to its low byte would give 34, which is the digit 4. The following cases do
    // the same with 75, the letter u, and 46, the letter F.
    number->fromStringW(L"\u0134");
    EXPECT_EQ(text(number), "0") << "U+0134 is not the digit 4";
    RefPtr<CPropertyData> flag = make(L"bool");
    flag->fromStringW(L"tr\u0175e");
    EXPECT_EQ(text(flag), "false") << "U+0175 is not the letter u";
    RefPtr<CPropertyData> color = make(L"color");
    // The second character is a real hexadecimal digit, so a cut-off first character would have
    // given ff. The unreadable first character has to stop the reading instead.
    color->fromStringW(L"\u0146f");
    EXPECT_EQ(text(color), "00000000") << "U+0146 is not the digit F";
    EXPECT_TRUE(log.contains("Unreadable int value")) << "the unreadable wide text is logged";
}

TEST(CPropertyData, EightBitTextWidensAsLatin1)
{
    // Where char is signed, the byte E9 is -23, and widening it directly would extend the sign to
    // FFE9. It has to pass through an unsigned byte first.
    RefPtr<CPropertyData> value = make(L"string", "Caf\xE9");
    EXPECT_TRUE(value->toStringW() == L"Caf\u00E9") << "byte E9 widens to U+00E9, not U+FFE9";
    RefPtr<CPropertyData> wide = make(L"stringw", "\xFF");
    EXPECT_TRUE(wide->toStringW() == L"\u00FF") << "byte FF widens to U+00FF";
    EXPECT_EQ(text(wide), "\xFF") << "and narrows back to the same byte";
}

TEST(CPropertyData, VectorsOfThreeAreEqualWithinAMillionth)
{
    RefPtr<CPropertyData> origin = make(L"vector3d", "0;0;0");
    // 0.0000005 lies within the tolerance of 0.000001 and 0.000002 lies outside it. Such a
    // tolerance means that equal vectors need not have identical components.
    EXPECT_TRUE(origin->equals(*make(L"vector3d", "0.0000005;0;0"))) << "half a millionth apart counts as equal";
    EXPECT_FALSE(origin->equals(*make(L"vector3d", "0.000002;0;0"))) << "two millionths apart differ";
    EXPECT_FALSE(make(L"vector2d", "0.0000005;0")->equals(*make(L"vector2d", "0;0")))
        << "two-component vectors compare exactly";
    // The comparison is by number and not by bit pattern, as the two zeros differ in their sign
    // bit.
    EXPECT_TRUE(make(L"float", "0")->equals(*make(L"float", "-0"))) << "0.0 equals -0.0";
}

TEST(CPropertyData, IntegerInterpolationTruncatesTowardTheStart)
{
    struct Step {
        const char* from;
        const char* to;
        f32 t;
        const char* expected;
    };
    // The step is truncated, not the result: from 10 to 0 at 0.99 the step is -9.9, cut to -9,
    // which leaves 1, while truncating the final 0.1 would give 0. The last two rows span the
    // whole range, where the difference does not fit in 32 bits. Their halfway result of -1 agrees
    // with a difference rounded to single precision: 2147483647 - 2147483648.
    const Step steps[] = {
        {"0", "10", 0.99f, "9"},
        {"10", "0", 0.99f, "1"},
        {"-2147483648", "2147483647", 1.f, "2147483647"},
        {"2147483647", "-2147483648", 0.5f, "-1"},
    };
    for (const Step& s : steps) {
        RefPtr<CPropertyData> out = make(L"int");
        EXPECT_TRUE(make(L"int", s.from)->interpolate(*make(L"int", s.to), *out, s.t)) << "ints always interpolate";
        EXPECT_EQ(text(out), s.expected) << "int from " << s.from << " to " << s.to << " at " << s.t;
    }
}

TEST(CPropertyData, ColorsInterpolateAndMultiplyChannelByChannel)
{
    RefPtr<CPropertyData> out = make(L"color");
    make(L"color", "FF000000")->interpolate(*make(L"color", "FFFFFFFF"), *out, 0.5f);
    EXPECT_EQ(text(out), "ff7f7f7f") << "each channel halfway, truncated";
    // Alpha goes from 0 to 63.75, cut to 3f; red from 255 to 191.25, cut to bf; green matches
    // alpha and blue stays at 80. Here the final channel is truncated, unlike an int, whose step
    // is: a truncated step would give c0 for red.
    make(L"color", "00FF0080")->interpolate(*make(L"color", "FF00FF80"), *out, 0.25f);
    EXPECT_EQ(text(out), "3fbf3f80") << "channels move independently";

    EXPECT_EQ(multiplyColors(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFFFFFFu) << "255 times 255 stays 255";
    // Puts each of the 256 channel values in all four places. White must leave a colour unchanged,
    // which dividing by 256 would not do: 255 * 255 / 256 gives 254.
    for (u32 x = 0; x < 256; ++x) {
        const u32 color = (x << 24) | (x << 16) | (x << 8) | x;
        ASSERT_EQ(multiplyColors(color, 0xFFFFFFFFu), color) << "x times 255 gives x for x = " << x;
    }
    // Per channel the product is divided by 255: 80 times 80 is 128 * 128 / 255 = 64, or 40; FF
    // gives 80, 40 gives 20 and 0 stays 0.
    EXPECT_EQ(multiplyColors(0x80FF4000u, 0x80808080u), 0x40802000u) << "each channel scaled by the other";
}

TEST(CPropertyData, BoolAndTextInterpolationsApplyOnlyAtTheEnd)
{
    RefPtr<CPropertyData> from = make(L"bool", "false");
    RefPtr<CPropertyData> to = make(L"bool", "true");
    RefPtr<CPropertyData> out = make(L"bool", "false");
    // For a bool the returned flag tells whether the output changed. It already holds the start
    // value false, so nothing is reported.
    EXPECT_FALSE(from->interpolate(*to, *out, 0.999f)) << "before the end a bool keeps the start";
    EXPECT_EQ(text(out), "false") << "out stays false before the end";
    EXPECT_TRUE(from->interpolate(*to, *out, 1.f)) << "at the end the bool changes";
    EXPECT_EQ(text(out), "true") << "out becomes true at the end";
    // The output is true from the call before, so the same call now has nothing to change and
    // returns false.
    EXPECT_FALSE(from->interpolate(*to, *out, 1.f)) << "a second call at the end changes nothing";

    // Starts with a text that is neither the start nor the target, so writing either of them
    // halfway would show.
    RefPtr<CPropertyData> label = make(L"string", "kept");
    EXPECT_FALSE(make(L"string", "a")->interpolate(*make(L"string", "b"), *label, 0.5f))
        << "a string does not change halfway";
    EXPECT_EQ(text(label), "kept") << "out keeps its text halfway";
    EXPECT_TRUE(make(L"stringw", "a")->interpolate(*make(L"stringw", "b"), *make(L"stringw"), 1.f))
        << "at the end a wide string takes the target text";
}

TEST(CPropertyData, InterpolationBetweenDifferentKindsChangesNothing)
{
    RefPtr<CPropertyData> out = make(L"float", "7");
    // The output matches the start here and only the target is of another kind; in the next call
    // the target matches and the output does not. All three must be of one kind.
    EXPECT_FALSE(make(L"float", "1")->interpolate(*make(L"int", "2"), *out, 0.5f)) << "a target of another kind";
    EXPECT_FALSE(make(L"int", "1")->interpolate(*make(L"int", "2"), *out, 0.5f)) << "an out of another kind";
    EXPECT_EQ(text(out), "7.000000") << "out is left as it was";
}

TEST(CPropertyData, AssignCopiesAValueOfTheSameKindInPlace)
{
    for (const KindCase& k : kKinds) {
        RefPtr<CPropertyData> into = make(k.typeName, k.other);
        // The address is kept to show that assign fills the existing object. Others that hold a
        // reference to it therefore see the new content, which replacing it with a clone would not
        // give them.
        const CPropertyData* before = into.get();
        const std::string kind = narrow(k.typeName).c_str();
        EXPECT_TRUE(into->assign(*make(k.typeName, k.input))) << kind;
        EXPECT_EQ(into.get(), before);
        EXPECT_EQ(text(into), k.canonical) << kind << ": the copy a clone would give";
        // Source and destination are the same object, so a copy that cleared its own content
        // before reading the source would lose it.
        EXPECT_TRUE(into->assign(*into)) << "a value assigned to itself stays";
        EXPECT_EQ(text(into), k.canonical);
    }
    RefPtr<CPropertyData> number = make(L"float", "7");
    EXPECT_FALSE(number->assign(*make(L"int", "2"))) << "another kind is not copied";
    EXPECT_EQ(text(number), "7.000000");
    CPropertyDataStringWArray names;
    names.strings.push_back(L"a");
    names.strings.push_back(L"b");
    // The list starts empty and the source is a plain local object; assign needs only a reference
    // to it and copies the two strings.
    RefPtr<CPropertyData> list(new CPropertyDataStringWArray());
    EXPECT_TRUE(list->assign(names));
    EXPECT_EQ(propertyDataToStringWArray(list).size(), 2u);
    // A nested collection is never shared: it is copied by cloning only.
    CPropertyDataProperties nested(RefPtr<Properties>(new Properties(nullptr)).get());
    CPropertyDataProperties other;
    // Both sides are of the same kind and the copy is still refused, leaving the destination
    // without a collection. A caller has to test the result and clone instead.
    EXPECT_FALSE(other.assign(nested));
    EXPECT_FALSE(other.properties);
}

TEST(CPropertyData, EasedInterpolationShapesNumbersAndVectors)
{
    // Curve 1 is quadratic in: half way gives a quarter of the change.
    struct EaseCase {
        const wchar_t* typeName;
        const char* from;
        const char* to;
        const char* expected;
        const char* why;
    };
    // At t = 0.5 the curve gives 0.5 * 0.5 = 0.25, so 0 to 10 yields 2.5 and the int row cuts that
    // to 2. A colour stays with the plain 0.5: 255 * 0.5 = 127.5, cut to 7f.
    const EaseCase cases[] = {
        {L"float", "0", "10", "2.500000", "floats ease"},
        {L"int", "0", "10", "2", "ints ease and truncate"},
        {L"vector2d", "0;0", "10;-20", "2.500000;-5.000000", "vectors ease each component"},
        {L"color", "00000000", "000000FF", "0000007f", "colours ignore the curve"},
    };
    for (const EaseCase& c : cases) {
        RefPtr<CPropertyData> out = make(c.typeName);
        EXPECT_TRUE(make(c.typeName, c.from)->interpolateEased(*make(c.typeName, c.to), *out, 0.5f, 1, 0.f, 0.f))
            << c.why;
        EXPECT_EQ(text(out), c.expected) << c.why;
    }
}

TEST(CPropertyData, AnUnknownCurveInterpolatesAsWithoutACurveForEveryKind)
{
    // Curve numbers above 30 name no curve (a damaged or newer scene file).
    for (const KindCase& k : kKinds) {
        const std::string kind = narrow(k.typeName).c_str();
        // Both points matter: the text kinds apply nothing at 0.5 and take the target at 1, and an
        // unknown curve must keep that difference.
        for (const f32 t : {0.5f, 1.f}) {
            RefPtr<CPropertyData> linear = make(k.typeName);
            RefPtr<CPropertyData> eased = make(k.typeName);
            // The result without a curve is worked out first and then serves as the expectation,
            // for the flag as well as for the output.
            const bool applied = make(k.typeName, k.input)->interpolate(*make(k.typeName, k.other), *linear, t);
            EXPECT_EQ(make(k.typeName, k.input)->interpolateEased(*make(k.typeName, k.other), *eased, t, 40, 0.f, 0.f),
                      applied)
                << kind << " applies an unknown curve at " << t << " exactly when it applies no curve";
            EXPECT_EQ(text(eased), text(linear)) << kind << " with an unknown curve at " << t;
        }
    }
    RefPtr<CPropertyData> out = make(L"int");
    // 31 is the first number past the known curves. The step of -9.9 is cut to -9, so 10 becomes
    // 1, as in the plain int interpolation.
    make(L"int", "10")->interpolateEased(*make(L"int", "0"), *out, 0.99f, 31, 0.f, 0.f);
    EXPECT_EQ(text(out), "1") << "an int truncates its step as without a curve, not as the linear curve does";
}

TEST(CPropertyDataStringWArray, HoldsAListWithoutATextForm)
{
    core::array<core::stringw> strings;
    strings.push_back(L"one");
    // An empty string is an item like the others and must keep its place between its neighbours,
    // in the count as well as in the XML.
    strings.push_back(L"");
    strings.push_back(L"dr\u00E9i & <3>");
    RefPtr<CPropertyData> list;
    CPropertyDataStringWArray::create(list, strings);
    EXPECT_EQ(list->getTypeId(), 11u) << "string lists are kind 11";
    EXPECT_EQ(text(list), "") << "a list has an empty text form";
    // A list cannot be filled from text, so the call is ignored and the three strings stay.
    list->fromString("ignored");
    EXPECT_EQ(propertyDataToStringWArray(list).size(), 3u) << "reading text leaves the list alone";
    EXPECT_TRUE(propertyDataToStringWArray(make(L"int", "1")).empty()) << "other kinds give an empty list";

    RefPtr<CPropertyData> shorter;
    CPropertyDataStringWArray::create(shorter, core::array<core::stringw>());
    EXPECT_FALSE(list->equals(*shorter)) << "lists of different lengths differ";
    RefPtr<CPropertyData> copy(list->clone());
    EXPECT_TRUE(copy->equals(*list)) << "a clone holds the same strings";
    // The clone doubles as the output. It must come through this call unchanged and then, at t =
    // 1, give up its three strings for the empty target list.
    EXPECT_FALSE(list->interpolate(*shorter, *copy, 0.5f)) << "a list does not change halfway";
    EXPECT_TRUE(list->interpolate(*shorter, *copy, 1.f)) << "at the end it takes the target list";
    EXPECT_TRUE(copy->equals(*shorter)) << "out holds the target list";

    // The interpolations wrote into the copy only, so the list still has its three strings,
    // including the characters that need escaping.
    RefPtr<XmlReader> reader = writeAndReread([&](XmlWriter* w) { list->writeXml(w, "Names"); });
    EXPECT_TRUE(reader->getNodeName() == L"stringwArray" && !reader->isEmptyElement())
        << "a list is an element with children";
    EXPECT_TRUE(reader->getAttributeValue(L"Name") == L"Names") << "the list carries its property name";
    RefPtr<CPropertyData> back = make(L"stringwArray");
    back->readXml(reader.get());
    EXPECT_TRUE(back->equals(*list)) << "the list reads back what it wrote";
    // The children are read one after another up to the closing tag and no further, so a
    // collection that reads this list among its items can carry on from there.
    EXPECT_TRUE(reader->getNodeType() == XmlNodeType::ElementEnd && reader->getNodeName() == L"stringwArray")
        << "reading stops at the list's end tag";
}

TEST(CPropertyDataStringWArray, TakesTheFirstAttributeOfEachItemWhateverItsName)
{
    const char document[] = "<stringwArray Name=\"L\"><stringw Text=\"a\" Value=\"b\"/><other Value=\"x\"/>"
                            "<stringw Value=\"c\"/></stringwArray><stringw Value=\"after\"/>";
    // The length leaves out the terminating zero, which is not part of the document. The file
    // works on the local array, which therefore has to live as long as the reader does.
    RefPtr<MemoryFile> file(new MemoryFile(const_cast<char*>(document), sizeof document - 1, L"list.xml", false));
    RefPtr<XmlReader> reader(new XmlReader(file.get()));
    // One read is enough, as the text starts directly with the list's element and has no header
    // before it.
    reader->read();
    RefPtr<CPropertyData> list = make(L"stringwArray");
    list->readXml(reader.get());
    const core::array<core::stringw> strings = propertyDataToStringWArray(list);
    // The first child gives a, from its Text attribute, and not b. The element named other is
    // passed over, and the last stringw lies behind the end tag, which leaves a and c.
    ASSERT_EQ(strings.size(), 2u) << "only stringw children up to the end tag count";
    EXPECT_TRUE(strings[0] == L"a" && strings[1] == L"c") << "each child gives its first attribute";
}

TEST(PropertyDataFactory, CreatesAnEmptyValueForEachRegisteredTypeName)
{
    // The ten plain kinds and the two that hold other content: the string list and the nested
    // collection.
    const wchar_t* names[] = {L"bool",   L"int",    L"float",   L"color",        L"colorf",    L"vector2d",
                              L"vector3d", L"rect", L"string",  L"stringw",      L"stringwArray", L"properties"};
    for (const wchar_t* name : names) {
        RefPtr<CPropertyData> value = make(name);
        ASSERT_TRUE(value) << narrow(name).c_str() << " is registered";
        EXPECT_TRUE(value->getTypeName() == name) << "the value's type name is its registered name";
        EXPECT_EQ(value->getReferenceCount(), 1) << "a new value has one reference";
    }
    EXPECT_EQ(text(make(L"int")), "0") << "a new int is 0";
    EXPECT_FALSE(make(L"Int")) << "type names are case-sensitive";
    EXPECT_FALSE(make(L"")) << "the empty name is no type";
    EXPECT_FALSE(make(L"widget")) << "unknown names give no value";

    // A separate factory, so the attempt to register a second creator cannot disturb the shared
    // one that make uses. It knows the built-in kinds from the start.
    PropertyDataFactory factory;
    factory.registerType(L"int", [](CContentManager*) -> CPropertyData* { return new CPropertyDataFloat(); });
    RefPtr<CPropertyData> stillInt(factory.create(L"int"));
    // The second creator would have made a float, whose id is 3, so the id 1 shows which of the
    // two was used.
    EXPECT_EQ(stillInt->getTypeId(), 1u) << "a second registration keeps the first creator";
}

TEST(CPropertyData, ValueHelpersTurnValuesIntoTextAndNames)
{
    RefPtr<CPropertyData> none;
    // -1 is the id of the empty name; a null value is no error for this helper.
    EXPECT_EQ(propertyDataToNameId(none).getId(), -1) << "a null value gives the empty name";
    EXPECT_TRUE(propertyDataToNameId(make(L"int", "7")) == NameId("7")) << "an int 7 gives the name 7";
    EXPECT_STREQ(propertyDataToStringc(none).c_str(), "") << "a null value has the empty text";
    core::stringw wide(L"old");
    // The string passed in already holds old. The result must be the value's text alone, with
    // nothing of the former content in front of it.
    EXPECT_TRUE(propertyValueAsStringw(wide, make(L"bool", "true")) == L"true") << "the wide text of a bool";
    EXPECT_FALSE(clonePropertyData(none)) << "cloning null gives null";
    RefPtr<CPropertyData> name;
    CPropertyDataString::createFromNameId(name, NameId("Button"));
    EXPECT_EQ(text(name), "Button") << "a name becomes a string value of its text";
    EXPECT_TRUE(L"pre" + core::stringw(L"fix") == L"prefix") << "a wide C text joins a wide string";
}
