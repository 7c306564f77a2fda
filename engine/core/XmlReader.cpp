// XmlReader. Sections:
//   1. character helpers, number reading, the entity list
//   2. loading and decoding the file
//   3. parsing nodes
//   4. entity replacement
//   5. node and attribute queries

#include "engine/core/XmlReader.h"

#include "engine/core/IReadFile.h"
#include "engine/core/Logger.h"
#include "engine/core/NameId.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace engine {

// ---------------------------------------------------------------------------
// 1. Character helpers, number reading, the entity list

namespace {

constexpr bool kWide16 = sizeof(wchar_t) == 2;
constexpr u32 kReplacementCharacter = 0xFFFD;
// The first read of a file allocates at most this much; larger files grow
// the buffer as their bytes actually arrive, so a size that lies costs no
// more memory than the data behind it.
constexpr u32 kFirstReadLimit = 64u << 20;

// Stores one code point: a surrogate pair where wchar_t has 16 bits and the
// code point lies above U+FFFF.
inline wchar_t* putCodePoint(wchar_t* out, u32 c)
{
    if (kWide16 && c >= 0x10000) {
        c -= 0x10000;
        *out++ = static_cast<wchar_t>(0xD800 + (c >> 10));
        *out++ = static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        *out++ = static_cast<wchar_t>(c);
    }
    return out;
}

f32 readFloat(const core::stringw& text)
{
    f32 value = 0.f;
    fast_atof_moveW(text.c_str(), value);
    return value;
}

// Truncates toward zero; NaN gives 0 and values beyond the s32 range its
// limits.
s32 truncateToS32(f32 value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.f)
        return INT_MAX;
    if (value <= -2147483648.f)
        return INT_MIN;
    return static_cast<s32>(value);
}

core::array<core::stringw>& entityList()
{
    static core::array<core::stringw> list = [] {
        core::array<core::stringw> entries;
        entries.push_back(core::stringw(L"&amp;"));
        entries.push_back(core::stringw(L"<lt;"));
        entries.push_back(core::stringw(L">gt;"));
        entries.push_back(core::stringw(L"\"quot;"));
        entries.push_back(core::stringw(L"'apos;"));
        entries.push_back(core::stringw(L"\r#xD;"));
        entries.push_back(core::stringw(L"\n#xA;"));
        return entries;
    }();
    return list;
}

} // namespace

// ---------------------------------------------------------------------------
// 2. Loading and decoding the file

