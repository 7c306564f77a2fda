#include "engine/video/DeviceCreationParameters.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace engine;

TEST(DeviceCreationParameters, CopyCarriesEverythingButTheVersion)
{
    int window = 0;
    DeviceCreationParameters p;
    EXPECT_EQ(p.width, 800);
    EXPECT_EQ(p.extraFlags[1], 1) << "the second extra flag starts set";
    p.driverType = EDT_OPENGL;
    p.width = 1024;
    p.height = 768;
    p.bits = 32;
    p.depthBits = 0;
    p.fullscreen = true;
    p.stencilBuffer = true;
    p.vsync = true;
    p.antiAlias = 4;
    p.useDesktopSizeInFullscreen = true;
    p.extraFlags[4] = 9;
    p.highPrecisionFpu = true;
    p.windowHandle = &window;
    p.audioDriverType = 1;
    p.audioThreaded = true;
    p.version = "1.0";

    const DeviceCreationParameters copy(p);
    DeviceCreationParameters assigned;
    assigned = p;
    const DeviceCreationParameters* results[] = {&copy, &assigned};
    for (const DeviceCreationParameters* c : results) {
        EXPECT_EQ(c->driverType, EDT_OPENGL);
        EXPECT_EQ(c->width, 1024);
        EXPECT_EQ(c->height, 768);
        EXPECT_EQ(c->bits, 32u);
        EXPECT_EQ(c->depthBits, 0);
        EXPECT_TRUE(c->fullscreen && c->stencilBuffer && c->vsync && c->useDesktopSizeInFullscreen);
        EXPECT_EQ(c->antiAlias, 4);
        EXPECT_EQ(c->extraFlags[4], 9);
        EXPECT_TRUE(c->highPrecisionFpu);
        EXPECT_EQ(c->windowHandle, &window);
        EXPECT_EQ(c->audioDriverType, 1u);
        EXPECT_TRUE(c->audioThreaded);
        EXPECT_STREQ(c->version, "0.9.5") << "the version stays the engine's";
    }
}
