#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace engine;

namespace {

// Every reader case runs on the 8-bit text and on its wide form; both must
// give the same number and stop at the same place.
template <class Result>
struct ReaderCase {
    const char* text;
    Result expected;
    size_t consumed;
};

} // namespace

TEST(NumberParsing, HexReaderStopsAtTheFirstNonDigitAndSaturatesPastEightDigits)
{
    const ReaderCase<u32> cases[] = {
        {"ff", 0xFFu, 2},
        {"FFFFFFFF", 0xFFFFFFFFu, 8},
        {"1FFFFFFFF", 0xFFFFFFFFu, 8},
        {"123456789", 0xFFFFFFFFu, 8},
        {"000000000aB", 0xABu, 11},
        {"g1", 0u, 0},
        {"", 0u, 0},
        {"0x10", 0u, 1},
    };
    for (const ReaderCase<u32>& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(strtoul16(c.text, &end), c.expected) << "8-bit hex value of '" << c.text << "'";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "8-bit hex stop in '" << c.text << "'";
        const core::stringw wide = widen(c.text);
        const wchar_t* wideEnd = nullptr;
        EXPECT_EQ(strtoul16W(wide.c_str(), &wideEnd), c.expected) << "wide hex value of '" << c.text << "'";
        EXPECT_EQ(static_cast<size_t>(wideEnd - wide.c_str()), c.consumed) << "wide hex stop in '" << c.text << "'";
    }
}

TEST(NumberParsing, DecimalReaderTakesASignAndSaturatesAtTheS32Maximum)
{
    const ReaderCase<s32> cases[] = {
        {"-12x", -12, 3},
        {"+7", 7, 2},
        {"2147483647", 2147483647, 10},
        {"2147483648", 2147483647, 10},
        // A longer number stops at the digit that overflows instead of wrapping round.
        {"99999999999", 2147483647, 10},
        {"-2147483648", -2147483647, 11},
        {"-", 0, 1},
        {"x", 0, 0},
    };
    for (const ReaderCase<s32>& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(strtol10(c.text, &end), c.expected) << "8-bit decimal value of '" << c.text << "'";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "8-bit decimal stop in '" << c.text << "'";
        const core::stringw wide = widen(c.text);
        const wchar_t* wideEnd = nullptr;
        EXPECT_EQ(strtol10W(wide.c_str(), &wideEnd), c.expected) << "wide decimal value of '" << c.text << "'";
        EXPECT_EQ(static_cast<size_t>(wideEnd - wide.c_str()), c.consumed)
            << "wide decimal stop in '" << c.text << "'";
    }
}

TEST(NumberParsing, FloatReaderFollowsTheTextFormOfTheFloatKind)
{
    const ReaderCase<f32> cases[] = {
        {"-0.25e1", -2.5f, 7},
        {"1.5e2", 150.f, 5},
        {"+1", 0.f, 0},
        {"12.5;3", 12.5f, 4},
        {".5", 0.5f, 2},
        {"1E-2", 0.01f, 4},
        {"7.", 7.f, 2},
        {"0e999", 0.f, 5},
        {"4294967295", 4294967295.f, 10},
        // Past the table of fraction weights every digit still counts.
        {"0.12345678901234567890", 0.12345679f, 22},
    };
    for (const ReaderCase<f32>& c : cases) {
        f32 value = -1.f;
        const char* end = fast_atof_move(c.text, value);
        EXPECT_FLOAT_EQ(value, c.expected) << "8-bit float value of '" << c.text << "'";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "8-bit float stop in '" << c.text << "'";
        const core::stringw wide = widen(c.text);
        f32 wideValue = -1.f;
        const wchar_t* wideEnd = fast_atof_moveW(wide.c_str(), wideValue);
        EXPECT_FLOAT_EQ(wideValue, c.expected) << "wide float value of '" << c.text << "'";
        EXPECT_EQ(static_cast<size_t>(wideEnd - wide.c_str()), c.consumed) << "wide float stop in '" << c.text << "'";
    }
}

TEST(NumberParsing, ReadersGiveZeroForANullTextAndLeaveTheOutPointerAlone)
{
    const char* end = "unchanged";
    const char* before = end;
    EXPECT_EQ(strtoul16(nullptr, &end), 0u) << "a null text reads as 0";
    EXPECT_EQ(strtol10(nullptr, &end), 0) << "a null text reads as 0";
    EXPECT_EQ(strtof10(nullptr, &end), 0.f) << "a null text reads as 0";
    EXPECT_EQ(end, before) << "the out pointer stays unset for a null text";
    f32 value = 5.f;
    EXPECT_EQ(fast_atof_moveW(nullptr, value), nullptr) << "a null text has no position after it";
    EXPECT_EQ(value, 0.f) << "a null text reads as 0";
}