namespace {

// Storage for byteCount bytes and 4 zero bytes after them.
std::unique_ptr<char16_t[]> newStorage(u32 byteCount)
{
    const size_t units = (static_cast<size_t>(byteCount) + 5) / 2;
    return std::unique_ptr<char16_t[]>(new char16_t[units]);
}

bool hostIsLittleEndian()
{
    const u16 one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Checks UTF-8 text up to its first NUL: returns the length in bytes and
// whether the text is valid and pure ASCII.
size_t checkUtf8(const unsigned char* s, size_t size, bool& valid, bool& ascii)
{
    valid = true;
    ascii = true;
    const unsigned long long high = 0x8080808080808080ull;
    const unsigned long long ones = 0x0101010101010101ull;
    size_t i = 0;
    while (i < size) {
        while (size - i >= 8) {
            unsigned long long w;
            std::memcpy(&w, s + i, 8);
            if ((w & high) || ((w - ones) & ~w & high))
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const u32 lead = s[i];
        if (lead < 0x80) {
            if (lead == 0)
                break;
            ++i;
            continue;
        }
        ascii = false;
        const Utf8Sequence sequence = decodeUtf8Sequence(s + i, size - i);
        if (!sequence.valid) {
            valid = false;
            return 0;
        }
        i += sequence.length;
    }
    return i;
}

// Decodes UTF-8 up to its first NUL into out (room for size + 1 units),
// replacing every undecodable sequence with U+FFFD; returns the end.
wchar_t* decodeDamagedUtf8(const unsigned char* s, size_t size, wchar_t* out)
{
    const unsigned char* const e = s + size;
    while (s < e) {
        const u32 lead = *s;
        if (lead < 0x80) {
            if (lead == 0)
                break;
            *out++ = static_cast<wchar_t>(lead);
            ++s;
            continue;
        }
        const Utf8Sequence sequence = decodeUtf8Sequence(s, static_cast<size_t>(e - s));
        out = putCodePoint(out, sequence.codePoint);
        s += sequence.length;
    }
    return out;
}

} // namespace

XmlReader::XmlReader(IReadFile* file)
{
    entityList();
    if (!file) {
        logError("XML reader: no file to read");
        return;
    }
    fileName = file->getFileName();
    loadText(file);
}

XmlReader::~XmlReader() = default;

void XmlReader::loadText(IReadFile* file)
{
    const s32 size = file->getSize();
    if (size <= 0) {
        logProblem(size == 0 ? core::stringw(L"is empty") : core::stringw(L"has no readable size"), true);
        return;
    }
    const u32 wanted = static_cast<u32>(size);
    u32 capacity = wanted < kFirstReadLimit ? wanted : kFirstReadLimit;
    std::unique_ptr<char16_t[]> data = newStorage(capacity);
    u32 got = 0;
    while (got < wanted) {
        if (got == capacity) {
            const u32 grown = capacity > wanted / 2 ? wanted : capacity * 2;
            std::unique_ptr<char16_t[]> larger = newStorage(grown);
            std::memcpy(larger.get(), data.get(), got);
            data = std::move(larger);
            capacity = grown;
        }
        const u32 asked = capacity - got;
        const s32 n = file->read(reinterpret_cast<unsigned char*>(data.get()) + got, asked);
        if (n <= 0)
            break;
        got += static_cast<u32>(n) < asked ? static_cast<u32>(n) : asked;
    }
    if (got == 0) {
        logProblem(L"could not be read", true);
        return;
    }
    if (got < wanted) {
        core::stringw message(L"could be read only in part: ");
        message += got;
        message += L" of ";
        message += wanted;
        message += L" bytes";
        logProblem(message, true);
    }
    std::memset(reinterpret_cast<unsigned char*>(data.get()) + got, 0, 4);
    decode(std::move(data), got);
}

void XmlReader::decode(std::unique_ptr<char16_t[]> data, u32 size)
{
    unsigned char* const b = reinterpret_cast<unsigned char*>(data.get());
    bool cutAtNul = false;

    if (size >= 4 && ((b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) ||
                      (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0))) {
        // UTF-32: decoded in advance into wide characters.
        const bool bigEndian = b[0] == 0;
        const u32 count = (size - 4) / 4;
        if ((size - 4) % 4 != 0)
            logProblem(L"ends with an incomplete UTF-32 character, which is ignored", true);
        wide.reset(new wchar_t[static_cast<size_t>(count) * (kWide16 ? 2 : 1) + 1]);
        wchar_t* out = wide.get();
        bool damaged = false;
        const unsigned char* p = b + 4;
        for (u32 i = 0; i < count; ++i, p += 4) {
            const u32 c = bigEndian ? (u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | u32(p[3]))
                                    : (u32(p[3]) << 24 | u32(p[2]) << 16 | u32(p[1]) << 8 | u32(p[0]));
            if (c == 0) {
                cutAtNul = true;
                break;
            }
            if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
                damaged = true;
                *out++ = static_cast<wchar_t>(kReplacementCharacter);
            } else {
                out = putCodePoint(out, c);
            }
        }
        *out = 0;
        units = Units::Wide;
        textBegin = wide.get();
        textLength = static_cast<size_t>(out - wide.get());
        if (damaged)
            logProblem(L"holds characters that are not Unicode code points; they read as U+FFFD", true);
        reportNul(cutAtNul);
        return;
    }

    if (size >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        // UTF-16: used in place, in the machine's byte order.
        const bool bigEndian = b[0] == 0xFE;
        if ((size - 2) % 2 != 0)
            logProblem(L"has an odd number of bytes after its UTF-16 mark; the last byte is ignored", true);
        char16_t* const t = data.get() + 1;
        size_t count = (size - 2) / 2;
        const bool swap = bigEndian == hostIsLittleEndian();
        bool surrogates = false;
        for (size_t i = 0; i < count; ++i) {
            char16_t u = t[i];
            if (swap) {
                u = static_cast<char16_t>((u >> 8) | (u << 8));
                t[i] = u;
            }
            if (u == 0) {
                count = i;
                cutAtNul = true;
                break;
            }
            surrogates |= (u & 0xF800) == 0xD800;
        }
        t[count] = 0;
        storage = std::move(data);
        units = Units::Utf16;
        textBegin = t;
        textLength = count;
        hasSurrogates = surrogates;
        reportNul(cutAtNul);
        return;
    }

    if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        bool valid;
        bool ascii;
        const size_t length = checkUtf8(b + 3, size - 3, valid, ascii);
        if (valid) {
            // Valid UTF-8 is parsed as it is; markup characters are ASCII and
            // never part of a multi-byte sequence.
            b[3 + length] = 0;
            storage = std::move(data);
            units = Units::Utf8;
            textBegin = b + 3;
            textLength = length;
            asciiOnly = ascii;
            reportNul(length < size - 3);
            return;
        }
        wide.reset(new wchar_t[static_cast<size_t>(size - 3) + 1]);
        wchar_t* const end = decodeDamagedUtf8(b + 3, size - 3, wide.get());
        *end = 0;
        units = Units::Wide;
        textBegin = wide.get();
        textLength = static_cast<size_t>(end - wide.get());
        logProblem(L"holds byte sequences that are not UTF-8; they read as U+FFFD", true);
        reportNul(std::memchr(b + 3, 0, size - 3) != nullptr);
        return;
    }

