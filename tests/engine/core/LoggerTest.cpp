#include "engine/core/Logger.h"

#include "ArchiveTestSupport.h"
#include "support/LogCapture.h"

#include <fstream>
#include <iterator>

using namespace engine;
using enginetest::LogCapture;

TEST(Logger, WritesPrefixMessageCarriageReturnAndLineFeed)
{
    struct Case {
        s32 level;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {0, "hidden", ""},
        {1, "hello", "INF: hello\r\n"},
        {2, "careful", "WRN: careful\r\n"},
        {3, "", "ERR: \r\n"},
        {3, "%s %d", "ERR: %s %d\r\n"},
    };
    for (const Case& c : cases) {
        LogCapture capture;
        Logger::getLogger()->log(c.message, c.level);
        EXPECT_EQ(capture.text(), c.expected) << "level " << c.level << " message '" << c.message << "'";
    }
}

TEST(Logger, WidensHighBytesAsLatin1)
{
    LogCapture capture;
    Logger::getLogger()->log("caf\xe9", 1);
    EXPECT_EQ(capture.text(), "INF: caf\xc3\xa9\r\n") << "byte 0xE9 is U+00E9, written as UTF-8";
}

TEST(Logger, IsRecreatedAfterDestruction)
{
    Logger* first = Logger::getLogger();
    EXPECT_EQ(first, Logger::getLogger()) << "the logger is one object";
    Logger::destroyLogger();
    EXPECT_TRUE(Logger::wasDestroyed());
    Logger::getLogger();
    EXPECT_FALSE(Logger::wasDestroyed()) << "a new logger clears the destroyed flag";
}

TEST(Logger, WritesUtf16ToTheLogFile)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    Logger* logger = Logger::getLogger();
    logger->setLogFile(file);
    {
        LogCapture capture;
        logger->log(L"ab", 2);
    }
    logger->setLogFile(nullptr);
    std::rewind(file);
    char bytes[32] = {};
    const size_t n = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    const char expected[] = {'W', 0, 'R', 0, 'N', 0, ':', 0, ' ', 0, 'a', 0, 'b', 0, '\r', 0};
    ASSERT_EQ(n, sizeof expected);
    EXPECT_EQ(std::string(bytes, n), std::string(expected, sizeof expected)) << "prefix, message and CR as UTF-16LE";
}

namespace {

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text as the log file holds it: the byte-order mark once, then UTF-16LE.
std::string utf16(const std::string& ascii, bool mark)
{
    std::string bytes = mark ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

} // namespace

TEST(Logger, KeepsThisRunsLogFileAndTheOneBeforeWithTheStartUpsLines)
{
    enginetest::TempFolder temp;
    // A fresh logger, as at a program's start: nothing has been logged yet.
    Logger::destroyLogger();
    Logger* logger = Logger::getLogger();
    {
        LogCapture capture;
        logger->log("started", 1);
        ASSERT_TRUE(logger->openLogFile(temp.folder()));
        logger->log("first run", 2);
        EXPECT_EQ(capture.text(), "INF: started\r\nWRN: first run\r\n") << "the standard output is written as before";
    }
    EXPECT_EQ(readAll(temp / "log.txt"), utf16("INF: started\rWRN: first run\r", true))
        << "the lines from before the file was opened come first";
    {
        LogCapture capture;
        ASSERT_TRUE(logger->openLogFile(temp.folder()));
        logger->log("second run", 3);
    }
    EXPECT_EQ(readAll(temp / "log.previous.txt"), utf16("INF: started\rWRN: first run\r", true))
        << "the run before is kept beside";
    EXPECT_EQ(readAll(temp / "log.txt"), utf16("ERR: second run\r", true)) << "this run's file starts afresh";
    {
        LogCapture capture;
        ASSERT_TRUE(logger->openLogFile(temp.folder()));
    }
    EXPECT_EQ(readAll(temp / "log.previous.txt"), utf16("ERR: second run\r", true)) << "only one run before is kept";
    logger->setLogFile(nullptr);

    LogCapture capture;
    EXPECT_FALSE(logger->openLogFile(temp.file("missing/folder")));
    EXPECT_TRUE(capture.contains("WRN: The log file could not be created: ")) << capture.text();
    Logger::destroyLogger();
}
