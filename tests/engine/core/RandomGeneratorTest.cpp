#include "engine/core/RandomGenerator.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
const f32 kTwoToMinus32 = 1.0f / 4294967296.0f;
} // namespace

TEST(RandomGenerator, FreshGeneratorTempersSeededWordsThenTwistsIntoTheReferenceSequence)
{
    RefPtr<RandomGenerator> random(new RandomGenerator);
    // The first draws temper the words seeded from 5489 as they stand.
    const u32 firstDraws[] = {46662977u, 1228475205u, 930876788u};
    for (u32 expected : firstDraws)
        EXPECT_EQ(random->next(), expected) << "the first 624 draws temper the untwisted seed words";
    for (u32 i = 3; i < RandomGenerator::kStateSize; ++i)
        random->next();
    // The 625th draw twists; from there on it is the published MT19937 output for 5489.
    EXPECT_EQ(random->next(), 3499211612u) << "the first twisted draw is MT19937's first output for seed 5489";
    EXPECT_EQ(random->next(), 581869302u) << "the second twisted draw is MT19937's second output";
}

TEST(RandomGenerator, SeedRestartsTheTwisterAndOverwritesOnlyW)
{
    RandomGenerator random;
    random.next();
    random.seed(12345u);
    EXPECT_EQ(random.next(), 55453292u) << "seed restarts the twister at the seeded words";
    EXPECT_EQ(random.next(), 3319549465u);

    // z keeps its starting word, w becomes the seed.
    RandomGenerator reseeded;
    reseeded.seed(7u);
    EXPECT_EQ(reseeded.nextFast(), 766635056u) << "seed sets w to the seed and leaves z alone";
    EXPECT_EQ(reseeded.nextFast(), 1656614657u);

    // With w 0 the pair's low half stays 0 forever.
    RandomGenerator zeroed;
    zeroed.seed(0u);
    const u32 highHalves[] = {11696u, 8671u, 28221u};
    for (u32 expected : highHalves)
        EXPECT_EQ(zeroed.nextFast(), expected << 16) << "seed 0 leaves only z << 16";
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(zeroed.nextFast() & 0xFFFFu, 0u) << "w stays 0 once seeded with 0";
}

TEST(RandomGenerator, FastDrawsStartFromFixedWords)
{
    RandomGenerator random;
    const u32 expected[] = {1455559574u, 658525170u, 2199448833u};
    for (u32 value : expected)
        EXPECT_EQ(random.nextFast(), value) << "the multiply-with-carry pair starts from the same words in every run";
}

TEST(RandomGenerator, RandomIntCoversBoundsAndSkipsDrawingForTheFullRange)
{
    RandomGenerator random;
    RandomGenerator twin;

    // The full 32-bit range gives min and leaves the generator where it was.
    EXPECT_EQ(random.randomInt(0, -1), 0) << "min 0, max -1 wraps to a range of 0";
    EXPECT_EQ(random.randomInt(s32(0x80000000u), 0x7FFFFFFF), s32(0x80000000u)) << "the full signed range gives min";
    EXPECT_EQ(random.nextFast(), twin.nextFast()) << "a full-range randomInt does not draw";

    // min == max returns the value but still draws.
    EXPECT_EQ(random.randomInt(7, 7), 7);
    twin.nextFast();
    EXPECT_EQ(random.nextFast(), twin.nextFast()) << "a one-value randomInt draws once";

    // The value is min + draw modulo range, on unsigned numbers.
    struct Case {
        s32 min, max;
    };
    const Case cases[] = {{-5, 5}, {10, 12}, {-2000000000, 2000000000}, {-3, -1}};
    for (const Case& c : cases) {
        const u32 range = u32(c.max) - u32(c.min) + 1u;
        for (int i = 0; i < 200; ++i) {
            const s32 value = random.randomInt(c.min, c.max);
            ASSERT_EQ(value, s32(u32(c.min) + twin.nextFast() % range)) << "randomInt is min + draw % range";
            ASSERT_GE(value, c.min) << "randomInt stays at or above min";
            ASSERT_LE(value, c.max) << "randomInt stays at or below max";
        }
    }

    bool seen[11] = {};
    for (int i = 0; i < 2000; ++i)
        seen[random.randomInt(-5, 5) + 5] = true;
    for (bool s : seen)
        EXPECT_TRUE(s) << "every value from -5 to 5 comes up";
}

TEST(RandomGenerator, FloatDrawsScaleTheirGeneratorAndSkipEmptyRanges)
{
    RandomGenerator random;
    RandomGenerator twin;

    EXPECT_EQ(random.randomFloatRange(2.5f, 2.5f), 2.5f) << "an empty fast range returns a";
    EXPECT_EQ(random.nextFloatRange(-1.0f, -1.0f), -1.0f) << "an empty twister range returns a";
    EXPECT_EQ(random.nextFast(), twin.nextFast()) << "an empty fast range does not draw";
    EXPECT_EQ(random.next(), twin.next()) << "an empty twister range does not draw";

    for (int i = 0; i < 100; ++i) {
        const f32 unit = random.randomFloat();
        ASSERT_EQ(unit, f32(twin.nextFast()) * kTwoToMinus32) << "randomFloat is the fast draw over 2^32";
        ASSERT_GE(unit, 0.0f);
        ASSERT_LE(unit, 1.0f);

        const f32 fast = random.randomFloatRange(-3.0f, 5.0f);
        ASSERT_EQ(fast, -3.0f + 8.0f * (f32(twin.nextFast()) * kTwoToMinus32)) << "randomFloatRange is a + d x randomFloat";

        const f32 slow = random.nextFloatRange(10.0f, 20.0f);
        ASSERT_EQ(slow, 10.0f + 10.0f * (f32(twin.next()) * kTwoToMinus32)) << "nextFloatRange is a + d x next / 2^32";
        ASSERT_GE(slow, 10.0f);
        ASSERT_LE(slow, 20.0f);
    }
}
