// The logos file: its entries in order, attribute defaults, the exact text
// "true", hexadecimal colours, the main-menu logo list and a cut file.

#include "game/ui/LogosConfiguration.h"

#include "support/GameDataFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace game;
using namespace enginetest;

TEST(LogosConfiguration, ReadsTheLogoQueueWithItsDefaults)
{
    // The RefPtr takes over the reference that new creates, so the test drops nothing by hand.
    RefPtr<LogosConfiguration> logos(new LogosConfiguration());
    // The third Logo lacks an Image and has an unreadable colour, yet still makes an entry. The
    // last Logo stands after the closing tag, so a reader that ran on to the end of the text would
    // count four.
    RefPtr<XmlReader> reader = xmlReaderOn(
        "<Logos><Comment Text=\"skipped\"/>"
        "<Logo Image=\"logos/A.png\" Time=\"2600\" Skippable=\"true\" Stretched=\"true\" BgColor=\"FF000000\"/>"
        "<Logo Image=\"logos/B.png\" Skippable=\"True\" Stretched=\"yes\"/>"
        "<Logo BgColor=\"not hex\"/>"
        "<MMLogo Image=\"logos/M.png\" Pos=\"10;20\" URL=\"about:blank\"/>"
        "</Logos><Logo Image=\"after the end\"/>");
    EXPECT_TRUE(logos->read(reader.get()));
    // An ASSERT, because the lines below index entries 0 to 2 and must not run on a shorter queue.
    ASSERT_EQ(logos->getLogos().size(), 3u) << "reading stops at the end of Logos";
    const LogoEntry& a = logos->getLogos()[0];
    EXPECT_EQ(a.image, "logos/A.png");
    EXPECT_EQ(a.time, 2600);
    EXPECT_TRUE(a.skippable);
    EXPECT_TRUE(a.stretched);
    EXPECT_EQ(a.bgColor, 0xFF000000u) << "opaque black";
    const LogoEntry& b = logos->getLogos()[1];
    EXPECT_EQ(b.time, 0) << "no Time: gone at the next update";
    EXPECT_FALSE(b.skippable) << "only the exact text true";
    EXPECT_FALSE(b.stretched);
    EXPECT_EQ(b.bgColor, 0u) << "no colour: transparent black";
    EXPECT_EQ(logos->getLogos()[2].image, "");
    // An unreadable colour gives the same 0 as a missing one.
    EXPECT_EQ(logos->getLogos()[2].bgColor, 0u);
    ASSERT_EQ(logos->getMainMenuLogos().size(), 1u);
    // The text "10;20" is split at the semicolon into x 10 and y 20.
    EXPECT_EQ(logos->getMainMenuLogos()[0].pos, core::vector2df(10, 20));
    EXPECT_EQ(logos->getMainMenuLogos()[0].url, "about:blank");

    // Taking a logo removes the front entry, so the references a and b into the queue must not be
    // used from here on.
    LogoEntry taken;
    EXPECT_TRUE(logos->takeNextLogo(taken));
    EXPECT_EQ(taken.image, "logos/A.png");
    EXPECT_EQ(logos->getLogos().size(), 2u) << "the queue loses the logo shown";
}

TEST(LogosConfiguration, ACutFileKeepsWhatWasReadAndSaysSo)
{
    RefPtr<LogosConfiguration> logos(new LogosConfiguration());
    // The Logo element itself is complete and only the closing Logos tag is lacking, hence one
    // entry beside a false result.
    RefPtr<XmlReader> reader = xmlReaderOn("<Logos><Logo Image=\"a.png\" Time=\"5\"/>");
    // The capture has to begin before the read, and the first contains call ends it.
    LogCapture log;
    EXPECT_FALSE(logos->read(reader.get()));
    EXPECT_TRUE(log.contains("ERR: ")) << log.text();
    EXPECT_EQ(logos->getLogos().size(), 1u);
    EXPECT_FALSE(logos->read(nullptr));
}
