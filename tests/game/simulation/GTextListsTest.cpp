/*
 * Feeds literal texts to the list and pair parsers and compares the whole result, so order, count
 * and values are all fixed. The parsers are not interchangeable: parseIntPair and the
 * parseNumberList functions read a dot as part of a number and cut the fraction off, while
 * parseIntegers splits at it.
 */
#include "game/simulation/GTextLists.h"

#include <gtest/gtest.h>

#include <vector>

using namespace game;

namespace {

// Copies the pointer range into a standard vector, which gtest can compare and print as a whole.
std::vector<s32> toVector(const core::array<s32>& numbers)
{
    return std::vector<s32>(numbers.const_pointer(), numbers.const_pointer() + numbers.size());
}

} // namespace

TEST(parseIntPair, ReadsTwoTruncatedNumbersWhateverSeparatesThem)
{
    // The minus in "100-200" both ends the first number and negates the second. A missing number
    // is 0, letters are skipped ("x9" gives 9), and a value too large for s32 stops at 2147483647.
    struct Case {
        const wchar_t* text;
        s32 first;
        s32 second;
    } cases[] = {
        {L"1000,5000", 1000, 5000},
        {L"1000;5000", 1000, 5000},
        {L"1000 5000", 1000, 5000},
        {L"7", 7, 0},
        {L"2.9,3.9", 2, 3},
        {L"100-200", 100, -200},
        {L"", 0, 0},
        {L"abc", 0, 0},
        {L"-1.5,x9", -1, 9},
        {L"99999999999,1", 2147483647, 1},
    };
    for (const Case& c : cases) {
        const core::vector2d<s32> pair = parseIntPair(c.text);
        EXPECT_EQ(pair.X, c.first) << "first number of " << core::stringc(c.text).c_str();
        EXPECT_EQ(pair.Y, c.second) << "second number of " << core::stringc(c.text).c_str();
    }
}

TEST(parseNumberList, ReadsEveryNumberAsATruncatedFloat)
{
    EXPECT_EQ(toVector(parseNumberList("")), std::vector<s32>{});
    EXPECT_EQ(toVector(parseNumberList("-5;x7")), (std::vector<s32>{-5, 7}));
    EXPECT_EQ(toVector(parseNumberList("1;2.9;3")), (std::vector<s32>{1, 2, 3}));
    EXPECT_EQ(toVector(parseNumberListW(L"4, 5 ,6")), (std::vector<s32>{4, 5, 6}));
}

TEST(parseIntegers, TakesRunsOfDigitsAndLetADotSeparate)
{
    EXPECT_EQ(toVector(parseIntegers(L"1, 3")), (std::vector<s32>{1, 3}));
    // The dot ends a run here, so "1.5" gives 1 and 5, where parseNumberList would give 1.
    EXPECT_EQ(toVector(parseIntegers(L"-2;1.5")), (std::vector<s32>{-2, 1, 5}));
    // A minus counts only directly before a digit; the blank in between makes this 4, not -4.
    EXPECT_EQ(toVector(parseIntegers(L"- 4")), (std::vector<s32>{4}));
    EXPECT_EQ(toVector(parseIntegers(L"")), std::vector<s32>{});
}

TEST(splitKeepingEmpty, KeepsEmptyPiecesAndBlanks)
{
    const core::array<core::stringc> pieces = splitKeepingEmpty("a;; b");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_STREQ(pieces[0].c_str(), "a");
    EXPECT_STREQ(pieces[1].c_str(), "");
    EXPECT_STREQ(pieces[2].c_str(), " b");
    EXPECT_EQ(splitKeepingEmpty("").size(), 1u) << "an empty text should give one empty string";
}
