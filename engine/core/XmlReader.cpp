// XmlReader. Sections:
//   1. character helpers, number reading, the entity list
//   2. loading and decoding the file
//   3. parsing nodes
//   4. entity replacement
//   5. node and attribute queries
//   6. skipping an element

#include "engine/core/XmlReader.h"

#include "engine/core/IReadFile.h"
#include "engine/core/Logger.h"
#include "engine/core/NameId.h"
#include "engine/core/NumberParsing.h"
#include "engine/core/Unicode.h"

#include <climits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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
// Zero bytes after the file's bytes.
constexpr size_t kTextSlack = 32;
// Spans are widened in blocks of this many units.
constexpr size_t kBlock = 16;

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

// Storage for byteCount bytes and kTextSlack bytes after them (which the
// reader sets to zero: the text's terminator, and room for the parser to
// read whole blocks past a span's end).
std::unique_ptr<char16_t[]> newStorage(u32 byteCount)
{
    const size_t units = (static_cast<size_t>(byteCount) + kTextSlack + 1) / 2;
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

bool isSpaceByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// True when the bytes begin with an XML declaration whose encoding is UTF-8
// (the name compared without regard to ASCII case).
bool declaresUtf8(const unsigned char* b, size_t size)
{
    // A declaration is short; one that does not end soon is not looked into.
    const size_t limit = size < 256 ? size : 256;
    if (limit < 6 || std::memcmp(b, "<?xml", 5) != 0 || !isSpaceByte(b[5]))
        return false;
    size_t end = 6;
    while (end + 1 < limit && !(b[end] == '?' && b[end + 1] == '>'))
        ++end;
    if (end + 1 >= limit)
        return false;
    for (size_t i = 6; i + 8 <= end; ++i) {
        if (std::memcmp(b + i, "encoding", 8) != 0 || !isSpaceByte(b[i - 1]))
            continue;
        size_t p = i + 8;
        while (p < end && isSpaceByte(b[p]))
            ++p;
        if (p >= end || b[p] != '=')
            return false;
        ++p;
        while (p < end && isSpaceByte(b[p]))
            ++p;
        if (p >= end || (b[p] != '"' && b[p] != '\''))
            return false;
        const unsigned char quote = b[p++];
        static const char kName[] = "utf-8";
        for (size_t k = 0; k < 5; ++k, ++p) {
            const unsigned char c = p < end ? b[p] : 0;
            if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != static_cast<unsigned char>(kName[k]))
                return false;
        }
        return p < end && b[p] == quote;
    }
    return false;
}

} // namespace

XmlReader::XmlReader(IReadFile* file)
{
    entityList();
    if (!file) {
        damaged = true;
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
        damaged = true;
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
        damaged = true;
        logProblem(L"could not be read", true);
        return;
    }
    if (got < wanted) {
        damaged = true;
        core::stringw message(L"could be read only in part: ");
        message += got;
        message += L" of ";
        message += wanted;
        message += L" bytes";
        logProblem(message, true);
    }
    std::memset(reinterpret_cast<unsigned char*>(data.get()) + got, 0, kTextSlack);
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
        size_t i = 0;
        if (!swap) {
            // Units in the machine's order are only checked: whole blocks
            // without a NUL are checked in a form the compiler vectorises.
            const size_t kBlock = 64;
            for (; i + kBlock <= count; i += kBlock) {
                u32 lowest = 0xFFFF;
                u32 surrogate = 0;
                for (size_t k = 0; k < kBlock; ++k) {
                    const u32 u = t[i + k];
                    lowest = u < lowest ? u : lowest;
                    surrogate |= (u & 0xF800u) == 0xD800u;
                }
                if (lowest == 0)
                    break; // the NUL is found unit by unit below
                surrogates |= surrogate != 0;
            }
        }
        for (; i < count; ++i) {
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
        decodeUtf8(std::move(data), 3, size);
        return;
    }
    if (declaresUtf8(b, size)) {
        decodeUtf8(std::move(data), 0, size);
        return;
    }

    // No mark and no UTF-8 declaration: 8-bit text, each byte the character
    // of the same value.
    const void* nul = std::memchr(b, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - b) : size;
    storage = std::move(data);
    units = Units::Latin1;
    textBegin = b;
    textLength = length;
    reportNul(nul != nullptr);
}

