#pragma once
// XmlFile: writes one XML file of the content the way the engine writes XML
// (its XmlWriter: UTF-16 with a byte-order mark, one tab per level, CR LF),
// collecting the bytes in memory and putting them on disk in one piece at
// `finish`, which reports whether that worked. Attribute values are given as
// UTF-8.

#include <initializer_list>
#include <string>
#include <utility>

namespace engine {
class XmlWriter;
}

namespace content {

class BufferFile;

class XmlFile {
public:
    using Attributes = std::initializer_list<std::pair<const wchar_t*, std::string>>;

    explicit XmlFile(std::string path);
    ~XmlFile();
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;

    // Always true: the file is made at `finish`.
    bool isOpen() const { return true; }

    // An opening tag on a line of its own; `close` writes its closing tag.
    void open(const wchar_t* name, Attributes attributes = {});
    void close(const wchar_t* name);
    // An element without content: <name a="..." />.
    void empty(const wchar_t* name, Attributes attributes);
    // The header line is written by the constructor.
    bool finish();

private:
    void element(const wchar_t* name, bool isEmpty, Attributes attributes);

    std::string path;
    BufferFile* buffer;
    engine::XmlWriter* writer;
};

} // namespace content
