#pragma once
// XML text in memory for the tests of readers that take an XmlReader.

#include "engine/core/FileObjects.h"
#include "engine/core/XmlReader.h"

#include <string>

namespace enginetest {

// An XML reader over text, standing on the first element.
class TextReader {
public:
    explicit TextReader(const std::string& text)
        : bytes(text), file(new engine::MemoryFile(&bytes[0], engine::s32(bytes.size()), L"text.xml", false)),
          reader(new engine::XmlReader(file.get()))
    {
        while (reader->read() && reader->getNodeType() != engine::XmlNodeType::Element) {
        }
    }
    engine::XmlReader* get() const { return reader.get(); }

private:
    std::string bytes;
    engine::RefPtr<engine::MemoryFile> file;
    engine::RefPtr<engine::XmlReader> reader;
};

} // namespace enginetest
