/*
 * Supplies the pixel work behind atlas packing, and PNG reading and writing. A picture's visible
 * box is found first; hash and samePixels then compare such boxes to find duplicates. blit copies
 * a box onto a page, and bleedColour afterwards spreads its colours into the transparent pixels
 * around it. Boxes are half-open: right() and bottom() lie one past the last pixel.
 */
#include "tools/content/ContentImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace content {

// Negative sizes become 0. `pixels` is sized from w and h, so both must be declared before it in
// the class.
Image::Image(int width, int height)
    : w(std::max(width, 0)), h(std::max(height, 0)), pixels(static_cast<size_t>(w) * h)
{
}

Box Image::visibleBox() const
{
    // The limits start inside out, so the first visible pixel sets all four; `right` still at -1
    // means none was found.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (at(x, y).a == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // A fully transparent picture keeps one pixel, so it still has a box to place.
    if (right < 0)
        return Box{0, 0, std::min(w, 1), std::min(h, 1)};
    return Box{left, top, right - left + 1, bottom - top + 1};
}

void Image::blit(const Image& source, const Box& from, int x, int y, int extrude, const bool sides[4])
{
    const int left = sides[0] ? extrude : 0;
    const int top = sides[1] ? extrude : 0;
    const int right = sides[2] ? extrude : 0;
    const int bottom = sides[3] ? extrude : 0;
    for (int dy = -top; dy < from.h + bottom; ++dy) {
        const int ty = y + dy;
        if (ty < 0 || ty >= h)
            continue;
        // Clamping repeats the edge: for 20 rows with one extruded on each side, dy -1 and 0 both
        // read row 0, and dy 19 and 20 both read row 19.
        const int sy = from.y + std::clamp(dy, 0, from.h - 1);
        for (int dx = -left; dx < from.w + right; ++dx) {
            const int tx = x + dx;
            if (tx < 0 || tx >= w)
                continue;
            const int sx = from.x + std::clamp(dx, 0, from.w - 1);
            at(tx, ty) = source.at(sx, sy);
        }
    }
}

// Changes colours only and leaves alpha at 0, so the pixels stay invisible but filtering no longer
// mixes in a foreign colour. Each pass reaches one pixel further, diagonals included, and never
// leaves `area`, so neighbouring pieces are not touched.
void Image::bleedColour(const Box& area, int passes)
{
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.right(), w), y1 = std::min(area.bottom(), h);
    if (x0 >= x1 || y0 >= y1)
        return;
    // Pixels that carry a colour: the visible ones, then each ring bled.
    std::vector<std::uint8_t> coloured(static_cast<size_t>(x1 - x0) * (y1 - y0));
    auto known = [&](int x, int y) -> std::uint8_t& { return coloured[static_cast<size_t>(y - y0) * (x1 - x0) + (x - x0)]; };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            known(x, y) = at(x, y).a != 0;
    std::vector<std::pair<int, int>> ring;
    for (int pass = 0; pass < passes; ++pass) {
        ring.clear();
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (known(x, y))
                    continue;
                int r = 0, g = 0, b = 0, n = 0;
                for (int ny = std::max(y - 1, y0); ny <= std::min(y + 1, y1 - 1); ++ny) {
                    for (int nx = std::max(x - 1, x0); nx <= std::min(x + 1, x1 - 1); ++nx) {
                        if (!known(nx, ny))
                            continue;
                        const Pixel& p = at(nx, ny);
                        r += p.r;
                        g += p.g;
                        b += p.b;
                        ++n;
                    }
                }
                if (n == 0)
                    continue;
                Pixel& p = at(x, y);
                // The mean of the coloured neighbours, rounded down: reds of 255 and 0 give 127.
                p.r = static_cast<std::uint8_t>(r / n);
                p.g = static_cast<std::uint8_t>(g / n);
                p.b = static_cast<std::uint8_t>(b / n);
                ring.emplace_back(x, y);
            }
        }
        if (ring.empty())
            break;
        // Marked only after the whole scan. Marking at once would let a new pixel feed the next
        // one in the same pass and smear colours right and down.
        for (const auto& [x, y] : ring)
            known(x, y) = 1;
    }
}

std::uint64_t Image::hash(const Box& box) const
{
    // The box's size goes in, so 2 x 8 and 4 x 4 boxes of one colour start from different values.
    // Its position does not, so equal pixels at different places match. Different pixels can still
    // share a hash, so samePixels has to confirm.
    std::uint64_t value = 1469598103934665603ull ^ (static_cast<std::uint64_t>(box.w) << 32 | static_cast<std::uint32_t>(box.h));
    for (int y = box.y; y < box.bottom(); ++y) {
        for (int x = box.x; x < box.right(); ++x) {
            const Pixel& p = at(x, y);
            const std::uint32_t word = std::uint32_t(p.r) | std::uint32_t(p.g) << 8 | std::uint32_t(p.b) << 16 | std::uint32_t(p.a) << 24;
            value = (value ^ word) * 1099511628211ull;
        }
    }
    return value;
}

bool Image::samePixels(const Box& box, const Image& other, const Box& otherBox) const
{
    if (box.w != otherBox.w || box.h != otherBox.h)
        return false;
    for (int y = 0; y < box.h; ++y)
        for (int x = 0; x < box.w; ++x)
            if (!(at(box.x + x, box.y + y) == other.at(otherBox.x + x, otherBox.y + y)))
                return false;
    return true;
}

bool readPng(const std::string& path, Image& out, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    // Set between the two calls: the first fills in the file's own format, the second converts to
    // the one asked for here.
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    std::vector<Pixel> buffer(static_cast<size_t>(png.width) * png.height);
    // A row stride of 0 means rows without padding, which matches the buffer's layout.
    if (!png_image_finish_read(&png, nullptr, buffer.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.at(x, y) = buffer[static_cast<size_t>(y) * image.width() + x];
    // `out` is replaced only here, so a failed read leaves it as it was.
    out = std::move(image);
    return true;
}

bool writePng(const std::string& path, const Image& image, std::string& error)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width());
    png.height = static_cast<png_uint_32>(image.height());
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.data().data(), 0, nullptr)) {
        error = path + ": " + png.message;
        return false;
    }
    return true;
}

// A power of two is returned unchanged: 128 gives 128, 100 gives 128, and values of 1 or less give
// 1.
int nextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

} // namespace content
