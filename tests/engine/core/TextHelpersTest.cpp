#include "engine/core/TextHelpers.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using namespace engine;
using enginetest::LogCapture;

namespace {

std::vector<std::string> names(const core::array<NameId>& ids)
{
    std::vector<std::string> out;
    for (u32 i = 0; i < ids.size(); ++i)
        out.push_back(ids[i].getString().c_str());
    return out;
}

std::wstring wide(const core::stringw& s) { return std::wstring(s.c_str(), s.size()); }

} // namespace

TEST(TextHelpers, TrimRemovesBlanksTabsAndLineEnds)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"  \tabc \r\n", "abc"}, {" \t", ""}, {"", ""}, {"abc", "abc"}, {"a b", "a b"}, {"\n\rx\ty\r", "x\ty"},
    };
    for (const auto& c : cases) {
        core::stringc text(c.input);
        trim(text);
        EXPECT_STREQ(text.c_str(), c.expected) << "trim of '" << c.input << "'";
        EXPECT_EQ(text.size(), std::string(c.expected).size()) << "the length follows the text";
    }
}

TEST(TextHelpers, SplitNameIdsTrimsPartsAndCountsEmptyOnes)
{
    using List = std::vector<std::string>;
    const struct {
        const char* text;
        bool skipEmpty;
        List expected;
    } cases[] = {
        {" Fountain1 ; Casino1", true, {"Fountain1", "Casino1"}},
        {"", false, {""}},
        {"", true, {}},
        {"a;;b", false, {"a", "", "b"}},
        {"a;;b", true, {"a", "b"}},
        {"a;", false, {"a", ""}},
        {";", false, {"", ""}},
        {" \t;\r\n", true, {}},
    };
    for (const auto& c : cases) {
        const core::array<NameId> ids = splitNameIds(c.text, c.skipEmpty);
        EXPECT_EQ(names(ids), c.expected) << "split of '" << c.text << "' skipEmpty " << c.skipEmpty;
        for (u32 i = 0; i < ids.size(); ++i) {
            if (ids[i].getString().empty()) {
                EXPECT_EQ(ids[i].getId(), -1) << "an empty part is the empty name";
            }
        }
    }
}

TEST(TextHelpers, JoinNameIdsWidensAsLatin1)
{
    EXPECT_EQ(wide(joinNameIds(splitNameIds(" Fountain1 ; Casino1", true))), L"Fountain1;Casino1")
        << "names joined by ';' with nothing around";
    EXPECT_EQ(wide(joinNameIds(core::array<NameId>())), L"") << "no names give an empty text";

    core::array<NameId> ids;
    ids.push_back(NameId("Caf\xe9"));
    ids.push_back(NameId(""));
    const core::stringw joined = joinNameIds(ids);
    ASSERT_EQ(joined.size(), 5u);
    EXPECT_EQ(static_cast<u32>(joined[3]), 0xE9u) << "byte 0xE9 becomes U+00E9, not a sign-extended value";
    EXPECT_EQ(joined[4], L';') << "an empty name still gets its separator";
}

