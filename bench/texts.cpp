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
// punctuation each, with the spaces between words on top (the engine lays a
// quad for a space as well, SFML none); the lines overlap, every text is on
// the screen. Windows have no depth or stencil buffer and no vertical sync.
//
// Needs an X display (Mesa's software renderer under Xvfb gives comparable
// figures); without DISPLAY the program says so and exits successfully.

#if defined(_WIN32)

#include <cstdio>

int main()
{
    std::printf("bench_texts: skipped: the text comparison runs on Linux only\n");
    return 0;
}

#else

#include "engine/resources/AtlasTexture.h"
#include "engine/resources/BitmapFont.h"
#include "engine/resources/Image.h"
#include "engine/resources/ImageTexture.h"
#include "engine/scene/TextNode.h"
#include "engine/video/COpenGLDriver.h"
#include "engine/video/ITexture.h"
#include "engine/video/OpenGLContext.h"
#include "engine/video/OpenGLDriverFactory.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/posix/OpenGLContextSDL.h"

#include <SDL.h>
#include <SFML/Graphics.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr unsigned CharacterSize = 16;
constexpr int Lines = 100;
constexpr int GlyphsPerLine = 100;
const char* const FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const Alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:!?'-";

std::map<std::string, std::vector<double>>& results()
{
    static std::map<std::string, std::vector<double>> figures;
    return figures;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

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

void reportFrames(benchmark::State& state, const char* name, double seconds)
{
    const double fps = seconds > 0.0 ? double(state.iterations()) / seconds : 0.0;
    state.counters["fps"] = fps;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    state.SetLabel(renderer ? renderer : "");
    results()[name].push_back(fps);
}

template <class Frame>
void runFrames(benchmark::State& state, const char* name, Frame& frame)
{
    for (int i = 0; i < 5; ++i)
        frame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        frame();
    reportFrames(state, name, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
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

bool ensureSdlVideo(benchmark::State& state)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    state.SkipWithError((std::string("SDL video: ") + SDL_GetError()).c_str());
    return false;
}

void BM_EngineTextNodes(benchmark::State& state)
{
    SfmlGlyphs& glyphs = sfmlGlyphs();
    if (!glyphs.loaded) {
        state.SkipWithError("the DejaVu Sans font is not installed (fonts-dejavu-core)");
        return;
    }
    if (!ensureSdlVideo(state))
        return;
    DeviceCreationParameters params;
    params.driverType = EDT_OPENGL;
    params.width = ScreenWidth;
    params.height = ScreenHeight;
    params.bits = 32;
    params.depthBits = 0;
    params.vsync = false;
    SDL_Window* window = createOpenGLWindow("engine texts", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                            ScreenWidth, ScreenHeight, SDL_WINDOW_SHOWN, params);
    OpenGLContext* context = window ? createOpenGLContext(window, params) : nullptr;
    IVideoDriver* video = context ? createOpenGLDriver(params, nullptr, context) : nullptr;
    if (!video) {
        if (window)
            SDL_DestroyWindow(window);
        state.SkipWithError("the engine's OpenGL driver did not start");
        return;
    }
    COpenGLDriver* driver = static_cast<COpenGLDriver*>(video);
    SDL_ShowWindow(window);
    driver->setTextureCreationFlag(ETCF_CREATE_MIP_MAPS, false);

    {
        // SFML's page, as the engine's page texture.
        const sf::Image& sfmlPage = glyphs.page;
        const sf::Vector2u size = sfmlPage.getSize();
        RefPtr<CImage> image(new CImage(ContentId(), ECF_A8R8G8B8, core::dimension2d<u32>(size.x, size.y)));
        for (u32 y = 0; y < size.y; ++y) {
            for (u32 x = 0; x < size.x; ++x) {
                const sf::Color c = sfmlPage.getPixel(x, y);
                image->setPixel(x, y, video::SColor(c.a, c.r, c.g, c.b));
            }
        }
        RefPtr<ITexture> texture(driver->addTexture(image.get()));
        RefPtr<CImageTexture> item(new CImageTexture(ContentId(), texture.get(), L"page", false));
        RefPtr<CAtlasTexture> page(new CAtlasTexture(ContentId(), item.get(), core::rectf(0.f, 0.f, 1.f, 1.f)));
        RefPtr<PageFont> font(new PageFont(page.get(), glyphs.font));

        RefPtr<BaseNode> root(new BaseNode(ContentId(), nullptr, nullptr));
        const std::vector<std::string> lines = makeLines();
        u32 quads = 0;
        for (int l = 0; l < Lines; ++l) {
            TextNode* text = new TextNode(ContentId(), root.get(), nullptr);
            text->drop();
            text->setPosition(core::vector3df(4.f, lineY(l), 0.f));
            text->setBounds(core::vector3df(f32(ScreenWidth), 20.f, 0.f));
            text->setFont(font.get());
            text->setText(core::stringw(lines[size_t(l)].c_str()));
            quads += text->getGlyphQuadCount();
        }
        state.counters["quads"] = quads;

        RenderList items;
        QuadBatch* batch = driver->getQuadBatch();
        const auto frame = [&]() {
            SDL_PumpEvents();
            driver->beginScene(true, false, video::SColor(255, 20, 30, 40), SExposedVideoData(), nullptr);
            root->render(items);
            sortRenderList(items);
            batch->flush();
            batch->begin();
            for (u32 i = 0; i < items.size(); ++i)
                items[i].node->draw(driver, nullptr);
            batch->end();
            items.set_used(0);
            driver->endScene();
        };
        runFrames(state, "text nodes", frame);
        driver->setMaterial(SMaterial());
    }
    driver->drop();
    SDL_DestroyWindow(window);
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
    // Several runs of each contender in random order; the medians count.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (argc == 1) {
        args.push_back(repetitions);
        args.push_back(interleaving);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%d lines of %d glyphs (DejaVu Sans, %u pixels), 1024 x 768, median of each contender's runs:\n",
                Lines, GlyphsPerLine, CharacterSize);
    std::map<std::string, double> fps;
    for (const auto& entry : results()) {
        fps[entry.first] = median(entry.second);
        std::printf("  %-12s %8.1f frames per second (%zu runs)\n", entry.first.c_str(), fps[entry.first],
                    entry.second.size());
    }
    if (fps["SFML text"] > 0.0)
        std::printf("  text nodes / SFML text %6.2f\n", fps["text nodes"] / fps["SFML text"]);
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_Quit();
    return 0;
}

#endif