void XmlReader::decodeUtf8(std::unique_ptr<char16_t[]> data, u32 offset, u32 size)
{
    unsigned char* const b = reinterpret_cast<unsigned char*>(data.get()) + offset;
    const u32 count = size - offset;
    bool valid;
    bool ascii;
    const size_t length = checkUtf8(b, count, valid, ascii);
    if (valid) {
        // Valid UTF-8 is parsed as it is; markup characters are ASCII and
        // never part of a multi-byte sequence.
        b[length] = 0;
        storage = std::move(data);
        units = Units::Utf8;
        textBegin = b;
        textLength = length;
        asciiOnly = ascii;
        reportNul(length < count);
        return;
    }
    wide.reset(new wchar_t[static_cast<size_t>(count) + 1]);
    wchar_t* const end = decodeDamagedUtf8(b, count, wide.get());
    *end = 0;
    units = Units::Wide;
    textBegin = wide.get();
    textLength = static_cast<size_t>(end - wide.get());
    logProblem(L"holds byte sequences that are not UTF-8; they read as U+FFFD", true);
    reportNul(std::memchr(b, 0, count) != nullptr);
}

void XmlReader::reportNul(bool cut)
{
    if (!cut)
        return;
    damaged = true;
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
    static bool plain(const Unit* b, const Unit* e, bool hasSurrogates)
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
    static bool plain(const Unit*, const Unit*, bool) { return true; }
    static void decode(std::vector<wchar_t>& out, const Unit* b, const Unit* e) { out.insert(out.end(), b, e); }
};

// What each ASCII unit ends: one table look-up per unit instead of a chain
// of comparisons in the scanning loops.
enum : u8 {
    kSpace = 1,              // space, tab, line feed, carriage return
    kTagNameStop = 2,        // white space, ">" and the terminating NUL
    kAttributeNameStop = 4,  // white space, "=" and the terminating NUL
};

struct UnitClasses {
    u8 bits[128];
};

constexpr UnitClasses makeUnitClasses()
{
    UnitClasses t{};
    const char spaces[] = {' ', '\t', '\n', '\r'};
    for (char c : spaces)
        t.bits[static_cast<unsigned char>(c)] = kSpace | kTagNameStop | kAttributeNameStop;
    t.bits[static_cast<unsigned char>('>')] = kTagNameStop;
    t.bits[static_cast<unsigned char>('=')] = kAttributeNameStop;
    t.bits[0] = kTagNameStop | kAttributeNameStop;
    return t;
}

constexpr UnitClasses kUnitClasses = makeUnitClasses();

template <class C>
inline u8 classOf(C c)
{
    const u32 u = static_cast<u32>(c);
    return u < 128 ? kUnitClasses.bits[u] : 0;
}

template <class C>
inline bool isSpaceUnit(C c)
{
    return (classOf(c) & kSpace) != 0;
}

// The first c in [b, e), or null. Most searches end within a few units, so
// those are looked at in a plain loop before the library's search, whose
// call costs more than it saves on short distances.
template <class C>
inline C* findUnit(C* b, C* e, char c)
{
    const C unit = static_cast<C>(c);
    C* const near = e - b > 16 ? b + 16 : e;
    for (; b < near; ++b) {
        if (*b == unit)
            return b;
    }
    if (b >= e)
        return nullptr;
    if constexpr (sizeof(C) == 1) {
        return static_cast<C*>(std::memchr(b, c, static_cast<size_t>(e - b)));
    } else if constexpr (std::is_same<C, wchar_t>::value) {
        return const_cast<wchar_t*>(std::wmemchr(b, unit, static_cast<size_t>(e - b)));
    } else {
        for (; b < e; ++b) {
            if (*b == unit)
                return b;
        }
        return nullptr;
    }
}

