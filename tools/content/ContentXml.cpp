/*
 * Builds an XML document in memory and puts it on disk in one step. The constructor emits the
 * header, each tag call goes through the engine's writer into a byte buffer, and finish copies
 * that buffer to the path. An object destroyed without finish leaves the disk untouched. Callers
 * pair open with close themselves, as no list of open tags is kept here.
 */
#include "tools/content/ContentXml.h"

#include "engine/core/IWriteFile.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlWriter.h"

#include <fstream>

namespace content {

// The bytes the XML writer hands over, kept until they go to disk.
class BufferFile : public engine::IWriteFile {
public:
    engine::s32 write(const void* data, engine::u32 count) override
    {
        bytes.append(static_cast<const char*>(data), count);
        return static_cast<engine::s32>(count);
    }
    // Bytes are only ever appended, so seeking is refused.
    bool seek(engine::s32, bool) override { return false; }
    engine::s32 getPos() const override { return static_cast<engine::s32>(bytes.size()); }
    const engine::core::stringw& getFileName() const override { return name; }

    std::string bytes;

private:
    engine::core::stringw name;
};

XmlFile::XmlFile(std::string filePath) : path(std::move(filePath)), buffer(new BufferFile), writer(new engine::XmlWriter(buffer))
{
    writer->writeXMLHeader();
}

XmlFile::~XmlFile()
{
    // The writer was built on the buffer, so it is released first.
    writer->drop();
    buffer->drop();
}

void XmlFile::element(const wchar_t* name, bool isEmpty, Attributes attributes)
{
    engine::core::array<engine::core::stringw> names, values;
    for (const auto& [attribute, value] : attributes) {
        // Pushed in step, so equal indexes belong together.
        names.push_back(attribute);
        values.push_back(engine::fromUtf8(value.data(), value.size()));
    }
    writer->writeElement(name, isEmpty, names, values);
    writer->writeLineBreak();
}

void XmlFile::open(const wchar_t* name, Attributes attributes) { element(name, false, attributes); }

void XmlFile::empty(const wchar_t* name, Attributes attributes) { element(name, true, attributes); }

void XmlFile::close(const wchar_t* name)
{
    writer->writeClosingTag(name);
    writer->writeLineBreak();
}

bool XmlFile::finish()
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(buffer->bytes.data(), static_cast<std::streamsize>(buffer->bytes.size()));
    out.close();
    // Tested after closing, so a failed open, write or final flush all give false.
    return static_cast<bool>(out);
}

} // namespace content
