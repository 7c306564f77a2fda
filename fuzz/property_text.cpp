// Feeds arbitrary text to every property value kind (8-bit and wide) and to
// the number readers and number-list readers. Checks that readers stop
// inside the text and that the exact kinds read back their own text form.

#include "engine/core/NumberParsing.h"
#include "engine/core/PropertyData.h"
#include "engine/core/PropertyDataFactory.h"

#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace engine;

namespace {

const wchar_t* const kTypeNames[] = {L"int",      L"bool",     L"float", L"color",  L"colorf",
                                     L"vector2d", L"vector3d", L"rect",  L"string", L"stringw",
                                     L"stringwArray", L"properties"};

template <class Char>
void checkWithin(const Char* begin, const Char* end, const Char* position)
{
    if (position < begin || position > end)
        __builtin_trap();
}

template <class Char>
void readNumbers(const Char* begin, const Char* end);

template <>
void readNumbers<char>(const char* begin, const char* end)
{
    const char* out = nullptr;
    strtoul16(begin, &out);
    checkWithin(begin, end, out);
    strtol10(begin, &out);
    checkWithin(begin, end, out);
    strtof10(begin, &out);
    checkWithin(begin, end, out);
    f32 value = 0.f;
    checkWithin(begin, end, fast_atof_move(begin, value));
    volatile f32 sink = parseVector2d(begin).X + parseVector3d(begin).Z;
    f32 four[4];
    parseFloats4(begin, four);
    sink = sink + four[3];
    (void)sink;
}

template <>
void readNumbers<wchar_t>(const wchar_t* begin, const wchar_t* end)
{
    const wchar_t* out = nullptr;
    strtoul16W(begin, &out);
    checkWithin(begin, end, out);
    strtol10W(begin, &out);
    checkWithin(begin, end, out);
    strtof10W(begin, &out);
    checkWithin(begin, end, out);
    f32 value = 0.f;
    checkWithin(begin, end, fast_atof_moveW(begin, value));
    volatile f32 sink = parseVector2dW(begin).X + parseVector3dW(begin).Z;
    f32 four[4];
    parseFloats4W(begin, four);
    sink = sink + four[3];
    (void)sink;
}

// Kinds whose text form is exact read it back to an equal value. A "string"
// read from wide text holds the low bytes of the characters, NUL bytes
// among them, which no text form carries.
void checkRoundTrip(const RefPtr<CPropertyData>& value, bool readFromWide)
{
    const u32 id = value->getTypeId();
    if (id != EPDT_INT && id != EPDT_BOOL && id != EPDT_COLOR && id != EPDT_STRING && id != EPDT_STRINGW)
        return;
    if (id == EPDT_STRING && readFromWide)
        return;
    RefPtr<CPropertyData> copy(getPropertyDataFactory().create(value->getTypeName()));
    // Wide text beyond Latin-1 has no exact 8-bit form.
    if (id != EPDT_STRINGW) {
        copy->fromString(value->toString());
        if (!copy->equals(*value))
            __builtin_trap();
    }
    copy->fromStringW(value->toStringW());
    if (!copy->equals(*value))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();

    // The bytes as 8-bit text, and pairs of bytes as wide characters (a NUL
    // ends either text, as it does in a string).
    std::vector<char> narrowText(data, data + size);
    narrowText.push_back('\0');
    std::vector<wchar_t> wideText;
    for (size_t i = 0; i + 1 < size; i += 2)
        wideText.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    wideText.push_back(L'\0');

    readNumbers<char>(narrowText.data(), narrowText.data() + narrowText.size() - 1);
    readNumbers<wchar_t>(wideText.data(), wideText.data() + wideText.size() - 1);

    const core::stringc text8(narrowText.data());
    const core::stringw text16(wideText.data());
    for (const wchar_t* typeName : kTypeNames) {
        RefPtr<CPropertyData> value(getPropertyDataFactory().create(typeName));
        if (!value)
            __builtin_trap();
        value->fromString(text8);
        checkRoundTrip(value, false);
        value->fromStringW(text16);
        checkRoundTrip(value, true);
    }
    return 0;
}
