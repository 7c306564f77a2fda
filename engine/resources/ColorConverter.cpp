#include "engine/resources/ColorConverter.h"

#include <cstring>

namespace engine {

namespace {

// One row loop per supported pair: read a pixel, convert, write it.
template <u32 InBytes, u32 OutBytes, class Convert>
void convertRow(const u8* in, s32 count, u8* out, Convert convert)
{
    for (s32 i = 0; i < count; ++i) {
        convert(in, out);
        in += InBytes;
        out += OutBytes;
    }
}

} // namespace

bool ColorConverter::canConvert(s32 sourceFormat, s32 targetFormat)
{
    if (!isValidColorFormat(sourceFormat) || !isValidColorFormat(targetFormat))
        return false;
    if (sourceFormat == targetFormat)
        return true;
    switch (sourceFormat) {
    case ECF_A1R5G5B5:
    case ECF_R5G6B5:
    case ECF_R8G8B8:
        return targetFormat != ECF_A4R4G4B4;
    case ECF_A8R8G8B8:
        return true;
    default: // A4R4G4B4 converts to nothing but itself
        return false;
    }
}

void ColorConverter::convertViaFormat(const void* source, s32 sourceFormat, s32 count, void* target,
                                      s32 targetFormat)
{
    if (!source || !target || count < 1 || !canConvert(sourceFormat, targetFormat))
        return;
    const u8* in = static_cast<const u8*>(source);
    u8* out = static_cast<u8*>(target);

    if (sourceFormat == targetFormat) {
        const size_t bytes = size_t(count) * (getBitsPerPixelFromFormat(sourceFormat) / 8);
        std::memmove(out, in, bytes);
        return;
    }

    switch (sourceFormat) {
    case ECF_A1R5G5B5:
        switch (targetFormat) {
        case ECF_R5G6B5:
            convertRow<2, 2>(in, count, out, [](const u8* i, u8* o) {
                writePixel16(o, A1R5G5B5toR5G6B5(readPixel16(i)));
            });
            break;
        case ECF_R8G8B8:
            convertRow<2, 3>(in, count, out, [](const u8* i, u8* o) { A1R5G5B5toR8G8B8(readPixel16(i), o); });
            break;
        case ECF_A8R8G8B8:
            convertRow<2, 4>(in, count, out, [](const u8* i, u8* o) {
                writePixel32(o, A1R5G5B5toA8R8G8B8(readPixel16(i)));
            });
            break;
        default:
            break;
        }
        break;
    case ECF_R5G6B5:
        switch (targetFormat) {
        case ECF_A1R5G5B5:
            convertRow<2, 2>(in, count, out, [](const u8* i, u8* o) {
                writePixel16(o, R5G6B5toA1R5G5B5(readPixel16(i)));
            });
            break;
        case ECF_R8G8B8:
            convertRow<2, 3>(in, count, out, [](const u8* i, u8* o) { R5G6B5toR8G8B8(readPixel16(i), o); });
            break;
        case ECF_A8R8G8B8:
            convertRow<2, 4>(in, count, out, [](const u8* i, u8* o) {
                writePixel32(o, R5G6B5toA8R8G8B8(readPixel16(i)));
            });
            break;
        default:
            break;
        }
        break;
    case ECF_R8G8B8:
        switch (targetFormat) {
        case ECF_A1R5G5B5:
            convertRow<3, 2>(in, count, out, [](const u8* i, u8* o) { writePixel16(o, R8G8B8toA1R5G5B5(i)); });
            break;
        case ECF_R5G6B5:
            convertRow<3, 2>(in, count, out, [](const u8* i, u8* o) { writePixel16(o, R8G8B8toR5G6B5(i)); });
            break;
        case ECF_A8R8G8B8:
            convertRow<3, 4>(in, count, out, [](const u8* i, u8* o) { writePixel32(o, R8G8B8toA8R8G8B8(i)); });
            break;
        default:
            break;
        }
        break;
    case ECF_A8R8G8B8:
        switch (targetFormat) {
        case ECF_A1R5G5B5:
            convertRow<4, 2>(in, count, out, [](const u8* i, u8* o) {
                writePixel16(o, A8R8G8B8toA1R5G5B5(readPixel32(i)));
            });
            break;
        case ECF_A4R4G4B4:
            convertRow<4, 2>(in, count, out, [](const u8* i, u8* o) {
                writePixel16(o, A8R8G8B8toA4R4G4B4(readPixel32(i)));
            });
            break;
        case ECF_R5G6B5:
            convertRow<4, 2>(in, count, out, [](const u8* i, u8* o) {
                writePixel16(o, A8R8G8B8toR5G6B5(readPixel32(i)));
            });
            break;
        case ECF_R8G8B8:
            convertRow<4, 3>(in, count, out, [](const u8* i, u8* o) { A8R8G8B8toR8G8B8(readPixel32(i), o); });
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

} // namespace engine
