// The software blitter
//   the job and pixel helpers
//   blit functions: copies, alpha blends, fills
//   the blit table
//   blit: clipping and dispatch

#include "engine/resources/Blitter.h"

#include "engine/resources/ColorConverter.h"
#include "engine/video/IImage.h"

#include <cstring>

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// the job and pixel helpers

// One rectangle to process: width x height pixels, rows pitch bytes apart.
// Without a source image, source is null and sourcePitch is the width in
// target bytes.
struct BlitJob {
    u32 width = 0;
    u32 height = 0;
    // An A8R8G8B8 word whatever the target's format; the 16-bit functions convert it themselves.
    u32 colour = 0;
    const u8* source = nullptr;
    size_t sourcePitch = 0;
    u8* target = nullptr;
    // Rows are stepped by this and not by the width, so a job can cover part of a wider image.
    size_t targetPitch = 0;
    u32 bytesPerPixel = 0; // of the target
};

using BlitFunction = void (*)(const BlitJob&);

// floor(v / 2^n) for either sign, so that blends darken and brighten alike.
inline s32 shiftDown(s32 v, u32 n) { return v >= 0 ? (v >> n) : -((-v + (s32(1) << n) - 1) >> n); }

// t + ((s - t) x k >> shift) on one channel.
inline u32 blendChannel(u32 t, u32 s, u32 k, u32 shift)
{
    // The difference can be negative, hence the signed arithmetic. From 200 towards 100 with k 128
    // and shift 8, -12800 becomes -50 and the result is 150. Rounding is downwards: at the same k
    // a difference of -1 gives -1, and +1 gives 0.
    return u32(s32(t) + shiftDown((s32(s) - s32(t)) * s32(k), shift));
}

