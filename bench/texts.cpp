// Text throughput: 10,000 glyphs of text a frame, laid out once and drawn
// every frame into a 1024 x 768 window, by the engine's text nodes (a render
// pass as the scene manager runs it: collect, sort, batch, draw each item)
// and by SFML's sf::Text with the same strings, one after another in the
// same run on the same OpenGL implementation.
//
// Both draw the same glyph pictures: SFML rasterises DejaVu Sans at 16
// pixels, and the engine's bitmap font is made from SFML's glyph page and
// glyph metrics (rectangles, bearings, advances, kerning pairs), so the
// quads cover the same pixels within a pixel (SFML pads its glyph quads by
// a pixel on every side, the engine by half a pixel). 100 lines of 100 letters and
// punctuation each, with the spaces between words on top (neither draws a
// quad for a space; the text node keeps one for its editing operations); the
// lines overlap, every text starts on the screen and most run past its right
// edge. Windows have no depth or stencil buffer and no vertical sync.
//
// Needs an X display (Mesa's software renderer under Xvfb gives comparable
// figures); without DISPLAY the program says so and exits successfully.

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/TextNode.h"
#include "engine/video/ITexture.h"
#include "engine/video/QuadBatch.h"

#include "bench/OpenGLBenchWindow.h"

#include <SFML/Graphics.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;
using namespace enginebench;

