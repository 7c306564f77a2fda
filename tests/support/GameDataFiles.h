#pragma once
// Helpers for the game's configuration readers: XML readers over fixture
// files (under tests/data) and over texts written in a test, and the check
// that a reader takes a file without logging any error or warning, which
// every configuration file of the game must pass.

#include "engine/core/FileObjects.h"
#include "engine/core/Unicode.h"
#include "engine/core/XmlReader.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace enginetest {

// A reader over a file by its path; an empty reader when it cannot be
// opened (the test then fails on what the reader gives).
inline engine::RefPtr<engine::XmlReader> openXmlFile(const std::string& path)
{
    engine::RefPtr<engine::ReadFile> file(new engine::ReadFile(engine::fromUtf8(path.data(), path.size())));
    EXPECT_TRUE(file->isOpen()) << "the file " << path << " should open";
    return engine::RefPtr<engine::XmlReader>(new engine::XmlReader(file->isOpen() ? file.get() : nullptr));
}

inline std::string fixturePath(const std::string& relativePath)
{
    return std::string(ENGINE_TEST_DATA_DIR) + "/" + relativePath;
}

// A fixture below tests/data.
inline engine::RefPtr<engine::XmlReader> openFixture(const std::string& relativePath)
{
    return openXmlFile(fixturePath(relativePath));
}

// A reader over a text (UTF-8 bytes; give it a byte-order mark for text
// beyond ASCII).
inline engine::RefPtr<engine::XmlReader> xmlReaderOn(const std::string& text)
{
    std::string bytes(text);
    engine::RefPtr<engine::MemoryFile> file(
        new engine::MemoryFile(&bytes[0], static_cast<engine::s32>(bytes.size()), L"test.xml", false));
    // The reader takes in the whole text at once; the bytes may go after it.
    return engine::RefPtr<engine::XmlReader>(new engine::XmlReader(file.get()));
}

// Runs load (a callable taking the reader and answering whether the file
// was complete) on the file at path and fails the test when it answers
// false or logs any error or warning.
template <class Load>
void expectReadsCleanly(const std::string& path, Load&& load)
{
    engine::RefPtr<engine::XmlReader> reader = openXmlFile(path);
    LogCapture log;
    const bool complete = load(reader.get());
    const std::string& text = log.text();
    EXPECT_TRUE(complete) << path << " should be read up to its closing root element";
    EXPECT_EQ(text.find("ERR: "), std::string::npos) << path << " should read without errors:\n" << text;
    EXPECT_EQ(text.find("WRN: "), std::string::npos) << path << " should read without warnings:\n" << text;
}

// expectReadsCleanly with the load of a new Catalogue (count 1, dropped
// after).
template <class Catalogue>
void expectCatalogueReadsCleanly(const std::string& path)
{
    expectReadsCleanly(
        path, [](engine::XmlReader* reader) { return engine::RefPtr<Catalogue>(new Catalogue)->load(reader); });
}

} // namespace enginetest
