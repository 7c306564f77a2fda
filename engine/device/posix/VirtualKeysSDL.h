#pragma once
// Key numbers for SDL's keys. Key events carry the engine's key codes
// (KeyCodes.h: the Windows virtual keys), because the engine and the game
// compare them.
//
// Letters and digits follow the keyboard layout (the key that types "z" is
// KEY_KEY_Z on any Latin layout); every other key, and letters of layouts
// that type no Latin letter, follow the key's position on a US keyboard,
// as the punctuation keys (KEY_OEM_...) do. Both Shift keys give
// KEY_SHIFT, both Ctrl keys KEY_CONTROL, both Alt keys KEY_MENU; the
// number pad gives its navigation keys while Num Lock is off.

#include "engine/core/Types.h"

#include <SDL_keyboard.h>

namespace engine {

// 0 for keys that have no virtual key.
s32 virtualKeyFromSDL(const SDL_Keysym& key);

// The character of keys that type no text: Enter 13 (both), Backspace 8,
// Tab 9, Escape 27, and Ctrl with a letter 1 to 26; 0 for every other key.
u16 controlCharacterForKey(s32 virtualKey, bool ctrl);

} // namespace engine
