#pragma once
// Helpers of the tests of the game's content: where the built content is
// (ENGINE_CONTENT_DIR, the folder the build fills with assets/ and
// assets.vca), the names of its files, its XML files as small element trees
// read with the engine's XML reader, and the content manager's rule for
// names inside a file.

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace enginetest {

inline std::string contentFolder() { return std::string(ENGINE_CONTENT_DIR) + "/assets"; }
inline std::string contentPath(const std::string& name) { return contentFolder() + "/" + name; }
inline bool contentExists(const std::string& name)
{
    return std::filesystem::is_regular_file(std::filesystem::u8path(contentPath(name)));
}

// The content names (relative, "/" separated) of the files that end with
// `ending`, sorted; every file for an empty ending.
inline std::vector<std::string> contentFiles(const std::string& ending)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const fs::path root = fs::u8path(contentFolder());
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = fs::relative(entry.path(), root).generic_u8string();
        if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One element with its attributes (UTF-8) and children, in document order.
struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<XmlElement> children;

    std::string attribute(const std::string& key) const
    {
        const auto found = attributes.find(key);
        return found == attributes.end() ? std::string() : found->second;
    }
    // Every element of the subtree named `wanted`, the element itself included.
    void collect(const std::string& wanted, std::vector<const XmlElement*>& out) const
    {
        if (name == wanted)
            out.push_back(this);
        for (const XmlElement& child : children)
            child.collect(wanted, out);
    }
    // Not on a temporary: the pointers would outlive it.
    std::vector<const XmlElement*> all(const std::string& wanted) const&&
        = delete;
    std::vector<const XmlElement*> all(const std::string& wanted) const&
    {
        std::vector<const XmlElement*> out;
        collect(wanted, out);
        return out;
    }
};

// The document of a content file under a nameless root element.
inline XmlElement readContentXml(const std::string& name)
{
    XmlElement document;
    const std::string path = contentPath(name);
    engine::RefPtr<engine::ReadFile> file(engine::openReadFile(engine::fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file) << name << " should be in the content";
    if (!file)
        return document;
    engine::RefPtr<engine::XmlReader> reader(new engine::XmlReader(file.get()));
    std::vector<XmlElement*> open{&document};
    while (reader->read()) {
        if (reader->getNodeType() == engine::XmlNodeType::Element) {
            XmlElement element;
            element.name = engine::toUtf8(reader->getNodeName());
            for (engine::u32 i = 0; i < reader->getAttributeCount(); ++i)
                element.attributes[engine::toUtf8(reader->getAttributeName(i))] = engine::toUtf8(reader->getAttributeValue(i));
            open.back()->children.push_back(element);
            if (!reader->isEmptyElement())
                open.push_back(&open.back()->children.back());
        } else if (reader->getNodeType() == engine::XmlNodeType::ElementEnd && open.size() > 1) {
            open.pop_back();
        }
    }
    return document;
}

// A name inside the file `base` as the content manager resolves it: against
// the file's folder, with "../" climbing one folder.
inline std::string resolveInside(const std::string& base, std::string name)
{
    std::string folder = base.substr(0, base.find_last_of('/') == std::string::npos ? 0 : base.find_last_of('/'));
    while (name.compare(0, 3, "../") == 0) {
        name.erase(0, 3);
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    while (name.compare(0, 2, "./") == 0)
        name.erase(0, 2);
    return folder.empty() ? name : folder + "/" + name;
}

// The tags between percent signs in a text.
inline std::vector<std::string> dictionaryTags(const std::string& text)
{
    std::vector<std::string> tags;
    for (size_t start = text.find('%'); start != std::string::npos;) {
        const size_t end = text.find('%', start + 1);
        if (end == std::string::npos)
            break;
        if (end > start + 1)
            tags.push_back(text.substr(start + 1, end - start - 1));
        start = text.find('%', end + 1);
    }
    return tags;
}

} // namespace enginetest