// Irrlicht's string keeps its length (characters and terminator, "used")
// private, and its only way to set it from a buffer written in place scans
// for the terminator: a second pass over every span. The parser writes a
// span into the string's buffer and then sets that length itself, reaching
// the member through an explicit instantiation, in which the language does
// not check access.
struct StoredLengthTag {
    using Member = u32 core::stringw::*;
    friend Member storedLength(StoredLengthTag);
};

template <class Tag, typename Tag::Member member>
struct RevealMember {
    friend typename Tag::Member storedLength(Tag) { return member; }
};

template struct RevealMember<StoredLengthTag, &core::stringw::used>;

inline u32 core::stringw::*storedLength() { return storedLength(StoredLengthTag()); }

// What widening a span found: bytes above 0x7F, an "&".
struct SpanFacts {
    bool high;
    bool ampersand;
};

#if defined(__SSE2__)
// Stores the sixteen 16-bit units of first and second, in that order, as
// sixteen wchar_t at w.
inline void storeUnits(wchar_t* w, __m128i first, __m128i second)
{
    __m128i* const out = reinterpret_cast<__m128i*>(w);
    if constexpr (kWide16) {
        _mm_storeu_si128(out, first);
        _mm_storeu_si128(out + 1, second);
    } else {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(out, _mm_unpacklo_epi16(first, zero));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(first, zero));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(second, zero));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(second, zero));
    }
}
#endif

// Widens length units at b into w, a block of kBlock units at a time: the
// last block may read past the span (the text is followed by kTextSlack zero
// bytes) and write past its end (WideText::prepare leaves the room).
inline SpanFacts widenUnits(const unsigned char* b, size_t length, wchar_t* w)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ampersand = _mm_set1_epi8('&');
    unsigned high = 0;
    unsigned amp = 0;
    for (size_t i = 0; i < length; i += kBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const unsigned inSpan = length - i >= kBlock ? 0xFFFFu : (1u << (length - i)) - 1;
        high |= static_cast<unsigned>(_mm_movemask_epi8(v)) & inSpan;
        amp |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, ampersand))) & inSpan;
        storeUnits(w + i, _mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero));
    }
    return SpanFacts{high != 0, amp != 0};
#else
    unsigned high = 0;
    bool amp = false;
    for (size_t i = 0; i < length; ++i) {
        high |= b[i];
        amp |= b[i] == '&';
        w[i] = static_cast<wchar_t>(b[i]);
    }
    return SpanFacts{high >= 0x80, amp};
#endif
}

inline SpanFacts widenUnits(const char16_t* b, size_t length, wchar_t* w)
{
#if defined(__SSE2__)
    const __m128i ampersand = _mm_set1_epi16('&');
    unsigned amp = 0;
    for (size_t i = 0; i < length; i += kBlock) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 8));
        const unsigned inSpan = length - i >= kBlock ? 0xFFFFu : (1u << (length - i)) - 1;
        const __m128i found = _mm_packs_epi16(_mm_cmpeq_epi16(v0, ampersand), _mm_cmpeq_epi16(v1, ampersand));
        amp |= static_cast<unsigned>(_mm_movemask_epi8(found)) & inSpan;
        storeUnits(w + i, v0, v1);
    }
    return SpanFacts{false, amp != 0};
#else
    bool amp = false;
    for (size_t i = 0; i < length; ++i) {
        amp |= b[i] == u'&';
        w[i] = static_cast<wchar_t>(b[i]);
    }
    return SpanFacts{false, amp};
#endif
}

