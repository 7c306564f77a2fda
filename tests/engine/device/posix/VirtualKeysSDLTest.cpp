#include "engine/device/posix/VirtualKeysSDL.h"

#include "engine/core/KeyCodes.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

SDL_Keysym keyOf(SDL_Keycode sym, SDL_Scancode scancode, u16 mod = KMOD_NUM)
{
    SDL_Keysym key = {};
    key.sym = sym;
    key.scancode = scancode;
    key.mod = mod;
    return key;
}

} // namespace

TEST(VirtualKeysSDL, GivesTheEngineKeysOfLayoutLettersAndKeyPositions)
{
    const struct {
        const char* what;
        SDL_Keysym key;
        s32 expected;
    } cases[] = {
        {"a letter", keyOf(SDLK_a, SDL_SCANCODE_A), KEY_KEY_A},
        {"a letter where the layout moved it (German Z)", keyOf(SDLK_z, SDL_SCANCODE_Y), KEY_KEY_Z},
        {"a Cyrillic letter by its position", keyOf(0x444, SDL_SCANCODE_A), KEY_KEY_A},
        {"a digit", keyOf(SDLK_7, SDL_SCANCODE_7), KEY_KEY_7},
        {"a punctuation key by its position", keyOf(0xFC, SDL_SCANCODE_SEMICOLON), KEY_OEM_1},
        {"the key left of 1", keyOf(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE), KEY_OEM_3},
        {"Enter", keyOf(SDLK_RETURN, SDL_SCANCODE_RETURN), KEY_RETURN},
        {"Enter of the number pad", keyOf(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER), KEY_RETURN},
        {"the right Shift", keyOf(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT), KEY_SHIFT},
        {"the right Ctrl", keyOf(SDLK_RCTRL, SDL_SCANCODE_RCTRL), KEY_CONTROL},
        {"AltGr", keyOf(SDLK_RALT, SDL_SCANCODE_RALT), KEY_MENU},
        {"F12", keyOf(SDLK_F12, SDL_SCANCODE_F12), KEY_F12},
        {"Page Down", keyOf(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN), KEY_NEXT},
        {"a pad digit with Num Lock", keyOf(SDLK_KP_7, SDL_SCANCODE_KP_7), KEY_NUMPAD7},
        {"a pad digit without Num Lock", keyOf(SDLK_KP_7, SDL_SCANCODE_KP_7, 0), KEY_HOME},
        {"the pad's point without Num Lock", keyOf(SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 0), KEY_DELETE},
        {"the pad's plus", keyOf(SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS), KEY_ADD},
        {"a key the table does not know", keyOf(SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(virtualKeyFromSDL(c.key), c.expected) << c.what;
}

TEST(VirtualKeysSDL, GivesTheControlCharactersOfKeysThatTypeNoText)
{
    const struct {
        s32 key;
        bool ctrl;
        u16 expected;
    } cases[] = {
        {KEY_RETURN, false, 13}, {KEY_BACK, false, 8}, {KEY_TAB, false, 9},   {KEY_ESCAPE, false, 27},
        {KEY_KEY_A, true, 1},    {KEY_KEY_Z, true, 26}, {KEY_KEY_A, false, 0}, {KEY_F5, false, 0},
        {KEY_KEY_1, true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controlCharacterForKey(c.key, c.ctrl), c.expected) << "key " << c.key << " ctrl " << c.ctrl;
}
