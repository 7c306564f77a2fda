// Feeds arbitrary bytes to the font processor as a font file and measures a
// text with every glyph the font read.

#include "engine/resources/BitmapFont.h"

#include "fuzz/ContentFuzzSupport.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    enginefuzz::silenceErrorLogs();
    static enginefuzz::EmptyContent content;
    enginefuzz::InputFile input(data, size, L"fonts/fuzz.vfnt");
    RefPtr<IContent> item(content.manager->getContentFromFile(ECT_FONT, input.file.get()));
    BitmapFont* font = dynamic_cast<BitmapFont*>(item.get());
    if (font) {
        for (u32 i = 0; i < font->getGlyphCount() + 1; ++i) {
            const SFontGlyph& glyph = font->getGlyph(i);
            // Every glyph's page is one of the font's or none.
            if (glyph.page != -1 && (glyph.page < 0 || u32(glyph.page) >= font->getPageCount()))
                __builtin_trap();
        }
        const wchar_t text[] = {L'A', L'\r', L'\n', L' ', L'x', wchar_t(0x00E9), 0};
        volatile f32 sink = font->getTextExtent(text, core::vector2df(1.f, 1.f)).X;
        (void)sink;
    }
    item.reset();
    content.manager->clearCache();
    return 0;
}