TEST(NumberParsing, WholeFloatReaderStopsOncePastTheFloatRange)
{
    const std::string digits(60, '9');
    const char* end = nullptr;
    const f32 value = strtof10(digits.c_str(), &end);
    EXPECT_TRUE(std::isinf(value)) << "sixty nines lie beyond the float range";
    EXPECT_LT(static_cast<size_t>(end - digits.c_str()), digits.size())
        << "reading stops after the digit that leaves the float range";
}

TEST(NumberParsing, NumberListsTakeAnySeparatorAndFillMissingNumbersWithZero)
{
    struct ListCase {
        const char* text;
        f32 expected[4];
    };
    const ListCase cases[] = {
        {"1;2", {1.f, 2.f, 0.f, 0.f}},
        {"1 2 3 4 5", {1.f, 2.f, 3.f, 4.f}},
        {"(1, -2)", {1.f, -2.f, 0.f, 0.f}},
        {".5;1", {5.f, 1.f, 0.f, 0.f}},
        {"+5,1e3", {5.f, 1000.f, 0.f, 0.f}},
        {"", {0.f, 0.f, 0.f, 0.f}},
        {"no numbers", {0.f, 0.f, 0.f, 0.f}},
    };
    for (const ListCase& c : cases) {
        const core::stringw wide = widen(c.text);
        const core::vector2df v2 = parseVector2d(c.text);
        const core::vector2df w2 = parseVector2dW(wide.c_str());
        EXPECT_TRUE(v2.X == c.expected[0] && v2.Y == c.expected[1]) << "two numbers of '" << c.text << "'";
        EXPECT_TRUE(w2 == v2) << "wide and 8-bit pairs agree for '" << c.text << "'";
        const core::vector3df v3 = parseVector3d(c.text);
        const core::vector3df w3 = parseVector3dW(wide.c_str());
        EXPECT_TRUE(v3.X == c.expected[0] && v3.Y == c.expected[1] && v3.Z == c.expected[2])
            << "three numbers of '" << c.text << "'";
        EXPECT_TRUE(w3 == v3) << "wide and 8-bit triples agree for '" << c.text << "'";
        f32 n4[4];
        f32 w4[4];
        parseFloats4(c.text, n4);
        parseFloats4W(wide.c_str(), w4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(n4[i], c.expected[i]) << "number " << i << " of four in '" << c.text << "'";
            EXPECT_EQ(w4[i], c.expected[i]) << "wide number " << i << " of four in '" << c.text << "'";
        }
    }
    // A "-" without digits is a number of its own: minus zero.
    const core::vector3df minus = parseVector3dW(L"a-b");
    EXPECT_TRUE(minus.X == 0.f && std::signbit(minus.X) && minus.Y == 0.f && minus.Z == 0.f)
        << "a-b reads as (-0, 0, 0)";
    const core::vector2df none = parseVector2d(nullptr);
    EXPECT_TRUE(none.X == 0.f && none.Y == 0.f) << "a null text gives zeros";
}

TEST(NumberParsing, WritersJoinSixDigitNumbersWithSemicolons)
{
    EXPECT_STREQ(vector2dToString(core::vector2df(1.f, -0.5f)).c_str(), "1.000000;-0.500000")
        << "two numbers with six digits after the point";
    EXPECT_TRUE(vector2dToStringW(core::vector2df(1.f, -0.5f)) == L"1.000000;-0.500000")
        << "the wide form writes the same characters";
    EXPECT_STREQ(vector3dToString(core::vector3df(0.f, 0.f, 1.f)).c_str(), "0.000000;0.000000;1.000000")
        << "three numbers";
    EXPECT_TRUE(floats4ToStringW(1.f, 0.5f, 0.f, 1.f) == L"1.000000;0.500000;0.000000;1.000000")
        << "four numbers";
    EXPECT_STREQ(colorToHexString(0xFF80FF00u).c_str(), "ff80ff00") << "eight lowercase digits, alpha first";
    EXPECT_TRUE(colorToHexStringW(0x0000000Au) == L"0000000a") << "leading zeros are written";
}
