#pragma once
// Back-buffer read-backs of the Direct3D devices, each in a file of its own
// (the Direct3D 9 and 8 headers cannot meet): width x height words
// 0x00RRGGBB, top row first; empty when the device refuses.

#include "engine/core/Types.h"

#include <vector>

namespace enginetest {

std::vector<engine::u32> readDirect3D9BackBuffer(void* device, engine::u32 width, engine::u32 height);
std::vector<engine::u32> readDirect3D8BackBuffer(void* device, engine::u32 width, engine::u32 height);

} // namespace enginetest
