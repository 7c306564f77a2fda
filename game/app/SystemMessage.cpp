/*
 * Passes a message to the replacement function when one is set, and otherwise to the platform's
 * own message box.
 */
#include "game/app/SystemMessage.h"

namespace game {

namespace {

SystemMessageFunction messageFunction = nullptr;

} // namespace

void showSystemMessage(const core::stringw& title, const core::stringw& text)
{
    if (messageFunction)
        messageFunction(title, text);
    else
        showPlatformMessage(title, text);
}

void setSystemMessageFunction(SystemMessageFunction function)
{
    messageFunction = function;
}

} // namespace game