inline SpanFacts widenUnits(const wchar_t* b, size_t length, wchar_t* w)
{
    if (length)
        std::memcpy(w, b, length * sizeof(wchar_t));
    return SpanFacts{false, length && std::wmemchr(b, L'&', length)};
}

// The first unit at or after p of the class stop (kTagNameStop or
// kAttributeNameStop); there is one, since the text ends with a NUL.
template <u8 stop, class C>
inline C* findStop(C* p)
{
    while (!(classOf(*p) & stop))
        ++p;
    return p;
}

#if defined(__SSE2__)
// Byte text is searched a block at a time: a block may reach into the zero
// bytes after the text, never past them.
inline unsigned char* findUnit(unsigned char* b, unsigned char* e, char c)
{
    const __m128i wanted = _mm_set1_epi8(c);
    for (; b < e; b += kBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
        if (mask) {
            unsigned char* const at = b + __builtin_ctz(mask);
            return at < e ? at : nullptr;
        }
    }
    return nullptr;
}

// UTF-16 text the same way, eight units a block: a block reaches at most 14
// bytes past the text's end, into its zero bytes.
inline char16_t* findUnit(char16_t* b, char16_t* e, char c)
{
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(static_cast<unsigned char>(c)));
    for (; b < e; b += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted)));
        if (mask) {
            char16_t* const at = b + __builtin_ctz(mask) / 2;
            return at < e ? at : nullptr;
        }
    }
    return nullptr;
}

template <u8 stop>
inline unsigned char* findStop(unsigned char* p)
{
    const __m128i third = _mm_set1_epi8(stop == kTagNameStop ? '>' : '=');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    for (;; p += kBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn)));
        const __m128i found = _mm_or_si128(blank, _mm_or_si128(_mm_cmpeq_epi8(v, third), _mm_cmpeq_epi8(v, zero)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(found));
        if (mask)
            return p + __builtin_ctz(mask);
    }
}
#endif

} // namespace

inline wchar_t* XmlReader::WideText::prepare(size_t length)
{
    // Room for whole blocks and the terminator.
    if (length + kBlock + 1 > room)
        grow(length + kBlock + 1);
    return const_cast<wchar_t*>(text.c_str());
}

void XmlReader::WideText::grow(size_t needed)
{
    const size_t grown = room * 2 > needed && room * 2 <= 0xFFFFFFFFu ? room * 2 : needed;
    // Emptied first, so that growing the buffer copies nothing.
    text = L"";
    text.reserve(static_cast<u32>(grown));
    room = grown;
}

inline void XmlReader::WideText::finish(wchar_t* buffer, size_t length)
{
    buffer[length] = 0;
    text.*storedLength() = static_cast<u32>(length + 1);
}

void XmlReader::WideText::assign(const wchar_t* units, size_t length)
{
    wchar_t* const buffer = prepare(length);
    if (length)
        std::memcpy(buffer, units, length * sizeof(wchar_t));
    finish(buffer, length);
}

template <class Encoding>
struct XmlReader::Parser {
    using C = typename Encoding::Unit;
    static constexpr bool kBytes = sizeof(C) == 1;

    static C* begin(XmlReader& r) { return static_cast<C*>(r.textBegin); }
    static C* end(XmlReader& r) { return static_cast<C*>(r.textBegin) + r.textLength; }

    static void moveTo(XmlReader& r, C* at) { r.position = static_cast<size_t>(at - begin(r)); }

