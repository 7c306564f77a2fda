#include "game/app/SystemMessage.h"

#include <windows.h>

#include <string>

namespace game {

namespace {

// The text as UTF-16 for the wide Windows calls (wchar_t is 2 bytes here).
std::wstring toWindowsText(const core::stringw& text)
{
    return std::wstring(text.c_str(), text.size());
}

} // namespace

void showPlatformMessage(const core::stringw& title, const core::stringw& text)
{
    const std::wstring caption = toWindowsText(title);
    const std::wstring body = toWindowsText(text);
    MessageBoxW(nullptr, body.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace game
