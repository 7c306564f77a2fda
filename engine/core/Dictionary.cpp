#include "engine/core/Dictionary.h"

#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include <string>

namespace engine {

namespace {

// Builds a result in one buffer: linear in the length, and characters of
// any value (a zero too) are copied as they are.
class TextBuilder {
public:
    explicit TextBuilder(u32 expectedLength) { buffer.reserve(expectedLength); }
    // text[from, to)
    void appendRange(const core::stringw& text, u32 from, u32 to)
    {
        if (to > from)
            buffer.append(text.c_str() + from, to - from);
    }
    void append(const core::stringw& text) { buffer.append(text.c_str(), text.size()); }
    core::stringw take() const { return core::stringw(buffer.data(), static_cast<u32>(buffer.size())); }

private:
    std::wstring buffer;
};

} // namespace

Dictionary::~Dictionary() = default;

core::stringw Dictionary::translate(const core::stringw& text) const
{
    const u32 length = text.size();
    if (length < 2)
        return text;

    TextBuilder result(length);
    u32 runStart = 0; // first character not yet copied
    u32 i = 0;
    while (i + 1 < length) {
        if (text[i] != L'%') {
            ++i;
            continue;
        }
        if (text[i + 1] == L'%') {
            // "%%" stands for one "%".
            result.appendRange(text, runStart, i + 1);
            i += 2;
            runStart = i;
            continue;
        }
        const s32 close = text.findNext(L'%', i + 1);
        if (close < 0) {
            // A lone "%" is ordinary text ("100% sure"): keep it and the rest.
            break;
        }
        result.appendRange(text, runStart, i);
        const u32 tagStart = i + 1;
        const u32 tagEnd = static_cast<u32>(close);
        result.append(getText(narrow(text.subString(tagStart, static_cast<s32>(tagEnd - tagStart)))));
        i = tagEnd + 1;
        runStart = i;
    }
    result.appendRange(text, runStart, length);
    return result.take();
}

core::stringw Dictionary::getText(const core::stringc& tag) const
{
    TreeMap<core::stringc, core::stringw>::ConstIterator it = texts.find(tag);
    if (!it.atEnd())
        return it.getValue();
    core::stringw placeholder(L"%");
    placeholder.append(widen(tag));
    placeholder.append(L'%');
    return placeholder;
}

core::stringw Dictionary::format(const core::stringc& tag, const core::stringw& a1, const core::stringw& a2,
                                 const core::stringw& a3, const core::stringw& a4) const
{
    const core::stringw text = getText(tag);
    const u32 length = text.size();
    if (length < 2)
        return text;

    const core::stringw* const arguments[4] = {&a1, &a2, &a3, &a4};
    u32 used = 0;
    TextBuilder result(length);
    u32 runStart = 0;
    u32 i = 0;
    while (i + 1 < length && used < 4) {
        if (text[i] == L'#' && (text[i + 1] == L'p' || text[i + 1] == L'P')) {
            result.appendRange(text, runStart, i);
            result.append(*arguments[used++]);
            i += 2;
            runStart = i;
        } else {
            ++i;
        }
    }
    result.appendRange(text, runStart, length);
    return result.take();
}

void Dictionary::setText(const core::stringc& tag, const core::stringw& text)
{
    TreeMap<core::stringc, core::stringw>::InsertResult slot = texts.insert(tag, text);
    if (!slot.inserted)
        slot.iterator->setValue(text);
}

bool Dictionary::load(XmlReader* reader)
{
    if (!reader)
        return false;
    while (reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element || reader->isEmptyElement())
            continue;
        const core::stringw& name = reader->getNodeName();
        if (name == L"Dictionary")
            readStrings(reader);
        else if (name == L"texts")
            readPhrases(reader);
    }
    return true;
}

void Dictionary::clear() { texts.clear(); }

// <texts><phrase tag="..." text="..." /></texts>
void Dictionary::readPhrases(XmlReader* reader)
{
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::Element && reader->getNodeName() == L"phrase")
            setText(narrow(reader->getAttributeValue(core::stringw(L"tag"))),
                    reader->getAttributeValue(core::stringw(L"text")));
        else if (type == XmlNodeType::ElementEnd && reader->getNodeName() == L"texts")
            return;
    }
}

// <Dictionary><s n="...">text</s></Dictionary>. An "s" without text (also
// "<s n="x" />") gives its tag the empty text.
void Dictionary::readStrings(XmlReader* reader)
{
    core::stringc pendingTag;
    bool pending = false;
    while (reader->read()) {
        switch (reader->getNodeType()) {
        case XmlNodeType::Element:
            if (reader->getNodeName() != L"s")
                break;
            {
                const core::stringw& tag = reader->getAttributeValue(core::stringw(L"n"));
                if (!tag.empty()) {
                    pendingTag = narrow(tag);
                    pending = true;
                }
            }
            if (pending && reader->isEmptyElement()) {
                setText(pendingTag, core::stringw());
                pending = false;
            }
            break;
        case XmlNodeType::Text:
            if (pending) {
                setText(pendingTag, reader->getNodeData());
                pending = false;
            }
            break;
        case XmlNodeType::ElementEnd:
            if (reader->getNodeName() == L"Dictionary")
                return;
            if (pending && reader->getNodeName() == L"s") {
                setText(pendingTag, core::stringw());
                pending = false;
            }
            break;
        default:
            break;
        }
    }
}

} // namespace engine
