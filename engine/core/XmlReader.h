#pragma once
// XmlReader: the engine's XML parser, a forward-only pull reader. The
// constructor reads the whole file, decodes it by its byte-order mark
// (UTF-32 BE/LE, UTF-16 BE/LE, UTF-8) or, without a mark, as UTF-8 when the
// XML declaration names that encoding (encoding="UTF-8", in any case) and
// as 8-bit Latin-1 text otherwise, and keeps it in memory; each read() then
// reports one node: a start or empty-element tag with its attributes, an
// end tag, text, a comment (or any other "<!" construct), a CDATA section or
// a "<?" construct (which stores nothing: the name stays that of the node
// before). Only start and end tags clear the attributes. It does not
// validate.
//
// Wide text is code points where wchar_t has 32 bits and UTF-16 code units
// where it has 16, so a document gives the same characters on every
// platform. A NUL character ends the document (and is logged as an error).
//
// References are replaced in text and attribute values: first from one
// process-wide entity list, "&amp;", "&lt;", "&gt;", "&quot;", "&apos;",
// "&#xD;" and "&#xA;" (the spellings the XML writer uses), plus whatever
// addEntity appends; then numeric character references, decimal ("&#233;")
// and hexadecimal ("&#xE9;"), by their character. Other references, and
// numeric ones of characters XML text cannot hold, are copied unchanged
// (the first of them is logged as a warning).
//
// Undecodable bytes (UTF-8 that is not, UTF-32 units that are no code
// point) read as U+FFFD; they are logged once as an error and reading goes
// on, so the rest of the document is not lost. Damaged markup (a truncated
// document, an unterminated comment, CDATA section or attribute value) and
// an unreadable file are logged as errors; reading then ends. Text between
// tags is reported when it is 3 or more characters long, even if it is only
// white space.
//
// The reader keeps no reference to the file. References returned by the
// name and attribute getters stay valid until the next read() or the
// reader's destruction. Main thread only: the entity list has no lock.

#include "engine/core/ReferenceCounted.h"

#include <memory>
#include <vector>

namespace engine {

class IReadFile;

enum class XmlNodeType : s32 {
    None = 0,        // nothing read yet
    Element = 1,     // a start tag or an empty-element tag
    ElementEnd = 2,  // an end tag
    Text = 3,        // character data before a tag
    Comment = 4,     // a comment, or another "<!" construct that is not CDATA
    CData = 5,       // a CDATA section
    Declaration = 6, // a "<?" construct (XML declaration, processing instruction)
};

class XmlReader : public ReferenceCounted {
public:
    // file may be null: the reader is then empty.
    explicit XmlReader(IReadFile* file);
    ~XmlReader() override;
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    // Moves to the next node; false when nothing more is left (or the rest
    // of the document is damaged).
    virtual bool read();
    // True when the current start tag closes itself ("<a/>").
    virtual bool isEmptyElement() const;
    virtual XmlNodeType getNodeType() const;
    // The element name of a start or end tag; the content of a text,
    // comment or CDATA node.
    virtual const core::stringw& getNodeName() const;
    virtual const core::stringw& getNodeData() const;

    virtual u32 getAttributeCount() const;
    // The shared empty string (getEmptyStringw) when index is not below the
    // count.
    virtual const core::stringw& getAttributeName(u32 index) const;
    // The first attribute of that name (case-sensitive); the shared empty
    // string when there is none or the name is empty.
    virtual const core::stringw& getAttributeValue(const core::stringw& name) const;
    virtual const core::stringw& getAttributeValue(u32 index) const;
    // The value read as a float and truncated toward zero (clamped to the
    // s32 range); defaultValue when the attribute is missing.
    virtual s32 getAttributeValueAsInt(u32 index, s32 defaultValue) const;
    virtual s32 getAttributeValueAsInt(const core::stringw& name, s32 defaultValue) const;
    // The value's leading number (0 when it starts with none); defaultValue
    // when the attribute is missing.
    virtual f32 getAttributeValueAsFloat(u32 index, f32 defaultValue) const;
    virtual f32 getAttributeValueAsFloat(const core::stringw& name, f32 defaultValue) const;

