#include "engine/video/FpsCounter.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(FpsCounter, MeasuresEveryOneAndAHalfSeconds)
{
    FpsCounter counter;
    EXPECT_EQ(counter.getFPS(), 60) << "60 until the first measurement";

    counter.registerFrame(10000, 500);
    EXPECT_EQ(counter.getFPS(), 1) << "the first frame at a large time measures at once: 1 frame over 10 s";
    EXPECT_EQ(counter.getPrimitiveAverage(), 50u) << "500 primitives over 10 s";
    EXPECT_EQ(counter.getPrimitive(), 500u);

    counter.registerFrame(10500, 10);
    counter.registerFrame(11000, 20);
    EXPECT_EQ(counter.getFPS(), 1) << "less than 1.5 s since the measurement: unchanged";
    EXPECT_EQ(counter.getPrimitive(), 20u) << "the last frame's primitives";
    counter.registerFrame(11500, 30);
    EXPECT_EQ(counter.getFPS(), 2) << "3 frames over the following 1.5 s, rounded up";
    EXPECT_EQ(counter.getPrimitiveAverage(), 40u) << "60 primitives over 1.5 s";
    EXPECT_EQ(counter.getPrimitiveTotal(), 560u) << "the total counts every frame";
}

TEST(FpsCounter, KeepsTheStartValueWithinTheFirstInterval)
{
    FpsCounter counter;
    counter.registerFrame(1499, 7);
    EXPECT_EQ(counter.getFPS(), 60);
    EXPECT_EQ(counter.getPrimitiveAverage(), 0u);
    counter.registerFrame(1500, 7);
    EXPECT_EQ(counter.getFPS(), 2) << "2 frames over 1.5 s round up to 2";
}
