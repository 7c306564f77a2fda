/*
 * Passes each lookup of an OpenGL entry point straight to SDL.
 */
#include "engine/video/opengl/OpenGLProcAddress.h"

#include <SDL.h>

namespace engine {

void* getOpenGLProcAddress(const char* name)
{
    return SDL_GL_GetProcAddress(name);
}

} // namespace engine