TEST(TextHelpers, FormatTimeMinSecDropsHours)
{
    const struct {
        u32 ms;
        const wchar_t* expected;
    } cases[] = {
        {0, L"00:00"},         {999, L"00:00"},       {59999, L"00:59"},         {60000, L"01:00"},
        {3599999, L"59:59"},   {3600000, L"00:00"},   {3723000, L"02:03"},       {0xFFFFFFFFu, L"02:47"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wide(formatTimeMinSec(c.ms)), c.expected) << c.ms << " ms";
}

TEST(TextHelpers, FormatNumberGroupedPutsDelimitersBetweenDigitGroups)
{
    const struct {
        s32 value;
        wchar_t delimiter;
        const wchar_t* expected;
    } cases[] = {
        {0, L',', L"0"},
        {999, L',', L"999"},
        {1000, L',', L"1,000"},
        {1234567, L',', L"1,234,567"},
        {-999, L',', L"-999"},
        {-1234, L',', L"-1,234"},
        {-123456, L',', L"-123,456"},
        {INT_MAX, L'.', L"2.147.483.647"},
        {INT_MIN, L' ', L"-2 147 483 648"},
        {1234, 0, L"1234"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wide(formatNumberGrouped(c.value, c.delimiter)), c.expected) << c.value;
}

TEST(TextHelpers, EraseCharsCutsTheCountAtTheEnd)
{
    const struct {
        u32 start;
        u32 count;
        const wchar_t* expected;
    } cases[] = {
        {1, 5, L"a"}, {1, 3, L"a"}, {1, 1, L"ac"}, {0, 1, L"bc"}, {1, 0, L"abc"}, {3, 2, L"abc"}, {1, 0xFFFFFFFFu, L"a"},
    };
    for (const auto& c : cases) {
        core::stringw text(L"abc");
        eraseChars(text, c.start, c.count);
        EXPECT_EQ(wide(text), c.expected) << "erase " << c.count << " from " << c.start;
    }

    LogCapture capture;
    core::stringw text(L"abc");
    eraseChars(text, 4, 1);
    EXPECT_EQ(wide(text), L"abc") << "a start past the end leaves the text alone";
    EXPECT_TRUE(capture.contains("ERR: eraseChars: start 4 is past the end")) << "and is logged as an error";
}

TEST(TextHelpers, ConcatenationWidensTheCStringAsLatin1)
{
    EXPECT_STREQ(("Hint" + core::stringc("Title")).c_str(), "HintTitle");
    const core::stringw joined = "caf\xe9 " + core::stringw(L"\u20ac");
    ASSERT_EQ(joined.size(), 6u);
    EXPECT_EQ(static_cast<u32>(joined[3]), 0xE9u) << "byte 0xE9 becomes U+00E9, not a sign-extended value";
    EXPECT_EQ(static_cast<u32>(joined[5]), 0x20ACu) << "the wide string follows unchanged";
}

TEST(TextHelpers, TransformVect2dUsesTheColumnMajorMatrix)
{
    core::matrix4 m;
    m.setRotationDegrees(core::vector3df(0, 0, 90));
    m.setTranslation(core::vector3df(10, 20, 30));
    m[2] = 5.f; // z terms must not reach x and y
    m[8] = 7.f;
    core::vector2df p(2, 3);
    transformVect2d(m, p);
    core::vector3df q(2, 3, 0);
    m.transformVect(q);
    EXPECT_FLOAT_EQ(p.X, q.X) << "x as Irrlicht's own transform gives it";
    EXPECT_FLOAT_EQ(p.Y, q.Y) << "y as Irrlicht's own transform gives it";
    EXPECT_NEAR(p.X, 7.f, 1e-5f);
    EXPECT_NEAR(p.Y, 22.f, 1e-5f);
}

TEST(TextHelpers, EraseFastMovesTheLastElementIn)
{
    int cells[4] = {};
    core::array<int*> array;
    for (int& cell : cells)
        array.push_back(&cell);
    eraseFast(array, 0);
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array[0], &cells[3]) << "the last element takes the erased place";
    EXPECT_EQ(array[1], &cells[1]);
    EXPECT_EQ(array.binary_search(&cells[3]), 2) << "the array is marked unsorted, so a search sorts it first";

    LogCapture capture;
    eraseFast(array, 3);
    EXPECT_EQ(array.size(), 3u) << "an index past the end erases nothing";
    EXPECT_TRUE(capture.contains("ERR: eraseFast: index 3 is outside an array of 3 elements"));
}

TEST(TextHelpers, RotateByDegreesUsesWholeDegreeSines)
{
    const struct {
        s32 degrees;
        f32 x;
        f32 y;
    } cases[] = {
        {0, 1, 0}, {90, 0, 1}, {-90, 0, -1}, {450, 0, 1}, {180, -1, 0}, {-270, 0, 1}, {720, 1, 0},
        {30, 0.8660254f, 0.5f}, {INT_MAX, -0.6018150f, 0.7986355f}, {INT_MIN, -0.6156615f, -0.7880108f},
    };
    for (const auto& c : cases) {
        core::vector2df v(1, 0);
        rotateByDegrees(v, c.degrees);
        EXPECT_FLOAT_EQ(v.X, c.x) << "x of (1, 0) turned by " << c.degrees;
        EXPECT_FLOAT_EQ(v.Y, c.y) << "y of (1, 0) turned by " << c.degrees;
    }
    core::vector2df v(0, 2);
    rotateByDegrees(v, 90);
    EXPECT_FLOAT_EQ(v.X, -2.f) << "(0, 2) turned by 90 is (-2, 0)";
    EXPECT_FLOAT_EQ(v.Y, 0.f);
}
