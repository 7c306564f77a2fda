#pragma once
// Basic types of the engine: Irrlicht's core header templates (strings,
// arrays, lists, vectors, rectangles, matrices, colours) and its integer
// and float typedefs, brought into the engine namespace so that engine code
// writes core::stringc, core::array, video::SColor, u32 and f32.

#include <irrTypes.h>
#include <irrMath.h>
#include <irrString.h>
#include <irrArray.h>
#include <irrList.h>
#include <heapsort.h>
#include <vector2d.h>
#include <vector3d.h>
#include <dimension2d.h>
#include <rect.h>
#include <matrix4.h>
#include <aabbox3d.h>
#include <SColor.h>

namespace engine {
using namespace irr;
} // namespace engine
