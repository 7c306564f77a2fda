#pragma once
// Helpers of the image tests: images made from literal bytes, and reading
// an image's bytes back.

#include "engine/resources/Image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace enginetest {

using Bytes = std::vector<engine::u8>;

// The bytes of a disk file; empty when it cannot be read.
inline Bytes readFileBytes(const std::string& path)
{
    Bytes bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        engine::u8 buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(f);
    }
    return bytes;
}

// Images only keep their content id; the tests pass the empty one.
inline const engine::ContentId& noId()
{
    static const engine::ContentId id;
    return id;
}

// An image with its own copy of the bytes (pitch x height of them).
inline engine::RefPtr<engine::CImage> makeImage(engine::s32 format, engine::u32 width, engine::u32 height,
                                                Bytes bytes)
{
    return engine::RefPtr<engine::CImage>(new engine::CImage(
        noId(), format, engine::core::dimension2d<engine::u32>(width, height), bytes.data(), false, true));
}

// An image of the size with every byte set to fillByte.
inline engine::RefPtr<engine::CImage> makeFilled(engine::s32 format, engine::u32 width, engine::u32 height,
                                                 engine::u8 fillByte)
{
    const engine::u32 bytes = width * height * (engine::getBitsPerPixelFromFormat(format) / 8);
    return makeImage(format, width, height, Bytes(bytes, fillByte));
}

inline Bytes bytesOf(const engine::CImage& image)
{
    const engine::u8* d = image.getData();
    return d ? Bytes(d, d + image.getImageDataSizeInBytes()) : Bytes();
}

// The bytes of one pixel.
inline Bytes pixelBytes(const engine::CImage& image, engine::u32 x, engine::u32 y)
{
    const engine::u8* p = image.getData() + y * image.getPitch() + x * image.getBytesPerPixel();
    return Bytes(p, p + image.getBytesPerPixel());
}

inline Bytes le16(engine::u16 v) { return {engine::u8(v), engine::u8(v >> 8)}; }
inline Bytes le32(engine::u32 v)
{
    return {engine::u8(v), engine::u8(v >> 8), engine::u8(v >> 16), engine::u8(v >> 24)};
}

} // namespace enginetest