// Blends the colour channels of two A8R8G8B8 words by k / 256; alpha 0.
inline u32 blend32(u32 t, u32 s, u32 k)
{
    // k runs from 0 to 256, where 256 yields the source channel exactly. Each channel is taken out
    // and blended on its own, so no borrow can reach its neighbour.
    const u32 r = blendChannel((t >> 16) & 0xFF, (s >> 16) & 0xFF, k, 8) & 0xFF;
    const u32 g = blendChannel((t >> 8) & 0xFF, (s >> 8) & 0xFF, k, 8) & 0xFF;
    const u32 b = blendChannel(t & 0xFF, s & 0xFF, k, 8) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

// Source colour over target where the source's alpha bit is set; otherwise
// the target's colour with the source's (clear) alpha bit.
inline u16 maskBlend16(u16 t, u16 s)
{
    // A set alpha bit makes the mask 0x8000, a clear one 0x7FFF. Target 0x801F under source 0xFC00
    // becomes 0xFC00; under source 0x7C00 it becomes 0x001F, keeping its colour but losing its
    // alpha bit.
    const u16 mask = u16(((s >> 15) & 1) + 0x7FFF);
    return u16((t & mask) | (s & u16(~mask)));
}

// Walks source and target together and hands the operation a pointer to each pixel. The pixel
// sizes are template arguments, so the two formats may differ in width. The operation decides
// whether to write, which lets blends leave a pixel alone.
template <u32 InBytes, u32 OutBytes, class PixelOp>
void forEachPixel(const BlitJob& job, PixelOp op)
{
    const u8* inRow = job.source;
    u8* outRow = job.target;
    for (u32 y = 0; y < job.height; ++y) {
        const u8* in = inRow;
        u8* out = outRow;
        for (u32 x = 0; x < job.width; ++x) {
            op(in, out);
            in += InBytes;
            out += OutBytes;
        }
        // Rows advance from their own start, not from where the pixel loop stopped, which skips
        // the bytes outside the rectangle.
        inRow += job.sourcePitch;
        outRow += job.targetPitch;
    }
}

// ---------------------------------------------------------------------------
// blit functions: copies

void copyRows(const BlitJob& job)
{
    const size_t rowBytes = size_t(job.width) * job.bytesPerPixel;
    // Just when both pitches equal the row's bytes is the rectangle one unbroken block. A full
    // 64-pixel row of 4 bytes with a pitch of 256 qualifies; a 32-pixel part of that image goes
    // row by row.
    if (job.sourcePitch == rowBytes && job.targetPitch == rowBytes) {
        std::memmove(job.target, job.source, rowBytes * job.height);
        return;
    }
    for (u32 y = 0; y < job.height; ++y)
        std::memmove(job.target + y * job.targetPitch, job.source + y * job.sourcePitch, rowBytes);
}

void copy_A8R8G8B8_to_A1R5G5B5(const BlitJob& job)
{
    forEachPixel<4, 2>(job, [](const u8* in, u8* out) {
        writePixel16(out, ColorConverter::A8R8G8B8toA1R5G5B5(readPixel32(in)));
    });
}

void copy_R8G8B8_to_A1R5G5B5(const BlitJob& job)
{
    // A 3-byte pixel fits no integer type of its own, so the converter takes the pointer instead
    // of a value.
    forEachPixel<3, 2>(job, [](const u8* in, u8* out) { writePixel16(out, ColorConverter::R8G8B8toA1R5G5B5(in)); });
}

void copy_R5G6B5_to_A1R5G5B5(const BlitJob& job)
{
    forEachPixel<2, 2>(job, [](const u8* in, u8* out) {
        writePixel16(out, ColorConverter::R5G6B5toA1R5G5B5(readPixel16(in)));
    });
}

void copy_R8G8B8_to_R5G6B5(const BlitJob& job)
{
    forEachPixel<3, 2>(job, [](const u8* in, u8* out) { writePixel16(out, ColorConverter::R8G8B8toR5G6B5(in)); });
}

void copy_A8R8G8B8_to_A4R4G4B4(const BlitJob& job)
{
    forEachPixel<4, 2>(job, [](const u8* in, u8* out) {
        writePixel16(out, ColorConverter::A8R8G8B8toA4R4G4B4(readPixel32(in)));
    });
}

void copy_A1R5G5B5_to_A8R8G8B8(const BlitJob& job)
{
    forEachPixel<2, 4>(job, [](const u8* in, u8* out) {
        writePixel32(out, ColorConverter::A1R5G5B5toA8R8G8B8(readPixel16(in)));
    });
}

void copy_A4R4G4B4_to_A8R8G8B8(const BlitJob& job)
{
    forEachPixel<2, 4>(job, [](const u8* in, u8* out) {
        writePixel32(out, ColorConverter::A4R4G4B4toA8R8G8B8(readPixel16(in)));
    });
}

void copy_R8G8B8_to_A8R8G8B8(const BlitJob& job)
{
    forEachPixel<3, 4>(job, [](const u8* in, u8* out) { writePixel32(out, ColorConverter::R8G8B8toA8R8G8B8(in)); });
}

// Unlike the row converter, this widens the 5-bit channels with their top bits repeated.
void copy_A1R5G5B5_to_R8G8B8(const BlitJob& job)
{
    forEachPixel<2, 3>(job, [](const u8* in, u8* out) {
        // The channels are taken from bits 10, 5 and 0 and stored as red, green, blue in memory
        // order; the alpha bit has no place in the target.
        const u16 c = readPixel16(in);
        out[0] = u8(ColorConverter::expand5((c >> 10) & 0x1F));
        out[1] = u8(ColorConverter::expand5((c >> 5) & 0x1F));
        out[2] = u8(ColorConverter::expand5(c & 0x1F));
    });
}

void copy_A8R8G8B8_to_R8G8B8(const BlitJob& job)
{
    forEachPixel<4, 3>(job, [](const u8* in, u8* out) { ColorConverter::A8R8G8B8toR8G8B8(readPixel32(in), out); });
}

// ---------------------------------------------------------------------------
// blit functions: alpha blends

void alphaBlend_A1R5G5B5(const BlitJob& job)
{
    forEachPixel<2, 2>(job, [](const u8* in, u8* out) {
        // The argument order matters: the second pixel supplies the alpha bit that chooses between
        // the two.
        writePixel16(out, maskBlend16(readPixel16(out), readPixel16(in)));
    });
}

void alphaBlend_A8R8G8B8(const BlitJob& job)
{
    forEachPixel<4, 4>(job, [](const u8* in, u8* out) {
        const u32 s = readPixel32(in);
        const u32 alpha = s >> 24;
        // The two ends of the range are handled apart. Alpha 0 leaves the target word untouched,
        // and 255 copies the source word together with its alpha, whereas the blend in between
        // leaves alpha 0.
        if (alpha == 0)
            return;
        if (alpha == 255) {
            writePixel32(out, s);
            return;
        }
        // Adding the top bit stretches the range towards 256, the divisor in blend32: 127 stays
        // 127, and 128 becomes 129.
        writePixel32(out, blend32(readPixel32(out), s, alpha + (alpha >> 7)));
    });
}

void alphaColorBlend_A1R5G5B5(const BlitJob& job)
{
    // The tint is converted once, before the loop, so that both factors below have 5 bits per
    // channel.
    const u16 tint = ColorConverter::A8R8G8B8toA1R5G5B5(job.colour);
    forEachPixel<2, 2>(job, [tint](const u8* in, u8* out) {
        const u16 s = readPixel16(in);
        // The product of two 5-bit values is divided by 32, so 31 x 31 gives 30 and 16 x 31 gives
        // 15.
        const u32 r = ((((s >> 10) & 0x1F) * ((tint >> 10) & 0x1F)) >> 5) << 10;
        const u32 g = ((((s >> 5) & 0x1F) * ((tint >> 5) & 0x1F)) >> 5) << 5;
        const u32 b = ((s & 0x1F) * (tint & 0x1F)) >> 5;
        // The alpha bit survives only when both the source and the tint have it; a tint without it
        // leaves the target's colours as they are.
        const u16 tinted = u16(r | g | b | (s & tint & 0x8000));
        writePixel16(out, maskBlend16(readPixel16(out), tinted));
    });
}

void alphaColorBlend_A8R8G8B8(const BlitJob& job)
{
    const u32 tint = job.colour;
    forEachPixel<4, 4>(job, [tint](const u8* in, u8* out) {
        const u32 s = readPixel32(in);
        // Both alphas scale the blend. Two of 255 give 254, which the last step raises to 255, so
        // the target keeps a small share even then. Small products vanish: 1 x 255 gives 0 and the
        // pixel is skipped.
        const u32 f = ((s >> 24) * (tint >> 24)) >> 8;
        if (f == 0)
            return;
        // The colour is tinted before it is blended. Dividing by 256 turns 255 x 255 into 254.
        const u32 r = ((((s >> 16) & 0xFF) * ((tint >> 16) & 0xFF)) >> 8) << 16;
        const u32 g = ((((s >> 8) & 0xFF) * ((tint >> 8) & 0xFF)) >> 8) << 8;
        const u32 b = ((s & 0xFF) * (tint & 0xFF)) >> 8;
        writePixel32(out, blend32(readPixel32(out), r | g | b, f + (f >> 7)));
    });
}

// ---------------------------------------------------------------------------
// blit functions: fills

void fill_A1R5G5B5(const BlitJob& job)
{
    // One conversion serves the whole rectangle; the source is not read.
    const u16 c = ColorConverter::A8R8G8B8toA1R5G5B5(job.colour);
    for (u32 y = 0; y < job.height; ++y) {
        u8* out = job.target + y * job.targetPitch;
        for (u32 x = 0; x < job.width; ++x, out += 2)
            writePixel16(out, c);
    }
}

void fill_A8R8G8B8(const BlitJob& job)
{
    for (u32 y = 0; y < job.height; ++y) {
        u8* out = job.target + y * job.targetPitch;
        // The colour is stored whole, alpha included, without blending.
        for (u32 x = 0; x < job.width; ++x, out += 4)
            writePixel32(out, job.colour);
    }
}

void colorAlpha_A1R5G5B5(const BlitJob& job)
{
    const u32 alpha = job.colour >> 24;
    // Brings the alpha to the range 0 to 32, matching the shift of 5 used with 5-bit channels: 255
    // becomes 256 and then 32, and 128 becomes 129 and then 16.
    const u32 k = (alpha + (alpha >> 7)) >> 3;
    const u16 c = ColorConverter::A8R8G8B8toA1R5G5B5(job.colour);
    const u32 cr = (c >> 10) & 0x1F, cg = (c >> 5) & 0x1F, cb = c & 0x1F;
    for (u32 y = 0; y < job.height; ++y) {
        u8* out = job.target + y * job.targetPitch;
        for (u32 x = 0; x < job.width; ++x, out += 2) {
            const u16 t = readPixel16(out);
            // With k 16, a channel going from 0 to 31 gets 496 / 32, which is 15.
            const u32 r = blendChannel((t >> 10) & 0x1F, cr, k, 5) & 0x1F;
            const u32 g = blendChannel((t >> 5) & 0x1F, cg, k, 5) & 0x1F;
            const u32 b = blendChannel(t & 0x1F, cb, k, 5) & 0x1F;
            // The alpha bit is left clear, whatever the target had.
            writePixel16(out, u16((r << 10) | (g << 5) | b));
        }
    }
}

void colorAlpha_A8R8G8B8(const BlitJob& job)
{
    const u32 alpha = job.colour >> 24;
    // Alpha 255 gives 256, so the colour channels are replaced exactly; alpha 0 keeps them. In
    // both cases blend32 leaves the target's alpha byte 0.
    const u32 k = alpha + (alpha >> 7);
    for (u32 y = 0; y < job.height; ++y) {
        u8* out = job.target + y * job.targetPitch;
        for (u32 x = 0; x < job.width; ++x, out += 4)
            writePixel32(out, blend32(readPixel32(out), job.colour, k));
    }
}

// ---------------------------------------------------------------------------
// the blit table

constexpr s32 AnyFormat = -1;
// Kept apart from -1, which blit also passes as the format of an absent image.
constexpr s32 SameFormat = -2;

struct BlitTableRow {
    s32 operation;
    s32 targetFormat;
    s32 sourceFormat;
    BlitFunction function;
};

// Searched in order; the first matching row wins.
const BlitTableRow blitTable[] = {
    {EBO_TEXTURE, SameFormat, SameFormat, copyRows},
    {EBO_TEXTURE, ECF_A1R5G5B5, ECF_A8R8G8B8, copy_A8R8G8B8_to_A1R5G5B5},
    {EBO_TEXTURE, ECF_A1R5G5B5, ECF_R8G8B8, copy_R8G8B8_to_A1R5G5B5},
    {EBO_TEXTURE, ECF_A1R5G5B5, ECF_R5G6B5, copy_R5G6B5_to_A1R5G5B5},
    {EBO_TEXTURE, ECF_R5G6B5, ECF_R8G8B8, copy_R8G8B8_to_R5G6B5},
    {EBO_TEXTURE, ECF_A4R4G4B4, ECF_A8R8G8B8, copy_A8R8G8B8_to_A4R4G4B4},
    {EBO_TEXTURE, ECF_A8R8G8B8, ECF_A1R5G5B5, copy_A1R5G5B5_to_A8R8G8B8},
    {EBO_TEXTURE, ECF_A8R8G8B8, ECF_A4R4G4B4, copy_A4R4G4B4_to_A8R8G8B8},
    {EBO_TEXTURE, ECF_A8R8G8B8, ECF_R8G8B8, copy_R8G8B8_to_A8R8G8B8},
    {EBO_TEXTURE, ECF_R8G8B8, ECF_A1R5G5B5, copy_A1R5G5B5_to_R8G8B8},
    {EBO_TEXTURE, ECF_R8G8B8, ECF_A8R8G8B8, copy_A8R8G8B8_to_R8G8B8},
    {EBO_TEXTURE_ALPHA_BLEND, ECF_A1R5G5B5, ECF_A1R5G5B5, alphaBlend_A1R5G5B5},
    {EBO_TEXTURE_ALPHA_BLEND, ECF_A8R8G8B8, ECF_A8R8G8B8, alphaBlend_A8R8G8B8},
    {EBO_TEXTURE_ALPHA_COLOR_BLEND, ECF_A1R5G5B5, ECF_A1R5G5B5, alphaColorBlend_A1R5G5B5},
    {EBO_TEXTURE_ALPHA_COLOR_BLEND, ECF_A8R8G8B8, ECF_A8R8G8B8, alphaColorBlend_A8R8G8B8},
    {EBO_COLOR, ECF_A1R5G5B5, AnyFormat, fill_A1R5G5B5},
    {EBO_COLOR, ECF_A8R8G8B8, AnyFormat, fill_A8R8G8B8},
    {EBO_COLOR_ALPHA, ECF_A1R5G5B5, AnyFormat, colorAlpha_A1R5G5B5},
    {EBO_COLOR_ALPHA, ECF_A8R8G8B8, AnyFormat, colorAlpha_A8R8G8B8},
};

// Picks the function for an operation and a pair of formats, or null when no row fits, which blit
// treats as nothing to draw.
BlitFunction findBlitFunction(s32 operation, s32 targetFormat, s32 sourceFormat)
{
    for (const BlitTableRow& row : blitTable) {
        if (row.operation != operation)
            continue;
        const bool targetMatches = row.targetFormat == AnyFormat || row.targetFormat == targetFormat;
        const bool sourceMatches = row.sourceFormat == AnyFormat || row.sourceFormat == sourceFormat;
        // A same-format row fails the two plain comparisons, as its marker is no image's format;
        // this test alone decides it. Two absent images also count as equal here, and blit's check
        // of the target stops that case.
        const bool sameMatches = row.targetFormat == SameFormat && targetFormat == sourceFormat;
        if ((targetMatches && sourceMatches) || sameMatches)
            return row.function;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// blit: clipping and dispatch

// Rectangles in 64 bits, so that positions near the s32 limits cannot overflow.
struct Box {
    // The lower right corner is exclusive: a box from 0 to 4 is 4 pixels wide.
    s64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Inverted boxes count as empty too, which intersect depends on.
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
};

Box toBox(const core::rect<s32>& r)
{
    return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}

Box imageBox(const IImage& image)
{
    return {0, 0, s64(image.getDimension().Width), s64(image.getDimension().Height)};
}

Box intersect(const Box& a, const Box& b)
{
    // Boxes that do not meet come out inverted: 0 to 10 and 20 to 30 give 20 to 10. Callers
    // therefore test isEmpty before using a size.
    return {core::max_(a.x0, b.x0), core::max_(a.y0, b.y0), core::min_(a.x1, b.x1), core::min_(a.y1, b.y1)};
}

} // namespace

// Draws or fills one rectangle. It chooses a function by operation and formats, clips in 64 bits,
// and packs addresses and pitches into a job. The result is 1 when the function ran, and 0 when
// nothing fits, nothing is visible or an image has no pixels.
s32 blit(s32 operation, IImage* target, const core::rect<s32>* targetClip, const core::vector2d<s32>* targetPosition,
         const IImage* source, const core::rect<s32>* sourceClip, u32 colour)
{
    const s32 targetFormat = target ? target->getColorFormat() : -1;
    const s32 sourceFormat = source ? source->getColorFormat() : -1;
    const BlitFunction function = findBlitFunction(operation, targetFormat, sourceFormat);
    // The pixel functions do no checks of their own, so the conditions they need are settled here
    // and below.
    if (!function || !target || !target->getData())
        return 0;

    // A given clip is cut to its own image; without a source the source clip
    // only gives the size of a fill.
    Box sourceBox;
    if (sourceClip) {
        sourceBox = toBox(*sourceClip);
        if (source)
            sourceBox = intersect(sourceBox, imageBox(*source));
    } else if (source) {
        sourceBox = imageBox(*source);
    }
    // A fill given neither a source nor a source clip has no size and ends here.
    if (sourceBox.isEmpty())
        return 0;
    if (source && !source->getData())
        return 0;

    // Starting from the image's own box keeps a clip that reaches outside it from leading to
    // writes beyond the pixels.
    Box targetBox = imageBox(*target);
    if (targetClip)
        targetBox = intersect(targetBox, toBox(*targetClip));

    // The position is where the top left of the cut source box lands; without one it is the
    // target's origin.
    const s64 x = targetPosition ? targetPosition->X : 0;
    const s64 y = targetPosition ? targetPosition->Y : 0;
    const Box drawn = intersect({x, y, x + (sourceBox.x1 - sourceBox.x0), y + (sourceBox.y1 - sourceBox.y0)},
                                targetBox);
    if (drawn.isEmpty())
        return 0;

    // The source moves by as much as the destination was cut at its top left.
    const s64 sourceX = sourceBox.x0 + (drawn.x0 - x);
    // With the source box starting at 5 and a position of -10, the drawn part starts at 0 and
    // reading starts at 5 + 10 = 15.
    const s64 sourceY = sourceBox.y0 + (drawn.y0 - y);

    BlitJob job;
    // The drawn box is not empty and lies within the target image, so the narrowing to u32 loses
    // nothing.
    job.width = u32(drawn.x1 - drawn.x0);
    job.height = u32(drawn.y1 - drawn.y0);
    job.colour = colour;
    job.bytesPerPixel = target->getBytesPerPixel();
    job.targetPitch = target->getPitch();
    // Address of the first pixel. The casts come before the products, so the offset is computed in
    // size_t.
    job.target = target->getData() + size_t(drawn.y0) * job.targetPitch + size_t(drawn.x0) * job.bytesPerPixel;
    // The source offset uses the source's own pitch and pixel size, as a converting copy reads
    // pixels of another width than it writes.
    if (source) {
        job.sourcePitch = source->getPitch();
        job.source =
            source->getData() + size_t(sourceY) * job.sourcePitch + size_t(sourceX) * source->getBytesPerPixel();
    } else {
        // Keeps the job consistent for fills, which work from the target fields and the colour.
        job.sourcePitch = size_t(job.width) * job.bytesPerPixel;
    }
    function(job);
    return 1;
}

} // namespace engine