    // No mark: 8-bit text, each byte the character of the same value.
    const void* nul = std::memchr(b, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - b) : size;
    storage = std::move(data);
    units = Units::Latin1;
    textBegin = b;
    textLength = length;
    reportNul(nul != nullptr);
}

void XmlReader::reportNul(bool cut)
{
    if (!cut)
        return;
    core::stringw message(L"holds a NUL character (line ");
    message += lineAt(textLength);
    message += L"); the text ends there";
    logProblem(message, true);
}

// ---------------------------------------------------------------------------
// 3. Parsing nodes

namespace {

// The kinds of units the parser works on. Each says how to decode a span
// into wide characters; the 16-bit and wide kinds also say whether a span
// can be copied unit for unit instead (byte spans are handled by the parser).
struct Latin1Units {
    using Unit = unsigned char;
    static void decode(std::vector<wchar_t>& out, const Unit* b, const Unit* e)
    {
        for (; b < e; ++b)
            out.push_back(static_cast<wchar_t>(*b));
    }
};

struct Utf8Units {
    using Unit = unsigned char;
    // The text was checked to be valid; spans end on ASCII characters.
    static void decode(std::vector<wchar_t>& out, const Unit* b, const Unit* e)
    {
        while (b < e) {
            const u32 lead = *b;
            u32 c;
            size_t extra;
            if (lead < 0x80) {
                c = lead;
                extra = 0;
            } else if (lead < 0xE0) {
                c = lead & 0x1F;
                extra = 1;
            } else if (lead < 0xF0) {
                c = lead & 0x0F;
                extra = 2;
            } else {
                c = lead & 0x07;
                extra = 3;
            }
            if (static_cast<size_t>(e - b) <= extra) {
                out.push_back(static_cast<wchar_t>(kReplacementCharacter));
                break;
            }
            for (size_t k = 1; k <= extra; ++k)
                c = (c << 6) | (b[k] & 0x3F);
            b += extra + 1;
            wchar_t units[2];
            const wchar_t* end = putCodePoint(units, c);
            out.insert(out.end(), static_cast<const wchar_t*>(units), end);
        }
    }
};

struct Utf16Units {
    using Unit = char16_t;
    static bool plain(const Unit* b, const Unit* e, bool, bool hasSurrogates)
    {
        if (kWide16 || !hasSurrogates)
            return true;
        for (; b < e; ++b) {
            if ((*b & 0xF800) == 0xD800)
                return false;
        }
        return true;
    }
    // Surrogate pairs become one code point where wchar_t has 32 bits;
    // unpaired surrogates are kept as they are.
    static void decode(std::vector<wchar_t>& out, const Unit* b, const Unit* e)
    {
        for (; b < e; ++b) {
            const u32 u = *b;
            if (!kWide16 && u >= 0xD800 && u < 0xDC00 && b + 1 < e && b[1] >= 0xDC00 && b[1] < 0xE000) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (u32(b[1]) - 0xDC00)));
                ++b;
            } else {
                out.push_back(static_cast<wchar_t>(u));
            }
        }
    }
};

