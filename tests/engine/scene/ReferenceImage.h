/*
 * Compares the corner of a screenshot with a stored picture pixel by pixel and returns a gtest
 * result that explains a failure. A picture that is absent or of the wrong size skips the
 * comparison and goes on to the failure path, where the compared part of the screenshot is written
 * out before the message is chosen.
 */
#pragma once
// Screenshots compared with committed reference pictures (PNG files in
// tests/data/scene, or another folder of tests/data). A mismatch, or a
// missing reference, writes the screenshot beside the test program as
// <name>.actual.png for a look.

#include "engine/core/FileObjects.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageLoaderRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace enginetest {

// The top-left width x height pixels of shot agree with the reference
// picture: at most maxOff pixels differ by more than tolerance in a colour
// channel.
inline testing::AssertionResult matchesReference(engine::IImage* shot, engine::u32 width, engine::u32 height,
                                                 const std::string& name, engine::s32 tolerance = 10,
                                                 engine::u32 maxOff = 0, const std::string& folder = "scene")
{
    using namespace engine;
    // Checked before any pixel is read. A larger screenshot is accepted, and what lies beyond
    // width and height is ignored.
    if (!shot || shot->getDimension().Width < width || shot->getDimension().Height < height)
        return testing::AssertionFailure() << "no screenshot of " << width << " x " << height;
    const std::string reference = std::string(ENGINE_TEST_DATA_DIR) + "/" + folder + "/" + name + ".png";
    RefPtr<CImage> expected;
    if (RefPtr<engine::ReadFile> file{openReadFile(core::stringw(reference.c_str()))})
        expected.reset(getImageLoaderRegistry()->loadImage(file.get(), ContentId()));

    u32 off = 0;
    std::string first;
    // False for a missing picture too, which keeps the loops below from reading through a null
    // pointer.
    const bool sized = expected && expected->getDimension() == core::dimension2d<u32>(width, height);
    for (u32 y = 0; sized && y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            const video::SColor a = shot->getPixel(x, y);
            const video::SColor e = expected->getPixel(x, y);
            const s32 d[3] = {s32(a.getRed()) - s32(e.getRed()), s32(a.getGreen()) - s32(e.getGreen()),
                              s32(a.getBlue()) - s32(e.getBlue())};
            // A difference equal to the tolerance still passes: with 10, a red of 110 matches 100
            // and 111 does not. Alpha is not compared.
            if (std::abs(d[0]) <= tolerance && std::abs(d[1]) <= tolerance && std::abs(d[2]) <= tolerance)
                continue;
            // The count goes up for each differing pixel, but only the first in row order is
            // described. The longest text has 67 characters, so it fits the buffer.
            if (off++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%u, %u): %06X where %06X was expected", x, y,
                              a.color & 0xFFFFFFu, e.color & 0xFFFFFFu);
                first = text;
            }
        }
    }
    if (sized && off <= maxOff)
        return testing::AssertionSuccess();

    // Copies only the compared area, so the written picture has the size a reference must have.
    RefPtr<CImage> actual(new CImage(ContentId(), ECF_R8G8B8, core::dimension2d<u32>(width, height)));
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x)
            actual->setPixel(x, y, shot->getPixel(x, y));
    const std::string written = name + ".actual.png";
    if (RefPtr<engine::WriteFile> out{openWriteFile(core::stringw(written.c_str()), false)})
        getImageLoaderRegistry()->writeImage(actual.get(), out.get(), nullptr);
    // The missing picture is reported first, because sized is false in that case as well and would
    // give the wrong reason.
    if (!expected)
        return testing::AssertionFailure() << "no reference picture " << reference << "; the screenshot is "
                                           << written;
    if (!sized)
        return testing::AssertionFailure() << "the reference " << reference << " is not " << width << " x "
                                           << height;
    return testing::AssertionFailure() << off << " pixels differ from " << reference << " (" << first
                                       << "); the screenshot is " << written;
}

} // namespace enginetest
