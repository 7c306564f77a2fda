/*
 * Builds each piece of markup as UTF-16 bytes in a local string and passes it to the file through
 * flush. Names go through appendName unescaped, while text, comments and attribute values go
 * through appendEscaped; both decode with nextCodePoint and encode with appendChar. An element is
 * written as tag start, attributes, then tag end. Two members carry state between calls: tabDepth,
 * raised by a non-empty opening tag and lowered by a closing tag, and textWrittenLast, which
 * decides whether a closing tag is indented. The caller must therefore pair each non-empty element
 * with one writeClosingTag.
 */
#include "engine/core/XmlWriter.h"

namespace engine {

namespace {

constexpr bool kWide16 = sizeof(wchar_t) == 2;

void appendUnit(std::string& out, u32 unit)
{
    // Low byte first, whatever the machine's own byte order: 0x20AC becomes AC 20.
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

// Appends one code point as UTF-16LE; what XML 1.0 cannot hold becomes U+FFFD.
void appendChar(std::string& out, u32 c)
{
    const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) ||
                         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed)
        c = 0xFFFD;
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600 here: the top ten bits, 0x3D, give 0xD83D and the low ten, 0x200,
        // give 0xDE00.
        c -= 0x10000;
        appendUnit(out, 0xD800 + (c >> 10));
        appendUnit(out, 0xDC00 + (c & 0x3FF));
    } else {
        appendUnit(out, c);
    }
}

void appendAscii(std::string& out, const char* text)
{
    for (; *text; ++text)
        appendUnit(out, static_cast<unsigned char>(*text));
}

