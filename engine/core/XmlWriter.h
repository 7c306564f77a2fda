#pragma once
// XmlWriter: writes XML text as UTF-16 little-endian to an IWriteFile. The
// caller writes the header, elements, attributes, text, closing tags and line
// breaks in order; the writer adds the byte-order mark, one tab of
// indentation per open element and the escaping of text, comments and
// attribute values. Element and attribute names are written as given.
//
// The writer grabs its file and drops it when destroyed; a writer on a null
// file accepts every call and writes nothing. Line breaks are CR LF. The
// bytes are the same whatever the width of wchar_t: characters above U+FFFF
// become surrogate pairs (a pair already in the text, as typed UTF-16 units
// leave it, is written once as that pair), and characters XML cannot hold (control characters
// other than tab, CR and LF, unpaired surrogates, U+FFFE and U+FFFF) are
// written as U+FFFD.

#include "engine/core/IWriteFile.h"

#include <string>

namespace engine {

class XmlWriter : public ReferenceCounted {
public:
    explicit XmlWriter(IWriteFile* file);
    ~XmlWriter() override;
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // The byte-order mark, <?xml version="1.0"?> and a line break.
    virtual void writeXMLHeader();
    // An opening tag (or, with empty, a " />" element) indented by the depth,
    // with the attributes names[i] = values[i] while both arrays have an i.
    virtual void writeElement(const wchar_t* name, bool empty, const core::array<core::stringw>& names,
                              const core::array<core::stringw>& values);
    // The same with up to five attributes; a pair is written only when both
    // its name and value are non-null.
    virtual void writeElement(const wchar_t* name, bool empty = false,
                              const wchar_t* attr1Name = nullptr, const wchar_t* attr1Value = nullptr,
                              const wchar_t* attr2Name = nullptr, const wchar_t* attr2Value = nullptr,
                              const wchar_t* attr3Name = nullptr, const wchar_t* attr3Value = nullptr,
                              const wchar_t* attr4Name = nullptr, const wchar_t* attr4Value = nullptr,
                              const wchar_t* attr5Name = nullptr, const wchar_t* attr5Value = nullptr);
    // <!--text--> at the start of the line, without indentation.
    virtual void writeComment(const wchar_t* text);
    // Indented unless it follows text directly.
    virtual void writeClosingTag(const wchar_t* name);
    // Escaped text, written in one piece.
    virtual void writeText(const wchar_t* text);
    virtual void writeLineBreak();

    s32 getTabDepth() const { return tabDepth; }

private:
    // The indented "<name" of an opening tag, and the ">" or " />" that
    // ends it after the attributes.
    void writeOpeningTagStart(const wchar_t* name);
    void writeOpeningTagEnd(bool empty);
    void writeAttribute(const wchar_t* name, const wchar_t* value);
    void writeTabs(std::string& out) const;
    void flush(const std::string& bytes);

    IWriteFile* file;
    s32 tabDepth = 0;
    bool textWrittenLast = false;
};

} // namespace engine