struct WideUnits {
    using Unit = wchar_t;
    static bool plain(const Unit*, const Unit*, bool, bool) { return true; }
    static void decode(std::vector<wchar_t>& out, const Unit* b, const Unit* e) { out.insert(out.end(), b, e); }
};

template <class C>
inline bool isSpaceUnit(C c)
{
    return c == C(' ') || c == C('\t') || c == C('\n') || c == C('\r');
}

inline unsigned char* findUnit(unsigned char* b, unsigned char* e, char c)
{
    if (b >= e)
        return nullptr;
    return static_cast<unsigned char*>(std::memchr(b, c, static_cast<size_t>(e - b)));
}

inline wchar_t* findUnit(wchar_t* b, wchar_t* e, char c)
{
    if (b >= e)
        return nullptr;
    return const_cast<wchar_t*>(std::wmemchr(b, static_cast<wchar_t>(c), static_cast<size_t>(e - b)));
}

inline char16_t* findUnit(char16_t* b, char16_t* e, char c)
{
    for (; b < e; ++b) {
        if (*b == static_cast<char16_t>(c))
            return b;
    }
    return nullptr;
}

} // namespace

template <class Encoding>
struct XmlReader::Parser {
    using C = typename Encoding::Unit;

    static C* begin(XmlReader& r) { return static_cast<C*>(r.textBegin); }
    static C* end(XmlReader& r) { return static_cast<C*>(r.textBegin) + r.textLength; }

    static void moveTo(XmlReader& r, C* at) { r.position = static_cast<size_t>(at - begin(r)); }

    // Assigns [b, e) to out without entity replacement.
    static void assign(XmlReader& r, core::stringw& out, C* b, C* e)
    {
        if constexpr (sizeof(C) == 1) {
            // Bytes are widened into 16-bit units first: the string's copy of
            // a byte text would measure it with strlen, a call per span.
            const size_t length = static_cast<size_t>(e - b);
            if (r.spanUnits.size() <= length)
                r.spanUnits.resize(length + 1);
            char16_t* const units = r.spanUnits.data();
            unsigned high = 0;
            for (size_t i = 0; i < length; ++i) {
                high |= b[i];
                units[i] = b[i];
            }
            if (std::is_same<Encoding, Latin1Units>::value || r.asciiOnly || high < 0x80) {
                units[length] = 0;
                out = units;
                return;
            }
        } else if (Encoding::plain(b, e, r.asciiOnly, r.hasSurrogates)) {
            // The text holds no NUL before its end, so a NUL written over the
            // unit after the span lets the string copy it in one go.
            const C saved = *e;
            *e = 0;
            out = b;
            *e = saved;
            return;
        }
        r.scratch.clear();
        Encoding::decode(r.scratch, b, e);
        r.scratch.push_back(0);
        out = r.scratch.data();
    }

    // Assigns [b, e) to out with entity replacement.
    static void assignText(XmlReader& r, core::stringw& out, C* b, C* e)
    {
        if (!findUnit(b, e, '&')) {
            assign(r, out, b, e);
            return;
        }
        r.scratch.clear();
        Encoding::decode(r.scratch, b, e);
        r.scratch.push_back(0);
        r.replaceEntities(out, static_cast<size_t>(b - begin(r)));
    }

    static bool parseNode(XmlReader& r)
    {
        C* const textEnd = end(r);
        C* const start = begin(r) + r.position;
        C* const open = findUnit(start, textEnd, '<');
        if (!open) {
            // Whatever follows the last tag is not a node.
            r.position = r.textLength;
            r.finishDocument();
            return false;
        }
        if (open > start) {
            bool blank = open - start < 3;
            for (const C* p = start; blank && p < open; ++p)
                blank = isSpaceUnit(*p);
            if (!blank) {
                r.nodeType = XmlNodeType::Text;
                assignText(r, r.nodeName, start, open);
                moveTo(r, open);
                return true;
            }
        }
        C* const p = open + 1;
        switch (*p) {
        case C('!'):
            return parseExclamation(r, p);
        case C('/'):
            return parseEndTag(r, p);
        case C('?'):
            return parseDeclaration(r, p);
        default:
            return parseStartTag(r, p);
        }
    }