    // Assigns [b, e) to out; with entities, the references in it are
    // replaced. Spans that need no decoding are widened straight into the
    // string's buffer; the others are decoded into scratch first.
    static void assign(XmlReader& r, WideText& out, C* b, C* e, bool entities)
    {
        size_t length = static_cast<size_t>(e - b);
        bool direct;
        if constexpr (kBytes)
            direct = std::is_same<Encoding, Latin1Units>::value || r.asciiOnly;
        else
            direct = Encoding::plain(b, e, r.hasSurrogates);
        if (direct || kBytes) {
            wchar_t* const w = out.prepare(length);
            const SpanFacts facts = widenUnits(b, length, w);
            if (direct || !facts.high) {
                if (entities && facts.ampersand)
                    length = static_cast<size_t>(r.replaceEntities(w, w + length, spanStart(r, b)) - w);
                out.finish(w, length);
                return;
            }
        }
        r.scratch.clear();
        Encoding::decode(r.scratch, b, e);
        wchar_t* const s = r.scratch.data();
        length = r.scratch.size();
        if (entities && length && std::wmemchr(s, L'&', length))
            length = static_cast<size_t>(r.replaceEntities(s, s + length, spanStart(r, b)) - s);
        out.assign(s, length);
    }

    static size_t spanStart(XmlReader& r, C* b) { return static_cast<size_t>(b - begin(r)); }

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
                assign(r, r.nodeText, start, open, true);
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
        p = findStop<kTagNameStop>(p);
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
            p = findStop<kAttributeNameStop>(p);
            C* const attributeNameEnd = p;
            if (p >= textEnd)
                return r.failTruncated("an attribute", spanStart(r, attributeName));
            ++p;
            while (*p != C('"') && *p != C('\'') && *p != 0)
                ++p;
            if (p >= textEnd)
                return r.failTruncated("an attribute", spanStart(r, attributeName));
            C* const valueBegin = p + 1;
            C* const valueEnd = findUnit(valueBegin, textEnd, static_cast<char>(*p));
            if (!valueEnd)
                return r.failTruncated("an attribute value", spanStart(r, attributeName));
            p = valueEnd + 1;

            if (r.attributeCount == r.attributes.size())
                r.attributes.push_back(Attribute());
            Attribute& attribute = r.attributes[r.attributeCount++];
            assign(r, attribute.name, attributeName, attributeNameEnd, false);
            assign(r, attribute.value, valueBegin, valueEnd, true);
        }
        if (p >= textEnd)
            return r.failTruncated("a start tag", spanStart(r, nameBegin));

        if (nameEnd > nameBegin && nameEnd[-1] == C('/')) {
            --nameEnd;
            r.emptyElement = true;
        }
        assign(r, r.nodeText, nameBegin, nameEnd, false);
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
            return r.failTruncated("an end tag", spanStart(r, slash));
        C* nameEnd = close;
        while (nameEnd > nameBegin && isSpaceUnit(nameEnd[-1]))
            --nameEnd;
        assign(r, r.nodeText, nameBegin, nameEnd, false);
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
        const size_t at = spanStart(r, bang);
        if (bang[1] == C('[')) {
            // "<![CDATA[" ... "]]>": the content is taken as it is.
            r.nodeType = XmlNodeType::CData;
            if (textEnd - bang <= 8)
                return r.failTruncated("a CDATA section", at);
            C* const contentBegin = bang + 8;
            C* const close = findClose(contentBegin, textEnd, ']');
            if (!close)
                return r.failTruncated("a CDATA section", at);
            assign(r, r.nodeText, contentBegin, close - 2, false);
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
            assign(r, r.nodeText, contentBegin, close - 2, false);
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
            assign(r, r.nodeText, contentBegin, contentEnd, false);
        else
            r.nodeText.assign(nullptr, 0);
        moveTo(r, p + 1);
        return true;
    }

    static bool parseDeclaration(XmlReader& r, C* question)
    {
        r.nodeType = XmlNodeType::Declaration;
        C* const close = findUnit(question, end(r), '>');
        if (!close)
            return r.failTruncated("a declaration", spanStart(r, question));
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
    damaged = true;
    return false;
}