namespace {

constexpr int ScreenWidth = EngineWindow::Width;
constexpr int ScreenHeight = EngineWindow::Height;
constexpr unsigned CharacterSize = 16;
constexpr int Lines = 100;
constexpr int GlyphsPerLine = 100;
const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const Alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?'-";

// The lines: words of 2 to 9 letters from a fixed linear congruential
// sequence, 100 letters a line not counting the spaces.
std::vector<std::string> makeLines()
{
    std::vector<std::string> lines;
    u32 state = 2024;
    const auto next = [&state](u32 range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const u32 letters = u32(std::char_traits<char>::length(Alphabet));
    for (int l = 0; l < Lines; ++l) {
        std::string line;
        int glyphs = 0;
        while (glyphs < GlyphsPerLine) {
            const int word = std::min(int(2 + next(8)), GlyphsPerLine - glyphs);
            if (!line.empty())
                line += ' ';
            for (int i = 0; i < word; ++i)
                line += Alphabet[next(letters)];
            glyphs += word;
        }
        lines.push_back(line);
    }
    return lines;
}

f32 lineY(int line)
{
    return f32(line) * f32(ScreenHeight - CharacterSize) / f32(Lines);
}

// SFML's rasterisation of the font at the benchmark's size: every glyph of
// the alphabet and the space requested, so that the page holds them all,
// and a copy of the page (taken here, before any window of the engine: SFML
// makes its own context current to read it).
struct SfmlGlyphs {
    sf::Font font;
    sf::Image page;
    bool loaded = false;

    SfmlGlyphs()
    {
        loaded = font.loadFromFile(FontFile);
        if (!loaded)
            return;
        font.getGlyph(' ', CharacterSize, false);
        for (const char* c = Alphabet; *c; ++c)
            font.getGlyph(sf::Uint32(*c), CharacterSize, false);
        page = font.getTexture(CharacterSize).copyToImage();
    }
};

SfmlGlyphs& sfmlGlyphs()
{
    static SfmlGlyphs glyphs;
    return glyphs;
}

// The engine's bitmap font over SFML's page: a glyph's rectangle is its
// place on the page, the space before it its left bearing and its depth
// below the line's top the baseline (the character size below the top, as
// SFML places its first line) plus its top bearing; the space after it
// makes up its advance.
class PageFont : public BitmapFont {
public:
    PageFont(CAtlasTexture* page, const sf::Font& font) : BitmapFont(ContentId())
    {
        page->grab();
        pages.push_back(page);
        addGlyph(' ', font);
        for (const char* c = Alphabet; *c; ++c)
            addGlyph(*c, font);
        defaultGlyph = 0;
        for (const char* a = Alphabet; *a; ++a) {
            for (const char* b = Alphabet; *b; ++b) {
                const s32 kerning = s32(std::lround(font.getKerning(sf::Uint32(*a), sf::Uint32(*b), CharacterSize)));
                if (kerning != 0)
                    kerningMap.insert(std::make_pair(u32(*a), u32(*b)), kerning);
            }
        }
    }
    bool loadXml(XmlReader*, u32) override { return false; }

private:
    void addGlyph(char character, const sf::Font& font)
    {
        const sf::Glyph& source = font.getGlyph(sf::Uint32(character), CharacterSize, false);
        // SFML's rectangles hold a pixel of padding round each glyph; the
        // engine's font gives the glyph itself (the text node pads its
        // quads by half a pixel). A glyph without pixels keeps no room.
        const f32 pad = source.textureRect.width > 2 && source.textureRect.height > 2 ? 1.f : 0.f;
        SFontGlyph glyph;
        glyph.page = 0;
        glyph.x1 = f32(source.textureRect.left) + pad;
        glyph.y1 = f32(source.textureRect.top) + pad;
        glyph.x2 = f32(source.textureRect.left + source.textureRect.width) - pad;
        glyph.y2 = f32(source.textureRect.top + source.textureRect.height) - pad;
        glyph.width = glyph.x2 - glyph.x1;
        glyph.height = glyph.y2 - glyph.y1;
        glyph.before = core::vector2df(source.bounds.left + pad, f32(CharacterSize) + source.bounds.top + pad);
        glyph.after = core::vector2df(source.advance - glyph.before.X - glyph.width, 0.f);
        glyphMap.insert(u32(character), s32(glyphs.size()));
        glyphs.push_back(glyph);
        lineHeight = core::max_(lineHeight, glyph.height + glyph.before.Y);
    }
};

void BM_EngineTextNodes(benchmark::State& state)
{
    SfmlGlyphs& glyphs = sfmlGlyphs();
    if (!glyphs.loaded) {
        state.SkipWithError("the DejaVu Sans font is not installed (fonts-dejavu-core)");
        return;
    }
    EngineWindow engineWindow;
    if (!engineWindow.open(state, "engine texts"))
        return;
    COpenGLDriver* driver = engineWindow.driver;
    {
        // SFML's page, as the engine's page texture.
        const sf::Vector2u size = glyphs.page.getSize();
        std::vector<u32> pixels(size_t(size.x) * size.y);
        for (u32 y = 0; y < size.y; ++y) {
            for (u32 x = 0; x < size.x; ++x) {
                const sf::Color c = glyphs.page.getPixel(x, y);
                pixels[size_t(y) * size.x + x] = video::SColor(c.a, c.r, c.g, c.b).color;
            }
        }
        RefPtr<ITexture> texture(engineWindow.makeTexture(pixels, size.x, size.y));
        RefPtr<CImageTexture> item(new CImageTexture(ContentId(), texture.get(), L"page", false));
        RefPtr<CAtlasTexture> page(new CAtlasTexture(ContentId(), item.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));
        RefPtr<PageFont> font(new PageFont(page.get(), glyphs.font));

        RefPtr<BaseNode> root(new BaseNode(ContentId(), nullptr, nullptr));
        const std::vector<std::string> lines = makeLines();
        u32 quads = 0;
        u32 drawn = 0;
        for (int l = 0; l < Lines; ++l) {
            TextNode* text = new TextNode(ContentId(), root.get(), nullptr);
            text->drop();
            text->setPosition(core::vector3df(4.f, lineY(l), 0.f));
            text->setBounds(core::vector3df(f32(ScreenWidth), 20.f, 0.f));
            text->setFont(font.get());
            text->setText(core::stringw(lines[size_t(l)].c_str()));
            quads += text->getGlyphQuadCount();
            drawn += text->getDrawCount();
        }
        state.counters["quads"] = quads;
        state.counters["drawn"] = drawn;

        RenderList items;
        const auto frame = [&]() {
            SDL_PumpEvents();
            driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
            runRenderPass(root.get(), driver, items);
            driver->endScene();
        };
        runFrames(state, "text nodes", frame);
    }
}

void BM_SFMLText(benchmark::State& state)
{
    SfmlGlyphs& glyphs = sfmlGlyphs();
    if (!glyphs.loaded) {
        state.SkipWithError("the DejaVu Sans font is not installed (fonts-dejavu-core)");
        return;
    }
    sf::ContextSettings settings(0, 0, 0);
    sf::RenderWindow window(sf::VideoMode(ScreenWidth, ScreenHeight), "SFML texts", sf::Style::Titlebar, settings);
    if (!window.isOpen()) {
        state.SkipWithError("SFML could not open a window");
        return;
    }
    window.setVerticalSyncEnabled(false);
    const std::vector<std::string> lines = makeLines();
    std::vector<sf::Text> texts(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        texts[l].setFont(glyphs.font);
        texts[l].setCharacterSize(CharacterSize);
        texts[l].setString(lines[l]);
        texts[l].setFillColor(sf::Color::White);
        texts[l].setPosition(4.f, lineY(int(l)));
    }
    const auto frame = [&]() {
        sf::Event event;
        while (window.pollEvent(event)) {
        }
        window.clear(sf::Color(20, 30, 40));
        for (const sf::Text& text : texts)
            window.draw(text);
        window.display();
    };
    runFrames(state, "SFML text", frame);
}

BENCHMARK(BM_EngineTextNodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_SFMLText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::printf("bench_texts: skipped: DISPLAY is not set; the texts are drawn into an X display "
                    "(run under Xvfb)\n");
        return 0;
    }
    if (!runBenchmarks(argc, argv))
        return 1;
    std::printf("\n%d lines of %d glyphs (DejaVu Sans, %u pixels), 1024 x 768, median of each contender's runs:\n",
                Lines, GlyphsPerLine, CharacterSize);
    for (const auto& entry : frameResults())
        std::printf("  %-12s %8.1f frames per second (%zu runs)\n", entry.first.c_str(), median(entry.second),
                    entry.second.size());
    const double sfml = median(frameResults()["SFML text"]);
    if (sfml > 0.0)
        std::printf("  text nodes / SFML text %6.2f\n", median(frameResults()["text nodes"]) / sfml);
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}