    static bool parseStartTag(XmlReader& r, C* p)
    {
        C* const textEnd = end(r);
        r.nodeType = XmlNodeType::Element;
        r.emptyElement = false;
        r.attributeCount = 0;

        C* const nameBegin = p;
        while (*p != C('>') && *p != 0 && !isSpaceUnit(*p))
            ++p;
        C* nameEnd = p;

        while (p < textEnd && *p != C('>')) {
            const C c = *p;
            if (isSpaceUnit(c)) {
                ++p;
                continue;
            }
            if (c == C('/')) {
                ++p;
                r.emptyElement = true;
                break;
            }
            // An attribute: name, one character (normally "="), quoted value.
            C* const attributeName = p;
            while (*p != C('=') && *p != 0 && !isSpaceUnit(*p))
                ++p;
            C* const attributeNameEnd = p;
            if (p >= textEnd)
                return r.failTruncated("an attribute", static_cast<size_t>(attributeName - begin(r)));
            ++p;
            while (*p != C('"') && *p != C('\'') && *p != 0)
                ++p;
            if (p >= textEnd)
                return r.failTruncated("an attribute", static_cast<size_t>(attributeName - begin(r)));
            C* const valueBegin = p + 1;
            C* const valueEnd = findUnit(valueBegin, textEnd, static_cast<char>(*p));
            if (!valueEnd)
                return r.failTruncated("an attribute value", static_cast<size_t>(attributeName - begin(r)));
            p = valueEnd + 1;

            if (r.attributeCount == r.attributes.size())
                r.attributes.push_back(Attribute());
            Attribute& attribute = r.attributes[r.attributeCount++];
            assign(r, attribute.name, attributeName, attributeNameEnd);
            assignText(r, attribute.value, valueBegin, valueEnd);
        }
        if (p >= textEnd)
            return r.failTruncated("a start tag", static_cast<size_t>(nameBegin - begin(r)));

        if (nameEnd > nameBegin && nameEnd[-1] == C('/')) {
            --nameEnd;
            r.emptyElement = true;
        }
        assign(r, r.nodeName, nameBegin, nameEnd);
        moveTo(r, p + 1);
        r.sawElement = true;
        if (!r.emptyElement)
            ++r.openElements;
        return true;
    }

    static bool parseEndTag(XmlReader& r, C* slash)
    {
        r.nodeType = XmlNodeType::ElementEnd;
        r.emptyElement = false;
        r.attributeCount = 0;

        C* const nameBegin = slash + 1;
        C* const close = findUnit(nameBegin, end(r), '>');
        if (!close)
            return r.failTruncated("an end tag", static_cast<size_t>(slash - begin(r)));
        C* nameEnd = close;
        while (nameEnd > nameBegin && isSpaceUnit(nameEnd[-1]))
            --nameEnd;
        assign(r, r.nodeName, nameBegin, nameEnd);
        moveTo(r, close + 1);
        if (r.openElements > 0)
            --r.openElements;
        return true;
    }

    // Finds the ">" that follows two marks (as in "]]>" and "-->") at or
    // after from.
    static C* findClose(C* from, C* textEnd, char mark)
    {
        for (C* close = findUnit(from, textEnd, '>'); close; close = findUnit(close + 1, textEnd, '>')) {
            if (close - from >= 2 && close[-1] == C(mark) && close[-2] == C(mark))
                return close;
        }
        return nullptr;
    }

    static bool parseExclamation(XmlReader& r, C* bang)
    {
        C* const textEnd = end(r);
        const size_t at = static_cast<size_t>(bang - begin(r));
        if (bang[1] == C('[')) {
            // "<![CDATA[" ... "]]>": the content is taken as it is.
            r.nodeType = XmlNodeType::CData;
            if (textEnd - bang <= 8)
                return r.failTruncated("a CDATA section", at);
            C* const contentBegin = bang + 8;
            C* const close = findClose(contentBegin, textEnd, ']');
            if (!close)
                return r.failTruncated("a CDATA section", at);
            assign(r, r.nodeName, contentBegin, close - 2);
            moveTo(r, close + 1);
            return true;
        }

        r.nodeType = XmlNodeType::Comment;
        if (bang[1] == C('-') && bang[2] == C('-')) {
            // "<!--" ... "-->"; the content may hold "<" and ">".
            C* const contentBegin = bang + 3;
            C* const close = findClose(contentBegin, textEnd, '-');
            if (!close)
                return r.failTruncated("a comment", at);
            assign(r, r.nodeName, contentBegin, close - 2);
            moveTo(r, close + 1);
            return true;
        }

        // Another "<!" construct (a document type and the like): it ends at
        // the ">" that balances its "<"s.
        u32 depth = 1;
        C* p = bang + 1;
        for (; p < textEnd; ++p) {
            if (*p == C('<')) {
                ++depth;
            } else if (*p == C('>') && --depth == 0) {
                break;
            }
        }
        if (p >= textEnd)
            return r.failTruncated("a markup declaration", at);
        C* const contentBegin = bang + 3;
        C* const contentEnd = p - 2;
        if (contentEnd > contentBegin)
            assign(r, r.nodeName, contentBegin, contentEnd);
        else
            r.nodeName = L"";
        moveTo(r, p + 1);
        return true;
    }

