#include "engine/core/TextHelpers.h"

#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"

#include <cmath>

namespace engine {

namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void appendTwoDigits(core::stringw& out, u32 value)
{
    out.append(static_cast<wchar_t>(L'0' + value / 10));
    out.append(static_cast<wchar_t>(L'0' + value % 10));
}

// sin of 0..359 whole degrees, each the float nearest the exact value: the
// quadrant is computed once and mirrored, so 0, 90, 180 and 270 are exact.
const f32* sineTable()
{
    static const struct Table {
        f32 values[360];
        Table()
        {
            const double radiansPerDegree = 3.14159265358979323846 / 180.0;
            for (int i = 0; i <= 90; ++i) {
                const f32 s = static_cast<f32>(std::sin(i * radiansPerDegree));
                values[i] = s;
                values[180 - i] = s;
            }
            for (int i = 1; i < 180; ++i)
                values[180 + i] = -values[i];
        }
    } table;
    return table.values;
}

} // namespace

void trim(core::stringc& text)
{
    const u32 length = text.size();
    const char* chars = text.c_str();
    u32 begin = 0;
    while (begin < length && isTrimmed(chars[begin]))
        ++begin;
    u32 end = length;
    while (end > begin && isTrimmed(chars[end - 1]))
        --end;
    if (begin == 0 && end == length)
        return;
    text = core::stringc(chars + begin, end - begin);
}

core::array<NameId> splitNameIds(const core::stringc& text, bool skipEmpty)
{
    core::array<NameId> result;
    const u32 length = text.size();
    u32 position = 0;
    for (;;) {
        const s32 separator = text.findNext(';', position);
        const u32 end = separator < 0 ? length : static_cast<u32>(separator);
        core::stringc part(text.c_str() + position, end - position);
        trim(part);
        if (!skipEmpty || !part.empty())
            result.push_back(NameId(part));
        if (separator < 0)
            break;
        position = end + 1;
    }
    return result;
}

core::stringw joinNameIds(const core::array<NameId>& names)
{
    core::stringw result;
    for (u32 i = 0; i < names.size(); ++i) {
        if (i > 0)
            result.append(L';');
        result.append(widen(names[i].getString()));
    }
    return result;
}

core::stringw formatTimeMinSec(u32 milliseconds)
{
    core::stringw result;
    appendTwoDigits(result, (milliseconds / 60000u) % 60u);
    result.append(L':');
    appendTwoDigits(result, (milliseconds / 1000u) % 60u);
    return result;
}

core::stringw formatNumberGrouped(s32 value, wchar_t delimiter)
{
    // The magnitude as u32, so that the most negative value has one too.
    u32 magnitude = value < 0 ? 0u - static_cast<u32>(value) : static_cast<u32>(value);
    wchar_t digits[10];
    u32 count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);

    core::stringw result;
    if (value < 0)
        result.append(L'-');
    for (u32 i = count; i > 0; --i) {
        result.append(digits[i - 1]);
        // i - 1 digits still follow: a delimiter goes before each group of three.
        if (delimiter != 0 && i > 1 && (i - 1) % 3 == 0)
            result.append(delimiter);
    }
    return result;
}

void eraseChars(core::stringw& text, u32 start, u32 count)
{
    const u32 length = text.size();
    if (start > length) {
        Logger::getLogger()->log("eraseChars: start " + core::stringc(start) + " is past the end of a text of " +
                                     core::stringc(length) + " characters",
                                 ELL_ERROR);
        return;
    }
    if (count > length - start)
        count = length - start;
    if (count == 0)
        return;
    core::stringw result(text.c_str(), start);
    result.append(core::stringw(text.c_str() + start + count, length - start - count));
    text = result;
}

core::stringc operator+(const char* prefix, const core::stringc& text)
{
    core::stringc result(prefix ? prefix : "");
    result.append(text);
    return result;
}

core::stringw operator+(const char* prefix, const core::stringw& text)
{
    core::stringw result = widen(prefix);
    result.append(text);
    return result;
}

void transformVect2d(const core::matrix4& matrix, core::vector2df& point)
{
    const f32 x = point.X;
    const f32 y = point.Y;
    point.X = x * matrix[0] + y * matrix[4] + matrix[12];
    point.Y = x * matrix[1] + y * matrix[5] + matrix[13];
}

void rotateByDegrees(core::vector2df& vector, s32 degrees)
{
    const f32* table = sineTable();
    s32 index = degrees % 360;
    if (index < 0)
        index += 360;
    const f32 s = table[index];
    const f32 c = table[(index + 90) % 360];
    const f32 x = vector.X;
    const f32 y = vector.Y;
    vector.X = x * c - y * s;
    vector.Y = y * c + x * s;
}

void reportEraseFastIndex(u32 index, u32 size)
{
    Logger::getLogger()->log("eraseFast: index " + core::stringc(index) + " is outside an array of " +
                                 core::stringc(size) + " elements",
                             ELL_ERROR);
}

} // namespace engine
