#pragma once
// The virtual key codes of key events that the standard controls handle.

#include "engine/core/Types.h"

namespace engine {

constexpr s32 KeyBackspace = 8;
constexpr s32 KeyEnter = 13;
constexpr s32 KeyEnd = 35;
constexpr s32 KeyHome = 36;
constexpr s32 KeyLeft = 37;
constexpr s32 KeyUp = 38;
constexpr s32 KeyRight = 39;
constexpr s32 KeyDown = 40;
constexpr s32 KeyDelete = 46;

} // namespace engine