    static bool parseDeclaration(XmlReader& r, C* question)
    {
        r.nodeType = XmlNodeType::Declaration;
        C* const close = findUnit(question, end(r), '>');
        if (!close)
            return r.failTruncated("a declaration", static_cast<size_t>(question - begin(r)));
        moveTo(r, close + 1);
        return true;
    }

    static u32 lineAt(const XmlReader& r, size_t index)
    {
        const C* p = static_cast<const C*>(r.textBegin);
        const C* const e = p + (index < r.textLength ? index : r.textLength);
        u32 line = 1;
        for (; p < e; ++p)
            line += *p == C('\n');
        return line;
    }
};

bool XmlReader::read()
{
    if (finished || units == Units::None)
        return false;
    if (position >= textLength) {
        finishDocument();
        return false;
    }
    switch (units) {
    case Units::Latin1:
        return Parser<Latin1Units>::parseNode(*this);
    case Units::Utf8:
        return Parser<Utf8Units>::parseNode(*this);
    case Units::Utf16:
        return Parser<Utf16Units>::parseNode(*this);
    case Units::Wide:
        return Parser<WideUnits>::parseNode(*this);
    case Units::None:
        break;
    }
    return false;
}

u32 XmlReader::lineAt(size_t index) const
{
    switch (units) {
    case Units::Latin1:
        return Parser<Latin1Units>::lineAt(*this, index);
    case Units::Utf8:
        return Parser<Utf8Units>::lineAt(*this, index);
    case Units::Utf16:
        return Parser<Utf16Units>::lineAt(*this, index);
    case Units::Wide:
        return Parser<WideUnits>::lineAt(*this, index);
    case Units::None:
        break;
    }
    return 1;
}

bool XmlReader::failTruncated(const char* construct, size_t at)
{
    core::stringw message(L"ends inside ");
    message += widen(construct);
    message += L" (line ";
    message += lineAt(at);
    message += L")";
    logProblem(message, true);
    position = textLength;
    finished = true;
    return false;
}

void XmlReader::finishDocument()
{
    if (finished)
        return;
    finished = true;
    if (openElements > 0) {
        core::stringw message(L"ends before ");
        message += openElements;
        message += openElements == 1 ? L" element is closed" : L" elements are closed";
        logProblem(message, true);
    } else if (!sawElement) {
        logProblem(L"holds no element", true);
    }
}

void XmlReader::logProblem(const core::stringw& message, bool error) const
{
    core::stringw line(L"XML reader: \"");
    line += fileName;
    line += L"\" ";
    line += message;
    Logger::getLogger()->log(line, error ? ELL_ERROR : ELL_WARNING);
}

// ---------------------------------------------------------------------------
// 4. Entity replacement