void XmlReader::finishDocument()
{
    if (finished)
        return;
    finished = true;
    if (openElements > 0) {
        damaged = true;
        core::stringw message(L"ends before ");
        message += openElements;
        message += openElements == 1 ? L" element is closed" : L" elements are closed";
        logProblem(message, true);
    } else if (!sawElement) {
        damaged = true;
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

namespace {

// Reads a numeric character reference after its "&#" ("233;" or "xE9;")
// from [p, e). True with the character and the end of the reference (after
// its ";") when it names a character that XML text may hold.
bool readCharacterReference(const wchar_t* p, const wchar_t* e, u32& character, const wchar_t*& after)
{
    const bool hex = p < e && *p == L'x';
    if (hex)
        ++p;
    const wchar_t* const digits = p;
    u32 value = 0;
    for (; p < e; ++p) {
        u32 digit;
        const u32 c = static_cast<u32>(*p);
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0x10FFFF)
            return false;
    }
    if (p == digits || p >= e || *p != L';')
        return false;
    const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value < 0xD800) ||
                         (value >= 0xE000 && value <= 0xFFFD) || value >= 0x10000;
    if (!allowed)
        return false;
    character = value;
    after = p + 1;
    return true;
}

} // namespace

wchar_t* XmlReader::replaceEntities(wchar_t* const b, wchar_t* const e, size_t spanStart)
{
    // Replacing only ever shortens the text (a character reference takes at
    // least four units and gives at most two), so it is done in place.
    const core::array<core::stringw>& entities = entityList();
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
        u32 character;
        const wchar_t* after;
        if (match) {
            *write++ = (*match)[0];
            read = reference + (match->size() - 1);
        } else if (*reference == L'#' && readCharacterReference(reference + 1, e, character, after)) {
            write = putCodePoint(write, character);
            read = after;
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
    return write + rest;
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

const core::stringw& XmlReader::getNodeName() const { return nodeText.text; }

const core::stringw& XmlReader::getNodeData() const { return nodeText.text; }

u32 XmlReader::getAttributeCount() const { return attributeCount; }

const core::stringw& XmlReader::getAttributeName(u32 index) const
{
    return index < attributeCount ? attributes[index].name.text : getEmptyStringw();
}

const XmlReader::Attribute* XmlReader::findAttribute(const core::stringw& name) const
{
    if (name.empty())
        return nullptr;
    for (u32 i = 0; i < attributeCount; ++i) {
        if (attributes[i].name.text == name)
            return &attributes[i];
    }
    return nullptr;
}

const core::stringw& XmlReader::getAttributeValue(const core::stringw& name) const
{
    const Attribute* attribute = findAttribute(name);
    return attribute ? attribute->value.text : getEmptyStringw();
}

const core::stringw& XmlReader::getAttributeValue(u32 index) const
{
    return index < attributeCount ? attributes[index].value.text : getEmptyStringw();
}

f32 XmlReader::getAttributeValueAsFloat(u32 index, f32 defaultValue) const
{
    return index < attributeCount ? readFloat(attributes[index].value.text) : defaultValue;
}

f32 XmlReader::getAttributeValueAsFloat(const core::stringw& name, f32 defaultValue) const
{
    const Attribute* attribute = findAttribute(name);
    return attribute ? readFloat(attribute->value.text) : defaultValue;
}

s32 XmlReader::getAttributeValueAsInt(u32 index, s32 defaultValue) const
{
    return index < attributeCount ? truncateToS32(readFloat(attributes[index].value.text)) : defaultValue;
}

s32 XmlReader::getAttributeValueAsInt(const core::stringw& name, s32 defaultValue) const
{
    const Attribute* attribute = findAttribute(name);
    return attribute ? truncateToS32(readFloat(attribute->value.text)) : defaultValue;
}

// ---------------------------------------------------------------------------
// 6. Skipping an element

void skipXmlElement(XmlReader* reader)
{
    if (!reader || reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement())
        return;
    u32 depth = 1;
    while (depth > 0 && reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && !reader->isEmptyElement())
            ++depth;
        else if (type == XmlNodeType::ElementEnd)
            --depth;
    }
}

} // namespace engine
