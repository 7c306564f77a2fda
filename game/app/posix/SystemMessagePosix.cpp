// The system's message box here is SDL's: it needs a display, and without
// one the text stays in the log.

#include "game/app/SystemMessage.h"

#include "engine/core/Logger.h"
#include "engine/core/Unicode.h"

#include <SDL.h>

namespace game {

void showPlatformMessage(const core::stringw& title, const core::stringw& text)
{
    const std::string caption = toUtf8(title);
    const std::string body = toUtf8(text);
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), body.c_str(), nullptr) != 0)
        logError((core::stringc("No message box could be shown: ") + SDL_GetError()).c_str());
}

} // namespace game
