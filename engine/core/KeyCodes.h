#pragma once
// The engine's key codes: the virtual-key numbers that key events carry
// (CEventInputKey::getVirtualKey). They are the Windows virtual keys, named
// as Irrlicht's EKEY_CODE names them (KEY_RETURN, KEY_ESCAPE, KEY_KEY_A,
// KEY_F3, ...) and brought into the engine namespace with its other core
// headers (Types.h). The Windows device hands the system's virtual keys on
// as they are; the SDL device maps SDL's keys onto them (VirtualKeysSDL.h).
// Engine and game code compare keys against these names only.

#include "engine/core/Types.h"

#include <Keycodes.h>