// Reads the next code point of a zero-terminated wide text, joining
// surrogate pairs: where wchar_t has 16 bits they are the text's form of a
// character above U+FFFF, and where it has 32 bits they come from text built
// unit by unit from UTF-16 (typed characters). An unpaired surrogate comes
// back as itself (appendChar replaces it).
u32 nextCodePoint(const wchar_t*& text)
{
    // Advances unconditionally, so the caller must check first that text is not at its terminator.
    u32 c = static_cast<u32>(*text++);
    if (kWide16)
        c &= 0xFFFF;
    if (c >= 0xD800 && c < 0xDC00) {
        // Peeking is within bounds even after the last character: the terminator reads as 0, fails
        // the low-surrogate test and stays unconsumed.
        const u32 low = kWide16 ? static_cast<u32>(*text) & 0xFFFF : static_cast<u32>(*text);
        if (low >= 0xDC00 && low < 0xE000) {
            ++text;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

// A name, written as given.
void appendName(std::string& out, const wchar_t* name)
{
    while (*name)
        appendChar(out, nextCodePoint(name));
}

const char* escapeFor(u32 c)
{
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    // Written raw, CR and LF would be changed by a parser's line-end and attribute-value
    // normalization; as character references they survive.
    case 0xD: return "&#xD;";
    case 0xA: return "&#xA;";
    default: return nullptr;
    }
}

// Text with the escape table applied. In a comment, "--" may not appear and
// the text may not end in "-": a space follows any hyphen that is followed by
// a hyphen or ends the text.
void appendEscaped(std::string& out, const wchar_t* text, bool inComment)
{
    while (*text) {
        const u32 c = nextCodePoint(text);
        if (const char* entity = escapeFor(c)) {
            appendAscii(out, entity);
            continue;
        }
        appendChar(out, c);
        // text already points past c here, so this looks at the following character: "a--b"
        // becomes "a- -b", and a final "-" cannot merge with the closing "-->".
        if (inComment && c == '-' && (*text == L'-' || *text == 0))
            appendUnit(out, ' ');
    }
}

} // namespace

XmlWriter::XmlWriter(IWriteFile* writeFile) : file(writeFile)
{
    if (file)
        file->grab();
}

XmlWriter::~XmlWriter()
{
    if (file)
        file->drop();
}

// Does not check file for null; the public methods return early before getting here.
void XmlWriter::flush(const std::string& bytes)
{
    if (!bytes.empty())
        file->write(bytes.data(), static_cast<u32>(bytes.size()));
}

void XmlWriter::writeTabs(std::string& out) const
{
    for (s32 i = 0; i < tabDepth; ++i)
        appendUnit(out, '\t');
}

void XmlWriter::writeXMLHeader()
{
    if (!file)
        return;
    std::string out;
    // Comes out as the bytes FF FE. A byte-order mark counts only at the start of the file, so the
    // header has to be written before anything else.
    appendUnit(out, 0xFEFF);
    appendAscii(out, "<?xml version=\"1.0\"?>");
    flush(out);
    writeLineBreak();
    textWrittenLast = false;
}

void XmlWriter::writeOpeningTagStart(const wchar_t* name)
{
    std::string out;
    writeTabs(out);
    appendAscii(out, "<");
    appendName(out, name);
    flush(out);
}

void XmlWriter::writeOpeningTagEnd(bool empty)
{
    std::string out;
    if (empty) {
        appendAscii(out, " />");
    } else {
        appendAscii(out, ">");
        // An empty element leaves the depth alone because it gets no closing tag.
        ++tabDepth;
    }
    flush(out);
    // Needed after attributes: their values go through writeText, which sets the flag, and a later
    // closing tag would then lose its indentation.
    textWrittenLast = false;
}

void XmlWriter::writeElement(const wchar_t* name, bool empty, const core::array<core::stringw>& names,
                             const core::array<core::stringw>& values)
{
    if (!file || !name)
        return;
    writeOpeningTagStart(name);
    for (u32 i = 0; i < names.size() && i < values.size(); ++i)
        writeAttribute(names[i].c_str(), values[i].c_str());
    writeOpeningTagEnd(empty);
}

void XmlWriter::writeElement(const wchar_t* name, bool empty, const wchar_t* attr1Name, const wchar_t* attr1Value,
                             const wchar_t* attr2Name, const wchar_t* attr2Value, const wchar_t* attr3Name,
                             const wchar_t* attr3Value, const wchar_t* attr4Name, const wchar_t* attr4Value,
                             const wchar_t* attr5Name, const wchar_t* attr5Value)
{
    if (!file || !name)
        return;
    writeOpeningTagStart(name);
    // Null pairs are skipped one by one, so a gap does not stop later attributes from being
    // written.
    writeAttribute(attr1Name, attr1Value);
    writeAttribute(attr2Name, attr2Value);
    writeAttribute(attr3Name, attr3Value);
    writeAttribute(attr4Name, attr4Value);
    writeAttribute(attr5Name, attr5Value);
    writeOpeningTagEnd(empty);
}

void XmlWriter::writeAttribute(const wchar_t* name, const wchar_t* value)
{
    if (!file || !name || !value)
        return;
    std::string out;
    appendAscii(out, " ");
    appendName(out, name);
    appendAscii(out, "=\"");
    // Must be flushed before writeText, which writes to the file from its own buffer; otherwise
    // the value would precede its name.
    flush(out);
    writeText(value);
    out.clear();
    appendAscii(out, "\"");
    flush(out);
}

void XmlWriter::writeComment(const wchar_t* text)
{
    if (!file || !text)
        return;
    std::string out;
    appendAscii(out, "<!--");
    appendEscaped(out, text, true);
    appendAscii(out, "-->");
    flush(out);
    textWrittenLast = true;
}

void XmlWriter::writeClosingTag(const wchar_t* name)
{
    if (!file || !name)
        return;
    // Lowered before writeTabs so the closing tag lines up with its opening tag: one opened at
    // depth 0 raised the depth to 1 and closes with no tabs.
    --tabDepth;
    std::string out;
    // Tabs after text would become part of the element's content.
    if (!textWrittenLast)
        writeTabs(out);
    appendAscii(out, "</");
    appendName(out, name);
    appendAscii(out, ">");
    flush(out);
    textWrittenLast = false;
}

void XmlWriter::writeText(const wchar_t* text)
{
    if (!file || !text)
        return;
    std::string out;
    appendEscaped(out, text, false);
    flush(out);
    textWrittenLast = true;
}

void XmlWriter::writeLineBreak()
{
    if (!file)
        return;
    std::string out;
    // Appended directly, since appendEscaped would turn both characters into references.
    appendUnit(out, 0xD);
    appendUnit(out, 0xA);
    flush(out);
}

} // namespace engine
