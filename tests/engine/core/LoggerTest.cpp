#include "engine/core/Logger.h"

#include "support/LogCapture.h"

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
