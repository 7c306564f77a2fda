// The pictures and fonts of the content, read by the engine: every atlas
// collection publishes all its rectangles, every picture a scene may ask
// for is defined once, every font has its glyphs and its page.

#include "tests/assets/ContentOnDisk.h"

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/ImageTexture.h"

#include "support/LogCapture.h"

#include <set>

using namespace engine;
using namespace enginetest;

namespace {

// Clearing the lowest set bit leaves zero only for a power of two: 512 & 511 is 0, but 768 & 767
// is 512. Zero itself is refused first, since the bit test alone would accept it.
bool powerOfTwo(u32 n) { return n && !(n & (n - 1)); }

} // namespace

// Atlases are loaded one at a time and measured against their own XML, while the set of picture
// names is carried across all of them, which is how a name used in two atlases comes to light.
TEST(PicturesContent, EveryAtlasPublishesAllItsPicturesOnceOnPowerOfTwoPages)
{
    ContentOnDisk disk;
    std::set<std::string> seen;
    for (const std::string& name : contentFiles(".xml")) {
        // Only names that begin with the eight characters "atlases/" go on; the other XML files of
        // the content are not atlases.
        if (name.compare(0, 8, "atlases/") != 0)
            continue;
        const XmlElement document = readContentXml(name);
        const size_t entries = document.all("t").size();
        // A new capture for each atlas keeps an error from being blamed on the ones that follow.
        LogCapture log;
        RefPtr<CAtlasTextureCollection> atlas = disk.loadAtlas(name);
        ASSERT_TRUE(atlas) << name << " loads";
        EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << name << ":\n" << log.text();
        EXPECT_EQ(atlas->getAtlasTextureCount(), entries) << name << ": every rectangle becomes a picture";
        for (u32 i = 0; i < atlas->getFileNames().size(); ++i) {
            ASSERT_TRUE(atlas->getImageTexture(i)) << name << " page " << i << " loads";
            const core::dimension2d<u32> size = atlas->getImageTexture(i)->getTexture()->getOriginalSize();
            EXPECT_TRUE(powerOfTwo(size.Width) && powerOfTwo(size.Height)) << name << " page " << i;
        }
        for (u32 i = 0; i < atlas->getAtlasTextureCount(); ++i) {
            CAtlasTexture* picture = atlas->getAtlasTexture(i);
            const std::string picked = toUtf8(picture->getContentId().getName());
            // insert reports false in second when the name is already in the set, whether it came
            // from an earlier atlas or from this one.
            EXPECT_TRUE(seen.insert(picked).second) << picked << " is defined by two atlases; the first loaded would win";
            const core::rectf& r = picture->getTextureRect();
            // The rectangle is in fractions of the page, from 0 to 1. Requiring a positive width
            // and height also refuses empty and flipped rectangles.
            EXPECT_TRUE(r.UpperLeftCorner.X >= 0 && r.LowerRightCorner.X <= 1 && r.UpperLeftCorner.Y >= 0 &&
                        r.LowerRightCorner.Y <= 1 && r.getWidth() > 0 && r.getHeight() > 0)
                << picked << " lies on its page";
            const RefPtr<CAtlasTexture> found(disk.content->getAtlasTexture(fromUtf8(picked.data(), picked.size()), false));
            // The very same object must come back, not just a picture of that name. The atlas is
            // still held by this pass of the loop, so the lookup has to stay inside it.
            EXPECT_TRUE(found.get() == picture)
                << picked << " is found by its name while its atlas is loaded";
        }
    }
    // Without a lower bound, a scan that found no atlases would pass every check above without
    // testing anything.
    EXPECT_GT(seen.size(), 100u);
    for (const std::string& standalone : contentFiles(".png"))
        EXPECT_FALSE(seen.count(standalone)) << standalone << " is both a file and an atlas picture";
}

// The named font is checked for separately, because the loop only visits the fonts it finds and
// could not notice one that is absent.
TEST(PicturesContent, EveryFontHasItsGlyphsItsKerningAndItsPage)
{
    ContentOnDisk disk;
    const std::vector<std::string> fonts = contentFiles(".vfnt");
    EXPECT_TRUE(std::find(fonts.begin(), fonts.end(), "fonts/arial16_nc.vfnt") != fonts.end())
        << "the developer overlay's font";
    for (const std::string& name : fonts) {
        LogCapture log;
        RefPtr<BitmapFont> font(
            static_cast<BitmapFont*>(disk.content->getContent(ECT_FONT, fromUtf8(name.data(), name.size()), true)));
        ASSERT_TRUE(font) << name << " loads";
        EXPECT_EQ(log.text().find("ERR: "), std::string::npos) << name << ":\n" << log.text();
        EXPECT_GE(font->getGlyphCount(), 190u) << name << ": Latin-1 and punctuation";
        EXPECT_GT(font->getLineHeight(), 10.f) << name;
        // An assert, since page 0 is fetched next and there must be exactly one page.
        ASSERT_EQ(font->getPageCount(), 1u) << name;
        EXPECT_TRUE(font->getPage(0)) << name << " finds its page";
        // Negative kerning draws the two letters together; zero would mean the pair has no entry
        // that does so.
        EXPECT_LT(font->getKerning(L'A', L'V'), 0) << name << " kerns A and V";
        // The 13 characters must measure more than 50 together, just under 4 each on average,
        // which fails if glyphs come without their advance.
        EXPECT_GT(font->getTextExtent(L"Tavorin Dunes", core::vector2df(0, 0)).X, 50.f) << name;
    }
}