    // The process-wide entity list: each entry is the replacement character
    // followed by the reference without its "&" ("&amp;" is '&' + "amp;").
    // True once the reader found the document cut short or its markup
    // damaged (or the file unreadable): what it reported is not the whole
    // document. Undecodable characters alone do not count.
    bool isDamaged() const { return damaged; }

    virtual core::array<core::stringw>& getEntityList();
    // Appends an entry (replacement character, then the reference without
    // "&") for every reader from then on. Entries of fewer than two
    // characters are refused.
    virtual void addEntity(const core::stringw& entry);

private:
    // A wide string the parser writes into directly. room is a lower bound
    // of its buffer's size in characters: a span that fits reuses the
    // buffer. A copy starts without that knowledge.
    struct WideText {
        core::stringw text;
        size_t room = 0;

        WideText() = default;
        WideText(const WideText& other) : text(other.text) {}
        WideText& operator=(const WideText& other)
        {
            text = other.text;
            room = 0;
            return *this;
        }
        // The buffer, with room for length characters and a terminator.
        wchar_t* prepare(size_t length);
        // Ends the text written into the buffer after length characters.
        void finish(wchar_t* buffer, size_t length);
        void assign(const wchar_t* units, size_t length);
        void grow(size_t needed);
    };
    struct Attribute {
        WideText name;
        WideText value;
    };
    // How the loaded text is stored: the file's own bytes (8-bit text, or
    // UTF-8 that was checked to be valid), its 16-bit units in the machine's
    // byte order, or wide characters decoded in advance (UTF-32 and damaged
    // UTF-8). The parser works on these units directly and decodes only what
    // it stores in names and values.
    enum class Units : u8 { None, Latin1, Utf8, Utf16, Wide };
    // The parser for one kind of units (defined with the reader).
    template <class Encoding>
    struct Parser;

    void loadText(IReadFile* file);
    // Takes over the file's bytes (size of them, then 4 zero bytes).
    void decode(std::unique_ptr<char16_t[]> storage, u32 size);
    // UTF-8 from byte offset on: parsed in place when valid, decoded with
    // U+FFFD for what is not.
    void decodeUtf8(std::unique_ptr<char16_t[]> storage, u32 offset, u32 size);
    void logProblem(const core::stringw& message, bool error) const;
    // Reports a NUL character that ended the text before the file's end.
    void reportNul(bool cut);
    // Logs that the document ends inside the named construct and ends
    // reading; returns false.
    bool failTruncated(const char* construct, size_t at);
    // Reaching the end of the text: reports unclosed elements and documents
    // without any element.
    void finishDocument();
    // The line (from 1) of the unit at index.
    u32 lineAt(size_t index) const;
    // Replaces the references in the decoded text [b, e) of the span that
    // starts at unit spanStart, in place; returns the new end.
    wchar_t* replaceEntities(wchar_t* b, wchar_t* e, size_t spanStart);
    const Attribute* findAttribute(const core::stringw& name) const;

    // The file's bytes, held as 16-bit units so that UTF-16 text can be used
    // in place; Latin1 and Utf8 text is read through a byte pointer.
    std::unique_ptr<char16_t[]> storage;
    std::unique_ptr<wchar_t[]> wide;        // Wide text
    Units units = Units::None;
    void* textBegin = nullptr; // the first unit; a NUL unit follows the last
    size_t textLength = 0;     // in units
    size_t position = 0;       // index of the next unit to parse
    bool finished = false;
    bool damaged = false;
    bool asciiOnly = false;     // Utf8 text without any byte above 0x7F
    bool hasSurrogates = false; // Utf16 text with surrogate units

    XmlNodeType nodeType = XmlNodeType::None;
    WideText nodeText; // the node's name or content
    bool emptyElement = false;
    // Entries up to attributeCount are the current tag's; later ones are kept
    // only to reuse their storage.
    core::array<Attribute> attributes;
    u32 attributeCount = 0;

    u32 openElements = 0;
    bool sawElement = false;
    bool reportedUnknownEntity = false;
    core::stringw fileName;
    std::vector<wchar_t> scratch;
};

// Moves the reader past the current element: to its matching end tag,
// nested elements counted; nothing for an empty-element tag or when the
// reader is not on a start tag (or is null).
void skipXmlElement(XmlReader* reader);

} // namespace engine
