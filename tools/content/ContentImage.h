#pragma once
// RGBA pictures for the content tools: 8 bits per channel, straight
// (not premultiplied) alpha, rows top to bottom, read from and written to PNG
// files through libpng. The helpers do what packing pictures into textures
// needs: the box of the visible pixels, copying a part into a page with its
// edge pixels repeated outward, and spreading colours into transparent
// pixels so that filtered sampling at an edge does not pull in black.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel& other) const
    {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
};
static_assert(sizeof(Pixel) == 4, "pixels are handed to libpng as RGBA bytes");

// A rectangle in pixels: x, y of the top-left pixel, width and height.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    int right() const { return x + w; }
    int bottom() const { return y + h; }
};

class Image {
public:
    Image() = default;
    Image(int width, int height);

    int width() const { return w; }
    int height() const { return h; }
    bool empty() const { return w == 0 || h == 0; }

    Pixel& at(int x, int y) { return pixels[static_cast<size_t>(y) * w + x]; }
    const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y) * w + x]; }
    const std::vector<Pixel>& data() const { return pixels; }

    // The smallest box holding every pixel whose alpha is not 0; a picture
    // without any gives the 1 x 1 box at its top-left corner, so that every
    // frame keeps a texture rectangle.
    Box visibleBox() const;

    // Copies the part `from` of source to (x, y) of this image; with
    // `extrude` > 0 the part's outer rows and columns are repeated that many
    // pixels further out on the sides listed (left, top, right, bottom).
    void blit(const Image& source, const Box& from, int x, int y, int extrude, const bool sides[4]);

    // Gives pixels with alpha 0 inside `area` the mean colour of their
    // coloured neighbours, `passes` rings deep; alpha stays 0.
    void bleedColour(const Box& area, int passes);

    // Sums the pixels of a box into a 64-bit hash, for finding equal frames.
    std::uint64_t hash(const Box& box) const;
    bool samePixels(const Box& box, const Image& other, const Box& otherBox) const;

private:
    int w = 0;
    int h = 0;
    std::vector<Pixel> pixels;
};

// PNG files. Both return false with a reason in `error`.
bool readPng(const std::string& path, Image& out, std::string& error);
bool writePng(const std::string& path, const Image& image, std::string& error);

// The smallest power of two that is at least `value` (1 for 0 and below).
int nextPowerOfTwo(int value);

} // namespace content
