// Throughput of the XML reader on a generated 20 MB scene-like document
// (nested SceneNode elements with Properties of typed values), in UTF-8 and
// UTF-16, beside expat and pugixml (parsing in place) on the same bytes.
// Each side starts from the bytes in memory and copies them once (the
// reader reads its file, pugixml gets a writable copy to parse in place);
// each ends with every element name, attribute name and value and every
// text held as a terminated string (the reader's wide strings, expat's and
// pugixml's own). The loops touch one character of each and measure
// nothing, so no side pays for a strlen the others skip.

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr size_t kDocumentSize = 20u << 20;

// One node with its properties, a state and children down to depth 4.
void appendNode(std::string& out, int depth, unsigned& counter)
{
    const std::string indent(static_cast<size_t>(depth), '\t');
    const unsigned id = counter++;
    char line[256];
    std::snprintf(line, sizeof line, "%s<SceneNode Type=\"%s\" Name=\"Node%u\">\r\n", indent.c_str(),
                  id % 3 == 0 ? "SpriteNode" : (id % 3 == 1 ? "TextNode" : "ControlNode"), id);
    out += line;
    out += indent + "\t<Properties>\r\n";
    std::snprintf(line, sizeof line, "%s\t\t<vector2d Name=\"Position\" Value=\"%u;%u\"/>\r\n", indent.c_str(),
                  id % 1024, (id * 7) % 768);
    out += line;
    std::snprintf(line, sizeof line, "%s\t\t<float Name=\"Rotation\" Value=\"%u.500000\"/>\r\n", indent.c_str(), id % 360);
    out += line;
    std::snprintf(line, sizeof line, "%s\t\t<color Name=\"Color\" Value=\"ff%06x\"/>\r\n", indent.c_str(),
                  (id * 2654435761u) & 0xFFFFFF);
    out += line;
    out += indent + "\t\t<bool Name=\"Visible\" Value=\"true\"/>\r\n";
    out += indent + "\t\t<rect Name=\"Frame\" Value=\"0;0;64;32\"/>\r\n";
    if (id % 4 == 0)
        out += indent + "\t\t<stringw Name=\"Text\" Value=\"Caf\xC3\xA9 &amp; 5 \xE2\x82\xAC\"/>\r\n";
    out += indent + "\t</Properties>\r\n";
    out += indent + "\t<State Name=\"NavTo\" NextState=\"Idle\">\r\n";
    out += indent + "\t\t<Animator Type=\"KeyFrame\" Name=\"Fade\"/>\r\n";
    out += indent + "\t</State>\r\n";
    if (depth < 4) {
        for (int i = 0; i < 3; ++i)
            appendNode(out, depth + 1, counter);
    }
    out += indent + "</SceneNode>\r\n";
}

const std::string& utf8Document()
{
    static const std::string document = [] {
        std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SceneNode Type=\"SceneNode\" Name=\"Root\">\r\n";
        unsigned counter = 0;
        while (out.size() < kDocumentSize)
            appendNode(out, 1, counter);
        out += "</SceneNode>\r\n";
        return out;
    }();
    return document;
}

const std::string& utf16Document()
{
    static const std::string document = [] {
        const std::string& utf8 = utf8Document();
        std::string body = utf8.substr(3);
        const std::string declared = "encoding=\"UTF-8\"";
        body.replace(body.find(declared), declared.size(), "encoding=\"UTF-16\"");
        const core::stringw wide = fromUtf8(body.data(), body.size());
        std::string out("\xFF\xFE", 2);
        appendUtf16LE(out, wide.c_str(), wide.size());
        return out;
    }();
    return document;
}

void runXmlReader(benchmark::State& state, const std::string& document)
{
    std::string bytes = document;
    for (auto _ : state) {
        RefPtr<MemoryFile> file(new MemoryFile(&bytes[0], static_cast<s32>(bytes.size()), L"bench.xml", false));
        RefPtr<XmlReader> reader(new XmlReader(file.get()));
        size_t touched = 0;
        while (reader->read()) {
            touched += static_cast<size_t>(reader->getNodeName().c_str()[0]);
            const u32 count = reader->getAttributeCount();
            for (u32 i = 0; i < count; ++i)
                touched += static_cast<size_t>(reader->getAttributeName(i).c_str()[0]) +
                           static_cast<size_t>(reader->getAttributeValue(i).c_str()[0]);
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    size_t& touched = *static_cast<size_t*>(data);
    touched += static_cast<unsigned char>(name[0]);
    for (const XML_Char** a = attributes; *a; a += 2)
        touched += static_cast<unsigned char>(a[0][0]) + static_cast<unsigned char>(a[1][0]);
}

void XMLCALL expatEnd(void* data, const XML_Char* name) { *static_cast<size_t*>(data) += static_cast<unsigned char>(name[0]); }

void XMLCALL expatText(void* data, const XML_Char*, int length) { *static_cast<size_t*>(data) += static_cast<size_t>(length); }

void runExpat(benchmark::State& state, const std::string& document)
{
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        size_t touched = 0;
        XML_SetUserData(parser, &touched);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        XML_SetCharacterDataHandler(parser, expatText);
        if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) != XML_STATUS_OK)
            state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(touched);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}

// options: pugixml's parse flags. parse_default drops text that is only
// white space; with parse_ws_pcdata it keeps it, as the engine's reader
// keeps every text of 3 or more characters.
void runPugixml(benchmark::State& state, const std::string& document, unsigned options)
{
    std::unique_ptr<char[]> buffer(new char[document.size()]);
    for (auto _ : state) {
        std::memcpy(buffer.get(), document.data(), document.size());
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(buffer.get(), document.size(), options))
            state.SkipWithError("pugixml could not parse the document");
        size_t touched = 0;
        // Every node, depth first, without recursion.
        pugi::xml_node node = doc.first_child();
        while (node) {
            touched += static_cast<unsigned char>(node.name()[0]) + static_cast<unsigned char>(node.value()[0]);
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                touched += static_cast<unsigned char>(a.name()[0]) + static_cast<unsigned char>(a.value()[0]);
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            while (node && !node.next_sibling())
                node = node.parent();
            if (node)
                node = node.next_sibling();
        }
        benchmark::DoNotOptimize(touched);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}

void XmlReaderUtf8(benchmark::State& state) { runXmlReader(state, utf8Document()); }
void ExpatUtf8(benchmark::State& state) { runExpat(state, utf8Document()); }
void PugixmlInPlaceUtf8(benchmark::State& state) { runPugixml(state, utf8Document(), pugi::parse_default); }
void PugixmlInPlaceWsUtf8(benchmark::State& state)
{
    runPugixml(state, utf8Document(), pugi::parse_default | pugi::parse_ws_pcdata);
}
void XmlReaderUtf16(benchmark::State& state) { runXmlReader(state, utf16Document()); }
void ExpatUtf16(benchmark::State& state) { runExpat(state, utf16Document()); }
void PugixmlInPlaceUtf16(benchmark::State& state) { runPugixml(state, utf16Document(), pugi::parse_default); }
void PugixmlInPlaceWsUtf16(benchmark::State& state)
{
    runPugixml(state, utf16Document(), pugi::parse_default | pugi::parse_ws_pcdata);
}

} // namespace

BENCHMARK(XmlReaderUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpatUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlInPlaceUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlInPlaceWsUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlReaderUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpatUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlInPlaceUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(PugixmlInPlaceWsUtf16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