void XmlReader::replaceEntities(core::stringw& out, size_t spanStart)
{
    // Replacing only ever shortens the text, so it is done in place; the
    // last unit of scratch is a NUL.
    const core::array<core::stringw>& entities = entityList();
    wchar_t* const b = scratch.data();
    wchar_t* const e = b + scratch.size() - 1;
    wchar_t* write = b;
    const wchar_t* read = b;
    const wchar_t* amp = std::wmemchr(read, L'&', static_cast<size_t>(e - read));
    // An "&" among the last two characters cannot start a reference.
    while (amp && amp < e - 2) {
        const wchar_t* const reference = amp + 1;
        const size_t available = static_cast<size_t>(e - reference);
        const core::stringw* match = nullptr;
        for (u32 i = 0; i < entities.size(); ++i) {
            const core::stringw& entry = entities[i];
            const size_t length = entry.size() - 1;
            if (length <= available && std::wmemcmp(reference, entry.c_str() + 1, length) == 0) {
                match = &entry;
                break;
            }
        }
        const size_t kept = static_cast<size_t>(amp - read);
        std::memmove(write, read, kept * sizeof(wchar_t));
        write += kept;
        if (match) {
            *write++ = (*match)[0];
            read = reference + (match->size() - 1);
        } else {
            *write++ = L'&';
            read = reference;
            if (!reportedUnknownEntity) {
                // Report the first thing that looks like a reference: a name
                // or number ended by ";".
                const wchar_t* p = reference;
                while (p < e && p - reference <= 32 &&
                       ((*p >= L'a' && *p <= L'z') || (*p >= L'A' && *p <= L'Z') || (*p >= L'0' && *p <= L'9') ||
                        *p == L'#' || *p == L'_' || *p == L'.' || *p == L'-' || *p == L':'))
                    ++p;
                if (p > reference && p < e && *p == L';') {
                    reportedUnknownEntity = true;
                    u32 line = lineAt(spanStart);
                    for (const wchar_t* q = b; q < amp; ++q)
                        line += *q == L'\n';
                    core::stringw message(L"has an unknown entity reference \"");
                    for (const wchar_t* q = amp; q <= p; ++q)
                        message.append(*q);
                    message += L"\", kept as it is (line ";
                    message += line;
                    message += L")";
                    logProblem(message, false);
                }
            }
        }
        amp = read < e ? std::wmemchr(read, L'&', static_cast<size_t>(e - read)) : nullptr;
    }
    const size_t rest = static_cast<size_t>(e - read);
    std::memmove(write, read, rest * sizeof(wchar_t));
    write += rest;
    *write = 0;
    out = b;
}

core::array<core::stringw>& XmlReader::getEntityList() { return entityList(); }

void XmlReader::addEntity(const core::stringw& entry)
{
    if (entry.size() < 2 || entry[0] == 0) {
        logError("XML reader: an entity entry needs a replacement character and a reference");
        return;
    }
    entityList().push_back(entry);
}

// ---------------------------------------------------------------------------
// 5. Node and attribute queries

bool XmlReader::isEmptyElement() const { return emptyElement; }

XmlNodeType XmlReader::getNodeType() const { return nodeType; }

const core::stringw& XmlReader::getNodeName() const { return nodeName; }

const core::stringw& XmlReader::getNodeData() const { return nodeName; }

u32 XmlReader::getAttributeCount() const { return attributeCount; }

const core::stringw& XmlReader::getAttributeName(u32 index) const
{
    return index < attributeCount ? attributes[index].name : getEmptyStringw();
}

const XmlReader::Attribute* XmlReader::findAttribute(const core::stringw& name) const
{
    if (name.empty())
        return nullptr;
    for (u32 i = 0; i < attributeCount; ++i) {
        if (attributes[i].name == name)
            return &attributes[i];
    }
    return nullptr;
}

const core::stringw& XmlReader::getAttributeValue(const core::stringw& name) const
{
    const Attribute* attribute = findAttribute(name);
    return attribute ? attribute->value : getEmptyStringw();
}

const core::stringw& XmlReader::getAttributeValue(u32 index) const
{
    return index < attributeCount ? attributes[index].value : getEmptyStringw();
}

f32 XmlReader::getAttributeValueAsFloat(u32 index, f32 defaultValue) const
{
    return index < attributeCount ? readFloat(attributes[index].value) : defaultValue;
}

f32 XmlReader::getAttributeValueAsFloat(const core::stringw& name, f32 defaultValue) const
{
    const Attribute* attribute = findAttribute(name);
    return attribute ? readFloat(attribute->value) : defaultValue;
}

s32 XmlReader::getAttributeValueAsInt(u32 index, s32 defaultValue) const
{
    return index < attributeCount ? truncateToS32(readFloat(attributes[index].value)) : defaultValue;
}

s32 XmlReader::getAttributeValueAsInt(const core::stringw& name, s32 defaultValue) const
{
    const Attribute* attribute = findAttribute(name);
    return attribute ? truncateToS32(readFloat(attribute->value)) : defaultValue;
}

} // namespace engine
